// The export dialog: the lists of a window's signals, the period, the output format the
// data need, the default file name and the checks of the name before the export runs.
#include "viewer/display/export/FrmExportTimeWindow.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "foundation/DateTimeStringConvertor.h"
#include "foundation/ExceptionGuard.h"
#include "foundation/FileNamePatterns.h"
#include "foundation/FileOperations.h"
#include "foundation/Format.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/graphics/ColorConversion.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFileObjectsList.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/container/QVEDFPanelContainer.h"
#include "viewer/display/export/TimeWindowExport.h"
#include "viewer/display/panels/QVCustomFilePanel.h"

namespace quorvel {

namespace {

// The export folder shared by every export dialog of this process. Empty means that none is chosen
// or found yet. It is held in memory and is not written to the settings here.
std::string& ExportFolderOfRun() {
  static std::string Folder;
  return Folder;
}

QString QExp(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

// An empty folder stays empty. Adding a slash to it would turn a relative name into one at the
// root of the file system.
std::string WithSlash(std::string Folder) {
  if (!Folder.empty() && Folder.back() != '/') Folder += '/';
  return Folder;
}

}  // namespace

// A folder already known for this run wins and leaves Problem empty. Otherwise the settings
// directory is asked for; only a success is remembered, so after a failure the next call tries
// again. The folder is returned on failure too, which lets the caller recognise names that lie in
// it.
std::string TimeWindowExportFolder(std::string* Problem) {
  if (Problem != nullptr) Problem->clear();
  if (!ExportFolderOfRun().empty()) return ExportFolderOfRun();
  std::string Folder;
  std::string Reason;
  if (TryGetSettingsDirectory(kvDirEDFExport, "", Folder, Reason)) {
    ExportFolderOfRun() = Folder;
  } else if (Problem != nullptr) {
    *Problem = SettingsDirectoryProblem("export folder", Folder, Reason);
  }
  return Folder;
}

// Passing an empty string has the same effect as ResetTimeWindowExportFolder.
void SetTimeWindowExportFolder(const std::string& Folder) { ExportFolderOfRun() = Folder; }

void ResetTimeWindowExportFolder() { ExportFolderOfRun().clear(); }

// Pads the row number with zeros to the width of RowCount + 1, so the numbers line up in the list.
// With 12 rows, row 3 becomes "03. " and the label; 9 rows already give two digits, because 10 has
// two.
std::string ExportSignalItemText(int32_t Row, int32_t RowCount, const std::string& Label) {
  const auto Digits = static_cast<int32_t>(std::to_string(RowCount + 1).size());
  return Format("%.*d. %s", {Digits, Row, Label});
}

// Creates the widgets, the layouts and then the connections. FExport lives as long as the dialog
// and serves as its calculator: UpdateControls feeds it the current choices and reads back the
// format, the period and the record duration.
TFrmExportTimeWindow::TFrmExportTimeWindow(QWidget* Parent)
    : QDialog(Parent), FExport(std::make_unique<TTimeWindowSignalsToEDFExport>()) {
  setObjectName("FrmExportTimeWindow");
  setWindowTitle("Export time window to EDF(+)");
  // Only formats, periods and record durations are checked with it: the texts never fail.
  FExport->PatientText = "X";
  FExport->RecordingText = "X";
  const auto Label = [](const char* Name, const char* Caption, QWidget* Owner) {
    auto* L = new QLabel(Caption, Owner);
    L->setObjectName(Name);
    return L;
  };
  const auto Button = [](const char* Name, const char* Caption, QWidget* Owner) {
    auto* B = new QPushButton(Caption, Owner);
    B->setObjectName(Name);
    return B;
  };
  const auto Radio = [](const char* Name, const char* Caption, QWidget* Owner) {
    auto* R = new QRadioButton(Caption, Owner);
    R->setObjectName(Name);
    return R;
  };
  const auto List = [](const char* Name, QWidget* Owner) {
    auto* L = new QListWidget(Owner);
    L->setObjectName(Name);
    L->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return L;
  };
  PnlOutputFileFormat = new QWidget(this);
  PnlOutputFileFormat->setObjectName("PnlOutputFileFormat");
  LblOutpuFileFormat = Label("LblOutpuFileFormat", "Output file format:", PnlOutputFileFormat);
  // The two format buttons share one parent and the two period buttons another. Qt makes radio
  // buttons exclusive among siblings, so the separate panels keep the pairs independent.
  RBEDF = Radio("RBEDF", "EDF", PnlOutputFileFormat);
  RBEDFplus = Radio("RBEDFplus", "EDF+", PnlOutputFileFormat);
  // The program sets the format.
  RBEDF->setEnabled(false);
  RBEDFplus->setEnabled(false);
  PnlExportDetails = new QWidget(this);
  PnlExportDetails->setObjectName("PnlExportDetails");
  LblExportTimePeriod = Label("LblExportTimePeriod", "Export time period:", PnlExportDetails);
  RBTimeWindowTiming = Radio("RBTimeWindowTiming", "Time window", PnlExportDetails);
  RBTimeWindowTiming->setChecked(true);
  RBWholeRecording = Radio("RBWholeRecording", "Whole recording", PnlExportDetails);
  LblExportPeriod = Label("LblExportPeriod", "", PnlExportDetails);
  GBSelectExportSignals = new QGroupBox("Select signals to export", this);
  GBSelectExportSignals->setObjectName("GBSelectExportSignals");
  LblAvalaibleSignals = Label("LblAvalaibleSignals", "Available signals:", GBSelectExportSignals);
  LBAvailableSignals = List("LBAvailableSignals", GBSelectExportSignals);
  LbLExportedSignals = Label("LbLExportedSignals", "Exported signals:", GBSelectExportSignals);
  LBExportedSignals = List("LBExportedSignals", GBSelectExportSignals);
  BtnAdd = Button("BtnAdd", ">", GBSelectExportSignals);
  BtnAddAll = Button("BtnAddAll", ">>", GBSelectExportSignals);
  BtnRemove = Button("BtnRemove", "<", GBSelectExportSignals);
  BtnRemoveAll = Button("BtnRemoveAll", "<<", GBSelectExportSignals);
  CBExportAnnotations = new QCheckBox("Export annotations", this);
  CBExportAnnotations->setObjectName("CBExportAnnotations");
  PnlWarning = new QWidget(this);
  PnlWarning->setObjectName("PnlWarning");
  LblWarning = Label("LblWarning", "Note:", PnlWarning);
  LblWarningMsg = Label("LblWarningMsg", SignalsAsShownText, PnlWarning);
  LblWarningMsg->setWordWrap(true);
  GBOutputFileInfo = new QGroupBox("Output file", this);
  GBOutputFileInfo->setObjectName("GBOutputFileInfo");
  LblExportedFilename = Label("LblExportedFilename", "File name:", GBOutputFileInfo);
  EdtExportedFileName = new QLineEdit(GBOutputFileInfo);
  EdtExportedFileName->setObjectName("EdtExportedFileName");
  BtnBrowse = Button("BtnBrowse", "...", GBOutputFileInfo);
  LblDataBlockDuration = Label("LblDataBlockDuration", "", GBOutputFileInfo);
  LblFolderProblem = Label("LblFolderProblem", "", GBOutputFileInfo);
  LblFolderProblem->setWordWrap(true);
  {
    QPalette Red = LblFolderProblem->palette();
    Red.setColor(QPalette::WindowText, ToQColor(clRed));
    LblFolderProblem->setPalette(Red);
  }
  // Hidden until UpdateControls finds that the file name lies in a folder that could not be made.
  LblFolderProblem->setVisible(false);
  PnlBottom = new QWidget(this);
  PnlBottom->setObjectName("PnlBottom");
  BtnExport = Button("BtnExport", "Export", PnlBottom);
  BtnExport->setDefault(true);
  BtnCancel = Button("BtnCancel", "Cancel", PnlBottom);

  auto* FormatRow = new QHBoxLayout(PnlOutputFileFormat);
  FormatRow->addWidget(LblOutpuFileFormat);
  FormatRow->addWidget(RBEDF);
  FormatRow->addWidget(RBEDFplus);
  FormatRow->addStretch(1);
  auto* Details = new QGridLayout(PnlExportDetails);
  Details->addWidget(LblExportTimePeriod, 0, 0);
  Details->addWidget(RBTimeWindowTiming, 0, 1);
  Details->addWidget(RBWholeRecording, 0, 2);
  Details->addWidget(LblExportPeriod, 1, 0, 1, 4);
  Details->setColumnStretch(3, 1);
  // The move buttons centred between the lists, the add buttons above the middle and the
  // remove buttons below it.
  auto* Moves = new QVBoxLayout;
  Moves->addStretch(1);
  Moves->addWidget(BtnAddAll);
  Moves->addWidget(BtnAdd);
  Moves->addSpacing(10);
  Moves->addWidget(BtnRemove);
  Moves->addWidget(BtnRemoveAll);
  Moves->addStretch(1);
  auto* Signals = new QGridLayout(GBSelectExportSignals);
  Signals->addWidget(LblAvalaibleSignals, 0, 0);
  Signals->addWidget(LbLExportedSignals, 0, 2);
  Signals->addWidget(LBAvailableSignals, 1, 0);
  Signals->addLayout(Moves, 1, 1);
  Signals->addWidget(LBExportedSignals, 1, 2);
  Signals->setColumnStretch(0, 1);
  Signals->setColumnStretch(2, 1);
  auto* Warning = new QHBoxLayout(PnlWarning);
  // "Note:" beside the first line of a note of several.
  Warning->addWidget(LblWarning, 0, Qt::AlignTop);
  Warning->addWidget(LblWarningMsg, 1);
  auto* Output = new QGridLayout(GBOutputFileInfo);
  Output->addWidget(LblExportedFilename, 0, 0);
  Output->addWidget(EdtExportedFileName, 0, 1);
  Output->addWidget(BtnBrowse, 0, 2);
  Output->addWidget(LblDataBlockDuration, 1, 1);
  Output->addWidget(LblFolderProblem, 2, 0, 1, 3);
  Output->setColumnStretch(1, 1);
  auto* Bottom = new QHBoxLayout(PnlBottom);
  Bottom->addStretch(1);
  Bottom->addWidget(BtnExport);
  Bottom->addWidget(BtnCancel);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(PnlOutputFileFormat);
  Main->addWidget(PnlExportDetails);
  Main->addWidget(GBSelectExportSignals, 1);
  Main->addWidget(CBExportAnnotations);
  Main->addWidget(PnlWarning);
  Main->addWidget(GBOutputFileInfo);
  Main->addWidget(PnlBottom);
  resize(620, 560);

  // Binds a button to a member function through the exception guard, which also receives the
  // handler's name. Exceptions must not travel through Qt's event code.
  const auto Click = [this](QPushButton* B, const char* Name, void (TFrmExportTimeWindow::*Handler)()) {
    connect(B, &QPushButton::clicked, this,
            Guarded("TFrmExportTimeWindow", Name, [this, Handler] { (this->*Handler)(); }));
  };
  Click(BtnAdd, "BtnAddClick", &TFrmExportTimeWindow::BtnAddClick);
  Click(BtnAddAll, "BtnAddAllClick", &TFrmExportTimeWindow::BtnAddAllClick);
  Click(BtnRemove, "BtnRemoveClick", &TFrmExportTimeWindow::BtnRemoveClick);
  Click(BtnRemoveAll, "BtnRemoveAllClick", &TFrmExportTimeWindow::BtnRemoveAllClick);
  Click(BtnBrowse, "BtnBrowseClick", &TFrmExportTimeWindow::BtnBrowseClick);
  Click(BtnExport, "BtnExportClick", &TFrmExportTimeWindow::BtnExportClick);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  const auto Update =
      Guarded("TFrmExportTimeWindow", "HandleUpdateControlsEvent", [this] { HandleUpdateControlsEvent(); });
  connect(LBAvailableSignals, &QListWidget::itemSelectionChanged, this, Update);
  connect(LBExportedSignals, &QListWidget::itemSelectionChanged, this, Update);
  // Only one of the two period buttons is connected. They are exclusive, so a switch in either
  // direction toggles this one, and a second connection would update twice.
  connect(RBTimeWindowTiming, &QRadioButton::toggled, this, Update);
  // Uses clicked, not toggled, so that FillLists can set the box from code without starting an
  // update halfway through.
  connect(CBExportAnnotations, &QCheckBox::clicked, this,
          Guarded("TFrmExportTimeWindow", "CBExportAnnotationsClick", [this] { CBExportAnnotationsClick(); }));
  // textEdited is raised by typing and not by setText. That is how a name set by the program stays
  // apart from one the user typed, which FNameEdited records.
  connect(EdtExportedFileName, &QLineEdit::textEdited, this,
          Guarded("TFrmExportTimeWindow", "EdtExportedFileNameChange", [this] { EdtExportedFileNameChange(); }));
  // Shown by FillLists once the window turns out to have annotation sources.
  CBExportAnnotations->setVisible(false);
  SetExportAsEDFplus(false);
}

TFrmExportTimeWindow::~TFrmExportTimeWindow() = default;

// Null when there is no container or the window index is not valid in it. The index is checked on
// every call, so a window that has gone is noticed; callers have to test the result.
TCustomEDFCalibrationLinksList* TFrmExportTimeWindow::Rows() const {
  return FContainer != nullptr && FContainer->IsValidWindow(FWindow) ? FContainer->GetCalibrationLinks(FWindow)
                                                                     : nullptr;
}

// The item holds a plain void pointer, put there by FillLists from this same pointer type. Both
// casts must name the same type, or the address could be misread.
TEDFSourceDataToScreenSignalLink* TFrmExportTimeWindow::SourceOf(const QListWidgetItem* Item) {
  return static_cast<TEDFSourceDataToScreenSignalLink*>(Item->data(Qt::UserRole).value<void*>());
}

// This and SetTimeWindowIndex may be called in either order: each refills the lists from scratch,
// and the lists stay empty until the container and a valid window are both known.
void TFrmExportTimeWindow::SetContainer(TQVEDFPanelContainer* Container) {
  FContainer = Container;
  FillLists();
}

void TFrmExportTimeWindow::SetTimeWindowIndex(int32_t Index) {
  FWindow = Index;
  FillLists();
}

// Checking one button unchecks the other, so the flag and the display change together. Both
// buttons are disabled for the user, which leaves the choice to the code.
void TFrmExportTimeWindow::SetExportAsEDFplus(bool Value) {
  FAsEDFplus = Value;
  (Value ? RBEDFplus : RBEDF)->setChecked(true);
}

// Puts every sample source of the window in the available list and empties the exported one, so
// earlier moves are lost. Annotation sources get no item; they are represented together by the
// check box. The items point at the sources without owning them, so the lists must be refilled
// when the window's rows change.
void TFrmExportTimeWindow::FillLists() {
  LBAvailableSignals->clear();
  LBExportedSignals->clear();
  TCustomEDFCalibrationLinksList* List = Rows();
  if (List == nullptr) return;
  bool Annotations = false;
  bool NeedsPlus = false;
  for (int32_t R = 0; R < List->GetCount(); ++R) {
    const TEDFCalibrationToSignalsLink* Row = List->GetItem(R);
    for (int32_t I = 0; I < Row->GetSourceCount(); ++I) {
      TEDFSourceDataToScreenSignalLink* Source = Row->GetSource(I);
      if (Source->IsAnnotationSource()) {
        Annotations = true;
        continue;
      }
      const TQVEDFCalibration* Calibration = Source->GetCalibration();
      // The number is that of the row, not of the source, so a row with two sample sources gives
      // two items with the same number. A source without a calibration gets an empty label.
      auto* Item = new QListWidgetItem(
          QExp(ExportSignalItemText(R + 1, List->GetCount(), Calibration != nullptr ? Calibration->Label() : "")));
      Item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(Source)));
      LBAvailableSignals->addItem(Item);
      // A signal with gaps needs EDF+, since plain EDF has no way to record an interruption.
      if (const TCustomEDFCombiSignal* Signal = Source->GetCombiSignal(); Signal != nullptr && !Signal->IsContinuous())
        NeedsPlus = true;
    }
  }
  CBExportAnnotations->setVisible(Annotations);
  // Set even when the box is hidden: without annotation sources it is unchecked, and
  // GetExportedSignals reads the check mark without looking at the visibility.
  CBExportAnnotations->setChecked(Annotations);
  // One EDF+ file among the open files makes this false. BtnExportClick offers plain EDF for the
  // general case only while it is true.
  FAllFilesPlainEDF = true;
  if (TCustomEDFFilesList* Files = List->FilesList())
    for (int32_t I = 0; I < Files->Count(); ++I)
      if (dynamic_cast<const TCustomEDFPlusFile*>(Files->Files(I)) != nullptr) FAllFilesPlainEDF = false;
  if (NeedsPlus || Annotations) SetExportAsEDFplus(true);
  UpdateControls();
}

