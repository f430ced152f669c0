// The threshold dialog: the rows of one time window to analyse, the period (the window's page or the whole
// recording) and the results file, which collects the lines of many runs. Starting runs the analysis with a
// progress window and reports how it ended; the dialog then closes with OK either way.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QShowEvent;
class QWidget;

namespace quorvel {

class TEDFCalibrationLinksList;
class TEDFCalibrationToSignalsLink;
class TFrameTreeViewSelectSignals;
class TFrmProgress;
class TFrmSelectScreenSignals;
class TMRUList;
class TMRUListSettingsStorage;
class TQVEDFPanelContainer;
class TThresholdAnalysis;

// The keep-file-name choice, kept while the program runs (never stored).
bool ThresholdKeepFileName();
void SetThresholdKeepFileName(bool Value);

// Made for one use; refers to the container and its rows (not owned). GUI thread only.
class TFrmThresholdAnalysis : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmThresholdAnalysis(QWidget* Parent = nullptr);
  ~TFrmThresholdAnalysis() override;

  // Both re-read the window's rows and refresh the default output name.
  void SetContainer(TQVEDFPanelContainer* Container);
  void SetTimeWindowIndex(int32_t Index);
  // One row label a line: for each, the first row of the window with that label (ignoring case) is selected.
  void SetSelectedSignalNames(const std::string& Names);
  // The labels of the selected rows joined by "\r\n".
  std::string GetSelectedSignalNames() const;
  void SetUseTimeWindow(bool Value);
  bool GetUseTimeWindow() const;
  const std::vector<TEDFCalibrationToSignalsLink*>& SelectedRows() const { return FSelectedRows; }
  // The messages of the last run ("User abort" when it was cancelled).
  const std::string& ErrorText() const { return FErrorText; }

  // Handlers.
  void FormCreate();
  void FormShow();
  void BtnBrowseClick();
  void BtnSelectClick();
  void BtnStartAnalysisClick();
  void UpdateStartButton();

  // Shows the row chooser modally; true on OK. exec() unless replaced (tests).
  std::function<bool(TFrmSelectScreenSignals& Chooser)> OnExecRowChooser;
  // Asks for a results file starting in Folder; empty when cancelled. A file dialog unless replaced (tests).
  std::function<std::string(const std::string& Folder)> OnChooseFile;
  // Called with the progress window once it is shown (tests cancel through it).
  std::function<void(TFrmProgress& Progress)> OnProgressShown;

  QComboBox* EdtOutputFileName;
  QPushButton* BtnBrowse;
  QCheckBox* CBKeepFilename;
  QLabel* LblAppended;
  QGroupBox* gbSelectedSignals;
  TFrameTreeViewSelectSignals* FrameSelectedSignals;
  QWidget* PnlRight;
  QPushButton* BtnSelect;
  QLabel* LblAnalyseTimePeriod;
  QRadioButton* RBTimeWindowTiming;
  QRadioButton* RBWholeRecording;
  QWidget* PnlBottom;
  QPushButton* BtnStartAnalysis;
  QPushButton* BtnCancel;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void ReadRows();
  void DefaultOutputName();
  bool IsSelected(const TEDFCalibrationToSignalsLink* Row) const;
  // Runs the analysis; false with FErrorText on failure.
  bool RunAnalysis();

  TQVEDFPanelContainer* FContainer = nullptr;
  int32_t FWindow = -1;
  TEDFCalibrationLinksList* FRows = nullptr;
  std::vector<TEDFCalibrationToSignalsLink*> FSelectedRows;
  std::unique_ptr<TThresholdAnalysis> FAnalysis;
  TFrmProgress* FProgress = nullptr;
  bool FAbort = false;
  std::string FErrorText;
  bool FShown = false;
  std::unique_ptr<TMRUList> FMRUList;
  std::unique_ptr<TMRUListSettingsStorage> FMRUStorage;
};

}  // namespace quorvel
