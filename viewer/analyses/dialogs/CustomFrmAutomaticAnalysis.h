// The base of the automatic-analysis dialogs: the choice of input signals (an edit per signal with its
// most-recently-used list and the signal chooser), the restriction to the lights-off period, removing or
// keeping earlier results, the run with a progress window and cancel, the import of the events into the
// chosen recording's annotation list, and the closing message.
#pragma once

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ErrorMessage.h"
#include "foundation/mru/MRUList.h"
#include "foundation/mru/MRUListSettingsStorage.h"
#include "foundation/settings/QuorvelKeyValueId.h"
#include "viewer/analyses/core/framework/SignalAnalysis.h"
#include "viewer/analyses/dialogs/AnalysisSignalChoice.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class QWidget;

namespace quorvel {

class TCustomEDFFilesList;
class TCustomEDFplusAnnotationList;
class TFrmProgress;
class TFrmSelectSignalToAnalyse;

// Made for one use; a descendant calls FormCreate at the end of its constructor (so that the virtual steps of
// the set-up reach it). GUI thread only. Refers to the files list; owns the offered screen signals, its MRU
// lists and, during a run, the analysis. The shell sets the files list, offers its screen signals, names the
// result file and shows the dialog modally: Accepted (mrOk) means an analysis ran, successful or not.
class TCustomFrmAutomaticAnalysis : public QDialog {
  Q_OBJECT

 public:
  explicit TCustomFrmAutomaticAnalysis(QWidget* Parent = nullptr);
  ~TCustomFrmAutomaticAnalysis() override;

  void SetFilesList(TCustomEDFFilesList* List);
  TCustomEDFFilesList* FilesList() const { return FFilesList; }
  // A screen signal offered for analysis.
  void AddAvailableSignal(const std::string& Label, const std::string& Definition, const std::string& FilterText);
  // The recording whose annotation list receives the events; -1 when results go to an output file.
  void SetResultFileIndex(int32_t Index);
  int32_t ResultFileIndex() const { return FResultFileIndex; }
  bool Cancelled() const { return FCancelled; }
  long double LightsOffOnset() const { return FLightsOffOnset; }
  long double LightsOnOnset() const { return FLightsOnOnset; }
  TErrorMessage& Errors() { return FErrors; }
  // mrOk after a run, mrCancel when closed without one, mrNone while open.
  int32_t ModalResult() const { return FModalResult; }
  // The analysis during a run (nullptr otherwise).
  TCustomEDFSignalAnalysis* Analysis() const { return FAnalysis.get(); }
  TFrmProgress* ProgressWindow() const { return FProgress; }

  // ---- Virtual operations ----
  virtual bool RunAnalysis();
  virtual void CancelDialog();
  // Clears the error list; descendants add lines beginning "- " and return false.
  virtual bool ValidateParameters();
  virtual std::unique_ptr<TCustomEDFSignalAnalysis> CreateAnalysis() = 0;
  virtual void ImportResults(bool Success);
  virtual void InitialiseForm();
  virtual void FinaliseForm();
  virtual void ArrangeButtons();
  virtual void ShowForm();
  virtual void PrepareAnalysis();
  virtual void BeforeRun() {}
  // Asked once the parameters passed, before anything runs: false keeps the dialog open and writes nothing (a
  // dialog whose run writes a file asks before that file replaces one).
  virtual bool ConfirmOutputFiles() { return true; }
  virtual void SetCaptions() = 0;
  virtual void StartAnalysis();
  virtual void SelectDefaultSignals() {}
  virtual void UpdateStartButton();
  virtual std::string GetProgressCaption() const { return "Auto detecting events"; }
  // Deletes the analysis family's earlier annotations (those OldAnnotationPatterns select); true when any was
  // deleted.
  virtual bool RemoveOldAnnotations(TCustomEDFplusAnnotationList& List);
  // The patterns of the analysis family's annotations, which "Remove earlier ... annotations" deletes (base:
  // none).
  virtual std::vector<std::string> OldAnnotationPatterns() const { return {}; }
  // How many annotations of the family the result file holds now; -1 without a result file or a family.
  int32_t OldAnnotationCount();

  // The handlers (the controls' signals run them through the exception guard).
  void BtnCancelClick() { CancelDialog(); }
  void BtnStartAnalysisClick() { StartAnalysis(); }
  void FormCreate() { InitialiseForm(); }

  // The progress callback of the analysis.
  void AnalysisProgress(TCustomEDFSignalAnalysis& Sender, int32_t EventCount, const std::string& Text, double Percent);

  // Shows the signal chooser modally and returns its result; tests answer it instead.
  std::function<int(TFrmSelectSignalToAnalyse& Chooser)> OnShowChooser;

  QPushButton* BtnCancel;
  QPushButton* BtnStartAnalysis;
  QCheckBox* CBUseLightsOffOnTime;
  QGroupBox* GBImportSettings;
  QWidget* PnlBottom;
  QWidget* PnlImportOverwriteAddAnnotations;
  QWidget* PnlUseLightsOffOn;
  QRadioButton* RBAddAnnotations;
  QRadioButton* RBRemoveOldAnnotations;
  // How many earlier annotations of the family the result file holds (hidden without a family).
  QLabel* LblOldAnnotations;

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

  // A most-recently-used list of at most 10 entries kept in the user settings under the key of Id (saved
  // explicitly); loaded, and Edit cleared.
  TMRUList& SetupSignalMRU(QLineEdit* Edit, TQuorvelKeyValueId Id);
  // Fills Edit and Definition with the default signal (see FindDefaultSignal).
  void SelectDefaultSignal(TMRUList& MRU, QLineEdit* Edit, const std::vector<std::string>& DefaultLabels,
                           std::string& Definition);
  // Lets the user choose one signal; on OK the choice goes to the front of the MRU list.
  void ChooseSignal(TMRUList& MRU, QLineEdit* Edit, std::string& Definition);
  // Where descendants put their controls, above the import settings.
  QVBoxLayout* ClientLayout() const { return FClientLayout; }
  // Closes with a modal result.
  void CloseWith(int32_t Result);
  // The caption of RBRemoveOldAnnotations, "Remove earlier <Name> annotations"; Name also names the family in
  // the count and the question before removing.
  void SetOldAnnotationsName(const std::string& Name);

 private:
  void RefreshLightsOffPeriod();
  void RefreshOldAnnotations();
  // With RBRemoveOldAnnotations checked and earlier annotations of the family in the result file: asks
  // whether to remove them, naming how many (Keep is the default). Keep checks RBAddAnnotations; false when
  // the question was cancelled (no run).
  bool ConfirmRemovingOldAnnotations();
  void CloseProgressWindow();

  std::unique_ptr<TCustomEDFSignalAnalysis> FAnalysis;
  TCustomEDFFilesList* FFilesList = nullptr;
  TFrmProgress* FProgress = nullptr;
  std::vector<QPointer<QWidget>> FDisabledWindows;
  bool FCancelled = false;
  long double FLightsOffOnset = 0;
  long double FLightsOnOnset = 0;
  TErrorMessage FErrors;
  int32_t FResultFileIndex = -1;
  TAnalysisSignalInfoList FScreenSignals;
  int32_t FModalResult = 0;
  std::string FOldAnnotationsName;
  QVBoxLayout* FClientLayout;
  std::vector<std::unique_ptr<TMRUList>> FMRULists;
  std::vector<std::unique_ptr<TMRUListSettingsStorage>> FMRUStorages;
};

}  // namespace quorvel
