#include "foundation/settings/QuorvelSettingsINIStorage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "testkit/log/LogCapture.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/FileBytes.h"
#include "testkit/FolderListing.h"
#include "testkit/TempFolder.h"
#include "foundation/FileStream.h"

using namespace quorvel;
using testsupport::FolderListing;
using testsupport::ReadWholeFile;
using testsupport::TFolderListing;
using testsupport::TLogCapture;
using testsupport::TScopedEnvironment;
using testsupport::TTempFolder;

namespace {

// A start in an empty home: every folder variable points into a temporary tree, and
// the current folder is an empty one in it.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    Env.Set("HOME", Root / "home");
    Env.Set("XDG_CONFIG_HOME", Root / "config");
    Env.Set("XDG_DATA_HOME", Root / "data");
    Env.Unset("QUORVEL_COMMON_APPDATA");
    Env.Unset("APPDATA");
    OldCwd = std::filesystem::current_path();
    std::filesystem::current_path(Root.MakeFolder("cwd"));
  }
  void TearDown() override {
    FreeSettings();
    std::filesystem::current_path(OldCwd);
  }
  std::string UserIni() const { return Root / "config/Quorvel/quorvel_user.ini"; }
  std::string ProgramIni() const { return Root / "data/Quorvel/quorvel.ini"; }

  TTempFolder Root;
  TScopedEnvironment Env;
  TLogCapture Log;
  std::filesystem::path OldCwd;
};

}  // namespace

TEST_F(Settings, AStartInAnEmptyHomeCreatesTheUserFile) {
  const std::string Program = FindProgramIniFileName();
  EXPECT_EQ(Program, ProgramIni());
  CreateSettings(Program);
  TQuorvelSettingsINIStorage& S = GetSettings();
  EXPECT_TRUE(std::filesystem::is_directory(Root / "data/Quorvel"));
  EXPECT_FALSE(std::filesystem::exists(ProgramIni()));  // written by its first save
  EXPECT_EQ(ReadWholeFile(UserIni()), "[Main]\r\nFileVersion=2\r\n\r\n");
  EXPECT_EQ(S.GetLayerFileName(slProgram), ProgramIni());
  EXPECT_EQ(S.GetLayerFileName(slUser), UserIni());
  EXPECT_TRUE(S.AutoSave());
  EXPECT_TRUE(S.ChangedKeys().Contains(kvFileVersion));
  EXPECT_EQ(GetUserSettingsFolder(), Root / "config/Quorvel/");

  // Reads through the layers, and the family keys of the defaults.
  std::string V;
  EXPECT_TRUE(S.ReadString("Annotations/DefBarColor3", V, slAll));
  EXPECT_EQ(V, "clBlue");
  EXPECT_FALSE(S.TryGetValue(kvSleepAnalysisDefaultReportTemplate, V, slAll));
  EXPECT_EQ(S.GetValue(kvSleepAnalysisDefaultReportTemplate, slAll, "none"), "none");
  EXPECT_EQ(S.GetKeySection(kvDlgMainForm, false), "DlgMainForm/");
  EXPECT_EQ(S.GetKeySection(kvDlgMainForm, true), "DlgMainForm");
  EXPECT_EQ(S.GetKeyName(kvDlgMainForm), "WindowState");

  // Writes reach the user file at once; the program layer is written only on purpose.
  EXPECT_TRUE(S.SetValue(kvSleepAnalysisMode, "R&K", slUser));
  EXPECT_EQ(S.GetValue(kvSleepAnalysisMode, slAll, ""), "R&K");
  EXPECT_EQ(S.GetValue(kvSleepAnalysisMode, slDefaults | slProgram, ""), "AASM2007");
  EXPECT_FALSE(IsAASMSleepAnalysisMode());
  EXPECT_EQ(ReadWholeFile(UserIni()), "[Main]\r\nFileVersion=2\r\n\r\n[SleepAnalysis]\r\nMode=R&K\r\n\r\n");
  EXPECT_TRUE(S.SetValue(kvAdminPasswordMD5, "0123", slProgram));
  EXPECT_EQ(ReadWholeFile(ProgramIni()), "[SystemInfo]\r\nAdminId=0123\r\n\r\n");
  EXPECT_TRUE(S.DeleteValue(kvSleepAnalysisMode, slUser));
  EXPECT_TRUE(IsAASMSleepAnalysisMode());

  // A restart keeps the user's file as it is (it is at version 2 already).
  CreateSettings(Program);
  EXPECT_FALSE(std::filesystem::exists(UserIni() + ".bak"));
  EXPECT_EQ(GetSettings().GetValue(kvAdminPasswordMD5, slAll, ""), "0123");
}

