// An annotation signal of the tests that writes down where its texts go instead of
// drawing them, so that the bars' pixels can be checked alone.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "viewer/display/signals/CustomBufferedAnnotationSignal.h"

namespace quorvel::test {

struct TBarText {
  int32_t X, Y;
  std::string Text;
  int32_t HAlign, VAlign;
  friend bool operator==(const TBarText&, const TBarText&) = default;
  friend std::ostream& operator<<(std::ostream& S, const TBarText& T) {
    return S << "'" << T.Text << "' at " << T.X << ", " << T.Y << " h" << T.HAlign << " v" << T.VAlign;
  }
};

class TAnnotationSpy final : public TCustomBufferedAnnotationSignal {
 public:
  using TCustomBufferedAnnotationSignal::TCustomBufferedAnnotationSignal;
  void DrawBarText(int32_t X, int32_t Y, const std::string& Text, int32_t HAlign, int32_t VAlign) override {
    Texts.push_back({X, Y, Text, HAlign, VAlign});
  }
  std::vector<TBarText> Texts;
};

}  // namespace quorvel::test
