// The options dialog's protocol over temporary settings files, with pages of the test: the
// tree and FindSheet, the change check and Apply changes, validation, merging, closing,
// Reset defaults, and administrator mode with its refusals.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <climits>

#include <filesystem>
#include <string>
#include <vector>

#include "OptionsTestSupport.h"
#include "foundation/ErrorMessage.h"
#include "foundation/Placeholders.h"
#include "viewer/shell/options/AvailableOptionPages.h"
#include "viewer/shell/options/FrmFoldernameEditor.h"
#include "viewer/shell/options/FrmLogin.h"
#include "viewer/shell/options/FrmOptions.h"
#include "viewer/shell/options/FrmOptionsFramework.h"
#include "viewer/shell/options/display/DisplayOptionPages.h"

namespace quorvel {
namespace {

// A page of one text setting in one edit; the text "bad" is a fault of the page.
class TFakePage : public TFrmOptionsFramework {
 public:
  // The sheet is built here, but the dialog learns of it only in InitializePage. Once the
  // connection stands, each change of the text calls NotifyChanged, including the changes that
  // LoadControls and ClearControls make themselves.
  TFakePage(TFrmOptions& Dialog, std::string APath, uint8_t AFlags, TQuorvelKeyValueId AId)
      : TFrmOptionsFramework(Dialog), Path(std::move(APath)), Flags(AFlags), Id(AId) {
    auto* Page = new QWidget;
    Page->setObjectName(QString::fromStdString("TS " + Path));
    Page->setWindowTitle(QString::fromStdString("Sheet " + Path));
    Edit = new QLineEdit(Page);
    (new QVBoxLayout(Page))->addWidget(Edit);
    SetSheet(Page);
    connect(Edit, &QLineEdit::textChanged, this, [this] { NotifyChanged(); });
  }
  // Hands the sheet to the dialog after the base class has run. Path gives the place in the tree,
  // and Flags decide when Reset defaults is enabled for the page.
  void InitializePage() override {
    TFrmOptionsFramework::InitializePage();
    OptionsDialog()->RegisterOptionSheet(Sheet(), Path, Flags);
  }
  // Compares the edit with the value found through ReadMask, so typing the stored text again
  // withdraws the change.
  void CollectChanges() override { MarkIfChangedString(Edit->text().toStdString(), Id, "", ReadMask()); }
  // The marker text tells a cleared page from one that loaded an empty value.
  void ClearControls() override {
    BeginLoad();
    Edit->setText("(cleared)");
    EndLoad();
  }
  // Only limits the load to one sheet, and null loads the page whatever its sheet. A key that the
  // layers of Mask lack gives the empty text.
  void LoadControls(TSettingsLayerMask Mask, QWidget* Only) override {
    if (Only != nullptr && Only != Sheet()) return;
    // The setText below emits textChanged and so calls NotifyChanged; it stands between BeginLoad
    // and EndLoad to count as a load, not as an edit by the user.
    BeginLoad();
    Edit->setText(QString::fromStdString(Settings()->GetValue(Id, Mask, "")));
    EndLoad();
  }
  // WriteLayer follows the mode: the tests below find the text in the user layer, or in the
  // program layer once administrator mode is on.
  void ApplyChanges() override { WriteStringIfChanged(Edit->text().toStdString(), Id, WriteLayer()); }
  // Counted so that a test can see a reset of one page reach the other page too.
  void AfterLoad() override { ++AfterLoads; }
  // The message goes into the dialog's error list before the sheet is returned. The returned sheet
  // is the one the dialog brings to the front; null means that the page has no fault.
  QWidget* FindInvalidSheet() override {
    if (Edit->text() != "bad") return nullptr;
    Errors()->Add("Fault on " + Path);
    return Sheet();
  }

