// The file writer: what stands at a target and at the names the writer makes for itself, and what
// every file and link of the folder holds afterwards; crashes part way; appends and removals.
#include "foundation/FileWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/TemporaryFile.h"
#include "testkit/FileBytes.h"
#include "testkit/SmallDisk.h"
#include "testkit/TempFolder.h"

using namespace quorvel;
using testsupport::ReadFileIfPresent;
using testsupport::ReadWholeFile;
using testsupport::TTempFolder;

namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& Name) {
  struct stat Info {};
  return ::stat(Name.c_str(), &Info) == 0 ? Info.st_mode & 07777 : 0;
}

// What stands at the target "out.txt" (beside the user's "mine.txt", "the user's"), and what every
// entry of the folder holds after "new" was written there (entries not named are as they were).
struct TTargetCase {
  const char* Name;
  std::function<void(const TTempFolder&)> Make;
  // The name of the file written, which the temporary file stands beside.
  const char* Written;
  std::map<std::string, std::string> Replaced;  // after a whole new content
  std::map<std::string, std::string> Appended;  // after an append
  // The reason of a refusal; empty when written.
  std::string Refusal{};
  // The reason an append is refused, where it says more.
  std::string AppendRefusal{};
};

const std::vector<TTargetCase>& TargetCases() {
  static const std::vector<TTargetCase> Cases = {
      {"nothing", [](const TTempFolder&) {}, "out.txt", {{"out.txt", "new"}}, {{"out.txt", "new"}}},
      {"a plain file",
       [](const TTempFolder& Dir) {
         Dir.MakeFile("out.txt", "old");
         fs::permissions(Dir / "out.txt", fs::perms(0640));
       },
       "out.txt",
       {{"out.txt", "new"}},
       {{"out.txt", "oldnew"}}},
      {"a link to a user's file",
       [](const TTempFolder& Dir) { fs::create_symlink("mine.txt", Dir / "out.txt"); },
       "mine.txt",
       {{"mine.txt", "new"}},
       {{"mine.txt", "the user'snew"}}},
      {"a link that leads nowhere",
       [](const TTempFolder& Dir) { fs::create_symlink(Dir / "nowhere.txt", Dir / "out.txt"); },
       "nowhere.txt",
       {{"nowhere.txt", "new"}},
       {{"nowhere.txt", "new"}}},
      {"a second name of the user's file",
       [](const TTempFolder& Dir) { fs::create_hard_link(Dir / "mine.txt", Dir / "out.txt"); },
       "out.txt",
       // The other name keeps the old content: only the name written gets the new one.
       {{"out.txt", "new"}},
       {{"out.txt", "the user'snew"}, {"mine.txt", "the user'snew"}}},
      {"a pipe",
       [](const TTempFolder& Dir) { ASSERT_EQ(::mkfifo((Dir / "out.txt").c_str(), 0600), 0); },
       "out.txt",
       {},
       {},
       NotRegularFileText},
      {"a folder",
       [](const TTempFolder& Dir) { Dir.MakeFolder("out.txt"); },
       "out.txt",
       {},
       {},
       NotRegularFileText,
       SystemErrorText(EISDIR)},
  };
  return Cases;
}

// What may stand at the name of the temporary file.
struct TTakenTemporary {
  const char* Name;
  std::function<void(const TTempFolder&, const std::string& At)> Make;
};

const std::vector<TTakenTemporary>& TakenTemporaries() {
  static const std::vector<TTakenTemporary> Cases = {
      {"free", [](const TTempFolder&, const std::string&) {}},
      {"a user's file", [](const TTempFolder&, const std::string& At) { testsupport::WriteWholeFile(At, "notes"); }},
      {"a link that leads nowhere",
       [](const TTempFolder& Dir, const std::string& At) { fs::create_symlink(Dir / "gone.txt", At); }},
  };
  return Cases;
}

}  // namespace

