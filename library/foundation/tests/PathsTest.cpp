/*
 * Checks the handling of paths as text, from joining and splitting through validity rules to
 * shortening for display, and the making of temporary names. Most checks compare strings without
 * touching the disk. Only the temporary names involve real folders, and since their digits vary,
 * they are matched against a pattern instead of a fixed text.
 */
#include "foundation/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testkit/TempFolder.h"
#include "testkit/TableCheck.h"

using namespace quorvel;
using testsupport::CheckCalls;
using testsupport::TTempFolder;

namespace {}  // namespace

TEST(Paths, JoinBaseNamesAndValidity) {
  // PathJoin adds a slash only where one is missing and none when either part is empty.
  // ExtractFileBaseName drops just the last extension and ignores dots in folder names, while
  // ExtractFilePath keeps the trailing slash.
  CheckCalls({
      QUORVEL_CALL(PathJoin("/data", "x.edf"), "/data/x.edf"),
      QUORVEL_CALL(PathJoin("/data/", "x.edf"), "/data/x.edf"),
      QUORVEL_CALL(PathJoin("", "x.edf"), "x.edf"),
      QUORVEL_CALL(PathJoin("/data", ""), "/data"),
      QUORVEL_CALL(ExtractFileBaseName("/a/rec.1.edf"), "rec.1"),
      QUORVEL_CALL(ExtractFileBaseName("a.b.edf"), "a.b"),
      QUORVEL_CALL(ExtractFileBaseName("/a.d/noext"), "noext"),
      QUORVEL_CALL(ExtractFilePath("/a/b.edf"), "/a/"),
      QUORVEL_CALL(ExtractFileName("/a/b.edf"), "b.edf"),
      QUORVEL_CALL(NormalizePathDelimiters("C:\\data\\x"), "C:/data/x"),
  });
  EXPECT_TRUE(HasWildcards("a*.edf"));
  EXPECT_TRUE(HasWildcards("a?.edf"));
  EXPECT_FALSE(HasWildcards("a.edf"));
  EXPECT_TRUE(IsValidFileName("rec 1.edf"));
  for (const char* Bad : {"", "a/b", "a\\b", "a:b", "a*", "a?", "a\"b", "a<b", "a>b", "a|b"}) {
    SCOPED_TRACE(Bad);
    EXPECT_FALSE(IsValidFileName(Bad));
  }
  // Both delimiters are accepted. A colon may only follow a single drive letter, so "1:\\a" and
  // "ab:\\a" fail. A double backslash is allowed at the start, for a network share, but not
  // further on, and a folder name made of a blank is refused.
  const std::vector<std::pair<std::string, bool>> PathCases = {{"C:\\data\\rec.edf", true},
                                                               {"\\\\server\\share\\rec.edf", true},
                                                               {"/data/rec.edf", true},
                                                               {"data/rec.edf", true},
                                                               {"/data/", true},
                                                               {"/", true},
                                                               {"C:\\a\\\\b", false},
                                                               {"C:\\a:b", false},
                                                               {"1:\\a", false},
                                                               {"ab:\\a", false},
                                                               {"", false},
                                                               {"/a/b*", false},
                                                               {"/a/ /b", false},
                                                               {"//", false}};
  for (const auto& [Path, Valid] : PathCases) {
    SCOPED_TRACE(Path);
    EXPECT_EQ(IsValidPath(Path), Valid);
  }
}

namespace {

// Text matches Pattern, where "h" stands for one upper-case hexadecimal digit and every
// other character for itself.
bool MatchesHexPattern(const std::string& Text, const std::string& Pattern) {
  if (Text.size() != Pattern.size()) return false;
  for (size_t I = 0; I < Text.size(); ++I) {
    const bool Hex = (Text[I] >= '0' && Text[I] <= '9') || (Text[I] >= 'A' && Text[I] <= 'F');
    // An "h" in the pattern is always a placeholder, so a literal "h" cannot be matched. The equal
    // lengths checked above keep both indexes in range.
    if (Pattern[I] == 'h' ? !Hex : Text[I] != Pattern[I]) return false;
  }
  return true;
}

}  // namespace

TEST(Paths, TemporaryNames) {
  TTempFolder Folder;
  const std::string Name = GetUniqueTempFileName(Folder.Path(), "tstperm");
  const std::string Base = ExtractFileName(Name);
  EXPECT_EQ(ExtractFilePath(Name), Folder.Path() + "/");
  bool Shaped = false;
  // Only the first three letters of the prefix "tstperm" reach the name. One to four hexadecimal
  // digits follow, so a pattern is tried for each length.
  for (const char* Pattern : {"tsth.TMP", "tsthh.TMP", "tsthhh.TMP", "tsthhhh.TMP"}) {
    Shaped = Shaped || MatchesHexPattern(Base, Pattern);
  }
  EXPECT_TRUE(Shaped) << Base;
  const std::string Dir = GetUniqueTempDirName();
  EXPECT_EQ(ExtractFilePath(Dir), GetTempDirectory());
  // The name has the form of a random GUID in braces, whose version digit 4 opens the third group.
  EXPECT_TRUE(MatchesHexPattern(ExtractFileName(Dir), "{hhhhhhhh-hhhh-4hhh-hhhh-hhhhhhhhhhhh}")) << Dir;
  // Only a name is produced; creating the folder is left to the caller.
  EXPECT_FALSE(std::filesystem::exists(Dir));
  EXPECT_EQ(GetTempDirectory().back(), '/');
}

TEST(Paths, MinimizeNameCutsFoldersFromTheFront) {
  // MinimizeName measures text through this callback. Counting one unit per byte makes the widths
  // below plain character counts.
  const auto Chars = [](std::string_view S) { return static_cast<int32_t>(S.size()); };
  const std::string Path = "/home/scorer/data/night.edf";
  struct TCase {
    int32_t Width;
    const char* Expected;
  };
  // The full path has 27 characters, so width 26 is the first that drops a folder. The leading
  // slash goes next, at 13, and then the dots. The file name itself is never cut, even at width 3,
  // where it does not fit.
  const TCase Cases[] = {
      {100, "/home/scorer/data/night.edf"},
      {27, "/home/scorer/data/night.edf"},
      {26, "/.../scorer/data/night.edf"},
      {20, "/.../data/night.edf"},
      {14, "/.../night.edf"},
      {13, ".../night.edf"},
      {12, "night.edf"},
      {3, "night.edf"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Width);
    EXPECT_EQ(MinimizeName(Path, C.Width, Chars), C.Expected);
  }
  // A relative path gets no leading slash: ".../c.edf" fills the 9 characters exactly.
  EXPECT_EQ(MinimizeName("a/bb/c.edf", 9, Chars), ".../c.edf");
  EXPECT_EQ(MinimizeName("c.edf", 1, Chars), "c.edf");
}
