/*
 * Checks how the available memory is found, first as pure text parsing and then through the
 * replaceable query. The parser gets literal meminfo texts, so its results do not depend on the
 * machine. The second test asks the real system, installs a fake, and passes null to get the
 * default back. That installed query is shared by the whole process, so the reset has to follow
 * the fake.
 */
#include "platform/os/MemoryQuery.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "testkit/TempFolder.h"

using namespace quorvel::os;

namespace {

// Its 6 GiB do not fit in 32 bits, so a narrowing on the way through the installed query would
// show.
class TFakeMemoryQuery : public IMemoryQuery {
 public:
  std::optional<uint64_t> AvailablePhysicalMemory() override { return 6ull << 30; }
};

}  // namespace

TEST(MemoryQuery, MemAvailableIsReadInSixtyFourBits) {
  struct TCase {
    const char* Text;
    std::optional<uint64_t> Bytes;
  };
  // The sizes probe the limits of 64 bits. 268435456 kB is 2^28 * 2^10 = 2^38 bytes, or 256 GiB.
  // 18014398509481984 is 2^54, which fits as a number, but times 1024 it is 2^64, one more than
  // uint64_t holds. The value of twenty nines is too large even before the multiplication.
  const TCase Cases[] = {
      {"MemTotal:       16318612 kB\nMemFree:         1000000 kB\nMemAvailable:   12345678 kB\n", 12345678ull * 1024},
      // Above 4 GiB the value keeps every bit.
      {"MemAvailable: 268435456 kB\n", 256ull << 30},
      {"MemAvailable:\t0 kB", 0},
      // MemFree alone is not taken for the available memory.
      {"MemTotal: 100 kB\nMemFree: 50 kB\n", std::nullopt},
      {"MemAvailable:    kB\n", std::nullopt},
      {"MemAvailable: 99999999999999999999 kB\n", std::nullopt},
      {"MemAvailable: 18014398509481984 kB\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    EXPECT_EQ(ParseMemAvailable(Case.Text), Case.Bytes);
  }
}

TEST(MemoryQuery, TheInstalledQueryAnswersAndTheDefaultReadsTheKernel) {
  const std::optional<uint64_t> Real = AvailablePhysicalMemory();
  ASSERT_TRUE(Real.has_value());
  EXPECT_GT(*Real, 0u);

  SetMemoryQuery(std::make_shared<TFakeMemoryQuery>());
  EXPECT_EQ(AvailablePhysicalMemory(), 6ull << 30);
  SetMemoryQuery(nullptr);
  EXPECT_TRUE(AvailablePhysicalMemory().has_value());

  // A file of known content stands in for the kernel's, so the exact result can be checked: 2048
  // kB are 2097152 bytes. A file that does not exist gives no value, not zero.
  const quorvel::testsupport::TTempFolder Folder;
  const std::string Path = Folder.MakeFile("meminfo", "MemAvailable:   2048 kB\n");
  EXPECT_EQ(TMemInfoMemoryQuery(Path).AvailablePhysicalMemory(), 2048u * 1024);
  EXPECT_EQ(TMemInfoMemoryQuery(Folder.File("missing")).AvailablePhysicalMemory(), std::nullopt);
}
