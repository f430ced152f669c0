// The dialog of the time-window export: which signals of a window go into the file, over the
// window's period or the whole common period of their files, under which name; it decides
// by itself whether the data need EDF+. The main window's command then collects the header
// texts and runs the export (TTimeWindowSignalsToEDFExport).
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/HPDateTime.h"
#include "viewer/display/rows/SignalRows.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QWidget;

namespace quorvel {

class TQVEDFPanelContainer;
class TTimeWindowSignalsToEDFExport;

// The folder exports go to: on first use the folder of the settings key Directories/Export (made when missing),
// afterwards the folder of the last export of this program run. With Problem: why the key's folder cannot be made
// (SettingsDirectoryProblem), empty when it can; that folder is still given, and made again at the next use.
std::string TimeWindowExportFolder(std::string* Problem = nullptr);
void SetTimeWindowExportFolder(const std::string& Folder);
// Forgets the folder of the last export (tests).
void ResetTimeWindowExportFolder();

// The text of a signal list entry: the 1-based row number zero-padded to the digits that
// RowCount + 1 needs, ". " and the row's label.
std::string ExportSignalItemText(int32_t Row, int32_t RowCount, const std::string& Label);

// The dialog's note (LblWarningMsg): how the signals are written, and, when annotations are exported, how they
// are, followed by what the export leaves out of the annotations of its files
// (TTimeWindowSignalsToEDFExport::AnnotationsLeftOutText).
inline constexpr const char* SignalsAsShownText =
    "Signals are exported as shown: with their filters, in the unit of their row.";
inline constexpr const char* AnnotationsAsShownText =
    "Annotations are exported as the window's annotation rows show them, through their filters.";

// Made for one use. GUI thread only. The container and its rows must outlive it.
class TFrmExportTimeWindow : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmExportTimeWindow(QWidget* Parent = nullptr);
  ~TFrmExportTimeWindow() override;

  // Store and, when both designate an existing window, fill the lists.
  void SetContainer(TQVEDFPanelContainer* Container);
  void SetTimeWindowIndex(int32_t Index);
  void SetExportAsEDFplus(bool Value);
  bool ExportAsEDFplus() const { return FAsEDFplus; }
  bool AllFilesPlainEDF() const { return FAllFilesPlainEDF; }
  // The sources of LBExportedSignals, then (with CBExportAnnotations checked) every
  // annotation source of the window's rows.
  TDynLinkArray GetExportedSignals() const;
  std::string GetExportFileName() const;
  void SetExportFileName(const std::string& Name);
  long double GetRecordDuration();
  bool AreAllAnnotationSignals() const;
  int32_t GetExportedSampleSignalCount() const;
  // The window's period with RBTimeWindowTiming and exported sources, else the earliest
  // start / latest end of the files of the exported sources.
  IHPDateTime GetExportStartTime() const;
  IHPDateTime GetExportEndTime() const;
  // The period shown (narrowed to the files' common time); null when there is none.
  const IHPDateTime& ExportStart() const { return FExportStart; }
  const IHPDateTime& ExportEnd() const { return FExportEnd; }

  // The save dialog: true with the chosen name (starts with Name). Tests replace it.
  std::function<bool(std::string& Name)> ChooseFileName;

  // The handlers (the controls' signals run them through the exception guard).
  void BtnAddClick();
  void BtnAddAllClick();
  void BtnRemoveClick();
  void BtnRemoveAllClick();
  void CBExportAnnotationsClick();
  void HandleUpdateControlsEvent();
  void EdtExportedFileNameChange();
  void BtnBrowseClick();
  void BtnExportClick();
  void FormShow();

  QWidget* PnlOutputFileFormat;
  QLabel* LblOutpuFileFormat;
  QRadioButton* RBEDF;
  QRadioButton* RBEDFplus;
  QWidget* PnlExportDetails;
  QLabel* LblExportTimePeriod;
  QRadioButton* RBTimeWindowTiming;
  QRadioButton* RBWholeRecording;
  QLabel* LblExportPeriod;
  QGroupBox* GBSelectExportSignals;
  QLabel* LblAvalaibleSignals;
  QListWidget* LBAvailableSignals;
  QLabel* LbLExportedSignals;
  QListWidget* LBExportedSignals;
  QPushButton* BtnAdd;
  QPushButton* BtnAddAll;
  QPushButton* BtnRemove;
  QPushButton* BtnRemoveAll;
  QCheckBox* CBExportAnnotations;
  QWidget* PnlWarning;
  QLabel* LblWarning;
  QLabel* LblWarningMsg;
  QGroupBox* GBOutputFileInfo;
  QLabel* LblExportedFilename;
  QLineEdit* EdtExportedFileName;
  QPushButton* BtnBrowse;
  QLabel* LblDataBlockDuration;
  // Why the export folder cannot be made, while the file name lies in it (the export is refused there).
  QLabel* LblFolderProblem;
  QWidget* PnlBottom;
  QPushButton* BtnExport;
  QPushButton* BtnCancel;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  TCustomEDFCalibrationLinksList* Rows() const;
  void FillLists();
  void UpdateControls();
  // LblWarningMsg for the sources and period now chosen (worked out again only when they change).
  void UpdateNote();
  void ApplyDefaultFileName();
  void MoveItems(QListWidget* From, QListWidget* To);
  static TEDFSourceDataToScreenSignalLink* SourceOf(const QListWidgetItem* Item);

  std::unique_ptr<TTimeWindowSignalsToEDFExport> FExport;
  TQVEDFPanelContainer* FContainer = nullptr;
  int32_t FWindow = -1;
  IHPDateTime FExportStart;
  IHPDateTime FExportEnd;
  bool FAsEDFplus = false;
  bool FRequiresEDFplus = false;
  bool FAllFilesPlainEDF = false;
  bool FNameEdited = false;
  // Why the export folder the default name was proposed in cannot be made, and that folder.
  std::string FFolderProblem;
  std::string FProblemFolder;
  bool FShown = false;
  bool FUpdating = false;
  // The sources and period the note was made for, and whether it looked at annotations.
  bool FNoteMade = false;
  bool FNoteAnnotations = false;
  TDynLinkArray FNoteSources;
  IHPDateTime FNoteStart;
  IHPDateTime FNoteEnd;
};

}  // namespace quorvel