TEST_F(Settings, TheProgramFileIsLookedForInItsPlaces) {
  // The configured place: ConfigurationFileLocation.ini in the common data folder.
  Root.MakeFile("data/Quorvel/ConfigurationFileLocation.ini",
                "[Files]\nConfigurationFilename = %APPDATA%\\Site\\site.ini\n");
  EXPECT_EQ(GetConfiguredProgramIniFileName(), "%APPDATA%\\Site\\site.ini");
  EXPECT_EQ(FindProgramIniFileName(), Root / "config/Site/site.ini");
  // A file in the current folder comes first.
  Root.MakeFile("cwd/quorvel.ini", "[Main]\nUserINIFileName=%APPDATA%\\Other\\u.ini\n");
  EXPECT_EQ(FindProgramIniFileName(), Root / "cwd/quorvel.ini");
  CreateSettings(FindProgramIniFileName());
  EXPECT_EQ(GetSettings().GetLayerFileName(slUser), Root / "config/Other/u.ini");
  EXPECT_EQ(ReadWholeFile(Root / "config/Other/u.ini"), "[Main]\r\nFileVersion=2\r\n\r\n");
  EXPECT_EQ(GetExeFolder().back(), '/');
}

// The upgrade of the user file at start, with everything in the user settings folder compared
// before and after each start: the backup is renamed into place (an earlier one, or a link of
// its name to a document of the user's, is replaced and the document stays as it was), the
// old text stays as comment lines until a setting changes, and a file of current settings
// without a format number keeps them all.
TEST_F(Settings, TheUserFileIsUpgradedBeforeItIsRead) {
  const std::string Old = "[SleepScoring]\r\nAutoPage=0\r\n[SystemInfo]\r\nAdminId=x\r\n";
  const std::string Upgraded = "[Main]\r\nFileVersion=2\r\n\r\n[SleepAnalysis]\r\nAutopage=False\r\n\r\n";
  const std::string Comments = "; [SleepScoring]\r\n; AutoPage=0\r\n; [SystemInfo]\r\n; AdminId=x\r\n";
  const std::string Current = "[Main]\r\nLanguage=EN\r\n[SleepAnalysis]\r\nAutopage=True\r\n";
  // What stands at the backup's name before the start.
  enum class TBak { None, EarlierBackup, LinkToDocument };
  struct TCase {
    const char* Name;
    std::string Before;
    TBak Bak;
    std::string After;
    std::optional<std::string> Backup;  // none: the backup's name keeps what stood there
    std::string Autopage;               // the user layer's value
  };
  const std::vector<TCase> Cases{
      {"older file", Old, TBak::None, Upgraded + Comments, Old, "False"},
      {"older file over an earlier backup", Old, TBak::EarlierBackup, Upgraded + Comments, Old, "False"},
      {"older file, the backup's name a link to a document", Old, TBak::LinkToDocument, Upgraded + Comments, Old,
       "False"},
      {"current settings without a format number",
       Current,
       TBak::LinkToDocument,
       "[Main]\r\nLanguage=EN\r\nFileVersion=2\r\n\r\n[SleepAnalysis]\r\nAutopage=True\r\n\r\n",
       {},
       "True"},
  };
  const std::string Folder = Root / "config/Quorvel";
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    FreeSettings();
    std::filesystem::remove_all(Folder);
    Root.MakeFile("config/Quorvel/quorvel_user.ini", C.Before);
    const std::string Document = Root.MakeFile("config/Quorvel/notes.txt", "the user's notes");
    if (C.Bak == TBak::EarlierBackup) Root.MakeFile("config/Quorvel/quorvel_user.ini.bak", "an earlier backup");
    if (C.Bak == TBak::LinkToDocument) std::filesystem::create_symlink(Document, UserIni() + ".bak");
    TFolderListing Expected = FolderListing(Folder);
    CreateSettings(ProgramIni());
    Expected["quorvel_user.ini"] = C.After;
    if (C.Backup) Expected["quorvel_user.ini.bak"] = *C.Backup;
    EXPECT_EQ(FolderListing(Folder), Expected);
    EXPECT_EQ(GetSettings().GetValue(kvSleepAnalysisAutopage, slUser, ""), C.Autopage);
    // A second start finds the file current and writes nothing.
    CreateSettings(ProgramIni());
    EXPECT_EQ(FolderListing(Folder), Expected);
    // The first change of a setting writes the file anew, without the comment lines.
    EXPECT_TRUE(GetSettings().SetValue(kvSleepAnalysisMode, "R&K", slUser));
    EXPECT_EQ(ReadWholeFile(UserIni()).find("; "), std::string::npos);
  }

  // A backup name that is no file (here a folder) stops the start with the reason, which names
  // the user settings file; nothing is written.
  FreeSettings();
  std::filesystem::remove_all(Folder);
  Root.MakeFile("config/Quorvel/quorvel_user.ini", Old);
  Root.MakeFolder("config/Quorvel/quorvel_user.ini.bak");
  const TFolderListing Before = FolderListing(Folder);
  try {
    CreateSettings(ProgramIni());
    ADD_FAILURE() << "the start went on";
  } catch (const ESettingsUserFile& E) {
    EXPECT_EQ(E.FileName(), UserIni());
    EXPECT_EQ(E.Message(), "Cannot write file \"" + UserIni() + ".bak\": not a regular file");
  }
  EXPECT_EQ(FolderListing(Folder), Before);

  // A bad flag does not stop the start: it is dropped and logged.
  std::filesystem::remove_all(Folder);
  Root.MakeFile("config/Quorvel/quorvel_user.ini", "[SleepScoring]\r\nAutoPage=sometimes\r\n");
  CreateSettings(ProgramIni());
  EXPECT_EQ(GetSettings().GetValue(kvSleepAnalysisAutopage, slAll, ""), "True");
  EXPECT_TRUE(Log.Contains("AutoPage = \"sometimes\" is not a Boolean value"));
}

