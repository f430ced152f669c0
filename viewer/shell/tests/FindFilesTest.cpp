/*
 * Runs folder searches over real file trees that each test builds for itself. A search gets a
 * root, masks and event handlers; Execute then scans, calling the handlers as it goes, and the
 * matched files are read from Items. The handlers can refuse a file, decline a folder, stop the
 * scan or throw, and the tests check what list and result remain afterwards. TOldFileRemover is
 * used through the same interface but deletes the oldest matches once the scan is complete, so its
 * tests compare the list with the disk as well.
 */
#include "viewer/shell/FindFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "ShellTestSupport.h"
#include "foundation/Paths.h"
#include "testkit/log/LogCapture.h"

using namespace quorvel;
using quorvel::test::TTree;

namespace {

// Keeps the order of the search, so a comparison checks the sorting together with the selection.
std::vector<std::string> MatchedNames(const TTree& Tree, const TFindFilesBase& Search) {
  std::vector<std::string> Names;
  for (int32_t I = 0; I < Search.Count(); ++I) Names.push_back(Search.Items(I).FullName());
  return Tree.Relative(Names);
}

// Files first, sorted by their bytes, then each sub-folder.
void MakeMixedTree(const TTree& Tree) {
  // TEMP2.REC is in capitals for two reasons: masks must match it regardless of case, and sorting
  // by bytes must put it before the names in small letters.
  for (const char* Name : {"night.edf", "night.rec", "notes.txt", "temp1.edf", "TEMP2.REC", ".hidden.edf",
                           "sub/deep.edf", "sub/temp3.rec", ".hid/inside.edf"}) {
    Tree.File(Name);
  }
}

// Gives a file or a link itself (not its target) a modification time Hours ago.
void SetAge(const std::string& Path, int Hours) {
  // utimensat takes the access time first and the modification time second; both get the same
  // moment.
  timespec Times[2];
  Times[0].tv_sec = Times[1].tv_sec = std::time(nullptr) - time_t{Hours} * 3600;
  Times[0].tv_nsec = Times[1].tv_nsec = 0;
  // A failed ASSERT leaves only this helper, not the test that called it.
  ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), Times, AT_SYMLINK_NOFOLLOW), 0) << Path;
}

}  // namespace

TEST(FindFilesTest, IncludeAndExcludeMasksPickTheMatchedFiles) {
  TTree Tree;
  MakeMixedTree(Tree);
  struct TCase {
    const char* Include;
    const char* Exclude;
    bool Recursive;
    bool Hidden;
    std::vector<std::string> Matched;
  };
  // In the first case the include masks pick night.edf, night.rec, temp1.edf and TEMP2.REC, and
  // "temp*" then removes the last two. The third case shows that blanks around a mask and empty
  // pieces between semicolons do not count.
  const std::vector<TCase> Cases = {
      {"*.edf;*.rec", "temp*", false, false, {"night.edf", "night.rec"}},
      {"*.*", "", false, false, {"TEMP2.REC", "night.edf", "night.rec", "notes.txt", "temp1.edf"}},
      {" *.EDF ; ;*.rec ",
       "",
       true,
       false,
       {"TEMP2.REC", "night.edf", "night.rec", "temp1.edf", "sub/deep.edf", "sub/temp3.rec"}},
      // Hidden files are found and hidden folders entered only when asked.
      {"*.edf", "", true, true, {".hidden.edf", "night.edf", "temp1.edf", ".hid/inside.edf", "sub/deep.edf"}},
      {"[nt]*.edf", "", false, false, {"night.edf", "temp1.edf"}},
      // No include mask lets everything through that no exclude mask holds back.
      {"", "*.txt;*.rec", false, false, {"night.edf", "temp1.edf"}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::string(Case.Include) + " without " + Case.Exclude);
    // The root ends in a slash here and has none in the other tests; the names found must not
    // differ for it.
    TFindFiles Search(Tree.Root() + "/");
    Search.SetRecursive(Case.Recursive);
    Search.SetIncludeHidden(Case.Hidden);
    Search.SetIncludeMasks(Case.Include);
    Search.SetExcludeMasks(Case.Exclude);
    ASSERT_TRUE(Search.Execute());
    EXPECT_EQ(MatchedNames(Tree, Search), Case.Matched);
  }
}