TEST(FileWriter, EveryTargetAndTemporaryNameLeavesTheFolderAsAsked) {
  for (const TTargetCase& Case : TargetCases()) {
    for (const TTakenTemporary& Taken : TakenTemporaries()) {
      for (const bool Append : {false, true}) {
        // An append makes no file of its own.
        if (Append && &Taken != &TakenTemporaries().front()) continue;
        SCOPED_TRACE(std::string(Case.Name) + ", temporary name " + Taken.Name + (Append ? ", append" : ""));
        TTempFolder Dir;
        Dir.MakeFile("mine.txt", "the user's");
        Case.Make(Dir);
        if (!Append) Taken.Make(Dir, Dir / (std::string(Case.Written) + ".partial"));
        auto Expected = Dir.Listing();
        const mode_t OldMode = ModeOf(Dir / "out.txt");
        std::string Error;
        bool Ok = false;
        if (Append) {
          TAppendFile Out(Dir / "out.txt");
          Ok = Out.IsOpen() && Out.Lock() && Out.Append("new");
          Error = Out.Error();
        } else {
          Ok = WriteWholeFile(Dir / "out.txt", "new", Error);
        }
        if (!Case.Refusal.empty()) {
          EXPECT_FALSE(Ok);
          EXPECT_EQ(Error, "Cannot write file \"" + Dir.File("out.txt") +
                               "\": " + (Append && !Case.AppendRefusal.empty() ? Case.AppendRefusal : Case.Refusal));
        } else {
          EXPECT_TRUE(Ok) << Error;
          for (const auto& [Name, Content] : Append ? Case.Appended : Case.Replaced) Expected[Name] = Content;
          if (!Append && OldMode != 0) {
            EXPECT_EQ(ModeOf(Dir / "out.txt"), OldMode);
          }
        }
        EXPECT_EQ(Dir.Listing(), Expected);
      }
    }
  }
}

TEST(FileWriter, AStreamedOutputAppearsOnlyOnCommit) {
  TTempFolder Dir;
  Dir.MakeFile("out.edf", "old");
  {
    TOutputFile Out(Dir / "out.edf");
    ASSERT_TRUE(Out.IsOpen()) << Out.Error();
    EXPECT_EQ(Out.TemporaryName(), Dir / "out.edf.partial");
    EXPECT_TRUE(Out.Replaces());
    for (int I = 0; I < 100; ++I) Out.Stream().WriteBuffer("0123456789", 10);
    EXPECT_EQ(ReadWholeFile(Dir / "out.edf"), "old");
    // Not committed: the old file stays, the temporary goes.
  }
  EXPECT_EQ(Dir.Listing(), (TTempFolder::TListing{{"out.edf", "old"}}));

  TOutputFile Out(Dir / "out.edf");
  ASSERT_TRUE(Out.Write(std::string(1000, 'x')));
  std::string Error;
  ASSERT_TRUE(Out.Commit(Error)) << Error;
  EXPECT_EQ(Dir.Listing(), (TTempFolder::TListing{{"out.edf", std::string(1000, 'x')}}));
  EXPECT_THROW(Out.Stream(), EStreamError);
}

TEST(FileWriter, FailuresAreSaidAndLeaveTheOldFile) {
  TTempFolder Dir;
  Dir.MakeFile("out.txt", "old");
  const auto Before = Dir.Listing();
  std::string Error;
  // Only a new file: anything at the name, a link included, is refused.
  fs::create_symlink(Dir / "nowhere.txt", Dir / "link.txt");
  for (const char* Name : {"out.txt", "link.txt"}) {
    TWriteOptions Options;
    Options.Links = TLinks::NotFollowed;
    Options.OnlyNew = true;
    EXPECT_FALSE(WriteWholeFile(Dir / Name, "new", Error, Options));
    EXPECT_EQ(Error, "Cannot create file \"" + Dir.File(Name) + "\": " + SystemErrorText(EEXIST));
  }
  fs::remove(Dir / "link.txt");
  EXPECT_FALSE(WriteWholeFile("", "new", Error));
  EXPECT_FALSE(WriteWholeFile(Dir / "missing/out.txt", "new", Error));
  EXPECT_EQ(Error, "Cannot create file \"" + Dir.File("missing/out.txt") + "\": " + SystemErrorText(ENOENT));

  for (const TDiskOperation Failing : {TDiskOperation::Write, TDiskOperation::Sync, TDiskOperation::Replace}) {
    SetDiskHook([Failing](const TDiskCall& Call) -> int64_t {
      if (Call.Operation != Failing) return PerformDiskCall(Call);
      errno = ENOSPC;
      return -1;
    });
    EXPECT_FALSE(WriteWholeFile(Dir / "out.txt", "new", Error));
    SetDiskHook({});
    EXPECT_EQ(Error, std::string(Failing == TDiskOperation::Replace ? "Cannot replace file" : "Cannot write file") +
                         " \"" + Dir.File("out.txt") + "\": " + SystemErrorText(ENOSPC));
    EXPECT_EQ(Dir.Listing(), Before);
  }
}