// The sample sources come first, in the order of the exported list, followed by the annotation
// sources in row order when the box is checked. This is the single definition of what is exported;
// the checks, the note and the period are based on it.
TDynLinkArray TFrmExportTimeWindow::GetExportedSignals() const {
  TDynLinkArray Result;
  for (int I = 0; I < LBExportedSignals->count(); ++I) Result.push_back(SourceOf(LBExportedSignals->item(I)));
  TCustomEDFCalibrationLinksList* List = Rows();
  if (List != nullptr && CBExportAnnotations->isChecked())
    for (int32_t R = 0; R < List->GetCount(); ++R) {
      const TEDFCalibrationToSignalsLink* Row = List->GetItem(R);
      for (int32_t I = 0; I < Row->GetSourceCount(); ++I)
        if (Row->GetSource(I)->IsAnnotationSource()) Result.push_back(Row->GetSource(I));
    }
  return Result;
}

std::string TFrmExportTimeWindow::GetExportFileName() const { return EdtExportedFileName->text().toStdString(); }

// Marks the name as edited, so that the next UpdateControls does not replace it with the default
// name.
void TFrmExportTimeWindow::SetExportFileName(const std::string& Name) {
  EdtExportedFileName->setText(QExp(Name));
  FNameEdited = true;
}

