// The consensus hypnogram dialog: the format, the period narrowed to the scorers' files, the
// default name from their common file-name pattern and the checks of the name before the
// export runs.
#include "viewer/display/export/FrmExportConsensusHypnogram.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "foundation/DateTimeStringConvertor.h"
#include "foundation/ExceptionGuard.h"
#include "foundation/FileNamePatterns.h"
#include "foundation/Locale.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/graphics/ColorConversion.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/files/EDFFileObjectsList.h"
#include "viewer/display/container/QVEDFPanelContainer.h"
#include "viewer/display/export/ConsensusHypnogramExport.h"
#include "viewer/display/panels/QVCustomFilePanel.h"

namespace quorvel {

namespace {

// Asks for the format, period and output name of a consensus hypnogram and accepts the dialog once
// the name has passed its checks. Nearly every change ends in UpdateControls, which works out the
// period anew, proposes a default name while the user has given none, and decides whether
// Calculate is enabled. FProbe holds the sources and answers questions about their files; no
// export is run here. The consensus folder is shared by all dialogs of the running program and is
// remembered once it could be obtained.
struct TConsensusFolderOfRun {
  std::string Folder;
  bool Read = false;
};

// The one record for the whole program, made at the first call. It is returned by reference, so
// the setter and the reset below change what later calls read.
TConsensusFolderOfRun& ConsensusFolderOfRun() {
  static TConsensusFolderOfRun Folder;
  return Folder;
}

QString QConsensus(const std::string& Text) {
  return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

}  // namespace

std::string ConsensusHypnogramFolder(std::string* Problem) {
  // Cleared before the early return, so a remembered folder never leaves an older reason in the
  // caller's string.
  if (Problem != nullptr) Problem->clear();
  TConsensusFolderOfRun& Run = ConsensusFolderOfRun();
  if (Run.Read) return Run.Folder;
  std::string Folder;
  std::string Reason;
  if (TryGetSettingsDirectory(kvDirConsensusHypnogram, "", Folder, Reason)) {
    // Only a success is remembered. After a failure Read stays false, so the next call tries the
    // settings again and can succeed once the cause is gone.
    Run.Folder = Folder;
    Run.Read = true;
  } else if (Problem != nullptr) {
    *Problem = SettingsDirectoryProblem("consensus folder", Folder, Reason);
  }
  return Folder;
}

void SetConsensusHypnogramFolder(const std::string& Folder) {
  ConsensusFolderOfRun().Folder = Folder;
  // Marking the folder as read keeps ConsensusHypnogramFolder from asking the settings, and so
  // from reporting a problem with this folder.
  ConsensusFolderOfRun().Read = true;
}

void ResetConsensusHypnogramFolder() { ConsensusFolderOfRun() = TConsensusFolderOfRun{}; }

TFrmExportConsensusHypnogram::TFrmExportConsensusHypnogram(QWidget* Parent)
    : QDialog(Parent), FProbe(std::make_unique<TExportTimeWindowToConsensusHypnogram>()) {
  setObjectName("FrmExportConsensusHypnogram");
  setWindowTitle("Consensus hypnogram");
  const auto Radio = [](const char* Name, const char* Caption, QWidget* Owner) {
    auto* R = new QRadioButton(Caption, Owner);
    R->setObjectName(Name);
    return R;
  };
  const auto Button = [](const char* Name, const char* Caption, QWidget* Owner) {
    auto* B = new QPushButton(Caption, Owner);
    B->setObjectName(Name);
    return B;
  };
  GBOutputFormat = new QGroupBox("Output file format", this);
  GBOutputFormat->setObjectName("GBOutputFormat");
  RBEDF = Radio("RBEDF", "EDF (hypnogram signal)", GBOutputFormat);
  RBEDFplus = Radio("RBEDFplus", "EDF+ (sleep stage annotations)", GBOutputFormat);
  // Must agree with the initial FAsEDFplus, which is true: the export format is taken from that
  // field and not from the button.
  RBEDFplus->setChecked(true);
  GBExportPeriod = new QGroupBox("Period", this);
  GBExportPeriod->setObjectName("GBExportPeriod");
  RBTimeWindowTiming = Radio("RBTimeWindowTiming", "Time window", GBExportPeriod);
  RBTimeWindowTiming->setChecked(true);
  RBWholeRecording = Radio("RBWholeRecording", "Whole recording", GBExportPeriod);
  Label9 = new QLabel(GBExportPeriod);
  Label9->setObjectName("Label9");
  GBOutputFile = new QGroupBox("Output file", this);
  GBOutputFile->setObjectName("GBOutputFile");
  EdtExportedFileName = new QLineEdit(GBOutputFile);
  EdtExportedFileName->setObjectName("EdtExportedFileName");
  EdtExportedFileName->setMinimumWidth(360);
  BtnBrowse = Button("BtnBrowse", "...", GBOutputFile);
  PnlBottom = new QWidget(this);
  PnlBottom->setObjectName("PnlBottom");
  LblCalculateReason = new QLabel(PnlBottom);
  LblCalculateReason->setObjectName("LblCalculateReason");
  {
    QPalette Red = LblCalculateReason->palette();
    Red.setColor(QPalette::WindowText, ToQColor(clRed));
    LblCalculateReason->setPalette(Red);
  }
  BtnCalculate = Button("BtnCalculate", "Calculate", PnlBottom);
  BtnCalculate->setDefault(true);
  BtnCancel = Button("BtnCancel", "Cancel", PnlBottom);

  auto* Format = new QHBoxLayout(GBOutputFormat);
  Format->addWidget(RBEDFplus);
  Format->addWidget(RBEDF);
  Format->addStretch(1);
  auto* Period = new QVBoxLayout(GBExportPeriod);
  auto* Choice = new QHBoxLayout;
  Choice->addWidget(RBTimeWindowTiming);
  Choice->addWidget(RBWholeRecording);
  Choice->addStretch(1);
  Period->addLayout(Choice);
  Period->addWidget(Label9);
  auto* Output = new QHBoxLayout(GBOutputFile);
  Output->addWidget(EdtExportedFileName, 1);
  Output->addWidget(BtnBrowse);
  auto* Bottom = new QHBoxLayout(PnlBottom);
  Bottom->addWidget(LblCalculateReason);
  Bottom->addStretch(1);
  Bottom->addWidget(BtnCalculate);
  Bottom->addWidget(BtnCancel);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(GBOutputFormat);
  Main->addWidget(GBExportPeriod);
  Main->addWidget(GBOutputFile);
  Main->addStretch(1);
  Main->addWidget(PnlBottom);
  resize(520, 260);

  connect(RBEDF, &QRadioButton::clicked, this,
          Guarded("TFrmExportConsensusHypnogram", "RBEDFClick", [this] { RBEDFClick(); }));
  connect(RBEDFplus, &QRadioButton::clicked, this,
          Guarded("TFrmExportConsensusHypnogram", "RBEDFplusClick", [this] { RBEDFplusClick(); }));
  const auto Update =
      Guarded("TFrmExportConsensusHypnogram", "HandleUpdateControlsEvent", [this] { HandleUpdateControlsEvent(); });
  // The two period buttons share a group box and exclude each other, so this one toggles whichever
  // is clicked and a single connection covers both.
  connect(RBTimeWindowTiming, &QRadioButton::toggled, this, Update);
  // textEdited fires for the user's typing but not for setText, so a default name put in by the
  // program does not count as edited.
  connect(
      EdtExportedFileName, &QLineEdit::textEdited, this,
      Guarded("TFrmExportConsensusHypnogram", "EdtExportedFileNameChange", [this] { EdtExportedFileNameChange(); }));
  // Leaving the edit updates the dialog once more, which is when a name the user has blanked gets
  // its default back.
  connect(EdtExportedFileName, &QLineEdit::editingFinished, this, Update);
  connect(BtnBrowse, &QPushButton::clicked, this,
          Guarded("TFrmExportConsensusHypnogram", "BtnBrowseClick", [this] { BtnBrowseClick(); }));
  connect(BtnCalculate, &QPushButton::clicked, this,
          Guarded("TFrmExportConsensusHypnogram", "BtnCalculateClick", [this] { BtnCalculateClick(); }));
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  UpdateControls();
}

// Defined here because the header only declares the class FProbe points to, and deleting it needs
// the full type.
TFrmExportConsensusHypnogram::~TFrmExportConsensusHypnogram() = default;

void TFrmExportConsensusHypnogram::SetContainer(TQVEDFPanelContainer* Container) {
  FContainer = Container;
  UpdateControls();
}

void TFrmExportConsensusHypnogram::SetTimeWindowIndex(int32_t Index) {
  FWindow = Index;
  UpdateControls();
}

void TFrmExportConsensusHypnogram::SetSources(const TDynLinkArray& Sources) {
  // The sources are kept in the probe alone. Each of the three setters updates the dialog, so they
  // may come in any order; until a valid window and sources are both there, the period stays null
  // and Calculate disabled.
  FProbe->Sources = Sources;
  UpdateControls();
}

std::string TFrmExportConsensusHypnogram::GetExportFileName() const {
  return EdtExportedFileName->text().toStdString();
}

void TFrmExportConsensusHypnogram::SetExportFileName(const std::string& Name) {
  EdtExportedFileName->setText(QConsensus(Name));
  // Counts as the user's own name, so later updates leave it alone, unless it is blank and the
  // edit has no focus.
  FNameEdited = true;
  UpdateControls();
}

void TFrmExportConsensusHypnogram::UpdateControls() {
  // Keeps an update from starting a second one while the widgets are being changed.
  if (FUpdating) return;
  FUpdating = true;
  // All four are cleared first, so a period left from an earlier window or source list cannot
  // survive an update that finds none.
  FExportStart.reset();
  FExportEnd.reset();
  FAskedStart.reset();
  FAskedEnd.reset();
  const bool Valid = FContainer != nullptr && FContainer->IsValidWindow(FWindow);
  const bool HaveSources = !FProbe->Sources.empty();
  if (Valid && HaveSources) {
    // Both stay null for the whole recording; with the time window chosen they start as the page's
    // limits. GetCommonRange then narrows them to the time the files share.
    IHPDateTime Start, End;
    if (RBTimeWindowTiming->isChecked()) {
      Start = CopyHPDateTime(FContainer->GetFilePanel(FWindow)->PageStart());
      End = CopyHPDateTime(FContainer->GetFilePanel(FWindow)->PageEnd());
      // The asked period is copied before the narrowing. With a page from 22:00 to 23:00 and files
      // that share 22:30 to 06:00, the asked period stays 22:00 to 23:00 while the exported one
      // becomes 22:30 to 23:00.
      FAskedStart = CopyHPDateTime(Start);
      FAskedEnd = CopyHPDateTime(End);
    }
    if (FProbe->GetCommonRange(Start, End) && Start && End) {
      FExportStart = Start;
      FExportEnd = End;
    }
  }
  // Red is the starting colour, as the label mostly carries a reason; the branch with a usable
  // period sets the normal colour back.
  QPalette Palette = Label9->palette();
  Palette.setColor(QPalette::WindowText, ToQColor(clRed));
  if (!Valid) {
    Label9->setText("No valid timewindow selected");
  } else if (FExportStart) {
    Label9->setText(QConsensus(ExportedPeriodText(FExportStart, FExportEnd)));
    Palette.setColor(QPalette::WindowText, ToQColor(clWindowText));
  } else {
    // Without sources this label stays empty, because the line beside Calculate gives that reason.
    Label9->setText(HaveSources ? "Unable to export this combination of files" : "");
  }
  Label9->setPalette(Palette);
  // An unedited name is proposed afresh at each update and so follows the sources and the format.
  // A blanked one is refilled only when the edit has no focus, so the user can clear it and type.
  // This has to come before the folder test below, since ApplyDefaultFileName sets the problem and
  // its folder.
  if (!FNameEdited || (Trim(GetExportFileName()).empty() && !EdtExportedFileName->hasFocus())) ApplyDefaultFileName();
  // Without a hypnogram row nothing can be compared, and a name in a consensus folder that cannot be made cannot be
  // written: the line beside the button says so.
  const bool InProblemFolder = !FFolderProblem.empty() && NameInFolder(GetExportFileName(), FProblemFolder);
  LblCalculateReason->setText(Valid && !HaveSources ? QString("The active time window has no hypnogram row.")
                              : InProblemFolder
                                  ? QConsensus(FFolderProblem + ".\nPlease choose another folder for the file.")
                                  : QString());
  // Needs a period and a file name after the last slash: "/data/night.edf" has one, "/data/" has
  // none and leaves the button disabled.
  BtnCalculate->setEnabled(FExportStart && !std::filesystem::path(GetExportFileName()).filename().empty() &&
                           !InProblemFolder);
  FUpdating = false;
}

void TFrmExportConsensusHypnogram::ApplyDefaultFileName() {
  std::vector<std::string> Names;
  {
    const auto Files = FProbe->SourceFiles();
    for (int32_t I = 0; I < Files->Count(); ++I) {
      const std::string& Name = Files->Files(I)->FileName();
      Names.push_back(NameForDefault ? NameForDefault(Name) : Name);
    }
  }
  // Sorted because unique drops only neighbouring equals. Two files can get the same name through
  // NameForDefault, and it should count once in the pattern.
  std::sort(Names.begin(), Names.end());
  Names.erase(std::unique(Names.begin(), Names.end()), Names.end());
  const std::string Pattern = Names.empty() ? std::string() : CommonFileNamePatternOfList(Names, 2, false);
  std::string Folder = ConsensusHypnogramFolder(&FFolderProblem);
  // The name is appended directly, so the folder must end in a slash. An empty folder stays empty,
  // since a lone slash would point to the root.
  if (!Folder.empty() && Folder.back() != '/') Folder += '/';
  // Kept with its slash for the test in UpdateControls, and emptied when the folder is fine so
  // that an old problem does not block later names.
  FProblemFolder = FFolderProblem.empty() ? std::string() : Folder;
  std::string Name = Folder;
  if (!Pattern.empty()) {
    // The stem drops the folder and the last extension, then the asterisks and trailing
    // underscores go: "/d/night_*.edf" becomes "night_*", "night_" and "night", and the name ends
    // in "night_consensus.edf", or ".rec" for plain EDF. A pattern of "*" alone leaves
    // "_consensus.edf". With no pattern the folder stands alone, which keeps Calculate disabled.
    std::string Base = std::filesystem::path(Pattern).stem().string();
    Base.erase(std::remove(Base.begin(), Base.end(), '*'), Base.end());
    // Scorers' files differ after an underscore (night_jd, night_ab): one joins the suffix.
    while (!Base.empty() && Base.back() == '_') Base.pop_back();
    Name = Folder + Base + "_consensus" + (FAsEDFplus ? ".edf" : ".rec");
  }
  EdtExportedFileName->setText(QConsensus(Name));
  EdtExportedFileName->setCursorPosition(static_cast<int>(EdtExportedFileName->text().size()));
  // The text is the program's again, also when it replaced a blanked name, so later updates may
  // replace it.
  FNameEdited = false;
}

void TFrmExportConsensusHypnogram::RBEDFClick() {
  // Set before the update, because the default name takes its extension from it. A name the user
  // has edited keeps its extension; BtnCalculateClick tests it for EDF+.
  FAsEDFplus = false;
  RBEDF->setChecked(true);
  UpdateControls();
}

void TFrmExportConsensusHypnogram::RBEDFplusClick() {
  FAsEDFplus = true;
  RBEDFplus->setChecked(true);
  UpdateControls();
}

void TFrmExportConsensusHypnogram::HandleUpdateControlsEvent() { UpdateControls(); }

void TFrmExportConsensusHypnogram::EdtExportedFileNameChange() {
  // Set before the update, which would otherwise write the default name over what was just typed.
  FNameEdited = true;
  UpdateControls();
}

void TFrmExportConsensusHypnogram::BtnBrowseClick() {
  std::string Name = GetExportFileName();
  bool Chosen = false;
  if (ChooseFileName) {
    Chosen = ChooseFileName(Name);
  } else {
    // The file dialog does not ask about replacing a file, since BtnCalculateClick asks for typed
    // and picked names alike.
    const QString Picked =
        QFileDialog::getSaveFileName(this, "Consensus hypnogram", QConsensus(Name), "EDF files (*.edf *.rec)", nullptr,
                                     QFileDialog::DontConfirmOverwrite);
    Chosen = !Picked.isEmpty();
    Name = Picked.toStdString();
  }
  if (Chosen) {
    EdtExportedFileName->setText(QConsensus(Name));
    // setText does not emit textEdited, so the handler is called directly to mark the name as the
    // user's. After a cancel the old name stays.
    EdtExportedFileNameChange();
  }
}

void TFrmExportConsensusHypnogram::BtnCalculateClick() {
  const std::string Name = GetExportFileName();
  // A scorer's file that gives no hypnogram (its annotations not read whole...) is said before any other box: no
  // identification or name makes a consensus of it.
  if (const std::string Refusal = FProbe->SourcesRefusal(); !Refusal.empty()) {
    // Each refusal returns without closing the dialog, so the choices stay as they are for another
    // try.
    MessageDlg(Refusal, TMsgDlgType::mtError, mbOK, "Export error");
    return;
  }
  // EDF+ files end in ".edf"; the name is the user's to mend.
  if (FAsEDFplus && UpperCase(Trim(std::filesystem::path(Name).extension().string())) != ".EDF") {
    // Case does not matter: "night.EDF" passes and "night.rec" is refused. Plain EDF output is not
    // held to an extension.
    MessageDlg(
        "The combination of signals you requested, requires \r\nthe output fileformat to be EDF+.\r\n\r\nEDF+ "
        "files have the extension \".edf\" or \".EDF\"\r\n\r\nPlease edit the output filename and try again.",
        TMsgDlgType::mtError, mbOK, "Invalid file extension");
    return;
  }
  // A scorer's file or another open file (but an earlier consensus) is never replaced, under any name: no
  // question is asked.
  if (const std::string Refusal = FProbe->OutputRefusal(Trim(Name)); !Refusal.empty()) {
    // Comes before the question about replacing, so the user is never asked to confirm a name that
    // would be refused anyway.
    MessageDlg(Refusal + ".\r\n\r\nPlease choose another name.", TMsgDlgType::mtError, mbOK, "Invalid file name");
    return;
  }
  // Anything at the name is asked about, a symbolic link that leads nowhere too.
  std::error_code Error;
  // The error code overload is used, so a path that cannot be looked up does not throw. An answer
  // other than mrYes returns to the dialog with the name unchanged.
  if (std::filesystem::exists(std::filesystem::symlink_status(Name, Error)) &&
      MessageDlg(Name + "  already exists.\r\n\r\nDo you want to replace it?", TMsgDlgType::mtWarning, mbYesNo,
                 "Overwrite file confirmation", mbNo) != mrYes)
    return;
  // Reached when no check objected. Nothing has been written yet; the caller reads the format,
  // period and name from the getters.
  accept();
}

}  // namespace quorvel
