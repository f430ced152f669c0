#include "foundation/FileOperations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testkit/FileBytes.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/SmallDisk.h"
#include "testkit/TempFolder.h"
#include "foundation/OutputNameCheck.h"
#include "foundation/Paths.h"

using namespace quorvel;
using testsupport::TScopedEnvironment;
using testsupport::TTempFolder;
namespace fs = std::filesystem;

namespace {

void MakeReadOnly(const std::string& Name) { fs::permissions(Name, fs::perms::owner_write, fs::perm_options::remove); }

bool RunningAsRoot() { return ::geteuid() == 0; }

}  // namespace

TEST(FileOperations, QueriesOnFiles) {
  TTempFolder T;
  const std::string File = T.MakeFile("f.edf", "12345");
  EXPECT_EQ(GetFileSize64(File), 5);
  EXPECT_EQ(GetFileSize64(T / "missing"), -1);
  EXPECT_TRUE(FileHasAttributes(T / "missing", 0));
  EXPECT_FALSE(FileHasAttributes(T / "missing", faReadOnly));
  EXPECT_FALSE(FileHasAttributes(File, faReadOnly));
  EXPECT_TRUE(FileHasAttributes(T.Path(), faDirectory));
  EXPECT_FALSE(IsFileLocked(File));
  EXPECT_TRUE(IsFileLocked(T / "missing"));
  MakeReadOnly(File);
  EXPECT_TRUE(FileHasAttributes(File, faReadOnly | faArchive));
  ClearFileAttributes(T / "*.edf", faReadOnly);
  EXPECT_FALSE(FileHasAttributes(File, faReadOnly));

  if (!RunningAsRoot()) {
    MakeReadOnly(File);
    EXPECT_TRUE(IsFileLocked(File));
  }
}

// Whether a file may be written is decided by looking, so that a pipe at the name holds nothing up, and the
// answer is the true reason: a read-only file system is not a protected file.
TEST(FileOperations, WhyAFileCannotBeWrittenIsFoundByLooking) {
  TTempFolder T;
  const std::string File = T.MakeFile("f.ini", "x");
  fs::create_symlink(File, T / "link.ini");
  fs::create_symlink(T / "gone.ini", T / "dangling.ini");
  T.MakeFolder("folder.ini");
  ASSERT_EQ(::mkfifo((T / "fifo.ini").c_str(), 0600), 0);
  struct TCase {
    std::string Name;
    std::string Refusal;
  };
  std::vector<TCase> Cases = {
      {File, ""},
      {T / "link.ini", ""},
      {T / "missing.ini", SystemErrorText(ENOENT)},
      {T / "dangling.ini", SystemErrorText(ENOENT)},
      {T / "folder.ini", SystemErrorText(EISDIR)},
      {T / "fifo.ini", NotRegularFileText},
      {"", SystemErrorText(ENOENT)},
  };
  if (!RunningAsRoot()) {
    MakeReadOnly(T.MakeFile("ro.ini"));
    Cases.push_back({T / "ro.ini", SystemErrorText(EACCES)});
  }
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(FileWriteRefusal(Case.Name), Case.Refusal);
    EXPECT_EQ(IsFileLocked(Case.Name), !Case.Refusal.empty());
  }

  testsupport::TSmallDisk Disk(int64_t{64} * 1024);
  if (!Disk.Mounted()) GTEST_SKIP() << Disk.Why();
  testsupport::WriteWholeFile(Disk / "f.ini", "x");
  ASSERT_TRUE(Disk.MakeReadOnly());
  EXPECT_EQ(FileWriteRefusal(Disk / "f.ini"), SystemErrorText(EROFS));
}

