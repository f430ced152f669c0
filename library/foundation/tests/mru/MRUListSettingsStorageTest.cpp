/*
 * Checks how a recent-files list is kept in a settings layer as one count key and numbered item
 * keys under a section and an identifier. The list and its storage are linked both ways: a change
 * of the list saves through the storage, and a change of the storage's keys loads the list again.
 * Loading is itself a change and so saves too, which is why the last test looks at the bytes of
 * the file. The section also holds keys of a second identifier, which saving must leave alone.
 */
#include "foundation/mru/MRUListSettingsStorage.h"

#include <gtest/gtest.h>

#include "SettingsTestStore.h"
#include "testkit/FileBytes.h"
#include "testkit/TempFolder.h"

using namespace quorvel;
using testsupport::ReadWholeFile;
using testsupport::TTempFolder;
using testsupport::TTestSettingsStore;
using testsupport::WriteWholeFile;

namespace {

using TTexts = std::vector<std::string>;

class MRUListSettingsStorageTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Store.LoadLayerFromStrings({"[MRUOpenFile]", "Other_Count=1", "Other_Item0=kept"}, slUser));
    List.SetMRUStorage(&Storage);
    Storage.SetStorageId(slUser);
    Storage.SetStorage(&Store);
    Storage.SetSection("MRUOpenFile");
    // The identifier comes last: until section and identifier are both set, there is nothing to
    // load.
    Storage.SetIdentifier("Filename");
  }
  TTexts SectionKeys() {
    TTexts Keys;
    Store.ReadSectionKeys("MRUOpenFile", Keys, slUser);
    return Keys;
  }
  std::string Value(const std::string& Key) {
    std::string V;
    return Store.ReadString(Key, V, slUser) ? V : "<missing>";
  }
  // Destroyed in reverse order: Storage first, then List, and last the Store that Storage points
  // to.
  TTestSettingsStore Store;
  TMRUList List;
  TMRUListSettingsStorage Storage;
};

}  // namespace

TEST_F(MRUListSettingsStorageTest, EveryChangeIsStoredUnderCountAndItemKeys) {
  // The slash is added when it is missing; below, a section given with its slash leads to the same
  // keys.
  EXPECT_EQ(Storage.Section(), "MRUOpenFile/");
  List.Add("/r/a.edf");
  List.Add("/r/b.edf");
  EXPECT_EQ(Value("MRUOpenFile/Filename_Count"), "2");
  // Item0 is the newest entry, so each Add renumbers the older ones.
  EXPECT_EQ(Value("MRUOpenFile/Filename_Item0"), "/r/b.edf");
  EXPECT_EQ(Value("MRUOpenFile/Filename_Item1"), "/r/a.edf");

  TMRUList Again;
  TMRUListSettingsStorage AgainStorage;
  Again.SetMRUStorage(&AgainStorage);
  AgainStorage.SetStorage(&Store);
  AgainStorage.SetStorageId(slUser);
  AgainStorage.SetSection("MRUOpenFile/");
  AgainStorage.SetIdentifier("Filename");  // the last setting loads the list
  EXPECT_EQ(Again.Items(), (TTexts{"/r/b.edf", "/r/a.edf"}));
}

TEST_F(MRUListSettingsStorageTest, SavingFewerEntriesLeavesNoOldKeys) {
  for (const char* Name : {"a", "b", "c", "d", "e"}) List.Add(Name);
  List.Delete(0);
  List.Delete(0);
  List.Delete(0);
  // Five entries less three leave Item0 and Item1. Item2 to Item4 must go, while the keys of Other
  // stay.
  EXPECT_EQ(SectionKeys(), (TTexts{"MRUOpenFile/Other_Count", "MRUOpenFile/Other_Item0", "MRUOpenFile/Filename_Count",
                                   "MRUOpenFile/Filename_Item0", "MRUOpenFile/Filename_Item1"}));
}