// The value belongs to the sources and period last given to FExport, normally by UpdateControls.
long double TFrmExportTimeWindow::GetRecordDuration() { return FExport->GetRecordDuration(); }

// True for an empty selection as well, because all_of holds for an empty range.
bool TFrmExportTimeWindow::AreAllAnnotationSignals() const {
  const TDynLinkArray Sources = GetExportedSignals();
  return std::all_of(Sources.begin(), Sources.end(), [](const auto* S) { return S->IsAnnotationSource(); });
}

int32_t TFrmExportTimeWindow::GetExportedSampleSignalCount() const {
  const TDynLinkArray Sources = GetExportedSignals();
  return static_cast<int32_t>(
      std::count_if(Sources.begin(), Sources.end(), [](const auto* S) { return !S->IsAnnotationSource(); }));
}

// With the time window chosen, this is the start of the page shown in the window's panel. For the
// whole recording, or without sources or a valid window, the start comes from the source files. A
// local export object is used for that, so this const query leaves the state of FExport alone.
IHPDateTime TFrmExportTimeWindow::GetExportStartTime() const {
  const TDynLinkArray Sources = GetExportedSignals();
  if (RBTimeWindowTiming->isChecked() && !Sources.empty() && FContainer != nullptr &&
      FContainer->IsValidWindow(FWindow))
    return CopyHPDateTime(FContainer->GetFilePanel(FWindow)->PageStart());
  TTimeWindowSignalsToEDFExport Probe;
  Probe.Sources = Sources;
  return Probe.SourceFiles()->GetStartTime();
}

