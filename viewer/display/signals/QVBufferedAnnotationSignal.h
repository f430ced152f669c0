// The annotation signal of the screen: buffered annotation bars whose texts are shown without
// the hidden tag that links scoring annotations ("text@@tag" is drawn as "text").
#pragma once

#include <string>

#include "viewer/display/signals/CustomBufferedAnnotationSignal.h"

namespace quorvel {

class TQVBufferedAnnotationSignal : public TCustomBufferedAnnotationSignal {
 public:
  using TCustomBufferedAnnotationSignal::TCustomBufferedAnnotationSignal;

  // The text up to its first "@@", drawn as the base draws it.
  void DrawBarText(int32_t X, int32_t Y, const std::string& Text, int32_t HAlign, int32_t VAlign) override;

 protected:
  std::unique_ptr<TCustomPanelSignal> NewOfSameClass(TCustomDrawPanel* Panel) const override {
    return std::make_unique<TQVBufferedAnnotationSignal>(Panel);
  }
};

}  // namespace quorvel
