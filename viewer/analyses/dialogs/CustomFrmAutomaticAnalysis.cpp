// The analysis dialog base: its controls, the lights-off period, the default and chosen signals, and the
// run: validation, progress window, analysis, all-or-nothing import and the closing message.
#include "viewer/analyses/dialogs/CustomFrmAutomaticAnalysis.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/Format.h"
#include "foundation/NumericHelpers.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/forms/FormDisabling.h"
#include "foundation/gui/forms/FrmProgress.h"
#include "foundation/settings/QuorvelOwnFiles.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/edf/EDFplusTimeBase.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/analyses/core/framework/AnnotationImport.h"
#include "viewer/analyses/dialogs/FrmSelectSignalToAnalyse.h"

namespace quorvel {

namespace {

// The size is passed along, so the conversion does not stop at a zero byte inside the text.
QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

// Returns the widget under its own type, so that it can be created, named and assigned in one
// expression.
template <class T>
T* Named(T* Widget, const char* Name) {
  Widget->setObjectName(Name);
  return Widget;
}

}  // namespace

TCustomFrmAutomaticAnalysis::TCustomFrmAutomaticAnalysis(QWidget* Parent) : QDialog(Parent) {
  setObjectName("CustomFrmAutomaticAnalysis");
  auto* Client = new QWidget(this);
  Client->setObjectName("PnlClient");
  FClientLayout = new QVBoxLayout(Client);
  FClientLayout->setContentsMargins(0, 0, 0, 0);
  GBImportSettings = Named(new QGroupBox("Import settings", this), "GBImportSettings");
  PnlUseLightsOffOn = Named(new QWidget(GBImportSettings), "PnlUseLightsOffOn");
  CBUseLightsOffOnTime =
      Named(new QCheckBox("Analyse only between lights off and lights on", PnlUseLightsOffOn), "CBUseLightsOffOnTime");
  PnlImportOverwriteAddAnnotations = Named(new QWidget(GBImportSettings), "PnlImportOverwriteAddAnnotations");
  // Created without text; SetOldAnnotationsName supplies it, as the wording contains the kind of
  // annotation.
  RBRemoveOldAnnotations = Named(new QRadioButton(PnlImportOverwriteAddAnnotations), "RBRemoveOldAnnotations");
  RBAddAnnotations =
      Named(new QRadioButton("Keep earlier annotations and add the new ones", PnlImportOverwriteAddAnnotations),
            "RBAddAnnotations");
  // Both radio buttons share one parent, so Qt keeps them exclusive: checking one unchecks the
  // other. ConfirmRemovingOldAnnotations relies on this when it switches to keeping.
  RBRemoveOldAnnotations->setChecked(true);
  LblOldAnnotations = Named(new QLabel(PnlImportOverwriteAddAnnotations), "LblOldAnnotations");
  LblOldAnnotations->setVisible(false);
  PnlBottom = Named(new QWidget(this), "PnlBottom");
  BtnStartAnalysis = Named(new QPushButton("Start analysis", PnlBottom), "BtnStartAnalysis");
  BtnStartAnalysis->setDefault(true);
  BtnCancel = Named(new QPushButton("Cancel", PnlBottom), "BtnCancel");

  (new QVBoxLayout(PnlUseLightsOffOn))->addWidget(CBUseLightsOffOnTime);
  auto* Import = new QVBoxLayout(PnlImportOverwriteAddAnnotations);
  Import->addWidget(LblOldAnnotations);
  Import->addWidget(RBRemoveOldAnnotations);
  Import->addWidget(RBAddAnnotations);
  auto* Settings = new QVBoxLayout(GBImportSettings);
  Settings->addWidget(PnlUseLightsOffOn);
  Settings->addWidget(PnlImportOverwriteAddAnnotations);
  // Start ends 10 pixels left of the bottom panel's middle, Cancel starts 10 pixels right of it.
  auto* Buttons = new QHBoxLayout(PnlBottom);
  auto* Left = new QHBoxLayout;
  Left->addStretch(1);
  Left->addWidget(BtnStartAnalysis);
  auto* Right = new QHBoxLayout;
  Right->addWidget(BtnCancel);
  Right->addStretch(1);
  Buttons->addLayout(Left, 1);
  Buttons->addSpacing(20);
  Buttons->addLayout(Right, 1);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(Client);
  Main->addWidget(GBImportSettings);
  Main->addStretch(1);
  Main->addWidget(PnlBottom);

  connect(BtnStartAnalysis, &QPushButton::clicked, this,
          Guarded("TCustomFrmAutomaticAnalysis", "BtnStartAnalysisClick", [this] { BtnStartAnalysisClick(); }));
  connect(BtnCancel, &QPushButton::clicked, this,
          Guarded("TCustomFrmAutomaticAnalysis", "BtnCancelClick", [this] { BtnCancelClick(); }));
}

// The progress window has no parent, so Qt does not delete it along with this dialog, and its
// cancel handler holds a pointer to the dialog. It therefore has to be closed here.
TCustomFrmAutomaticAnalysis::~TCustomFrmAutomaticAnalysis() {
  CloseProgressWindow();
  FinaliseForm();
}

// Call this before AddAvailableSignal and SetResultFileIndex, since it drops what both have set.
// With the index at -1, RefreshLightsOffPeriod leaves the lights-off box disabled and unchecked.
void TCustomFrmAutomaticAnalysis::InitialiseForm() {
  FErrors.Clear();
  FScreenSignals.clear();
  FResultFileIndex = -1;
  SetCaptions();
  RefreshLightsOffPeriod();
  UpdateStartButton();
}

// The lists go before the storages, because each list was given a pointer to its storage.
// References returned by SetupSignalMRU are invalid afterwards.
void TCustomFrmAutomaticAnalysis::FinaliseForm() {
  FScreenSignals.clear();
  FMRULists.clear();
  FMRUStorages.clear();
}

void TCustomFrmAutomaticAnalysis::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  GuardCall("TCustomFrmAutomaticAnalysis", "FormShow", [this] { ShowForm(); });
}

