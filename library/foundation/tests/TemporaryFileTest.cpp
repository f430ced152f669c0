// Temporary files and new files created exclusively: whatever stands at a name (a file, a
// folder, a link to a file, a link that leads nowhere) is passed over or refused, never
// written through, replaced or removed.
#include "foundation/TemporaryFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FileWriter.h"
#include "testkit/FileBytes.h"
#include "testkit/TempFolder.h"

using namespace quorvel;
using testsupport::ReadWholeFile;
using testsupport::TTempFolder;

namespace {

namespace fs = std::filesystem;

// What a user may have at the name the program wants for itself, with the user's own file
// "mine.txt" beside it in every case.
struct TTakenName {
  const char* Name;
  std::function<void(const TTempFolder&, const std::string& At)> Make;
};

const std::vector<TTakenName>& TakenNames() {
  static const std::vector<TTakenName> Cases = {
      {"a user's file", [](const TTempFolder&, const std::string& At) { testsupport::WriteWholeFile(At, "notes"); }},
      {"a link that leads nowhere",
       [](const TTempFolder& Dir, const std::string& At) { fs::create_symlink(Dir / "nowhere.txt", At); }},
      {"a link to a user's file",
       [](const TTempFolder& Dir, const std::string& At) { fs::create_symlink(Dir / "mine.txt", At); }},
      {"a folder", [](const TTempFolder&, const std::string& At) { fs::create_directory(At); }},
  };
  return Cases;
}

// The listing of Dir with the private name a removal left a file under shown as "aside"; Left receives that name
// (empty when there is none).
TTempFolder::TListing ListingWithAside(const TTempFolder& Dir, std::string& Left) {
  TTempFolder::TListing Listing = Dir.Listing();
  Left.clear();
  if (const auto Private = Listing.lower_bound("made.tmp.removing-");
      Private != Listing.end() && Private->first.starts_with("made.tmp.removing-")) {
    Left = Dir / Private->first;
    Listing["aside"] = Private->second;
    Listing.erase(Private);
  }
  return Listing;
}

}  // namespace

// A temporary file a crash leaves behind names the file it was for and ends in no document's extension: it is
// never offered or opened as a recording.
TEST(TemporaryFile, PartialNamesNeverEndInTheTargetsExtension) {
  for (const char* Target : {"/d/asc_0_4Hz.txt", "/d/night.edf", "night.EDF", "/d/a.rec", "/d/b.bdf"}) {
    SCOPED_TRACE(Target);
    const TTemporaryName Name = PartialNameOf(Target);
    EXPECT_EQ(Name.Prefix, std::string(Target) + ".partial");
    EXPECT_EQ(Name.Suffix, "");
    EXPECT_FALSE(Name.Numbered);
  }
}

TEST(TemporaryFile, ATakenNameIsPassedOverAndLeftAsItIs) {
  for (const TTakenName& Case : TakenNames()) {
    SCOPED_TRACE(Case.Name);
    TTempFolder Dir;
    Dir.MakeFile("mine.txt", "the user's");
    Case.Make(Dir, Dir / "out.edf.partial");
    const auto Before = Dir.Listing();
    {
      TTemporaryFile Temporary(PartialNameOf(Dir / "out.edf"));
      EXPECT_EQ(Temporary.FileName(), Dir / "out.edf.partial1");
      EXPECT_EQ(Temporary.Stream().Write("data", 4), 4);
      EXPECT_TRUE(Temporary.Sync());
      EXPECT_EQ(ReadWholeFile(Temporary.FileName()), "data");
      auto During = Dir.Listing();
      EXPECT_EQ(During.erase("out.edf.partial1"), 1u);
      EXPECT_EQ(During, Before);
    }
    // Not moved: only the file it made goes.
    EXPECT_EQ(Dir.Listing(), Before);
  }
}

