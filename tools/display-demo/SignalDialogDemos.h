// The display demo's signal dialogs over a window of the demo night: the filter dialog with a
// notch being edited on an EEG row, and the picker of the rows of 256 Hz.
#pragma once

#include <memory>
#include <string>

#include "tools/display-demo/DemoRowList.h"
#include "tools/display-demo/PageDemo.h"
#include "viewer/display/dialogs/FrmSelectScreenSignalsSimple.h"
#include "viewer/display/dialogs/FrmSetSignalFilters.h"

namespace quorvel::demo {

// Adds the demo window's rows to Rows: three EEG rows and two EOG rows at 256 Hz with their
// usual filters, chin EMG, ECG in mV, nasal flow at 32 Hz, SpO2 in % and the scoring.
void AddDemoNightRows(TDemoRowList& Rows);

class TSignalDialogsDemo {
 public:
  // Opens the recording at Path (written by WriteDemoNight) and fills the dialogs (not shown).
  explicit TSignalDialogsDemo(const std::string& Path);
  ~TSignalDialogsDemo();
  TSignalDialogsDemo(const TSignalDialogsDemo&) = delete;
  TSignalDialogsDemo& operator=(const TSignalDialogsDemo&) = delete;

  TDemoRowList& Rows() { return *FRows; }
  // The second EEG row selected, a notch added and its centre frequency typed.
  TFrmSetSignalFilters& SetSignalFilters() { return *FSetSignalFilters; }
  // The rows of 256 Hz, the EEG rows selected.
  TFrmSelectScreenSignalsSimple& SelectSimple() { return *FSelectSimple; }

 private:
  std::unique_ptr<TDemoRowList> FRows;
  std::unique_ptr<TFrmSetSignalFilters> FSetSignalFilters;
  std::unique_ptr<TFrmSelectScreenSignalsSimple> FSelectSimple;
};

}  // namespace quorvel::demo
