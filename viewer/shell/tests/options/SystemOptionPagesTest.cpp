// The four System pages and the file viewer over temporary settings: who may edit, check and
// write each folder, the network defaults, the user settings file's name, the separation's
// text form and its typing, the Files page's comparison with the program layer, the layout
// limit, clearing a recently-used list, and the configuration files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

#include "OptionsTestSupport.h"
#include "foundation/Paths.h"
#include "foundation/gui/controls/MaskEditFixed.h"
#include "viewer/shell/options/AvailableOptionPages.h"
#include "viewer/shell/options/FrmOptions.h"
#include "viewer/shell/options/system/FrmFileView.h"
#include "viewer/shell/options/system/FrmOptionsFileHistory.h"
#include "viewer/shell/options/system/FrmOptionsSystemDirectories.h"
#include "viewer/shell/options/system/FrmOptionsSystemFiles.h"
#include "viewer/shell/options/system/FrmOptionsSystemInformation.h"

namespace quorvel {
namespace {

class SystemPages : public ::testing::Test, public test::TOptionsFixture {
 protected:
  // The dialog builds its pages from the registered list when it is constructed, so this has to
  // happen before Open.
  void SetUp() override { RegisterOptionPages(); }
  // The dialog goes before the list that its pages were made from.
  void TearDown() override {
    Dialog.reset();
    AvailableOptionPages().Clear();
  }
  // Starts afresh from the files as they are now, so a test may write an INI first and then call
  // this. The old dialog must be gone before OpenSettings destroys the storage it points to. Admin
  // switches the mode directly, without a login.
  void Open(bool Admin = false) {
    Dialog.reset();
    OpenSettings();
    Dialog = std::make_unique<TFrmOptions>();
    // OnDialog is looked up at each call, so a test can set it after Open. Without one, a dialog
    // counts as rejected.
    Dialog->ExecDialog = [this](QDialog& D) { return OnDialog ? OnDialog(D) : int(QDialog::Rejected); };
    Dialog->SetSettings(Settings.get());
    if (Admin) Dialog->SetAdminMode(true);
  }
  template <class TPage>
  TPage& Page(const char* Name) {
    // Pages are found by class name. The cast to a reference throws if the page found is of
    // another class.
    return dynamic_cast<TPage&>(*Dialog->FindPage(Name));
  }
  TFrmOptionsSystemDirectories& Folders() { return Page<TFrmOptionsSystemDirectories>("TFrmOptionsSystemDirectories"); }
  TFrmOptionsSystemFiles& Files() { return Page<TFrmOptionsSystemFiles>("TFrmOptionsSystemFiles"); }
  TFrmOptionsFileHistory& History() { return Page<TFrmOptionsFileHistory>("TFrmOptionsFileHistory"); }
  // Finds a folder edit by its object name and gives null for an unknown one. The label below an
  // edit has the same name with "Path" added.
  QLineEdit* Edit(const char* Name) { return Folders().TSEnvironmentDirectories->findChild<QLineEdit*>(Name); }