// Whether a folder takes new files, and whether a text can name a file, are decided by looking: nothing is made
// in the folder asked about or in the temporary folder, not even a file removed again at once.
TEST(FileOperations, FolderAndNameChecksMakeNothing) {
  TTempFolder T;
  T.MakeFile("out/file.edf");
  T.MakeFolder("locked");
  T.MakeFolder("tmp");
  fs::create_directory_symlink(T / "out", T / "to-out");
  fs::create_symlink(T / "gone", T / "dangling");
  ASSERT_EQ(::mkfifo((T / "fifo").c_str(), 0600), 0);
  MakeReadOnly(T / "locked");
  TScopedEnvironment Env;
  Env.Set("TMPDIR", T / "tmp");
  const std::vector<std::string> Folders{T.Path(), T / "out", T / "locked", T / "tmp"};
  for (const std::string& Folder : Folders) ASSERT_TRUE(testsupport::BackdateFolder(Folder));
  const auto Before = T.Listing();

  struct TCase {
    std::string Name;
    bool Yes;
  };
  std::vector<TCase> FolderCases{{T / "out", true},           {T / "out/", true},     {T / "to-out", true},
                                 {T / "out/file.edf", false}, {T / "missing", false}, {T / "dangling", false},
                                 {T / "fifo", false},         {"/dev/null", false}};
  // Permissions hold nobody back who runs as root.
  if (!RunningAsRoot()) FolderCases.push_back({T / "locked", false});
  for (const TCase& C : FolderCases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(IsDirectoryWritable(C.Name), C.Yes);
  }
  for (const TCase& C : std::vector<TCase>{{"/some/where/night 1.edf", true},
                                           {"night.edf", true},
                                           {"C:\\data\\night.edf", true},
                                           {"/some/where/" + std::string(NAME_MAX, 'n'), true},
                                           {"/some/where/" + std::string(NAME_MAX + 1, 'n'), false},
                                           {"/some/where/", false},
                                           {"C:\\data\\", false},
                                           {"", false},
                                           {".", false},
                                           {"/some/..", false},
                                           {std::string("night\0.edf", 10), false}}) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(CanCreateFileName(C.Name), C.Yes);
  }

  EXPECT_EQ(T.Listing(), Before);
  for (const std::string& Folder : Folders) EXPECT_TRUE(testsupport::FolderUntouched(Folder)) << Folder;
  fs::permissions(T / "locked", fs::perms::owner_write, fs::perm_options::add);
}

TEST(FileOperations, SameFileFollowsLinksAndNeverMatchesAMissingName) {
  TTempFolder T;
  const std::string File = T.MakeFile("night.edf", "12345");
  const std::string Other = T.MakeFile("other.edf", "12345");  // the same bytes, another file
  fs::create_symlink(File, T / "link.edf");
  fs::create_symlink(T / "link.edf", T / "link2.edf");  // a link to a link
  fs::create_hard_link(File, T / "hard.edf");
  fs::create_symlink(T / "gone.edf", T / "dangling.edf");
  const std::string Spelled = T.MakeFolder("sub") + "/../night.edf";
  struct TCase {
    std::string Target;
    bool Same;
  };
  for (const TCase& C : std::vector<TCase>{{File, true},
                                           {T / "link.edf", true},
                                           {T / "link2.edf", true},
                                           {T / "hard.edf", true},
                                           {Spelled, true},
                                           {Other, false},
                                           {T / "missing.edf", false},
                                           {T / "dangling.edf", false},
                                           {"", false}}) {
    SCOPED_TRACE(C.Target);
    EXPECT_EQ(IsSameFile(C.Target, File), C.Same);
    // Either side may be the link.
    EXPECT_EQ(IsSameFile(File, C.Target), C.Same);
    EXPECT_EQ(IndexOfSameFile(C.Target, {Other, T / "missing.edf", File}), C.Target == Other ? 0 : C.Same ? 2 : -1);
  }
  // A target that does not exist yet matches nothing, also a list naming it.
  EXPECT_EQ(IndexOfSameFile(T / "new.edf", {T / "new.edf"}), -1);
}

// A file is the same file under any name that leads to it; a name that leads to no file (a file deleted while
// it was open) stands for itself, spelt exactly: letter case is never ignored.
TEST(FileOperations, SameFileOrNameIsTheFileWhileItExistsElseTheExactName) {
  TTempFolder T;
  const std::string Lower = T.MakeFile("a_jd.edf", "1");
  const std::string Upper = T.MakeFile("A_jd.edf", "1");
  const std::string Other = T.MakeFile("other.edf", "1");
  fs::create_hard_link(Lower, T / "hard.edf");
  fs::create_symlink(Lower, T / "link.edf");
  struct TCase {
    std::string A, B;
    bool Same;
  };
  for (const TCase& C : std::vector<TCase>{{Lower, T / "hard.edf", true},
                                           {Lower, T / "link.edf", true},
                                           {Lower, T.MakeFolder("sub") + "/../a_jd.edf", true},
                                           {Lower, Upper, false},
                                           {T / "gone.edf", T / "gone.edf", true},
                                           {T / "gone.edf", T / "sub/../gone.edf", true},
                                           {T / "gone.edf", T / "GONE.edf", false},
                                           {T / "a_JD.edf", Lower, false},
                                           {"", "", false}}) {
    SCOPED_TRACE(C.A + " | " + C.B);
    EXPECT_EQ(IsSameFileOrName(C.A, C.B), C.Same);
    EXPECT_EQ(FileIdentityKey(C.A) == FileIdentityKey(C.B) && !C.A.empty(), C.Same);
    EXPECT_EQ(IndexOfSameFileOrName(C.A, {Other, C.B}), C.Same ? 1 : -1);
  }
}