  std::string Path;
  uint8_t Flags;
  TQuorvelKeyValueId Id;
  // Owned by the sheet through Qt's parent link, so the page does not delete it.
  QLineEdit* Edit = nullptr;
  int AfterLoads = 0;
};

// Makes one entry of the page table: a name and a factory. The factory captures by copy because
// the dialog calls it later, when the arguments of this call are gone. Pages made without an Id
// share one key, which does no harm where only the tree is looked at.
TOptionPageClass Fake(const std::string& Path, uint8_t Flags = rdAlways, TQuorvelKeyValueId Id = kvDirEDFExport) {
  return {"Fake " + Path, [=](TFrmOptions& D) { return std::make_unique<TFakePage>(D, Path, Flags, Id); }};
}

// The tree as indented lines.
std::vector<std::string> TreeLines(const QTreeWidget& Tree) {
  std::vector<std::string> Lines;
  // A std::function rather than auto, because the lambda has to call itself. Each level adds two
  // spaces, so "Analysis/Automatic/LM" at depth 2 becomes "    LM".
  std::function<void(const QTreeWidgetItem*, int)> Walk = [&](const QTreeWidgetItem* Item, int Depth) {
    Lines.push_back(std::string(static_cast<size_t>(2 * Depth), ' ') + Item->text(0).toStdString());
    for (int I = 0; I < Item->childCount(); ++I) Walk(Item->child(I), Depth + 1);
  };
  for (int I = 0; I < Tree.topLevelItemCount(); ++I) Walk(Tree.topLevelItem(I), 0);
  return Lines;
}

class FrmOptionsTest : public ::testing::Test, public test::TOptionsFixture {
 protected:
  // The page list outlives the test. Without the clearing, the next dialog made from it would get
  // these pages as well.
  void TearDown() override { AvailableOptionPages().Clear(); }
  // The dialog over two pages: A edits Directories/Export, B Directories/Overview.
  std::unique_ptr<TFrmOptions> TwoPages(bool WithSettings = true) {
    // A test may call this more than once; without the clearing the second dialog would hold each
    // page twice.
    AvailableOptionPages().Clear();
    AvailableOptionPages().Add(Fake("Test/A", rdAlways, kvDirEDFExport));
    AvailableOptionPages().Add(Fake("Test/B", rdAdminOnly, kvDirOverview));
    // The constructor builds the pages from the list, so both entries must be in it by now.
    auto Dialog = std::make_unique<TFrmOptions>();
    // Answers dialogs in place of a modal loop. A login gets Password and runs its own OK check,
    // whose result is passed on; another dialog counts as rejected. The name is recorded first, so
    // refused dialogs appear in Shown too.
    Dialog->ExecDialog = [this](QDialog& D) {
      Shown.push_back(D.objectName().toStdString());
      auto* Login = dynamic_cast<TFrmLogin*>(&D);
      if (Login == nullptr) return int(QDialog::Rejected);
      Login->EdtPassword->setText(QString::fromStdString(Password));
      Login->BtnOkClick();
      return Login->result();
    };
    if (WithSettings) Dialog->SetSettings(Settings.get());
    return Dialog;
  }
  // The index follows the order of adding: 0 is Test/A and 1 is Test/B. The cast to a reference
  // throws if the page is of another class.
  static TFakePage& Page(TFrmOptions& D, int I) { return dynamic_cast<TFakePage&>(*D.Pages()[static_cast<size_t>(I)]); }
  // Opens the settings anew, so the value comes from the file and not from memory. That destroys
  // the storage an open dialog points to, so callers reset their dialog first. "(none)" tells a
  // missing key from an empty text.
  std::string UserValue(TQuorvelKeyValueId Id) {
    OpenSettings();
    return Settings->GetValue(Id, slUser, "(none)");
  }