// A tool beside the program reads the settings the program reads, the user file of the old format as the program
// would upgrade it, and writes nothing anywhere.
TEST_F(Settings, ReadOnlySettingsReadTheProgramsLayersAndWriteNothing) {
  Root.MakeFile("data/Quorvel/quorvel.ini", "[SleepAnalysis]\r\nEpochDuration=20\r\nAutopage=False\r\n");
  const std::string Old = "[SleepScoring]\r\nAutoPage=1\r\n";
  for (const std::optional<std::string>& User : {std::optional<std::string>{}, std::optional<std::string>{Old}}) {
    SCOPED_TRACE(User ? "an old user file" : "no user file");
    std::filesystem::remove_all(Root / "config");
    if (User) Root.MakeFile("config/Quorvel/quorvel_user.ini", *User);
    const TFolderListing Before = FolderListing(Root.Path());
    EXPECT_EQ(CreateReadOnlySettings(ProgramIni()), UserIni());
    EXPECT_EQ(GetEpochDuration(), 20);
    EXPECT_EQ(GetSettings().GetValue(kvSleepAnalysisAutopage, slAll, ""), User ? "True" : "False");
    GetSettings().SetValue(kvSleepAnalysisMode, "R&K", slUser);
    FreeSettings();
    EXPECT_EQ(FolderListing(Root.Path()), Before);
  }
}

TEST_F(Settings, AProgramFileThatCannotBeCreatedLeavesItsLayerEmpty) {
  Root.MakeFile("blocked", "a file where a folder should be");
  CreateSettings(Root / "blocked/sub/quorvel.ini");
  EXPECT_TRUE(Log.Contains("cannot be created; the program settings stay empty"));
  TQuorvelSettingsINIStorage& S = GetSettings();
  EXPECT_FALSE(S.SetValue(kvAdminPasswordMD5, "x", slProgram));
  EXPECT_TRUE(S.ChangedKeys().Contains(kvAdminPasswordMD5));
  EXPECT_EQ(ReadWholeFile(UserIni()), "[Main]\r\nFileVersion=2\r\n\r\n");
}

TEST_F(Settings, StartFailuresNameTheStep) {
  Root.MakeFile("blocked", "x");
  struct TCase {
    std::string ProgramText;
    std::string Message;
  };
  const std::vector<TCase> Cases{
      // The folder and the system's reason: a file stands at its name.
      {"[Main]\nUserINIFileName=" + Root / "blocked/u.ini",
       "Unable to create user settings directory \"" + Root / "blocked" + "\": " + SystemErrorText(EEXIST)},
      {"[Main]\nUserINIFileName=" + Root.MakeFolder("folder.ini"),
       "Cannot open file " + Root / "folder.ini" + ": " + SystemErrorText(EISDIR)},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Message);
    const std::string Program = Root.MakeFile("p.ini", C.ProgramText);
    try {
      CreateSettings(Program);
      FAIL();
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
    EXPECT_FALSE(HasSettings());
  }
  EXPECT_THROW(GetSettings(), EProgram);
}

TEST_F(Settings, AnUnreadableProgramFileEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Root.MakeFolder("cwd/quorvel.ini");
  EXPECT_EXIT(InitializeSettings(), ::testing::ExitedWithCode(1),
              "Error loading settings: Quorvel is unable to load the program settings file\r\n\".*/cwd/quorvel.ini\""
              "\r\n\r\nError: Cannot open file .*/cwd/quorvel.ini: " +
                  SystemErrorText(EISDIR));
}

