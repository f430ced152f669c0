// The checker frame: its controls, running a check with its progress window, and showing
// the results, the raw header fields, the signals and the annotation listing.
#include "recording/gui/FrameCheckEDF.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <filesystem>

#include "foundation/AnsiCodePage.h"
#include "foundation/Format.h"
#include "foundation/gui/forms/FormDisabling.h"
#include "recording/gui/Named.h"
#include "foundation/gui/forms/FrmProgress.h"
#include "foundation/gui/graphics/ColorConversion.h"
#include "foundation/MessagePump.h"
#include "foundation/MinimalReadBufferSizeFileStream.h"
#include "foundation/NumericHelpers.h"
#include "foundation/TextHelpers.h"
#include "recording/checker/EDFFileChecker.h"
#include "recording/checker/EDFplusFileChecker.h"
#include "recording/edf/EDFFile.h"
#include "foundation/ExceptionGuard.h"

namespace quorvel {

namespace {

// Checks a recording for EDF or EDF+ conformity and shows the outcome on tab pages. OpenFile or
// SetStream sets FStream and starts RunCheck, which fills FChecker, lists its messages in the memo
// and ends in ShowFileInfo; that reads the raw header through a second reader over the same
// stream. Fields, signal entries and notes are marked by asking FChecker for error codes, so the
// checker is kept after the check. Messages are pumped while a check runs, and FBusy keeps
// handlers from starting another one or freeing the stream. The display file is released before
// the stream it reads.
constexpr const char* NoFileText = "\r\nNo file selected yet.";

// A text of the core (UTF-8, or bytes of the system code page where a file holds them) for
// display.
QString DisplayText(const std::string& Text) {
  // The text is tried as UTF-8 first, and the code page is used only when that fails. The error
  // state is asked after the conversion to QString, because the decoder does its work in that
  // conversion. A lone byte E9, for example, is no valid UTF-8 and takes the code page path.
  QStringDecoder Decoder(QStringDecoder::Utf8);
  QString Result = Decoder(QByteArrayView(Text.data(), static_cast<qsizetype>(Text.size())));
  if (!Decoder.hasError()) return Result;
  return QString::fromStdU16String(AnsiToWideString(Text));
}

// The edit is read-only rather than disabled, so the user can still select and copy the header
// text.
QLineEdit* FieldEdit(QWidget* Parent, const char* Name) {
  auto* Edit = Named(new QLineEdit(Parent), Name);
  Edit->setReadOnly(true);
  return Edit;
}

// Makes a red note that starts hidden; ShowSignal switches it on or off for the signal on display.
QLabel* Note(QWidget* Parent, const char* Name, const char* Text) {
  auto* Label = Named(new QLabel(Text, Parent), Name);
  Label->setStyleSheet("color: red;");
  Label->setVisible(false);
  return Label;
}

// Splits Text at Separator.
std::vector<std::string> Split(const std::string& Text, char Separator) {
  std::vector<std::string> Parts;
  size_t From = 0;
  for (size_t At = Text.find(Separator); At != std::string::npos; At = Text.find(Separator, From)) {
    Parts.push_back(Text.substr(From, At - From));
    From = At + 1;
  }
  // What follows the last separator is a part too, even when empty: "a,b," split at the comma
  // gives "a", "b" and "", and an empty text gives one empty part. The result therefore has at
  // least one element.
  Parts.push_back(Text.substr(From));
  return Parts;
}

// Restores a stream's position when it goes.
class TKeepPosition {
 public:
  // The position is taken on construction, so the object has to be made before the first seek or
  // read that is to be undone. It does not own the stream, which must outlive it.
  explicit TKeepPosition(TStream* Stream) : FStream(Stream), FPosition(Stream->Position()) {}
  ~TKeepPosition() {
    // An exception leaving a destructor would end the program, so a failed seek is only logged and
    // the stream then stays where it is.
    try {
      FStream->SetPosition(FPosition);
    } catch (const std::exception& E) {
      LogSuppressedError("TFrameCheckEDF", &E);
    }
  }
  TKeepPosition(const TKeepPosition&) = delete;
  TKeepPosition& operator=(const TKeepPosition&) = delete;