TEST(FileWriter, ACrashLeavesTheOldOrTheNewFileWhole) {
  const std::string Old(5000, 'o');
  const std::string New(9000, 'n');
  // Stopped at each disk call in turn until a run goes through.
  for (int Stop = 1;; ++Stop) {
    SCOPED_TRACE(Stop);
    TTempFolder Dir;
    Dir.MakeFile("out.txt", Old);
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
      int Count = 0;
      SetDiskHook([&](const TDiskCall& Call) -> int64_t {
        if (++Count != Stop) return PerformDiskCall(Call);
        // Half a write reaches the disk before the end.
        if (Call.Operation == TDiskOperation::Write) {
          TDiskCall Half = Call;
          Half.Count = Call.Count / 2;
          PerformDiskCall(Half);
        }
        ::_exit(3);
      });
      std::string Error;
      TOutputFile Out(Dir / "out.txt");
      for (int I = 0; I < 3; ++I) Out.Write(New.substr(0, 3000));
      ::_exit(Out.Commit(Error) ? 0 : 1);
    }
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status));
    const auto After = ReadFileIfPresent(Dir / "out.txt");
    ASSERT_TRUE(After.has_value());
    EXPECT_TRUE(*After == Old || *After == New) << After->size();
    if (WEXITSTATUS(Status) != 3) {
      EXPECT_EQ(WEXITSTATUS(Status), 0);
      EXPECT_EQ(*After, New);
      break;
    }
  }
}

TEST(FileWriter, AppendingWritersTakeTurns) {
  TTempFolder Dir;
  const std::string Name = Dir / "results.csv";
  auto First = std::make_unique<TAppendFile>(Name);
  ASSERT_TRUE(First->IsOpen()) << First->Error();
  EXPECT_TRUE(First->Created());
  ASSERT_TRUE(First->Lock());
  TAppendFile Second(Name);
  ASSERT_TRUE(Second.IsOpen());
  EXPECT_FALSE(Second.Created());
  EXPECT_FALSE(Second.TryLock());
  EXPECT_TRUE(Second.ErrorCode() == EAGAIN || Second.ErrorCode() == EACCES);
  EXPECT_EQ(Second.Error(), "Cannot write file \"" + Name + "\": another program keeps it locked for writing");
  std::thread Waiting([&] { EXPECT_TRUE(Second.Lock() && Second.Append("second\n")); });
  EXPECT_TRUE(First->Append("first\n"));
  First.reset();
  Waiting.join();
  std::string Content;
  ASSERT_TRUE(Second.ReadAll(Content));
  EXPECT_EQ(Content, "first\nsecond\n");
}

// With every temporary name beside it taken, the failure says so: the target, which may not exist at all,
// is not said to exist.
TEST(FileWriter, EveryTemporaryNameTakenIsSaidAsSuch) {
  TTempFolder Dir;
  Dir.MakeFile("out.pdf.partial", "someone else's");
  for (int N = 1; N <= 1000; ++N) Dir.MakeFile("out.pdf.partial" + std::to_string(N), "someone else's");
  const auto Before = Dir.Listing();
  std::string Error;
  EXPECT_FALSE(WriteWholeFile(Dir / "out.pdf", "%PDF", Error));
  EXPECT_EQ(Error, "Cannot create file \"" + Dir.File("out.pdf") + "\": every name for a temporary file is taken (" +
                       Dir.File("out.pdf.partial") + " to " + Dir.File("out.pdf.partial1000") + ")");
  EXPECT_EQ(Dir.Listing(), Before);
}

