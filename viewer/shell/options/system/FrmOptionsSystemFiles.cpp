// The page "System/Files" and the separation's text form.
#include "viewer/shell/options/system/FrmOptionsSystemFiles.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "foundation/ExceptionGuard.h"
#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/controls/MaskEditFixed.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/shell/options/FrmOptions.h"

namespace quorvel {

// Shows and stores how far an opened recording's companion files are searched for, with the
// maximum separation held as seconds in the settings and as "ddd:hh:mm:ss" on screen. LoadControls
// turns stored texts into control states; CollectChanges compares these with the program layer and
// ApplyChanges writes them there, both only in administrator mode. SeparationText and
// SeparationSeconds convert between the two forms, and ZeroBlanks fills the places a user left
// open in the mask. Control signals, also those raised by code, arrive in the click handlers and
// EdtChange, while an event filter watches typing and focus in the separation edit.
std::string SeparationText(int64_t Seconds) {
  // The clamp keeps the days within three digits, so the text fits the mask's fixed places and the
  // buffer. For example 90061 gives 1 day, 1 hour, 1 minute and 1 second: "001:01:01:01".
  const int64_t S = std::clamp<int64_t>(Seconds, 0, MaxSeparationSeconds);
  char Text[32];
  std::snprintf(Text, sizeof Text, "%.3d:%.2d:%.2d:%.2d", static_cast<int>(S / 86400), static_cast<int>(S / 3600 % 24),
                static_cast<int>(S / 60 % 60), static_cast<int>(S % 60));
  return Text;
}

// Parts fill from the left, so a short text starts with the days: "1:30" means 1 day and 30 hours,
// 86400 + 108000 = 194400 seconds. Whatever follows a fourth ":" is ignored.
int64_t SeparationSeconds(const std::string& Text) {
  int64_t Parts[4] = {0, 0, 0, 0};
  size_t Start = 0;
  for (int64_t& Part : Parts) {
    // With no further ":" the search yields npos, which the minimum turns into the text's end, so
    // the last part runs up to there.
    const size_t End = std::min(Text.find(':', Start), Text.size());
    // After the last part Start is one past the text's size, where substr would throw; the
    // remaining parts then keep their 0. A Start equal to the size is allowed and gives an empty
    // part.
    if (Start <= Text.size()) Part = StrToInt64Def(Trim(Text.substr(Start, End - Start)), 0);
    Start = End + 1;
  }
  return Parts[0] * 86400 + Parts[1] * 3600 + Parts[2] * 60 + Parts[3];
}

std::string ZeroBlanks(const std::string& Text, int32_t Position) {
  std::string Result = Text;
  // The sign is tested before the cast, since a negative position would otherwise become a huge
  // unsigned number. A position past the end is cut to the length.
  const size_t Until = Position < 0 ? Result.size() : std::min<size_t>(static_cast<size_t>(Position), Result.size());
  // Characters are replaced one for one, so the length and the places of the ":" stay as they
  // were. "1__:00:00:00" with position 2 becomes "10_:00:00:00".
  for (size_t I = 0; I < Until; ++I) {
    if (Result[I] == '_' || Result[I] == ' ') Result[I] = '0';
  }
  return Result;
}

namespace {

// Text that does not parse as a boolean, such as that of a key without a value, gives Default,
// whatever the failed attempt left in Value.
bool FilesBoolOr(const std::string& Text, bool Default) {
  bool Value = Default;
  return TryStrToBool(Text, Value) ? Value : Default;
}

}  // namespace

TFrmOptionsSystemFiles::TFrmOptionsSystemFiles(TFrmOptions& Dialog) : TFrmOptionsFramework(Dialog) {
  TSSystemFiles = new QWidget;
  TSSystemFiles->setObjectName("TSSystemFiles");
  TSSystemFiles->setWindowTitle("Files");
  SetSheet(TSSystemFiles);
  // Returns the widget with its own type, so that creating, naming and assigning to the typed
  // member fit in one statement.
  const auto Named = [](auto* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
  };
  gbSequentialFiles = Named(new QGroupBox("Sequential files", TSSystemFiles), "gbSequentialFiles");
  cbSeqSearchEnabled = Named(new QCheckBox("Search for sequential files"), "cbSeqSearchEnabled");
  // Holds the controls that matter only while the search is on; disabling this panel disables them
  // together, and the search check box stays outside so that it can be switched on again.
  pnlSeqFilesSettings = Named(new QWidget, "pnlSeqFilesSettings");
  lblSequentialFilesMinLeadCharacters =
      Named(new QLabel("Minimum number of equal leading characters:"), "lblSequentialFilesMinLeadCharacters");
  edtSeqMinNrChar = Named(new QSpinBox, "edtSeqMinNrChar");
  lblSeqMaxTimeDifference = Named(new QLabel("Maximum separation (ddd:hh:mm:ss):"), "lblSeqMaxTimeDifference");
  edtInterRecDuration = Named(new TMaskEditFixed, "edtInterRecDuration");
  // Escaped separators: the parts are split at ":" whatever the locale's time separator.
  edtInterRecDuration->SetEditMask("999\\:99\\:99\\:99;1;_");
  cbSequentialFilesSearchSubDirs = Named(new QCheckBox("Search in sub folders"), "cbSequentialFilesSearchSubDirs");
  auto* Seq = new QGridLayout(pnlSeqFilesSettings);
  Seq->setContentsMargins(20, 0, 0, 0);
  Seq->addWidget(lblSequentialFilesMinLeadCharacters, 0, 0);
  Seq->addWidget(edtSeqMinNrChar, 0, 1);
  Seq->addWidget(lblSeqMaxTimeDifference, 1, 0);
  Seq->addWidget(edtInterRecDuration, 1, 1);
  Seq->addWidget(cbSequentialFilesSearchSubDirs, 2, 0, 1, 2);
  Seq->setColumnStretch(2, 1);
  auto* SeqGroup = new QVBoxLayout(gbSequentialFiles);
  SeqGroup->addWidget(cbSeqSearchEnabled);
  SeqGroup->addWidget(pnlSeqFilesSettings);

  gbVideoFiles = Named(new QGroupBox("Video files", TSSystemFiles), "gbVideoFiles");
  cbVideoSearchEnabled = Named(new QCheckBox("Search for video files"), "cbVideoSearchEnabled");
  pnlVideoFileSettings = Named(new QWidget, "pnlVideoFileSettings");
  lblVideoFilesMinLeadCharacters =
      Named(new QLabel("Minimum number of equal leading characters:"), "lblVideoFilesMinLeadCharacters");
  edtVideoMinNrChar = Named(new QSpinBox, "edtVideoMinNrChar");
  for (QSpinBox* Spin : {edtSeqMinNrChar, edtVideoMinNrChar}) {
    // The spin box forces values set by code into this range too, so a stored 300 is shown as 255.
    Spin->setRange(0, 255);
    Spin->setFixedWidth(70);
  }
  edtInterRecDuration->setFixedWidth(110);
  auto* Video = new QGridLayout(pnlVideoFileSettings);
  Video->setContentsMargins(20, 0, 0, 0);
  Video->addWidget(lblVideoFilesMinLeadCharacters, 0, 0);
  Video->addWidget(edtVideoMinNrChar, 0, 1);
  Video->setColumnStretch(2, 1);
  auto* VideoGroup = new QVBoxLayout(gbVideoFiles);
  VideoGroup->addWidget(cbVideoSearchEnabled);
  VideoGroup->addWidget(pnlVideoFileSettings);

  auto* Sheet = new QVBoxLayout(TSSystemFiles);
  Sheet->addWidget(gbSequentialFiles);
  Sheet->addWidget(gbVideoFiles);
  Sheet->addStretch(1);

  // The signal toggled also fires when code changes the box, so the panel follows a load as well
  // as a click.
  connect(cbSeqSearchEnabled, &QCheckBox::toggled, this,
          Guarded("TFrmOptionsSystemFiles", "cbSeqSearchEnabledClick", [this] { cbSeqSearchEnabledClick(); }));
  connect(cbVideoSearchEnabled, &QCheckBox::toggled, this,
          Guarded("TFrmOptionsSystemFiles", "cbVideoSearchEnabledClick", [this] { cbVideoSearchEnabledClick(); }));
  connect(cbSequentialFilesSearchSubDirs, &QCheckBox::toggled, this,
          Guarded("TFrmOptionsSystemFiles", "EdtChange", [this] { EdtChange(cbSequentialFilesSearchSubDirs); }));
  for (QSpinBox* Spin : {edtSeqMinNrChar, edtVideoMinNrChar})
    connect(Spin, &QSpinBox::valueChanged, this,
            Guarded("TFrmOptionsSystemFiles", "EdtChange", [this, Spin] { EdtChange(Spin); }));
  connect(edtInterRecDuration, &QLineEdit::textChanged, this,
          Guarded("TFrmOptionsSystemFiles", "EdtChange", [this] { EdtChange(edtInterRecDuration); }));
  // Digit releases and the loss of focus are seen through eventFilter, so the edit class needs no
  // handlers of its own for them.
  edtInterRecDuration->installEventFilter(this);
}

void TFrmOptionsSystemFiles::InitializePage() {
  TFrmOptionsFramework::InitializePage();
  OptionsDialog()->RegisterOptionSheet(TSSystemFiles, "System/Files", rdAlways);
}

// The same six ids appear in LoadControls, CollectChanges and ApplyChanges; a setting added to the
// page has to be added to all four.
TQuorvelKeyValueIds TFrmOptionsSystemFiles::GetEditedSettings() const {
  TQuorvelKeyValueIds Ids;
  for (TQuorvelKeyValueId Id :
       {kvSequentialFileSearchEnabled, kvSequentialFileSearchMinCharacters, kvSequentialFileSearchMaxSeparation,
        kvSequentialFileSearchSubdirectories, kvVideoFileSearchEnabled, kvVideoFileSearchMinCharacters})
    Ids.Include(Id);
  return Ids;
}

// The events are only observed: each one goes on to the base class, whose result is returned.
bool TFrmOptionsSystemFiles::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == edtInterRecDuration) {
    // By the release, the key press has already put the digit into the text and moved the caret.
    // Other keys are passed over, so that deleting with Backspace does not fill the places with
    // zeros.
    if (Event->type() == QEvent::KeyRelease) {
      const auto* Key = static_cast<QKeyEvent*>(Event);
      if (Key->key() >= Qt::Key_0 && Key->key() <= Qt::Key_9)
        GuardCall("TFrmOptionsSystemFiles", "edtInterRecDurationKeyUp", [this] { edtInterRecDurationKeyUp(); });
    } else if (Event->type() == QEvent::FocusOut) {
      GuardCall("TFrmOptionsSystemFiles", "edtInterRecDurationExit", [this] { edtInterRecDurationExit(); });
    }
  }
  return TFrmOptionsFramework::eventFilter(Watched, Event);
}