  std::unique_ptr<TFrmOptions> Dialog;
  std::function<int(QDialog&)> OnDialog;
};

TEST(SystemOptionTexts, StoredFolderAndNameParts) {
  struct TCase {
    const char* Stored;
    const char* Folder;
    const char* Name;
  };
  // The last separator of either kind splits the text and stays with the folder part. Without a
  // separator the folder is empty, and a text that ends in one has an empty name.
  for (const TCase& C :
       std::vector<TCase>{{"%APPDATA%\\Quorvel\\quorvel_user.ini", "%APPDATA%\\Quorvel\\", "quorvel_user.ini"},
                          {"/lab/users/me/settings.ini", "/lab/users/me/", "settings.ini"},
                          {"/lab\\users/x.ini", "/lab\\users/", "x.ini"},
                          {"plain.ini", "", "plain.ini"},
                          {"/lab/", "/lab/", ""}}) {
    SCOPED_TRACE(C.Stored);
    EXPECT_EQ(StoredFolderPart(C.Stored), C.Folder);
    EXPECT_EQ(StoredNamePart(C.Stored), C.Name);
    // An unchanged folder joins back into the stored text.
    if (*C.Name != '\0') {
      // "/lab/" is left out of the round trip because it has no name to join.
      EXPECT_EQ(JoinStoredFolder(C.Folder, C.Name), C.Stored);
    }
  }
  // A folder without a closing separator gets one before the name.
  EXPECT_EQ(JoinStoredFolder("/net/Users/%USERNAME%", "quorvel_user.ini"), "/net/Users/%USERNAME%/quorvel_user.ini");
}

TEST(SystemOptionTexts, SeparationTextAndSeconds) {
  struct TCase {
    int64_t Seconds;
    const char* Text;
  };
  // 90061 is 86400 + 3600 + 60 + 1, one of each unit. Negative values become zero, and values
  // beyond the maximum stay at 999:23:59:59.
  for (const TCase& C : std::vector<TCase>{{90061, "001:01:01:01"},
                                           {600, "000:00:10:00"},
                                           {0, "000:00:00:00"},
                                           {-5, "000:00:00:00"},
                                           {MaxSeparationSeconds, "999:23:59:59"},
                                           {MaxSeparationSeconds + 1, "999:23:59:59"}}) {
    SCOPED_TRACE(C.Seconds);
    EXPECT_EQ(SeparationText(C.Seconds), C.Text);
  }
  struct TBack {
    const char* Text;
    int64_t Seconds;
  };
  // Fields may exceed their usual range: 99 hours are 99 * 3600 = 356400, and 99:99 is 5940 + 99 =
  // 6039. A field with an underscore left in it counts as zero, so "1__" is not a day. A field of
  // spaces is zero too, while a lone "7" is the days field, 7 * 86400 = 604800.
  for (const TBack& C : std::vector<TBack>{{"000:99:00:00", 356400},
                                           {"001:01:01:01", 90061},
                                           {"000:00:99:99", 6039},
                                           {"1__:__:_1:1_", 0},
                                           {"002:  :  :05", 172805},
                                           {"", 0},
                                           {"7", 604800}}) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(SeparationSeconds(C.Text), C.Seconds);
  }
  // With 3 only the first three characters are filled, which is the days field. With -1 the whole
  // text is, and spaces become zeros just as underscores do.
  EXPECT_EQ(ZeroBlanks("__5:__:__:__", 3), "005:__:__:__");
  EXPECT_EQ(ZeroBlanks("1_5: _:__:_9", -1), "105:00:00:09");
}

// Per folder row, in user and administrator mode: whether the edit is enabled, whether a
// bad name in it stops Apply, and where a new name is written.
TEST_F(SystemPages, EveryFolderRowIsEditedCheckedAndWrittenByItsRights) {
  struct TRow {
    const char* Edit;
    TQuorvelKeyValueId Id;
    char Rights;  // a: administrator, e: everyone, t: tonic EMG, h: hidden
  };
  const std::vector<TRow> Rows{{"EdtUserSettings", kvUserIniFilename, 'a'},
                               {"EdtUserLayouts", kvDirUserLayout, 'a'},
                               {"EdtUserTemplates", kvDirUserTemplate, 'a'},
                               {"EdtLabTemplates", kvDirLabTemplate, 'a'},
                               {"EdtDefaultExport", kvDirEDFExport, 'e'},
                               {"EdtConsensusHypnogram", kvDirConsensusHypnogram, 'a'},
                               {"EdtManualAnalysis", kvDirManualAnalysis, 'a'},
                               {"EdtAutomaticAnalysis", kvDirAutomaticAnalysis, 'a'},
                               {"EdtOverviewFiles", kvDirOverview, 'a'},
                               {"EdtMCAnalysis", kvDirNeuroLoopGainAnalysisResult, 'e'},
                               {"EdtThresholdAnalysis", kvDirThresholdAnalysisResult, 'e'},
                               {"EdtTonicEMGAnalysis", kvDirTonicEMGAnalysisResult, 't'},
                               {"EdtKrel", kvDirKrel, 'h'},
                               {"EdtReportTemplates", kvDirReportTemplate, 'a'},
                               {"EdtVideoInfoFiles", kvDirVideoInfoFiles, 'a'},
                               {"EdtVideoFiles", kvDirVideoFiles, 'a'}};
  // A row added to the page fails here until its rights are entered in the table above.
  ASSERT_EQ(Rows.size(), TFrmOptionsSystemDirectories::RowCount);
  // Gives each round a folder name of its own, so a value left by an earlier round cannot pass for
  // the one just written.
  int N = 0;
  // The INI files carry over from round to round. User mode runs first; the first administrator
  // round then stores a new place for the user INI itself, and the rounds after it read that one.
  for (bool Admin : {false, true}) {
    for (const TRow& R : Rows) {
      SCOPED_TRACE(std::string(R.Edit) + (Admin ? " admin" : " user"));
      Open(Admin);
      QLineEdit* E = Edit(R.Edit);
      ASSERT_NE(E, nullptr);
      // Only the rows for everyone can be edited in user mode; administrator mode enables all of
      // them, even the hidden one.
      const bool Enabled = R.Rights == 'e' || Admin;
      EXPECT_EQ(E->isEnabled(), Enabled);
      EXPECT_EQ(E->isHidden(), R.Rights == 'h');
      EXPECT_FALSE(Dialog->HasChanges());

      // setText works on a disabled edit too. This puts a bad name into rows that the user could
      // not type in, where it must not stop the apply.
      E->setText("/lab/a*b");
      // The hidden row is enabled in administrator mode but still not checked, since nobody could
      // see or correct the fault.
      const bool Checked = Enabled && R.Rights != 'h';
      // Start with an empty list, so that the text compared below belongs to this check alone.
      Dialog->Errors().Clear();
      EXPECT_EQ(Dialog->ValidatePages(), !Checked);
      if (Checked) {
        EXPECT_EQ(Dialog->Errors().GetText(), "Invalid directory name\r\n");
        EXPECT_EQ(Dialog->PCOptions->currentWidget(), Folders().TSEnvironmentDirectories);
      }

      const std::string Folder = Tree / ("dir" + std::to_string(++N));
      E->setText(QString::fromStdString(Folder));
      ASSERT_TRUE(Dialog->ApplyAll());
      // The user settings file keeps the stored name ("user.ini" here) in its new folder.
      const std::string Written = R.Id == kvUserIniFilename ? Folder + "/user.ini" : Folder;
      // The tonic EMG row differs from the other administrator's rows: its edit is disabled in
      // user mode, yet its text is written to the user layer.
      const bool UserWrites = R.Rights == 'e' || R.Rights == 't';
      // The comparison with Admin tests both directions: administrator mode must write the program
      // layer, for the hidden row as well, and user mode must leave it alone.
      EXPECT_EQ(Settings->GetValue(R.Id, slProgram, "(none)") == Written, Admin);
      EXPECT_EQ(Settings->GetValue(R.Id, slUser, "(none)") == Written, !Admin && UserWrites);
    }
  }
}

TEST_F(SystemPages, AnUnchangedUserSettingsFolderKeepsTheStoredFileName) {
  Open(true);
  // The edit shows the folder part only, with its closing separator. The file name is left out and
  // joined again when the value is taken.
  EXPECT_EQ(Folders().EdtUserSettings->text().toStdString(), Tree.Root() + "/");
  std::string Pending;
  // The pending value is what an apply would write. Folder and stored name give back exactly the
  // stored text, so the page reports no change.
  ASSERT_TRUE(Folders().GetPendingValue(kvUserIniFilename, Pending));
  EXPECT_EQ(Pending, UserIni());
  EXPECT_FALSE(Dialog->HasChanges());
  EXPECT_EQ(Folders().EdtUserSettings->toolTip().toStdString(), UserIni());
  // The local defaults: the built-in folder, joined with the stored name.
  Folders().btnDefaultLocal->click();
  EXPECT_EQ(Folders().EdtUserSettings->text(), "%APPDATA%\\Quorvel\\");
  ASSERT_TRUE(Folders().GetPendingValue(kvUserIniFilename, Pending));
  // Only the folder has changed; the name stays "user.ini" and does not turn into a built-in one.
  EXPECT_EQ(Pending, "%APPDATA%\\Quorvel\\user.ini");
  EXPECT_TRUE(Dialog->BtnApplyChanges->isEnabled());
  // The dialog's own Reset defaults button is off for this page.
  Dialog->ShowSheet(Folders().TSEnvironmentDirectories);
  EXPECT_FALSE(Dialog->BtnResetDefaults->isEnabled());
}

// The stored texts keep their placeholders; under each edit the page shows the folder the text
// means on this computer (here the settings folders of the fixture), following every change.
TEST_F(SystemPages, EachFolderShowsWhereItsTextPointsOnThisComputer) {
  Env.Set("LAB_SHARE", "/srv/lab");
  // In administrator mode the local defaults reach each row checked below, including those a user
  // cannot edit.
  Open(true);
  Folders().btnDefaultLocal->click();
  // A missing label gives a text of its own, so it cannot be mistaken for a label that is empty.
  const auto Shown = [this](const std::string& EditName) {
    const QLabel* Path =
        Folders().TSEnvironmentDirectories->findChild<QLabel*>(QString::fromStdString(EditName + "Path"));
    return Path == nullptr ? std::string("(no label)") : Path->text().toStdString();
  };
  struct TRow {
    const char* Edit;
    const char* Stored;  // the edit's text after the local defaults
    std::string Shown;
  };
  // In the fixture %APPDATA% stands for the "config" folder and %COMMON_APPDATA% for "common", and
  // backslashes are shown as slashes. The row of the user settings also shows the file name,
  // because its setting is a file and not a folder.
  const std::vector<TRow> Rows{
      {"EdtUserSettings", "%APPDATA%\\Quorvel\\", Tree / "config/Quorvel/user.ini"},
      {"EdtUserLayouts", "%APPDATA%\\Quorvel\\Layout", Tree / "config/Quorvel/Layout"},
      {"EdtLabTemplates", "%COMMON_APPDATA%\\Quorvel\\Template", Tree / "common/Quorvel/Template"},
      {"EdtDefaultExport", "%APPDATA%\\Quorvel\\Export", Tree / "config/Quorvel/Export"},
      {"EdtVideoFiles", "%COMMON_APPDATA%\\Quorvel\\Video", Tree / "common/Quorvel/Video"},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Edit);
    EXPECT_EQ(Edit(R.Edit)->text().toStdString(), R.Stored);
    EXPECT_EQ(Shown(R.Edit), R.Shown);
  }
  // Typing: an environment variable, a relative name (from the current folder), nothing.
  Edit("EdtDefaultExport")->setText("%LAB_SHARE%\\Export\\Reports");
  EXPECT_EQ(Shown("EdtDefaultExport"), "/srv/lab/Export/Reports");
  Edit("EdtDefaultExport")->setText("Exports");
  EXPECT_EQ(Shown("EdtDefaultExport"), (std::filesystem::current_path() / "Exports").string());
  Edit("EdtDefaultExport")->clear();
  EXPECT_EQ(Shown("EdtDefaultExport"), "");
  // A reload of the stored values (leaving the administrator mode) shows them too.
  Edit("EdtDefaultExport")->setText("/lab/export");
  ASSERT_TRUE(Dialog->ApplyAll());
  // The text was applied to the program layer. The user layer has no value of its own, so the
  // user's view shows the same folder after the reload.
  Dialog->SetAdminMode(false);
  EXPECT_EQ(Edit("EdtDefaultExport")->text(), "/lab/export");
  EXPECT_EQ(Shown("EdtDefaultExport"), "/lab/export");
  EXPECT_TRUE(Folders().TSEnvironmentDirectories->findChild<QLabel*>("EdtKrelPath")->isHidden());
}

