// The scoring annotation selected with the mouse on a signal page: which annotation, the
// row source it is drawn through, its drawn item and the click that chose it. Neither the
// annotation (its file's list owns it) nor the source (its row owns it) belongs to it: the
// screen checks both before every use and drops the selection when either may be gone.
#pragma once

#include <cstdint>

#include "foundation/Root.h"

namespace quorvel {

class TEDFPlusAnnotation;
class TEDFSourceDataToScreenSignalLink;

class TSelectedAnnotation : public TObject {
 public:
  TSelectedAnnotation(int32_t X, int32_t ItemIndex, TEDFSourceDataToScreenSignalLink* Source,
                      TEDFPlusAnnotation* Annotation, int32_t Y)
      : Annotation(Annotation), Source(Source), ItemIndex(ItemIndex), X(X), Y(Y) {}

  // Whether (PointX, PointY), in the page's client pixels, lies within 3 pixels of the
  // drawn item's rectangle, edges included. False when the item no longer shows the
  // annotation (the page was laid out again).
  bool HitTest(int32_t PointX, int32_t PointY) const;

  TEDFPlusAnnotation* Annotation;
  TEDFSourceDataToScreenSignalLink* Source;
  int32_t ItemIndex;
  int32_t X;
  int32_t Y;
};

}  // namespace quorvel
