// The main window's derived names and its start-up steps on the layout folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "testkit/FileBytes.h"
#include "testkit/FolderListing.h"
#include "viewer/shell/main/ShellNames.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

TEST(ShellNames, DefaultLayoutNameAndTitle) {
  struct TCase {
    std::vector<std::string> Names;
    std::string Layout;
    std::string Title;
  };
  const std::vector<TCase> Cases{
      {{}, "no files", "Quorvel"},
      {{"/d/night1.edf", "/d/night2.edf"}, "night", "Quorvel - night*.edf"},
      {{"/d/a.edf", "/d/b.edf"}, "", "Quorvel - Multiple Files"},
      {{"/d/ab1.edf", "/d/ac2.edf"}, "a", "Quorvel - Multiple Files"},
      {{"/d/PSG01.edf"}, "PSG01", "Quorvel - PSG01.edf"},
      {{"/d/PSG01.edf", "/e/PSG01.rec"}, "PSG01", "Quorvel - PSG01.*"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Title + " " + C.Layout);
    EXPECT_EQ(DefaultLayoutName(C.Names), C.Layout);
    EXPECT_EQ(ApplicationTitleFor(C.Names), C.Title);
  }
}

TEST(ShellNames, MenuCaptionsAbbreviateKnownFolders) {
  const std::vector<std::pair<std::string, std::string>> Folders{
      {"/home/u/.config/Quorvel/", "[User]"},
      {"/home/u/.config/Quorvel/Layout/", "[Layout]"},
      {"", "[Krel]"},
      {"/data/templates/lab", "[LabTemplate]"},
      {"/home/u/.config/Quorvel/Template", "[UserTemplate]"}};
  std::string Caption = "/HOME/u/.config/Quorvel/Layout/night.xml";
  AbbreviateFolders(Caption, Folders);
  // The user folder comes first but holds the layout folder: the inner folder is named.
  EXPECT_EQ(Caption, "[Layout]/night.xml");
  Caption = "/home/u/.config/Quorvel/settings.xml";
  AbbreviateFolders(Caption, Folders);
  EXPECT_EQ(Caption, "[User]/settings.xml");
  Caption = "/data/templates/lab/t.xml";
  AbbreviateFolders(Caption, Folders);
  EXPECT_EQ(Caption, "[LabTemplate]/t.xml");
  // Inside the user folder too, but listed after an unrelated folder.
  Caption = "/home/u/.config/Quorvel/Template/t.xml";
  AbbreviateFolders(Caption, Folders);
  EXPECT_EQ(Caption, "[UserTemplate]/t.xml");
  Caption = "/elsewhere/x.edf";
  AbbreviateFolders(Caption, Folders);
  EXPECT_EQ(Caption, "/elsewhere/x.edf");
}

// A layout file as the screen writes one.
const std::string LayoutText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvel_Layout><TimeWindowList/></Quorvel_Layout>\n";

// Writes Text into the file Name of Tree, modified Age hours ago.
std::string PutFile(const test::TTree& Tree, const std::string& Name, const std::string& Text, int Age) {
  std::string Path = Tree.File(Name);
  testsupport::WriteWholeFile(Path, Text);
  fs::last_write_time(Path, fs::file_time_type::clock::now() - std::chrono::hours(Age));
  return Path;
}

TEST(ShellNames, RemoveOldLayoutsKeepsTheNewest) {
  struct TCase {
    int32_t Keep;
    std::vector<std::string> Left;
  };
  const std::vector<TCase> Cases{{-1, {"mid.xml", "new.xml", "old.xml"}},
                                 {0, {}},
                                 {2, {"mid.xml", "new.xml"}},
                                 {5, {"mid.xml", "new.xml", "old.xml"}}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Keep);
    test::TTree Tree;
    PutFile(Tree, "layouts/old.xml", LayoutText, 30);
    PutFile(Tree, "layouts/mid.xml", LayoutText, 20);
    PutFile(Tree, "layouts/new.xml", LayoutText, 10);
    Tree.File("layouts/keep.txt", 40);
    PutFile(Tree, "layouts/sub/deep.xml", LayoutText, 50);
    EXPECT_TRUE(RemoveOldLayoutFiles(Tree / "layouts", C.Keep));
    std::vector<std::string> Left;
    for (const auto& E : fs::directory_iterator(Tree / "layouts"))
      if (E.path().extension() == ".xml") Left.push_back(E.path().filename().string());
    std::sort(Left.begin(), Left.end());
    EXPECT_EQ(Left, C.Left);
    EXPECT_TRUE(Tree.Exists("layouts/keep.txt"));
    EXPECT_TRUE(Tree.Exists("layouts/sub/deep.xml"));
  }
}

