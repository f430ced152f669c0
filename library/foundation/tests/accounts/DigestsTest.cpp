#include "foundation/accounts/Digests.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testkit/TableCheck.h"

using namespace quorvel;
using testsupport::CheckCalls;

namespace {

std::string MD5Hex(std::string_view Text) { return MD5DigestToHex(MD5String(Text)); }

std::string Hex8(uint32_t Value) {
  char Text[9];
  std::snprintf(Text, sizeof Text, "%08X", Value);
  return Text;
}

}  // namespace

TEST(Digests, MD5AndCRC32OverWindows1252Bytes) {
  CheckCalls({
      QUORVEL_CALL(MD5Hex(""), "d41d8cd98f00b204e9800998ecf8427e"),
      QUORVEL_CALL(MD5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72"),
      QUORVEL_CALL(MD5Hex("\xC3\xA9t\xC3\xA9"), "70b06e3087350c8c4fc3f13e741879f3"),  // "été" as the bytes E9 74 E9
      QUORVEL_CALL(MD5Hex("\xE9t\xE9"), "70b06e3087350c8c4fc3f13e741879f3"),     // code-page bytes stay as they are
      QUORVEL_CALL(MD5Hex("\xE2\x82\xAC"), "8d39dd7eef115ea6975446ef4082951f"),  // the euro sign is byte 80
      QUORVEL_CALL(Hex8(CRC32String("")), "FFFFFFFF"),
      QUORVEL_CALL(Hex8(CRC32String("123456789")), "340BC6D9"),
      QUORVEL_CALL(Hex8(CRC32String("\xC3\xA9")), "F42B4AAE"),
      QUORVEL_CALL(Hex8(CRC32String("\xE9")), "F42B4AAE"),
  });
  // Every byte counts, also past the first 65536.
  std::string Long(70000, 'a');
  const uint32_t Before = CRC32String(Long);
  Long[69999] = 'b';
  EXPECT_NE(CRC32String(Long), Before);
}

TEST(Digests, ScramblingTwiceGivesTheTextBack) {
  const std::string Plain = "Password 1! caf\xC3\xA9\r\n~";
  const std::string Scrambled = ScrambleText(Plain, 12345);
  EXPECT_EQ(Scrambled.size(), Plain.size());
  EXPECT_NE(Scrambled, Plain);
  EXPECT_EQ(Scrambled, ScrambleText(Plain, 12345));
  EXPECT_NE(Scrambled, ScrambleText(Plain, 12346));
  EXPECT_EQ(ScrambleText(Scrambled, 12345), Plain);
  // Bytes outside printable ASCII are left alone; printable ones stay printable.
  EXPECT_EQ(Scrambled.substr(15, 4), "\xC3\xA9\r\n");
  for (char C : Scrambled.substr(0, 15)) EXPECT_TRUE(C >= 32 && C <= 126);
  // The process-wide generator is not touched.
  std::srand(7);
  const int Expected = std::rand();
  std::srand(7);
  ScrambleText(Plain, 1);
  EXPECT_EQ(std::rand(), Expected);
}
