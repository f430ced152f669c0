// The Analysis pages over temporary settings: the autosave interval, the scorer accounts and
// their editor, the sleep scoring defaults with their faults, the automatic analyses' number
// checks and recently used signals, and a first run from an empty home folder to a scorer
// account made through the dialog alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QAction>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QtGlobal>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "OptionsTestSupport.h"
#include "foundation/accounts/ManualAnalysisUserList.h"
#include "foundation/settings/SettingRanges.h"
#include "viewer/shell/options/AvailableOptionPages.h"
#include "viewer/shell/options/FrmLogin.h"
#include "viewer/shell/options/FrmNewPassword.h"
#include "viewer/shell/options/FrmOptions.h"
#include "viewer/analyses/core/position/PositionAnalysisRangeItem.h"
#include "viewer/shell/options/analysis/FrmEditManualAnalysisScorer.h"
#include "viewer/shell/options/analysis/FrmOptionsAnalysisAutomaticPosition.h"
#include "viewer/shell/options/analysis/FrmOptionsAnalysisGeneral.h"
#include "viewer/shell/options/analysis/FrmOptionsAnalysisUsers.h"
#include "viewer/shell/options/analysis/FrmOptionsAutomaticLMAnalysis.h"
#include "viewer/shell/options/analysis/FrmOptionsAutomaticRespiratoryAnalysis.h"
#include "viewer/shell/options/analysis/FrmOptionsManualAnalysisSleep.h"
#include "viewer/shell/options/system/FrmOptionsSystemDirectories.h"

namespace quorvel {
namespace {

// An account line as the program INI holds it.
std::string AccountLine(const std::string& Name, const std::string& Password, const std::string& Ext) {
  // The typed password goes in as its digest, so the line matches what the program file holds.
  // AccountLine("ann", "pw2", "an") also gives the full name "ann Full", which the tests look for
  // on the page.
  TManualAnalysisUser User;
  User.SetName(Name);
  User.SetPassword(TManualAnalysisUser::PasswordDigest(Password));
  User.SetFileExt(Ext);
  User.SetFullName(Name + " Full");
  return User.ToCSV();
}

// Each test runs its own options dialog over temporary INI files. The page accessors look pages up
// in the current Dialog, so Open or WriteUser must come first. Both build a new dialog, so a page
// reference obtained before such a call must not be used after it.
class AnalysisPages : public ::testing::Test, public test::TOptionsFixture {
 protected:
  // The pages must be registered before a dialog is built, because the accessors later find them
  // by their registered class names.
  void SetUp() override { RegisterOptionPages(); }
  void TearDown() override {
    // The dialog goes before the list of pages it was built with is emptied. Clearing the list
    // lets the next SetUp register the pages afresh.
    Dialog.reset();
    AvailableOptionPages().Clear();
  }
  void Open(bool Admin = false) {
    // The old dialog was given a plain pointer to the settings, so it is destroyed before they are
    // opened again.
    Dialog.reset();
    OpenSettings();
    Dialog = std::make_unique<TFrmOptions>();
    // OnDialog is looked up at each call, so a test may set it after Open. While it is empty, a
    // nested dialog counts as cancelled and no test waits for a user.
    Dialog->ExecDialog = [this](QDialog& D) { return OnDialog ? OnDialog(D) : int(QDialog::Rejected); };
    Dialog->SetSettings(Settings.get());
    // The mode is set directly, without the login dialog, after the settings have been handed
    // over.
    if (Admin) Dialog->SetAdminMode(true);
  }
  void WriteUser(const std::string& Lines, bool Admin = false) {
    // The stream is a temporary: it replaces the file's old content and closes at the end of this
    // statement, so the text is on disk before Open reads it.
    std::ofstream(UserIni()) << Lines;
    Open(Admin);
  }
  void WritePrograms(const std::string& Lines) {
    // The program file names the user file, so both layers stay within the test's own files. Lines
    // follows the [Main] section and must start with its own section header, or its keys would
    // land in [Main]. Unlike WriteUser, this leaves the call of Open to the test.
    std::ofstream(ProgramIni()) << "[Main]\nUserINIFileName=" << UserIni() << "\n" << Lines;
  }
  template <class TPage>
  TPage& Page(const char* Name) {
    // Casting to a reference makes a page of another class throw std::bad_cast instead of passing
    // on unnoticed.
    return dynamic_cast<TPage&>(*Dialog->FindPage(Name));
  }
  TFrmOptionsAnalysisGeneral& General() { return Page<TFrmOptionsAnalysisGeneral>("TFrmOptionsAnalysisGeneral"); }
  TFrmOptionsAnalysisUsers& Users() { return Page<TFrmOptionsAnalysisUsers>("TFrmOptionsAnalysisUsers"); }
  TFrmOptionsManualAnalysisSleep& Sleep() {
    return Page<TFrmOptionsManualAnalysisSleep>("TFrmOptionsManualAnalysisSleep");
  }
  TFrmOptionsAutomaticRespiratoryAnalysis& Respiratory() {
    return Page<TFrmOptionsAutomaticRespiratoryAnalysis>("TFrmOptionsAutomaticRespiratoryAnalysis");
  }
  TFrmOptionsAutomaticLMAnalysis& LM() {
    return Page<TFrmOptionsAutomaticLMAnalysis>("TFrmOptionsAutomaticLMAnalysis");
  }
  TFrmOptionsAnalysisAutomaticPosition& Position() {
    return Page<TFrmOptionsAnalysisAutomaticPosition>("TFrmOptionsAnalysisAutomaticPosition");
  }
  // The ranges grid row by row as "(min,max,text)".
  std::string GridText() {
    std::string Text;
    // The rows are read in model order, so comparing this text checks the sorting as well as the
    // values.
    const QStandardItemModel* Model = Position().CDSRanges;
    for (int Row = 0; Row < Model->rowCount(); ++Row) {
      Text += "(" + Model->item(Row, 0)->text().toStdString() + "," + Model->item(Row, 1)->text().toStdString() + "," +
              Model->item(Row, 2)->text().toStdString() + ")";
    }
    return Text;
  }
  // Types Value into a cell of the ranges grid, as its editor commits it.
  void SetCell(int Row, int Column, const QVariant& Value) {
    const QModelIndex Cell = Position().CDSRanges->index(Row, Column);
    // The cell is made current first, as it would be for a user, so a test can check that the
    // current row follows its range through a re-sort. No editor is opened, so the value arrives
    // in the model at once.
    Position().DBGridRanges->setCurrentIndex(Cell);
    Position().CDSRanges->setData(Cell, Value, Qt::EditRole);
  }
  std::vector<std::string> ListItems(const QListWidget* List) {
    std::vector<std::string> Items;
    for (int I = 0; I < List->count(); ++I) Items.push_back(List->item(I)->text().toStdString());
    return Items;
  }
  // Applies; the one prompt's text when Apply was refused.
  std::string ApplyFault() {
    // Earlier prompts are dropped so that the text returned belongs to this Apply. One OK is laid
    // ready for the message that a refusal shows.
    Prompts.Prompts.clear();
    Prompts.Answers = {mrOk};
    if (Dialog->ApplyAll()) {
      // A successful Apply leaves the prepared OK unused. It is removed so that it cannot answer a
      // prompt later in the test.
      Prompts.Answers.clear();
      return "";
    }
    // A refusal without a message gives "(no prompt)", since an empty string already stands for
    // success.
    return Prompts.Prompts.empty() ? "(no prompt)" : Prompts.Prompts.back().Text;
  }