TEST_F(SystemPages, NetworkDefaultsMoveTheAdministratorsFoldersAndResetTheUsersOwn) {
  std::vector<std::string> Titles;
  // Takes the place of the folder chooser: it notes the title it was given and picks "/net".
  const auto Choose = [&](const std::string& Title, std::string& Chosen) {
    Titles.push_back(Title);
    Chosen = "/net";
    return true;
  };
  const std::vector<std::pair<const char*, const char*>> Network{
      {"EdtUserSettings", "/net/Users\\%USERNAME%"},
      {"EdtUserLayouts", "/net/Users\\%USERNAME%\\Layout"},
      {"EdtUserTemplates", "/net/Users\\%USERNAME%\\Templates"},
      {"EdtLabTemplates", "/net/Templates"},
      {"EdtConsensusHypnogram", "/net/Consensus"},
      {"EdtManualAnalysis", "/net/Manual Analysis"},
      {"EdtAutomaticAnalysis", "/net/Automatic Analysis"},
      {"EdtOverviewFiles", "/net/Overview"},
      {"EdtKrel", "/net/Krel"},
      {"EdtReportTemplates", "/net/ReportTemplates"},
      {"EdtVideoInfoFiles", "/net/VideoInfoFiles"},
      {"EdtVideoFiles", "/net/Video"}};
  const std::vector<std::pair<const char*, const char*>> Local{
      {"EdtDefaultExport", "%APPDATA%\\Quorvel\\Export"},
      {"EdtMCAnalysis", "%APPDATA%\\Quorvel\\NeuroLoopGainAnalysis"},
      {"EdtThresholdAnalysis", "%APPDATA%\\Quorvel\\ThresholdAnalysis"},
      {"EdtTonicEMGAnalysis", "%APPDATA%\\Quorvel\\TonicEMGAnalysis"}};
  for (bool Admin : {true, false}) {
    SCOPED_TRACE(Admin ? "admin" : "user");
    Open(Admin);
    Folders().ChooseNetworkBase = Choose;
    // Fill each edit, the hidden one included, with a text that is no default. An edit that still
    // holds "/x" afterwards was not touched by the button.
    for (QLineEdit* E : Folders().TSEnvironmentDirectories->findChildren<QLineEdit*>()) E->setText("/x");
    Folders().btnDefaultNetworkClick();
    for (auto [Name, Value] : Network) {
      SCOPED_TRACE(Name);
      // In user mode the folders below the network base keep "/x", since they are the
      // administrator's to move.
      EXPECT_EQ(Edit(Name)->text().toStdString(), Admin ? Value : "/x");
    }
    for (auto [Name, Value] : Local) {
      SCOPED_TRACE(Name);
      // The tonic EMG folder is the administrator's to edit.
      const bool Reset = Admin || std::string(Name) != "EdtTonicEMGAnalysis";
      EXPECT_EQ(Edit(Name)->text().toStdString(), Reset ? Value : "/x");
    }
  }
  // One question in each of the two rounds: the base is asked for in user mode as well, although
  // it moves none of the folders there.
  EXPECT_EQ(Titles, std::vector<std::string>(2, "Please select your network base folder"));
  // No base chosen: nothing changes.
  Folders().ChooseNetworkBase = [](const std::string&, std::string&) { return false; };
  // The dialog of the last round is still open in user mode, so the edit already showed its local
  // default before this click.
  Folders().btnDefaultNetworkClick();
  EXPECT_EQ(Edit("EdtDefaultExport")->text(), "%APPDATA%\\Quorvel\\Export");
}

