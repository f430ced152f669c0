// The dialog in which the user picks signals of one open recording to add to a time window,
// or composes one combination signal: a sum and difference of signals, each taken a number
// of times. Its result is a list of combination definition texts ("0:(3)" for a plain
// signal, "0:(+6+6+6-5)" for a composition). The same dialog edits the composition of a
// row (edit mode, given the row's definition through SetResultText) and shows what the
// open files hold (information mode).
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/DynamicArray.h"

class QGroupBox;
class QHeaderView;
class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace quorvel {

class TCustomEDFFilesList;
class TFrameSignalComposition;

// The sample-rate cell of a signal line: samples per record over the record duration,
// rounded to 4 significant digits, divided by 1000 while it is 1000 or more, in the
// user's number format (QLocale()) with the SI prefix letter of the divisor ("12.35K").
// A record duration that is not positive gives an empty text.
std::string SampleRateText(int32_t SamplesPerRecord, long double RecordDuration);

// The columns of a line of one of the dialog's lists, joined by tabs.
std::string TreeLineText(const QTreeWidgetItem* Item);

// Made for one use; GUI thread only. The files list is not owned and must outlive the
// dialog. Message boxes go through the prompter.
class TFrmAddScreenSignal : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmAddScreenSignal(QWidget* Parent = nullptr);
  ~TFrmAddScreenSignal() override;

  // Lists the open files as "index: name" (when List differs from the current one), selects
  // the stored file index (file 0 when that lies beyond the list) and lists its signals;
  // every weight starts at zero.
  void SetFilesList(TCustomEDFFilesList* List);
  TCustomEDFFilesList* FilesList() const { return FFilesList; }
  // Selects file Index and lists its signals; nothing happens when it is already selected.
  void SetFileIndex(int32_t Index);
  int32_t GetFileIndex() const { return FFileIndex; }
  void SetEditMode(bool Value);
  bool EditMode() const { return FEditMode; }
  // Multi-selection of the signal list, with the select-all button.
  void SetMultiSelect(bool Value);
  // Which signals are listed; set before SetFilesList.
  void SetListAnnotationSignals(bool Value) { FListAnnotationSignals = Value; }
  void SetListSampledSignals(bool Value) { FListSampledSignals = Value; }
  void SetCombineAllowed(bool Value);
  bool Composing() const { return FComposing; }
  bool InfoMode() const { return FInfoMode; }

  // The information mode, shown modally at once: only the files and their signals, one
  // button that closes the dialog.
  void ShowInfo();
  // Puts the dialog into information mode without showing it (ShowInfo's first half).
  void PrepareInfo();

  // The definition texts after OK.
  const std::vector<std::string>& Result() const { return FResult; }
  // Shows a definition (editing a row's composition): invalid or empty texts leave BtnAdd
  // disabled; otherwise the first file that the definition uses is selected and its signals
  // are selected or composed. BtnAdd stays disabled until the user changes something.
  void SetResultText(const std::string& Text);

  // The weight of signal Signal of file File in the composition (0 outside the files).
  int32_t Weight(int32_t File, int32_t Signal) const;
  int32_t CompositionSampleCount() const { return FCompositionSampleCount; }
  const std::string& CompositionBaseUnit() const { return FCompositionBaseUnit; }
  // The signal index of each line of LBSignals.
  const TDynIntegerArray& LineSignals() const { return FLineSignals; }

  // Selects the lines of the given signals of the selected file (programmatically, with the
  // update that a click makes).
  void SelectSignals(const TDynIntegerArray& Signals);

  // The handlers (the controls' signals run them through the exception guard).
  void LBFilesClick();
  void LBSignalsClick();
  void LBSignalsDblClick();
  void LBSignalCompositionClick();
  void BtnSelectAllClick();
  void BtnCombiAddClick(bool Subtract);
  void BtnCombiClearAllClick();
  void BtnCombiClearClick();
  void BtnAddClick();

  // Texts (settable).
  std::string AddCaption = "Add to TimeWindow";
  std::string CombinationCaption = "Display Combination";
  std::string ApplyCaption = "Apply Changes";
  std::string InfoButtonCaption = "Ok";
  std::string FormCaption = "Add signal(s) to timewindow";
  std::string EditFormCaption = "Signal Composition";
  std::string InfoFormCaption = "Open File Information";

  QWidget* PnlFiles;
  QWidget* PnlSelect;
  QWidget* PnlSrcSignalsList;
  QWidget* PnlSrcSignalsSelectButton;
  QWidget* PnlCombinationButtons;
  QWidget* PnlCombination;
  QWidget* PnlSignalCompositionButtons;
  QWidget* PnlBottom;
  QSplitter* Splitter;
  QGroupBox* GBSrcSignals;
  QGroupBox* GBSignalComposition;
  QLabel* LblSelectFile;
  QLabel* LblPatientId;
  QLabel* LblPatientIdText;
  QLabel* LblRecordingId;
  QLabel* LblRecordingIdText;
  QLabel* LblRecordingPeriod;
  QLabel* LblRecordingPeriodText;
  QLabel* LblCombination;
  QListWidget* LBFiles;
  QTreeWidget* LBSignals;
  QHeaderView* HCSignals;
  TFrameSignalComposition* FrameComposition;
  QTreeWidget* LBSignalComposition;
  QHeaderView* HCSignalComposition;
  QPushButton* BtnSelectAll;
  QPushButton* BtnCombiAdd;
  QPushButton* BtnCombiSubtract;
  QPushButton* BtnCombiClearAll;
  QPushButton* BtnCombiClear;
  QPushButton* BtnAdd;
  QPushButton* BtnCancel;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // The file's lines, labels and identification.
  void ListFile();
  // Shows or hides the composition part (widening the form to show it).
  void ShowComposition(bool Value);
  // The composition list from the weights.
  void RebuildComposition();
  // Whether the selected lines fit the composition (the composition buttons' condition).
  bool SelectionFits() const;
  void UpdateCombinationButtons();
  void UpdateBtnAdd();
  // Adds (or subtracts) one signal of file File to the composition; false, with the message
  // shown, when it does not fit.
  bool AddToComposition(int32_t File, int32_t Signal, bool Subtract);
  // The selected signal indices of LBSignals, in list order.
  TDynIntegerArray SelectedSignals() const;
  void ShowDefinition();
  void ClearComposition();

  TCustomEDFFilesList* FFilesList = nullptr;
  int32_t FFileIndex = 0;
  TDynIntegerArray FLineSignals;
  bool FComposing = false;
  int32_t FCompositionSampleCount = 0;
  std::string FCompositionBaseUnit;
  TDynIntegerArrayArray FWeights;
  // (file, signal) of each line of LBSignalComposition.
  std::vector<std::pair<int32_t, int32_t>> FCompositionLines;
  std::vector<std::string> FResult;
  bool FListAnnotationSignals = true;
  bool FListSampledSignals = true;
  bool FEditMode = false;
  bool FInfoMode = false;
  bool FCombineAllowed = true;
  // A shown definition keeps BtnAdd disabled until the user changes something.
  bool FUnchanged = false;
  // Programmatic selection changes run no click handler.
  int32_t FUpdating = 0;
  // A double click outside composing confirms the dialog at the next mouse release.
  bool FConfirmOnRelease = false;
};

}  // namespace quorvel
