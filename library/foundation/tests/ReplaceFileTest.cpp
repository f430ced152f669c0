/*
 * Checks that replacing a file's contents stores the whole new text, keeps permission bits and
 * symbolic links, and reports failure by returning false.
 */
#include "foundation/ReplaceFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testkit/FileBytes.h"
#include "testkit/TempFolder.h"

using namespace quorvel;
using testsupport::ReadWholeFile;
using testsupport::TTempFolder;

namespace {}  // namespace

TEST(ReplaceFile, WritesWholeFilesAndLeavesNothingBehind) {
  TTempFolder Tmp;
  EXPECT_TRUE(ReplaceFileContents(Tmp / "new.txt", "one"));
  EXPECT_EQ(ReadWholeFile(Tmp / "new.txt"), "one");

  // Mode 0600 is narrower than a new file usually gets, so losing the old file's mode would show
  // below.
  const std::string Kept = Tmp.MakeFile("kept.txt", "old");
  ::chmod(Kept.c_str(), 0600);
  EXPECT_TRUE(ReplaceFileContents(Kept, "new"));
  struct stat St {};
  ::stat(Kept.c_str(), &St);
  EXPECT_EQ(St.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadWholeFile(Kept), "new");

  // A link keeps pointing at its file, which receives the text.
  std::filesystem::create_symlink(Kept, Tmp / "link.txt");
  EXPECT_TRUE(ReplaceFileContents(Tmp / "link.txt", "through the link"));
  EXPECT_TRUE(std::filesystem::is_symlink(Tmp / "link.txt"));
  EXPECT_EQ(ReadWholeFile(Kept), "through the link");

  EXPECT_FALSE(ReplaceFileContents(Tmp.MakeFolder("folder"), "x"));
  EXPECT_FALSE(ReplaceFileContents(Tmp / "missing/file.txt", "x"));
  EXPECT_FALSE(ReplaceFileContents("", "x"));
  // The four entries are new.txt, kept.txt, link.txt and folder; a leftover temporary file or a
  // created "missing" folder would raise the count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Tmp.Path()), {}), 4);
}
