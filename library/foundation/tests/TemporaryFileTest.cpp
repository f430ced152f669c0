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
#include <string>
#include <vector>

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

// The one removal of a file the program made: only while the name still leads to that file itself.
TEST(TemporaryFile, ANameIsRemovedOnlyWhileItLeadsToTheFileMade) {
  struct TCase {
    const char* Name;
    std::function<void(const TTempFolder&)> Change;  // what happens at "made.tmp" after it was made
    TRemoval Result;
    bool InFolder;  // removed in the open folder, else by the whole name
  };
  const std::vector<TCase> Cases = {
      {"still there", [](const TTempFolder&) {}, TRemoval::Removed, true},
      {"still there, by name", [](const TTempFolder&) {}, TRemoval::Removed, false},
      {"removed meanwhile", [](const TTempFolder& Dir) { fs::remove(Dir / "made.tmp"); }, TRemoval::Gone, true},
      {"another file put there",
       [](const TTempFolder& Dir) {
         fs::rename(Dir / "made.tmp", Dir / "moved.tmp");
         Dir.MakeFile("made.tmp", "someone else's");
       },
       TRemoval::Replaced, true},
      {"a link to it put there",
       [](const TTempFolder& Dir) {
         fs::rename(Dir / "made.tmp", Dir / "moved.tmp");
         fs::create_symlink(Dir / "moved.tmp", Dir / "made.tmp");
       },
       TRemoval::Replaced, false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TTempFolder Dir;
    const std::string Made = Dir.MakeFile("made.tmp", "ours");
    struct stat Info {};
    ASSERT_EQ(::lstat(Made.c_str(), &Info), 0);
    Case.Change(Dir);
    auto Expected = Dir.Listing();
    const int Folder = ::open(Dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(Folder, 0);
    int Error = 0;
    EXPECT_EQ(RemoveIfStill(Case.InFolder ? Folder : -1, Made, static_cast<uint64_t>(Info.st_dev),
                            static_cast<uint64_t>(Info.st_ino), Error),
              Case.Result);
    ::close(Folder);
    EXPECT_EQ(Error, 0);
    if (Case.Result == TRemoval::Removed) Expected.erase("made.tmp");
    EXPECT_EQ(Dir.Listing(), Expected);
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
