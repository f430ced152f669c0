// Ownership and duplicates in the list of file objects: an owning list frees each object once, when its
// last entry goes; a list that only refers to its objects frees none; the duplicate policy decides what a
// second Add of an object does.
#include "recording/files/EDFFileObjectsList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "recording/edf/EDFFile.h"

namespace quorvel {
namespace {

// A file object that logs its destruction.
class TLoggedFile : public TEDFFile {
 public:
  TLoggedFile(std::string AName, std::vector<std::string>& ALog) : Name(std::move(AName)), Log(ALog) {}
  ~TLoggedFile() override { Log.push_back(Name); }
  std::string Name;
  std::vector<std::string>& Log;
};

TEST(EDFFileObjectsList, OwningListFreesEachObjectOnceWhenItsLastEntryGoes) {
  std::vector<std::string> Freed;
  {
    TEDFFileObjectsList List;
    List.DuplicatePolicy = dupAccept;
    auto A = std::make_unique<TLoggedFile>("a", Freed);
    TCustomBaseEDFFile* RawA = A.get();
    EXPECT_EQ(List.Add(std::move(A)), 0);
    EXPECT_EQ(List.Add(std::make_unique<TLoggedFile>("b", Freed)), 1);
    EXPECT_EQ(List.Add(RawA), 2);  // a second entry of an object it owns
    List.Delete(0);
    EXPECT_TRUE(Freed.empty());  // "a" still has an entry
    List.Exchange(0, 1);
    List.Delete(0);
    EXPECT_EQ(Freed, std::vector<std::string>{"a"});
    // A file it does not own, or owns already as a new object, is refused without being freed.
    TEDFFile Foreign;
    EXPECT_THROW(List.Add(&Foreign), EProgram);
    EXPECT_THROW(List.Add(std::unique_ptr<TCustomBaseEDFFile>()), EProgram);
    EXPECT_THROW(List.Add(std::unique_ptr<TCustomBaseEDFFile>(List.Files(0))), EProgram);
    EXPECT_EQ(List.Count(), 1);
  }
  EXPECT_EQ(Freed, (std::vector<std::string>{"a", "b"}));
}

TEST(EDFFileObjectsList, DuplicatePolicyDecidesASecondAdd) {
  std::vector<std::string> Freed;
  TLoggedFile File("f", Freed);
  for (TDuplicatePolicy Policy : {dupIgnore, dupAccept, dupError}) {
    SCOPED_TRACE(static_cast<int>(Policy));
    TEDFFileObjectsList List(false);
    List.DuplicatePolicy = Policy;
    EXPECT_EQ(List.Add(&File), 0);
    if (Policy == dupError) {
      EXPECT_THROW(List.Add(&File), EListError);
    } else {
      EXPECT_EQ(List.Add(&File), Policy == dupIgnore ? 0 : 1);
    }
    EXPECT_EQ(List.Count(), Policy == dupAccept ? 2 : 1);
    EXPECT_THROW(List.Add(std::make_unique<TEDFFile>()), EProgram);  // it owns nothing
  }
  EXPECT_TRUE(Freed.empty());
}

}  // namespace
}  // namespace quorvel