 private:
  TStream* FStream;
  int64_t FPosition;
};

}  // namespace

// ---- Construction ----

TFrameCheckEDF::TFrameCheckEDF(QWidget* Parent) : QWidget(Parent) {
  // The controls get their initial check marks before any handler is connected, so setting them
  // does not start a check. The font and page calls below need the widgets made here.
  BuildControls();
  ConnectHandlers();
  // After loading: durations as time, onsets as time of day, the frame's font in the grid,
  // no information pages.
  SetAnnotationFont(font());
  SetPageVisible(TSFileInfo, false);
  SetPageVisible(TSSignalInformation, false);
  SetPageVisible(TSAnnotations, false);
  AddResult(NoFileText);
}

// The display file and the checker go before the stream they were given. A stream passed to
// SetStream stays with its owner; only one opened by OpenFile is deleted. The controls are
// children of the frame and are deleted by Qt afterwards.
TFrameCheckEDF::~TFrameCheckEDF() {
  FDisplayFile.reset();
  FChecker.reset();
  if (FOwnsStream) delete FStream;
  FStream = nullptr;
}

void TFrameCheckEDF::BuildControls() {
  GBFileType = Named(new QGroupBox("File type", this), "GBFileType");
  RBEDF = Named(new QRadioButton("EDF", GBFileType), "RBEDF");
  RBEDFplus = Named(new QRadioButton("EDF+", GBFileType), "RBEDFplus");
  RBEDFEDFplus = Named(new QRadioButton("Detect EDF or EDF+", GBFileType), "RBEDFEDFplus");
  RBEDFEDFplus->setChecked(true);
  auto* TypeLayout = new QHBoxLayout(GBFileType);
  TypeLayout->addWidget(RBEDF);
  TypeLayout->addWidget(RBEDFplus);
  TypeLayout->addWidget(RBEDFEDFplus);

  GBCheckOptions = Named(new QGroupBox("Check", this), "GBCheckOptions");
  CBCheckHeader = Named(new QCheckBox("Header", GBCheckOptions), "CBCheckHeader");
  CBSignalRanges = Named(new QCheckBox("Signal ranges", GBCheckOptions), "CBSignalRanges");
  CBCheckSignalClip = Named(new QCheckBox("Clipped signals", GBCheckOptions), "CBCheckSignalClip");
  for (QCheckBox* Box : {CBCheckHeader, CBSignalRanges, CBCheckSignalClip}) Box->setChecked(true);
  auto* OptionsLayout = new QHBoxLayout(GBCheckOptions);
  OptionsLayout->addWidget(CBCheckHeader);
  OptionsLayout->addWidget(CBSignalRanges);
  OptionsLayout->addWidget(CBCheckSignalClip);

  PCResults = Named(new QTabWidget(this), "PCResults");
  TSResults = Named(new QWidget(PCResults), "TSResults");
  MemoResults = Named(new QPlainTextEdit(TSResults), "MemoResults");
  MemoResults->setReadOnly(true);
  MemoResults->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* ResultsLayout = new QVBoxLayout(TSResults);
  ResultsLayout->addWidget(MemoResults);
  // The results page has to be the first tab, since FreeDisplayFile returns to it by index 0.
  PCResults->addTab(TSResults, "Results");
  PCResults->addTab(BuildFileInfoPage(), "File information");
  PCResults->addTab(BuildSignalPage(), "Signal information");
  PCResults->addTab(BuildAnnotationPage(), "Annotations");

  auto* Top = new QHBoxLayout();
  Top->addWidget(GBFileType);
  Top->addWidget(GBCheckOptions);
  Top->addStretch(1);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->addLayout(Top);
  Layout->addWidget(PCResults, 1);
}

QWidget* TFrameCheckEDF::BuildFileInfoPage() {
  TSFileInfo = Named(new QWidget(PCResults), "TSFileInfo");
  auto* Form = new QFormLayout();
  // Edit is a reference to the member pointer, so each call both creates the field and stores it
  // in the frame. The rows appear in the order of the calls.
  auto Add = [&](QLineEdit*& Edit, const char* Name, const char* Caption) {
    Edit = FieldEdit(TSFileInfo, Name);
    Form->addRow(Caption, Edit);
  };
  Add(EdtVersion, "EdtVersion", "Version");
  Add(EdtPatient, "EdtPatient", "Patient");
  Add(EdtRecording, "EdtRecording", "Recording");
  Add(EdtStartDate, "EdtStartDate", "Start date");
  Add(EdtStartTime, "EdtStartTime", "Start time");
  Add(EdtHeaderSize, "EdtHeaderSize", "Header size");
  Add(EdtFileReserved, "EdtFileReserved", "Reserved");
  Add(EdtNrDataRecords, "EdtNrDataRecords", "Number of data records");
  Add(EdtDataRecDuration, "EdtDataRecDuration", "Data record duration");
  Add(EdtNrSignals, "EdtNrSignals", "Number of signals");
  LblOtherFileErrors = Named(new QLabel(TSFileInfo), "LblOtherFileErrors");
  LblOtherFileErrors->setStyleSheet("color: red;");
  lblFirstBlockOffset = Named(new QLabel(TSFileInfo), "lblFirstBlockOffset");
  auto* Layout = new QVBoxLayout(TSFileInfo);
  Layout->addLayout(Form);
  Layout->addWidget(LblOtherFileErrors);
  Layout->addWidget(lblFirstBlockOffset);
  Layout->addStretch(1);
  return TSFileInfo;
}

QWidget* TFrameCheckEDF::BuildSignalPage() {
  TSSignalInformation = Named(new QWidget(PCResults), "TSSignalInformation");
  CBAvailableSignals = Named(new QComboBox(TSSignalInformation), "CBAvailableSignals");
  BtnPrevious = Named(new QPushButton("< Previous", TSSignalInformation), "BtnPrevious");
  BtnNext = Named(new QPushButton("Next >", TSSignalInformation), "BtnNext");
  auto* Form = new QFormLayout();
  Form->addRow("Signal", CBAvailableSignals);
  // Same pattern as on the file page: the reference to the member pointer lets the call fill the
  // frame's field while adding the row.
  auto Add = [&](QLineEdit*& Edit, const char* Name, const char* Caption) {
    Edit = FieldEdit(TSSignalInformation, Name);
    Form->addRow(Caption, Edit);
  };
  Add(EdtLabel, "EdtLabel", "Label");
  Add(EdtTranducer, "EdtTranducer", "Transducer");
  Add(EdtPhysiDim, "EdtPhysiDim", "Physical dimension");
  Add(EdtPhysiMin, "EdtPhysiMin", "Physical minimum");
  Add(EdtPhysiMax, "EdtPhysiMax", "Physical maximum");
  Add(EdtDigiMin, "EdtDigiMin", "Digital minimum");
  Add(EdtDigiMax, "EdtDigiMax", "Digital maximum");
  Add(EdtPrefilter, "EdtPrefilter", "Prefilter");
  Add(EdtNrSamples, "EdtNrSamples", "Samples per data record");
  Add(EdtSignalReserved, "EdtSignalReserved", "Reserved");
  LblDigiMinGTMax = Note(TSSignalInformation, "LblDigiMinGTMax", "The digital minimum is above the digital maximum");
  LblExceedsDigitalRange = Note(TSSignalInformation, "LblExceedsDigitalRange", "Samples lie outside the digital range");
  LblClipped = Note(TSSignalInformation, "LblClipped", "The signal seems to be clipped");
  // The two buttons centred, 20 pixels apart.
  auto* Buttons = new QHBoxLayout();
  Buttons->addStretch(1);
  Buttons->addWidget(BtnPrevious);
  Buttons->addSpacing(20);
  Buttons->addWidget(BtnNext);
  Buttons->addStretch(1);
  auto* Layout = new QVBoxLayout(TSSignalInformation);
  Layout->addLayout(Form);
  Layout->addWidget(LblDigiMinGTMax);
  Layout->addWidget(LblExceedsDigitalRange);
  Layout->addWidget(LblClipped);
  Layout->addStretch(1);
  Layout->addLayout(Buttons);
  return TSSignalInformation;
}

QWidget* TFrameCheckEDF::BuildAnnotationPage() {
  TSAnnotations = Named(new QWidget(PCResults), "TSAnnotations");
  SGAnnotations = Named(new QTableWidget(TSAnnotations), "SGAnnotations");
  SGAnnotations->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SGAnnotations->verticalHeader()->setVisible(false);
  // The last column takes what the others leave of the width.
  SGAnnotations->horizontalHeader()->setStretchLastSection(true);
  cbHideTimeKeepingAnnotations =
      Named(new QCheckBox("Hide time-keeping annotations", TSAnnotations), "cbHideTimeKeepingAnnotations");
  BtnSelectFont = Named(new QPushButton("Font...", TSAnnotations), "BtnSelectFont");
  // The font dialog belongs to the frame and is used again for each choice, so BtnSelectFontClick
  // has to set its current font before showing it.
  DlgFont = Named(new QFontDialog(this), "DlgFont");
  auto* Bottom = new QHBoxLayout();
  Bottom->addWidget(cbHideTimeKeepingAnnotations);
  Bottom->addStretch(1);
  Bottom->addWidget(BtnSelectFont);
  auto* Layout = new QVBoxLayout(TSAnnotations);
  Layout->addWidget(SGAnnotations, 1);
  Layout->addLayout(Bottom);
  return TSAnnotations;
}

void TFrameCheckEDF::ConnectHandlers() {
  // The two buttons only move the chooser's index. The display follows from the
  // currentIndexChanged connection below, so a choice by hand and one by button take the same
  // path.
  connect(BtnNext, &QPushButton::clicked, this, Guarded("TFrameCheckEDF", "BtnNextClick", [this] { BtnNextClick(); }));
  connect(BtnPrevious, &QPushButton::clicked, this,
          Guarded("TFrameCheckEDF", "BtnPreviousClick", [this] { BtnPreviousClick(); }));
  connect(CBAvailableSignals, &QComboBox::currentIndexChanged, this,
          Guarded("TFrameCheckEDF", "CBAvailableSignalsChange", [this] { CBAvailableSignalsChange(); }));
  connect(
      cbHideTimeKeepingAnnotations, &QCheckBox::toggled, this,
      Guarded("TFrameCheckEDF", "cbHideTimeKeepingAnnotationsClick", [this] { cbHideTimeKeepingAnnotationsClick(); }));
  connect(BtnSelectFont, &QPushButton::clicked, this,
          Guarded("TFrameCheckEDF", "BtnSelectFontClick", [this] { BtnSelectFontClick(); }));
  // A change of file type (the button switched on) or of a check option checks again.
  for (QRadioButton* Button : {RBEDF, RBEDFplus, RBEDFEDFplus}) {
    // Changing the type toggles two buttons, the old one off and the new one on. Without the test
    // on On, one change would ask for two checks.
    connect(Button, &QRadioButton::toggled, this, Guarded("TFrameCheckEDF", "ChangeCheckType", [this](bool On) {
              if (On) ChangeCheckType();
            }));
  }
  for (QCheckBox* Box : {CBCheckHeader, CBSignalRanges, CBCheckSignalClip}) {
    connect(Box, &QCheckBox::toggled, this,
            Guarded("TFrameCheckEDF", "ChangeCheckType", [this] { ChangeCheckType(); }));
  }
}

// ---- Files ----

void TFrameCheckEDF::OpenFile(const std::string& FileName) {
  // During a check the messages are still pumped, so a call can arrive while the stream is being
  // read. It is dropped, not queued, and the caller gets no sign of it.
  if (FBusy) return;
  CloseFile();
  std::error_code Error;
  // With an error code passed in, a missing or unreachable path gives false instead of an
  // exception. The previous file is closed by then, so the frame is left empty.
  if (!std::filesystem::is_regular_file(FileName, Error)) {
    FFileName.clear();
    return;
  }
  // If the constructor throws, FStream is still null and FOwnsStream false from CloseFile, so
  // there is nothing to free. Ownership is noted only once the stream exists.
  FStream = new TMinimalReadBufferSizeFileStream(FileName, fmOpenRead | fmShareDenyWrite);
  FOwnsStream = true;
  FFileName = FileName;
  RunCheck();
}

// Shows a stream that stays the caller's property: it has to live until CloseFile, the next file
// or the end of the frame. FileName serves for display and for the checker, and is not opened
// here. A null stream just closes the current file.
void TFrameCheckEDF::SetStream(TStream* Stream, const std::string& FileName) {
  if (FBusy) return;
  CloseFile();
  if (Stream == nullptr) return;
  FFileName = FileName;
  FStream = Stream;
  FOwnsStream = false;
  RunCheck();
}

void TFrameCheckEDF::CloseFile() {
  // The running check still reads the stream, so it must not be deleted under it.
  if (FBusy) return;
  // The display file reads the stream: it goes first, and the pages that show it with it.
  FreeDisplayFile();
  if (FOwnsStream) delete FStream;
  FStream = nullptr;
  FOwnsStream = false;
  ClearResults();
  AddResult(NoFileText);
}

void TFrameCheckEDF::FreeDisplayFile() {
  FDisplayFile.reset();
  // The results page is selected before the other tabs are hidden; otherwise Qt would pick a new
  // current page itself when the visible one is hidden.
  PCResults->setCurrentIndex(0);
  SetPageVisible(TSFileInfo, false);
  SetPageVisible(TSSignalInformation, false);
  SetPageVisible(TSAnnotations, false);
  // Clearing the chooser emits an index change to -1 if a signal was selected. ShowSignal ignores
  // that index, and the handler resets the chooser's colours and disables both buttons.
  CBAvailableSignals->clear();
  FRawSignals.clear();
}

// Tells EDF+ by the first four bytes of the header's reserved field, without regard to case, so
// "EDF+C" and "edf+d" both count. No stream, a file shorter than the main header or a short read
// gives false, and RunCheck then checks for plain EDF.
bool TFrameCheckEDF::DetectEDFplus() const {
  if (FStream == nullptr || FStream->Size() < EDFMainHeaderSize) return false;
  // Puts the stream back on each way out below, the early return after a short read included.
  TKeepPosition Keep(FStream);
  std::array<char, 4> Bytes{};
  // The fields before the reserved one take 8 + 80 + 80 + 8 + 8 + 8 = 192 bytes.
  FStream->SetPosition(192);
  if (FStream->Read(Bytes.data(), 4) != 4) return false;
  std::string Text(Bytes.data(), 4);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char above 127 can have.
  for (char& C : Text) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return Text == "EDF+";
}

// ---- The check ----

void TFrameCheckEDF::SetBusy(bool Value) {
  FBusy = Value;
  for (QWidget* W : std::initializer_list<QWidget*>{GBFileType, GBCheckOptions, CBAvailableSignals,
                                                    cbHideTimeKeepingAnnotations, BtnSelectFont}) {
    W->setEnabled(!Value);
  }
  UpdateSignalButtons();
  if (OnBusyChanged) OnBusyChanged(Value);
}

// Runs one check on FStream from start to end and returns when the results are on display. Calls
// during a running check are dropped. An exception from the checker becomes a line in the memo and
// an entry in the error list, and the pages are filled afterwards in either case.
void TFrameCheckEDF::RunCheck() {
  if (FBusy) return;
  SetBusy(true);
  // The destructor lifts the busy state on each return and on an exception. Being declared first
  // it runs last, after ShowFileInfo, so the signal buttons are enabled according to the newly
  // filled chooser.
  struct TEndBusy {
    TFrameCheckEDF& Frame;
    ~TEndBusy() { Frame.SetBusy(false); }
  } EndBusy{*this};

  ClearResults();
  if (FStream == nullptr) {
    AddResult(NoFileText);
    return;
  }
  AddResult("\r\nChecking file, one moment please....");
  // The old checker goes before the new attempt, so that after an early exception HasCode does not
  // answer with the codes of the previous file.
  FChecker.reset();
  try {
    // With detection chosen the file decides; otherwise the EDF+ button does, and EDF is what
    // remains when it is off.
    const bool Plus = RBEDFEDFplus->isChecked() ? DetectEDFplus() : RBEDFplus->isChecked();
    const char* Kind = Plus ? "EDF+" : "EDF";
    ClearResults();
    AddResult("File: \"" + FFileName + "\"");
    AddResult(Format("%s compatibility check", {Kind}));
    AddResult("");
    // The flags are separate bits that are combined, so each box works on its own; with all boxes
    // off the checker gets 0.
    uint8_t Flags = 0;
    if (CBCheckHeader->isChecked()) Flags |= CheckHeaderFlag;
    if (CBSignalRanges->isChecked()) Flags |= CheckSignalRangesFlag;
    if (CBCheckSignalClip->isChecked()) Flags |= CheckClippingFlag;

    bool Clean = false;
    if (!Plus) {
      FChecker = std::make_unique<TEDFFileChecker>();
      Clean = FChecker->Check(FStream, FFileName, Flags);
    } else {
      auto Checker = std::make_unique<TEDFplusFileChecker>();
      // The formats are handed over before the check, as the frame keeps them for each new
      // checker.
      Checker->SetOnsetFormat(FOnsetFormat);
      Checker->SetDurationFormat(FDurationFormat);
      TEDFplusFileChecker* Running = Checker.get();
      // The checker moves into the member before it runs, so its error list is still there for the
      // display if Check throws. Running stays valid as a plain pointer because FChecker is not
      // replaced while FBusy is set.
      FChecker = std::move(Checker);
      // The progress window is shown as if modal and closed however the check ends.
      auto* Window = new TFrmProgress(window());
      Window->SetDescription("Checking EDF+ compatibility...");
      Window->OnCancel = [Running](TFrmProgress&) { Running->Abort(); };
      // Called by the checker as it works. The bar is touched only when the whole percentage
      // changes, so 41.1 followed by 41.3 causes one update. Pumping messages here keeps the
      // window painted and lets a press on Cancel reach Abort.
      Running->OnProgress = [Window](TCustomEDFFileChecker&, const std::optional<std::string>& Message,
                                     double Percent) {
        const int32_t Rounded = static_cast<int32_t>(RoundAwayFromZero(Percent));
        if (Rounded != Window->Position()) Window->SetPosition(Rounded);
        if (Message) Window->SetCurrentStage(*Message);
        ProcessMessages();
      };
      FProgressWindow = Window;
      // The checker outlives the window, and its callback holds a plain pointer to that window.
      // The callback is therefore removed however the check ends, and FProgressWindow is set to
      // null with it.
      struct TForget {
        TFrameCheckEDF& Frame;
        TEDFplusFileChecker& Checker;
        ~TForget() {
          Checker.OnProgress = nullptr;
          Frame.FProgressWindow = nullptr;
        }
      } Forget{*this, *Running};
      // Declared after Forget, so it is destroyed first: the window's display ends, then the
      // callback and pointer are dropped.
      const TShownDisablingOthers Shown(Window);
      Clean = Running->Check(FStream, FFileName, Flags);
    }
    if (!Clean) {
      for (size_t I = 0; I < FChecker->Errors().Count(); ++I) AddResult(FChecker->Errors().Message(I).Text);
    }
    // The totals come from the codes and their severities, not from the lines listed above, and
    // are written even when Check reported success. Severities below a warning count in neither
    // total.
    int32_t Errors = 0;
    int32_t Warnings = 0;
    for (const int32_t Code : FChecker->Errors().GetCodes()) {
      const int32_t Severity = TCustomEDFFileChecker::GetCodeSeverity(Code);
      if (Severity >= SeverityError) ++Errors;
      if (Severity == SeverityWarning) ++Warnings;
    }
    AddResult(Format("=== %s compatibility check result: %d errors, %d warnings", {Kind, Errors, Warnings}));
  } catch (const std::exception& E) {
    const std::string Message = Format("EXCEPTION: %s", {std::string_view(E.what())});
    // Check may have been left at any point, so the exception joins the codes already collected.
    // Without a checker only the memo gets the line.
    if (FChecker) FChecker->Errors().Add(Message, 0);
    AddResult(Message);
  }
  ShowFileInfo();
}

// ---- Results ----

void TFrameCheckEDF::ClearResults() {
  FResultLines.clear();
  MemoResults->clear();
}

void TFrameCheckEDF::AddResult(const std::string& Text) {
  std::string Lines = Text;
  // Only the CR of each CR LF is erased, so the next search can go on from the same place.
  // NoFileText thus becomes LF plus text, which splits into an empty line and the message.
  for (size_t At = Lines.find("\r\n"); At != std::string::npos; At = Lines.find("\r\n", At)) Lines.erase(At, 1);
  for (const std::string& Line : Split(Lines, '\n')) {
    FResultLines.push_back(Line);
    MemoResults->appendPlainText(DisplayText(Line));
  }
  // The memo fills while the check runs.
  ProcessMessages();
}

// Without a checker no code is present, so the display methods can ask before a first check has
// run.
bool TFrameCheckEDF::HasCode(int32_t Code) const { return FChecker && FChecker->Errors().HasCode(Code); }

// Only the tab is hidden: the page stays in the tab widget with its index, so indexOf keeps
// finding it.
void TFrameCheckEDF::SetPageVisible(QWidget* Page, bool Visible) {
  PCResults->setTabVisible(PCResults->indexOf(Page), Visible);
}

// Fills the pages after a check. The old display is dropped first, and the header pages are left
// hidden when there is no stream or the check found a fatal code. The annotation grid is handled
// in both cases, since it hides its own page when it has nothing to show.
void TFrameCheckEDF::ShowFileInfo() {
  FreeDisplayFile();
  try {
    if (FStream != nullptr && !HasCode(CheckCodeFatal)) {
      // Opening the display file moves the position of the shared stream; this puts it back at the
      // end of the block.
      TKeepPosition Keep(FStream);
      auto File = std::make_unique<TEDFFile>();
      // The display file is given the frame's stream instead of opening the file again. OwnsStream
      // is false because the frame, or the caller of SetStream, remains in charge of deleting it.
      File->OnCreateStream = [this](TCustomBaseEDFFile&, TStream*& Stream, bool& OwnsStream) {
        Stream = FStream;
        OwnsStream = false;
      };
      File->SetStrict(false);
      File->SetReadOnly(true);
      File->SetFileName(FFileName);
      File->Open();
      FDisplayFile = std::move(File);
      FRawFileInfo = FDisplayFile->FileInfo().RawFields();
      for (int32_t I = 0; I < FDisplayFile->SignalCount(); ++I)
        FRawSignals.push_back(FDisplayFile->SignalInfo(I).RawFields());
      ShowMainHeader();
      SetPageVisible(TSFileInfo, true);

      {
        // The first entry added to an empty chooser becomes current and would run the change
        // handler while the list is still incomplete.
        const QSignalBlocker Block(CBAvailableSignals);
        for (size_t I = 0; I < FRawSignals.size(); ++I) {
          // Entries count from 1 while indexes count from 0: index 0 with the label "ECG" reads "
          // 1 - ECG".
          CBAvailableSignals->addItem(
              DisplayText(Format("%2d - %s", {static_cast<int32_t>(I + 1), Trim(FRawSignals[I].Label())})));
        }
        ColourSignalEntries();
      }
      if (!FRawSignals.empty()) {
        CBAvailableSignals->setCurrentIndex(0);
        // The index is already 0 after filling, so setCurrentIndex emits nothing and the handler
        // has to be called directly.
        CBAvailableSignalsChange();
        SetPageVisible(TSSignalInformation, true);
      }
    }
    FillAnnotationGrid();
  } catch (const std::exception& E) {
    AddResult(std::string("Exception: ") + E.what());
  }
}

// Shows one header field and marks what the checker found in it. Code is the field's base code;
// adding an offset from the table gives the code of one kind of finding. All findings present go
// into the tooltip, one line each, and the worst severity picks the background.
void TFrameCheckEDF::ShowField(QLineEdit* Edit, const std::string& Text, const std::string& FieldFormat, int32_t Code) {
  Edit->setText(DisplayText(Text));
  // A text longer than the edit then shows its beginning instead of its end.
  Edit->setCursorPosition(0);
  static const std::array<std::pair<int32_t, const char*>, 8> Hints{
      {{CheckOffsetNotLeftJustified, "Not left justified"},
       {CheckOffsetInvalidASCII, "Invalid ASCII character(s)"},
       {CheckOffsetFormat, "Invalid format"},
       {CheckOffsetNotInteger, "Invalid integer value"},
       {CheckOffsetNotFloat, "Invalid floating point value"},
       {CheckOffsetOutOfRange, "Value out of range"},
       {CheckOffsetLogFloat, "Invalid log float specification"},
       {CheckOffsetRemark, "Warning: propably not EDF+compatible"}}};
  std::vector<std::string> Lines;
  int32_t Severity = SeverityInformation;
  for (const auto& [Offset, Hint] : Hints) {
    if (!HasCode(Code + Offset)) continue;
    std::string Line = Hint;
    // The expected pattern is added to the format hint only: for the start date the line reads
    // "Invalid format (dd.mm.yy)".
    if (Offset == CheckOffsetFormat && !FieldFormat.empty()) Line = Format("%s (%s)", {Line, FieldFormat});
    Lines.push_back(Line);
    Severity = TCustomEDFFileChecker::MaxSeverity(Severity, TCustomEDFFileChecker::GetCodeSeverity(Code + Offset));
  }
  QPalette Palette = Edit->palette();
  // The colour is set for fields without findings too; otherwise the red of the previous file or
  // signal would remain.
  const QColor Base = ToQColor(Severity >= SeverityError ? clRed : Severity == SeverityWarning ? clYellow : clWindow);
  Palette.setColor(QPalette::Base, Base);
  Edit->setPalette(Palette);
  std::string Tip;
  for (const std::string& L : Lines) Tip += (Tip.empty() ? "" : "\n") + L;
  Edit->setToolTip(QString::fromStdString(Tip));
}

void TFrameCheckEDF::ShowMainHeader() {
  const TEDFFileInfoRaw& R = FRawFileInfo;
  ShowField(EdtVersion, R.Version(), "", CheckCodeVersion);
  ShowField(EdtPatient, R.Patient(), "", CheckCodePatient);
  ShowField(EdtRecording, R.Recording(), "", CheckCodeRecording);
  ShowField(EdtStartDate, R.StartDate(), "dd.mm.yy", CheckCodeStartDate);
  ShowField(EdtStartTime, R.StartTime(), "hh.mm.ss", CheckCodeStartTime);
  ShowField(EdtHeaderSize, R.HeaderBytes(), "", CheckCodeHeaderSize);
  ShowField(EdtFileReserved, R.Reserved(), "", CheckCodeReserved);
  ShowField(EdtNrDataRecords, R.NumberOfRecords(), "", CheckCodeNumberOfRecords);
  ShowField(EdtDataRecDuration, R.RecordDuration(), "", CheckCodeDuration);
  ShowField(EdtNrSignals, R.NumberOfSignals(), "", CheckCodeNumberOfSignals);
  // Adds a finding whose code lies outside the offsets ShowField tries. It has to run after
  // ShowField, which replaces both the colour and the tooltip; here the line is appended to the
  // hints already there.
  auto MarkRed = [](QLineEdit* Edit, const char* Line) {
    QPalette Palette = Edit->palette();
    Palette.setColor(QPalette::Base, ToQColor(clRed));
    Edit->setPalette(Palette);
    const QString Tip = Edit->toolTip();
    Edit->setToolTip(Tip.isEmpty() ? QString(Line) : Tip + "\n" + Line);
  };
  if (HasCode(CheckCodeUnknownRecordCount)) MarkRed(EdtNrDataRecords, "Unspecified number of datarecords");
  if (HasCode(CheckCodeRecordDuration)) MarkRed(EdtDataRecDuration, "Invalid datarecord duration");

  std::vector<std::string> Other;
  if (HasCode(CheckCodeRecordSize)) {
    Other.push_back(
        Format("Datarecord size exceeds recommended size (%d)", {static_cast<int32_t>(EDFRecommendedRecordBytes)}));
  }
  if (HasCode(CheckCodeFileSize)) Other.emplace_back("The filesize does not match the header information");
  if (HasCode(CheckCodeMissingAnnotationSignal)) Other.emplace_back("Missing annotation signal");
  if (HasCode(CheckCodeAnnotationSignalErrors)) Other.emplace_back("The annotation signal contains errors");
  std::string OtherText;
  for (const std::string& L : Other) OtherText += (OtherText.empty() ? "" : "\n") + L;
  LblOtherFileErrors->setText(QString::fromStdString(OtherText));

  // The cast gives null for a plain EDF checker or none, and the label is then cleared so that no
  // note from an earlier file stays.
  const auto* Plus = dynamic_cast<const TEDFplusFileChecker*>(FChecker.get());
  if (Plus != nullptr && Plus->FirstBlockOffset() != 0) {
    lblFirstBlockOffset->setText(QString::fromStdString(
        Format("Note: First blocks starts %g seconds later.", {Plus->FirstBlockOffset()}, FChecker->FormatSettings())));
  } else {
    lblFirstBlockOffset->clear();
  }
}

void TFrameCheckEDF::ShowSignal(int32_t Index) {
  // Index -1, which the chooser reports when it is empty, ends here and leaves the fields as they
  // were.
  if (Index < 0 || static_cast<size_t>(Index) >= FRawSignals.size()) return;
  const TEDFSignalInfoRaw& R = FRawSignals[static_cast<size_t>(Index)];
  // Each signal has its own block of codes starting at S, and the constants below are positions
  // within that block.
  const int32_t S = CheckSignalCode(Index);
  ShowField(EdtLabel, R.Label(), "", S + CheckSignalLabel);
  ShowField(EdtTranducer, R.Transducer(), "", S + CheckSignalTransducer);
  ShowField(EdtPhysiDim, R.PhysicalDimension(), "", S + CheckSignalPhysicalDimension);
  ShowField(EdtPhysiMin, R.PhysicalMinimum(), "", S + CheckSignalPhysicalMinimum);
  ShowField(EdtPhysiMax, R.PhysicalMaximum(), "", S + CheckSignalPhysicalMaximum);
  ShowField(EdtDigiMin, R.DigitalMinimum(), "", S + CheckSignalDigitalMinimum);
  ShowField(EdtDigiMax, R.DigitalMaximum(), "", S + CheckSignalDigitalMaximum);
  ShowField(EdtPrefilter, R.Prefiltering(), "", S + CheckSignalPrefilter);
  ShowField(EdtNrSamples, R.SamplesPerRecord(), "", S + CheckSignalSamples);
  ShowField(EdtSignalReserved, R.Reserved(), "", S + CheckSignalReserved);
  LblDigiMinGTMax->setVisible(HasCode(S + CheckSignalDigitalMinAboveMax));
  LblExceedsDigitalRange->setVisible(HasCode(S + CheckSignalOutsideRange));
  LblClipped->setVisible(HasCode(S + CheckSignalClipped));
}

// Gives background and text colour for one signal from the worst severity in its block of codes.
// Two invalid colours mean that the normal colours apply.
std::pair<QColor, QColor> TFrameCheckEDF::SignalEntryColours(int32_t Index) const {
  int32_t Severity = SeverityInformation;
  if (FChecker) {
    // The start is held in 64 bits, so adding the stride cannot overflow for a high signal index.
    // The range is half-open: the first code of the next signal no longer counts.
    const int64_t First = CheckSignalCode(Index);
    for (const int32_t Code : FChecker->Errors().GetCodes()) {
      if (Code >= First && Code < First + CheckSignalStride) {
        Severity = TCustomEDFFileChecker::MaxSeverity(Severity, TCustomEDFFileChecker::GetCodeSeverity(Code));
      }
    }
  }
  if (Severity >= SeverityError) return {ToQColor(clRed), ToQColor(clWhite)};
  if (Severity == SeverityWarning) return {ToQColor(clYellow), ToQColor(clBlack)};
  return {QColor(), QColor()};
}

void TFrameCheckEDF::ColourSignalEntries() {
  for (int32_t I = 0; I < CBAvailableSignals->count(); ++I) {
    const auto [Background, Text] = SignalEntryColours(I);
    // An empty QVariant removes the role, so the entry falls back to the chooser's own colours.
    CBAvailableSignals->setItemData(I, Background.isValid() ? QVariant(QBrush(Background)) : QVariant(),
                                    Qt::BackgroundRole);
    CBAvailableSignals->setItemData(I, Text.isValid() ? QVariant(QBrush(Text)) : QVariant(), Qt::ForegroundRole);
  }
}

void TFrameCheckEDF::FillAnnotationGrid() {
  auto* Plus = dynamic_cast<TEDFplusFileChecker*>(FChecker.get());
  if (Plus == nullptr || HasCode(CheckCodeFatal)) {
    // Clearing a QTableWidget removes items and headers but keeps its size, hence the explicit
    // zero rows and columns.
    SGAnnotations->clear();
    SGAnnotations->setRowCount(0);
    SGAnnotations->setColumnCount(0);
    SetPageVisible(TSAnnotations, false);
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  SGAnnotations->setUpdatesEnabled(false);
  // Override cursors form a stack, so the one set above needs exactly one restore. The destructor
  // does this, and turns painting on again, even if building the listing throws.
  struct TRestore {
    QTableWidget* Grid;
    ~TRestore() {
      Grid->setUpdatesEnabled(true);
      QApplication::restoreOverrideCursor();
    }
  } Restore{SGAnnotations};

  // The column titles are separated by CR, while the cells of each line below are separated by
  // tabs.
  const std::vector<std::string> Titles = Split(Plus->HeaderLine(), '\r');
  const std::vector<std::string>& Lines = Plus->GetAnnotationLines();
  SGAnnotations->clear();
  SGAnnotations->setColumnCount(static_cast<int>(Titles.size()));
  QStringList Header;
  for (const std::string& T : Titles) Header << QString::fromStdString(T);
  SGAnnotations->setHorizontalHeaderLabels(Header);
  // The header is the grid's fixed row; one empty row stands for an empty listing.
  SGAnnotations->setRowCount(std::max(1, static_cast<int>(Lines.size())));
  for (size_t Row = 0; Row < Lines.size(); ++Row) {
    const std::vector<std::string> Cells = Split(Lines[Row], '\t');
    // The second bound drops cells beyond the last title, for which the grid has no column; a
    // shorter line leaves its remaining cells blank.
    for (size_t Column = 0; Column < Cells.size() && Column < Titles.size(); ++Column) {
      // A cell without an item shows as blank, so none is created for empty text.
      if (Cells[Column].empty()) continue;
      SGAnnotations->setItem(static_cast<int>(Row), static_cast<int>(Column),
                             new QTableWidgetItem(DisplayText(Cells[Column])));
    }
  }
  SetPageVisible(TSAnnotations, true);
}

// ---- Settings of the listing ----

void TFrameCheckEDF::SetAnnotationFont(const QFont& Font) {
  SGAnnotations->setFont(Font);
  // Every row as high as "Pp" in the font plus 2 pixels.
  const int Height = QFontMetrics(Font).boundingRect("Pp").height() + 2;
  // The minimum is set along with the default, so that a small font can give rows lower than the
  // style's own minimum. A text box 14 pixels high gives rows of 16.
  SGAnnotations->verticalHeader()->setMinimumSectionSize(Height);
  SGAnnotations->verticalHeader()->setDefaultSectionSize(Height);
}

QFont TFrameCheckEDF::AnnotationFont() const { return SGAnnotations->font(); }

// Stores the format for later checks and, if an EDF+ checker is present and idle, rebuilds the
// listing with it at once. During a check the running checker is left alone, so the new value
// reaches the checker made for the next check.
void TFrameCheckEDF::SetDurationFormat(uint8_t Value) {
  FDurationFormat = Value;
  if (auto* Plus = dynamic_cast<TEDFplusFileChecker*>(FChecker.get()); Plus != nullptr && !FBusy) {
    Plus->SetDurationFormat(Value);
    FillAnnotationGrid();
  }
}

// Follows the same rule as SetDurationFormat: stored in any case, applied at once only outside a
// check.
void TFrameCheckEDF::SetOnsetFormat(uint8_t Value) {
  FOnsetFormat = Value;
  if (auto* Plus = dynamic_cast<TEDFplusFileChecker*>(FChecker.get()); Plus != nullptr && !FBusy) {
    Plus->SetOnsetFormat(Value);
    FillAnnotationGrid();
  }
}

// ---- Event handlers ----

void TFrameCheckEDF::BtnNextClick() {
  // In an empty chooser the index is -1 and the count 0, so 0 < 0 is false and nothing happens.
  if (CBAvailableSignals->currentIndex() + 1 < CBAvailableSignals->count()) {
    CBAvailableSignals->setCurrentIndex(CBAvailableSignals->currentIndex() + 1);
  }
}

void TFrameCheckEDF::BtnPreviousClick() {
  if (CBAvailableSignals->currentIndex() > 0)
    CBAvailableSignals->setCurrentIndex(CBAvailableSignals->currentIndex() - 1);
}

// Brings the fields, the buttons and the chooser's own look in line with the current index.
// ShowFileInfo also calls it directly after filling the chooser.
void TFrameCheckEDF::CBAvailableSignalsChange() {
  const int Index = CBAvailableSignals->currentIndex();
  ShowSignal(Index);
  UpdateSignalButtons();
  // The closed chooser shows its entry in the entry's colours as well.
  QPalette Palette = QApplication::palette(CBAvailableSignals);
  if (Index >= 0) {
    const auto [Background, Text] = SignalEntryColours(Index);
    if (Background.isValid()) {
      for (const QPalette::ColorRole Role : {QPalette::Button, QPalette::Base}) Palette.setColor(Role, Background);
      for (const QPalette::ColorRole Role : {QPalette::ButtonText, QPalette::Text}) Palette.setColor(Role, Text);
    }
  }
  // The palette was started from the application's default, so setting it also removes the colour
  // of the signal shown before.
  CBAvailableSignals->setPalette(Palette);
}

// Both buttons stay off during a check and in an empty chooser. With three signals, index 0
// enables only Next, index 1 both and index 2 only Previous.
void TFrameCheckEDF::UpdateSignalButtons() {
  const int Index = CBAvailableSignals->currentIndex();
  BtnPrevious->setEnabled(!FBusy && Index > 0);
  BtnNext->setEnabled(!FBusy && Index >= 0 && Index + 1 < CBAvailableSignals->count());
}

void TFrameCheckEDF::cbHideTimeKeepingAnnotationsClick() {
  if (FBusy) return;
  if (auto* Plus = dynamic_cast<TEDFplusFileChecker*>(FChecker.get())) {
    Plus->SetHideTimeKeeping(cbHideTimeKeepingAnnotations->isChecked());
    FillAnnotationGrid();
  }
}

void TFrameCheckEDF::BtnSelectFontClick() {
  if (FBusy) return;
  // Starts the dialog from the font now in the grid; a cancelled dialog leaves that font as it is.
  DlgFont->setCurrentFont(SGAnnotations->font());
  if (DlgFont->exec() == QDialog::Accepted) SetAnnotationFont(DlgFont->selectedFont());
}

// Checks the current stream again from the beginning. With no file open, RunCheck only writes the
// no-file text anew.
void TFrameCheckEDF::ChangeCheckType() { RunCheck(); }

}  // namespace quorvel
