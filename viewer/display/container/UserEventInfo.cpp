// The event record of the container's user interface.
#include "viewer/display/container/UserEventInfo.h"

#include "viewer/display/container/QVCustomPanelContainerGUI.h"

namespace quorvel {

// Copies event records and resolves their stored indexes to panels on demand. Each lookup asks the
// container again, so it gives the panel the container returns at that moment. A source of another
// type goes to the base class before any field here is touched.
void TUserEventInfo::Assign(const TPersistent& Source) {
  const auto* Other = dynamic_cast<const TUserEventInfo*>(&Source);
  if (Other == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  RowIndex = Other->RowIndex;
  AreaCode = Other->AreaCode;
  Container = Other->Container;
  TimeWindowIndex = Other->TimeWindowIndex;
  Sender = Other->Sender;
  HitRowIndex = Other->HitRowIndex;
  X = Other->X;
  Y = Other->Y;
}

std::unique_ptr<TUserEventInfo> TUserEventInfo::Clone() const {
  // This makes exactly a TUserEventInfo; a derived record must override Clone to keep its type.
  auto Copy = std::make_unique<TUserEventInfo>();
  Copy->Assign(*this);
  return Copy;
}

TQVCustomFilePanel* TUserEventInfo::GetFilePanel() const {
  if (Container == nullptr || !Container->IsValidWindow(TimeWindowIndex)) return nullptr;
  return Container->GetFilePanel(TimeWindowIndex);
}

TQVCustomSignalCalibrationPanel* TUserEventInfo::GetCalibrationPanel() const {
  if (Container == nullptr || !Container->IsValidWindow(TimeWindowIndex)) return nullptr;
  return Container->GetCalibrationPanel(TimeWindowIndex);
}

TQVCustomCalibration* TUserEventInfo::GetCalibration() const {
  const TQVCustomSignalCalibrationPanel* Panel = GetCalibrationPanel();
  // RowIndex goes on unchecked, even its default of -1.
  return Panel != nullptr ? Panel->GetCalibration(RowIndex) : nullptr;
}

}  // namespace quorvel