IHPDateTime TFrmExportTimeWindow::GetExportEndTime() const {
  const TDynLinkArray Sources = GetExportedSignals();
  if (RBTimeWindowTiming->isChecked() && !Sources.empty() && FContainer != nullptr &&
      FContainer->IsValidWindow(FWindow))
    return CopyHPDateTime(FContainer->GetFilePanel(FWindow)->PageEnd());
  TTimeWindowSignalsToEDFExport Probe;
  Probe.Sources = Sources;
  return Probe.SourceFiles()->GetEndTime();
}

// Recomputes everything that depends on the selection, in a fixed order: sources, period, format,
// written period, note, default name, Export button. Later steps read what earlier ones stored in
// FExport and in the members, so moving one can show values of the previous selection.
void TFrmExportTimeWindow::UpdateControls() {
  // Changes made below can raise signals that lead back here. The flag makes such a nested call
  // return at once.
  if (FUpdating) return;
  FUpdating = true;
  const TDynLinkArray Sources = GetExportedSignals();
  FExport->Sources = Sources;
  BtnAddAll->setEnabled(LBAvailableSignals->count() > 0);
  BtnAdd->setEnabled(!LBAvailableSignals->selectedItems().isEmpty());
  BtnRemove->setEnabled(!LBExportedSignals->selectedItems().isEmpty());
  BtnRemoveAll->setEnabled(LBExportedSignals->count() > 0);

  // Cleared first, so that a selection without a common range does not keep the period of the one
  // before.
  FExportStart.reset();
  FExportEnd.reset();
  const bool Valid = FContainer != nullptr && FContainer->IsValidWindow(FWindow);
  if (Valid && !Sources.empty()) {
    IHPDateTime Start, End;
    // For the whole recording Start and End stay null, which sets no limit of the dialog's own on
    // FExport.
    if (RBTimeWindowTiming->isChecked()) {
      Start = CopyHPDateTime(FContainer->GetFilePanel(FWindow)->PageStart());
      End = CopyHPDateTime(FContainer->GetFilePanel(FWindow)->PageEnd());
    }
    FExport->SetStartTime(Start);
    FExport->SetEndTime(End);
    // The requested period is adopted only when the sources have a common range. Otherwise both
    // members stay null, and that state disables Export and turns the period text red.
    if (FExport->GetCommonRange(Start, End)) {
      FExportStart = Start;
      FExportEnd = End;
    }
  }
  if (FExportStart && FExportEnd) {
    // The range found replaces the requested one, so the format check and the record duration
    // below work on the period that can really be exported.
    FExport->SetStartTime(FExportStart);
    FExport->SetEndTime(FExportEnd);
  }
  // FormatCheck is asked only when there is a period. The fallback 0 is not 2, so without a period
  // EDF+ is not required and the plain format is shown.
  const int32_t Format = FExportStart && FExportEnd ? FExport->FormatCheck() : 0;
  FRequiresEDFplus = Format == 2;
  SetExportAsEDFplus(FRequiresEDFplus);
  // The period the file will hold in the format shown, as the export takes it.
  IHPDateTime WrittenStart, WrittenEnd;
  std::string Refusal;
  // Has to be set before WrittenPeriod, whose result depends on the format: plain EDF cannot start
  // within a second.
  FExport->AsEDFplus = FAsEDFplus;
  const bool Written = FExportStart && FExportEnd && FExport->WrittenPeriod(WrittenStart, WrittenEnd, Refusal);
  QPalette Palette = LblExportPeriod->palette();
  if (Written) {
    LblExportPeriod->setText(QExp(ExportedPeriodText(WrittenStart, WrittenEnd)));
    Palette.setColor(QPalette::WindowText, ToQColor(clWindowText));
    LblExportPeriod->setVisible(true);
  } else {
    LblExportPeriod->setText("Unable to export this combination of signals");
    Palette.setColor(QPalette::WindowText, ToQColor(clRed));
    // An empty selection is not an error, so the red text is hidden in that case.
    LblExportPeriod->setVisible(!Sources.empty());
  }
  LblExportPeriod->setPalette(Palette);
  if (FExportStart && FExportEnd)
    LblDataBlockDuration->setText(QExp(FormatFloatG(FExport->GetRecordDuration(), EnglishFormatSettings()) + " s"));
  else
    LblDataBlockDuration->clear();
  UpdateNote();
  // Runs after the format is settled, because the default extension follows it. A typed name is
  // kept; an emptied box is filled again only when it does not have the focus, so the default does
  // not come back while the user is clearing the text to type another.
  if (!FNameEdited || (Trim(GetExportFileName()).empty() && !EdtExportedFileName->hasFocus())) ApplyDefaultFileName();
  const std::string Name = GetExportFileName();
  // A name in an export folder that cannot be made is refused until another folder is chosen.
  const bool InProblemFolder = !FFolderProblem.empty() && NameInFolder(Name, FProblemFolder);
  LblFolderProblem->setText(InProblemFolder ? QExp(FFolderProblem + ". Please choose another folder for the file.")
                                            : QString());
  LblFolderProblem->setVisible(InProblemFolder);
  // A name such as "/data/" has an empty file name part and keeps the button disabled. That is
  // also the state ApplyDefaultFileName leaves when it has only a folder.
  BtnExport->setEnabled((!Sources.empty() || CBExportAnnotations->isChecked()) && FExportStart &&
                        !std::filesystem::path(Name).filename().empty() && !InProblemFolder);
  FUpdating = false;
}