void TCustomFrmAutomaticAnalysis::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  GuardCall("TCustomFrmAutomaticAnalysis", "FormResize", [this] { ArrangeButtons(); });
}

// The bottom panel's layout keeps the buttons 10 pixels either side of its middle at every width.
void TCustomFrmAutomaticAnalysis::ArrangeButtons() {}

// Default signals are picked when the dialog is shown and not in InitialiseForm, because the
// screen signals are added in between. It runs on each show event.
void TCustomFrmAutomaticAnalysis::ShowForm() {
  RefreshOldAnnotations();
  SelectDefaultSignals();
}

void TCustomFrmAutomaticAnalysis::UpdateStartButton() { BtnStartAnalysis->setEnabled(true); }

// QDialog learns only accepted or rejected; the exact result is in FModalResult. That is set
// before done, which emits the dialog's signals, so that a connected handler can already read it.
void TCustomFrmAutomaticAnalysis::CloseWith(int32_t Result) {
  FModalResult = Result;
  done(Result == mrOk ? QDialog::Accepted : QDialog::Rejected);
}

void TCustomFrmAutomaticAnalysis::CancelDialog() { CloseWith(mrCancel); }

// The files list and the result file index can be set in either order. Each setter refreshes both
// displays, and until both values fit together the refreshes treat the result file as absent. A
// refresh also sets the lights-off box anew, over a choice already made.
void TCustomFrmAutomaticAnalysis::SetFilesList(TCustomEDFFilesList* List) {
  FFilesList = List;
  RefreshLightsOffPeriod();
  RefreshOldAnnotations();
}

void TCustomFrmAutomaticAnalysis::AddAvailableSignal(const std::string& Label, const std::string& Definition,
                                                     const std::string& FilterText) {
  FScreenSignals.push_back(std::make_unique<TAnalysisSignalInfo>(Label, true, FilterText, Definition));
}