// A 5 typed in the third place of a blank edit gives "__5:__:__:__", which becomes "005:__:__:__";
// the places after the caret stay open for further typing.
void TFrmOptionsSystemFiles::edtInterRecDurationKeyUp() {
  const int Caret = edtInterRecDuration->cursorPosition();
  const std::string Text = edtInterRecDuration->EditText();
  const std::string Zeroed = ZeroBlanks(Text, Caret);
  if (Zeroed == Text) return;
  edtInterRecDuration->SetEditText(Zeroed);
  // Setting the text can move the caret, so it is put back where typing left it. The position is
  // still valid because the length has not changed.
  edtInterRecDuration->setCursorPosition(Caret);
}

void TFrmOptionsSystemFiles::edtInterRecDurationExit() {
  const std::string Text = edtInterRecDuration->EditText();
  // Without this, days left as "1__" would not be a number and would count 0; filled, they read
  // "100".
  const std::string Zeroed = ZeroBlanks(Text, -1);
  if (Zeroed != Text) edtInterRecDuration->SetEditText(Zeroed);
}

// CollectChanges and ApplyChanges both read the edit through this, so they compare and write the
// same number. Hours of 99 are accepted: "000:99:00:00" gives 356400, which SeparationText would
// show as "004:03:00:00".
int64_t TFrmOptionsSystemFiles::Separation() const { return SeparationSeconds(edtInterRecDuration->EditText()); }

