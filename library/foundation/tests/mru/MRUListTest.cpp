#include "foundation/mru/MRUList.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/Exceptions.h"

using namespace quorvel;

namespace {

using TTexts = std::vector<std::string>;

// Keeps the list in memory and counts what it was asked to do.
class TMemoryStorage : public TCustomMRUListStorage {
 public:
  TTexts Stored;
  int Saves = 0, Loads = 0;

 protected:
  void DoClearStorage() override { Stored.clear(); }
  bool DoLoad() override {
    ++Loads;
    if (List() == nullptr) return false;
    ItemsOf(*List()) = Stored;
    return true;
  }
  bool DoSave() override {
    ++Saves;
    if (List() == nullptr) return false;
    DoClearStorage();
    Stored = List()->Items();
    return true;
  }
};

class MRUListTest : public testing::Test {
 protected:
  void SetUp() override {
    List.SetMRUStorage(&Storage);
    List.OnChanged = [this](TObject* Sender) {
      EXPECT_EQ(Sender, &List);
      ++ChangedCount;
    };
  }
  TMRUList List;
  TMemoryStorage Storage;
  int ChangedCount = 0;
};

}  // namespace

TEST_F(MRUListTest, AddMovesToTheFrontAndTrims) {
  List.SetMaxHistory(3);
  for (const char* Text : {"a", "b", "c"}) List.Add(Text);
  EXPECT_EQ(List.Items(), (TTexts{"c", "b", "a"}));
  List.Add("B");
  EXPECT_EQ(List.Items(), (TTexts{"B", "c", "a"}));
  List.Add("C");
  EXPECT_EQ(List.Items(), (TTexts{"C", "B", "a"}));
  List.Add("c");  // already first: stays, with its own letter case
  EXPECT_EQ(List.Items(), (TTexts{"C", "B", "a"}));
  List.Add("d");  // a full list drops its oldest entry
  EXPECT_EQ(List.Items(), (TTexts{"d", "C", "B"}));
  EXPECT_EQ(ChangedCount, 7);  // once per Add
  EXPECT_EQ(Storage.Saves, 7);
  EXPECT_EQ(Storage.Stored, List.Items());
}

TEST_F(MRUListTest, ChangesWhileUpdatingAndWithoutAutoSave) {
  List.BeginUpdate();
  List.BeginUpdate();
  List.Add("a");
  List.Clear();
  List.EndUpdate();
  EXPECT_TRUE(List.IsUpdating());
  List.EndUpdate();
  List.EndUpdate();  // never below zero
  EXPECT_FALSE(List.IsUpdating());
  EXPECT_EQ(ChangedCount, 0);
  EXPECT_EQ(Storage.Saves, 0);

  List.SetAutoSaveList(false);
  List.Add("x");
  EXPECT_EQ(ChangedCount, 1);
  EXPECT_EQ(Storage.Saves, 0);
  List.SetAutoSaveList(true);  // saves at once
  EXPECT_EQ(Storage.Stored, TTexts{"x"});
}

TEST_F(MRUListTest, MaxHistoryAndDelete) {
  for (const char* Text : {"a", "b", "c", "d", "e"}) List.Add(Text);
  ChangedCount = 0;
  List.SetMaxHistory(2);  // each dropped entry is a change
  EXPECT_EQ(List.Items(), (TTexts{"e", "d"}));
  EXPECT_EQ(ChangedCount, 3);
  List.Delete(0);
  EXPECT_EQ(List.Items(), TTexts{"d"});
  EXPECT_THROW(List.Delete(1), ERangeError);
  EXPECT_THROW(List.Delete(-1), ERangeError);
  List.SetMaxHistory(-4);
  EXPECT_EQ(List.MaxHistory(), 0);
  // A count from the settings that no menu could show is cut to the limit.
  List.SetMaxHistory(2147483647);
  EXPECT_EQ(List.MaxHistory(), 1000);
  List.SetMaxHistory(0);
  List.Add("z");
  EXPECT_EQ(List.Count(), 0);
}

TEST_F(MRUListTest, LoadingAndTheLinkToTheStorage) {
  Storage.Stored = {"one", "two"};
  List.Loaded();  // no change notification
  EXPECT_EQ(List.Items(), (TTexts{"one", "two"}));
  EXPECT_EQ(ChangedCount, 0);
  EXPECT_TRUE(List.Load());
  EXPECT_EQ(ChangedCount, 1);

  // A storage given to another list no longer serves the first.
  TMRUList Other;
  Other.SetMRUStorage(&Storage);
  EXPECT_EQ(Storage.List(), &Other);
  EXPECT_EQ(List.MRUStorage(), nullptr);
  EXPECT_FALSE(List.Load());
  EXPECT_FALSE(List.Save());

  auto Temporary = std::make_unique<TMemoryStorage>();
  List.SetMRUStorage(Temporary.get());
  Temporary.reset();  // the list forgets a storage that goes
  EXPECT_EQ(List.MRUStorage(), nullptr);
  List.Add("still works");
  {
    TMRUList ShortLived;
    ShortLived.SetMRUStorage(&Storage);
  }
  EXPECT_EQ(Storage.List(), nullptr);  // and the storage a list that goes
  EXPECT_EQ(Other.MRUStorage(), nullptr);
}