void TCustomFrmAutomaticAnalysis::SetResultFileIndex(int32_t Index) {
  FResultFileIndex = Index;
  RefreshLightsOffPeriod();
  RefreshOldAnnotations();
}

void TCustomFrmAutomaticAnalysis::SetOldAnnotationsName(const std::string& Name) {
  FOldAnnotationsName = Name;
  RBRemoveOldAnnotations->setText(Q(Format("Remove earlier %s annotations", {Name})));
}

// Distinguishes -1, nothing to count (no patterns, no valid result file, or one that is not EDF+),
// from 0, counted and none found. RefreshOldAnnotations hides its label for -1 but shows a text
// for 0.
int32_t TCustomFrmAutomaticAnalysis::OldAnnotationCount() {
  const std::vector<std::string> Patterns = OldAnnotationPatterns();
  if (Patterns.empty() || FFilesList == nullptr || FResultFileIndex < 0 || FResultFileIndex >= FFilesList->Count())
    return -1;
  auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(FFilesList->Files(FResultFileIndex));
  return Plus != nullptr ? CountAnnotationsMatching(Plus->Annotations(), Patterns) : -1;
}

void TCustomFrmAutomaticAnalysis::RefreshOldAnnotations() {
  const int32_t Count = OldAnnotationCount();
  LblOldAnnotations->setVisible(Count >= 0);
  if (Count < 0) return;
  const std::string Noun = FOldAnnotationsName + (Count == 1 ? " annotation" : " annotations");
  LblOldAnnotations->setText(Q(Count == 0 ? "The scoring file holds no earlier " + Noun + "."
                                          : Format("The scoring file holds %d earlier %s.", {Count, Noun})));
}

// Returns whether the run may go on. The count is taken afresh, as the annotations may have
// changed since the dialog was shown. With nothing to remove, or with keeping chosen, no question
// is asked.
bool TCustomFrmAutomaticAnalysis::ConfirmRemovingOldAnnotations() {
  RefreshOldAnnotations();
  const int32_t Count = OldAnnotationCount();
  if (!RBRemoveOldAnnotations->isChecked() || Count <= 0) return true;
  const std::string Noun = FOldAnnotationsName + (Count == 1 ? " annotation" : " annotations");
  const TModalResult Answer = Prompter().MessageDlg(
      TPrompt{TMsgDlgType::mtWarning,
              "Remove earlier annotations",
              Format("The scoring file holds %d earlier %s, those marked by hand included.\r\n\r\nRemove %s before "
                     "the new ones are added?",
                     {Count, Noun, std::string(Count == 1 ? "it" : "them")}),
              mbYes | mbNo | mbCancel,
              0,
              mbNo,
              {{mbYes, "&Remove"}, {mbNo, "&Keep"}}});
  if (Answer == mrYes) return true;
  // Any answer besides remove and keep, such as cancel, stops the start before anything has run.
  if (Answer != mrNo) return false;
  // The answer is stored in the radio button, because ImportResults reads the button after the run
  // to decide on removal.
  RBAddAnnotations->setChecked(true);
  return true;
}

// The onsets are written only when a usable period is found. Otherwise the box is unchecked as
// well as disabled, so that PrepareAnalysis, which goes by the check mark, does not apply onsets
// left from another file.
void TCustomFrmAutomaticAnalysis::RefreshLightsOffPeriod() {
  bool Usable = false;
  if (FFilesList != nullptr && FResultFileIndex >= 0 && FResultFileIndex < FFilesList->Count())
    if (auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(FFilesList->Files(FResultFileIndex)))
      Usable = FindLightsOffPeriod(Plus->Annotations(), FLightsOffOnset, FLightsOnOnset);
  CBUseLightsOffOnTime->setEnabled(Usable);
  CBUseLightsOffOnTime->setChecked(Usable);
}