void TFrmOptionsSystemFiles::LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) {
  // Leaves before BeginLoad, so that each BeginLoad is matched by an EndLoad. A null Sheet loads
  // the page too; another page's sheet does not.
  if (Settings() == nullptr || (Sheet != nullptr && Sheet != TSSystemFiles)) return;
  BeginLoad();
  // A missing value is read as empty text, and each control then applies its own fallback:
  // searches on, 10 characters, 600 seconds ("000:00:10:00"), no sub folders.
  const auto Text = [this, Mask](TQuorvelKeyValueId Id) { return Settings()->GetValue(Id, Mask, ""); };
  cbSeqSearchEnabled->setChecked(FilesBoolOr(Text(kvSequentialFileSearchEnabled), true));
  edtSeqMinNrChar->setValue(static_cast<int>(StrToInt64Def(Text(kvSequentialFileSearchMinCharacters), 10)));
  edtInterRecDuration->SetEditText(SeparationText(StrToInt64Def(Text(kvSequentialFileSearchMaxSeparation), 600)));
  cbSequentialFilesSearchSubDirs->setChecked(FilesBoolOr(Text(kvSequentialFileSearchSubdirectories), false));
  cbVideoSearchEnabled->setChecked(FilesBoolOr(Text(kvVideoFileSearchEnabled), true));
  edtVideoMinNrChar->setValue(static_cast<int>(StrToInt64Def(Text(kvVideoFileSearchMinCharacters), 10)));
  // Set here as well because toggled is not emitted when a box already has the loaded state, and
  // the click handler would then not run.
  pnlSeqFilesSettings->setEnabled(cbSeqSearchEnabled->isChecked());
  pnlVideoFileSettings->setEnabled(cbVideoSearchEnabled->isChecked());
  EndLoad();
}