// What a start does to the layout folder with three layouts to keep: the demo copies are written
// anew and neither count nor go; of the user's own layouts the oldest beyond three go; nothing
// else is touched (notes, another program's XML, a file that is not whole, a link and the file
// it names, a pipe, a hidden file, a sub-folder), and a link at a demo copy's name is replaced,
// never written through. Every file of the tree is compared before and after.
TEST(ShellNames, AStartTrimsOnlyTheUsersOldestLayouts) {
  test::TTree Tree;
  const std::string DemoText = "<?xml version=\"1.0\"?>\n<!-- Demo layout -->\n<Quorvel_Layout/>\n";
  for (const TDemoLayoutFile& Demo : DemoLayoutFiles())
    PutFile(Tree, std::string("program/") + Demo.SourceFolder + "/" + Demo.SourceName, DemoText, 0);
  const std::string Layouts = Tree.Folder("layouts");
  for (int I = 1; I <= 5; ++I) PutFile(Tree, "layouts/user" + std::to_string(I) + ".xml", LayoutText, 60 - 10 * I);
  PutFile(Tree, "layouts/bom and comment.xml", "\xEF\xBB\xBF<!-- mine -->\r\n<Quorvel_Layout >\r\n", 45);
  PutFile(Tree, "layouts/notes.xml", "<notes>my notes</notes>\n", 100);
  PutFile(Tree, "layouts/other root.xml", "<?xml version=\"1.0\"?><Quorvel_LayoutList/>", 100);
  PutFile(Tree, "layouts/doctype.xml", "<!DOCTYPE Quorvel_Layout [<!ENTITY e \"x\">]><Quorvel_Layout/>", 100);
  PutFile(Tree, "layouts/cut.xml", "<?xml version=\"1.0\"", 100);
  PutFile(Tree, "layouts/.hidden.xml", LayoutText, 100);
  PutFile(Tree, "layouts/sub/deep.xml", LayoutText, 100);
  PutFile(Tree, "layouts/readme.txt", "read me", 100);
  PutFile(Tree, "elsewhere/linked.xml", LayoutText, 100);
  Tree.Link("layouts/link.xml", Tree / "elsewhere/linked.xml");
  PutFile(Tree, "elsewhere/document.txt", "the user's document", 100);
  Tree.Link("layouts/Calib5demo.xml", Tree / "elsewhere/document.txt");
  ASSERT_EQ(::mkfifo((Tree / "layouts/pipe.xml").c_str(), 0600), 0);
  testsupport::TFolderListing Expected = testsupport::FolderListing(Tree.Root());

  // main() copies the demo layouts, then the window trims the folder.
  EXPECT_EQ(CopyDemoLayoutFiles(Tree / "program", Layouts, Tree / "templates"), 6);
  EXPECT_TRUE(RemoveOldLayoutFiles(Layouts, 3));
  Expected["templates"] = "<folder>";
  for (const TDemoLayoutFile& Demo : DemoLayoutFiles()) {
    Expected[std::string("layouts/") + Demo.TargetName] = DemoText;
    Expected[std::string("templates/") + Demo.TargetName] = DemoText;
  }
  for (const char* Gone : {"layouts/user1.xml", "layouts/user2.xml", "layouts/bom and comment.xml"})
    Expected.erase(Gone);
  EXPECT_EQ(testsupport::FolderListing(Tree.Root()), Expected);
  // The next start changes nothing more.
  EXPECT_EQ(CopyDemoLayoutFiles(Tree / "program", Layouts, Tree / "templates"), 6);
  EXPECT_TRUE(RemoveOldLayoutFiles(Layouts, 3));
  EXPECT_EQ(testsupport::FolderListing(Tree.Root()), Expected);
}