TEST(TemporaryFile, MovingGivesTheTargetItsContentAndTouchesNothingElse) {
  TTempFolder Dir;
  Dir.MakeFile("mine.txt", "the user's");
  fs::create_symlink(Dir / "mine.txt", Dir / "out.edf");
  auto Expected = Dir.Listing();
  {
    TTemporaryFile Temporary(PartialNameOf(Dir / "out.edf"));
    Temporary.Stream().Write("new", 3);
    std::string Error;
    // A link at the target is replaced, not followed.
    ASSERT_TRUE(Temporary.MoveTo(Dir / "out.edf", true, Error)) << Error;
  }
  Expected["out.edf"] = Dir.Listing().at("out.edf");
  EXPECT_EQ(Dir.Listing(), Expected);
  EXPECT_FALSE(fs::is_symlink(Dir / "out.edf"));
  EXPECT_EQ(ReadWholeFile(Dir / "out.edf"), "new");
  EXPECT_EQ(ReadWholeFile(Dir / "mine.txt"), "the user's");

  // Without replacing, a taken target refuses the move; the temporary file goes with its object,
  // unless it is kept.
  const auto Before = Dir.Listing();
  for (const bool Keep : {false, true}) {
    {
      TTemporaryFile Second(PartialNameOf(Dir / "out.edf"));
      Second.Stream().Write("kept", 4);
      std::string Error;
      EXPECT_FALSE(Second.MoveTo(Dir / "mine.txt", false, Error));
      EXPECT_EQ(Error, SystemErrorText(EEXIST));
      if (Keep) Second.Keep();
    }
    EXPECT_EQ(ReadWholeFile(Dir / "mine.txt"), "the user's");
    if (!Keep) {
      EXPECT_EQ(Dir.Listing(), Before);
    }
  }
  EXPECT_EQ(ReadWholeFile(Dir / "out.edf.partial"), "kept");
}

