// One local extreme of a drawn trace, found when a row labels its maxima and minima.
#pragma once

#include <cstdint>

#include "foundation/Root.h"

namespace quorvel {

class TExtreme : public TObject {
 public:
  TExtreme() = default;
  TExtreme(bool IsMaximum, int32_t SampleIndex) : IsMaximum(IsMaximum), SampleIndex(SampleIndex) {}
  bool IsMaximum = false;
  // The pixel column of the extreme.
  int32_t SampleIndex = 0;
};

}  // namespace quorvel