void TFrmExportTimeWindow::UpdateNote() {
  // The annotations written are those the window's annotation rows show, as the rows show them; where the export
  // leaves annotations of its files out (a row's filter, a file no row shows), the note names them. A user who
  // unticked the annotations exports none, as the box says.
  const bool Annotations =
      FExportStart && FExportEnd && !(!CBExportAnnotations->isHidden() && !CBExportAnnotations->isChecked());
  // Two missing times count as equal, a missing and a present one as different. Only two present
  // times are compared by value.
  const auto Same = [](const IHPDateTime& A, const IHPDateTime& B) {
    return A && B ? A->Compare(B, opCmpEQ) : !A && !B;
  };
  // The note depends on the annotation choice, the sources and the period. When none of them has
  // changed, as after a mere click in a list, the text stays and the left-out annotations are not
  // worked out again.
  if (FNoteMade && Annotations == FNoteAnnotations && FExport->Sources == FNoteSources &&
      Same(FExportStart, FNoteStart) && Same(FExportEnd, FNoteEnd))
    return;
  FNoteMade = true;
  FNoteAnnotations = Annotations;
  FNoteSources = FExport->Sources;
  FNoteStart = CopyHPDateTime(FExportStart);
  FNoteEnd = CopyHPDateTime(FExportEnd);
  std::string Note = SignalsAsShownText;
  if (Annotations) {
    if (std::any_of(FExport->Sources.begin(), FExport->Sources.end(),
                    [](const auto* S) { return S != nullptr && S->IsAnnotationSource(); }))
      Note += std::string(" ") + AnnotationsAsShownText;
    // Added only when something is left out, so the note does not end in a stray space.
    if (const std::string LeftOut = FExport->AnnotationsLeftOutText(); !LeftOut.empty()) Note += " " + LeftOut;
  }
  LblWarningMsg->setText(QExp(Note));
}

