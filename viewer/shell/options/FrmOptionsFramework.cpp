// The option pages' protocol and the services of the concrete pages.
#include "viewer/shell/options/FrmOptionsFramework.h"

#include <QLineEdit>
#include <QWidget>

#include <climits>
#include <filesystem>

#include "foundation/NumberFormat.h"
#include "foundation/Paths.h"
#include "foundation/mru/MRUListSettingsStorage.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/shell/options/FrmFoldernameEditor.h"
#include "viewer/shell/options/FrmOptions.h"

namespace quorvel {

namespace {

QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

// The layer Layer and the layers below it.
TSettingsLayerMask LayersUpTo(TSettingsLayer Layer) { return static_cast<TSettingsLayerMask>((Layer << 1) - 1); }

// Compares by meaning, not by text. Stored text that is not a boolean counts as equal to Value:
// the second assignment ensures that even if the failed parse touched StoredValue.
bool BoolDiffers(const std::string& Stored, bool Value) {
  bool StoredValue = Value;
  if (!TryStrToBool(Stored, StoredValue)) StoredValue = Value;
  return StoredValue != Value;
}

// Value doubles as the parse default, so unreadable text counts as no change: with Value 5, a
// stored "x" gives 5 and false, a stored "12" gives true.
bool IntDiffers(const std::string& Stored, int64_t Value) { return StrToInt64Def(Stored, Value) != Value; }

}  // namespace

// ---- TCustomFrmOptionsFramework ----

TCustomFrmOptionsFramework::TCustomFrmOptionsFramework(TFrmOptions& Dialog)
    : TOnDestroyListener(this), FDialog(Dialog) {}

// A sheet with a parent is left to Qt, which deletes children with their parent. The dialog's
// members go before its widget base deletes those children, so FSheet can still be asked for its
// parent here.
TCustomFrmOptionsFramework::~TCustomFrmOptionsFramework() {
  ReleaseOnDestroy();
  // A sheet that never reached the dialog's stack is the page's own.
  if (FSheet != nullptr && FSheet->parent() == nullptr) delete FSheet;
}

// The default for pages with nothing to check; null makes ValidatePage accept the page.
QWidget* TCustomFrmOptionsFramework::FindInvalidSheet() { return nullptr; }

void TCustomFrmOptionsFramework::DiscardChanges() {}

// Silent before InitializePage and after FinalizePage, when the event does not exist, and while
// controls are being loaded, so that filling them does not pass for a user's edit.
void TCustomFrmOptionsFramework::NotifyChanged() {
  if (FPageChanged != nullptr && !IsLoading()) FPageChanged->FireWithSender(this);
}

// Valid is shared by the pages answering the query. Once one has set it to false, later pages skip
// their check, so they neither add messages nor pull the view away from the first faulty sheet.
void TCustomFrmOptionsFramework::ValidatePage(bool& Valid) {
  if (!Valid) return;
  QWidget* Invalid = FindInvalidSheet();
  Valid = Invalid == nullptr;
  if (Invalid != nullptr) FDialog.ShowSheet(Invalid);
}

void TCustomFrmOptionsFramework::InitializePage() {
  FPageChanged = std::make_unique<TMultiCastNotify>(this);
  FSettings = FDialog.RealSettings();
  FDialog.OnDiscardChanges.Add(this, &TCustomFrmOptionsFramework::HandleDiscardChanges);
  FDialog.OnQueryChanged.Add(this, &TCustomFrmOptionsFramework::HandleQueryChanged);
  FDialog.OnQueryValid.Add(this, &TCustomFrmOptionsFramework::HandleQueryValid);
  FDialog.OnQueryCanLeave.Add(this, &TCustomFrmOptionsFramework::HandleQueryCanLeave);
  FDialog.OnSettingsReplaced.Add(this, &TCustomFrmOptionsFramework::HandleSettingsReplaced);
  FDialog.OnResetDefaults.Add(this, &TCustomFrmOptionsFramework::ResetDefaults);
  FDialog.OnApply.Add(this, &TCustomFrmOptionsFramework::HandleApply);
  FDialog.OnAdminModeChanged.Add(this, &TCustomFrmOptionsFramework::HandleAdminModeChanged);
  // Gives the controls a defined starting state: the defaults, or cleared controls while the
  // dialog has no settings. The null sheet also means that no change is reported.
  ResetDefaults(nullptr, nullptr);
}

void TCustomFrmOptionsFramework::FinalizePage() { FPageChanged.reset(); }

bool TCustomFrmOptionsFramework::GetPendingValue(TQuorvelKeyValueId, std::string&) const { return false; }

void TCustomFrmOptionsFramework::Reload() {
  BeginLoad();
  if (FSettings == nullptr) {
    ClearControls();
  } else {
    LoadControls(ReadMask(), nullptr);
  }
  EndLoad();
}

// Changes controls only; the defaults reach the settings when the page is applied. The dialog's
// event reaches every subscribed page, but only the owner of Sheet reports a change, and it does
// so after EndLoad because NotifyChanged is mute during loading.
void TCustomFrmOptionsFramework::ResetDefaults(TObject*, QWidget* Sheet) {
  BeginLoad();
  if (FSettings != nullptr) {
    LoadControls(slDefaults, Sheet);
  } else {
    ClearControls();
  }
  EndLoad();
  AfterLoad();
  // The controls of the reset sheet changed under the user's eyes: the dialog hears of it.
  if (Sheet != nullptr && Sheet == FSheet) NotifyChanged();
}

void TCustomFrmOptionsFramework::AdminModeChanged() {
  Reload();
  UpdateEditRights();
}

void TCustomFrmOptionsFramework::SettingsReplaced() {
  Reload();
  AfterLoad();
}

// The same pointer is no reason to reload. When the contents behind it were exchanged,
// SettingsReplaced must be used instead.
void TCustomFrmOptionsFramework::SetSettings(TQuorvelSettingsINIStorage* Settings) {
  if (Settings == FSettings) return;
  FSettings = Settings;
  Reload();
  UpdateEditRights();
}

bool TCustomFrmOptionsFramework::IsAdminMode() const { return FDialog.IsAdminMode(); }

TErrorMessage* TCustomFrmOptionsFramework::Errors() const { return &FDialog.Errors(); }

void TCustomFrmOptionsFramework::HandleDiscardChanges(TObject*) { DiscardChanges(); }

// The set is rebuilt from nothing, so an edit the user has taken back no longer counts. It is
// collected even if an earlier page already answered true, and the "or" keeps that answer.
void TCustomFrmOptionsFramework::HandleQueryChanged(TObject*, bool& Changed) {
  FChanged.Clear();
  CollectChanges();
  Changed = Changed || !FChanged.Empty();
}

void TCustomFrmOptionsFramework::HandleQueryValid(TObject*, bool& Valid) { ValidatePage(Valid); }

void TCustomFrmOptionsFramework::HandleQueryCanLeave(TObject*, bool& Allowed) { CanLeavePage(Allowed); }

void TCustomFrmOptionsFramework::HandleSettingsReplaced(TObject*) { SettingsReplaced(); }

void TCustomFrmOptionsFramework::HandleApply(TObject*) {
  ApplyChanges();
  // Cleared only after ApplyChanges, which may still need the set to know what to write.
  FChanged.Clear();
}

void TCustomFrmOptionsFramework::HandleAdminModeChanged(TObject*) { AdminModeChanged(); }

// ---- TFrmOptionsFramework ----

std::string TFrmOptionsFramework::StoredText(TQuorvelKeyValueId Id, const std::string& Key,
                                             TSettingsLayerMask Mask) const {
  // Stays empty when the lookup supplies nothing; the result of TryGetValue is not passed on. A
  // non-empty Key takes precedence over Id.
  std::string Value;
  if (Key.empty()) {
    Settings()->TryGetValue(Id, Value, Mask);
  } else {
    Settings()->ReadString(Key, Value, Mask);
  }
  return Value;
}

// An id outside the known keys is dropped, so a value compared through Key alone can be reported
// as changed by the MarkIfChanged methods without entering the set.
void TFrmOptionsFramework::Mark(TQuorvelKeyValueId Id) {
  if (IsQuorvelKeyValueId(Id)) ChangedSet().Include(Id);
}

// Only ever adds to the set; HandleQueryChanged does the clearing. A stored "True" with Value
// false marks Id and returns true. Without settings nothing counts as changed.
bool TFrmOptionsFramework::MarkIfChangedBool(bool Value, TQuorvelKeyValueId Id, const std::string& Key,
                                             TSettingsLayerMask Mask) {
  if (Settings() == nullptr || !BoolDiffers(StoredText(Id, Key, Mask), Value)) return false;
  Mark(Id);
  return true;
}

bool TFrmOptionsFramework::MarkIfChangedInt(int64_t Value, TQuorvelKeyValueId Id, const std::string& Key,
                                            TSettingsLayerMask Mask) {
  if (Settings() == nullptr || !IntDiffers(StoredText(Id, Key, Mask), Value)) return false;
  Mark(Id);
  return true;
}

// The comparison is exact: a difference in case or a trailing blank is a change.
bool TFrmOptionsFramework::MarkIfChangedString(const std::string& Value, TQuorvelKeyValueId Id, const std::string& Key,
                                               TSettingsLayerMask Mask) {
  if (Settings() == nullptr || StoredText(Id, Key, Mask) == Value) return false;
  Mark(Id);
  return true;
}

// True also means that nothing had to be written; false comes only from a failed SetValue. The
// comparison covers Layer and those below it: for a layer bit of 4, (4 << 1) - 1 = 7 takes bits 1,
// 2 and 4. A value already inherited from below is therefore not copied into Layer, and a higher
// layer cannot hide a difference.
bool TFrmOptionsFramework::WriteBoolIfChanged(bool Value, TQuorvelKeyValueId Id, TSettingsLayer Layer) {
  if (Settings() == nullptr || !BoolDiffers(StoredText(Id, "", LayersUpTo(Layer)), Value)) return true;
  return Settings()->SetValue(Id, Value ? "True" : "False", Layer);
}

bool TFrmOptionsFramework::WriteIntIfChanged(int64_t Value, TQuorvelKeyValueId Id, TSettingsLayer Layer) {
  if (Settings() == nullptr || !IntDiffers(StoredText(Id, "", LayersUpTo(Layer)), Value)) return true;
  return Settings()->SetValue(Id, IntToStr(Value), Layer);
}

bool TFrmOptionsFramework::WriteStringIfChanged(const std::string& Value, TQuorvelKeyValueId Id, TSettingsLayer Layer) {
  if (Settings() == nullptr || StoredText(Id, "", LayersUpTo(Layer)) == Value) return true;
  return Settings()->SetValue(Id, Value, Layer);
}

void TFrmOptionsFramework::BindMRUStorage(TMRUListSettingsStorage& Storage, TQuorvelSettingsINIStorage* Settings,
                                          TQuorvelKeyValueId Id) {
  Storage.SetStorage(Settings);
  // Without settings the storage is only detached; section and identifier keep their previous
  // values.
  if (Settings == nullptr) return;
  Storage.SetSection(Settings->GetKeySection(Id, true));
  Storage.SetIdentifier(Settings->GetKeyName(Id));
}

// The folder need not exist. An existing one is accepted at once; otherwise the expanded text must
// start with "/" and pass IsValidPath, so a missing "/new/dir" can pass while a missing "new/dir"
// fails. The error code overload keeps file system errors from throwing.
bool TFrmOptionsFramework::IsValidDirectoryName(const std::string& Text) {
  const std::string Expanded = ExpandPath(Text);
  if (Expanded.empty() || Expanded.size() > PATH_MAX) return false;
  std::error_code Ec;
  if (std::filesystem::is_directory(Expanded, Ec)) return true;
  return Expanded[0] == '/' && IsValidPath(Expanded);
}

// Made to be called for one edit after another with the same SheetInError: the first fault ends
// the checks. Disabled and hidden edits are exempt. isHidden is true only for an edit hidden
// itself, so edits on a stack page not currently shown are still checked.
void TFrmOptionsFramework::CheckDirectoryName(QWidget* Sheet, QLineEdit* Edit, QWidget*& SheetInError) {
  if (SheetInError != nullptr || Edit == nullptr || !Edit->isEnabled() || Edit->isHidden()) return;
  if (IsValidDirectoryName(Edit->text().toStdString())) return;
  Errors()->Add("Invalid directory name");
  // The sheet comes first, since an edit on a page that is not showing cannot take the focus at
  // once.
  OptionsDialog()->ShowSheet(Sheet);
  Edit->setFocus();
  SheetInError = Sheet;
}

std::string TFrmOptionsFramework::ExpandedEditPath(const QLineEdit* Edit, const std::string& FileName) {
  std::string Path = ExpandPath(Edit->text().toStdString());
  if (!FileName.empty()) Path = PathJoin(Path, FileName);
  return Path;
}

void TFrmOptionsFramework::UpdatePathHint(QLineEdit* Edit, const std::string& FileName) {
  Edit->setToolTip(Q(ExpandedEditPath(Edit, FileName)));
}

// Lets one handler serve several edits: each call reacts only to its own edit, or to the page
// itself as sender, which refreshes them all. During loading the hint is still updated while
// NotifyChanged stays quiet.
void TFrmOptionsFramework::PathEditChanged(QObject* Sender, QLineEdit* Edit, const std::string& FileName) {
  if (Sender != Edit && Sender != this) return;
  UpdatePathHint(Edit, FileName);
  NotifyChanged();
}

void TFrmOptionsFramework::NotifyIfSender(QObject* Sender, QObject* Control) {
  if (Sender == Control) NotifyChanged();
}

// The dialog starts from the expanded path, but the edit keeps its text unless a file is chosen.
void TFrmOptionsFramework::BrowseFile(QLineEdit* Edit, const std::string& Filter) {
  std::string Chosen;
  const auto& Choose = OptionsDialog()->ChooseFile;
  if (Choose && Choose(Filter, ExpandPath(Edit->text().toStdString()), Chosen)) Edit->setText(Q(Chosen));
}

// Unlike BrowseFile, this hands over the text unexpanded, so placeholders in it can be edited as
// such. The editor keeps its own folder chooser when the dialog has none, and the edit changes
// only on acceptance.
void TFrmOptionsFramework::EditFolderName(QLineEdit* Edit, const std::string& Default) {
  TFrmFoldernameEditor Editor(OptionsDialog());
  if (OptionsDialog()->ChooseFolder) Editor.ChooseFolder = OptionsDialog()->ChooseFolder;
  Editor.SetFolderName(Edit->text().toStdString());
  Editor.SetDefault(Default);
  if (OptionsDialog()->ExecDialog(Editor) == QDialog::Accepted) Edit->setText(Q(Editor.GetFolderName()));
}

}  // namespace quorvel
