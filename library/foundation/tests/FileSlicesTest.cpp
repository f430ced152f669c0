// Strided slices of a file: the bytes of every slice, slices across pages and mapping
// windows, slices beyond the end refused, and a mapping that faults (the file shorter
// than the mapped slices) failing the copy instead of ending the process.
#include "foundation/FileSlices.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/TempFolder.h"

namespace quorvel {
namespace {

// A sparse file of Size bytes in which byte i of every slice (Offset + k x Stride + i) is
// (k x 7 + i) mod 251 + 1, everything else 0.
int MakeFile(const std::string& Path, int64_t Size, int64_t Offset, int64_t Stride, int64_t Length, int64_t Count) {
  const int Handle = ::open(Path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(Handle, 0);
  EXPECT_EQ(::ftruncate(Handle, Size), 0);
  for (int64_t K = 0; K < Count; ++K) {
    std::vector<uint8_t> Slice(static_cast<size_t>(Length));
    for (int64_t I = 0; I < Length; ++I) Slice[static_cast<size_t>(I)] = static_cast<uint8_t>((K * 7 + I) % 251 + 1);
    const int64_t At = Offset + K * Stride;
    if (At + Length <= Size) {
      EXPECT_EQ(::pwrite(Handle, Slice.data(), Slice.size(), At), Length);
    }
  }
  return Handle;
}

TEST(FileSlices, CopiesEverySliceAndRefusesSlicesBeyondTheEnd) {
  struct TCase {
    const char* Name;
    int64_t Size, Offset, Stride, Length, Count;
    bool Ok;
  };
  const std::vector<TCase> Cases{
      {"records of a small file", 4096, 300, 64, 20, 50, true},
      {"slices across page boundaries", 100000, 4090, 4097, 13, 20, true},
      {"more than one mapping window", 30 << 20, 12345, 3 << 20, 100, 9, true},
      {"one slice, the last bytes of the file", 1000, 990, 10, 10, 1, true},
      {"no slices", 1000, 0, 10, 10, 0, true},
      {"the last slice one byte beyond the end", 1000, 90, 100, 11, 10, false},
      {"slices longer than their stride", 1000, 0, 10, 20, 5, false},
  };
  testsupport::TTempFolder Folder;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const int Handle = MakeFile(Folder / "slices.bin", C.Size, C.Offset, C.Stride, C.Length, C.Count);
    std::vector<uint8_t> Out(static_cast<size_t>(C.Length * C.Count) + 1, 0xEE);
    EXPECT_EQ(CopyFileSlices(Handle, C.Offset, C.Stride, C.Length, C.Count, Out.data()), C.Ok);
    if (C.Ok) {
      for (int64_t K = 0; K < C.Count; ++K) {
        for (int64_t I = 0; I < C.Length; ++I) {
          ASSERT_EQ(Out[static_cast<size_t>(K * C.Length + I)], (K * 7 + I) % 251 + 1) << K << " " << I;
        }
      }
      EXPECT_EQ(Out.back(), 0xEE);  // nothing written past the slices
    }
    ::close(Handle);
  }
}

TEST(FileSlices, AFaultOfTheMappingFailsTheCopy) {
  testsupport::TTempFolder Folder;
  const int64_t Page = ::sysconf(_SC_PAGESIZE);
  // Slices every page for ten pages, in a file of three: the fourth slice lies in a page
  // wholly beyond the end, whose access faults as if the file had been cut meanwhile.
  const int Handle = MakeFile(Folder / "short.bin", 3 * Page, 0, Page, 16, 10);
  std::vector<uint8_t> Out(160);
  EXPECT_FALSE(CopyMappedFileSlices(Handle, 0, Page, 16, 10, Out.data()));
  // The handler stays in place for the next copies, which work.
  EXPECT_TRUE(CopyMappedFileSlices(Handle, 0, Page, 16, 3, Out.data()));
  EXPECT_EQ(Out[16], 8);
  EXPECT_FALSE(CopyMappedFileSlices(Handle, 5 * Page, Page, 16, 1, Out.data()));
  ::close(Handle);
}

}  // namespace
}  // namespace quorvel