TMRUList& TCustomFrmAutomaticAnalysis::SetupSignalMRU(QLineEdit* Edit, TQuorvelKeyValueId Id) {
  TQuorvelSettingsINIStorage& Settings = GetSettings();
  // List and storage are allocated singly, so the reference returned here and the pointer given to
  // the list stay valid when later calls make the vectors grow.
  auto& List = *FMRULists.emplace_back(std::make_unique<TMRUList>());
  auto& Storage = *FMRUStorages.emplace_back(std::make_unique<TMRUListSettingsStorage>());
  List.SetMaxHistory(10);
  List.SetAutoSaveList(false);
  Storage.SetStorageId(slUser);
  Storage.SetSection(Settings.GetKeySection(Id, false));
  Storage.SetIdentifier(Settings.GetKeyName(Id));
  Storage.SetStorage(&Settings);
  // The storage needs its section, identifier and settings before it is attached, since Load reads
  // through it.
  List.SetMRUStorage(&Storage);
  List.Load();
  Edit->clear();
  return List;
}

void TCustomFrmAutomaticAnalysis::SelectDefaultSignal(TMRUList& MRU, QLineEdit* Edit,
                                                      const std::vector<std::string>& DefaultLabels,
                                                      std::string& Definition) {
  std::string Label;
  // The return value is not needed: when nothing is found, Label and Definition come back empty,
  // which clears the edit field and the caller's definition.
  FindDefaultSignal(MRU.Items(), FScreenSignals, FFilesList, DefaultLabels, Label, Definition);
  Edit->setText(Q(Label));
}

// Definition, the recent list and the edit field change together, and only after exactly one
// signal was accepted; a cancelled choice leaves all three as they were.
void TCustomFrmAutomaticAnalysis::ChooseSignal(TMRUList& MRU, QLineEdit* Edit, std::string& Definition) {
  TFrmSelectSignalToAnalyse Chooser(this);
  Chooser.SetShowAnnotationSignals(false);
  Chooser.SetShowScreenSignals(true);
  Chooser.SetShowFileSignals(true);
  Chooser.SetMultiSelect(false);
  Chooser.SetFilesList(FFilesList);
  for (const auto& S : FScreenSignals) Chooser.AddScreenSignal(S->Label, S->Definition, S->FilterText);
  // A handler in OnShowChooser takes the place of the modal loop, and its return value counts as
  // the dialog's result.
  const int Result = OnShowChooser ? OnShowChooser(Chooser) : Chooser.exec();
  if (Result != QDialog::Accepted || Chooser.SelectedCount() != 1) return;
  const TAnalysisSignalInfo& Choice = Chooser.Selected(0);
  // The stored list is read again first, so that the new entry joins what the settings hold now
  // and not the copy loaded by SetupSignalMRU.
  MRU.Load();
  Definition = Choice.Definition;
  // The prefix records the source, so "EMG" from the screen is kept as "screen::EMG", the form
  // FindDefaultSignal looks up. An empty label could not be found again and is not stored.
  if (!Choice.Label.empty()) MRU.Add((Choice.IsScreenSignal ? ScreenSignalPrefix : FileSignalPrefix) + Choice.Label);
  Edit->setText(Q(Choice.Label));
}

// The base has no parameters to check; it clears the errors so that StartAnalysis does not show
// those of an earlier attempt.
bool TCustomFrmAutomaticAnalysis::ValidateParameters() {
  FErrors.Clear();
  return true;
}

bool TCustomFrmAutomaticAnalysis::RemoveOldAnnotations(TCustomEDFplusAnnotationList& List) {
  return DeleteAnnotationsMatching(List, OldAnnotationPatterns());
}

