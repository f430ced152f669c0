/*
 * Pins down how names are matched against DOS-style masks and how a single folder listing answers
 * several queries. The first two tests are tables of names and masks; the second runs each row
 * through both MatchesMaskWithSets and MatchesMask, so one row shows where they differ. The last
 * test fills a temporary folder with files, folders, a link and a pipe, builds one TFolderListing
 * from it and puts all its queries to that object.
 */
#include "foundation/FileMask.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "testkit/TempFolder.h"

using namespace quorvel;

TEST(FileMask, WindowsMaskRules) {
  struct TCase {
    const char* Name;
    const char* Mask;
    bool Matches;
  };
  // A mask ending in ".*" also takes a name without a dot, so "rec" fits "rec.*", while "*."
  // refuses "rec.x" because it has an extension. The "?" must stand for a character: "r.edf" fails
  // "r?.edf".
  const std::vector<TCase> Cases = {
      {"rec.edf", "*.edf", true},
      {"REC.EDF", "*.edf", true},
      {"rec.edf.bak", "*.edf", false},
      {"rec", "*.*", true},
      {"rec.edf", "*.*", true},
      {".hidden", "*.*", true},
      {"rec", "rec.*", true},
      {"rec.x", "rec.*", true},
      {"rec", "*.", true},
      {"rec.x", "*.", false},
      {"r1.edf", "r?.edf", true},
      {"r.edf", "r?.edf", false},
      {"night1.rec", "n*t?.REC", true},
      {"a", "*", true},
      {"abc", "a*c*", true},
      {"abd", "a*c", false},
      {"x.edf", "", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Name) + " / " + C.Mask);
    EXPECT_EQ(MatchesMask(C.Name, C.Mask), C.Matches);
  }
}

TEST(FileMask, CharacterSetsOnlyWhereAsked) {
  struct TCase {
    const char* Name;
    const char* Mask;
    bool WithSets;
    bool Plain;
  };
  // In "[]]x" the first "]" is a member of the set and the second closes it. With sets, "a[1].edf"
  // describes "a1.edf" and so does not match its own spelling.
  const std::vector<TCase> Cases = {
      {"rec1.edf", "rec[0-9].edf", true, false},
      {"RECa.edf", "rec[a-c].edf", true, false},
      {"recd.edf", "rec[a-c].edf", false, false},
      {"rec1.edf", "rec[!0-9].edf", false, false},
      {"recx.edf", "rec[!0-9].edf", true, false},
      {"b7.rec", "[abc]*.rec", true, false},
      {"]x", "[]]x", true, false},
      // An open "[" is a character; so is every "[" without sets.
      {"a[b", "a[b", true, true},
      {"a[1].edf", "a[1].edf", false, true},
      {"night.edf", "*.*", true, true},
      {"night", "[n]*.*", true, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Name) + " / " + C.Mask);
    EXPECT_EQ(MatchesMaskWithSets(C.Name, C.Mask), C.WithSets);
    EXPECT_EQ(MatchesMask(C.Name, C.Mask), C.Plain);
  }
}

TEST(FileMask, OneListingGivesEntriesNamesAndSubFolders) {
  testsupport::TTempFolder T;
  T.MakeFile("b.edf");
  T.MakeFile(".h.edf");
  T.MakeFile("sub/x.edf");
  T.MakeFolder(".hidden");
  T.MakeFolder("dir.edf");
  std::filesystem::create_directory_symlink(T / "sub", T / "link.edf");
  ASSERT_EQ(::mkfifo((T / "pipe.edf").c_str(), 0600), 0);
  const TFolderListing Listing(T.Path());
  struct TCase {
    int32_t Attr;
    std::vector<std::string> Names;
  };
  // The attributes add kinds to the ordinary files rather than filter by them: b.edf is found even
  // for faDirectory alone. The link to a folder also appears in every row, without faDirectory
  // being asked for.
  const std::vector<TCase> Cases = {
      {faArchive, {"b.edf", "link.edf"}},
      {faAnyFile, {".h.edf", "b.edf", "dir.edf", "link.edf", "pipe.edf"}},
      {faDirectory, {"b.edf", "dir.edf", "link.edf"}},
      {faSysFile | faHidden, {".h.edf", "b.edf", "link.edf", "pipe.edf"}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Attr);
    std::vector<std::string> Found;
    for (const TSearchRec& Entry : Listing.Find("*.edf", Case.Attr)) Found.push_back(Entry.Name);
    EXPECT_EQ(Found, Case.Names);
    EXPECT_EQ(Listing.FindNames("*.edf", Case.Attr), Case.Names);
  }
  EXPECT_EQ(Listing.SubFolders(false), (std::vector<std::string>{"dir.edf", "sub"}));
  EXPECT_EQ(Listing.SubFolders(true), (std::vector<std::string>{".hidden", "dir.edf", "sub"}));
  EXPECT_TRUE(TFolderListing(T / "missing").FindNames("*", faAnyFile).empty());
}