TEST_F(SystemPages, AnInvalidFolderShowsThePageAndFocusesItsEdit) {
  Open();
  Dialog->show();
  Dialog->activateWindow();
  // Qt reports a focus widget only for an active window, so the focus check below would fail
  // without this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(Dialog.get()));
  // Start from another page, so that the jump to the folders can be seen.
  Dialog->ShowSheet(History().TSFileHistory);
  // The later of the two rows is filled first. This shows that the order of the page, not that of
  // typing, picks the edit to focus.
  Edit("EdtThresholdAnalysis")->setText("/lab/a?b");
  Edit("EdtMCAnalysis")->setText("/lab/a*b");
  Prompts.Answers = {mrOk};
  EXPECT_FALSE(Dialog->ApplyAll());
  ASSERT_EQ(Prompts.Prompts.size(), 1U);
  // Two names are faulty, but the message appears once.
  EXPECT_EQ(Prompts.Prompts[0].Text, "Invalid directory name\r\n");
  EXPECT_EQ(Dialog->PCOptions->currentWidget(), Folders().TSEnvironmentDirectories);
  // The first faulty edit in the page's order.
  EXPECT_EQ(QApplication::focusWidget(), Edit("EdtMCAnalysis"));
  // A valid name of a folder that does not exist passes.
  for (const char* Name : {"EdtThresholdAnalysis", "EdtMCAnalysis"})
    Edit(Name)->setText(QString::fromStdString(Tree / "not-yet"));
  EXPECT_TRUE(Dialog->ApplyAll());
}

