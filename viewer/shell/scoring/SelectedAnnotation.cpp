// The selected annotation's hit test (see SelectedAnnotation.h).
#include "viewer/shell/scoring/SelectedAnnotation.h"

#include "viewer/display/rows/SignalRows.h"
#include "viewer/display/signals/CustomBufferedAnnotationSignal.h"

namespace quorvel {

bool TSelectedAnnotation::HitTest(int32_t PointX, int32_t PointY) const {
  constexpr int32_t Margin = 3;
  // The cast gives null when the source's panel signal is not a buffered annotation signal, and
  // the test then fails like a missing source.
  const auto* Signal =
      Source != nullptr ? dynamic_cast<TCustomBufferedAnnotationSignal*>(Source->GetPanelSignal()) : nullptr;
  if (Signal == nullptr || ItemIndex < 0 || ItemIndex >= Signal->Count()) return false;
  const TAnnotationsRedrawBuffer& Item = Signal->Items(ItemIndex);
  // An index can still be in range after a new layout yet show another annotation, so the item's
  // object is compared too.
  if (!Item.Used || Item.Obj != Annotation) return false;
  TRect Rect;
  Signal->GetItemRect(ItemIndex, Rect);
  // A rectangle from 100 to 140 across is hit from 97 to 143.
  return PointX >= Rect.Left - Margin && PointX <= Rect.Right + Margin && PointY >= Rect.Top - Margin &&
         PointY <= Rect.Bottom + Margin;
}

}  // namespace quorvel