// Builds the folder, the common part of the source file names, a three-digit number and the
// extension of the present format. For a base "night" in plain EDF the first try is
// "night_001.rec". Without source files only the folder is put in the box.
void TFrmExportTimeWindow::ApplyDefaultFileName() {
  std::vector<std::string> Names;
  {
    TTimeWindowSignalsToEDFExport Probe;
    Probe.Sources = GetExportedSignals();
    const auto Files = Probe.SourceFiles();
    for (int32_t I = 0; I < Files->Count(); ++I) Names.push_back(Files->Files(I)->FileName());
  }
  std::sort(Names.begin(), Names.end());
  // unique removes neighbouring duplicates only, hence the sort before it. Several sources of one
  // file then count as a single name.
  Names.erase(std::unique(Names.begin(), Names.end()), Names.end());
  const std::string Pattern = Names.empty() ? std::string() : CommonFileNamePatternOfList(Names, 2, false);
  // Also refreshes FFolderProblem, which is emptied when the folder is available. UpdateControls
  // reads it right after this call.
  const std::string Folder = WithSlash(TimeWindowExportFolder(&FFolderProblem));
  FProblemFolder = FFolderProblem.empty() ? std::string() : Folder;
  std::string Name = Folder;
  if (!Pattern.empty()) {
    std::string Base = std::filesystem::path(Pattern).stem().string();
    // The asterisks mark where the names differ and cannot stay in a proposed file name.
    Base.erase(std::remove(Base.begin(), Base.end(), '*'), Base.end());
    // Takes the first free number: with _001 and _002 present the result is _003. If existence
    // cannot be determined, exists reports false and the loop ends with that name instead of
    // running on.
    for (int32_t N = 1;; ++N) {
      Name = Folder + Format("%s_%.3d", {Base, N}) + (FAsEDFplus ? ".edf" : ".rec");
      std::error_code Error;
      if (!std::filesystem::exists(Name, Error)) break;
    }
  }
  EdtExportedFileName->setText(QExp(Name));
  EdtExportedFileName->setCursorPosition(static_cast<int>(EdtExportedFileName->text().size()));
  // The name is the program's again, so later changes of the selection or format may replace it.
  FNameEdited = false;
  FExport->FileName = Name;
}