  // Pages, and references to them, live no longer than this dialog.
  std::unique_ptr<TFrmOptions> Dialog;
  // Answers the dialogs that the options dialog opens; its return value is taken as their result.
  std::function<int(QDialog&)> OnDialog;
};

// Every spin edit of the option pages offers the range within which the program takes the
// setting where it uses it (outside it, the built-in default is used): one table for both.
TEST_F(AnalysisPages, EverySpinEditOffersTheRangeTheProgramAccepts) {
  struct TCase {
    const char* Sheet;
    const char* Spin;
    TQuorvelKeyValueId Id;
    bool LowFollowsACheckBox = false;
  };
  const std::vector<TCase> Cases{
      {"Analysis/General", "EdtAutoSaveInterval", kvAnalysisAutoSaveInterval, true},
      {"Analysis/Sleep", "edtTimeGridCustom", kvSleepAnalysisEpochDuration},
      {"Analysis/Sleep", "EdtTW_SidePanelWidthLeft", kvSleepAnalysisTimeWindowSidePanelWidthLeft},
      {"Analysis/Sleep", "EdtTW_SidePanelWidthRight", kvSleepAnalysisTimeWindowSidePanelWidthRight},
      {"Analysis/Automatic/Respiratory", "EdtValidFrom", kvAutomaticSaO2AnalysisValidMin},
      {"Analysis/Automatic/Respiratory", "EdtValidTill", kvAutomaticSaO2AnalysisValidMax},
      {"Analysis/Automatic/Respiratory", "EdtThreshold", kvAutomaticSaO2AnalysisThreshold},
      {"Analysis/Automatic/Respiratory", "EdtDurationMin", kvAutomaticSaO2AnalysisDurationMin},
      {"Display/General", "EdtTW_SidePanelWidthLeft", kvTimeWindowSidePanelWidthLeft},
      {"Display/General", "EdtTW_SidePanelWidthRight", kvTimeWindowSidePanelWidthRight},
      {"Display/Annotation", "EdtTransparancy", kvAnnotationTransparency},
      {"Display/Annotation", "EdtFontSize", kvAnnotationFontSize},
      {"System/Files", "edtSeqMinNrChar", kvSequentialFileSearchMinCharacters},
      {"System/Files", "edtVideoMinNrChar", kvVideoFileSearchMinCharacters},
      {"System/File history", "EdtMaxNrUserLayoutFiles", kvMaxNrUserLayoutFilesToKeep},
      {"System/File history", "EdtNrOpenFileToRemember", kvHistoryNrOpenFile},
      {"System/File history", "EdtNrOpenTemplateToRemember", kvHistoryNrOpenTemplate},
      {"System/File history", "EdtNrApplyTemplateToRemember", kvHistoryNrApplyTemplate},
  };
  Open(true);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Sheet) + " " + C.Spin);
    // The spin edit is searched for within its sheet because names repeat:
    // EdtTW_SidePanelWidthLeft is on both Analysis/Sleep and Display/General, bound to different
    // settings.
    QWidget* Sheet = Dialog->FindSheet(C.Sheet);
    ASSERT_NE(Sheet, nullptr);
    const auto* Spin = Sheet->findChild<QSpinBox*>(C.Spin);
    ASSERT_NE(Spin, nullptr);
    // A setting without an entry in the range table fails here, before the range is read.
    const std::optional<TSettingRange> Range = SettingRange(C.Id);
    ASSERT_TRUE(Range.has_value());
    // The autosave box switches the lowest interval between 0 and 1.
    if (!C.LowFollowsACheckBox) {
      EXPECT_EQ(Spin->minimum(), Range->Low);
    }
    // The upper limit is compared for the autosave interval too, as its check box moves the lower
    // limit alone.
    EXPECT_EQ(Spin->maximum(), Range->High);
  }
}

TEST_F(AnalysisPages, TheAutosaveIntervalLoadsClampedAndTheBoxFollowsIt) {
  struct TCase {
    const char* Stored;
    int Minutes;
    const char* Hint;
  };
  // 500 is cut to the maximum of 120 and -3 is raised to 0, while text that is no number gives 5.
  // The value 1 has a hint of its own, without a count of minutes.
  for (const TCase& C : std::vector<TCase>{{"500", 120, "Manual analysis will be autosaved every 120 minutes"},
                                           {"x", 5, "Manual analysis will be autosaved every 5 minutes"},
                                           {"1", 1, "Manual analysis will autosaved every minute"},
                                           {"0", 0, "Manual analysis will NOT be autosaved"},
                                           {"-3", 0, "Manual analysis will NOT be autosaved"}}) {
    SCOPED_TRACE(C.Stored);
    // Every case gets a new dialog, so no state of the box or the interval carries over from the
    // case before.
    WriteUser(std::string("[ManualAnalysis]\nAutoSaveInterval=") + C.Stored + "\n");
    EXPECT_EQ(General().EdtAutoSaveInterval->value(), C.Minutes);
    // The box has no stored value of its own here: it is checked exactly when the interval is
    // above 0, and the same condition enables the spin edit.
    EXPECT_EQ(General().CBAutoSaveEnabled->isChecked(), C.Minutes > 0);
    EXPECT_EQ(General().EdtAutoSaveInterval->isEnabled(), C.Minutes > 0);
    EXPECT_EQ(General().CBAutoSaveEnabled->toolTip().toStdString(), C.Hint);
  }
  // Unchecking writes 0; checking again brings the stored interval back.
  WriteUser("[ManualAnalysis]\nAutoSaveInterval=7\n");
  General().CBAutoSaveEnabled->setChecked(false);
  EXPECT_EQ(General().EdtAutoSaveInterval->value(), 0);
  EXPECT_TRUE(Dialog->BtnApplyChanges->isEnabled());
  General().CBAutoSaveEnabled->setChecked(true);
  EXPECT_EQ(General().EdtAutoSaveInterval->value(), 7);
  // Changes are judged against the stored values: going from 7 to 0 and back to 7 leaves nothing
  // to apply.
  EXPECT_FALSE(Dialog->HasChanges());
  General().CBAutoSaveEnabled->setChecked(false);
  // After this Apply the stored interval is 0 instead of 7, which changes what checking the box
  // brings back below.
  ASSERT_TRUE(Dialog->ApplyAll());
  EXPECT_EQ(Settings->GetValue(kvAnalysisAutoSaveInterval, slUser, ""), "0");
  // With a stored 0 the box unchecks itself again.
  General().CBAutoSaveEnabled->setChecked(true);
  EXPECT_FALSE(General().CBAutoSaveEnabled->isChecked());
  EXPECT_FALSE(General().EdtAutoSaveInterval->isEnabled());
}

