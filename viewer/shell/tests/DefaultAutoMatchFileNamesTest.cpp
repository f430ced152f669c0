/*
 * Checks how the matcher guesses where moved or renamed recordings went: from an open file's name,
 * from a common prefix, by exchanging one prefix for another, and by looking beside files that are
 * already open. The first two work on the names as text alone; the others look at the disk, so
 * their tests build a small file tree first. Expected and matched names are parallel lists, and an
 * empty matched entry means that no file was found yet.
 */
#include "viewer/shell/DefaultAutoMatchFileNames.h"

#include <gtest/gtest.h>

#include "ShellTestSupport.h"

using namespace quorvel;
using quorvel::test::TTree;

// A is the wanted name and B the open file. The comparison ignores case, and a result takes
// folder, spelling and extension from B, with forward slashes. For XAAY and xay the shared
// beginning "xa" and the shared ending "ay" overlap within "xay"; the middle counts as empty, so
// the result is "xa" + "ay" = "xaay", one letter longer than B.
TEST(DefaultAutoMatchFileNamesTest, DeriveNameTakesTheMiddleOfTheOpenFile) {
  struct TCase {
    const char* A;
    const char* B;
    const char* Derived;
  };
  const std::vector<TCase> Cases = {
      // Nothing shared at the start.
      {"/old/abc.edf", "/new/xyz.edf", ""},
      // One base name is the shared beginning: B itself.
      {"/old/night.edf", "/new/NIGHT.rec", "/new/NIGHT.rec"},
      {"/old/night01.edf", "/new/night.edf", "/new/night.edf"},
      // Shared beginning and ending around different middles.
      {"/old/PSG_A_01.edf", "/new/psg_BB_01.rec", "/new/psg_BB_01.rec"},
      {"/old/rec01_hyp.edf", "/new/Rec07.edf", "/new/Rec07.edf"},
      // The ending never reaches the first character; the middle cannot be shorter than nothing.
      {"/old/XAY.edf", "/new/xaay.edf", "/new/xaay.edf"},
      {"/old/XAAY.edf", "/new/xay.edf", "/new/xaay.edf"},
      {"C:\\old\\ab.edf", "D:\\new\\ac.edf", "D:/new/ac.edf"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::string(Case.A) + " + " + Case.B);
    EXPECT_EQ(TDefaultAutoMatchFileNames::DeriveName(Case.A, Case.B), Case.Derived);
  }
}

TEST(DefaultAutoMatchFileNamesTest, MinimumPrefixDecidesWhetherNamesShareOne) {
  struct TCase {
    int32_t Minimum;
    TDynStringArray Names;
    const char* Prefix;
  };
  // Folder and last extension do not take part, empty names are passed over, and case is ignored
  // while the first name's spelling is kept: "AB01" and "ab7" share "AB". The minimum is inclusive
  // of its own length: "AB0" has three letters, enough for 2 but not for 5.
  const std::vector<TCase> Cases = {
      {5, {"/a/night01.edf", "/a/night02.edf"}, "night0"},
      {5, {"/a/AB01.edf", "/a/AB02.edf"}, ""},
      {2, {"/a/AB01.edf", "/a/AB02.edf"}, "AB0"},
      {2, {"/a/AB01.edf", "", "/b/ab7.rec"}, "AB"},
      {2, {"/a/x.edf", "/a/y.edf"}, ""},
      {2, {"/a/night.v2.edf"}, "night.v2"},
      {2, {"", ""}, ""},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Minimum);
    TDefaultAutoMatchFileNames Matcher;
    Matcher.MinPrefixLength = Case.Minimum;
    EXPECT_EQ(Matcher.CommonPrefix(Case.Names), Case.Prefix);
  }
  EXPECT_EQ(TDefaultAutoMatchFileNames().MinPrefixLength, 5);
}