  // Object names of the dialogs asked for, in order. It stays empty when administrator mode is
  // refused before the login.
  std::vector<std::string> Shown;
  // Empty unless a test sets it, which fits settings without a stored password.
  std::string Password;
};

TEST_F(FrmOptionsTest, TheTreeFollowsTheRegistrationOrderAndFindSheetItsPaths) {
  // The program's table, with pages of the test where the System and Analysis pages stand.
  TAvailableOptionPagesList& List = AvailableOptionPages();
  List.Clear();
  for (const char* Path : {"System/Folders", "System/Files", "System/File history"}) List.Add(Fake(Path));
  RegisterDisplayOptionPages(List);
  // "System/Configuration files" is added last but belongs to a category that already exists. It
  // must join that System node as its last child and not open a second one.
  for (const char* Path : {"Analysis/General", "Analysis/Users", "Analysis/Sleep", "Analysis/Automatic/Respiratory",
                           "Analysis/Automatic/LM", "Analysis/Automatic/Position", "System/Configuration files"})
    List.Add(Fake(Path));
  TFrmOptions Dialog;
  EXPECT_EQ(
      TreeLines(*Dialog.TVCategories),
      (std::vector<std::string>{"System", "  Folders", "  Files", "  File history", "  Configuration files", "Display",
                                "  General", "  Annotation", "  Annotation color", "  Calibration (defaults)",
                                "  Marker size (defaults)", "Analysis", "  General", "  Users", "  Sleep",
                                "  Automatic", "    Respiratory", "    LM", "    Position"}));
  // The first page is shown, its caption above it.
  EXPECT_EQ(Dialog.PCOptions->currentWidget()->objectName(), "TS System/Folders");
  EXPECT_EQ(Dialog.LblCategoryDescription->text(), "Sheet System/Folders");
  QWidget* General = Dialog.FindSheet("Display/General");
  ASSERT_NE(General, nullptr);
  EXPECT_EQ(General->objectName(), "TSDisplayGeneral");
  // Letter case does not matter, and both slashes separate the parts.
  for (const char* Same : {"display\\GENERAL", "DISPLAY/general", "Display\\General"}) {
    SCOPED_TRACE(Same);
    EXPECT_EQ(Dialog.FindSheet(Same), General);
  }
  // Only the full path of a page finds a sheet. A category such as "Display" or
  // "Analysis/Automatic" has none of its own, and a path that goes on below a page finds nothing
  // either.
  for (const char* None : {"Display", "Display/Nothing", "Analysis/Automatic", "", "Display/General/More"}) {
    SCOPED_TRACE(None);
    EXPECT_EQ(Dialog.FindSheet(None), nullptr);
  }
  EXPECT_EQ(Dialog.FindSheet("analysis/automatic\\lm")->objectName(), "TS Analysis/Automatic/LM");
  // Selecting a category shows its first page.
  Dialog.TVCategories->setCurrentItem(Dialog.TVCategories->topLevelItem(2));
  // Top-level item 2 is Analysis, after System (0) and Display (1).
  EXPECT_EQ(Dialog.PCOptions->currentWidget()->objectName(), "TS Analysis/General");
}

TEST_F(FrmOptionsTest, WithoutSettingsThePagesAreClearedAndNothingCanBeApplied) {
  auto Dialog = TwoPages(false);
  EXPECT_EQ(Page(*Dialog, 0).Edit->text(), "(cleared)");
  EXPECT_FALSE(Dialog->BtnApplyChanges->isEnabled());
  EXPECT_FALSE(Dialog->BtnAdministrator->isEnabled());
  // True here means that nothing stood in the way, not that something was written.
  EXPECT_TRUE(Dialog->ApplyAll());
}

TEST_F(FrmOptionsTest, TheChangeCheckComparesWithTheStoredValue) {
  auto Dialog = TwoPages();
  TFakePage& A = Page(*Dialog, 0);
  const QString Stored = A.Edit->text();
  // No INI file holds this key and the page passes "" as its default, so the text is the built-in
  // default reached through ReadMask. Asked for slUser alone, the same key counts as missing.
  EXPECT_EQ(Stored, "%APPDATA%\\Quorvel\\Export");
  EXPECT_FALSE(Dialog->BtnApplyChanges->isEnabled());
  A.Edit->setText("/elsewhere");
  EXPECT_TRUE(Dialog->BtnApplyChanges->isEnabled());
  EXPECT_TRUE(A.ChangedSet().Contains(kvDirEDFExport));
  A.Edit->setText(Stored);
  EXPECT_FALSE(Dialog->BtnApplyChanges->isEnabled());
  // A text changed only in letter case is another folder here.
  A.Edit->setText("%APPDATA%\\Quorvel\\export");
  EXPECT_TRUE(Dialog->BtnApplyChanges->isEnabled());

  // Missing keys: never a change for Booleans and integers, the empty text for texts.
  struct TCase {
    const char* Kind;
    bool Changed;
  };
  for (const TCase& C : std::vector<TCase>{{"bool", false}, {"int", false}, {"empty text", false}, {"text", true}}) {
    SCOPED_TRACE(C.Kind);
    const std::string Kind = C.Kind;
    bool Result = false;
    if (Kind == "bool") Result = A.MarkIfChangedBool(true, kvShowHintSignal, "Test/Missing", slAll);
    if (Kind == "int") Result = A.MarkIfChangedInt(12, kvShowHintSignal, "Test/Missing", slAll);
    if (Kind == "empty text") Result = A.MarkIfChangedString("", kvShowHintSignal, "Test/Missing", slAll);
    if (Kind == "text") Result = A.MarkIfChangedString("x", kvShowHintSignal, "Test/Missing", slAll);
    EXPECT_EQ(Result, C.Changed);
  }
}

TEST_F(FrmOptionsTest, ApplyWritesTheUserFileAndRecordsTheIdsAndCancelKeepsIt) {
  auto Dialog = TwoPages();
  // Start from an empty record, so that the ids compared below come from this Apply alone.
  Settings->ChangedKeys().Clear();
  Page(*Dialog, 0).Edit->setText("%APPDATA%\\Quorvel\\export");  // a case-only change
  Page(*Dialog, 1).Edit->setText("/data/overview");
  Dialog->BtnApplyChangesClick();
  EXPECT_TRUE(Prompts.Prompts.empty());
  EXPECT_FALSE(Dialog->BtnApplyChanges->isEnabled());
  EXPECT_EQ(Settings->ChangedKeys().Ids(), (std::vector<TQuorvelKeyValueId>{kvDirEDFExport, kvDirOverview}));
  // Cancel without further changes asks nothing and ends the dialog; the files keep what was applied.
  Dialog->show();
  Dialog->BtnCancelClick();
  EXPECT_FALSE(Dialog->isVisible());
  EXPECT_EQ(Dialog->result(), QDialog::Rejected);
  EXPECT_TRUE(Prompts.Prompts.empty());
  // The dialog must go before UserValue, which replaces the settings object it works on.
  Dialog.reset();
  EXPECT_EQ(UserValue(kvDirEDFExport), "%APPDATA%\\Quorvel\\export");
  EXPECT_EQ(UserValue(kvDirOverview), "/data/overview");
}

TEST_F(FrmOptionsTest, OnlyTheFirstFaultyPageReportsAndNothingIsApplied) {
  auto Dialog = TwoPages();
  Page(*Dialog, 0).Edit->setText("bad");
  Page(*Dialog, 1).Edit->setText("bad");
  // Show page B first, so that the jump back to page A's sheet can be seen.
  Dialog->TVCategories->setCurrentItem(Dialog->TVCategories->topLevelItem(0)->child(1));
  // One answer for one prompt: although both pages are faulty, the search stops at Test/A and its
  // message stands alone.
  Prompts.Answers = {mrOk};
  Dialog->BtnOkClick();
  ASSERT_EQ(Prompts.Prompts.size(), 1U);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Invalid input");
  EXPECT_EQ(Prompts.Prompts[0].Text, "Fault on Test/A\r\n");
  EXPECT_EQ(Dialog->PCOptions->currentWidget(), Page(*Dialog, 0).Sheet());
  EXPECT_NE(Dialog->result(), QDialog::Accepted);
  Dialog.reset();
  EXPECT_EQ(UserValue(kvDirEDFExport), "(none)");
}

TEST_F(FrmOptionsTest, ClosingAsksAndCancelKeepsTheDialogOpen) {
  struct TCase {
    TModalResult Answer;
    bool StaysOpen;
    const char* Stored;
  };
  // Cancel leaves the dialog open and the file as it was, No closes and drops the edit, Yes
  // applies "/x" and then closes.
  for (const TCase& C : std::vector<TCase>{{mrCancel, true, "(none)"}, {mrNo, false, "(none)"}, {mrYes, false, "/x"}}) {
    SCOPED_TRACE(C.Answer);
    auto Dialog = TwoPages();
    Dialog->show();
    Page(*Dialog, 0).Edit->setText("/x");
    // The prompter is shared by the three rounds, so earlier prompts must go for the count of one
    // to hold.
    Prompts.Prompts.clear();
    Prompts.Answers = {C.Answer};
    Dialog->reject();  // Escape or the close box
    ASSERT_EQ(Prompts.Prompts.size(), 1U);
    EXPECT_EQ(Prompts.Prompts[0].Text, "Do you want to save changes?");
    EXPECT_EQ(Prompts.Prompts[0].Caption, "Settings changed");
    EXPECT_EQ(Prompts.Prompts[0].Buttons, mbYesNoCancel);
    EXPECT_EQ(Dialog->isVisible(), C.StaysOpen);
    Dialog.reset();
    EXPECT_EQ(UserValue(kvDirEDFExport), C.Stored);
  }
}

TEST_F(FrmOptionsTest, AMergeThatCannotBeWrittenIsToldAndKeepsTheDialogOpen) {
  // The user file's folder turns into a file after the settings were read.
  std::filesystem::create_directories(Tree / "users");
  // The temporary stream is closed at the end of the statement, so OpenSettings reads the complete
  // file.
  std::ofstream(ProgramIni()) << "[Main]\nUserINIFileName=" << Tree / "users/user.ini"
                              << "\n";
  OpenSettings();
  // With a plain file named "users" in the way, no "users/user.ini" can be opened or created below
  // it. This fails whatever rights the test runs with, unlike a folder made read-only.
  std::filesystem::remove_all(Tree / "users");
  std::ofstream(Tree / "users") << "x";
  auto Dialog = TwoPages();
  Dialog->show();
  Page(*Dialog, 0).Edit->setText("/x");
  Prompts.Answers = {mrOk};
  Dialog->BtnOkClick();
  ASSERT_EQ(Prompts.Prompts.size(), 1U);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Settings not saved");
  EXPECT_NE(Prompts.Prompts[0].Text.find(Tree / "users/user.ini"), std::string::npos);
  EXPECT_TRUE(Dialog->isVisible());
}

TEST_F(FrmOptionsTest, ResetDefaultsFollowsTheFlagsAndTheMode) {
  auto Dialog = TwoPages();
  Settings->SetValue(kvDirEDFExport, "/mine", slUser);
  // The value was set behind the pages' back, after they had loaded. Detaching and attaching the
  // settings makes them load again, so the edit shows "/mine".
  Dialog->SetSettings(nullptr);
  Dialog->SetSettings(Settings.get());
  TFakePage& A = Page(*Dialog, 0);
  EXPECT_EQ(A.Edit->text(), "/mine");
  Dialog->ShowSheet(A.Sheet());
  EXPECT_TRUE(Dialog->BtnResetDefaults->isEnabled());
  const int Before = Page(*Dialog, 1).AfterLoads;
  // Only the edit goes back to the default. The user layer keeps "/mine", so the difference shows
  // up as a change that still has to be applied.
  Dialog->BtnResetDefaultsClick();
  EXPECT_EQ(A.Edit->text(), "%APPDATA%\\Quorvel\\Export");
  EXPECT_EQ(Page(*Dialog, 1).AfterLoads, Before + 1);  // every page runs AfterLoad
  EXPECT_TRUE(Dialog->BtnApplyChanges->isEnabled());   // nothing written yet
  EXPECT_EQ(Settings->GetValue(kvDirEDFExport, slUser, ""), "/mine");
  Dialog->ShowSheet(Page(*Dialog, 1).Sheet());
  EXPECT_FALSE(Dialog->BtnResetDefaults->isEnabled());  // administrator mode only
  Dialog->SetAdminMode(true);
  EXPECT_TRUE(Dialog->BtnResetDefaults->isEnabled());
}

TEST_F(FrmOptionsTest, AdministratorModeAppliesFirstAndThenEditsTheProgramLayer) {
  auto Dialog = TwoPages();
  TFakePage& A = Page(*Dialog, 0);
  // Invalid edits: the mode stays.
  A.Edit->setText("bad");
  // Two answers, because two prompts follow each other: the fault of the page, then the refusal to
  // change the mode.
  Prompts.Answers = {mrOk, mrOk};
  Dialog->BtnAdministratorClick();
  ASSERT_EQ(Prompts.Prompts.size(), 2U);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Invalid input");
  EXPECT_EQ(Prompts.Prompts[1].Caption, "Apply changes error");
  EXPECT_EQ(Prompts.Prompts[1].Text, "Unable to apply changes.\r\n\r\nPlease fix the problem first and try again.");
  EXPECT_FALSE(Dialog->IsAdminMode());
  EXPECT_TRUE(Shown.empty());
  // Valid edits go to the user layer, then the login (no password stored: the empty one).
  A.Edit->setText("/user-choice");
  // Applying comes first and the login second, so the user's pending text is stored in the user
  // layer before the pages switch to the other layer.
  Dialog->BtnAdministratorClick();
  EXPECT_EQ(Shown, std::vector<std::string>{"FrmLogin"});
  EXPECT_TRUE(Dialog->IsAdminMode());
  EXPECT_EQ(Dialog->BtnAdministrator->text(), "Return to Quorvel-user mode");
  EXPECT_EQ(Settings->GetValue(kvDirEDFExport, slUser, ""), "/user-choice");
  // The pages now show the all-users value and write the program layer.
  EXPECT_EQ(A.Edit->text(), "%APPDATA%\\Quorvel\\Export");
  // From here OK writes the program layer. The user's own value is neither changed nor removed, as
  // the last check shows.
  A.Edit->setText("/for-everyone");
  Dialog->BtnOkClick();
  EXPECT_EQ(Dialog->result(), QDialog::Accepted);
  Dialog.reset();
  OpenSettings();
  EXPECT_EQ(Settings->GetValue(kvDirEDFExport, slProgram, ""), "/for-everyone");
  EXPECT_EQ(Settings->GetValue(kvDirEDFExport, slUser, ""), "/user-choice");
}

TEST_F(FrmOptionsTest, AReadOnlyProgramFileIsRefusedBeforeAnythingIsApplied) {
  struct TCase {
    const char* Name;
    const char* Caption;
  };
  // Two ways in which the program INI cannot be written: the file itself is read-only, or its
  // folder does not exist. Each has its own caption.
  for (const TCase& C : std::vector<TCase>{{"readonly", "Readonly file"}, {"no folder", "Insufficient rights"}}) {
    SCOPED_TRACE(C.Name);
    if (std::string(C.Name) == "readonly") {
      ::chmod(ProgramIni().c_str(), 0444);
      OpenSettings();
    } else {
      // A plain file takes the place of the folder, so "blocker/quorvel.ini" cannot be created.
      std::ofstream(Tree / "blocker") << "x";
      Settings = std::make_unique<TQuorvelSettingsINIStorage>(Tree / "blocker/quorvel.ini");
    }
    auto Dialog = TwoPages();
    Page(*Dialog, 0).Edit->setText("/pending");
    Prompts.Prompts.clear();
    Prompts.Answers = {mrOk};
    Dialog->BtnAdministratorClick();
    ASSERT_EQ(Prompts.Prompts.size(), 1U);
    EXPECT_EQ(Prompts.Prompts[0].Caption, C.Caption);
    EXPECT_FALSE(Dialog->IsAdminMode());
    EXPECT_TRUE(Shown.empty());
    // The refusal comes before the apply step: "/pending" has not reached the user layer.
    EXPECT_EQ(Settings->GetValue(kvDirEDFExport, slUser, "(none)"), "(none)");
  }
  // Each round clears the prompts, so this is the text of the last case, "no folder".
  EXPECT_EQ(Prompts.Prompts[0].Text,
            "Only the one who installed Quorvel or a Windows administrator\r\ncan change the all-users default "
            "settings.");
  ::chmod(ProgramIni().c_str(), 0644);
}

TEST_F(FrmOptionsTest, ThePagesFolderServices) {
  Tree.Folder("exists");
  struct TCase {
    std::string Name;
    bool Valid;
  };
  // A name is valid by its form, not by its existence: placeholders, relative names and folders
  // still to be made pass. Wildcards, the empty name and a name of PATH_MAX + 1 characters do not.
  for (const TCase& C : std::vector<TCase>{{Tree / "exists", true},
                                           {"%APPDATA%\\Quorvel\\New", true},
                                           {"relative/new", true},
                                           {"/data/a*b", false},
                                           {"/data/a?b/c", false},
                                           {"/" + std::string(PATH_MAX, 'a'), false},
                                           {"", false}}) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(TFrmOptionsFramework::IsValidDirectoryName(C.Name), C.Valid);
  }
  auto Dialog = TwoPages();
  TFakePage& A = Page(*Dialog, 0);
  QWidget* InError = nullptr;
  A.Edit->setText("/data/a*b");
  // The faulty sheet comes back through InError and the message goes into the dialog's list. No
  // prompt is shown at this point.
  A.CheckDirectoryName(A.Sheet(), A.Edit, InError);
  EXPECT_EQ(InError, A.Sheet());
  EXPECT_EQ(Dialog->Errors().GetText(), "Invalid directory name\r\n");
  // The folder-name editor gets the edit's text and the default; after OK the edit takes the name.
  std::vector<std::string> Seen;
  // Replaces the answers of TwoPages, since the editor has to be inspected while it is open and
  // then accepted.
  Dialog->ExecDialog = [&](QDialog& D) {
    auto& Editor = dynamic_cast<TFrmFoldernameEditor&>(D);
    Seen.push_back(Editor.GetFolderName());
    Seen.push_back(Editor.Default());
    // Entry 3 is %USERNAME%. It is added as a new path part, so "/data" becomes
    // "/data/%USERNAME%".
    Editor.InsertVariable(3);
    return int(QDialog::Accepted);
  };
  A.Edit->setText("/data");
  A.EditFolderName(A.Edit, "%APPDATA%\\Quorvel");
  EXPECT_EQ(Seen, (std::vector<std::string>{"/data", "%APPDATA%\\Quorvel"}));
  EXPECT_EQ(A.Edit->text(), "/data/%USERNAME%");
  A.UpdatePathHint(A.Edit, "x.ini");
  // The hint is the expanded folder joined with the given file name, while the edit keeps its
  // placeholder.
  EXPECT_EQ(A.Edit->toolTip().toStdString(), "/data/" + ExpandEnvironmentPlaceholders("%USERNAME%") + "/x.ini");
}

// Logs in to administrator mode choosing the new password "Pw1".
void LoginWithNewPassword(TFrmOptions& Dialog) {
  // The handler serves two dialogs. Ticking the box makes the login's OK ask for the new password,
  // and that second dialog takes the lower branch. The login's own password edit stays empty, so
  // this works only while no password is stored.
  Dialog.ExecDialog = [](QDialog& D) {
    if (auto* Login = dynamic_cast<TFrmLogin*>(&D)) {
      Login->CBChangePassword->setChecked(true);
      Login->BtnOkClick();
      return Login->result();
    }
    QDialog& New = D;
    // Each edit gets the same text, so the fields agree whatever their number.
    for (QLineEdit* Edit : New.findChildren<QLineEdit*>()) Edit->setText("Pw1");
    New.findChild<QPushButton*>("BtnOk")->click();
    return New.result();
  };
  Dialog.BtnAdministratorClick();
}

TEST_F(FrmOptionsTest, ANewPasswordChosenAtLoginIsKeptAfterCancelAndByALaterMerge) {
  auto Dialog = TwoPages();
  LoginWithNewPassword(*Dialog);
  ASSERT_TRUE(Dialog->IsAdminMode());
  // Cancel drops pending edits, but the password chosen at the login must survive it.
  Dialog->BtnCancelClick();
  Dialog.reset();
  OpenSettings();
  const std::string Digest = Settings->GetValue(kvAdminPasswordMD5, slProgram, "");
  // An MD5 digest written in hexadecimal has 32 characters.
  EXPECT_EQ(Digest.size(), 32U);

  // With the digest still there, the empty password of the helper would no longer match, so it is
  // removed before the second login.
  Settings->DeleteValue(kvAdminPasswordMD5, slProgram);
  Dialog = TwoPages();
  LoginWithNewPassword(*Dialog);
  ASSERT_TRUE(Dialog->IsAdminMode());
  Page(*Dialog, 0).Edit->setText("/admin");
  Dialog->BtnOkClick();
  Dialog.reset();
  OpenSettings();
  // The same password gives the same digest again, so the one from the first run serves for
  // comparison. The merge done by OK must add "/admin" without losing it.
  EXPECT_EQ(Settings->GetValue(kvAdminPasswordMD5, slProgram, ""), Digest);
  EXPECT_EQ(Settings->GetValue(kvDirEDFExport, slProgram, ""), "/admin");
}

}  // namespace
}  // namespace quorvel
