// The options dialog: its controls, the category tree, the page protocol over the events,
// applying and merging, closing, Reset defaults and administrator mode.
#include "viewer/shell/options/FrmOptions.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/ExceptionGuard.h"
#include "foundation/Paths.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/forms/DialogPlacement.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/shell/options/AdminLogin.h"
#include "viewer/shell/options/AvailableOptionPages.h"
#include "viewer/shell/options/FrmOptionsFramework.h"

namespace quorvel {

namespace {

// The options dialog hosts the registered pages, shows their sheets through a category tree and
// moves their edits into the settings. It talks to the pages mostly through events: a query event
// is given a starting value, fired, and its value read back. Pages get a working copy of the
// settings; ApplyAll validates, fires OnApply and then merges the copy into the real store and
// saves the changed layers. FPageSwitchGuard keeps selections made by the code from being taken
// for the user's. SetSettings must supply a store before administrator mode can be entered.
QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

// Data roles on a tree node: the sheet it shows and the flags for its reset button. A node that
// only groups others has neither.
constexpr int SheetRole = Qt::UserRole;
constexpr int FlagsRole = Qt::UserRole + 1;

// The pointer was stored as void* from a QWidget*, so casting it back to exactly that type is
// valid. Gives null for a null item and for a node without a sheet.
QWidget* SheetOf(const QTreeWidgetItem* Item) {
  return Item == nullptr ? nullptr : static_cast<QWidget*>(Item->data(0, SheetRole).value<void*>());
}

// Splits at either delimiter and keeps empty parts: "Display\Colors" gives two parts, "Display\"
// gives "Display" and "". The last part is added after the loop, so the result has at least one
// part even for an empty path, and RegisterOptionSheet can count on ending with a node.
std::vector<std::string> PathParts(const std::string& Path) {
  std::vector<std::string> Parts;
  std::string Part;
  for (char C : Path) {
    if (C == '\\' || C == '/') {
      Parts.push_back(Part);
      Part.clear();
    } else {
      Part += C;
    }
  }
  Parts.push_back(Part);
  return Parts;
}

constexpr const char* EnterAdminCaption = "Enter Quorvel-administrator mode";
constexpr const char* ReturnUserCaption = "Return to Quorvel-user mode";

}  // namespace

// Creates the controls, lays them out, connects the signals and only then calls FormCreate, which
// makes the pages and needs the tree and the stack to exist. The three functions set first are
// defaults that can be replaced from outside.
TFrmOptions::TFrmOptions(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmOptions");
  setWindowTitle("Options");
  ExecDialog = [](QDialog& Dialog) { return ExecPlacedDialog(Dialog); };
  ChooseFolder = [this](const std::string& Start, std::string& Chosen) {
    const QString Folder = QFileDialog::getExistingDirectory(this, "Select folder", Q(Start));
    Chosen = Folder.toStdString();
    return !Folder.isEmpty();
  };
  ChooseFile = [this](const std::string& Filter, const std::string& Start, std::string& Chosen) {
    const QString File = QFileDialog::getOpenFileName(this, "Select file", Q(Start), Q(Filter));
    Chosen = File.toStdString();
    return !File.isEmpty();
  };
  const auto MakePanel = [](const char* Name, QWidget* Owner) {
    auto* Panel = new QWidget(Owner);
    Panel->setObjectName(Name);
    return Panel;
  };
  const auto MakeButton = [](const char* Name, const char* Caption, QWidget* Owner) {
    auto* Button = new QPushButton(Caption, Owner);
    Button->setObjectName(Name);
    return Button;
  };
  SplitterVertical = new QSplitter(Qt::Horizontal, this);
  SplitterVertical->setObjectName("SplitterVertical");
  SplitterVertical->setChildrenCollapsible(false);
  PnlCategories = MakePanel("PnlCategories", SplitterVertical);
  GBCategories = new QGroupBox("Categories", PnlCategories);
  GBCategories->setObjectName("GBCategories");
  TVCategories = new QTreeWidget(GBCategories);
  TVCategories->setObjectName("TVCategories");
  TVCategories->setHeaderHidden(true);
  TVCategories->setColumnCount(1);
  TVCategories->header()->setStretchLastSection(true);
  PnlOptions = MakePanel("PnlOptions", SplitterVertical);
  PnlCategoryDescription = MakePanel("PnlCategoryDescription", PnlOptions);
  LblCategoryDescription = new QLabel(PnlCategoryDescription);
  LblCategoryDescription->setObjectName("LblCategoryDescription");
  QFont Bold = LblCategoryDescription->font();
  Bold.setBold(true);
  Bold.setPointSizeF(Bold.pointSizeF() * 1.2);
  LblCategoryDescription->setFont(Bold);
  PCOptions = new QStackedWidget(PnlOptions);
  PCOptions->setObjectName("PCOptions");
  TSNone = MakePanel("TSNone", PCOptions);
  LblSelectAPage = new QLabel("Select a page in the categories on the left.", TSNone);
  LblSelectAPage->setObjectName("LblSelectAPage");
  LblSelectAPage->setAlignment(Qt::AlignCenter);
  // Added first, so this placeholder has index 0 and is the current widget until a page's sheet is
  // shown.
  PCOptions->addWidget(TSNone);
  PnlOptionsBottom = MakePanel("PnlOptionsBottom", PnlOptions);
  BtnResetDefaults = MakeButton("BtnResetDefaults", "Reset defaults", PnlOptionsBottom);
  BtnApplyChanges = MakeButton("BtnApplyChanges", "Apply changes", PnlOptionsBottom);
  PnlBottom = MakePanel("PnlBottom", this);
  BtnAdministrator = MakeButton("BtnAdministrator", EnterAdminCaption, PnlBottom);
  BtnOk = MakeButton("BtnOk", "OK", PnlBottom);
  BtnOk->setDefault(true);
  BtnCancel = MakeButton("BtnCancel", "Cancel", PnlBottom);

  auto* CategoriesLayout = new QVBoxLayout(PnlCategories);
  CategoriesLayout->setContentsMargins(0, 0, 0, 0);
  CategoriesLayout->addWidget(GBCategories);
  auto* TreeLayout = new QVBoxLayout(GBCategories);
  TreeLayout->addWidget(TVCategories);
  auto* DescriptionLayout = new QHBoxLayout(PnlCategoryDescription);
  DescriptionLayout->addWidget(LblCategoryDescription);
  auto* NoneLayout = new QVBoxLayout(TSNone);
  NoneLayout->addWidget(LblSelectAPage);
  auto* OptionsBottomLayout = new QHBoxLayout(PnlOptionsBottom);
  OptionsBottomLayout->setContentsMargins(0, 0, 0, 0);
  OptionsBottomLayout->addStretch(1);
  OptionsBottomLayout->addWidget(BtnResetDefaults);
  OptionsBottomLayout->addWidget(BtnApplyChanges);
  auto* OptionsLayout = new QVBoxLayout(PnlOptions);
  OptionsLayout->setContentsMargins(0, 0, 0, 0);
  OptionsLayout->addWidget(PnlCategoryDescription);
  OptionsLayout->addWidget(PCOptions, 1);
  OptionsLayout->addWidget(PnlOptionsBottom);
  // Extra width goes to the options side; the categories keep theirs.
  SplitterVertical->setStretchFactor(1, 1);
  SplitterVertical->setSizes({240, 600});
  auto* BottomLayout = new QHBoxLayout(PnlBottom);
  BottomLayout->setContentsMargins(0, 0, 0, 0);
  BottomLayout->addWidget(BtnAdministrator);
  BottomLayout->addStretch(1);
  BottomLayout->addWidget(BtnOk);
  BottomLayout->addWidget(BtnCancel);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(SplitterVertical, 1);
  Main->addWidget(PnlBottom);

  // One helper for the five buttons: it takes the handler as a member pointer and wraps the call
  // in Guarded under the handler's name.
  const auto Click = [this](QPushButton* Button, const char* Name, void (TFrmOptions::*Handler)()) {
    connect(Button, &QPushButton::clicked, this, Guarded("TFrmOptions", Name, [this, Handler] { (this->*Handler)(); }));
  };
  Click(BtnAdministrator, "BtnAdministratorClick", &TFrmOptions::BtnAdministratorClick);
  Click(BtnApplyChanges, "BtnApplyChangesClick", &TFrmOptions::BtnApplyChangesClick);
  Click(BtnCancel, "BtnCancelClick", &TFrmOptions::BtnCancelClick);
  Click(BtnOk, "BtnOkClick", &TFrmOptions::BtnOkClick);
  Click(BtnResetDefaults, "BtnResetDefaultsClick", &TFrmOptions::BtnResetDefaultsClick);
  connect(TVCategories, &QTreeWidget::currentItemChanged, this,
          Guarded("TFrmOptions", "TVCategoriesChange", [this] { TVCategoriesChange(); }));
  resize(860, 560);
  FormCreate();
}

TFrmOptions::~TFrmOptions() {
  // The pages go first: their handlers leave the events, and their sheets stay with the stack.
  for (auto& Page : FPages) Page->FormDestroy();
  // Each page has had its FormDestroy before the first one is deleted. This happens in the
  // destructor's body, while the dialog's events, tree and stack still exist.
  FPages.clear();
}

// Makes the pages, then selects the first top-level category. The tree is filled by then, so
// expandAll reaches the nodes that exist.
void TFrmOptions::FormCreate() {
  CreatePages();
  TVCategories->expandAll();
  if (TVCategories->topLevelItemCount() > 0) {
    // The guard silences the signal of this selection; TVCategoriesChange is called once below
    // instead, also when the tree is empty.
    FPageSwitchGuard = true;
    TVCategories->setCurrentItem(TVCategories->topLevelItem(0));
    FPageSwitchGuard = false;
  }
  // A count of one means that only the placeholder is there.
  if (PCOptions->count() <= 1) LblCategoryDescription->clear();
  // Stays disabled until SetSettings brings a store.
  BtnAdministrator->setEnabled(false);
  TVCategoriesChange();
  UpdateApplyButton();
}

// Follows the registry's order, which thereby becomes the order in which the pages are set up. The
// registry must be filled before the dialog is constructed; an empty one gives a dialog with only
// the placeholder.
void TFrmOptions::CreatePages() {
  FPages.clear();
  const TAvailableOptionPagesList& Classes = AvailableOptionPages();
  for (int32_t I = 0; I < Classes.Count(); ++I) {
    std::unique_ptr<TCustomFrmOptionsFramework> Page = Classes.Items(I).Create(*this);
    // The class name becomes the object name, by which FindPage looks a page up.
    Page->setObjectName(Q(Classes.Items(I).ClassName));
    Page->FormCreate();
    // Subscribed after the page's FormCreate, so changes reported during its set-up do not reach
    // the dialog.
    Page->OnPageChanged().Add(this, &TFrmOptions::PageChanged);
    FPages.push_back(std::move(Page));
  }
  // Fired once after the loop, when the whole set of pages exists, so that they take up the
  // current settings and mode.
  OnSettingsReplaced.Fire();
  OnAdminModeChanged.Fire();
}

// Null when no page has that class name; the comparison is exact, including letter case.
TCustomFrmOptionsFramework* TFrmOptions::FindPage(const std::string& ClassName) const {
  for (const auto& Page : FPages) {
    if (Page->objectName().toStdString() == ClassName) return Page.get();
  }
  return nullptr;
}

// Keeps the caller's store by pointer, without owning it, and edits a copy. The store must
// therefore outlive its use here. Null removes the copy and leaves the pages without settings.
void TFrmOptions::SetSettings(TQuorvelSettingsINIStorage* Settings) {
  FWorkingCopy.reset();
  FSettings = Settings;
  if (Settings != nullptr) {
    FWorkingCopy = std::make_unique<TQuorvelSettingsINIStorage>("");
    FWorkingCopy->Assign(*Settings);
    // Edits in the copy must not save themselves; files are written from the real store in
    // MergeWorkingCopy.
    FWorkingCopy->SetAutoSave(false);
  }
  // The pages get the new copy, or null, before the event below fires, so its handlers already run
  // with the replacement.
  for (auto& Page : FPages) Page->SetSettings(FWorkingCopy.get());
  OnSettingsReplaced.Fire();
  BtnAdministrator->setEnabled(Settings != nullptr);
  UpdateApplyButton();
}

// ---- The tree ----

int32_t TFrmOptions::RegisterOptionSheet(QWidget* Sheet, const std::string& Path, uint8_t Flags) {
  // The stack becomes the parent of the sheet and with that its owner.
  PCOptions->addWidget(Sheet);
  QTreeWidgetItem* Node = nullptr;
  for (const std::string& Part : PathParts(Path)) {
    QTreeWidgetItem* Found = nullptr;
    const int Count = Node == nullptr ? TVCategories->topLevelItemCount() : Node->childCount();
    // Looks for the part among the children of the node reached so far, or at the top level for
    // the first part. The search stops at the first match.
    for (int I = 0; I < Count && Found == nullptr; ++I) {
      QTreeWidgetItem* Child = Node == nullptr ? TVCategories->topLevelItem(I) : Node->child(I);
      if (SameText(Child->text(0).toStdString(), Part)) Found = Child;
    }
    // A missing category is made at the end of its level, so the tree shows categories in the
    // order of registration. An existing one is shared: "Display\Colors" and "Display\Fonts" give
    // one "Display" node with two children.
    if (Found == nullptr) {
      Found = Node == nullptr ? new QTreeWidgetItem(TVCategories) : new QTreeWidgetItem(Node);
      Found->setText(0, Q(Part));
    }
    Node = Found;
  }
  // Only the last node gets the sheet; the nodes above it serve as groups unless a path of their
  // own is registered.
  Node->setData(0, SheetRole, QVariant::fromValue<void*>(Sheet));
  Node->setData(0, FlagsRole, static_cast<int>(Flags));
  // The placeholder holds index 0, so the first sheet gets 1.
  return PCOptions->indexOf(Sheet);
}

// Walks the path like RegisterOptionSheet but creates nothing. Null when a part is missing, and
// also when the path ends at a group without a sheet.
QWidget* TFrmOptions::FindSheet(const std::string& Path) const {
  const QTreeWidgetItem* Node = nullptr;
  for (const std::string& Part : PathParts(Path)) {
    const QTreeWidgetItem* Found = nullptr;
    const int Count = Node == nullptr ? TVCategories->topLevelItemCount() : Node->childCount();
    for (int I = 0; I < Count && Found == nullptr; ++I) {
      const QTreeWidgetItem* Child = Node == nullptr ? TVCategories->topLevelItem(I) : Node->child(I);
      if (SameText(Child->text(0).toStdString(), Part)) Found = Child;
    }
    if (Found == nullptr) return nullptr;
    Node = Found;
  }
  return SheetOf(Node);
}

// Sheet must not be null: group nodes hold no sheet and would match it. Null is returned for the
// placeholder, which has no node.
QTreeWidgetItem* TFrmOptions::NodeOfSheet(const QWidget* Sheet) const {
  for (QTreeWidgetItemIterator It(TVCategories); *It != nullptr; ++It) {
    if (SheetOf(*It) == Sheet) return *It;
  }
  return nullptr;
}

// Switches the page without asking the current one whether it may be left; that question belongs
// to TVCategoriesChange. The bold heading shows the sheet's window title.
void TFrmOptions::ShowSheet(QWidget* Sheet) {
  if (Sheet == nullptr) return;
  PCOptions->setCurrentWidget(Sheet);
  LblCategoryDescription->setText(Sheet->windowTitle());
  if (QTreeWidgetItem* Node = NodeOfSheet(Sheet); Node != nullptr && TVCategories->currentItem() != Node) {
    // The earlier guard value is put back instead of plain false, because TVCategoriesChange calls
    // this with the guard already set and still needs it afterwards.
    const bool Guard = FPageSwitchGuard;
    FPageSwitchGuard = true;
    TVCategories->setCurrentItem(Node);
    FPageSwitchGuard = Guard;
  }
  UpdateResetDefaultsButton();
}

// Turns a selection in the tree into a page. A category without a sheet leads to its first child,
// and so on down until a sheet is found; if that ends at a node without one, the current page
// stays. Clicking a group whose first page is already shown asks nothing and leaves the group
// selected.
void TFrmOptions::TVCategoriesChange() {
  if (FPageSwitchGuard) return;
  FPageSwitchGuard = true;
  QTreeWidgetItem* Node = TVCategories->currentItem();
  while (Node != nullptr && SheetOf(Node) == nullptr) Node = Node->childCount() > 0 ? Node->child(0) : nullptr;
  QWidget* Target = Node != nullptr ? SheetOf(Node) : TSNone;
  if (Node != nullptr && Target != PCOptions->currentWidget()) {
    // Starts as true, so a page that does not answer the query does not hold the user back; one
    // that objects sets it to false.
    OnQueryCanLeave.Value = true;
    OnQueryCanLeave.Fire();
    if (OnQueryCanLeave.Value) {
      ShowSheet(Target);
    } else if (QTreeWidgetItem* Active = NodeOfSheet(PCOptions->currentWidget())) {
      // Leaving was refused, so the selection returns to the page that is still shown. The guard
      // keeps this from being handled as another switch.
      TVCategories->setCurrentItem(Active);
    }
  }
  FPageSwitchGuard = false;
  UpdateResetDefaultsButton();
}

// The button depends on the shown page, not on the selected node: enabled with rdAlways, or with
// rdAdminOnly while in administrator mode. The placeholder has no node, which disables it. Must
// run after each change of page or mode.
void TFrmOptions::UpdateResetDefaultsButton() {
  const QTreeWidgetItem* Leaf = NodeOfSheet(PCOptions->currentWidget());
  const int Flags = Leaf != nullptr ? Leaf->data(0, FlagsRole).toInt() : 0;
  BtnResetDefaults->setEnabled(Leaf != nullptr &&
                               ((Flags & rdAlways) != 0 || ((Flags & rdAdminOnly) != 0 && FAdminMode)));
}

// ---- The protocol ----

void TFrmOptions::PageChanged(TObject*) { UpdateApplyButton(); }

// The value is set to false before the event, since it would otherwise keep the answer of the
// previous query. With no handlers there are no changes.
bool TFrmOptions::HasChanges() {
  OnQueryChanged.Value = false;
  OnQueryChanged.Fire();
  return OnQueryChanged.Value;
}

// Begins with true, the reverse of HasChanges: pages are valid unless one says otherwise.
bool TFrmOptions::ValidatePages() {
  OnQueryValid.Value = true;
  OnQueryValid.Fire();
  return OnQueryValid.Value;
}

void TFrmOptions::UpdateApplyButton() { BtnApplyChanges->setEnabled(HasChanges()); }

void TFrmOptions::DiscardAll() { OnDiscardChanges.Fire(); }

// Brings the real store in line with the working copy and saves the layers that differed. Both
// pointers must be set, which ApplyAll checks. False, after a message that lists the files, when a
// layer still differs or could not be saved.
bool TFrmOptions::MergeWorkingCopy() {
  // Noted before the synchronisation, because afterwards the layers compare as equal and nothing
  // would show which files need writing.
  std::vector<TSettingsLayer> Changed;
  for (TSettingsLayer Layer : {slProgram, slUser}) {
    if (!FSettings->CompareLayer(Layer, *FWorkingCopy, nullptr)) Changed.push_back(Layer);
  }
  // Each synchronisation takes one step per layer (removed sections, removed keys, values).
  for (int Round = 0; Round < 3 && !FSettings->SameAs(*FWorkingCopy, nullptr); ++Round) {
    FSettings->SyncWith(*FWorkingCopy, nullptr);
  }
  std::string Failed;
  for (TSettingsLayer Layer : Changed) {
    const std::string FileName = FSettings->GetLayerFileName(Layer);
    const bool Same = FSettings->CompareLayer(Layer, *FWorkingCopy, nullptr);
    // A layer without a file name counts as done once its contents agree; there is nothing to save
    // for it. "(no file)" is thus listed only for such a layer that still differs.
    if (!Same || (!FileName.empty() && !FSettings->SaveLayer(Layer))) {
      Failed += "\r\n" + (FileName.empty() ? std::string("(no file)") : FileName);
    }
  }
  if (Failed.empty()) return true;
  MessageDlg("The changed settings could not be written to:" + Failed, TMsgDlgType::mtError, mbOK,
             "Settings not saved");
  return false;
}

// Nothing is applied unless the pages are valid. Without a store OnApply still fires and the
// result is true, as there is nothing to merge.
bool TFrmOptions::ApplyAll() {
  // Emptied before validation, so the message shows no errors left over from an earlier attempt.
  FErrors.Clear();
  bool Valid = ValidatePages();
  if (Valid) {
    OnApply.Fire();
    if (FWorkingCopy != nullptr && FSettings != nullptr) Valid = MergeWorkingCopy();
  } else {
    MessageDlg(FErrors.GetText(), TMsgDlgType::mtError, mbOK, "Invalid input");
  }
  // Asks the pages again in both cases, so the button shows what is still unapplied.
  UpdateApplyButton();
  return Valid;
}

bool TFrmOptions::AskSaveChanges() {
  // Without changes no question is put, but the discard event still fires.
  if (!HasChanges()) {
    DiscardAll();
    return true;
  }
  switch (MessageDlg("Do you want to save changes?", TMsgDlgType::mtConfirmation, mbYesNoCancel, "Settings changed")) {
    case mrYes: ApplyAll(); return true;
    case mrNo: DiscardAll(); return true;
    default: return false;
  }
}

// Goes straight to QDialog::done; closing through reject would come back to BtnCancelClick and ask
// again.
void TFrmOptions::Finish(int Result) {
  DiscardAll();
  QDialog::done(Result);
}

void TFrmOptions::BtnOkClick() {
  // An unsuccessful apply keeps the dialog open, so the input can be corrected.
  if (ApplyAll()) Finish(QDialog::Accepted);
}

void TFrmOptions::BtnApplyChangesClick() { ApplyAll(); }

void TFrmOptions::BtnCancelClick() {
  if (AskSaveChanges()) Finish(QDialog::Rejected);
}

void TFrmOptions::reject() {
  // Escape and the close box ask like the Cancel button; answering Cancel keeps the dialog.
  GuardCall("TFrmOptions", "FormClose", [this] { BtnCancelClick(); });
}

void TFrmOptions::BtnResetDefaultsClick() {
  // Tells the handlers which sheet is meant; the event itself goes to all subscribers. Resetting
  // can create changes, so the apply button is updated afterwards.
  OnResetDefaults.Sheet = PCOptions->currentWidget();
  OnResetDefaults.Fire();
  UpdateApplyButton();
}

// ---- Administrator mode ----

void TFrmOptions::SetAdminMode(bool Value) {
  // Set before the event, so a handler that asks for the mode sees the new one.
  FAdminMode = Value;
  OnAdminModeChanged.Fire();
  UpdateResetDefaultsButton();
}

// Finds out whether the all-users settings could be written, before any password is asked for.
// FSettings must be set. Caption and Text are filled only when the result is true.
bool TFrmOptions::ProgramLayerRefusal(std::string& Caption, std::string& Text) const {
  const std::string FileName = FSettings->GetLayerFileName(slProgram);
  struct stat St {};
  const bool Exists = !FileName.empty() && ::stat(FileName.c_str(), &St) == 0;
  bool ReadOnly = FSettings->IsLayerReadOnly(slProgram) || FileName.empty();
  // Tests for a file with no write permission for anyone: mode 0444 masked with 0222 gives 0 and
  // is refused here, while 0644 leaves 0200 and goes on. This comes before the general refusal so
  // that the user gets the more precise message.
  if (Exists && (St.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    Caption = "Readonly file";
    Text = "The all-users default settings file (Quorvel.ini) is readonly.\r\nPlease remove the readonly attribute.";
    return true;
  }
  if (!Exists && !FileName.empty()) {
    // A file that does not exist yet has to be created, so the folder's permission decides. A bare
    // file name has no folder part and stands for the current folder.
    std::string Folder = ExtractFilePath(FileName);
    if (Folder.empty()) Folder = ".";
    ReadOnly = ReadOnly || ::access(Folder.c_str(), W_OK) != 0;
  }
  if (!ReadOnly) return false;
  Caption = "Insufficient rights";
  Text = "Only the one who installed Quorvel or a Windows administrator\r\ncan change the all-users default settings.";
  return true;
}

bool TFrmOptions::LoginAdministrator() {
  // The qualified name selects the free function; unqualified, this method would be found instead.
  // Passing ExecDialog on lets a replaced runner serve the login dialogs too.
  return FSettings != nullptr && quorvel::LoginAdministrator(*FSettings, FWorkingCopy.get(), ExecDialog, this);
}

void TFrmOptions::BtnAdministratorClick() {
  if (FSettings == nullptr) return;
  std::string Caption, Text;
  // Checked only on the way into administrator mode; returning to user mode needs no rights.
  if (!FAdminMode && ProgramLayerRefusal(Caption, Text)) {
    MessageDlg(Text, TMsgDlgType::mtError, mbOK, Caption);
    return;
  }
  // Pending edits are applied before the mode changes in either direction, so they are stored
  // under the mode in which they were made. If that fails, mode and caption stay as they are.
  if (!ApplyAll()) {
    MessageDlg("Unable to apply changes.\r\n\r\nPlease fix the problem first and try again.", TMsgDlgType::mtError,
               mbOK, "Apply changes error");
    return;
  }
  if (FAdminMode) {
    BtnAdministrator->setText(EnterAdminCaption);
    // Leaving needs no login. On the way in, a cancelled login changes neither the caption nor the
    // mode, though the edits applied above remain applied.
    SetAdminMode(false);
  } else if (LoginAdministrator()) {
    BtnAdministrator->setText(ReturnUserCaption);
    SetAdminMode(true);
  }
  UpdateApplyButton();
}

}  // namespace quorvel
