/*
 * Copies an event record as its own type and finds the row it refers to, looking it up by window
 * and row index at each call, so the record holds no row pointer that could outlive the row.
 */
#include "viewer/display/container/EDFUserEventInfo.h"

#include "viewer/display/container/QVEDFPanelContainer.h"

namespace quorvel {

std::unique_ptr<TUserEventInfo> TEDFUserEventInfo::Clone() const {
  auto Copy = std::make_unique<TEDFUserEventInfo>();
  Copy->Assign(*this);
  return Copy;
}

TEDFCalibrationToSignalsLink* TEDFUserEventInfo::GetRowLink() const {
  if (RowIndex < 0) return nullptr;
  const auto* Screen = dynamic_cast<const TQVEDFPanelContainer*>(Container);
  if (Screen == nullptr || !Screen->IsValidWindow(TimeWindowIndex)) return nullptr;
  const TEDFCalibrationLinksList* Rows = Screen->GetCalibrationLinks(TimeWindowIndex);
  if (Rows == nullptr || RowIndex >= Rows->GetCount()) return nullptr;
  return Rows->GetItem(RowIndex);
}

}  // namespace quorvel