// An append that fails part way (a full disk, the file size limit, a flush the disk refuses) is cut off
// again: the file holds what it held, the failure names the file and the system's reason, and the next
// append starts on a line of its own.
TEST(FileWriter, AFailedAppendLeavesTheFileAsItWasAndSaysWhy) {
  struct TFault {
    const char* Name;
    TDiskOperation Operation;
    int Error;
  };
  const std::vector<TFault> Faults = {
      {"a full disk", TDiskOperation::Write, ENOSPC},
      {"the file size limit", TDiskOperation::Write, EFBIG},
      {"a failed flush", TDiskOperation::Sync, EIO},
  };
  struct THookGuard {
    ~THookGuard() { SetDiskHook({}); }
  } Guard;
  for (const TFault& Fault : Faults) {
    SCOPED_TRACE(Fault.Name);
    TTempFolder Dir;
    const std::string Before = "a;b;c;d\r\n1;2;3;4\r\n";
    const std::string Name = Dir.MakeFile("results.csv", Before);
    TAppendFile File(Name);
    ASSERT_TRUE(File.IsOpen() && File.Lock()) << File.Error();
    // The disk takes the first five bytes of the row, then fails.
    SetDiskHook([&Fault](const TDiskCall& Call) -> int64_t {
      if (Call.Operation == TDiskOperation::Write && Call.Count > 5) {
        TDiskCall Part = Call;
        Part.Count = 5;
        return PerformDiskCall(Part);
      }
      if (Call.Operation == Fault.Operation) {
        errno = Fault.Error;
        return -1;
      }
      return PerformDiskCall(Call);
    });
    EXPECT_FALSE(File.Append("5;6;7;8\r\n"));
    SetDiskHook({});
    EXPECT_EQ(File.ErrorCode(), Fault.Error);
    EXPECT_EQ(File.Error(), "Cannot write file \"" + Name + "\": " + SystemErrorText(Fault.Error));
    EXPECT_EQ(ReadWholeFile(Name), Before);
    EXPECT_TRUE(File.Append("9;10;11;12\r\n")) << File.Error();
    EXPECT_EQ(ReadWholeFile(Name), Before + "9;10;11;12\r\n");
  }
}

// Without the lock (the log, which other processes append to without it) a failed append is never cut back: a
// line another writer adds between a look at the size and the cut would go with it (the hook adds one there, as
// the cut reaches the disk). The file stays as the failed write left it, and the failure says so.
TEST(FileWriter, AFailedAppendWithoutTheLockIsLeftAsItIsAndSaid) {
  struct THookGuard {
    ~THookGuard() { SetDiskHook({}); }
  } Guard;
  TTempFolder Dir;
  const std::string Before = "first line\n";
  const std::string Name = Dir.MakeFile("ApplicationLog.txt", Before);
  TAppendFile File(Name);
  ASSERT_TRUE(File.IsOpen()) << File.Error();
  // The disk takes the first five bytes of the line, then is full.
  SetDiskHook([&Name](const TDiskCall& Call) -> int64_t {
    if (Call.Operation == TDiskOperation::Write && Call.Count > 5) {
      TDiskCall Part = Call;
      Part.Count = 5;
      return PerformDiskCall(Part);
    }
    if (Call.Operation == TDiskOperation::Write) {
      errno = ENOSPC;
      return -1;
    }
    if (Call.Operation == TDiskOperation::Truncate) {
      std::ofstream Other(Name, std::ios::app | std::ios::binary);
      Other << "another process's line\n";
    }
    return PerformDiskCall(Call);
  });
  EXPECT_FALSE(File.Append("our line\n", false));
  SetDiskHook({});
  EXPECT_EQ(File.ErrorCode(), ENOSPC);
  EXPECT_EQ(File.Error(), "Cannot write file \"" + Name + "\": " + SystemErrorText(ENOSPC) +
                              "; the part written stays in the file (it is appended to without the lock)");
  EXPECT_EQ(ReadWholeFile(Name), Before + "our l");
}