TEST(ShellNames, ShippedReportTemplatesAreCopiedOnlyWhereMissing) {
  test::TTree Tree;
  const auto Read = [&Tree](const std::string& Name) {
    std::ifstream In(Tree / Name);
    std::string Text;
    std::getline(In, Text);
    return Text;
  };
  // Nothing shipped, or no template folder: nothing is copied and no folder is made.
  EXPECT_EQ(CopyShippedReportTemplates(Tree / "program", Tree / "templates"), 0);
  EXPECT_FALSE(Tree.Exists("templates"));
  Tree.File("program/ReportTemplates/QuorvelSleepReport.fr3");
  Tree.File("program/ReportTemplates/Other.FR3");
  Tree.File("program/ReportTemplates/notes.txt");
  EXPECT_EQ(CopyShippedReportTemplates(Tree / "program", ""), 0);
  // A first start copies every template; the user then edits one and removes the other.
  EXPECT_EQ(CopyShippedReportTemplates(Tree / "program", Tree / "templates"), 2);
  EXPECT_EQ(Read("templates/QuorvelSleepReport.fr3"), "program/ReportTemplates/QuorvelSleepReport.fr3");
  EXPECT_FALSE(Tree.Exists("templates/notes.txt"));
  std::ofstream(Tree / "templates/QuorvelSleepReport.fr3", std::ios::trunc) << "edited";
  fs::remove(Tree / "templates/Other.FR3");
  // The next start brings back the one removed and keeps the edited one as it is.
  EXPECT_EQ(CopyShippedReportTemplates(Tree / "program", Tree / "templates"), 1);
  EXPECT_EQ(Read("templates/QuorvelSleepReport.fr3"), "edited");
  EXPECT_TRUE(Tree.Exists("templates/Other.FR3"));
}

TEST(ShellNames, TheShippedSleepReportIsTheDefaultWhileNoneIsSet) {
  test::TTree Tree;
  const std::string Folder = Tree.Folder("templates");
  EXPECT_EQ(DefaultReportTemplate("", Folder), "");
  const std::string Shipped = Tree.File("templates/QuorvelSleepReport.fr3");
  struct TCase {
    std::string Stored;
    std::string Folder;
    std::string Default;
  };
  const TCase Cases[] = {
      {"", Folder, Shipped},
      {"/elsewhere/Lab.fr3", Folder, "/elsewhere/Lab.fr3"},
      {"", "", ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Stored + " in " + C.Folder);
    EXPECT_EQ(DefaultReportTemplate(C.Stored, C.Folder), C.Default);
  }
}

TEST(ShellNames, DemoLayoutsAreCopiedOverReadOnlyCopies) {
  test::TTree Tree;
  ASSERT_EQ(DemoLayoutFiles().size(), 3u);
  // Without a layout folder nothing is copied and no folder is made.
  EXPECT_EQ(CopyDemoLayoutFiles(Tree / "program", "", Tree / "templates"), 0);
  EXPECT_FALSE(Tree.Exists("templates"));
  // Only the demo layouts that exist are copied; the folders are made.
  EXPECT_EQ(CopyDemoLayoutFiles(Tree / "program", Tree / "layouts", Tree / "templates"), 0);
  EXPECT_TRUE(Tree.Exists("layouts"));
  const std::string Name = DemoLayoutFiles()[1].SourceName;
  Tree.File("program/DemoData/Layout/" + Name, 5);
  EXPECT_EQ(CopyDemoLayoutFiles(Tree / "program", Tree / "layouts", Tree / "templates"), 2);
  const std::string Copy = Tree / ("layouts/" + Name);
  EXPECT_EQ(fs::last_write_time(Copy), fs::last_write_time(Tree / ("program/DemoData/Layout/" + Name)));
  // A second start overwrites a read-only copy.
  std::ofstream(Copy, std::ios::trunc) << "changed";
  fs::permissions(Copy, fs::perms::owner_read);
  EXPECT_EQ(CopyDemoLayoutFiles(Tree / "program", Tree / "layouts", Tree / "templates"), 2);
  std::ifstream In(Copy);
  std::string Text;
  std::getline(In, Text);
  EXPECT_NE(Text, "changed");
  // The copy under any name that leads to it; a folder that differs in letter case is another folder.
  fs::create_symlink(Copy, Tree / "link.xml");
  EXPECT_TRUE(IsDemoLayoutFile(Tree / "link.xml", Tree / "layouts"));
  EXPECT_TRUE(IsDemoLayoutFile(Tree / ("layouts/../layouts/" + Name), Tree / "layouts"));
  EXPECT_FALSE(IsDemoLayoutFile(Tree / ("LAYOUTS/" + Name), Tree / "layouts"));
  EXPECT_FALSE(IsDemoLayoutFile(Tree / "layouts/other.xml", Tree / "layouts"));
}

TEST(ShellNames, MRUSizes) {
  EXPECT_EQ(MRUSizeFromSetting("4"), 4);
  EXPECT_EQ(MRUSizeFromSetting("x"), 10);
  EXPECT_EQ(MRUSizeFromSetting(""), 10);
}

}  // namespace
}  // namespace quorvel