// A name that leads to no file stands for the file that would be made there: the folder the system finds above
// it (through folder links and "..", as creating the file would) and the name below that folder, letter case
// kept; the folder's listing is never changed by asking.
TEST(FileOperations, AMissingNameIsTheFileItWouldMake) {
  TTempFolder T;
  T.MakeFolder("real");
  T.MakeFolder("real/deep");
  fs::create_symlink(T / "real", T / "dirlink");
  fs::create_symlink(T / "real/deep", T / "deeplink");
  fs::create_symlink("new.edf", T / "real/dangling.edf");  // a link to a name that is not there yet
  const auto Listing = [&T] {
    std::vector<std::string> Names;
    for (const auto& Entry : fs::recursive_directory_iterator(T.Path())) Names.push_back(Entry.path().string());
    std::sort(Names.begin(), Names.end());
    return Names;
  };
  const std::vector<std::string> Before = Listing();
  struct TCase {
    std::string A, B;
    bool Same;
  };
  for (const TCase& C : std::vector<TCase>{
           {T / "real/new.edf", T / "dirlink/new.edf", true},
           {T / "real/new.edf", T / "real/./new.edf", true},
           {T / "real/new.edf", T / "real//new.edf", true},
           {T / "real/new.edf", T / "real/dangling.edf", true},
           {T / "real/new.edf", T / "dirlink/dangling.edf", true},
           {T / "real/new.edf", T / "real/NEW.edf", false},
           {T / "real/new.edf", T / "real/deep/new.edf", false},
           // ".." is taken where the link leads: beside real/deep, which is real, not beside the link.
           {T / "deeplink/../new.edf", T / "real/new.edf", true},
           {T / "deeplink/../new.edf", T / "new.edf", false},
           // Folders that do not exist yet: the nearest one that does, and the rest as spelt.
           {T / "real/a/b/new.edf", T / "dirlink/a/b/new.edf", true},
           {T / "real/a/b/new.edf", T / "real/a/B/new.edf", false},
           {T / "real/a/b/new.edf", T / "real/a/new.edf", false},
       }) {
    SCOPED_TRACE(C.A + " | " + C.B);
    EXPECT_EQ(IsSameFileOrName(C.A, C.B), C.Same);
    EXPECT_EQ(FileIdentityKey(C.A) == FileIdentityKey(C.B), C.Same);
    EXPECT_EQ(IndexOfSameFileOrName(C.A, {T / "other.edf", C.B}), C.Same ? 1 : -1);
  }
  // A name that is made later is the file it became.
  const std::string Made = T.MakeFile("real/new.edf", "x");
  EXPECT_TRUE(IsSameFileOrName(T / "dirlink/new.edf", Made));
  EXPECT_EQ(FileIdentityKey(T / "real/dangling.edf"), FileIdentityKey(Made));
  fs::remove(Made);
  EXPECT_EQ(Listing(), Before);
}

// The program's own files are protected before they exist: a name that would make one, through a folder link
// or a dangling link, is refused with the file's reason; existing files are refused as before, and another name
// is not.
TEST(FileOperations, AProtectedFileThatIsNotThereYetIsRefusedUnderEveryNameThatWouldMakeIt) {
  TTempFolder T;
  T.MakeFolder("config");
  T.MakeFolder("config/deep");
  fs::create_symlink(T / "config", T / "configlink");
  fs::create_symlink(T / "config/deep", T / "deeplink");
  fs::create_symlink(T / "config/settings.ini", T / "to-settings.ini");
  const std::string Log = T.MakeFile("quorvel.log", "a line\n");
  TProtectedFiles Files;
  AddProtectedFiles(Files, {T / "config/settings.ini"}, "a settings file");
  AddProtectedFiles(Files, {Log, T / "quorvel.1.log"}, "the log file");
  const auto Refused = [](const std::string& Target, const char* Reason) {
    return "The results cannot be saved as " + Target + ": that file is " + Reason;
  };
  struct TCase {
    std::string Target;
    const char* Reason;  // nullptr: not refused
  };
  for (const TCase& C : std::vector<TCase>{{T / "config/settings.ini", "a settings file"},
                                           {T / "configlink/settings.ini", "a settings file"},
                                           {T / "config/../config/settings.ini", "a settings file"},
                                           {T / "to-settings.ini", "a settings file"},
                                           {T / "quorvel.1.log", "the log file"},
                                           {T / "deeplink/../settings.ini", "a settings file"},
                                           {T / "configlink/../quorvel.1.log", "the log file"},
                                           {T / "deeplink/../quorvel.1.log", nullptr},
                                           {Log, "the log file"},
                                           {T / "config/Settings.ini", nullptr},
                                           {T / "config/other.ini", nullptr}}) {
    SCOPED_TRACE(C.Target);
    EXPECT_EQ(ProtectedTargetRefusal("The results", C.Target, Files),
              C.Reason != nullptr ? Refused(C.Target, C.Reason) : std::string());
  }
  EXPECT_FALSE(fs::exists(T / "config/settings.ini"));
  EXPECT_FALSE(fs::exists(T / "quorvel.1.log"));
}

