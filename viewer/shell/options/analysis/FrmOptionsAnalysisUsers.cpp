// The page "Analysis/Users".
#include "viewer/shell/options/analysis/FrmOptionsAnalysisUsers.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/accounts/ManualAnalysisUserList.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/shell/options/FrmOptions.h"
#include "viewer/shell/options/analysis/FrmEditManualAnalysisScorer.h"

namespace quorvel {

namespace {

// Shows the scorer accounts and edits them in FUsers, a working copy that lives from
// InitializePage to FinalizePage. SetSettings fills the copy from the program layer, FillList
// lists its names, and LBUsersClick shows the selected account and sets the buttons. Adding,
// modifying and removing change only the copy; ApplyChanges writes it back, and only in
// administrator mode. Accounts are found again by name rather than by list row, and FillList keeps
// the list silent, so its callers follow it with LBUsersClick.
QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

}  // namespace

TFrmOptionsAnalysisUsers::TFrmOptionsAnalysisUsers(TFrmOptions& Dialog) : TFrmOptionsFramework(Dialog) {
  TSUsers = new QWidget;
  TSUsers->setObjectName("TSUsers");
  TSUsers->setWindowTitle("Manual analysis scorers");
  SetSheet(TSUsers);
  // Returns the pointer with its own type, so a widget can be created, named and assigned to its
  // member in one expression.
  const auto Named = [](auto* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
  };
  GBScorers = Named(new QGroupBox("Scorers", TSUsers), "GBScorers");
  PnlUsers = Named(new QWidget(GBScorers), "PnlUsers");
  LBUsers = Named(new QListWidget(PnlUsers), "LBUsers");
  PnlButtons = Named(new QWidget(PnlUsers), "PnlButtons");
  BtnAddUser = Named(new QPushButton("Add...", PnlButtons), "BtnAddUser");
  BtnModifyUser = Named(new QPushButton("Modify...", PnlButtons), "BtnModifyUser");
  BtnRemoveUser = Named(new QPushButton("Remove", PnlButtons), "BtnRemoveUser");
  auto* Buttons = new QVBoxLayout(PnlButtons);
  Buttons->setContentsMargins(0, 0, 0, 0);
  Buttons->addWidget(BtnAddUser);
  Buttons->addWidget(BtnModifyUser);
  Buttons->addWidget(BtnRemoveUser);
  Buttons->addStretch(1);
  auto* Users = new QHBoxLayout(PnlUsers);
  Users->setContentsMargins(0, 0, 0, 0);
  Users->addWidget(LBUsers, 1);
  Users->addWidget(PnlButtons);
  (new QVBoxLayout(GBScorers))->addWidget(PnlUsers);

  GBUserDetails = Named(new QGroupBox("Scorer details", TSUsers), "GBUserDetails");
  PnlUserDetails = Named(new QWidget(GBUserDetails), "PnlUserDetails");
  auto* Details = new QGridLayout(PnlUserDetails);
  Details->setContentsMargins(0, 0, 0, 0);
  int Line = 0;
  // Label and Edit are references to the page's pointer members, which are filled here. Line is
  // shared between the calls and moves each pair one grid row down. The fields are read-only,
  // since accounts are changed in the editor dialog alone.
  const auto Detail = [&](QLabel*& Label, const char* LabelName, const char* Caption, QLineEdit*& Edit,
                          const char* EditName) {
    Label = Named(new QLabel(Caption, PnlUserDetails), LabelName);
    Edit = Named(new QLineEdit(PnlUserDetails), EditName);
    Edit->setReadOnly(true);
    Details->addWidget(Label, Line, 0);
    Details->addWidget(Edit, Line, 1);
    ++Line;
  };
  Detail(LblScorerUserName, "LblScorerUserName", "Username:", EdtUserName, "EdtUserName");
  Detail(LblScorerName, "LblScorerName", "Full name:", EdtFullName, "EdtFullName");
  Detail(LblScorerPassword, "LblScorerPassword", "Password:", EdtPassword, "EdtPassword");
  Detail(LblFilenameExtension, "LblFilenameExtension", "File extension:", EdtFileExt, "EdtFileExt");
  EdtPassword->setEchoMode(QLineEdit::Password);
  (new QVBoxLayout(GBUserDetails))->addWidget(PnlUserDetails);

  auto* Sheet = new QVBoxLayout(TSUsers);
  Sheet->addWidget(GBScorers, 1);
  Sheet->addWidget(GBUserDetails);

  connect(BtnAddUser, &QPushButton::clicked, this,
          Guarded("TFrmOptionsAnalysisUsers", "BtnAddUserClick", [this] { BtnAddUserClick(); }));
  connect(BtnModifyUser, &QPushButton::clicked, this,
          Guarded("TFrmOptionsAnalysisUsers", "BtnModifyUserClick", [this] { BtnModifyUserClick(); }));
  connect(BtnRemoveUser, &QPushButton::clicked, this,
          Guarded("TFrmOptionsAnalysisUsers", "BtnRemoveUserClick", [this] { BtnRemoveUserClick(); }));
  // Follows the current row rather than mouse clicks, so moving through the list by keyboard
  // updates the details too.
  connect(LBUsers, &QListWidget::currentRowChanged, this,
          Guarded("TFrmOptionsAnalysisUsers", "LBUsersClick", [this] { LBUsersClick(); }));
  connect(LBUsers, &QListWidget::itemDoubleClicked, this,
          Guarded("TFrmOptionsAnalysisUsers", "BtnModifyUserClick", [this] {
            // A double click reaches the list even while the button is disabled, so the button's
            // state is asked here to keep the same rule for both ways in.
            if (BtnModifyUser->isEnabled()) BtnModifyUserClick();
          }));
}

// Defined here, where TManualAnalysisUserList is a complete type; the header only declares it, and
// the unique_ptr could not delete it there.
TFrmOptionsAnalysisUsers::~TFrmOptionsAnalysisUsers() = default;

void TFrmOptionsAnalysisUsers::InitializePage() {
  // Created before the base runs, because the page's methods take a null FUsers as having no
  // accounts.
  FUsers = std::make_unique<TManualAnalysisUserList>();
  TFrmOptionsFramework::InitializePage();
  OptionsDialog()->RegisterOptionSheet(TSUsers, "Analysis/Users", 0);
}

void TFrmOptionsAnalysisUsers::FinalizePage() {
  FUsers.reset();
  TFrmOptionsFramework::FinalizePage();
}

void TFrmOptionsAnalysisUsers::SetSettings(TQuorvelSettingsINIStorage* NewSettings) {
  // The accounts are read before the base reloads the controls, so that the list shows them.
  if (FUsers != nullptr && NewSettings != Settings()) {
    // A new list drops all edits not yet applied. When the same store is passed again this branch
    // is skipped and the edits stay. With a null store the new list is left without loading.
    FUsers = std::make_unique<TManualAnalysisUserList>();
    FUsers->SetSettingsStore(NewSettings);
    if (NewSettings != nullptr) FUsers->Load(slProgram);
  }
  TFrmOptionsFramework::SetSettings(NewSettings);
}

TQuorvelKeyValueIds TFrmOptionsAnalysisUsers::GetEditedSettings() const {
  TQuorvelKeyValueIds Ids;
  Ids.Include(kvManualAnalysisUsers);
  return Ids;
}

std::string TFrmOptionsAnalysisUsers::SelectedName() const {
  const QListWidgetItem* Item = LBUsers->currentItem();
  // A list can have a current item that is not selected; this counts as no selection, and the
  // empty name stands for both cases.
  return Item == nullptr || !Item->isSelected() ? std::string() : Item->text().toStdString();
}

void TFrmOptionsAnalysisUsers::FillList(const std::string& Selected) {
  // Clearing the list and setting the current row would each run LBUsersClick on a half-filled
  // list, so signals are held back until the fill is done.
  LBUsers->blockSignals(true);
  LBUsers->clear();
  if (FUsers != nullptr) {
    for (int32_t I = 0; I < FUsers->Count(); ++I) {
      LBUsers->addItem(Q(FUsers->GetUser(I).Name()));
      if (!Selected.empty() && SameText(FUsers->GetUser(I).Name(), Selected)) LBUsers->setCurrentRow(I);
    }
  }
  LBUsers->blockSignals(false);
}

void TFrmOptionsAnalysisUsers::LoadControls(TSettingsLayerMask, QWidget* Sheet) {
  if (Sheet != nullptr && Sheet != TSUsers) return;
  // Refills from FUsers and not from the settings, which is why the mask is unused and edits not
  // yet applied survive a reload. The selected name is read before FillList clears the list.
  FillList(SelectedName());
  LBUsersClick();
}

void TFrmOptionsAnalysisUsers::ClearControls() {
  // Empties the widgets only. FUsers keeps its accounts, and the next LoadControls lists them
  // again.
  LBUsers->blockSignals(true);
  LBUsers->clear();
  LBUsers->blockSignals(false);
  for (QLineEdit* Edit : {EdtUserName, EdtFullName, EdtPassword, EdtFileExt}) Edit->clear();
}

void TFrmOptionsAnalysisUsers::LBUsersClick() {
  const std::string Name = SelectedName();
  // Index -1 covers no selection, no account list and a name that is not found; all of them end
  // with empty details and both buttons disabled.
  const int32_t Index = Name.empty() || FUsers == nullptr ? -1 : FUsers->IndexOfName(Name);
  if (Index < 0) {
    for (QLineEdit* Edit : {EdtUserName, EdtFullName, EdtPassword, EdtFileExt}) Edit->clear();
    BtnModifyUser->setEnabled(false);
    BtnRemoveUser->setEnabled(false);
    return;
  }
  const TManualAnalysisUser& User = FUsers->GetUser(Index);
  EdtUserName->setText(Q(User.Name()));
  EdtFullName->setText(Q(User.FullName()));
  EdtFileExt->setText(Q(User.FileExt()));
  // The field gets a fixed placeholder for every account, so neither the password nor its digest
  // is put into the widget.
  EdtPassword->setText(TFrmEditManualAnalysisScorer::PasswordPlaceholder);
  BtnModifyUser->setEnabled(IsAdminMode());
  BtnRemoveUser->setEnabled(IsAdminMode());
}

void TFrmOptionsAnalysisUsers::UpdateEditRights() {
  BtnAddUser->setEnabled(IsAdminMode());
  // Modify and Remove depend on the selection as well as on the mode, so their state is worked out
  // in LBUsersClick.
  LBUsersClick();
}

bool TFrmOptionsAnalysisUsers::EditUser(int32_t Index) {
  // User refers into FUsers, so the list must not be replaced while the dialog below is open. The
  // caller must have checked that FUsers exists and that Index is valid.
  TManualAnalysisUser& User = FUsers->GetUser(Index);
  TFrmEditManualAnalysisScorer Editor(OptionsDialog());
  Editor.SetUserName(User.Name());
  Editor.SetPasswordDigest(User.PasswordMD5());
  Editor.SetFullName(User.FullName());
  Editor.SetFileExt(User.FileExt());
  // The account's own name is left out, so that keeping it is no clash. With three accounts and
  // Index 1, the editor gets the names of accounts 0 and 2.
  std::vector<std::string> Others;
  for (int32_t I = 0; I < FUsers->Count(); ++I) {
    if (I != Index) Others.push_back(FUsers->GetUser(I).Name());
  }
  Editor.SetOtherUserNames(std::move(Others));
  const bool Ok = OptionsDialog()->ExecDialog(Editor) == QDialog::Accepted;
  if (Ok) {
    User.SetName(Editor.UserName());
    // SetPassword is handed a digest here, the counterpart of the one given to the editor above.
    User.SetPassword(Editor.PasswordDigest());
    User.SetFullName(Editor.FullName());
    User.SetFileExt(Editor.FileExt());
    // A renamed account shows under its new name at once.
    FillList(User.Name());
  }
  // Runs after a cancel too, and after OK it shows the new values, because FillList raised no
  // signal.
  LBUsersClick();
  NotifyChanged();
  return Ok;
}

void TFrmOptionsAnalysisUsers::BtnAddUserClick() {
  if (FUsers == nullptr) return;
  std::string Name;
  if (!Prompter().InputQuery("Add new user", "Username", Name)) return;
  if (Trim(Name).empty()) {
    MessageDlg("The username can not be empty.\r\n\r\nPlease try again.", TMsgDlgType::mtError, mbOK,
               "Invalid username");
    return;
  }
  // MatchFixedString compares without case, so "SCORER" is refused when "scorer" is listed. The
  // account list is asked as well as the widget.
  if (LBUsers->findItems(Q(Name), Qt::MatchFixedString).size() > 0 || FUsers->IndexOfName(Name) >= 0) {
    MessageDlg("The username you typed already exists.", TMsgDlgType::mtError, mbOK, "User exists");
    NotifyChanged();
    return;
  }
  // Kept before FillList moves the selection to the new account, so that a cancel can restore it.
  const std::string Previous = SelectedName();
  // The account is added before it is edited, because EditUser works on an index in the list.
  // Until the editor ends with OK it is provisional.
  const int32_t Index = FUsers->Add(Name);
  FillList(Name);
  if (!EditUser(Index)) {
    // The typed name still finds the account here, since EditUser changes a name only after OK.
    FUsers->Delete(FUsers->IndexOfName(Name));
    FillList(Previous);
    LBUsersClick();
  }
  NotifyChanged();
}

void TFrmOptionsAnalysisUsers::BtnModifyUserClick() {
  const int32_t Index = FUsers == nullptr ? -1 : FUsers->IndexOfName(SelectedName());
  if (Index < 0) return;
  // The result is not needed: a cancelled edit leaves the account as it was, and EditUser has
  // already refreshed the details.
  EditUser(Index);
}

void TFrmOptionsAnalysisUsers::BtnRemoveUserClick() {
  const std::string Name = SelectedName();
  if (FUsers == nullptr || Name.empty()) return;
  if (MessageDlg("Are you sure you want to remove this user\r\nfrom the manual analysis scorer list?",
                 TMsgDlgType::mtConfirmation, mbYesNo, "Remove manual analysis scorer") == mrYes) {
    // The index is looked up after the question is answered, so it fits the list as it is at the
    // moment of deleting.
    const int32_t Index = FUsers->IndexOfName(Name);
    if (Index >= 0) FUsers->Delete(Index);
    // An empty name selects nothing, so LBUsersClick then clears the details and disables Modify
    // and Remove.
    FillList("");
    LBUsersClick();
  }
  NotifyChanged();
}

void TFrmOptionsAnalysisUsers::CollectChanges() {
  // The account list itself knows whether it was edited, so no control is compared here. Without a
  // store there is nothing to compare or save.
  if (FUsers != nullptr && FUsers->SettingsStore() != nullptr && FUsers->IsChanged())
    ChangedSet().Include(kvManualAnalysisUsers);
}

void TFrmOptionsAnalysisUsers::ApplyChanges() {
  if (FUsers == nullptr || FUsers->SettingsStore() == nullptr || !IsAdminMode()) return;
  // Saves the list as a whole and names the program layer directly instead of using WriteLayer as
  // other pages do.
  FUsers->Save(slProgram);
}

}  // namespace quorvel