// Moves the selected items and appends them to the other list in their present order. The order in
// which signals are added is therefore the order in GetExportedSignals; removing and adding one
// again puts it last.
void TFrmExportTimeWindow::MoveItems(QListWidget* From, QListWidget* To) {
  // Taken before the loop, because removing items changes the selection of the list.
  const QList<QListWidgetItem*> Selected = From->selectedItems();
  for (int I = 0; I < From->count();) {
    QListWidgetItem* Item = From->item(I);
    if (Selected.contains(Item)) {
      // takeItem hands over the item and addItem gives it to the new list, so it is neither copied
      // nor deleted. The index stays put, since the next item slides into the gap: with A and B
      // selected out of A, B, C, both are taken at index 0 and C is then passed over.
      To->addItem(From->takeItem(I));
    } else {
      ++I;
    }
  }
  UpdateControls();
}

void TFrmExportTimeWindow::BtnAddClick() { MoveItems(LBAvailableSignals, LBExportedSignals); }

// Selecting everything first lets the ordinary move do the work, so there is one path for one item
// or many. BtnRemoveAllClick mirrors it.
void TFrmExportTimeWindow::BtnAddAllClick() {
  LBAvailableSignals->selectAll();
  BtnAddClick();
}

void TFrmExportTimeWindow::BtnRemoveClick() { MoveItems(LBExportedSignals, LBAvailableSignals); }

void TFrmExportTimeWindow::BtnRemoveAllClick() {
  LBExportedSignals->selectAll();
  BtnRemoveClick();
}

void TFrmExportTimeWindow::CBExportAnnotationsClick() { UpdateControls(); }

void TFrmExportTimeWindow::HandleUpdateControlsEvent() { UpdateControls(); }

// The flag is set before the update, or UpdateControls would overwrite the text just typed. The
// name is read again afterwards because the update can still put the default into an emptied box.
void TFrmExportTimeWindow::EdtExportedFileNameChange() {
  FNameEdited = true;
  UpdateControls();
  FExport->FileName = GetExportFileName();
}

void TFrmExportTimeWindow::BtnBrowseClick() {
  std::string Name = GetExportFileName();
  bool Chosen = false;
  if (ChooseFileName) {
    Chosen = ChooseFileName(Name);
  } else {
    // The dialog's overwrite question is switched off: the extension may still change in
    // BtnExportClick, which asks about the final name.
    const QString Picked = QFileDialog::getSaveFileName(this, "Export to", QExp(Name), "EDF files (*.edf *.rec)",
                                                        nullptr, QFileDialog::DontConfirmOverwrite);
    Chosen = !Picked.isEmpty();
    Name = Picked.toStdString();
  }
  if (Chosen) {
    EdtExportedFileName->setText(QExp(Name));
    // Called by hand because setText does not raise textEdited.
    EdtExportedFileNameChange();
  }
}

void TFrmExportTimeWindow::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  GuardCall("TFrmExportTimeWindow", "FormShow", [this] { FormShow(); });
}

// Only the first showing moves all signals to the exported list. Hiding the dialog and showing it
// again keeps the user's own selection.
void TFrmExportTimeWindow::FormShow() {
  if (FShown) return;
  FShown = true;
  BtnAddAllClick();
}