TEST_F(AnalysisPages, NewUserNamesAreRefusedWhenBlankOrExistingAndACancelledOneIsRemoved) {
  // The accounts are put in the program layer, so a user sees them but needs administrator mode to
  // change them.
  WritePrograms("[ManualAnalysisUsers]\nUser0=" + AccountLine("jd", "pw", "jd") +
                "\nUser1=" + AccountLine("ann", "pw2", "an") + "\n");
  Open();
  EXPECT_EQ(ListItems(Users().LBUsers), (std::vector<std::string>{"jd", "ann"}));
  EXPECT_FALSE(Users().BtnAddUser->isEnabled());
  Users().LBUsers->setCurrentRow(1);
  EXPECT_EQ(Users().EdtFullName->text(), "ann Full");
  EXPECT_EQ(Users().EdtFileExt->text(), "an");
  // The field shows a fixed placeholder, so neither the password nor its digest appears on the
  // page.
  EXPECT_EQ(Users().EdtPassword->text(), TFrmEditManualAnalysisScorer::PasswordPlaceholder);
  // A selected account alone does not enable the button; administrator mode is needed as well.
  EXPECT_FALSE(Users().BtnModifyUser->isEnabled());

  // The mode changes in the open dialog with "ann" still selected, so the buttons must be updated
  // without a new selection.
  Dialog->SetAdminMode(true);
  EXPECT_TRUE(Users().BtnAddUser->isEnabled());
  EXPECT_TRUE(Users().BtnRemoveUser->isEnabled());
  struct TCase {
    const char* Typed;
    const char* Caption;
    const char* Text;
  };
  // A name of blanks counts as empty, and "JD" collides with the stored "jd" because names are
  // compared without regard to case.
  for (const TCase& C :
       std::vector<TCase>{{"   ", "Invalid username", "The username can not be empty.\r\n\r\nPlease try again."},
                          {"JD", "User exists", "The username you typed already exists."}}) {
    SCOPED_TRACE(C.Typed);
    Prompts.Prompts.clear();
    // The input prompt is answered with OK and the typed text. The second queue, Answers, then
    // closes the error message that follows.
    Prompts.InputAnswers = {{true, C.Typed}};
    Prompts.Answers = {mrOk};
    Users().BtnAddUser->click();
    ASSERT_EQ(Prompts.Prompts.size(), 1U);
    EXPECT_EQ(Prompts.Prompts[0].Caption, C.Caption);
    EXPECT_EQ(Prompts.Prompts[0].Text, C.Text);
    EXPECT_EQ(Prompts.Prompts[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(Prompts.InputPrompts.back().Caption, "Add new user");
    EXPECT_EQ(Prompts.InputPrompts.back().Text, "Username");
  }
  // A new user whose editor is cancelled goes again, and the selection comes back.
  std::vector<std::string> Edited;
  OnDialog = [&](QDialog& D) {
    // Any dialog other than the account editor would throw here, so the test also establishes
    // which dialog is opened.
    Edited.push_back(dynamic_cast<TFrmEditManualAnalysisScorer&>(D).UserName());
    return int(QDialog::Rejected);
  };
  // "bob" is neither blank nor taken, so it passes the name check and the account editor opens,
  // where the handler above cancels.
  Prompts.InputAnswers = {{true, "bob"}};
  Users().BtnAddUser->click();
  EXPECT_EQ(Edited, std::vector<std::string>{"bob"});
  EXPECT_EQ(ListItems(Users().LBUsers), (std::vector<std::string>{"jd", "ann"}));
  // Row 1 is "ann", the account selected before "bob" was added.
  EXPECT_EQ(Users().LBUsers->currentRow(), 1);
  EXPECT_FALSE(Dialog->HasChanges());

  // Removing asks first; No keeps the account.
  Prompts.Prompts.clear();
  // The answers are used in order: the first click on Remove gets No and the second gets Yes.
  Prompts.Answers = {mrNo, mrYes};
  Users().BtnRemoveUser->click();
  EXPECT_EQ(Users().Users()->Count(), 2);
  Users().BtnRemoveUser->click();
  ASSERT_EQ(Prompts.Prompts.size(), 2U);
  EXPECT_EQ(Prompts.Prompts[0].Text,
            "Are you sure you want to remove this user\r\nfrom the manual analysis scorer list?");
  EXPECT_EQ(Prompts.Prompts[0].Buttons, mbYesNo);
  // The selected account, "ann" in row 1, is the one that went.
  EXPECT_EQ(ListItems(Users().LBUsers), std::vector<std::string>{"jd"});
  EXPECT_TRUE(Dialog->HasChanges());
  ASSERT_TRUE(Dialog->ApplyAll());
  std::string Line;
  // The list is written to the program layer. The remaining account must come out as the identical
  // line, which shows that saving the list did not digest the stored digest again.
  EXPECT_TRUE(Settings->ReadString("ManualAnalysisUsers/User0", Line, slProgram));
  EXPECT_EQ(Line, AccountLine("jd", "pw", "jd"));
}

TEST_F(AnalysisPages, TheAccountEditorKeepsAnUntouchedDigestAndChecksItsFields) {
  const std::string Digest = TManualAnalysisUser::PasswordDigest("pw");
  // Builds an editor in which everything is valid, so that each case below can spoil one field and
  // get that field's error. The extension carries spaces to show that they are stripped.
  const auto Editor = [&] {
    auto E = std::make_unique<TFrmEditManualAnalysisScorer>();
    E->SetUserName("jd");
    E->SetPasswordDigest(Digest);
    E->SetFileExt(" jd ");
    E->SetOtherUserNames({"ann"});
    return E;
  };
  auto E = Editor();
  E->BtnOkClick();
  EXPECT_EQ(E->result(), QDialog::Accepted);
  // The field holds the placeholder, not the password. Leaving it alone must return the digest
  // that was set, or merely confirming the editor would change the account's password.
  EXPECT_EQ(E->PasswordDigest(), Digest);
  EXPECT_EQ(E->FileExt(), "jd");
  EXPECT_TRUE(Prompts.Prompts.empty());
  // The placeholder typed back counts as untouched.
  E = Editor();
  E->EdtPassword->setText("x");
  EXPECT_TRUE(E->PasswordEdited());
  E->EdtPassword->setText(TFrmEditManualAnalysisScorer::PasswordPlaceholder);
  // Whether the password was edited depends on the present text, not on whether anything was
  // typed: after "x" and then the placeholder, the old digest is valid again.
  EXPECT_FALSE(E->PasswordEdited());
  EXPECT_EQ(E->PasswordDigest(), Digest);
  E->EdtPassword->setText("new");
  EXPECT_EQ(E->PasswordDigest(), TManualAnalysisUser::PasswordDigest("new"));

  struct TCase {
    std::function<void(TFrmEditManualAnalysisScorer&)> Change;
    const char* Caption;
  };
  // The second password has a euro sign, which Windows-1252 can hold, followed by a character
  // which it cannot; one such character refuses the whole password. "ANN" matches the other
  // account "ann" without regard to case, and "../x" would lead out of a plain file name.
  for (const TCase& C :
       std::vector<TCase>{{[](auto& Ed) { Ed.EdtPassword->clear(); }, "Invalid password"},
                          {[](auto& Ed) { Ed.EdtPassword->setText(QString::fromUtf8("\xe2\x82\xac\xe4\xb8\x80")); },
                           "Invalid password"},
                          {[](auto& Ed) { Ed.EdtUsername->setText("  "); }, "Invalid username"},
                          {[](auto& Ed) { Ed.EdtUsername->setText("ANN"); }, "User exists"},
                          {[](auto& Ed) { Ed.EdtFileExt->setText("../x"); }, "Invalid File Extension"}}) {
    SCOPED_TRACE(C.Caption);
    // A new editor keeps one case's faulty field from causing the next case's message.
    E = Editor();
    C.Change(*E);
    Prompts.Prompts.clear();
    Prompts.Answers = {mrOk};
    E->BtnOkClick();
    // The refused editor must not count as accepted, otherwise its caller would take over the
    // faulty values.
    EXPECT_NE(E->result(), QDialog::Accepted);
    ASSERT_EQ(Prompts.Prompts.size(), 1U);
    EXPECT_EQ(Prompts.Prompts[0].Caption, C.Caption);
  }
  // This reads the prompt left by the last case of the loop, so the file extension must stay the
  // last case.
  EXPECT_EQ(Prompts.Prompts[0].Text,
            "Please type a valid filename extension.\r\n\r\nYou can use only valid Windows filename characters.\r\n"
            "Leading and trailing spaces will be stripped.");
  // A new account without a password.
  TFrmEditManualAnalysisScorer Fresh;
  // No digest is set for this account, so an untouched password field cannot stand for an existing
  // password as it does above.
  Fresh.SetUserName("new");
  Fresh.SetFileExt("nw");
  Prompts.Prompts.clear();
  Prompts.Answers = {mrOk};
  Fresh.BtnOkClick();
  ASSERT_EQ(Prompts.Prompts.size(), 1U);
  EXPECT_EQ(Prompts.Prompts[0].Text, "Please type a password");

  struct TExt {
    const char* Ext;
    bool Valid;
  };
  // The spaces are stripped before the check, so " jd2 " is valid and "  " is as invalid as an
  // empty text. A dot within the name is allowed, as in "a.b", but "." and ".." are refused, as
  // are separators, a colon and a wildcard.
  for (const TExt& C : std::vector<TExt>{{"jd", true},
                                         {" jd2 ", true},
                                         {"", false},
                                         {"  ", false},
                                         {"a/b", false},
                                         {"a\\b", false},
                                         {"..", false},
                                         {".", false},
                                         {"a:b", false},
                                         {"a*", false},
                                         {"a.b", true}}) {
    SCOPED_TRACE(C.Ext);
    EXPECT_EQ(IsValidScorerFileExt(C.Ext), C.Valid);
  }
}

TEST_F(AnalysisPages, SleepScoringModeLocksTheEpochAndEveryFaultIsReported) {
  // The mode is recognised in small letters. An epoch of 25 is neither of the fixed choices, 20
  // and 30, so it must select the custom button and fill its field.
  WriteUser("[SleepAnalysis]\nMode=r&k\nEpochDuration=25\n");
  EXPECT_TRUE(Sleep().RBScoringModeRK->isChecked());
  EXPECT_TRUE(Sleep().RBTimeGridCustom->isChecked());
  EXPECT_EQ(Sleep().edtTimeGridCustom->value(), 25);
  EXPECT_TRUE(Sleep().edtTimeGridCustom->isEnabled());
  EXPECT_EQ(ApplyFault(), "");

  // Choosing this mode replaces the custom 25 by 30 and locks all the epoch controls.
  Sleep().RBScoringModeAASM2007->click();
  EXPECT_TRUE(Sleep().RBTimeGrid30->isChecked());
  for (QWidget* W : std::initializer_list<QWidget*>{Sleep().RBTimeGrid20, Sleep().RBTimeGrid30,
                                                    Sleep().RBTimeGridCustom, Sleep().edtTimeGridCustom})
    EXPECT_FALSE(W->isEnabled()) << W->objectName().toStdString();
  Sleep().RBScoringModeRK->click();
  // Going back unlocks the choice but does not restore the earlier 25. The custom field stays
  // disabled because the button for 30 is the one selected.
  EXPECT_TRUE(Sleep().RBTimeGrid30->isChecked());
  EXPECT_TRUE(Sleep().RBTimeGrid20->isEnabled());
  EXPECT_FALSE(Sleep().edtTimeGridCustom->isEnabled());
  ASSERT_EQ(ApplyFault(), "");
  EXPECT_EQ(Settings->GetValue(kvSleepAnalysisEpochDuration, slUser, ""), "30");
  // The mode is stored in its standard spelling, although the file first held "r&k".
  EXPECT_EQ(Settings->GetValue(kvSleepAnalysisMode, slUser, ""), "R&K");

  for (const char* Epoch : {"0", "x"}) {
    SCOPED_TRACE(Epoch);
    WriteUser(std::string("[SleepAnalysis]\nEpochDuration=") + Epoch + "\n");
    // An unusable epoch leaves all three buttons unchecked instead of quietly selecting one, so
    // the user has to choose before Apply succeeds.
    EXPECT_FALSE(Sleep().RBTimeGrid20->isChecked() || Sleep().RBTimeGrid30->isChecked() ||
                 Sleep().RBTimeGridCustom->isChecked());
    // The file names no mode, yet only the epoch is reported, so a missing mode is no fault.
    EXPECT_EQ(ApplyFault(), "Select a sleep analysis epoch duration\r\n");
    // A refused Apply also brings the sheet with the fault to the front.
    EXPECT_EQ(Dialog->PCOptions->currentWidget(), Sleep().TSAnalysisSleep);
  }
  // Three faults at once: Apply must collect them all into one message, in a fixed order, rather
  // than stop at the first.
  WriteUser("[SleepAnalysis]\nMode=N/A\nEpochDuration=0\nDefaultReportTemplate=" + (Tree / "none.fr3") + "\n");
  EXPECT_EQ(
      ApplyFault(),
      "Select a sleep analysis mode\r\nSelect a sleep analysis epoch duration\r\nInvalid default report layout\r\n");
  // An existing template passes; the text is taken as typed.
  Sleep().RBScoringModeAASM2007->click();
  // The click before this cures two faults, since that mode also sets the epoch to 30. The
  // template is the one fault left.
  Sleep().EdtDefaultReportTemplate->setText(QString::fromStdString(Tree.File("lab.fr3")));
  EXPECT_EQ(ApplyFault(), "");
  EXPECT_EQ(Settings->GetValue(kvSleepAnalysisDefaultReportTemplate, slUser, ""), Tree / "lab.fr3");
}

TEST_F(AnalysisPages, AutomaticAnalysisNumbersAreChecked) {
  Open();
  // With nothing stored, the pages show the built-in values, and showing them must not count as a
  // change.
  EXPECT_EQ(Respiratory().EdtValidFrom->value(), 50);
  EXPECT_EQ(Respiratory().EdtValidTill->value(), 100);
  EXPECT_EQ(LM().EdtDetectionThreshold->text(), "7");
  EXPECT_FALSE(Dialog->HasChanges());
  // The lower limit is still 50, so 40 turns the range round.
  Respiratory().EdtValidTill->setValue(40);
  EXPECT_EQ(ApplyFault(), "From value > Till value\r\n");
  EXPECT_EQ(Dialog->PCOptions->currentWidget(), Respiratory().TSAutomaticRespiratoryAnalysis);
  // Equal limits pass: 50 to 50 is accepted, and the next fault reported comes from the other
  // page.
  Respiratory().EdtValidTill->setValue(50);
  // This threshold is a plain text field, so unlike a spin edit it can hold words and has to be
  // checked on Apply.
  LM().EdtDetectionThreshold->setText("seven");
  EXPECT_EQ(ApplyFault(), "Invalid value\r\n");
  EXPECT_EQ(Dialog->PCOptions->currentWidget(), LM().TSAutomaticLMAnalysis);
  LM().EdtDetectionThreshold->setText("7.5");
  ASSERT_EQ(ApplyFault(), "");
  // The fraction is kept, with a point as the decimal separator.
  EXPECT_EQ(Settings->GetValue(kvAutomaticLMAnalysisThreshold, slUser, ""), "7.5");
  EXPECT_EQ(Settings->GetValue(kvAutomaticSaO2AnalysisValidMax, slUser, ""), "50");
}

TEST_F(AnalysisPages, RecentSignalsAreTheUsersAndHiddenInAdministratorMode) {
  const std::string Stored =
      "[MRUAutomaticRespiratoryAnalysis]\nSignalRespFlow_Count=3\nSignalRespFlow_Item0=Flow\n"
      "SignalRespFlow_Item1=Nasal\nSignalRespFlow_Item2=Thermistor\n"
      "[MRUAutomaticLMAnalysis]\nSignalEMGLAT_Count=1\nSignalEMGLAT_Item0=Leg L\n";
  // The signals belong to the user's layer. In administrator mode the lists stay empty, even
  // though the user file holds entries.
  WriteUser(Stored, true);
  for (QListWidget* List : {Respiratory().LBRespiratoryFlow, LM().LBLeftLimb}) EXPECT_EQ(List->count(), 0);
  EXPECT_FALSE(Respiratory().BtnRemoveFlow->isEnabled());
  EXPECT_FALSE(Dialog->HasChanges());
  ASSERT_EQ(ApplyFault(), "");
  // The file must be identical to the last character: applying with the empty lists of
  // administrator mode must not erase the user's signals.
  EXPECT_EQ(test::FileText(UserIni()), Stored);

  // Leaving administrator mode fills the lists from the user layer in the same dialog, and this
  // filling must not count as a change.
  Dialog->SetAdminMode(false);
  EXPECT_EQ(ListItems(Respiratory().LBRespiratoryFlow), (std::vector<std::string>{"Flow", "Nasal", "Thermistor"}));
  EXPECT_EQ(ListItems(LM().LBLeftLimb), std::vector<std::string>{"Leg L"});
  EXPECT_FALSE(Dialog->HasChanges());
  // Rows 0 and 2 are chosen with a gap between them. Once row 0 is removed, "Thermistor" moves up
  // to row 1, so a removal that went by the old row numbers would miss it.
  Respiratory().LBRespiratoryFlow->item(0)->setSelected(true);
  Respiratory().LBRespiratoryFlow->item(2)->setSelected(true);
  EXPECT_TRUE(Respiratory().BtnRemoveFlow->isEnabled());
  Respiratory().BtnRemoveFlow->click();
  EXPECT_EQ(ListItems(Respiratory().LBRespiratoryFlow), std::vector<std::string>{"Nasal"});
  EXPECT_TRUE(Dialog->BtnApplyChanges->isEnabled());
  ASSERT_EQ(ApplyFault(), "");
  // A new dialog over reopened settings shows what was really stored, and that the other page's
  // list was left alone.
  Open();
  EXPECT_EQ(ListItems(Respiratory().LBRespiratoryFlow), std::vector<std::string>{"Nasal"});
  EXPECT_EQ(ListItems(LM().LBLeftLimb), std::vector<std::string>{"Leg L"});
}

// Two sensors in the program layer, the second stored out of order.
const char* PositionDevices =
    "[AutomaticPositionAnalysis]\nDevices=\"Belt\",\"Vest\"\nBelt=(0,10,Supine)(11,20,Left)\n"
    "Vest=(5,5,Prone)(1,1,Right)\n";

TEST_F(AnalysisPages, PositionRangesFollowTheSelectedDeviceAndAreWrittenInRangeMinOrder) {
  WritePrograms(PositionDevices);
  // The devices come from the program layer and the recent signal from the user layer; the page
  // shows both together.
  std::ofstream(UserIni()) << "[MRUAutomaticPositionAnalysis]\nSignal_Count=1\nSignal_Item0=Pos\n";
  Open();
  EXPECT_EQ(ListItems(Position().LBDevices), (std::vector<std::string>{"Belt", "Vest"}));
  EXPECT_EQ(Position().SelectedDevice(), "Belt");
  EXPECT_EQ(GridText(), "(0,10,Supine)(11,20,Left)");
  EXPECT_EQ(Position().DBGridRanges->currentIndex().row(), 0);
  // The dialog is not shown in this test, so isVisible would be false for every control.
  // isVisibleTo tells whether the button would appear along with its sheet.
  EXPECT_FALSE(Position().BtnRemoveDevice->isVisibleTo(Position().TSAutomaticPostionAnalysis));
  EXPECT_EQ(ListItems(Position().LBPosition), std::vector<std::string>{"Pos"});
  Position().LBDevices->setCurrentRow(1);
  // The file holds 5 before 1, and the grid sorts them by their minimum. Sorting for display is
  // not an edit, so the dialog still has no changes.
  EXPECT_EQ(GridText(), "(1,1,Right)(5,5,Prone)");
  EXPECT_FALSE(Dialog->HasChanges());

  // An edit that moves a range before another re-sorts the grid and keeps it current.
  SetCell(1, 0, 0);
  EXPECT_EQ(GridText(), "(0,5,Prone)(1,1,Right)");
  EXPECT_EQ(Position().DBGridRanges->currentIndex().row(), 0);
  // The selected device takes the edit at once and in sorted order: (5,5,Prone) with the minimum 0
  // becomes (0,5,Prone) and moves ahead of (1,1,Right).
  EXPECT_EQ(Position().Devices()->GetItem(1).GetAsText(), "(0,5,Prone)(1,1,Right)");
  EXPECT_TRUE(Dialog->HasChanges());
  // Changing the device must neither lose the edit to "Vest" nor carry it over to "Belt".
  Position().LBDevices->setCurrentRow(0);
  EXPECT_EQ(GridText(), "(0,10,Supine)(11,20,Left)");
  Position().DBGridRanges->setCurrentIndex(Position().CDSRanges->index(0, 0));
  // The action deletes the current range, which the line before set to (0,10,Supine).
  Position().ActDeleteRange->trigger();
  EXPECT_EQ(GridText(), "(11,20,Left)");
  ASSERT_EQ(ApplyFault(), "");
  OpenSettings();
  // Editing as a user stores the device list and the ranges in the user's layer, while the program
  // file keeps its own table.
  EXPECT_EQ(Settings->GetValue(kvAutomaticPositionAnalysisDevices, slUser, ""), "\"Belt\",\"Vest\"");
  std::string Stored;
  ASSERT_TRUE(Settings->ReadString("AutomaticPositionAnalysis/Vest", Stored, slUser));
  EXPECT_EQ(Stored, "(0,5,Prone)(1,1,Right)");
  ASSERT_TRUE(Settings->ReadString("AutomaticPositionAnalysis/Belt", Stored, slUser));
  EXPECT_EQ(Stored, "(11,20,Left)");
  EXPECT_EQ(test::FileText(ProgramIni()).find("(0,5,Prone)"), std::string::npos);
}

TEST_F(AnalysisPages, PositionTableUnchangedIsNotCopiedAndAdministratorsWriteTheProgramLayer) {
  WritePrograms(PositionDevices);
  std::ofstream(UserIni()) << "[MRUAutomaticPositionAnalysis]\nSignal_Count=1\nSignal_Item0=Pos\n";
  Open(true);
  EXPECT_EQ(Position().LBPosition->count(), 0);
  EXPECT_FALSE(Dialog->HasChanges());
  ASSERT_EQ(ApplyFault(), "");
  // Applying without an edit must not copy the program's table into the user file.
  EXPECT_EQ(test::FileText(UserIni()), "[MRUAutomaticPositionAnalysis]\nSignal_Count=1\nSignal_Item0=Pos\n");
  SetCell(1, 2, "Left side");
  ASSERT_EQ(ApplyFault(), "");
  // In administrator mode the same edit goes to the program file, and the user file gets no "Belt"
  // entry.
  EXPECT_NE(test::FileText(ProgramIni()).find("Belt=(0,10,Supine)(11,20,Left side)"), std::string::npos);
  EXPECT_EQ(test::FileText(UserIni()).find("Belt"), std::string::npos);
  // Back in user mode the recent signal reappears, and the table just written by the administrator
  // is no change of the user's.
  Dialog->SetAdminMode(false);
  EXPECT_EQ(ListItems(Position().LBPosition), std::vector<std::string>{"Pos"});
  EXPECT_FALSE(Dialog->HasChanges());
}

// Collects Qt's warnings for its lifetime.
class TQtWarnings {
 public:
  // Qt returns the handler that was active before; it is kept so that the destructor can put it
  // back and later tests get their normal messages.
  TQtWarnings() { FPrevious = qInstallMessageHandler(&Collect); }
  ~TQtWarnings() { qInstallMessageHandler(FPrevious); }
  TQtWarnings(const TQtWarnings&) = delete;
  TQtWarnings& operator=(const TQtWarnings&) = delete;
  // The handler is a plain function without an object, so the texts live in a static list. That
  // list outlives each TQtWarnings and has to be cleared by its user.
  static std::vector<std::string>& Texts() {
    static std::vector<std::string> List;
    return List;
  }

 private:
  // Debug and information messages are left out; warnings and anything graver are collected.
  static void Collect(QtMsgType Type, const QMessageLogContext&, const QString& Text) {
    // The offscreen platform's own notes on a shown window are no fault of the page.
    if (Type != QtDebugMsg && Type != QtInfoMsg && !Text.startsWith("This plugin does not support"))
      Texts().push_back(Text.toStdString());
  }
  QtMessageHandler FPrevious = nullptr;
};

// Ranges typed into their cells' editors and ended by Return, by Tab (which opens the next
// cell's editor) or by choosing another cell: the device takes each edit once its editor has closed,
// the grid is re-sorted, and the view's editors stay in order (Qt warns of nothing).
TEST_F(AnalysisPages, PositionRangesTypedIntoTheirCellsWarnOfNothing) {
  WritePrograms(PositionDevices);
  Open();
  // Editors, focus and key presses need a visible grid, so this test shows the dialog and brings
  // the page's sheet to the front first.
  Dialog->show();
  Dialog->ShowSheet(Position().TSAutomaticPostionAnalysis);
  QTableView& Grid = *Position().DBGridRanges;
  // Emptied before the handler is installed, so the check at the end sees the messages from the
  // editing below and nothing older.
  TQtWarnings::Texts().clear();
  const TQtWarnings Warnings;
  enum class TEnd { Return, Tab, OtherCell };
  struct TCase {
    int Row, Column;
    const char* Typed;
    TEnd End;
    const char* Device;  // the device's ranges afterwards
  };
  // The cases build on one another, and the rows are those left by the case before. After -5 moves
  // (11,20,Left) to the top as (-5,20,Left), row 1 holds (0,10,Upright), whose maximum the last
  // case changes to 12.
  const std::vector<TCase> Cases = {
      {0, 2, "Upright", TEnd::Return, "(0,10,Upright)(11,20,Left)"},
      {1, 0, "-5", TEnd::Tab, "(-5,20,Left)(0,10,Upright)"},
      {1, 1, "12", TEnd::OtherCell, "(-5,20,Left)(0,12,Upright)"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Typed);
    const QModelIndex Cell = Position().CDSRanges->index(C.Row, C.Column);
    Grid.setCurrentIndex(Cell);
    Grid.edit(Cell);
    // indexWidget returns the open editor of a cell, or null when none is open. It is a line edit,
    // so whatever is typed arrives as text.
    auto* Editor = qobject_cast<QLineEdit*>(Grid.indexWidget(Cell));
    ASSERT_NE(Editor, nullptr);
    // The old content is selected so that the typed text replaces it instead of being added to it.
    Editor->selectAll();
    QTest::keyClicks(Editor, C.Typed);
    switch (C.End) {
      case TEnd::Return: QTest::keyClick(Editor, Qt::Key_Return); break;
      case TEnd::Tab: {
        QTest::keyClick(Editor, Qt::Key_Tab);
        // The next cell is being edited: the device waits until its editor closes too.
        auto* Next = qobject_cast<QLineEdit*>(Grid.indexWidget(Grid.currentIndex()));
        ASSERT_NE(Next, nullptr);
        // Even with the events processed, the device must not have changed yet: re-sorting now
        // would move rows beneath the open editor.
        QApplication::processEvents();
        EXPECT_NE(Position().Devices()->GetItem(0).GetAsText(), C.Device);
        // Escape closes the second editor without changing its cell, so the typed minimum is the
        // one edit the device receives.
        QTest::keyClick(Next, Qt::Key_Escape);
        break;
      }
      // Making another cell current is what closes the editor here; no key ends the input.
      case TEnd::OtherCell: Grid.setCurrentIndex(Position().CDSRanges->index(0, 0)); break;
    }
    // The device takes the edit through the event loop after the editor has closed, so a few
    // rounds are run before the result is compared.
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
    EXPECT_EQ(Position().Devices()->GetItem(0).GetAsText(), C.Device);
    // No editor may be left open on the current cell, or the next case would start in the middle
    // of an edit.
    EXPECT_EQ(Grid.indexWidget(Grid.currentIndex()), nullptr);
  }
  EXPECT_TRUE(Prompts.Prompts.empty());
  std::string All;
  // The texts are joined so that a failure shows which warnings Qt gave.
  for (const std::string& T : TQtWarnings::Texts()) All += T + "\n";
  EXPECT_TRUE(TQtWarnings::Texts().empty()) << All;
}

TEST_F(AnalysisPages, APositionRangeTheDeviceRefusesIsRestoredWithItsError) {
  struct TCase {
    int Column;
    QVariant Value;
  };
  // A comma or a bracket would change how the stored text "(min,max,text)" is read: "x)(3,4,y"
  // would become a second range. The third text has a letter outside ASCII, and a maximum of -1
  // lies below the row's minimum of 0.
  for (const TCase& C : std::vector<TCase>{{2, "Left, side"}, {2, "x)(3,4,y"}, {2, "Links\u00e4"}, {1, -1}}) {
    SCOPED_TRACE(C.Value.toString().toStdString());
    WritePrograms(PositionDevices);
    Open();
    Prompts.Prompts.clear();
    Prompts.Answers = {mrOk};
    SetCell(0, C.Column, C.Value);
    // Both the grid and the device must hold the old ranges again, so that the page does not show
    // a value that would not be stored.
    EXPECT_EQ(GridText(), "(0,10,Supine)(11,20,Left)");
    EXPECT_EQ(Position().Devices()->GetItem(0).GetAsText(), "(0,10,Supine)(11,20,Left)");
    ASSERT_EQ(Prompts.Prompts.size(), 1U);
    EXPECT_EQ(Prompts.Prompts[0].Text, "Invalid format \"(DigiMin,DigiMax,Annotation)\"");
    EXPECT_EQ(Prompts.Prompts[0].Type, TMsgDlgType::mtError);
    EXPECT_FALSE(Dialog->HasChanges());
  }
}

TEST_F(AnalysisPages, PositionDevicesAreAddedAndRangesInsertedRowByRow) {
  WritePrograms(PositionDevices);
  Open();
  // An empty name, blanks and "vest" get the same message; the last matches "Vest" without regard
  // to case.
  for (const char* Name : {"", "   ", "vest"}) {
    SCOPED_TRACE(Name);
    Prompts.Prompts.clear();
    Prompts.InputAnswers = {{true, Name}};
    Prompts.Answers = {mrOk};
    Position().BtnAddDeviceClick();
    ASSERT_EQ(Prompts.Prompts.size(), 1U);
    EXPECT_EQ(Prompts.Prompts[0].Caption, "Invalid device name");
    EXPECT_EQ(Prompts.Prompts[0].Text, "Please enter a non-empty, non-existing devicename.");
  }
  Prompts.InputAnswers = {{true, "Bad=Name"}};
  // A device's name serves as its key in the INI, as in "Belt=(0,10,Supine)", so an equals sign
  // cannot be part of it. The handler is called directly, and the exception reaches the test
  // without passing through Qt's signals.
  EXPECT_THROW(Position().BtnAddDeviceClick(), std::exception);
  EXPECT_EQ(Position().LBDevices->count(), 2);

  Prompts.Prompts.clear();
  // The spaces around the name are stripped, and the one within it stays.
  Prompts.InputAnswers = {{true, "  Chest strap "}};
  Position().BtnAddDeviceClick();
  EXPECT_TRUE(Prompts.Prompts.empty());
  EXPECT_EQ(ListItems(Position().LBDevices), (std::vector<std::string>{"Belt", "Vest", "Chest strap"}));
  EXPECT_EQ(Position().SelectedDevice(), "Chest strap");
  EXPECT_EQ(Position().CDSRanges->rowCount(), 0);

  // A new row stays out of the device until every cell holds a value, and blocks Apply meanwhile.
  Position().ActInsertRange->trigger();
  // The inserted row is current at once, ready for its first value.
  EXPECT_EQ(Position().DBGridRanges->currentIndex(), Position().CDSRanges->index(0, 0));
  SetCell(0, 0, 7);
  SetCell(0, 1, 9);
  // Two of the three cells are filled, so the device still has no range.
  EXPECT_EQ(Position().Devices()->GetItem(2).Count(), 0);
  EXPECT_EQ(ApplyFault(), "Complete or delete the unfinished range\r\n");
  EXPECT_EQ(Dialog->PCOptions->currentWidget(), Position().TSAutomaticPostionAnalysis);
  SetCell(0, 2, "Upright");
  // The third value completes the row and the device takes it.
  EXPECT_EQ(Position().Devices()->GetItem(2).GetAsText(), "(7,9,Upright)");
  ASSERT_EQ(ApplyFault(), "");
  OpenSettings();
  // The result is read through the storage class, independently of the page, and with all layers
  // together, as a reader of the settings would get it.
  TPositionAnalysisRangeItemStorage Stored;
  Stored.SetStorage(Settings.get());
  ASSERT_TRUE(Stored.Load(slAll));
  // The two devices from the program layer are still there beside the new one.
  ASSERT_EQ(Stored.Count(), 3);
  EXPECT_EQ(Stored.GetItem(2).Name(), "Chest strap");
  EXPECT_EQ(Stored.GetItem(2).GetAsText(), "(7,9,Upright)");
}

TEST_F(AnalysisPages, AnUnreadablePositionTableIsSaidAndKeptUntilEdited) {
  WritePrograms(
      "[AutomaticPositionAnalysis]\nDevices=\"Belt\",\"Broken\",\"Vest\"\nBelt=(0,10,Supine)\n"
      "Broken=(9,1,Left)\nVest=(1,1,Right)\n");
  // The answer must be ready before Open, as the warning appears while the page is loading.
  Prompts.Answers = {mrOk};
  Open(true);
  ASSERT_EQ(Prompts.Prompts.size(), 1U);
  EXPECT_EQ(Prompts.Prompts[0].Type, TMsgDlgType::mtWarning);
  // "Broken" has a minimum of 9 above its maximum of 1. Loading stops there, so "Vest" is missing
  // as well, although its own line is valid.
  EXPECT_EQ(ListItems(Position().LBDevices), std::vector<std::string>{"Belt"});
  EXPECT_FALSE(Dialog->HasChanges());
  // A change on another page makes Apply write to the program file, which puts the unread devices
  // to the test: they must survive it.
  LM().EdtDetectionThreshold->setText("9");
  ASSERT_EQ(ApplyFault(), "");
  EXPECT_NE(test::FileText(ProgramIni()).find("Broken=(9,1,Left)"), std::string::npos);
  EXPECT_NE(test::FileText(ProgramIni()).find("Vest=(1,1,Right)"), std::string::npos);
  // Once edited, the table shown is the one stored.
  SetCell(0, 2, "Back");
  ASSERT_EQ(ApplyFault(), "");
  // The stored table is replaced by the one shown, in which "Broken" does not appear.
  EXPECT_EQ(test::FileText(ProgramIni()).find("Broken"), std::string::npos);
  EXPECT_NE(test::FileText(ProgramIni()).find("Belt=(0,10,Back)"), std::string::npos);
}

// Logs in with the empty password of a new installation and chooses "Admin1"; the scorer
// "jd" is typed into the account editor.
int FirstRunDialogs(QDialog& D) {
  // The kind of dialog decides what is typed. The last cast is to a reference, so a dialog that is
  // none of the three throws.
  if (auto* Login = dynamic_cast<TFrmLogin*>(&D)) {
    // The password field is left empty. With neither a stored digest nor a fallback, the empty
    // password is the right one.
    Login->CBChangePassword->setChecked(true);
    Login->BtnOkClick();
    return Login->result();
  }
  if (auto* New = dynamic_cast<TFrmNewPassword*>(&D)) {
    // The new password and its confirmation are both line edits, so the loop fills them alike.
    // They must match exactly, because the OK button stays disabled otherwise and the click would
    // do nothing.
    for (QLineEdit* Edit : New->findChildren<QLineEdit*>()) Edit->setText("Admin1");
    New->findChild<QPushButton*>("BtnOk")->click();
    return New->result();
  }
  auto& Editor = dynamic_cast<TFrmEditManualAnalysisScorer&>(D);
  Editor.EdtFullname->setText("J. Doe");
  Editor.EdtPassword->setText("scorer-pw");
  Editor.EdtFileExt->setText("jd");
  Editor.BtnOkClick();
  return Editor.result();
}

TEST_F(AnalysisPages, AFirstRunMakesAScorerThroughTheDialogAlone) {
  // Without a program file there is no administrator password, no account and no entry that names
  // the user file.
  std::filesystem::remove(ProgramIni());
  Open();
  // Replaces the handler that Open installed, so OnDialog plays no part in this test.
  Dialog->ExecDialog = FirstRunDialogs;
  // The settings are asked for the path, since the program file that would have named the user
  // file is gone.
  const std::string UserFile = Settings->GetLayerFileName(slUser);
  // Noted before anything is done, to show later that the administrator's work did not create a
  // user file.
  const bool UserFileExisted = std::filesystem::exists(UserFile);
  Dialog->BtnAdministratorClick();
  // Everything below needs administrator mode, so the test stops here if the login failed.
  ASSERT_TRUE(Dialog->IsAdminMode());
  Prompts.InputAnswers = {{true, "jd"}};
  // The name comes from the input prompt, and the account editor that follows is filled in by
  // FirstRunDialogs.
  Users().BtnAddUser->click();
  EXPECT_EQ(ListItems(Users().LBUsers), std::vector<std::string>{"jd"});
  EXPECT_EQ(Users().LBUsers->currentRow(), 0);
  auto& Folders = Page<TFrmOptionsSystemDirectories>("TFrmOptionsSystemDirectories");
  const std::string Scoring = Tree / "scoring";
  Folders.Rows()[6].Edit->setText(QString::fromStdString(Scoring));
  // The row is addressed by number; this makes sure that row 6 really is the folder for manual
  // analyses.
  ASSERT_EQ(Folders.Rows()[6].Id, kvDirManualAnalysis);
  Dialog->BtnOkClick();
  // No message was shown at any step, so the whole first run went through without an error or a
  // question.
  EXPECT_TRUE(Prompts.Prompts.empty());
  ASSERT_EQ(Dialog->result(), QDialog::Accepted);

  const std::string Program = test::FileText(ProgramIni());
  EXPECT_NE(Program.find("AdminId="), std::string::npos);
  EXPECT_NE(Program.find("ManualAnalysis=" + Scoring), std::string::npos);
  // The account and the folder are program settings; the user file must neither appear nor vanish
  // because of them.
  EXPECT_EQ(std::filesystem::exists(UserFile), UserFileExisted);
  if (UserFileExisted) {
    EXPECT_EQ(test::FileText(UserFile).find("ManualAnalysis"), std::string::npos);
  }

  // The scorer can log in with the account as stored.
  OpenSettings();
  // The accounts are loaded from the program layer by their own list class, as proof that the
  // dialog's output can be read without the dialog.
  TManualAnalysisUserList Accounts;
  Accounts.SetSettingsStore(Settings.get());
  ASSERT_TRUE(Accounts.Load(slProgram));
  ASSERT_EQ(Accounts.Count(), 1);
  EXPECT_TRUE(Accounts.GetUser(0).IsValid());
  // The stored digest accepts the password typed into the editor, while the search below finds no
  // trace of its plain text in the program file.
  EXPECT_TRUE(Accounts.GetUser(0).MatchesPassword("scorer-pw"));
  EXPECT_EQ(Accounts.GetUser(0).FileExt(), "jd");
  EXPECT_EQ(Accounts.GetUser(0).FullName(), "J. Doe");
  EXPECT_EQ(Program.find("scorer-pw"), std::string::npos);

  // Back in user mode the folders are shown read-only.
  Open();
  auto& Again = Page<TFrmOptionsSystemDirectories>("TFrmOptionsSystemDirectories");
  // The folder set by the administrator is shown to the user, but its field is disabled.
  EXPECT_EQ(Again.Rows()[6].Edit->text().toStdString(), Scoring);
  EXPECT_FALSE(Again.Rows()[6].Edit->isEnabled());
  EXPECT_EQ(ListItems(Users().LBUsers), std::vector<std::string>{"jd"});
  // The new account is listed in user mode too, but adding another still needs administrator mode.
  EXPECT_FALSE(Users().BtnAddUser->isEnabled());
}

}  // namespace
}  // namespace quorvel