// The same on a disk that is really full: every row is in the file whole or not at all.
TEST(FileWriter, OnAFullDiskAnAppendLeavesWholeRowsOnly) {
  testsupport::TSmallDisk Disk(int64_t{64} * 1024);
  if (!Disk.Mounted()) GTEST_SKIP() << Disk.Why();
  const std::string Name = Disk / "results.csv";
  const std::string Row = std::string(999, 'r') + "\n";
  TAppendFile File(Name);
  ASSERT_TRUE(File.IsOpen() && File.Lock()) << File.Error();
  int Rows = 0;
  while (Rows < 1000 && File.Append(Row)) ++Rows;
  ASSERT_LT(Rows, 1000);
  EXPECT_EQ(File.Error(), "Cannot write file \"" + Name + "\": " + SystemErrorText(ENOSPC));
  const std::string Content = ReadWholeFile(Name);
  EXPECT_EQ(Content.size(), Row.size() * static_cast<size_t>(Rows));
}

TEST(FileWriter, OnlyAPlainFileIsRemoved) {
  TTempFolder Dir;
  Dir.MakeFile("mine.txt", "the user's");
  Dir.MakeFile("old.txt", "old");
  fs::create_symlink("mine.txt", Dir / "link.txt");
  fs::create_symlink("nowhere.txt", Dir / "dangling.txt");
  ASSERT_EQ(::mkfifo((Dir / "pipe").c_str(), 0600), 0);
  Dir.MakeFolder("folder");
  auto Expected = Dir.Listing();
  std::string Error;
  EXPECT_TRUE(RemoveFile(Dir / "old.txt", Error)) << Error;
  Expected.erase("old.txt");
  const std::map<std::string, std::string> Refusals = {
      {"link.txt", "it is a symbolic link"}, {"dangling.txt", "it is a symbolic link"}, {"pipe", NotRegularFileText},
      {"folder", SystemErrorText(EISDIR)},   {"missing.txt", SystemErrorText(ENOENT)},
  };
  for (const auto& [Name, Reason] : Refusals) {
    EXPECT_FALSE(RemoveFile(Dir / Name, Error));
    EXPECT_EQ(Error, "Cannot delete file \"" + Dir.File(Name) + "\": " + Reason);
  }
  EXPECT_EQ(Dir.Listing(), Expected);

  // Nothing is opened to remove a file: one this process may not read goes all the same.
  const std::string Unreadable = Dir.MakeFile("unreadable.txt", "secret");
  fs::permissions(Unreadable, fs::perms::none);
  EXPECT_TRUE(RemoveFile(Unreadable, Error)) << Error;
  EXPECT_EQ(Dir.Listing(), Expected);
}

TEST(FileWriter, TheTemporaryFileIsMovedAndRemovedOnlyInItsOwnFolder) {
  // The folder the temporary file was made in is renamed and another put at its name, with a file
  // at the temporary name: that file is neither moved nor removed.
  for (const bool Move : {false, true}) {
    SCOPED_TRACE(Move ? "moved" : "discarded");
    TTempFolder Dir;
    Dir.MakeFolder("work");
    auto Temporary = std::make_unique<TTemporaryFile>(PartialNameOf(Dir / "work/out.txt"));
    Temporary->Stream().WriteBuffer("ours", 4);
    fs::rename(Dir / "work", Dir / "moved");
    Dir.MakeFile("work/out.txt.partial", "someone else's");
    if (Move) {
      std::string Error;
      ASSERT_TRUE(Temporary->MoveWithin("out.txt", true, Error)) << Error;
    }
    Temporary.reset();
    TTempFolder::TListing Expected = {
        {"moved", "<folder>"}, {"work", "<folder>"}, {"work/out.txt.partial", "someone else's"}};
    if (Move) Expected["moved/out.txt"] = "ours";
    EXPECT_EQ(Dir.Listing(), Expected);
  }
}
