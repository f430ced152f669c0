// The record of one panel event as the container's user interface hands it on: which
// window, which row, which area, where, from which panel. Menus keep one while they are
// open, and the commands they run read it.
#pragma once

#include <QPointer>

#include <cstdint>
#include <memory>

#include "foundation/Persistent.h"
#include "viewer/display/panels/PanelAreas.h"

namespace quorvel {

class TQVCustomCalibration;
class TQVCustomFilePanel;
class TQVCustomPanel;
class TQVCustomPanelContainerGUI;
class TQVCustomSignalCalibrationPanel;

class TUserEventInfo : public TPersistent {
 public:
  TUserEventInfo() = default;
  ~TUserEventInfo() override = default;

  // Copies every field of another event record.
  void Assign(const TPersistent& Source) override;
  // A new record of the same kind with the same fields.
  virtual std::unique_ptr<TUserEventInfo> Clone() const;

  // The panels of TimeWindowIndex; null without a container or for an index out of range.
  TQVCustomFilePanel* GetFilePanel() const;
  TQVCustomSignalCalibrationPanel* GetCalibrationPanel() const;
  // The row at RowIndex of that calibration panel; null when out of range.
  TQVCustomCalibration* GetCalibration() const;

  int32_t RowIndex = -1;
  TPanelArea AreaCode = acNone;
  TQVCustomPanelContainerGUI* Container = nullptr;
  int32_t TimeWindowIndex = -1;
  QPointer<TQVCustomPanel> Sender;
  int32_t HitRowIndex = -1;
  int32_t X = -1;
  int32_t Y = -1;
};

}  // namespace quorvel