// The one removal of a file the program made: only while the name still leads to that file itself. Changes
// made before the call, and changes another program makes during it: a hook runs them as the first call that
// touches "made.tmp" after its look (the move aside, or a removal by name) reaches the disk.
TEST(TemporaryFile, ANameIsRemovedOnlyWhileItLeadsToTheFileMade) {
  using TChange = std::function<void(const TTempFolder&)>;
  // The disk's answer to a call (none: the system's).
  using TDisk = std::function<int64_t(const TDiskCall&, const TTempFolder&)>;
  const TChange RenamedOver = [](const TTempFolder& Dir) {
    fs::rename(Dir / "made.tmp", Dir / "moved.tmp");
    Dir.MakeFile("made.tmp", "someone else's");
  };
  struct TCase {
    const char* Name;
    TChange Before;  // what happens at "made.tmp" after it was made
    TChange During;  // what happens as the removal starts to change the folder
    TDisk Disk;
    TRemoval Result;
    int Error;
    // Every entry afterwards; "aside" stands for the private name a file was left under, which Aside names.
    TTempFolder::TListing Expected;
    bool InFolder = true;  // removed in the open folder, else by the whole name
  };
  const auto Failing = [](TDiskOperation Operation) -> TDisk {
    return [Operation](const TDiskCall& Call, const TTempFolder&) -> int64_t {
      if (Call.Operation != Operation) return PerformDiskCall(Call);
      errno = EIO;
      return -1;
    };
  };
  const auto IsMoveBack = [](const TDiskCall& Call, const TTempFolder& Dir) {
    return Call.Operation == TDiskOperation::Rename && std::string(Call.Target) == Dir / "made.tmp";
  };
  // A third program makes a file at the name as the file aside is to go back there.
  const TDisk TakenOnTheWayBack = [IsMoveBack](const TDiskCall& Call, const TTempFolder& Dir) -> int64_t {
    if (IsMoveBack(Call, Dir)) Dir.MakeFile("made.tmp", "a third program's");
    return PerformDiskCall(Call);
  };
  // A disk that refuses the removal, and then the way back.
  const TDisk NoWayBack = [IsMoveBack](const TDiskCall& Call, const TTempFolder& Dir) -> int64_t {
    if (Call.Operation != TDiskOperation::Remove && !IsMoveBack(Call, Dir)) return PerformDiskCall(Call);
    errno = EIO;
    return -1;
  };
  // The first private name tried is taken (a name of another process that happens to be the same).
  const TDisk PrivateNameTaken = [Taken = std::make_shared<bool>(false)](const TDiskCall& Call,
                                                                         const TTempFolder&) -> int64_t {
    if (Call.Operation != TDiskOperation::Rename || *Taken) return PerformDiskCall(Call);
    *Taken = true;
    errno = EEXIST;
    return -1;
  };
  const TChange Removed = [](const TTempFolder& Dir) { fs::remove(Dir / "made.tmp"); };
  const TChange LinkedOver = [](const TTempFolder& Dir) {
    fs::rename(Dir / "made.tmp", Dir / "moved.tmp");
    fs::create_symlink("moved.tmp", Dir / "made.tmp");
  };
  const TTempFolder::TListing Theirs = {{"made.tmp", "someone else's"}, {"moved.tmp", "ours"}};
  const TTempFolder::TListing Linked = {{"made.tmp", "-> moved.tmp"}, {"moved.tmp", "ours"}};
  const TTempFolder::TListing Third = {
      {"made.tmp", "a third program's"}, {"aside", "someone else's"}, {"moved.tmp", "ours"}};
  const std::vector<TCase> Cases = {
      {"still there", {}, {}, {}, TRemoval::Removed, 0, {}},
      {"still there, by name", {}, {}, {}, TRemoval::Removed, 0, {}, false},
      {"removed meanwhile", Removed, {}, {}, TRemoval::Gone, 0, {}},
      {"another file put there", RenamedOver, {}, {}, TRemoval::Replaced, 0, Theirs},
      {"a link to it put there", LinkedOver, {}, {}, TRemoval::Replaced, 0, Linked, false},
      // Another program renames its file over the name between the look and the removal: its file stays.
      {"another file renamed over it during the removal", {}, RenamedOver, {}, TRemoval::Replaced, 0, Theirs},
      {"the same, by name", {}, RenamedOver, {}, TRemoval::Replaced, 0, Theirs, false},
      // ... and a third one takes the name while that file is aside: both stay, that one aside, which is said.
      {"the name taken again", {}, RenamedOver, TakenOnTheWayBack, TRemoval::Replaced, 0, Third},
      // A removal that fails leaves the file at its name; where the way back fails too, it is said where it is.
      {"the removal fails", {}, {}, Failing(TDiskOperation::Remove), TRemoval::Failed, EIO, {{"made.tmp", "ours"}}},
      {"the removal and the way back fail", {}, {}, NoWayBack, TRemoval::Gone, EIO, {{"aside", "ours"}}},
      // Where the name cannot be moved aside it stays, with the reason: it is never removed by its own name.
      {"no move aside", {}, {}, Failing(TDiskOperation::Rename), TRemoval::Failed, EIO, {{"made.tmp", "ours"}}},
      {"a private name taken", {}, {}, PrivateNameTaken, TRemoval::Removed, 0, {}},
  };
  struct THookGuard {
    ~THookGuard() { SetDiskHook({}); }
  } Guard;
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TTempFolder Dir;
    const std::string Made = Dir.MakeFile("made.tmp", "ours");
    struct stat Info {};
    ASSERT_EQ(::lstat(Made.c_str(), &Info), 0);
    if (Case.Before) Case.Before(Dir);
    bool Changed = false;
    SetDiskHook([&](const TDiskCall& Call) -> int64_t {
      if (Case.During && !Changed && Call.Path != nullptr && std::string(Call.Path) == Made) {
        Changed = true;
        Case.During(Dir);
      }
      return Case.Disk ? Case.Disk(Call, Dir) : PerformDiskCall(Call);
    });
    const int Folder = ::open(Dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(Folder, 0);
    int Error = 0;
    std::string Aside = "not set";
    EXPECT_EQ(RemoveIfStill(Case.InFolder ? Folder : -1, Made, static_cast<uint64_t>(Info.st_dev),
                            static_cast<uint64_t>(Info.st_ino), Error, &Aside),
              Case.Result);
    SetDiskHook({});
    ::close(Folder);
    EXPECT_EQ(Changed, static_cast<bool>(Case.During));
    EXPECT_EQ(Error, Case.Error);
    std::string Left;
    EXPECT_EQ(ListingWithAside(Dir, Left), Case.Expected);
    EXPECT_EQ(Aside, Left);
  }
}

