// The video synchronisation dialog: its controls, the times of the chosen recording and
// video, the copy's name and the copy itself.
#include "viewer/display/video/FrmVideoSyncMain.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QProgressDialog>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "foundation/DateTime.h"
#include "foundation/DateTimeStringConvertor.h"
#include "foundation/ExceptionGuard.h"
#include "foundation/Format.h"
#include "foundation/Locale.h"
#include "foundation/Paths.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/controls/MaskEditFixed.h"
#include "foundation/gui/forms/DialogPlacement.h"
#include "recording/edf/EDFFile.h"
#include "recording/files/EDFFilesList.h"
#include "recording/files/EDFInfo.h"
#include "viewer/display/dialogs/FormEditScreenTime.h"
#include "viewer/display/helpers/VideoInfoList.h"
#include "viewer/display/helpers/video/VideoFileInfo.h"
#include "viewer/display/helpers/video/VideoSync.h"
#include "viewer/display/video/FrmCalendar.h"

namespace quorvel {

namespace {

// Lets the user copy a video under a name that carries its start time. A change of recording,
// video, start, character count or folder ends in UpdateOutputName, which rebuilds FOutputName and
// decides whether the copy button is enabled; btnCopyVideoFileClick then writes to that name.
// FRecordingStart, FRecordingEnd, FVideoStart and FVideoDurationMs are caches, so a handler must
// refresh them before it has the name rebuilt. The combos rebuild themselves with their signals
// blocked, so code that gives them new choices calls the change handler itself.
constexpr const char* SyncDateFormat = "dd-mmm-yyyy";
constexpr const char* SyncTimeFormat = "hh:nn:ssss";
// Day, month and year; hours, minutes, seconds and milliseconds (the copy's name keeps no
// finer part).
constexpr const char* SyncDateMask = ">00-LLL-0000;1; ";
// In this mask 0 demands a digit and 9 lets it be left out, so the milliseconds may be shorter
// than three digits. The backslashes keep the colons literal instead of letting the locale replace
// them with its own time separator.
constexpr const char* SyncTimeMask = "00\\:00\\:00.999;1; ";

constexpr const char* CopyErrorText =
    "There was an error while copying the video file.\r\n\r\nMake sure the destination folder is exists.";
constexpr const char* CopyErrorCaption = "Copy file error";

QString QStr(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

// Upper case matches what the mask's ">" does to typed letters, and the fixed English locale keeps
// the month names independent of the user's settings: 5 March 2024 becomes 05-MAR-2024.
std::string SyncDateText(const IHPDateTime& T) {
  return UpperCase(HPDateTimeToStrLCID(SyncDateFormat, T, EnglishLCID, -1));
}

// A recording's start and end from its header; the end stays empty when the header cannot
// give one.
void HeaderTimes(const TCustomBaseEDFFile& File, IHPDateTime& Start, IHPDateTime& End) {
  // Read outside the try on purpose of the contract: an exception from the start goes on to the
  // caller, while a bad field met in computing the end costs the end alone and keeps the start.
  Start = File.FileInfo().GetStartTime();
  try {
    End = File.FileInfo().GetEndTime();
  } catch (const EDataFileFieldValue&) {
    End = nullptr;
  }
}

// A small calendar sheet for the date picker's button.
QIcon CalendarIcon() {
  QPixmap Sheet(16, 16);
  Sheet.fill(Qt::transparent);
  QPainter P(&Sheet);
  P.setPen(QColor(64, 64, 64));
  P.setBrush(Qt::white);
  P.drawRect(1, 2, 13, 12);
  P.fillRect(2, 3, 12, 3, QColor(192, 32, 32));
  P.setPen(QColor(96, 96, 96));
  // Twelve dots stand for the days: x is 3, 6, 9 or 12 and y is 8, 10 or 12, which keeps them
  // below the red band (y 3 to 5) and inside the frame, whose far edges are at 14.
  for (int Row = 0; Row < 3; ++Row)
    for (int Col = 0; Col < 4; ++Col) P.drawPoint(3 + Col * 3, 8 + Row * 2);
  return QIcon(Sheet);
}

// Returns false on a cancel and leaves Chosen as it was, so the caller must look at the result
// before using the name.
bool DefaultOpenFile(QWidget* Parent, const char* Title, const char* Filter, const std::string& Folder,
                     std::string& Chosen) {
  const QString Name = QFileDialog::getOpenFileName(Parent, Title, QStr(Folder), Filter);
  if (Name.isEmpty()) return false;
  Chosen = Name.toStdString();
  return true;
}

}  // namespace

// ---- The file choices ----

void TVideoSyncFileCombo::SetChoices(std::vector<std::string> Choices) {
  // The choices replace the old ones while a browsed file stays in the list. No change signal
  // comes out of this, even when the old selection is gone from the new choices and the index
  // falls to -1.
  FChoices = std::move(Choices);
  Rebuild();
}

// The combo's first entries are FChoices in the same order, so a position in the vector is also
// the combo index. A browsed name goes after them, which is why the last entry is selected once
// Rebuild has run.
void TVideoSyncFileCombo::SelectFile(const std::string& Name) {
  const auto It = std::find(FChoices.begin(), FChoices.end(), Name);
  if (It == FChoices.end()) {
    FBrowsed = Name;
    Rebuild();
    setCurrentIndex(count() - 1);
  } else {
    setCurrentIndex(static_cast<int>(It - FChoices.begin()));
  }
}

std::string TVideoSyncFileCombo::SelectedFile() const {
  return currentIndex() < 0 ? std::string() : currentText().toStdString();
}

// The browsed file sits just past the choices and so fails the size test: with three choices the
// indexes 0 to 2 are returned as they are, and the browsed entry at 3 gives -1. Callers use a
// result of 0 or more to index the list that the choices came from.
int32_t TVideoSyncFileCombo::ChoiceIndex() const {
  const int Index = currentIndex();
  return Index >= 0 && static_cast<size_t>(Index) < FChoices.size() ? Index : -1;
}

void TVideoSyncFileCombo::showPopup() {
  Rebuild();
  QComboBox::showPopup();
}

// The selection is remembered by its text, not its index, because the positions can shift when the
// choices change. The match is exact and case sensitive; a name that is no longer listed leaves
// nothing selected, and of two equal names the first is taken.
void TVideoSyncFileCombo::Rebuild() {
  const QString Selected = currentText();
  const bool HadSelection = currentIndex() >= 0;
  // The owner reads the selection again after giving new choices.
  const QSignalBlocker Quiet(this);
  clear();
  for (const std::string& Name : FChoices) addItem(QStr(Name));
  if (!FBrowsed.empty()) addItem(QStr(FBrowsed));
  setCurrentIndex(HadSelection ? findText(Selected, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1);
}

// ---- The dialog ----

TfrmVideoSyncMain::TfrmVideoSyncMain(QWidget* Parent) : QDialog(Parent) {
  setObjectName("frmVideoSyncMain");
  setWindowTitle("Synchronise video files");
  const auto MakeLabel = [](QWidget* Owner, const char* Name, const char* Text) {
    auto* Label = new QLabel(Text, Owner);
    Label->setObjectName(Name);
    return Label;
  };
  const auto MakeButton = [](QWidget* Owner, const char* Name, const char* Text) {
    auto* Button = new QPushButton(Text, Owner);
    Button->setObjectName(Name);
    return Button;
  };

  gbInputFileInformation = new QGroupBox("Input file information", this);
  gbInputFileInformation->setObjectName("gbInputFileInformation");
  lblSelectedEDFFile = MakeLabel(gbInputFileInformation, "lblSelectedEDFFile", "EDF(+) file:");
  cbSelectedEDFFile = new TVideoSyncFileCombo(gbInputFileInformation);
  cbSelectedEDFFile->setObjectName("cbSelectedEDFFile");
  btnBrowseEDFFile = MakeButton(gbInputFileInformation, "btnBrowseEDFFile", "Browse...");
  lblSelectedVideoFile = MakeLabel(gbInputFileInformation, "lblSelectedVideoFile", "Video file:");
  cbSelectedVideoFile = new TVideoSyncFileCombo(gbInputFileInformation);
  cbSelectedVideoFile->setObjectName("cbSelectedVideoFile");
  btnBrowseVideoFile = MakeButton(gbInputFileInformation, "btnBrowseVideoFile", "Browse...");
  // Entries can be long paths. Sizing by a minimum of 40 characters instead of by the contents
  // keeps one long name from widening the whole dialog.
  for (QComboBox* Box : {static_cast<QComboBox*>(cbSelectedEDFFile), static_cast<QComboBox*>(cbSelectedVideoFile)}) {
    Box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Box->setMinimumContentsLength(40);
  }
  auto* Input = new QGridLayout(gbInputFileInformation);
  Input->addWidget(lblSelectedEDFFile, 0, 0);
  Input->addWidget(cbSelectedEDFFile, 0, 1);
  Input->addWidget(btnBrowseEDFFile, 0, 2);
  Input->addWidget(lblSelectedVideoFile, 1, 0);
  Input->addWidget(cbSelectedVideoFile, 1, 1);
  Input->addWidget(btnBrowseVideoFile, 1, 2);
  Input->setColumnStretch(1, 1);

  gbSynchronisationSettings = new QGroupBox("Synchronisation settings", this);
  gbSynchronisationSettings->setObjectName("gbSynchronisationSettings");
  QWidget* Sync = gbSynchronisationSettings;
  LblScreenStartDate = MakeLabel(Sync, "LblScreenStartDate", "Video start date:");
  EdtStartDate = new TMaskEditFixed(Sync);
  EdtStartDate->setObjectName("EdtStartDate");
  EdtStartDate->SetEditMask(SyncDateMask);
  imgCalendar = new QToolButton(Sync);
  imgCalendar->setObjectName("imgCalendar");
  imgCalendar->setIcon(CalendarIcon());
  imgCalendar->setAutoRaise(true);
  imgCalendar->setToolTip("Choose the date from a calendar");
  LblStartDateFormat = MakeLabel(Sync, "LblStartDateFormat", "dd-MMM-yyyy");
  LblScreenStartTime = MakeLabel(Sync, "LblScreenStartTime", "Video start time:");
  EdtStartTime = new TMaskEditFixed(Sync);
  EdtStartTime->setObjectName("EdtStartTime");
  EdtStartTime->SetEditMask(SyncTimeMask);
  LblStartTimeFormat = MakeLabel(Sync, "LblStartTimeFormat", "hh:mm:ss.zzz");
  btnCopyEDFStartDateTime = MakeButton(Sync, "btnCopyEDFStartDateTime", "Use the EDF start date and time");
  lblNrLeadingCharacters = MakeLabel(Sync, "lblNrLeadingCharacters", "Leading characters of the EDF file name:");
  edtNrLeadingCharacters = new QSpinBox(Sync);
  edtNrLeadingCharacters->setObjectName("edtNrLeadingCharacters");
  // A provisional range of two values until a recording is chosen; UpdateLeadingCharacters then
  // sets the upper end from the file name.
  edtNrLeadingCharacters->setRange(DefaultVideoSyncLeadingCharacters, DefaultVideoSyncLeadingCharacters + 1);
  edtNrLeadingCharacters->setValue(DefaultVideoSyncLeadingCharacters);
  Label1 = MakeLabel(Sync, "Label1", "characters");
  auto* SyncGrid = new QGridLayout(Sync);
  SyncGrid->addWidget(LblScreenStartDate, 0, 0);
  SyncGrid->addWidget(EdtStartDate, 0, 1);
  SyncGrid->addWidget(imgCalendar, 0, 2);
  SyncGrid->addWidget(LblStartDateFormat, 0, 3);
  SyncGrid->addWidget(LblScreenStartTime, 1, 0);
  SyncGrid->addWidget(EdtStartTime, 1, 1);
  SyncGrid->addWidget(LblStartTimeFormat, 1, 3);
  SyncGrid->addWidget(btnCopyEDFStartDateTime, 2, 1, 1, 3, Qt::AlignLeft);
  SyncGrid->addWidget(lblNrLeadingCharacters, 3, 0);
  SyncGrid->addWidget(edtNrLeadingCharacters, 3, 1);
  SyncGrid->addWidget(Label1, 3, 2, 1, 2);
  SyncGrid->setColumnStretch(4, 1);

  gbOutputFile = new QGroupBox("Output file", this);
  gbOutputFile->setObjectName("gbOutputFile");
  lblOutputDirectory = MakeLabel(gbOutputFile, "lblOutputDirectory", "Output folder:");
  edtOutputFolder = new QLineEdit(gbOutputFile);
  edtOutputFolder->setObjectName("edtOutputFolder");
  btnBrowseOutpuFolder = MakeButton(gbOutputFile, "btnBrowseOutpuFolder", "Browse...");
  lblOutputFilename = MakeLabel(gbOutputFile, "lblOutputFilename", "Output file name:");
  edtOutputFilename = new QLineEdit(gbOutputFile);
  edtOutputFilename->setObjectName("edtOutputFilename");
  // The name is computed from the other fields, and UpdateOutputName would overwrite anything
  // typed here.
  edtOutputFilename->setReadOnly(true);
  btnUseDefaultSettings = MakeButton(gbOutputFile, "btnUseDefaultSettings", "Use default settings");
  auto* Output = new QGridLayout(gbOutputFile);
  Output->addWidget(lblOutputDirectory, 0, 0);
  Output->addWidget(edtOutputFolder, 0, 1);
  Output->addWidget(btnBrowseOutpuFolder, 0, 2);
  Output->addWidget(lblOutputFilename, 1, 0);
  Output->addWidget(edtOutputFilename, 1, 1, 1, 2);
  Output->addWidget(btnUseDefaultSettings, 2, 1, Qt::AlignLeft);
  Output->setColumnStretch(1, 1);

  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName("pnlBottom");
  btnCopyVideoFile = MakeButton(pnlBottom, "btnCopyVideoFile", "Copy video file");
  btnCopyVideoFile->setDefault(true);
  btnClose = MakeButton(pnlBottom, "btnClose", "Close");
  // The copy button in the middle of the panel, Close at its right.
  auto* Bottom = new QGridLayout(pnlBottom);
  Bottom->addWidget(btnCopyVideoFile, 0, 1, Qt::AlignCenter);
  Bottom->addWidget(btnClose, 0, 2, Qt::AlignRight);
  Bottom->setColumnStretch(0, 1);
  Bottom->setColumnStretch(1, 1);
  Bottom->setColumnStretch(2, 1);

  auto* Main = new QVBoxLayout(this);
  Main->addWidget(gbInputFileInformation);
  Main->addWidget(gbSynchronisationSettings);
  Main->addWidget(gbOutputFile);
  Main->addStretch(1);
  Main->addWidget(pnlBottom);

  // These callables hold the real dialogs by default and may be replaced after construction. The
  // handlers go through them and never open a file or calendar dialog directly, so a replacement
  // must keep the same true or false answer.
  DlgOpenEDF = [this](const std::string& Folder, std::string& Chosen) {
    return DefaultOpenFile(this, "Open EDF(+) file", "EDF(+) files (*.edf *.rec);;All files (*)", Folder, Chosen);
  };
  DlgOpenVideo = [this](const std::string& Folder, std::string& Chosen) {
    return DefaultOpenFile(this, "Open video file", "Video (*.mpg *.mpeg *.avi *.wmv *.asf *.mkv *.mp4);;All files (*)",
                           Folder, Chosen);
  };
  dlgSelectFolder = [this](const std::string& Folder, std::string& Chosen) {
    const QString Name = QFileDialog::getExistingDirectory(this, "Select output folder", QStr(Folder));
    if (Name.isEmpty()) return false;
    Chosen = Name.toStdString();
    return true;
  };
  ExecDialog = [](QDialog& Dialog) { return ExecPlacedDialog(Dialog); };

  // Binds a member function to this dialog and wraps it in Guarded together with the class and
  // handler names. The inner lambda takes no arguments, so the new index, text or value sent by a
  // signal is not passed on; the handlers read the widgets again.
  const auto Handler = [this](const char* Name, void (TfrmVideoSyncMain::*Method)()) {
    return Guarded("TfrmVideoSyncMain", Name, [this, Method] { (this->*Method)(); });
  };
  connect(btnBrowseEDFFile, &QPushButton::clicked, this,
          Handler("btnBrowseEDFFileClick", &TfrmVideoSyncMain::btnBrowseEDFFileClick));
  connect(btnBrowseVideoFile, &QPushButton::clicked, this,
          Handler("btnBrowseVideoFileClick", &TfrmVideoSyncMain::btnBrowseVideoFileClick));
  connect(cbSelectedEDFFile, &QComboBox::currentIndexChanged, this,
          Handler("cbSelectedEDFFileChange", &TfrmVideoSyncMain::cbSelectedEDFFileChange));
  connect(cbSelectedVideoFile, &QComboBox::currentIndexChanged, this,
          Handler("cbSelectedVideoFileChange", &TfrmVideoSyncMain::cbSelectedVideoFileChange));
  // Both edits share one handler because the start is made from the two texts together. The
  // connections come after the masks and initial values are set, so building the dialog does not
  // run the handlers.
  connect(EdtStartDate, &QLineEdit::textChanged, this, Handler("EdtStartChange", &TfrmVideoSyncMain::EdtStartChange));
  connect(EdtStartTime, &QLineEdit::textChanged, this, Handler("EdtStartChange", &TfrmVideoSyncMain::EdtStartChange));
  connect(btnCopyEDFStartDateTime, &QPushButton::clicked, this,
          Handler("btnCopyEDFStartDateTimeClick", &TfrmVideoSyncMain::btnCopyEDFStartDateTimeClick));
  connect(imgCalendar, &QToolButton::clicked, this, Handler("imgCalendarClick", &TfrmVideoSyncMain::imgCalendarClick));
  connect(edtNrLeadingCharacters, &QSpinBox::valueChanged, this,
          Handler("edtNrLeadingCharactersChange", &TfrmVideoSyncMain::UpdateOutputName));
  connect(edtOutputFolder, &QLineEdit::textChanged, this,
          Handler("edtOutputFolderChange", &TfrmVideoSyncMain::UpdateOutputName));
  connect(btnUseDefaultSettings, &QPushButton::clicked, this,
          Handler("btnUseDefaultSettingsClick", &TfrmVideoSyncMain::btnUseDefaultSettingsClick));
  connect(btnBrowseOutpuFolder, &QPushButton::clicked, this,
          Handler("btnBrowseOutpuFolderClick", &TfrmVideoSyncMain::btnBrowseOutpuFolderClick));
  connect(btnCopyVideoFile, &QPushButton::clicked, this,
          Handler("btnCopyVideoFileClick", &TfrmVideoSyncMain::btnCopyVideoFileClick));
  connect(btnClose, &QPushButton::clicked, this, Guarded("TfrmVideoSyncMain", "btnCloseClick", [this] { reject(); }));

  // Brings the buttons into line with the empty state: no recording start disables the button that
  // copies it, and the missing times disable the video copy.
  ReadRecordingTimes();
  UpdateOutputName();
}

TfrmVideoSyncMain::~TfrmVideoSyncMain() = default;

// The pointer is stored before the handler runs, because ReadRecordingTimes looks the choice up in
// FFiles. SetChoices is silent, so the explicit call is what refreshes the times, the character
// range and the name. A null list gives no choices.
void TfrmVideoSyncMain::SetEDFFilesList(const TCustomEDFFilesList* Files) {
  FFiles = Files;
  cbSelectedEDFFile->SetChoices(Files != nullptr ? Files->FileNames() : std::vector<std::string>{});
  cbSelectedEDFFileChange();
}

void TfrmVideoSyncMain::SetVideoInfoList(const TCustomVideoInfoList* Videos) {
  FVideos = Videos;
  std::vector<std::string> Names;
  if (Videos != nullptr)
    for (int32_t I = 0; I < Videos->GetCount(); ++I) Names.push_back(Videos->Items(I).FileName());
  cbSelectedVideoFile->SetChoices(std::move(Names));
  cbSelectedVideoFileChange();
}

// Setting the text fires textChanged when it differs from the present one, and that rebuilds the
// output name. FDefaultOutputFolder keeps the folder for btnUseDefaultSettingsClick after the user
// has edited the field.
void TfrmVideoSyncMain::SetOutputFolder(const std::string& Folder) {
  FDefaultOutputFolder = Folder;
  edtOutputFolder->setText(QStr(Folder));
}

// ---- Times and names ----

void TfrmVideoSyncMain::ReadRecordingTimes() {
  // Cleared first, so that a file which is missing, not valid or not chosen leaves no times behind
  // from the previous recording.
  FRecordingStart = nullptr;
  FRecordingEnd = nullptr;
  const int32_t Choice = cbSelectedEDFFile->ChoiceIndex();
  const std::string Name = cbSelectedEDFFile->SelectedFile();
  // An open recording is read from the object already in memory. The check against Count covers a
  // list that has shrunk since the choices were made; such a name is then read from disk like a
  // browsed one.
  if (Choice >= 0 && FFiles != nullptr && Choice < FFiles->Count()) {
    HeaderTimes(*FFiles->Files(Choice), FRecordingStart, FRecordingEnd);
  } else if (!Name.empty()) {
    // The error_code overload makes an unreachable path count as not a regular file instead of
    // throwing.
    std::error_code Ec;
    if (std::filesystem::is_regular_file(Name, Ec)) {
      // Opened read-only for its header and closed again; a file that is not EDF has no times.
      const std::unique_ptr<TEDFInfo> Info = TEDFInfo::Create(Name);
      if (Info && Info->Valid() && Info->FileInfo() != nullptr) {
        FRecordingStart = Info->FileInfo()->Start();
        FRecordingEnd = Info->FileInfo()->End();
      }
    }
  }
  btnCopyEDFStartDateTime->setEnabled(FRecordingStart != nullptr);
}

void TfrmVideoSyncMain::ReadVideoDuration() {
  // Zero stands for unknown and keeps the copy button disabled, so the old video's duration cannot
  // be used for a new one. A listed video answers from FVideos; a browsed one is examined through
  // a temporary TVideoFileInfo.
  FVideoDurationMs = 0;
  const int32_t Choice = cbSelectedVideoFile->ChoiceIndex();
  const std::string Name = cbSelectedVideoFile->SelectedFile();
  if (Choice >= 0 && FVideos != nullptr && Choice < FVideos->GetCount()) {
    FVideoDurationMs = FVideos->Items(Choice).GetDurationMs();
  } else if (!Name.empty()) {
    const TVideoFileInfo Browsed(Name, 0);
    FVideoDurationMs = Browsed.GetDurationMs();
  }
}

void TfrmVideoSyncMain::UpdateLeadingCharacters() {
  // Changing the range clamps the value, which rebuilds the name.
  edtNrLeadingCharacters->setRange(DefaultVideoSyncLeadingCharacters,
                                   VideoSyncMaxLeadingCharacters(cbSelectedEDFFile->SelectedFile()));
}

// One overlap is enough, and it may be with an open recording other than the selected one. The
// headers are read again on each call, which happens whenever the name is rebuilt and the cheaper
// conditions hold.
bool TfrmVideoSyncMain::OverlapsARecording() const {
  if (FFiles != nullptr) {
    for (int32_t I = 0; I < FFiles->Count(); ++I) {
      IHPDateTime Start;
      IHPDateTime End;
      HeaderTimes(*FFiles->Files(I), Start, End);
      if (VideoOverlapsRecording(FVideoStart, FVideoDurationMs, Start, End)) return true;
    }
  }
  // A recording browsed for counts as well as the open ones.
  return cbSelectedEDFFile->ChoiceIndex() < 0 &&
         VideoOverlapsRecording(FVideoStart, FVideoDurationMs, FRecordingStart, FRecordingEnd);
}

// Common last step of the input changes; it expects the cached times and duration to be up to
// date. The copy button needs a name, a recording start, a video start, a positive duration and an
// overlap. The order matters: the tests before OverlapsARecording ensure that it runs with a video
// start and a real duration.
void TfrmVideoSyncMain::UpdateOutputName() {
  FOutputName = VideoSyncOutputName(edtOutputFolder->text().toStdString(), cbSelectedEDFFile->SelectedFile(),
                                    edtNrLeadingCharacters->value(), FVideoStart, cbSelectedVideoFile->SelectedFile());
  edtOutputFilename->setText(QStr(FOutputName));
  btnCopyVideoFile->setEnabled(!FOutputName.empty() && FRecordingStart != nullptr && FVideoStart != nullptr &&
                               FVideoDurationMs > 0 && OverlapsARecording());
}

// ---- Handlers ----

void TfrmVideoSyncMain::btnBrowseEDFFileClick() {
  std::string Name;
  if (!DlgOpenEDF(ExtractFilePath(cbSelectedEDFFile->SelectedFile()), Name)) return;
  // With the signal blocked the handler runs exactly once, through the call below. That call is
  // also needed when the same entry is chosen again, since an unchanged index would send no
  // signal.
  const QSignalBlocker Quiet(cbSelectedEDFFile);
  cbSelectedEDFFile->SelectFile(Name);
  cbSelectedEDFFileChange();
}

void TfrmVideoSyncMain::btnBrowseVideoFileClick() {
  std::string Name;
  if (!DlgOpenVideo(ExtractFilePath(cbSelectedVideoFile->SelectedFile()), Name)) return;
  const QSignalBlocker Quiet(cbSelectedVideoFile);
  cbSelectedVideoFile->SelectFile(Name);
  cbSelectedVideoFileChange();
}

// The times come first and the name last. UpdateLeadingCharacters may clamp the spin box, which
// already rebuilds the name through its own signal, so FRecordingStart must belong to the new file
// by then; the final call covers the case where the value did not move.
void TfrmVideoSyncMain::cbSelectedEDFFileChange() {
  ReadRecordingTimes();
  UpdateLeadingCharacters();
  UpdateOutputName();
}

void TfrmVideoSyncMain::cbSelectedVideoFileChange() {
  ReadVideoDuration();
  UpdateOutputName();
}

// Runs while the user is still typing in either edit. A null start simply switches the copy button
// off until the texts make a time.
void TfrmVideoSyncMain::EdtStartChange() {
  FVideoStart = ReadScreenTime(EdtStartDate->Text(), EdtStartTime->Text());
  UpdateOutputName();
}

void TfrmVideoSyncMain::btnCopyEDFStartDateTimeClick() {
  if (FRecordingStart) {
    // The two edits change one after the other, so FVideoStart can briefly pair the new date with
    // the old time; the second assignment settles it. Writing the edits, not FVideoStart, keeps
    // the screen and the cached start the same.
    EdtStartDate->SetText(SyncDateText(FRecordingStart));
    EdtStartTime->SetText(HPDateTimeToStrLCID(SyncTimeFormat, FRecordingStart, EnglishLCID, 3));
  } else {
    EdtStartDate->SetText("");
    EdtStartTime->SetText("");
  }
}

void TfrmVideoSyncMain::imgCalendarClick() {
  TDateTime Day = 0;
  // The calendar opens on the typed date if it can be read, else on the recording's day, else on
  // today. A TDateTime counts days with the time as its fraction, so floor drops the time:
  // 45356.75, 18:00 on 5 March 2024, becomes 45356.
  if (!TryStrToDateTimeFmt(EdtStartDate->Text(), SyncDateFormat, Day, EnglishLCID))
    Day = FRecordingStart ? FRecordingStart->DatePart() : std::floor(Now());
  TFrmCalendar Calendar(this);
  Calendar.SetDate(Day);
  if (ExecDialog(Calendar) != QDialog::Accepted) return;
  // The date edit alone is changed; the typed start time stays.
  EdtStartDate->SetText(SyncDateText(THPDateTime::Create(Calendar.GetDate())));
}

// Resets the character count and the folder, leaving the chosen files and the start as they are.
// The change signals of both fields rebuild the name.
void TfrmVideoSyncMain::btnUseDefaultSettingsClick() {
  edtNrLeadingCharacters->setValue(DefaultVideoSyncLeadingCharacters);
  edtOutputFolder->setText(QStr(FDefaultOutputFolder));
}

void TfrmVideoSyncMain::btnBrowseOutpuFolderClick() {
  std::string Folder;
  if (dlgSelectFolder(edtOutputFolder->text().toStdString(), Folder)) edtOutputFolder->setText(QStr(Folder));
}

void TfrmVideoSyncMain::btnCopyVideoFileClick() {
  // Local copies fix both names for the whole operation, because the message and progress dialogs
  // below process events while they are shown.
  const std::string Source = cbSelectedVideoFile->SelectedFile();
  const std::string Target = FOutputName;
  if (Source.empty() || Target.empty()) return;
  std::error_code Ec;
  const std::string Folder = ExtractFilePath(Target);
  if (Folder.empty() || !std::filesystem::is_directory(Folder, Ec)) {
    MessageDlg(CopyErrorText, TMsgDlgType::mtError, mbOK, CopyErrorCaption);
    return;
  }
  // Compares the files themselves, not the spelling of the paths, so a link to the source is
  // caught too. A comparison that fails, as it may when the target does not exist yet, counts as
  // different files. This comes before the replace question, which would otherwise offer to
  // replace the source with itself.
  if (std::filesystem::equivalent(Source, Target, Ec) && !Ec) {
    MessageDlg("The video file cannot be copied onto itself:\r\n" + Target, TMsgDlgType::mtError, mbOK,
               CopyErrorCaption);
    return;
  }
  // The question is asked only when the target exists, and any answer but Yes leaves it untouched.
  if (std::filesystem::exists(Target, Ec) &&
      MessageDlg(Format("The file %s already exists.\r\n\r\nDo you want to replace it?", {Target}),
                 TMsgDlgType::mtConfirmation, mbYesNo, "Replace file") != mrYes) {
    return;
  }
  QProgressDialog Progress("Copying " + QStr(ExtractFileName(Source)) + "...", "Cancel", 0, 1000, this);
  Progress.setObjectName("CopyProgress");
  Progress.setWindowTitle("Copy video file");
  Progress.setWindowModality(Qt::WindowModal);
  Progress.setMinimumDuration(500);
  // By default the dialog resets and hides itself on reaching its maximum. Both are turned off so
  // that it stays until the copy has returned and is closed explicitly below.
  Progress.setAutoClose(false);
  Progress.setAutoReset(false);
  std::string Reason;
  const TVideoCopyResult Result = CopyVideoFile(
      Source, Target,
      [&Progress](int64_t Done, int64_t Total) {
        // Progress is scaled to thousandths because a 64-bit count may not fit the dialog's int:
        // 750 of 3000 gives 250. A total of zero shows as complete and avoids the division. For a
        // modal dialog setValue also processes events, which is what lets a click on Cancel be
        // seen by the next line.
        Progress.setValue(Total > 0 ? static_cast<int>(Done * 1000 / Total) : 1000);
        return !Progress.wasCanceled();
      },
      Reason);
  Progress.close();
  // Only a failure is reported; any other result, such as the user's own cancel, ends without a
  // message.
  if (Result == TVideoCopyResult::Failed) MessageDlg(CopyErrorText, TMsgDlgType::mtError, mbOK, CopyErrorCaption);
}

}  // namespace quorvel