TEST_F(MRUListSettingsStorageTest, LoadingTrimsAndSkips) {
  TTexts Lines{"[MRUOpenFile]", "Filename_Count=12"};
  for (int I = 0; I < 12; ++I) Lines.push_back("Filename_Item" + std::to_string(I) + "=f" + std::to_string(I));
  // Index 0 is the section line and 1 the count, so item N stands at N + 2.
  Lines[3] = "Filename_Item1=F0";  // a repeat ignoring case
  Lines[4] = "Filename_Item2=";    // an empty entry
  ASSERT_TRUE(Store.LoadLayerFromStrings(Lines, slUser));
  List.SetMaxHistory(10);
  ASSERT_TRUE(List.Load());
  // The limit of 10 applies to the keys read, f0 to f9. The repeat and the empty entry then drop
  // out, which leaves eight, and f10 and f11 do not fill the gaps.
  EXPECT_EQ(List.Items(), (TTexts{"f0", "f3", "f4", "f5", "f6", "f7", "f8", "f9"}));

  // A count that is no number is taken as 0: the load succeeds with an empty list and Item0 is
  // ignored.
  ASSERT_TRUE(Store.LoadLayerFromStrings({"[MRUOpenFile]", "Filename_Count=many", "Filename_Item0=x"}, slUser));
  ASSERT_TRUE(List.Load());
  EXPECT_EQ(List.Count(), 0);
}

TEST_F(MRUListSettingsStorageTest, ChangingTheKeysReloads) {
  List.Add("mine");
  // Reloads at once, so "mine" gives way to the entry SetUp stored under Other.
  Storage.SetIdentifier("Other");
  EXPECT_EQ(List.Items(), TTexts{"kept"});
  Storage.SetSection("");  // unconfigured: nothing is loaded or saved
  EXPECT_FALSE(List.Load());
  EXPECT_FALSE(List.Save());
  EXPECT_EQ(List.Items(), TTexts{"kept"});
}

TEST_F(MRUListSettingsStorageTest, AFailedWriteIsReported) {
  ASSERT_TRUE(Store.LoadLayerFromStrings({"[MRUOpenFile]"}, slProgram));
  Storage.SetStorageId(slDefaults);  // no such layer here
  // Otherwise Add would try to save by itself, and the test is about the result of an explicit
  // Save.
  List.SetAutoSaveList(false);
  List.Add("x");
  EXPECT_FALSE(List.Save());
  EXPECT_FALSE(Storage.Save());
  Storage.SetStorageId(slProgram);
  List.Add("line\nbreak");  // refused by the settings files
  EXPECT_FALSE(List.Save());
}

// Loading saves the list again (a change of the list); a list the layer holds already, entry
// for entry, is not written, so the settings file keeps its bytes (comment lines too) until
// the list really changes. A key of the list beyond its count makes it written.
TEST_F(MRUListSettingsStorageTest, AListTheLayerHoldsIsNotWrittenAgain) {
  TTempFolder Dir;
  const std::string Text = "[MRUOpenFile]\r\nFilename_Count=1\r\nFilename_Item0=a.edf\r\n\r\n; an old line\r\n";
  const std::string File = Dir.MakeFile("user.ini", Text);
  ASSERT_TRUE(Store.LoadLayerFromFile(File, slUser, false));
  ASSERT_TRUE(List.Load());
  EXPECT_EQ(List.Items(), TTexts{"a.edf"});
  EXPECT_TRUE(List.Save());
  EXPECT_EQ(ReadWholeFile(File), Text);
  List.Add("b.edf");
  // A real rewrite drops the comment line, so finding it intact above proves that neither Load nor
  // Save wrote the file.
  EXPECT_EQ(ReadWholeFile(File),
            "[MRUOpenFile]\r\nFilename_Count=2\r\nFilename_Item0=b.edf\r\nFilename_Item1=a.edf\r\n\r\n");

  // The count says 1 but Item1 exists. Loading takes one entry, and the save that follows removes
  // the stray key from the file.
  WriteWholeFile(File, "[MRUOpenFile]\r\nFilename_Count=1\r\nFilename_Item0=a.edf\r\nFilename_Item1=b.edf\r\n");
  ASSERT_TRUE(Store.LoadLayerFromFile(File, slUser, false));
  ASSERT_TRUE(List.Load());
  EXPECT_EQ(ReadWholeFile(File), "[MRUOpenFile]\r\nFilename_Count=1\r\nFilename_Item0=a.edf\r\n\r\n");
}