// Empties the controls instead of showing the fallbacks of LoadControls: boxes off, numbers 0, no
// separation.
void TFrmOptionsSystemFiles::ClearControls() {
  BeginLoad();
  for (QCheckBox* Box : {cbSeqSearchEnabled, cbSequentialFilesSearchSubDirs, cbVideoSearchEnabled})
    Box->setChecked(false);
  edtSeqMinNrChar->setValue(0);
  edtVideoMinNrChar->setValue(0);
  edtInterRecDuration->SetEditText("");
  EndLoad();
}

// Has to list the same controls and ids as ApplyChanges, or a change would be marked without being
// written, or the reverse.
void TFrmOptionsSystemFiles::CollectChanges() {
  if (Settings() == nullptr || !IsAdminMode()) return;
  MarkIfChangedBool(cbSeqSearchEnabled->isChecked(), kvSequentialFileSearchEnabled, "", slProgram);
  MarkIfChangedInt(edtSeqMinNrChar->value(), kvSequentialFileSearchMinCharacters, "", slProgram);
  MarkIfChangedInt(Separation(), kvSequentialFileSearchMaxSeparation, "", slProgram);
  MarkIfChangedBool(cbSequentialFilesSearchSubDirs->isChecked(), kvSequentialFileSearchSubdirectories, "", slProgram);
  MarkIfChangedBool(cbVideoSearchEnabled->isChecked(), kvVideoFileSearchEnabled, "", slProgram);
  MarkIfChangedInt(edtVideoMinNrChar->value(), kvVideoFileSearchMinCharacters, "", slProgram);
}

void TFrmOptionsSystemFiles::ApplyChanges() {
  if (Settings() == nullptr || !IsAdminMode()) return;
  WriteBoolIfChanged(cbSeqSearchEnabled->isChecked(), kvSequentialFileSearchEnabled, slProgram);
  WriteIntIfChanged(edtSeqMinNrChar->value(), kvSequentialFileSearchMinCharacters, slProgram);
  WriteIntIfChanged(Separation(), kvSequentialFileSearchMaxSeparation, slProgram);
  WriteBoolIfChanged(cbSequentialFilesSearchSubDirs->isChecked(), kvSequentialFileSearchSubdirectories, slProgram);
  WriteBoolIfChanged(cbVideoSearchEnabled->isChecked(), kvVideoFileSearchEnabled, slProgram);
  WriteIntIfChanged(edtVideoMinNrChar->value(), kvVideoFileSearchMinCharacters, slProgram);
}

// Sets only each control's own state. Qt keeps a child of a disabled panel disabled, so the
// settings below a search that is off stay locked for the administrator too.
void TFrmOptionsSystemFiles::UpdateEditRights() {
  const bool Admin = IsAdminMode();
  for (QWidget* Control :
       std::initializer_list<QWidget*>{cbSeqSearchEnabled, edtSeqMinNrChar, edtInterRecDuration,
                                       cbSequentialFilesSearchSubDirs, cbVideoSearchEnabled, edtVideoMinNrChar})
    Control->setEnabled(Admin);
}

void TFrmOptionsSystemFiles::cbSeqSearchEnabledClick() {
  pnlSeqFilesSettings->setEnabled(cbSeqSearchEnabled->isChecked());
  NotifyChanged();
}

void TFrmOptionsSystemFiles::cbVideoSearchEnabledClick() {
  pnlVideoFileSettings->setEnabled(cbVideoSearchEnabled->isChecked());
  NotifyChanged();
}

// The two search check boxes are not in the list, since their own handlers call NotifyChanged
// directly.
void TFrmOptionsSystemFiles::EdtChange(QObject* Sender) {
  if (!IsAdminMode()) return;
  for (QObject* Control : std::initializer_list<QObject*>{edtSeqMinNrChar, edtInterRecDuration,
                                                          cbSequentialFilesSearchSubDirs, edtVideoMinNrChar})
    NotifyIfSender(Sender, Control);
}

}  // namespace quorvel