void TCustomFrmAutomaticAnalysis::PrepareAnalysis() {
  FCancelled = false;
  FErrors.Clear();
  CloseProgressWindow();
  FProgress = new TFrmProgress(nullptr);
  FProgress->setWindowTitle("Automatic Analysis Progress");
  FProgress->setWindowModality(Qt::ApplicationModal);
  FProgress->SetDescription(GetProgressCaption());
  FProgress->SetCurrentStage("");
  // Cancelling only raises flags: Abort asks the analysis to stop, and FCancelled lets
  // StartAnalysis choose the closing message. The window exists before the analysis does, hence
  // the test of FAnalysis.
  FProgress->OnCancel = [this](TFrmProgress&) {
    FCancelled = true;
    if (FAnalysis) FAnalysis->Abort = true;
  };
  FAnalysis = CreateAnalysis();
  // The output's name comes from the settings (or a list of recent names): it never replaces the program's files.
  FAnalysis->SetProtectedFiles(QuorvelOwnFiles());
  FAnalysis->OnProgress = [this](TCustomEDFSignalAnalysis& Sender, int32_t Count, const std::string& Text,
                                 double Percent) { AnalysisProgress(Sender, Count, Text, Percent); };
  FAnalysis->SetFilesList(FFilesList);
  if (CBUseLightsOffOnTime->isChecked() && FFilesList != nullptr && FResultFileIndex >= 0 &&
      FResultFileIndex < FFilesList->Count()) {
    const IHPDateTime Start = FFilesList->Files(FResultFileIndex)->FileInfo().GetStartTime();
    // The onsets are seconds from the file's start: with a start at 22:00:00 and lights off at
    // 1800, the period begins at 22:30:00. With the box unchecked no period is set here.
    FAnalysis->SetStartDateTime(THPDateTime::CreateOffset(Start, FLightsOffOnset));
    FAnalysis->SetEndDateTime(THPDateTime::CreateOffset(Start, FLightsOnOnset));
  }
}

void TCustomFrmAutomaticAnalysis::AnalysisProgress(TCustomEDFSignalAnalysis&, int32_t EventCount, const std::string&,
                                                   double Percent) {
  if (FProgress == nullptr) return;
  const auto Position = static_cast<int32_t>(RoundAwayFromZero(Percent));
  // A negative count stands for an analysis without an event count and leaves the stage text
  // blank.
  const std::string Stage = EventCount < 0
                                ? std::string()
                                : Format(std::string("Found %d event") + (EventCount == 1 ? "" : "'s"), {EventCount});
  const std::string Description = GetProgressCaption();
  // Reports can come far more often than the display changes: 41.6 and 42.3 percent both round to
  // 42, and with equal texts the second one costs no repaint.
  if (Position == FProgress->Position() && Stage == FProgress->CurrentStage() &&
      Description == FProgress->Description())
    return;
  FProgress->SetDescription(Description);
  FProgress->SetPosition(Position);
  FProgress->SetCurrentStage(Stage);
  // The run occupies this call chain, so the window is painted at once; update would wait for the
  // event loop.
  FProgress->repaint();
}

bool TCustomFrmAutomaticAnalysis::RunAnalysis() { return FAnalysis->Run(); }

// Can be called repeatedly, as StartAnalysis and the destructor do: without a window it returns at
// once.
void TCustomFrmAutomaticAnalysis::CloseProgressWindow() {
  if (FProgress == nullptr) return;
  // The handler is detached first, so that nothing set off by the closing marks the run as
  // cancelled.
  FProgress->OnCancel = nullptr;
  CloseFormEnablingOthers(FProgress, FDisabledWindows);
  FDisabledWindows.clear();
  FProgress = nullptr;
}

