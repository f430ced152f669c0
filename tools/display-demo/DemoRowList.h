// One time window's rows over a recording, without a screen around them: what the display
// demo's signal dialogs (the calibration and filter dialogs, the signal pickers) are given.
// The label column and the signal page exist but are never shown; the update bracket of the
// container does nothing here.
#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "recording/files/EDFFilesList.h"
#include "viewer/display/calibration/QVEDFSignalCalibrationPanel.h"
#include "viewer/display/panels/QVEDFFilePanel.h"
#include "viewer/display/rows/RowListContainer.h"
#include "viewer/display/rows/SignalRows.h"

namespace quorvel::demo {

// The combination texts of demo-night signals (file 0; WriteDemoNight of PageDemo.h writes it).
inline constexpr const char* NightEegC3 = "0:(+0)";
inline constexpr const char* NightEegC4 = "0:(+1)";
inline constexpr const char* NightEegO2 = "0:(+2)";
inline constexpr const char* NightEogE1 = "0:(+3)";
inline constexpr const char* NightEogE2 = "0:(+4)";
inline constexpr const char* NightEmgChin = "0:(+5)";
inline constexpr const char* NightEcg = "0:(+6)";
inline constexpr const char* NightFlow = "0:(+9)";
inline constexpr const char* NightSpO2 = "0:(+12)";
inline constexpr const char* NightScoring = "0:(+15)";

class TDemoRowList final : public TRowListOwner, public IRowListContainer {
 public:
  // Opens the recording at Path.
  explicit TDemoRowList(const std::string& Path);
  ~TDemoRowList() override;
  TDemoRowList(const TDemoRowList&) = delete;
  TDemoRowList& operator=(const TDemoRowList&) = delete;

  int32_t WindowOfRowList(const TCustomEDFCalibrationLinksList* List) const override;
  TQVCustomSignalCalibrationPanel* RowListCalibrationPanel(int32_t Window) const override;
  TQVCustomFilePanel* RowListFilePanel(int32_t Window) const override;
  TCustomUndoRedoList* RowListUndoList() const override { return nullptr; }
  void BeginUpdate() override {}
  void EndUpdate() override {}

  // A row labelled Label in Unit over Minimum .. Maximum with a source per combination text.
  TEDFCalibrationToSignalsLink* AddRow(const std::string& Label, const std::string& Unit, double Minimum,
                                       double Maximum, const std::vector<std::string>& Texts);
  TCustomEDFCalibrationLinksList& Rows() const { return *FList; }

 private:
  TEDFFilesList FFiles;
  std::unique_ptr<QWidget> FHost;
  TQVEDFSignalCalibrationPanel* FLabels;
  TQVEDFFilePanel* FPage;
  std::unique_ptr<TEDFCalibrationLinksList> FList;
};

}  // namespace quorvel::demo