TEST(FindFilesTest, NewMasksFilterTheFoundFilesWithoutAnotherScan) {
  TTree Tree;
  MakeMixedTree(Tree);
  TFindFiles Search(Tree.Root());
  Search.SetRecursive(true);
  int32_t Offered = 0;
  std::vector<std::string> Folders;
  std::vector<std::string> Listed;
  Search.OnAcceptFile = [&Offered](TFindFilesBase*, const TFindFileInfo& Info, bool& Accept) {
    ++Offered;
    Accept = Info.Name != "notes.txt";
  };
  Search.OnFolder = [&Folders](TFindFilesBase*, const std::string& Folder, bool& Include) {
    Folders.push_back(ExtractFileName(Folder));
    Include = false;
  };
  Search.OnFile = [&Listed](TFindFilesBase*, const TFindFileInfo& Info) { Listed.push_back(Info.Name); };

  ASSERT_TRUE(Search.Execute());
  // The hidden folder is not even offered; "sub" is offered and declined.
  EXPECT_EQ(Folders, std::vector<std::string>{"sub"});
  // The root holds six files, the hidden one included. OnAcceptFile refuses notes.txt, which
  // leaves five found; the hidden file is found and reported but not matched, which leaves four in
  // Items.
  EXPECT_EQ(Offered, 6);
  EXPECT_EQ(Listed, (std::vector<std::string>{".hidden.edf", "TEMP2.REC", "night.edf", "night.rec", "temp1.edf"}));
  EXPECT_EQ(Search.FoundCount(), 5);
  EXPECT_EQ(MatchedNames(Tree, Search), (std::vector<std::string>{"TEMP2.REC", "night.edf", "night.rec", "temp1.edf"}));
  const TFindFileInfo& Night = Search.Items(1);
  EXPECT_EQ(Night.FullName(), Tree / "night.edf");
  EXPECT_EQ(Night.Size, 9);
  // DateTime counts in days, so the tolerance is one hour.
  EXPECT_NEAR(Night.DateTime, Now(), 1.0 / 24);

  Listed.clear();
  // Setting a mask after a scan filters the found files at once and reports the matches through
  // OnFile again, which is why Listed is emptied first.
  Search.SetIncludeMasks("*.rec");
  EXPECT_EQ(Listed, (std::vector<std::string>{"TEMP2.REC", "night.rec"}));
  ASSERT_TRUE(Search.Execute());
  // Still six: with only the masks changed, Execute reuses the files it found and offers none of
  // them again.
  EXPECT_EQ(Offered, 6);
  EXPECT_EQ(Search.Count(), 2);
}

TEST(FindFilesTest, SecondSearchAndExceptionsFromEvents) {
  TTree Tree;
  Tree.File("a.edf");
  Tree.File("b.edf");
  TFindFiles Search(Tree.Root());
  std::string Refused;
  // The handler runs inside Execute, so its own call is a nested one. It must be refused by an
  // exception, and as that is caught here, the outer scan goes on and succeeds.
  Search.OnFile = [&Refused](TFindFilesBase* Sender, const TFindFileInfo&) {
    try {
      Sender->Execute();
    } catch (const EFindFiles& E) {
      Refused = E.Message();
    }
  };
  EXPECT_TRUE(Search.Execute());
  EXPECT_EQ(Refused, "Already searching");
  EXPECT_FALSE(Search.Busy());

  // An event that fails ends the scan with the message collected, and a false result.
  Search.SetRecursive(false);
  Search.OnFile = [](TFindFilesBase*, const TFindFileInfo&) { throw EProgram("Disk gone"); };
  EXPECT_FALSE(Search.Execute());
  EXPECT_EQ(Search.Errors().GetText(), "Exception: Disk gone\r\n");
  // a.edf was already counted when its event threw; b.edf was not reached.
  EXPECT_EQ(Search.FoundCount(), 1);
  EXPECT_FALSE(Search.Busy());
  // The next run starts with an empty error collection.
  Search.OnFile = nullptr;
  // Only the handler has changed, yet both files turn up: a failed scan is not reused as a
  // finished one would be.
  EXPECT_TRUE(Search.Execute());
  EXPECT_FALSE(Search.Errors().HasErrors);
  EXPECT_EQ(Search.FoundCount(), 2);
}

