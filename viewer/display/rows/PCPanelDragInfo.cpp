// The EDF screen's drag state and its snapping to the drawn trace.

#include "viewer/display/rows/PCPanelDragInfo.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "viewer/display/helpers/rows/RowGeometry.h"
#include "viewer/display/panels/QVCustomFilePanel.h"
#include "viewer/display/rows/SignalRows.h"
#include "viewer/display/signals/CustomSampleSignal.h"

namespace quorvel {

void TPCPanelDragInfo::Reset() {
  TPanelDragInfo::Reset();
  // The constructor runs this reset too, and it gives both values their first contents, since they
  // have no initializers; NaN marks that no value is known yet.
  StartValue = std::numeric_limits<long double>::quiet_NaN();
  Source = nullptr;
  WindowIndex = -1;
  CurrentValue = std::numeric_limits<long double>::quiet_NaN();
}

void TPCPanelDragInfo::SnapToSignal(int32_t X, int32_t Y, long double& Value, int32_t& Row) const {
  Row = Y;
  try {
    if (Source == nullptr || Source->IsAnnotationSource()) return;
    // The cast gives null for a missing signal as well as for one of another kind, so one test
    // below covers both.
    auto* Signal = dynamic_cast<TCustomBufferedSampleSignal*>(Source->GetPanelSignal());
    TQVCustomFilePanel* Page = Source->GetFilePanel();
    if (Signal == nullptr || Page == nullptr) return;
    TRect Area;
    Page->GetSignalAreaRect(Area);
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires: a Right
    // of -1 gives column 0.
    const int32_t Column = std::clamp(X, 0, std::max(Area.Right, 0));
    double First = 0, Second = 0;
    Signal->GetValuesAt(Column, First, Second);
    SnapToDrawnValues(
        Y, First, Second, [Signal](double V) { return Signal->ValueToY(V); }, Value, Row);
  } catch (const std::exception&) {
    // The throw may come after the snap has already written Row, so the unsnapped row is put back.
    Row = Y;
  }
}

TPanelDragInfoClass PCPanelDragInfoClass() {
  return [](TQVCustomPanel* Panel) { return std::make_unique<TPCPanelDragInfo>(Panel); };
}

}  // namespace quorvel