// Where the file system cannot refuse to replace (renameat2 with RENAME_NOREPLACE answers EINVAL, as on NFS and
// CIFS), the removal moves the name aside by a plain rename onto its private name and puts a file that is not its own
// back by a second name. Another program renames its file over the name just before one call that changes the folder
// after the other (and a third program does so again while that file is aside): a file is lost only where the next
// program's rename replaced it at the name, as it would have without the removal; what could not go back is said.
// The call numbers count the disk calls of the removal (the folder's flushes left out): 0 the move aside that answers
// EINVAL, 1 the plain move aside, 2 the removal of the private name, or, for another's file, 2 the way back that
// answers EINVAL, 3 the second name at the name, 4 the removal of the private name.
TEST(TemporaryFile, WithoutANoReplaceRenameAFileRenamedOverTheNameAtAnyStepStays) {
  struct TCase {
    std::vector<size_t> RacesAt;  // the calls before which a file is renamed over the name, in turn
    TRemoval Result;
    // Every entry afterwards; "aside" stands for the private name a file was left under.
    TTempFolder::TListing Expected;
  };
  const std::vector<TCase> Cases = {
      {{}, TRemoval::Removed, {}},
      {{0}, TRemoval::Replaced, {{"made.tmp", "program 1's"}}},
      {{1}, TRemoval::Replaced, {{"made.tmp", "program 1's"}}},
      {{2}, TRemoval::Removed, {{"made.tmp", "program 1's"}}},
      {{0, 2}, TRemoval::Replaced, {{"made.tmp", "program 2's"}, {"aside", "program 1's"}}},
      {{0, 3}, TRemoval::Replaced, {{"made.tmp", "program 2's"}, {"aside", "program 1's"}}},
      {{0, 4}, TRemoval::Replaced, {{"made.tmp", "program 2's"}}},
  };
  struct THookGuard {
    ~THookGuard() { SetDiskHook({}); }
  } Guard;
  for (const bool ByRemoveFile : {false, true}) {
    for (const TCase& Case : Cases) {
      std::string Races;
      for (const size_t At : Case.RacesAt) Races += " " + std::to_string(At);
      SCOPED_TRACE((ByRemoveFile ? "RemoveFile, races before calls" : "RemoveIfStill, races before calls") + Races);
      TTempFolder Dir;
      const std::string Made = Dir.MakeFile("made.tmp", "ours");
      struct stat Info {};
      ASSERT_EQ(::lstat(Made.c_str(), &Info), 0);
      size_t Calls = 0;
      size_t Raced = 0;
      SetDiskHook([&](const TDiskCall& Call) -> int64_t {
        if (Call.Operation == TDiskOperation::Sync) return PerformDiskCall(Call);
        if (Raced < Case.RacesAt.size() && Case.RacesAt[Raced] == Calls) {
          ++Raced;
          const std::string Theirs = "program " + std::to_string(Raced) + "'s";
          fs::rename(Dir.MakeFile("theirs", Theirs), Made);
        }
        ++Calls;
        if (Call.Operation == TDiskOperation::Rename) {
          errno = EINVAL;
          return -1;
        }
        return PerformDiskCall(Call);
      });
      int Error = 0;
      std::string Aside;
      std::string Said;
      TRemoval Result = TRemoval::Failed;
      if (ByRemoveFile) {
        Result = RemoveFile(Made, Said) ? TRemoval::Removed : TRemoval::Replaced;
      } else {
        const int Folder = ::open(Dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(Folder, 0);
        Result = RemoveIfStill(Folder, Made, static_cast<uint64_t>(Info.st_dev), static_cast<uint64_t>(Info.st_ino),
                               Error, &Aside);
        ::close(Folder);
      }
      SetDiskHook({});
      EXPECT_EQ(Raced, Case.RacesAt.size()) << "a race whose call never came";
      EXPECT_EQ(Result, Case.Result);
      std::string Left;
      EXPECT_EQ(ListingWithAside(Dir, Left), Case.Expected);
      if (ByRemoveFile) {
        std::string Message;
        if (Result != TRemoval::Removed) {
          Message = "Cannot delete file \"" + Made + "\": it was replaced by another program";
          if (!Left.empty()) Message.append("; what stood there is now named \"").append(Left).append("\"");
        }
        EXPECT_EQ(Said, Message);
      } else {
        EXPECT_EQ(Aside, Left);
        EXPECT_EQ(Error, 0);
      }
    }
  }
}

// A temporary file given its target's name without replacing, where the file system cannot refuse to replace: the
// target gets the temporary file itself or nothing, and another program's file put at either name just before any
// step stays as it is. The calls: 0 the rename that answers EINVAL, 1 the second name at the target, then the removal
// of the temporary name: 2 the move aside that answers EINVAL, 3 the plain move aside, 4 the removal of the private
// name.
TEST(TemporaryFile, WithoutANoReplaceRenameATemporaryFileTakesItsTargetsNameAndNothingElse) {
  struct TCase {
    size_t RaceAt;
    bool AtTarget;  // the other program's file is put at the target, else renamed over the temporary name
    bool Moved;
    TTempFolder::TListing Expected;
  };
  const TTempFolder::TListing Both = {{"out.txt", "ours"}, {"out.txt.partial", "someone else's"}};
  const std::vector<TCase> Cases = {
      {0, false, false, {{"out.txt.partial", "someone else's"}}},
      {1, false, false, {{"out.txt.partial", "someone else's"}}},
      {2, false, true, Both},
      {3, false, true, Both},
      {4, false, true, Both},
      {1, true, false, {{"out.txt", "someone else's"}}},
      {5, false, true, {{"out.txt", "ours"}}},  // no race: no such call
  };
  struct THookGuard {
    ~THookGuard() { SetDiskHook({}); }
  } Guard;
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << (Case.AtTarget ? "at the target" : "over the temporary name") << ", before call "
                                    << Case.RaceAt);
    TTempFolder Dir;
    auto Temporary = std::make_unique<TTemporaryFile>(PartialNameOf(Dir / "out.txt"));
    Temporary->Stream().WriteBuffer("ours", 4);
    size_t Calls = 0;
    SetDiskHook([&](const TDiskCall& Call) -> int64_t {
      if (Call.Operation == TDiskOperation::Sync) return PerformDiskCall(Call);
      if (Calls++ == Case.RaceAt)
        fs::rename(Dir.MakeFile("theirs", "someone else's"), Case.AtTarget ? Dir / "out.txt" : Temporary->FileName());
      if (Call.Operation == TDiskOperation::Rename) {
        errno = EINVAL;
        return -1;
      }
      return PerformDiskCall(Call);
    });
    std::string Error;
    EXPECT_EQ(Temporary->MoveTo(Dir / "out.txt", false, Error), Case.Moved) << Error;
    Temporary.reset();
    SetDiskHook({});
    EXPECT_EQ(Dir.Listing(), Case.Expected);
  }
}