// Checks run from the sources to the name to the existing file, and the steps that may change the
// name come before the ones that test it. Any return before accept leaves the dialog open, with
// name changes made so far still in the box.
void TFrmExportTimeWindow::BtnExportClick() {
  std::string Name = GetExportFileName();
  // Keeps the local name and the box equal. Marking it as edited stops a later update from putting
  // the default name back.
  const auto SetName = [&](const std::string& Value) {
    Name = Value;
    EdtExportedFileName->setText(QExp(Name));
    FNameEdited = true;
  };
  const auto Extension = [&] { return Trim(std::filesystem::path(Name).extension().string()); };
  // A recording whose annotations were not read whole is refused before any other box: no name, identification or
  // signal detail makes it exportable as it stands.
  FExport->Sources = GetExportedSignals();
  if (const std::string Refusal = FExport->SourcesRefusal(); !Refusal.empty()) {
    MessageDlg(Refusal, TMsgDlgType::mtError, mbOK, "Export error");
    return;
  }
  // 1. A name without an extension (or ending in ".") gets the format's.
  if (Extension().empty() || Extension() == ".") {
    // The final dot goes first, so "night." becomes "night.edf" and not "night..edf".
    if (!Name.empty() && Name.back() == '.') Name.pop_back();
    SetName(Name + (FAsEDFplus ? ".edf" : ".rec"));
  }
  // 2. A period that starts within a second: EDF+ keeps the start, plain EDF starts at the next whole second. Plain
  // EDF recordings whose export needs EDF+: the user may export to EDF instead.
  std::string Question;
  // The case where only the start within a second calls for EDF+ is tested first, since its
  // question can state the exact period a plain file would hold. It is asked whatever the format
  // of the open files.
  if (FRequiresEDFplus && FExport->RequiresEDFplusForStartAlone() && FExportStart) {
    // The period the plain EDF file would hold, as the export takes it.
    IHPDateTime PlainStart, PlainEnd;
    std::string Refusal;
    // Switched to plain EDF just for this one calculation and put back at once, because the user
    // has not chosen yet.
    FExport->AsEDFplus = false;
    const bool Plain = FExport->WrittenPeriod(PlainStart, PlainEnd, Refusal);
    FExport->AsEDFplus = FAsEDFplus;
    // Without a plain period the sentence simply ends before this part, so no times are shown that
    // could not be worked out.
    const std::string Holds = Plain ? ": it holds " + HPDateTimeToTenthsStrLCID("hh:nn:ssss", PlainStart, EnglishLCID) +
                                          " till " + HPDateTimeToTenthsStrLCID("hh:nn:ssss", PlainEnd, EnglishLCID)
                                    : std::string();
    Question = "The exported period starts at " + HPDateTimeToStr("hh:nn:ssss", FExportStart, -1) +
               ", a fraction of a second after a whole second.\r\n\r\nA plain EDF file can only start at a whole "
               "second. An EDF+ file keeps the start as it is.\r\n\r\nIf the file is exported to EDF, it starts at "
               "the next whole second and the samples before it are left out; it ends with the last data record "
               "that its samples fill whole" +
               Holds + ".\r\n\r\nDo you want to export to EDF+?";
  } else if (FRequiresEDFplus && FAllFilesPlainEDF)
    Question =
        "The combination of signals and duration you requested, requires\r\nthe output fileformat to be EDF+.\r\n\r\n"
        "WARNING\r\nIf the file is exported to EDF, the exported time period will be larger \r\nthan the one you "
        "selected. If there is not enough data available to \r\nfill the last datablock, the remainder of that block "
        "will be filled with \r\nthe value 0 (zero).\r\n\r\nDo you want to export to EDF+?";
  if (!Question.empty()) {
    const TModalResult Answer = MessageDlg(Question, TMsgDlgType::mtConfirmation, mbYesNoCancel, "Export to EDF+");
    if (Answer == mrCancel) return;
    if (Answer == mrYes) {
      // Yes settles the extension as well, so step 3 has nothing left to object to.
      SetName(std::filesystem::path(Name).replace_extension(".edf").string());
    } else {
      // No overrides the format found by UpdateControls for this export. Step 3 is then passed
      // over and the name keeps its extension.
      FAsEDFplus = false;
      RBEDF->setChecked(true);
    }
  }
  // 3. EDF+ files end in ".edf".
  if (FAsEDFplus && UpperCase(Extension()) != ".EDF") {
    // A user who can edit the name is asked to do so. With a read-only box that is impossible, so
    // the extension is replaced below instead.
    if (!EdtExportedFileName->isReadOnly()) {
      MessageDlg(
          "The combination of signals you requested, requires \r\nthe output fileformat to be EDF+.\r\n\r\nEDF+ "
          "files have the extension \".edf\" or \".EDF\"\r\n\r\nPlease edit the output filename and try again.",
          TMsgDlgType::mtError, mbOK, "Invalid file extension");
      return;
    }
    SetName(std::filesystem::path(Name).replace_extension(".edf").string());
  }
  // 4. A period no record duration fits.
  FExport->AsEDFplus = FAsEDFplus;
  // A duration of 0 means that no record length suits the sample signals. A selection of
  // annotations alone is let through, as it has no samples to fit into records.
  if (FExport->GetRecordDuration() == 0 && !AreAllAnnotationSignals()) {
    MessageDlg(
        "Currently selected signals do not allow a common\r\ndatablock size that is allowed for EDF files.\r\n\r\n"
        "Please choose an other combination of signals.",
        TMsgDlgType::mtError, mbOK, "EDF error");
    return;
  }
  // An open recording is never overwritten: the export would replace the file it reads. The same file under
  // any name counts: a link to it or a hard link.
  if (TCustomEDFCalibrationLinksList* List = Rows();
      List != nullptr && List->FilesList() != nullptr && IndexOfSameFile(Name, List->FilesList()->FileNames()) >= 0) {
    MessageDlg(Format("\"%s\"\r\n\r\nis a recording that is open in the viewer and cannot be overwritten.\r\n\r\n"
                      "Please choose another file name.",
                      {Name}),
               TMsgDlgType::mtError, mbOK, "Invalid file name");
    return;
  }
  // Nor an input read under another name, nor the program's own files (its settings and log).
  if (const std::string Refusal = FExport->TargetRefusal(Name); !Refusal.empty()) {
    MessageDlg(Refusal + ".\r\n\r\nPlease choose another name.", TMsgDlgType::mtError, mbOK, "Invalid file name");
    return;
  }
  // 5. Overwriting.
  if (!MayOverwriteFile(Name)) return;
  // 6.
  SetTimeWindowExportFolder(std::filesystem::path(Name).parent_path().string());
  accept();
}

}  // namespace quorvel