// A folder or a FIFO where the user settings file should be: the start's box names the user settings file and why,
// not the program settings file, and the program ends (a FIFO is never waited on).
TEST_F(Settings, AUserFileThatCannotBeReadIsNamedInTheBox) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool Fifo : {false, true}) {
    SCOPED_TRACE(Fifo ? "a FIFO" : "a folder");
    std::filesystem::remove_all(UserIni());
    Root.MakeFolder("config/Quorvel");
    if (Fifo) {
      ASSERT_EQ(mkfifo(UserIni().c_str(), 0600), 0);
    } else {
      Root.MakeFolder("config/Quorvel/quorvel_user.ini");
    }
    // And why, in the system's words.
    EXPECT_EXIT(InitializeSettings(), ::testing::ExitedWithCode(1),
                "Error loading settings: Quorvel is unable to load the user settings file\r\n\".*/config/Quorvel/"
                "quorvel_user.ini\"\r\n\r\nError: Cannot open file .*/config/Quorvel/quorvel_user.ini: " +
                    (Fifo ? std::string(NotRegularFileText) : SystemErrorText(EISDIR)));
  }
}

TEST_F(Settings, FolderSettingsAreCreatedWhenMissing) {
  CreateSettings(ProgramIni());
  TQuorvelSettingsINIStorage& S = GetSettings();
  EXPECT_EQ(GetLayoutDirectory(), Root / "config/Quorvel/Layout");
  EXPECT_TRUE(std::filesystem::is_directory(Root / "config/Quorvel/Layout"));
  EXPECT_EQ(GetReportTemplateDirectory(), Root / "data/Quorvel/ReportTemplate");

  S.SetValue(kvDirEDFExport, "", slUser);
  EXPECT_EQ(GetExportDirectory(), "");
  EXPECT_FALSE(std::filesystem::exists(Root / "config/Quorvel/Export"));

  Root.MakeFile("blocked", "x");
  S.SetValue(kvDirUserLayout, Root / "blocked/Layout", slUser);
  try {
    GetLayoutDirectory();
    FAIL();
  } catch (const EProgram& E) {
    EXPECT_EQ(std::string(E.what()),
              "Error: Directory specified by key kvDirUserLayout does not exist: cannot create \"" +
                  Root / "blocked/Layout" + "\": " + SystemErrorText(ENOTDIR));
  }

  EXPECT_EQ(GetAnnotationFontName(), "Tahoma");
  EXPECT_EQ(GetAnnotationFontSize(), 8);
  EXPECT_EQ(GetEpochDuration(), 30);
  // A value that is no integer, or outside what the option page allows, is the default.
  S.SetValue(kvAnnotationFontSize, "big", slUser);
  EXPECT_EQ(GetAnnotationFontSize(), 8);
  EXPECT_TRUE(Log.Contains("Annotations/FontSize has the invalid value \"big\""));
  S.SetValue(kvSleepAnalysisEpochDuration, "2147483647", slUser);
  EXPECT_EQ(GetEpochDuration(), 30);
  S.SetValue(kvSleepAnalysisMode, "r&k", slUser);
  EXPECT_FALSE(IsAASMSleepAnalysisMode());
}

TEST_F(Settings, SyncWithRecordsTheChangedIds) {
  CreateSettings(ProgramIni());
  TQuorvelSettingsINIStorage& S = GetSettings();
  TQuorvelSettingsINIStorage Copy("");
  Copy.Assign(S);
  Copy.SetValue(kvSleepAnalysisEpochDuration, "20", slUser);
  Copy.WriteString("AutomaticPositionAnalysis/Belt", "1-4", slUser);  // a per-device key has no id
  Copy.WriteString("ManualAnalysisUsers/User2", "u", slUser);
  S.ChangedKeys().Clear();
  std::vector<std::string> Changes;
  S.SyncWith(Copy, &Changes);
  EXPECT_EQ(Changes, (std::vector<std::string>{"SleepAnalysis/EpochDuration", "AutomaticPositionAnalysis/Belt",
                                               "ManualAnalysisUsers/User2"}));
  EXPECT_EQ(S.ChangedKeys().Ids(),
            (std::vector<TQuorvelKeyValueId>{kvManualAnalysisUsers, kvSleepAnalysisEpochDuration}));
  EXPECT_EQ(GetEpochDuration(), 20);
  EXPECT_NE(ReadWholeFile(UserIni()).find("Belt=1-4"), std::string::npos);
  EXPECT_TRUE(S.SameAs(Copy, nullptr));
}