TEST_F(SystemPages, FilesAreComparedWithTheProgramLayerAlone) {
  // The program INI lacks every Files key; the user INI's values do not count.
  std::ofstream(UserIni()) << "[Files]\nSequentialFileSearchMaxSeparation=900\n";
  Open();
  // These settings belong to the administrator. A text set from code in user mode does not count
  // as a change either.
  EXPECT_FALSE(Files().edtInterRecDuration->isEnabled());
  Files().edtInterRecDuration->SetEditText("000:00:20:00");
  EXPECT_FALSE(Dialog->HasChanges());
  Open(true);
  // The built-in 600 seconds, not the 900 of the user INI.
  EXPECT_EQ(Files().edtInterRecDuration->EditText(), "000:00:10:00");
  EXPECT_TRUE(Files().edtInterRecDuration->isEnabled());
  Files().edtInterRecDuration->SetEditText("000:99:00:00");
  Files().cbVideoSearchEnabled->setChecked(false);
  EXPECT_FALSE(Files().pnlVideoFileSettings->isEnabled());
  // The program INI lacks both keys, and a missing key is not a change for an integer or a
  // Boolean. The dialog therefore sees none, although two controls differ from their defaults.
  EXPECT_FALSE(Dialog->HasChanges());
  EXPECT_FALSE(Dialog->BtnApplyChanges->isEnabled());
  // Written all the same.
  ASSERT_TRUE(Dialog->ApplyAll());
  EXPECT_EQ(Settings->GetValue(kvSequentialFileSearchMaxSeparation, slProgram, ""), "356400");
  EXPECT_EQ(Settings->GetValue(kvVideoFileSearchEnabled, slProgram, ""), "False");
  // The control for this key was not touched, and its default is not written into the file.
  EXPECT_EQ(Settings->GetValue(kvSequentialFileSearchMinCharacters, slProgram, "(none)"), "(none)");
  // Now that the program INI holds the key, changing it is a change.
  Open(true);
  // 356400 seconds are 4 days (345600) and 3 hours (10800), so the 99 hours typed before come back
  // in normal form.
  EXPECT_EQ(Files().edtInterRecDuration->EditText(), "004:03:00:00");
  Files().edtInterRecDuration->SetEditText("001:01:01:01");
  EXPECT_TRUE(Dialog->HasChanges());
  ASSERT_TRUE(Dialog->ApplyAll());
  EXPECT_EQ(Settings->GetValue(kvSequentialFileSearchMaxSeparation, slProgram, ""), "90061");
}

