// The event record of the EDF screen: besides the window and the row index of the base record
// it gives the row itself, so that commands run from a menu or a key reach the row's sources.
#pragma once

#include <memory>

#include "viewer/display/container/UserEventInfo.h"

namespace quorvel {

class TEDFCalibrationToSignalsLink;

class TEDFUserEventInfo : public TUserEventInfo {
 public:
  // A copy that is again an EDF event record.
  std::unique_ptr<TUserEventInfo> Clone() const override;
  // The row of the event's window at the event's row index; null when the event has no row
  // (a negative index), when the window or the row no longer exists, or outside an EDF screen.
  TEDFCalibrationToSignalsLink* GetRowLink() const;
};

}  // namespace quorvel
