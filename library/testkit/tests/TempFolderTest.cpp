// The temporary folders of the tests: each test gets its own, and nothing of it stays behind, not even
// read-only leftovers.
#include "testkit/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "testkit/FileBytes.h"

namespace quorvel::testsupport {
namespace {

namespace fs = std::filesystem;

TEST(TempFolder, EachIsFreshAndGoesWithEverythingInIt) {
  std::optional<TTempFolder> First(std::in_place);
  const TTempFolder Second;
  EXPECT_NE(First->Path(), Second.Path());
  EXPECT_TRUE(fs::is_empty(First->Path()));

  const std::string File = First->MakeFile("sub/locked/a.edf", "abc");
  EXPECT_EQ(ReadWholeFile(File), "abc");
  EXPECT_EQ(First->Snapshot().at(File).first, "abc");
  fs::permissions(File, fs::perms::owner_write, fs::perm_options::remove);
  fs::permissions(First->File("sub/locked"), fs::perms::owner_write, fs::perm_options::remove);
  const std::string Path = First->Path();
  First.reset();
  EXPECT_FALSE(fs::exists(Path));
  EXPECT_THROW(ReadWholeFile(File), std::runtime_error);
}

}  // namespace
}  // namespace quorvel::testsupport