TEST_F(SystemPages, TypedSeparationBlanksBecomeZeros) {
  Open(true);
  TMaskEditFixed* E = Files().edtInterRecDuration;
  E->SetEditText("");
  // Position 2 is the last place of the days field. The digit completes the field, so the two
  // blanks before it become zeros at once while the other fields stay blank.
  E->setCursorPosition(2);
  QTest::keyClick(E, Qt::Key_5);
  EXPECT_EQ(E->EditText(), "005:__:__:__");
  // Sent straight to the edit, so the test needs neither an active window nor a second widget.
  // Losing the focus fills the remaining blanks.
  QFocusEvent Out(QEvent::FocusOut);
  QCoreApplication::sendEvent(E, &Out);
  EXPECT_EQ(E->EditText(), "005:00:00:00");
  // 5 days of 86400 seconds each.
  EXPECT_EQ(Files().Separation(), 432000);
}

TEST_F(SystemPages, ALayoutLimitOfZeroIsRefused) {
  Open();
  History().EdtMaxNrUserLayoutFiles->setValue(0);
  // The faulty page is hidden at first, so the check further down shows that ApplyAll brings it to
  // the front.
  Dialog->ShowSheet(Folders().TSEnvironmentDirectories);
  Prompts.Answers = {mrOk};
  EXPECT_FALSE(Dialog->ApplyAll());
  ASSERT_EQ(Prompts.Prompts.size(), 1U);
  EXPECT_EQ(Prompts.Prompts[0].Text, "Max number of user layouts value cannot be 0\r\n");
  EXPECT_EQ(Dialog->PCOptions->currentWidget(), History().TSFileHistory);
  // Minus one passes where zero is refused, so the check is not simply for positive numbers.
  History().EdtMaxNrUserLayoutFiles->setValue(-1);
  History().EdtNrOpenFileToRemember->setValue(4);
  EXPECT_TRUE(Dialog->ApplyAll());
  EXPECT_EQ(Settings->GetValue(kvHistoryNrOpenFile, slUser, ""), "4");
  EXPECT_EQ(History().EdtNrApplyTemplateToRemember->toolTip(), "The number of applyed templates to remember");
}

