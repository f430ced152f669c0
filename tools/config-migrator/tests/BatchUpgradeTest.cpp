// The command line, the batch step on temporary files, the file writing it relies on, and
// the batch step stopped after each change on disk.
#include "tools/config-migrator/BatchUpgrade.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <new>

#include "MigratorTestSupport.h"
#include "foundation/Exceptions.h"
#include "testkit/FolderListing.h"

namespace quorvel::configmigrator::test {
namespace {

using testsupport::FolderListing;
using testsupport::TFolderListing;

TEST(BatchUpgradeTest, CommandLine) {
  struct TCase {
    std::vector<std::string> Parameters;
    bool Batch;
    TUpgradeKind Kind;
    std::string Output;
  };
  const auto User = TUpgradeKind::User, Program = TUpgradeKind::Program;
  const std::vector<TCase> Cases{
      {{"x.ini", "-program"}, true, Program, ""},
      {{"x.ini", "/USER", "out.ini"}, true, User, "out.ini"},
      {{"x.ini", "out.ini", "-User"}, true, User, "out.ini"},
      {{"x.ini", "/Program"}, true, Program, ""},
      {{"x.ini", "-user", "-program"}, true, Program, ""},
      {{"x.ini"}, false, User, ""},
      {{"x.ini", "-user", "out.ini", "more"}, false, User, ""},
      {{"x.ini", "out.ini"}, false, User, ""},
      {{"-user", "x.ini"}, false, User, ""},
      {{"x.ini", "-users"}, false, User, ""},
      {{"x.ini", "user"}, false, User, ""},
      {{}, false, User, ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::PrintToString(C.Parameters));
    const TMigratorCommandLine Line = ParseMigratorCommandLine(C.Parameters);
    EXPECT_EQ(Line.Batch, C.Batch);
    if (!C.Batch) continue;
    EXPECT_EQ(Line.FileName, C.Parameters[0]);
    EXPECT_EQ(Line.Kind, C.Kind);
    EXPECT_EQ(Line.OutputFileName, C.Output);
  }
}

// One batch run on x.ini: what the step reports and what x.ini, x.ini.bak and out.ini hold;
// every other entry of the folder stays as it was.
TEST(BatchUpgradeTest, BatchStep) {
  // The output file named: none, out.ini, x.ini itself, a symbolic link to it, or out.ini as
  // a hard link of it.
  enum class TOutput { None, OutIni, Self, LinkToSelf, HardLinkToSelf };
  // What stands at x.ini.bak before the run.
  enum class TBackupBefore { None, File, LinkToOther };
  struct TCase {
    const char* Name;
    std::optional<std::string> Before;  // "VIEWER": the file as the viewer writes it
    TUpgradeKind Kind;
    TOutput Output;
    std::string Message;
    bool Fails;
    std::optional<std::string> After, Backup, OutIni;
    TBackupBefore BackupBefore = TBackupBefore::None;
    std::string ErrorHas = {};
  };
  const auto Program = TUpgradeKind::Program;
  const std::string Old = OldProgramIni(), New = NewProgramIni();
  const std::vector<TCase> Cases{
      {"in place", Old, Program, TOutput::None, MsgFileUpgraded, false, New, Old, {}},
      {"to an output file", Old, Program, TOutput::OutIni, MsgFileUpgraded, false, Old, {}, New},
      // An output that is the settings file is the upgrade in place, with its backup.
      {"output the file itself", Old, Program, TOutput::Self, MsgFileUpgraded, false, New, Old, {}},
      {"output a link to the file", Old, Program, TOutput::LinkToSelf, MsgFileUpgraded, false, New, Old, {}},
      // The same file by its second name: the settings file itself is upgraded, as in place;
      // out.ini goes on naming the file as it was, like the backup.
      {"output a hard link of the file", Old, Program, TOutput::HardLinkToSelf, MsgFileUpgraded, false, New, Old, Old},
      // A backup replaces what stands at x.ini.bak, never writing through a link.
      {"backup over an earlier one",
       Old,
       Program,
       TOutput::None,
       MsgFileUpgraded,
       false,
       New,
       Old,
       {},
       TBackupBefore::File},
      {"backup over a link",
       Old,
       Program,
       TOutput::None,
       MsgFileUpgraded,
       false,
       New,
       Old,
       {},
       TBackupBefore::LinkToOther},
      {"current file", CurrentIni, Program, TOutput::None, MsgFileCurrent, false, CurrentIni, {}, {}},
      {"current file as the viewer writes it",
       "VIEWER",
       Program,
       TOutput::None,
       MsgFileCurrent,
       false,
       "VIEWER",
       {},
       {}},
      {"missing file", {}, Program, TOutput::None, MsgFileDoesNotExist, true, {}, {}, {}},
      // Only a file without a format number is taken as current by its keys.
      {"format number 1 with current keys",
       "[Main]\r\nFileVersion=1\r\n[SystemInfo]\r\nAdminId=abc\r\nHistoryNrOpenFile=5\r\n",
       Program,
       TOutput::None,
       MsgFileUpgraded,
       false,
       CrLfText({"[Main]", "FileVersion=2", "", "[SystemInfo]", "AdminId=abc", "", "; [Main]", "; FileVersion=1",
                 "; [SystemInfo]", "; AdminId=abc", "; HistoryNrOpenFile=5"}),
       "[Main]\r\nFileVersion=1\r\n[SystemInfo]\r\nAdminId=abc\r\nHistoryNrOpenFile=5\r\n",
       {}},
      // The user upgrade would turn a program file's every setting into comments: refused.
      {"user upgrade of the program file the viewer writes",
       "VIEWER",
       TUpgradeKind::User,
       TOutput::None,
       "",
       true,
       "VIEWER",
       {},
       {},
       TBackupBefore::None,
       "\": it is a program settings file (it holds SystemInfo/AdminId), not a user settings file"},
      {"user upgrade of an old program file to an output file",
       Old,
       TUpgradeKind::User,
       TOutput::OutIni,
       "",
       true,
       Old,
       {},
       {},
       TBackupBefore::None,
       "it is a program settings file (it holds Main/LocalINIFileName)"},
      {"AutoPage no Boolean", OldProgramIni(""), Program, TOutput::None, "", true, OldProgramIni(""), {}, {}},
      // The tool stops where the viewer's own upgrade only logs and drops the key.
      {"user file, AutoPage no Boolean",
       "[SleepScoring]\r\nAutoPage=maybe\r\n",
       TUpgradeKind::User,
       TOutput::OutIni,
       "",
       true,
       "[SleepScoring]\r\nAutoPage=maybe\r\n",
       {},
       {}},
      {"user file",
       "[SleepScoring]\r\nAutoPage=0\r\n",
       TUpgradeKind::User,
       TOutput::OutIni,
       MsgFileUpgraded,
       false,
       "[SleepScoring]\r\nAutoPage=0\r\n",
       {},
       CrLfText({"[Main]", "FileVersion=2", "", "[SleepAnalysis]", "Autopage=False", "", "; [SleepScoring]",
                 "; AutoPage=0"})},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempFolder Dir;
    const std::string X = Dir / "x.ini", Other = Dir / "other.ini";
    std::optional<std::string> After = C.After;
    if (C.Before == "VIEWER") {
      const std::string Viewer = WriteViewerProgramIni(Dir, X);
      ASSERT_NE(Viewer.find("[ManualAnalysisUsers]"), std::string::npos) << Viewer;
      After = Viewer;
    } else if (C.Before) {
      WriteWholeFile(X, *C.Before);
    }
    if (C.BackupBefore == TBackupBefore::File) WriteWholeFile(X + ".bak", "an earlier backup");
    if (C.BackupBefore == TBackupBefore::LinkToOther) {
      WriteWholeFile(Other, "another file");
      std::filesystem::create_symlink(Other, X + ".bak");
    }
    std::string Output;
    switch (C.Output) {
      case TOutput::None: break;
      case TOutput::OutIni: Output = Dir / "out.ini"; break;
      case TOutput::Self: Output = X; break;
      case TOutput::LinkToSelf:
        Output = Dir / "link.ini";
        std::filesystem::create_symlink(X, Output);
        break;
      case TOutput::HardLinkToSelf:
        Output = Dir / "out.ini";
        std::filesystem::create_hard_link(X, Output);
        break;
    }
    TFolderListing Expected = FolderListing(Dir.Path());
    const TBatchOutcome Outcome = RunBatchUpgrade({true, X, C.Kind, Output});
    EXPECT_EQ(Outcome.Message, C.Message);
    EXPECT_EQ(Outcome.Upgraded, C.Message == MsgFileUpgraded);
    EXPECT_EQ(!Outcome.Error.empty(), C.Fails) << Outcome.Error;
    EXPECT_NE(Outcome.Error.find(C.ErrorHas), std::string::npos) << Outcome.Error;
    if (After) Expected["x.ini"] = *After;
    if (C.Backup) Expected["x.ini.bak"] = *C.Backup;
    if (C.OutIni) Expected["out.ini"] = *C.OutIni;
    EXPECT_EQ(FolderListing(Dir.Path()), Expected);
    EXPECT_EQ(ReadFileIfPresent(X), After);
    EXPECT_EQ(ReadFileIfPresent(X + ".bak"), C.Backup);
    EXPECT_FALSE(std::filesystem::is_symlink(X + ".bak"));
    EXPECT_EQ(ReadFileIfPresent(Dir / "out.ini"), C.OutIni);
    if (C.BackupBefore == TBackupBefore::LinkToOther) {
      EXPECT_EQ(ReadFileIfPresent(Other), "another file");
    }
    if (C.Output == TOutput::LinkToSelf) {
      EXPECT_TRUE(std::filesystem::is_symlink(Output));
    }
  }
}

// A failed upgrade is one sentence that names the file and the cause, running out of memory
// included.
TEST(BatchUpgradeTest, FailuresNameTheFileAndTheCause) {
  TTempFolder Dir;
  const std::string X = Dir / "x.ini";
  WriteWholeFile(X, std::string(1234, ';'));
  const std::string Missing = Dir / "gone.ini";
  struct TCase {
    const char* Name;
    std::string File;
    std::exception_ptr Failure;
    std::string Text;
  };
  const std::vector<TCase> Cases{
      {"out of memory", X, std::make_exception_ptr(std::bad_alloc()),
       "Cannot upgrade file \"" + X + "\": there is not enough memory to upgrade its 1234 bytes"},
      {"out of memory, the file gone", Missing, std::make_exception_ptr(std::bad_alloc()),
       "Cannot upgrade file \"" + Missing + "\": there is not enough memory to upgrade it"},
      {"an error of the upgrade", X, std::make_exception_ptr(EConvertError("'' is not a valid boolean value")),
       "Cannot upgrade file \"" + X + "\": '' is not a valid boolean value"},
      {"anything else", X, std::make_exception_ptr(42), "Cannot upgrade file \"" + X + "\": the upgrade failed"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(UpgradeFailureText(C.File, C.Failure), C.Text);
  }
  // The batch step says it so.
  WriteWholeFile(X, OldProgramIni(""));
  EXPECT_EQ(RunBatchUpgrade({true, X, TUpgradeKind::Program, ""}).Error,
            "Cannot upgrade file \"" + X + "\": '' is not a valid boolean value");
}

// An output or backup name that is not a regular file (a device, a pipe, a folder, or a link
// to one) is refused with the reason, and the node stays what it was; the settings file is
// untouched.
TEST(BatchUpgradeTest, OnlyARegularFileIsReplaced) {
  enum class TNode { Fifo, Folder, LinkToFifo, CharDevice };
  struct TCase {
    const char* Name;
    TNode Node;
    bool AsBackup;  // the node takes the name x.ini.bak of an in-place run, else out.ini
  };
  const std::vector<TCase> Cases{
      {"output a pipe", TNode::Fifo, false},
      {"output a folder", TNode::Folder, false},
      {"output a link to a pipe", TNode::LinkToFifo, false},
      {"output a character device", TNode::CharDevice, false},
      {"backup a pipe", TNode::Fifo, true},
      {"backup a character device", TNode::CharDevice, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A device node of our own, in the scratch folder, needs root.
    if (C.Node == TNode::CharDevice && ::geteuid() != 0) continue;
    TTempFolder Dir;
    const std::string X = Dir / "x.ini", Node = C.AsBackup ? X + ".bak" : Dir / "out.ini";
    WriteWholeFile(X, OldProgramIni());
    const std::string Fifo = Dir / "fifo";
    switch (C.Node) {
      case TNode::Fifo: ASSERT_EQ(::mkfifo(Node.c_str(), 0600), 0); break;
      case TNode::Folder: ASSERT_EQ(::mkdir(Node.c_str(), 0700), 0); break;
      case TNode::LinkToFifo:
        ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
        ASSERT_EQ(::symlink(Fifo.c_str(), Node.c_str()), 0);
        break;
      case TNode::CharDevice: ASSERT_EQ(::mknod(Node.c_str(), S_IFCHR | 0600, ::makedev(1, 3)), 0); break;
    }
    const TBatchOutcome Outcome = RunBatchUpgrade({true, X, TUpgradeKind::Program, C.AsBackup ? "" : Node});
    EXPECT_FALSE(Outcome.Upgraded);
    EXPECT_NE(Outcome.Error.find("not a regular file"), std::string::npos) << Outcome.Error;
    EXPECT_EQ(ReadFileIfPresent(X), OldProgramIni());
    struct stat After {};
    ASSERT_EQ(::lstat(Node.c_str(), &After), 0);
    switch (C.Node) {
      case TNode::Fifo: EXPECT_TRUE(S_ISFIFO(After.st_mode)); break;
      case TNode::Folder: EXPECT_TRUE(S_ISDIR(After.st_mode)); break;
      case TNode::LinkToFifo:
        EXPECT_TRUE(S_ISLNK(After.st_mode));
        ASSERT_EQ(::stat(Fifo.c_str(), &After), 0);
        EXPECT_TRUE(S_ISFIFO(After.st_mode));
        break;
      case TNode::CharDevice: EXPECT_TRUE(S_ISCHR(After.st_mode)); break;
    }
  }
}

// An input that is no regular file is named for what it is, not as missing, and is never opened (a pipe
// would hold the tool); nothing is written.
TEST(BatchUpgradeTest, AnInputThatIsNoRegularFileIsSaidForWhatItIs) {
  struct TCase {
    const char* Name;
    std::function<void(const std::string&)> Make;
    std::string Message;
  };
  const std::vector<TCase> Cases{
      {"missing", [](const std::string&) {}, MsgFileDoesNotExist},
      {"a pipe", [](const std::string& X) { ASSERT_EQ(::mkfifo(X.c_str(), 0600), 0); },
       "Configuration file is not a regular file: it is a pipe."},
      {"a folder", [](const std::string& X) { ASSERT_EQ(::mkdir(X.c_str(), 0700), 0); },
       "Configuration file is not a regular file: it is a folder."},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempFolder Dir;
    const std::string X = Dir / "x.ini";
    C.Make(X);
    const TFolderListing Before = FolderListing(Dir.Path());
    const TBatchOutcome Outcome = RunBatchUpgrade({true, X, TUpgradeKind::User, Dir / "out.ini"});
    EXPECT_EQ(Outcome.Message, C.Message);
    EXPECT_EQ(Outcome.Error, X + ": " + C.Message);
    EXPECT_FALSE(Outcome.Upgraded);
    EXPECT_EQ(FolderListing(Dir.Path()), Before);
  }
}

// The backup keeps the file's date and permissions and replaces an earlier backup; the
// upgraded file keeps its permissions.
TEST(BatchUpgradeTest, BackupKeepsDateAndPermissions) {
  TTempFolder Dir;
  const std::string X = Dir / "x.ini";
  WriteWholeFile(X, OldProgramIni());
  WriteWholeFile(X + ".bak", "an earlier backup");
  ::chmod(X.c_str(), 0640);
  const struct timespec Times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, X.c_str(), Times, 0), 0);
  EXPECT_TRUE(RunBatchUpgrade({true, X, TUpgradeKind::Program, ""}).Upgraded);
  struct stat Backup {
  }, Upgraded{};
  ASSERT_EQ(::stat((X + ".bak").c_str(), &Backup), 0);
  ASSERT_EQ(::stat(X.c_str(), &Upgraded), 0);
  EXPECT_EQ(Backup.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(Backup.st_mode & 0777, 0640u);
  EXPECT_EQ(Upgraded.st_mode & 0777, 0640u);
  EXPECT_EQ(ReadFileIfPresent(X + ".bak"), OldProgramIni());
}

// Run as root (an installer), the upgraded file stays with its owner and group, so that
// the viewer's users can still read it.
TEST(BatchUpgradeTest, TheUpgradedFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  TTempFolder Dir;
  const std::string X = Dir / "x.ini";
  WriteWholeFile(X, OldProgramIni());
  ASSERT_EQ(::chown(X.c_str(), 1234, 2345), 0);
  ASSERT_EQ(::chmod(X.c_str(), 0640), 0);
  EXPECT_TRUE(RunBatchUpgrade({true, X, TUpgradeKind::Program, ""}).Upgraded);
  struct stat Upgraded {};
  ASSERT_EQ(::stat(X.c_str(), &Upgraded), 0);
  EXPECT_EQ(Upgraded.st_uid, 1234u);
  EXPECT_EQ(Upgraded.st_gid, 2345u);
  EXPECT_EQ(Upgraded.st_mode & 07777, 0640u);
}

// A settings file reached through a symbolic link: the file it names gets the upgrade.
TEST(BatchUpgradeTest, ThroughSymbolicLink) {
  TTempFolder Dir;
  const std::string Real = Dir / "real.ini", X = Dir / "x.ini";
  WriteWholeFile(Real, OldProgramIni());
  std::filesystem::create_symlink(Real, X);
  EXPECT_TRUE(RunBatchUpgrade({true, X, TUpgradeKind::Program, ""}).Upgraded);
  EXPECT_TRUE(std::filesystem::is_symlink(X));
  EXPECT_EQ(ReadFileIfPresent(Real), NewProgramIni());
  EXPECT_EQ(ReadFileIfPresent(X + ".bak"), OldProgramIni());
}

// The .old name of the interactive save: made only when free, never replacing a file.
TEST(BatchUpgradeTest, KeepAsOld) {
  TTempFolder Dir;
  const std::string X = Dir / "x.ini";
  WriteWholeFile(X, "old");
  std::string Error;
  EXPECT_TRUE(KeepAsOld(X, X + ".old", Error)) << Error;
  EXPECT_EQ(ReadFileIfPresent(X + ".old"), "old");
  WriteWholeFile(X + ".other", "other");
  EXPECT_FALSE(KeepAsOld(X + ".other", X + ".old", Error));
  EXPECT_NE(Error.find("File exists"), std::string::npos) << Error;
  EXPECT_EQ(ReadFileIfPresent(X + ".old"), "old");
  EXPECT_EQ(ReadFileIfPresent(X), "old");
}

// The process ends abruptly after each change on disk: x.ini is never missing and holds
// its old or its new content; a backup, once there, is whole.
TEST(BatchUpgradeTest, StoppedAfterEachWrite) {
  const std::string Old = OldProgramIni(), New = NewProgramIni();
  for (bool ToOutput : {false, true}) {
    for (int Stop = 1;; ++Stop) {
      SCOPED_TRACE(testing::Message() << (ToOutput ? "to out.ini" : "in place") << ", stopped after write " << Stop);
      TTempFolder Dir;
      const std::string X = Dir / "x.ini", Out = Dir / "out.ini";
      WriteWholeFile(X, Old);
      const pid_t Child = ::fork();
      ASSERT_GE(Child, 0);
      if (Child == 0) {
        int Count = 0;
        RunBatchUpgrade({true, X, TUpgradeKind::Program, ToOutput ? Out : ""}, [&](TWriteStep, const std::string&) {
          if (++Count == Stop) ::_exit(3);
        });
        ::_exit(0);
      }
      int Status = 0;
      ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
      ASSERT_TRUE(WIFEXITED(Status));
      const auto After = ReadFileIfPresent(X);
      ASSERT_TRUE(After.has_value());
      EXPECT_TRUE(*After == Old || (!ToOutput && *After == New));
      if (const auto Backup = ReadFileIfPresent(X + ".bak")) {
        EXPECT_EQ(*Backup, Old);
      }
      if (const auto Output = ReadFileIfPresent(Out)) {
        EXPECT_EQ(*Output, New);
      }
      // The run that was not stopped: the whole upgrade is there.
      if (WEXITSTATUS(Status) == 0) {
        EXPECT_EQ(*After, ToOutput ? Old : New);
        break;
      }
    }
  }
}

}  // namespace
}  // namespace quorvel::configmigrator::test

namespace quorvel::configmigrator::test {
namespace {

// An output of another name is one the user chose: never the program settings the viewer reads (a user upgrade
// written there would lose the scorer accounts), never the viewer's log or one of its parts, existing, through a
// link or not there yet; ConfigMigrator writes no log of its own and keeps no settings, and knows them all the same.
TEST(BatchUpgradeTest, TheOutputIsNeverOneOfTheProgramsOwnFiles) {
  TTempFolder Dir;
  testsupport::TScopedEnvironment Env;
  Env.Set("XDG_CONFIG_HOME", Dir / "config");
  Env.Set("XDG_DATA_HOME", Dir / "data");
  Env.Set("XDG_STATE_HOME", Dir / "state");
  Env.Set("QUORVEL_COMMON_APPDATA", Dir / "common");
  std::filesystem::create_directories(Dir / "common/Quorvel");
  std::filesystem::create_directories(Dir / "state/quorvel");
  const std::string Program = Dir / "common/Quorvel/quorvel.ini";
  WriteViewerProgramIni(Dir, Program);
  WriteWholeFile(Dir / "common/Quorvel/ConfigurationFileLocation.ini",
                 "[Files]\r\nConfigurationFilename=" + Program + "\r\n");
  const std::string Log = Dir / "state/quorvel/ApplicationLog.txt";
  WriteWholeFile(Log, "a log line\n");
  std::filesystem::create_symlink(Log, Dir / "log-link.txt");
  const std::string X = Dir / "x.ini";
  const std::string OldUser = "[SleepScoring]\r\nAutoPage=1\r\n";
  struct TCase {
    const char* Name;
    TUpgradeKind Kind;
    std::string Output;
  };
  const std::vector<TCase> Cases{
      {"a user upgrade over the program settings", TUpgradeKind::User, Program},
      {"the log", TUpgradeKind::User, Log},
      {"the log through a link", TUpgradeKind::User, Dir / "log-link.txt"},
      {"a part of the log not there yet", TUpgradeKind::User, Dir / "state/quorvel/ApplicationLog.3.txt"},
      {"a program upgrade over the log", TUpgradeKind::Program, Log},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    WriteWholeFile(X, C.Kind == TUpgradeKind::User ? OldUser : OldProgramIni());
    const TFolderListing Before = FolderListing(Dir.Path());
    const TBatchOutcome Outcome = RunBatchUpgrade({true, X, C.Kind, C.Output});
    EXPECT_FALSE(Outcome.Upgraded);
    EXPECT_NE(Outcome.Error.find(": that file is "), std::string::npos) << Outcome.Error;
    EXPECT_EQ(FolderListing(Dir.Path()), Before);
  }
  // Another name is written.
  WriteWholeFile(X, OldUser);
  EXPECT_TRUE(RunBatchUpgrade({true, X, TUpgradeKind::User, Dir / "new.ini"}).Upgraded);
}

}  // namespace
}  // namespace quorvel::configmigrator::test