void TCustomFrmAutomaticAnalysis::ImportResults(bool Success) {
  if (!FAnalysis) return;
  if (!Success) {
    // The errors are copied because StartAnalysis destroys the analysis right after this call.
    FErrors.Assign(FAnalysis->Errors);
    return;
  }
  // Without a result file nothing is imported, and the run still counts as successful. A result
  // file that is not EDF+ raises an error instead.
  if (FFilesList == nullptr || FResultFileIndex < 0 || FResultFileIndex >= FFilesList->Count()) return;
  auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(FFilesList->Files(FResultFileIndex));
  if (Plus == nullptr) throw ESignalAnalysis("The result file holds no annotations");
  TEDFplusAnnotationList& List = Plus->Annotations();
  // The events count from the analysed period's start; the file's onsets from its header's second.
  const IHPDateTime AnalysisStart = FAnalysis->GetStartDateTime();
  // With a header start of 22:00:00 and analysis from 22:30:00 the offset is 1800, so an event 12
  // seconds into the period gets onset 1812. Without a start time the offset is 0.
  const long double Offset = AnalysisStart ? TEDFplusTimeBase::OfFile(*Plus).Onset(AnalysisStart) : 0;
  // Built before anything changes, so that a fault there leaves the list alone.
  const std::vector<TAnalysisAnnotation> Annotations = AnnotationsOfEvents(*FAnalysis, Offset);
  // A result document of the run (a histogram) replaces the earlier one of its name also when the earlier
  // results are kept: the report shows one document of a kind.
  const std::vector<std::string> Documents = AnalysisResultNames(Annotations);
  const bool RemoveOld = RBRemoveOldAnnotations->isChecked();
  // Stays empty when there is nothing to delete, which leaves ImportAnnotations with additions
  // only.
  std::function<bool(TCustomEDFplusAnnotationList&)> Remove;
  if (RemoveOld || !Documents.empty()) {
    Remove = [this, RemoveOld, &Documents](TCustomEDFplusAnnotationList& L) {
      // Both deletions have to run. The first result is kept in a variable and the second call
      // stands left of the "or"; with the operands swapped, a successful first deletion would skip
      // the second.
      const bool Old = RemoveOld && RemoveOldAnnotations(L);
      return DeleteAnalysisResults(L, Documents) || Old;
    };
  }
  ImportAnnotations(List, Remove, Annotations);
}

// Everything that can refuse or ask comes before BeforeRun, and each refusal returns with the
// dialog still open, so that the user can correct the settings and start again.
void TCustomFrmAutomaticAnalysis::StartAnalysis() {
  if (!ValidateParameters()) {
    Prompter().MessageDlg({TMsgDlgType::mtInformation, "Parameter error",
                           "Analysis parameters check failed.\r\n\r\n" + FErrors.GetText(), mbOK, 0});
    return;
  }
  if (!ConfirmOutputFiles()) return;
  // Hand-scored annotations of the family never go unasked.
  if (!ConfirmRemovingOldAnnotations()) return;
  BeforeRun();
  bool Success = false;
  try {
    PrepareAnalysis();
    // FDisabledWindows carries the windows disabled here to CloseProgressWindow. Each way out of
    // the run must pass through that method, or they would stay disabled.
    ShowFormDisablingOthers(FProgress, FDisabledWindows);
    Success = RunAnalysis();
    // Closed before the import, and likewise first in the handler, so that the progress window is
    // gone by the time a message appears.
    CloseProgressWindow();
    ImportResults(Success);
    FAnalysis.reset();
  } catch (const std::exception& E) {
    CloseProgressWindow();
    // The fault may come from the import, after RunAnalysis has already set this to true.
    Success = false;
    try {
      // Only fetches the analysis's own errors, so it must come before the reset. It replaces the
      // contents of FErrors, which is why the exception's text is added last. If CreateAnalysis
      // failed there is no analysis and the call does nothing.
      ImportResults(false);
    } catch (const std::exception&) {
    }
    FAnalysis.reset();
    FErrors.Add(E.what());
  }
  // Success is tested before FCancelled: a cancel that comes too late to stop the analysis still
  // ends with the ready message, as the results were imported.
  if (Success) {
    Prompter().MessageDlg(
        {TMsgDlgType::mtInformation, "Analysis ready", "The automatic analysis ended succesfully.", mbOK, 0});
  } else if (FCancelled) {
    Prompter().MessageDlg(
        {TMsgDlgType::mtWarning, "User abort", "The automatic analysis are cancelled by the user", mbOK, 0});
  } else {
    std::string Text = "There was an error during the automatic analysis.";
    const std::string Details = Trim(FErrors.GetText());
    if (!Details.empty()) Text += "\r\n\r\n" + Details;
    Prompter().MessageDlg({TMsgDlgType::mtError, "Analysis error", Text, mbOK, 0});
  }
  // The dialog closes with mrOk after a failed or cancelled run too, so callers cannot take this
  // result as proof of success.
  CloseWith(mrOk);
}

}  // namespace quorvel