TEST_F(SystemPages, AClearedListReachesTheFilesOnlyWithOk) {
  const std::string Stored = "[MRUOpenFile]\nFilename_Count=2\nFilename_Item0=/a.edf\nFilename_Item1=/b.edf\n";
  std::ofstream(UserIni()) << Stored;
  Open();
  // Clearing a list is held back until OK and does not count as a change. Apply changes stays
  // disabled, and Cancel closes without asking.
  History().BtnOpenFileClear->click();
  EXPECT_FALSE(Dialog->HasChanges());
  EXPECT_FALSE(Dialog->BtnApplyChanges->isEnabled());
  Dialog->BtnCancelClick();
  EXPECT_TRUE(Prompts.Prompts.empty());
  // The whole text is compared, so Cancel must leave the file exactly as it was.
  EXPECT_EQ(test::FileText(UserIni()), Stored);

  Open();
  // Forget earlier ids, so that the one found below was recorded by this OK.
  Settings->ChangedKeys().Clear();
  History().BtnOpenFileClear->click();
  Dialog->BtnOkClick();
  // What makes the open window reload its menu.
  EXPECT_TRUE(Settings->ChangedKeys().Contains(kvMRUOpenFile));
  OpenSettings();
  EXPECT_EQ(Settings->GetValue(kvMRUOpenFile, slUser, "(none)"), "(none)");
  std::string Count;
  // The list is emptied and not removed: its count is still in the file, now 0, while the value
  // read through the id counts as missing.
  EXPECT_TRUE(Settings->ReadString("MRUOpenFile/Filename_Count", Count, slUser));
  EXPECT_EQ(Count, "0");
  // The old names must be gone from the file itself. A count of 0 alone would leave them readable
  // in it.
  EXPECT_EQ(test::FileText(UserIni()).find("/a.edf"), std::string::npos);
}

TEST_F(SystemPages, ConfigurationFilesAreNamedAndShown) {
  Open();
  auto& Info = Page<TFrmOptionsSystemInformation>("TFrmOptionsSystemInformation");
  EXPECT_EQ(Info.EdtQuorvelIniFilename->text().toStdString(), ProgramIni());
  EXPECT_EQ(Info.EdtUserIniFilename->text().toStdString(), UserIni());
  std::vector<std::string> Seen;
  // Looks into the viewer when it is about to be shown, by which time title and text are already
  // loaded. The page passes its dialogs through the handler set in Open.
  OnDialog = [&](QDialog& D) {
    auto& View = dynamic_cast<TFrmFileView&>(D);
    Seen.push_back(View.windowTitle().toStdString());
    Seen.push_back(View.Memo->toPlainText().toStdString());
    return int(QDialog::Rejected);
  };
  Info.BtnQuorvelIniFileView->click();
  ASSERT_EQ(Seen.size(), 2U);
  EXPECT_EQ(Seen[0], "Viewing \"" + ProgramIni() + "\"");
  EXPECT_NE(Seen[1].find("UserINIFileName="), std::string::npos);
  // A file that does not exist opens nothing.
  std::filesystem::remove(UserIni());
  Info.BtnUserIniFileView->click();
  // Still the two entries of the first viewer, so the handler was not called again.
  EXPECT_EQ(Seen.size(), 2U);

  TFrmFileView View;
  EXPECT_EQ(View.windowTitle(), "Fileviewer");
  View.LoadFile(ProgramIni());
  EXPECT_TRUE(View.Memo->isReadOnly());
  // Loading a missing file after a good one takes back both the title and the text, so nothing of
  // the earlier file stays on view.
  View.LoadFile(Tree / "missing.ini");
  EXPECT_EQ(View.windowTitle(), "Fileviewer");
  EXPECT_TRUE(View.Memo->toPlainText().isEmpty());
}

}  // namespace
}  // namespace quorvel