TEST(FindFilesTest, StoppedScanKeepsItsFilesAndScansAfreshNextTime) {
  TTree Tree;
  for (const char* Name : {"a.edf", "b.edf", "c.edf", "sub/d.edf"}) Tree.File(Name);
  TFindFiles Search(Tree.Root());
  Search.SetRecursive(true);
  Search.OnFile = [](TFindFilesBase* Sender, const TFindFileInfo& Info) {
    if (Info.Name == "b.edf") Sender->Stop();
  };
  // A stop is no error, so the result is true and only Stopped tells that the list is incomplete.
  // b.edf stays in it because a file is added before its event runs.
  EXPECT_TRUE(Search.Execute());
  EXPECT_TRUE(Search.Stopped());
  EXPECT_EQ(MatchedNames(Tree, Search), (std::vector<std::string>{"a.edf", "b.edf"}));
  Search.OnFile = nullptr;
  EXPECT_TRUE(Search.Execute());
  EXPECT_EQ(MatchedNames(Tree, Search), (std::vector<std::string>{"a.edf", "b.edf", "c.edf", "sub/d.edf"}));
}

TEST(FindFilesTest, LinksAreListedAndNeverEntered) {
  TTree Tree;
  Tree.File("a/x.edf");
  // Following either of these two links would lead back to a folder already being scanned, and the
  // search would go round in circles. They are listed among the files of "a" instead.
  Tree.Link("a/loop", "..");
  Tree.Link("a/self", ".");
  Tree.Link("link.edf", "a/x.edf");
  TFindFiles Search(Tree.Root());
  Search.SetRecursive(true);
  ASSERT_TRUE(Search.Execute());
  EXPECT_EQ(MatchedNames(Tree, Search), (std::vector<std::string>{"link.edf", "a/loop", "a/self", "a/x.edf"}));
  EXPECT_NE(Search.Items(0).Attr & faSymLink, 0);
}

TEST(OldFileRemoverTest, KeepsTheNewestFilesOfTheFolder) {
  struct TCase {
    int32_t Keep;
    std::vector<std::string> Left;
  };
  const std::vector<TCase> Cases = {
      {2, {"l4.xml", "l5.xml"}},
      {5, {"l1.xml", "l2.xml", "l3.xml", "l4.xml", "l5.xml"}},
      {0, {}},
      // A negative number keeps everything.
      {-1, {"l1.xml", "l2.xml", "l3.xml", "l4.xml", "l5.xml"}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Keep);
    TTree Tree;
    // The names do not sort by age.
    Tree.File("l3.xml", 30);
    Tree.File("l1.xml", 50);
    Tree.File("l5.xml", 10);
    Tree.File("l2.xml", 40);
    Tree.File("l4.xml", 20);
    // This file and sub/old.xml are older than all the others. They survive because the mask
    // leaves out the one and the search does not enter the folder of the other, not because of
    // their age.
    Tree.File("notes.txt", 90);
    Tree.File("sub/old.xml", 100);
    TOldFileRemover Remover(Tree.Root());
    Remover.FilesToKeep = Case.Keep;
    Remover.SetIncludeMasks("*.xml");
    ASSERT_TRUE(Remover.Execute());
    // Deleted files must leave the list too; the folder itself is read separately below, so list
    // and disk are each checked.
    EXPECT_EQ(MatchedNames(Tree, Remover), [&] {
      std::vector<std::string> Names = Case.Left;
      std::sort(Names.begin(), Names.end());
      return Names;
    }());
    std::vector<std::string> Left;
    for (const auto& Entry : std::filesystem::directory_iterator(Tree.Root())) {
      if (Entry.path().extension() == ".xml") Left.push_back(Entry.path().filename().string());
    }
    std::sort(Left.begin(), Left.end());
    EXPECT_EQ(Left, Case.Left);
    EXPECT_TRUE(Tree.Exists("notes.txt"));
    EXPECT_TRUE(Tree.Exists("sub/old.xml"));
  }
}