// Deciding whether an output may go to a name only looks: a link at the name, dangling or not, stays as it was and
// gets no file made at its target, and a FIFO is refused without being opened (an open would wait for a reader).
TEST(FileOperations, AnOutputNameIsJudgedByLookingOnly) {
  TTempFolder T;
  T.MakeFile("out/plain.edf");
  T.MakeFile("user/file.edf", "the user's");
  T.MakeFolder("out/folder");
  T.MakeFolder("locked");
  fs::create_symlink(T / "user/file.edf", T / "out/link.edf");
  fs::create_symlink(T / "user/new.edf", T / "out/dangling.edf");
  fs::create_symlink(T / "nowhere/new.edf", T / "out/into-nothing.edf");
  fs::create_symlink("loop2.edf", T / "out/loop1.edf");
  fs::create_symlink("loop1.edf", T / "out/loop2.edf");
  ASSERT_EQ(::mkfifo((T / "out/fifo.edf").c_str(), 0600), 0);
  fs::create_symlink(T / "out/fifo.edf", T / "out/to-fifo.edf");
  fs::create_symlink(T / "out/folder", T / "out/to-folder.edf");
  ASSERT_EQ(::link((T / "user/file.edf").c_str(), (T / "out/hard.edf").c_str()), 0);
  fs::permissions(T / "locked", fs::perms::owner_write, fs::perm_options::remove);
  const auto Before = T.Listing();
  struct TCase {
    std::string Name;
    std::string Problem;  // "": may be written
  };
  std::vector<TCase> Cases{{T / "out/plain.edf", ""},
                           {T / "out/new.edf", ""},
                           {T / "out/link.edf", ""},
                           {T / "out/dangling.edf", ""},
                           {T / "out/hard.edf", ""},
                           {T / "out/into-nothing.edf", "its folder does not exist"},
                           {T / "out/loop1.edf", SystemErrorText(ELOOP)},
                           {T / "out/fifo.edf", "the name is a pipe, a device or a socket, not a plain file"},
                           {T / "out/to-fifo.edf", "the name is a pipe, a device or a socket, not a plain file"},
                           {"/dev/null", "the name is a pipe, a device or a socket, not a plain file"},
                           {T / "out/folder", "the name is a folder"},
                           {T / "out/to-folder.edf", "the name is a folder"},
                           {T / "out/", "the name is a folder"},
                           {T / "missing/new.edf", "its folder does not exist"},
                           {T / "out/plain.edf/new.edf", "Not a directory"},
                           {"", "there is no name"}};
  // Permissions hold nobody back who runs as root.
  if (!RunningAsRoot()) Cases.push_back({T / "locked/new.edf", "its folder cannot be written"});
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(OutputNameProblem(C.Name), C.Problem);
  }
  EXPECT_EQ(T.Listing(), Before);
  fs::permissions(T / "locked", fs::perms::owner_write, fs::perm_options::add);
}

TEST(FileOperations, DrivesAndAssociatedPrograms) {
  EXPECT_FALSE(IsDriveValid('C'));
  EXPECT_THROW(IsDriveValid('1'), EConvertError);
  EXPECT_EQ(GetDriveTypeOf('c'), DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(GetDriveTypeOf('?'), DRIVE_UNKNOWN);

  TTempFolder T;
  TScopedEnvironment Env;
  Env.Set("XDG_CONFIG_HOME", T.Path());
  EXPECT_EQ(GetAssociatedProgram(".edf"), "");
  T.MakeFile("Quorvel/registry.ini",
             "[Software\\Classes\\.edf]\n@=EDFFile\n"
             "[software\\classes\\EDFFile\\Shell\\Open\\Command]\n@=\"/opt/edf viewer/run\" \"%1\"\n"
             "[Software\\Classes\\.rec]\n@=RecFile\n"
             "[Software\\Classes\\RecFile\\Shell\\Open\\Command]\n@=/usr/bin/recview %1\n");
  EXPECT_EQ(GetAssociatedProgram(".edf"), "/opt/edf viewer/run");
  EXPECT_EQ(GetAssociatedProgram(".REC"), "/usr/bin/recview");
  EXPECT_EQ(GetAssociatedProgram(".txt"), "");
}