TEST(TemporaryFile, AFileThatTookTheTemporaryNameStays) {
  TTempFolder Dir;
  auto Temporary = std::make_unique<TTemporaryFile>(PartialNameOf(Dir / "out.txt"));
  // Another program replaced it meanwhile.
  fs::remove(Temporary->FileName());
  Dir.MakeFile("out.txt.partial", "someone else's");
  std::string Error;
  EXPECT_FALSE(Temporary->MoveTo(Dir / "out.txt", true, Error));
  EXPECT_NE(Error.find("was removed or replaced by another program"), std::string::npos);
  Temporary.reset();
  EXPECT_EQ(ReadWholeFile(Dir / "out.txt.partial"), "someone else's");
  EXPECT_FALSE(fs::exists(Dir / "out.txt"));
}

TEST(TemporaryFile, NoFreeNameOrNoFolderRaisesWithTheReason) {
  TTempFolder Dir;
  try {
    TTemporaryFile Temporary(PartialNameOf(Dir / "missing/out.txt"));
    FAIL() << "created in a missing folder";
  } catch (const EFCreateError& E) {
    EXPECT_EQ(std::string(E.what()),
              "Cannot create a temporary file " + Dir.File("missing/out.txt.partial") + ": " + SystemErrorText(ENOENT));
  }
}

TEST(TemporaryFile, ANewFileIsWrittenWholeOnlyWhereNothingStands) {
  for (const TTakenName& Case : TakenNames()) {
    SCOPED_TRACE(Case.Name);
    TTempFolder Dir;
    Dir.MakeFile("mine.txt", "the user's");
    Case.Make(Dir, Dir / ".night.edf.journal");
    const auto Before = Dir.Listing();
    int Error = 0;
    EXPECT_FALSE(WriteNewFile(Dir / ".night.edf.journal", "QVJRNL02...", Error));
    EXPECT_EQ(Error, EEXIST);
    EXPECT_EQ(Dir.Listing(), Before);
  }
  TTempFolder Dir;
  int Error = 0;
  ASSERT_TRUE(WriteNewFile(Dir / ".night.edf.journal", "QVJRNL02...", Error));
  EXPECT_EQ(ReadWholeFile(Dir / ".night.edf.journal"), "QVJRNL02...");
  EXPECT_EQ(Dir.Listing().size(), 1u);

  // A failing disk leaves nothing of the call's own.
  SetDiskHook([](const TDiskCall& Call) -> int64_t {
    if (Call.Operation != TDiskOperation::Write) return PerformDiskCall(Call);
    errno = ENOSPC;
    return -1;
  });
  EXPECT_FALSE(WriteNewFile(Dir / "other.journal", "bytes", Error));
  SetDiskHook({});
  EXPECT_EQ(Error, ENOSPC);
  EXPECT_EQ(Dir.Listing().size(), 1u);
}