TEST(OldFileRemoverTest, ALinkStaysAndAFailedDeleteLetsTheOthersGo) {
  TTree Tree;
  const std::string Target = Tree.File("outside/target.xml", 1);
  Tree.File("l1.xml", 40);
  Tree.File("l2.xml", 30);
  Tree.File("l3.xml", 20);
  Tree.Link("l0.xml", Target);
  // Makes the link the oldest entry by its own time, so a choice by age alone would delete it
  // first.
  SetAge(Tree / "l0.xml", 50);
  quorvel::testsupport::TLogCapture Log;
  TOldFileRemover Remover(Tree.Root());
  Remover.FilesToKeep = 1;
  Remover.SetIncludeMasks("*.xml");
  // Once everything is listed, another program puts a folder where l1.xml was.
  Remover.OnFile = [&Tree](TFindFilesBase*, const TFindFileInfo& Info) {
    if (Info.Name != "l3.xml") return;
    std::filesystem::remove(Tree / "l1.xml");
    Tree.Folder("l1.xml");
  };
  EXPECT_FALSE(Remover.Execute());
  // A link is never deleted, nor counted among the files that go.
  EXPECT_TRUE(std::filesystem::is_symlink(Tree / "l0.xml"));
  EXPECT_TRUE(Tree.Exists("outside/target.xml"));
  EXPECT_TRUE(std::filesystem::is_directory(Tree / "l1.xml"));
  EXPECT_FALSE(Tree.Exists("l2.xml"));
  EXPECT_TRUE(Tree.Exists("l3.xml"));
  const std::string Message = "Cannot delete file \"" + (Tree / "l1.xml") + "\"";
  ASSERT_EQ(Remover.Errors().Count(), 1u);
  // rfind from position 0 tests only how the text begins; whatever follows the file name is not
  // compared.
  EXPECT_EQ(Remover.Errors().Message(0).Text.rfind(Message, 0), 0u) << Remover.Errors().Message(0).Text;
  EXPECT_TRUE(Log.Contains(Message));
  EXPECT_EQ(MatchedNames(Tree, Remover), (std::vector<std::string>{"l0.xml", "l1.xml", "l3.xml"}));
}

TEST(OldFileRemoverTest, AStoppedScanDeletesNothing) {
  TTree Tree;
  for (int I = 1; I <= 4; ++I) Tree.File("l" + std::to_string(I) + ".xml", 10 * I);
  TOldFileRemover Remover(Tree.Root());
  // With nothing to keep, a completed scan would delete all four files. After a stop the list is
  // partial and cannot tell which files are the oldest, so none may go.
  Remover.FilesToKeep = 0;
  Remover.OnFile = [](TFindFilesBase* Sender, const TFindFileInfo& Info) {
    if (Info.Name == "l2.xml") Sender->Stop();
  };
  EXPECT_TRUE(Remover.Execute());
  for (int I = 1; I <= 4; ++I) EXPECT_TRUE(Tree.Exists("l" + std::to_string(I) + ".xml")) << I;
}