TEST(DefaultAutoMatchFileNamesTest, MovedRecordingsAreFoundFromTheOneChosen) {
  struct TCase {
    const char* Title;
    bool OldFolderStays;
    int32_t Minimum;
    bool Found;
  };
  const std::vector<TCase> Cases = {
      {"old folder gone", false, 2, true},
      {"old folder still there", true, 2, true},
      // "rec0" is shorter than five characters: no prefix, no automatic match.
      {"prefix too short", false, 5, false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Title);
    TTree Tree;
    if (Case.OldFolderStays) {
      Tree.File("data/a/rec01.edf");
      Tree.File("data/a/rec02.edf");
    }
    Tree.File("media/b/rec01.edf");
    Tree.File("media/b/rec02.edf");
    // Has the right base name but the wrong extension, so it must not be taken for rec02.edf.
    Tree.File("media/b/rec02.txt");
    TDefaultAutoMatchFileNames Matcher;
    Matcher.MinPrefixLength = Case.Minimum;
    const TDynStringArray Expected = {Tree / "data/a/rec01.edf", Tree / "data/a/rec02.edf"};
    // Shorter than Expected on purpose: AutoMatch has to bring the list to one entry per expected
    // name, even when it finds nothing.
    TDynStringArray Matched = {Tree / "media/b/rec01.edf"};
    Matcher.AutoMatch(Expected, Matched);
    ASSERT_EQ(Matched.size(), 2u);
    EXPECT_EQ(Matched[0], Tree / "media/b/rec01.edf");
    EXPECT_EQ(Matched[1], Case.Found ? Tree / "media/b/rec02.edf" : "");
  }
}

TEST(DefaultAutoMatchFileNamesTest, PrefixExchangeTakesOnlyFilesNobodyHolds) {
  TTree Tree;
  // The layout named PSG_01 and PSG_02; the recordings were renamed NEW_01 and NEW_02.
  // The folder's name holds the old prefix too, and must stay as it is.
  Tree.File("PSG_data/NEW_01.edf");
  Tree.File("PSG_data/NEW_02.edf");
  TDefaultAutoMatchFileNames Matcher;
  Matcher.MinPrefixLength = 2;
  const TDynStringArray Expected = {Tree / "PSG_data/PSG_01.edf", Tree / "PSG_data/PSG_02.edf",
                                    Tree / "PSG_data/PSG_03.edf"};
  TDynStringArray Matched = {Tree / "PSG_data/NEW_01.edf", "", ""};
  // The new prefix comes before the old one. PSG_02 becomes NEW_02, which exists and is free;
  // PSG_03 becomes NEW_03, which does not exist, so its entry stays empty.
  EXPECT_TRUE(Matcher.SubstitutePrefix(Expected, Matched, "NEW_", "PSG_"));
  EXPECT_EQ(Matched, (TDynStringArray{Tree / "PSG_data/NEW_01.edf", Tree / "PSG_data/NEW_02.edf", ""}));
  // Nothing left that nobody holds: no new match.
  EXPECT_FALSE(Matcher.SubstitutePrefix(Expected, Matched, "NEW_", "PSG_"));

  // By mask: one free file matching "NEW*.edf" is taken, two are not.
  TTree Other;
  Other.File("x/NEW_01.edf");
  Other.File("x/NEW_9.edf");
  Other.File("y/NEW_01.edf");
  Other.File("y/NEW_8.edf");
  Other.File("y/NEW_9.edf");
  for (const char* Folder : {"x", "y"}) {
    SCOPED_TRACE(Folder);
    TDefaultAutoMatchFileNames Fresh;
    const std::string F = Other / Folder;
    TDynStringArray Taken = {F + "/NEW_01.edf", ""};
    // Plain exchange turns PS02 into NEW_012, which is in neither folder, so the mask decides.
    // NEW_01 is already held, which leaves NEW_9 alone in x, but both NEW_8 and NEW_9 in y.
    const bool Found = Fresh.SubstitutePrefix({F + "/PS01.edf", F + "/PS02.edf"}, Taken, "NEW_01", "PS0");
    EXPECT_EQ(Found, std::string(Folder) == "x");
    EXPECT_EQ(Taken[1], Found ? F + "/NEW_9.edf" : "");
  }
}

TEST(DefaultAutoMatchFileNamesTest, OpenFilesProposeExistingNames) {
  TTree Tree;
  Tree.File("new/night01.edf");
  Tree.File("new/night02.edf");
  TDefaultAutoMatchFileNames Matcher;
  // Listed in the opposite order to the open files, so that pairing by position instead of by name
  // would show.
  const TDynStringArray Expected = {"/old/night02.edf", "/old/night01.edf", "/old/video.avi"};
  TDynStringArray Matched;
  Matcher.MatchWithOpenFiles(Expected, {Tree / "new/night01.edf", Tree / "new/night02.edf", Tree / "gone/x.edf"},
                             Matched);
  EXPECT_EQ(Matched, (TDynStringArray{Tree / "new/night02.edf", Tree / "new/night01.edf", ""}));
}
