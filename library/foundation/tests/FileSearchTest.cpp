/*
 * Runs TFileSearch over a small folder tree and checks what it reports, in which order, and which
 * events fire. The fixture builds the tree and points the search at the list Found, which the
 * tests read after Execute returns. Masks, attributes and handlers are set on the same search
 * object between runs, so a later run in a test starts with whatever the earlier one left set.
 */
#include "foundation/FileSearch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testkit/TempFolder.h"
#include "foundation/ManualMessagePump.h"

using namespace quorvel;
using testsupport::TTempFolder;

namespace {

class FileSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    T.MakeFile("rec/b.rec");
    T.MakeFile("rec/a.edf");
    T.MakeFile("rec/c.txt");
    T.MakeFile("rec/night.edf/x.edf");
    T.MakeFile("rec/sub/e.REC");
    T.MakeFile("rec/sub/d.edf");
    // A link back to the top: reported as an entry, never entered.
    std::filesystem::create_directory_symlink(T / "rec", T / "rec/loop.edf");
    Search.FilesFound = &Found;
    Search.SearchMask = T / "rec/*.edf;*.rec";
  }
  std::vector<std::string> Relative() const {
    std::vector<std::string> R;
    for (const std::string& F : Found) R.push_back(F.substr(T.Path().size() + 5));
    // Cuts the temporary folder's path and the five characters of "/rec/", so
    // "<folder>/rec/sub/d.edf" becomes "sub/d.edf".
    return R;
  }
  TTempFolder T;
  TFileSearch Search;
  std::vector<std::string> Found;
};

}  // namespace

TEST_F(FileSearch, MasksInOrderThenSubFolders) {
  std::vector<std::string> Folders;
  int Finished = 0;
  Search.OnChangeFolder = [&](const std::string& Path, const TSearchRec&) { Folders.push_back(Path); };
  Search.OnFinish = [&](TObject*) { ++Finished; };
  Search.Execute();
  // Within a folder the first mask is finished before the second, so b.rec follows night.edf. The
  // folder night.edf is reported as a match and later entered as well.
  EXPECT_EQ(Relative(), (std::vector<std::string>{"a.edf", "loop.edf", "night.edf", "b.rec", "night.edf/x.edf",
                                                  "sub/d.edf", "sub/e.REC"}));
  EXPECT_EQ(Folders, (std::vector<std::string>{T / "rec", T / "rec/night.edf", T / "rec/sub"}));
  EXPECT_EQ(Finished, 1);
  EXPECT_FALSE(Search.Searching());

  Search.RecurseSubDirs = false;
  Search.SearchMask = T / "rec/*.EDF";
  Search.Execute();
  // Three names after the seven of the first run: Execute replaces the contents of Found instead
  // of adding to them.
  EXPECT_EQ(Relative(), (std::vector<std::string>{"a.edf", "loop.edf", "night.edf"}));

  // Without folders among the admitted attributes only files are reported.
  Search.SearchAttr = faArchive;
  Search.RecurseSubDirs = true;
  Search.Execute();
  // The folder night.edf is no longer reported but is still searched, which gives night.edf/x.edf.
  EXPECT_EQ(Relative(), (std::vector<std::string>{"a.edf", "loop.edf", "night.edf/x.edf", "sub/d.edf"}));
}

TEST_F(FileSearch, StopEndsTheSearchAndFinishStillFires) {
  int Finished = 0;
  bool SearchingInside = false;
  Search.OnFinish = [&](TObject*) { ++Finished; };
  Search.OnFileFind = [&](const std::string&, const TSearchRec&) {
    SearchingInside = Search.Searching();
    // The entry is already in Found when the handler runs, so stopping at size 2 keeps exactly two
    // names.
    if (Found.size() == 2) Search.Stop = true;
  };
  Search.Execute();
  EXPECT_EQ(Relative(), (std::vector<std::string>{"a.edf", "loop.edf"}));
  EXPECT_EQ(Finished, 1);
  EXPECT_TRUE(SearchingInside);
  EXPECT_FALSE(Search.Searching());

  // A Cancel button reached through the message pump.
  TManualMessagePump Pump;
  TScopedMessagePump Installed(Pump);
  Search.OnFileFind = nullptr;
  Pump.PostQueuedCall([&] { Search.Stop = true; });
  Search.Execute();
  EXPECT_TRUE(Found.empty());
  EXPECT_EQ(Finished, 2);
}

TEST_F(FileSearch, EmptyMaskDoesNothing) {
  bool Fired = false;
  // This entry must survive: with an empty mask Execute returns without clearing the list or
  // firing either event.
  Found.push_back("stale");
  Search.SearchMask.clear();
  Search.OnFinish = [&](TObject*) { Fired = true; };
  Search.OnChangeFolder = [&](const std::string&, const TSearchRec&) { Fired = true; };
  Search.Execute();
  EXPECT_FALSE(Fired);
  EXPECT_EQ(Found.size(), 1u);
}
