// LinePatcher's memory does not grow with the file: the test program counts the bytes held
// through operator new (every std::string and std::vector allocates there) and the peak
// of a patch is compared with the size of the file patched.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <new>
#include <string>

#include "testkit/FileBytes.h"
#include "testkit/TempFolder.h"
#include "tools/line-patcher/LinePatcher.h"

namespace {

size_t HeldBytes = 0;
size_t PeakBytes = 0;

void* CountedAllocation(size_t Size) {
  void* Block = std::malloc(Size == 0 ? 1 : Size);
  if (Block == nullptr) throw std::bad_alloc();
  HeldBytes += malloc_usable_size(Block);
  if (HeldBytes > PeakBytes) PeakBytes = HeldBytes;
  return Block;
}

void CountedRelease(void* Block) noexcept {
  if (Block == nullptr) return;
  HeldBytes -= malloc_usable_size(Block);
  std::free(Block);
}

}  // namespace

void* operator new(size_t Size) { return CountedAllocation(Size); }
void* operator new[](size_t Size) { return CountedAllocation(Size); }
void operator delete(void* Block) noexcept { CountedRelease(Block); }
void operator delete[](void* Block) noexcept { CountedRelease(Block); }
void operator delete(void* Block, size_t) noexcept { CountedRelease(Block); }
void operator delete[](void* Block, size_t) noexcept { CountedRelease(Block); }

namespace quorvel::linepatcher {
namespace {

using testsupport::ReadFileIfPresent;
using testsupport::TTempFolder;
using testsupport::WriteWholeFile;

// Files of 8 MiB whose lines are many and empty, or one and long: the patch holds less than
// half the file at any time (about 2 MiB of blocks and patched text, whatever the file).
TEST(LinePatcherMemoryTest, APatchHoldsLessThanTheFile) {
  constexpr size_t FileBytes = 8u << 20;
  struct TCase {
    const char* Name;
    std::string Text;
    std::string Search, Replacement;
  };
  const std::vector<TCase> Cases{
      {"empty lines", std::string(FileBytes, '\n'), "a", "b"},
      {"one long line, every byte replaced", std::string(FileBytes, 'a'), "A", "b"},
      {"one long line, a match in progress throughout", std::string(FileBytes, 'a'), "aab", "-"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempFolder Dir;
    const std::string F = Dir / "f.txt";
    WriteWholeFile(F, C.Text);
    const size_t Before = HeldBytes;
    PeakBytes = HeldBytes;
    const TPatchResult Result = PatchFile(F, C.Search, C.Replacement);
    const size_t Peak = PeakBytes - Before;
    EXPECT_TRUE(Result.Patched) << Result.Error;
    EXPECT_LT(Peak, FileBytes / 2) << "peak bytes " << Peak;
    const std::optional<std::string> After = ReadFileIfPresent(F);
    ASSERT_TRUE(After.has_value());
    if (C.Text.front() == '\n') {
      EXPECT_EQ(After->size(), 2 * FileBytes);
    } else {
      const char Expected = C.Search == "A" ? 'b' : 'a';
      EXPECT_EQ(*After, std::string(FileBytes, Expected) + "\r\n");
    }
  }
}

}  // namespace
}  // namespace quorvel::linepatcher
