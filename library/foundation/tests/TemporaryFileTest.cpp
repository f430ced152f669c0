// Temporary files and new files created exclusively: whatever stands at a name (a file, a
// folder, a link to a file, a link that leads nowhere) is passed over or refused, never
// written through, replaced or removed.
#include "foundation/TemporaryFile.h"

#include <gtest/gtest.h>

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

TEST(TemporaryFile, PartialNamesKeepAnEndingWhereOneIsGiven) {
  const TTemporaryName Plain = PartialNameOf("/d/asc_0_4Hz.txt");
  EXPECT_EQ(Plain.Prefix, "/d/asc_0_4Hz.txt.partial");
  EXPECT_EQ(Plain.Suffix, "");
  const TTemporaryName Edf = PartialNameOf("/d/night.edf", ".edf");
  EXPECT_EQ(Edf.Prefix, "/d/night.partial");
  EXPECT_EQ(Edf.Suffix, ".edf");
  EXPECT_EQ(PartialNameOf("night.EDF", ".edf").Prefix, "night.partial");
}

TEST(TemporaryFile, ATakenNameIsPassedOverAndLeftAsItIs) {
  for (const TTakenName& Case : TakenNames()) {
    SCOPED_TRACE(Case.Name);
    TTempFolder Dir;
    Dir.MakeFile("mine.txt", "the user's");
    Case.Make(Dir, Dir / "out.partial.edf");
    const auto Before = Dir.Listing();
    {
      TTemporaryFile Temporary(PartialNameOf(Dir / "out.edf", ".edf"));
      EXPECT_EQ(Temporary.FileName(), Dir / "out.partial1.edf");
      EXPECT_EQ(Temporary.Stream().Write("data", 4), 4);
      EXPECT_TRUE(Temporary.Sync());
      EXPECT_EQ(ReadWholeFile(Temporary.FileName()), "data");
      auto During = Dir.Listing();
      EXPECT_EQ(During.erase("out.partial1.edf"), 1u);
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
    TTemporaryFile Temporary(PartialNameOf(Dir / "out.edf", ".edf"));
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
      TTemporaryFile Second(PartialNameOf(Dir / "out.edf", ".edf"));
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
  EXPECT_EQ(ReadWholeFile(Dir / "out.partial.edf"), "kept");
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
