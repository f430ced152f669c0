// UTF-8 decoding of the Basic Multilingual Plane and the UTF-8 test.
#include "foundation/UTF8Detection.h"

#include "foundation/AnsiCodePage.h"

namespace quorvel {

// Decodes UTF-8 in two independent ways: one sequence of up to four bytes at an index that must
// lie inside the text, or a whole text into 16-bit units, which gives up with an empty result at
// the first bad byte. The code page test and the display conversion both build on the whole-text
// form and set it against AnsiToWideString.
size_t DecodeUTF8Char(std::string_view Text, size_t Index, char32_t& CodePoint) {
  const auto Byte = [&](size_t K) { return static_cast<unsigned char>(Text[K]); };
  const unsigned char Lead = Byte(Index);
  if (Lead < 0x80) {
    CodePoint = Lead;
    return 1;
  }
  size_t Length = 0;
  char32_t Min = 0;
  char32_t C = 0;
  if ((Lead & 0xE0) == 0xC0) {
    Length = 2;
    C = Lead & 0x1F;
    Min = 0x80;
  } else if ((Lead & 0xF0) == 0xE0) {
    Length = 3;
    C = Lead & 0x0F;
    Min = 0x800;
  } else if ((Lead & 0xF8) == 0xF0) {
    Length = 4;
    C = Lead & 0x07;
    Min = 0x10000;
  } else {
    return 0;
  }
  if (Index + Length > Text.size()) return 0;
  for (size_t K = 1; K < Length; ++K) {
    if ((Byte(Index + K) & 0xC0) != 0x80) return 0;
    C = (C << 6) | (Byte(Index + K) & 0x3F);
  }
  // Min rejects overlong forms: C0 80 would give 0, below 80 hex. CodePoint is written only after
  // this check, so a failure leaves it unchanged.
  if (C < Min || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) return 0;
  CodePoint = C;
  return Length;
}

std::u16string DecodeUTF8BMP(std::string_view Text) {
  std::u16string R;
  R.reserve(Text.size());
  auto Byte = [&](size_t i) { return static_cast<unsigned char>(Text[i]); };
  // The bounds test makes a sequence cut off by the end of Text fail instead of reading past it.
  auto IsContinuation = [&](size_t i) { return i < Text.size() && (Byte(i) & 0xC0) == 0x80; };
  for (size_t i = 0; i < Text.size();) {
    unsigned char B = Byte(i);
    if (B < 0x80) {
      R += static_cast<char16_t>(B);
      ++i;
    } else if ((B & 0xE0) == 0xC0) {
      if (!IsContinuation(i + 1)) return {};
      char16_t W = static_cast<char16_t>(((B & 0x1F) << 6) | (Byte(i + 1) & 0x3F));
      if (W < 0x80) return {};  // overlong
      R += W;
      i += 2;
    } else if ((B & 0xF0) == 0xE0) {
      if (!IsContinuation(i + 1) || !IsContinuation(i + 2)) return {};
      // 4 + 6 + 6 payload bits just fill 16 bits: E2 82 AC gives 20AC hex.
      char16_t W = static_cast<char16_t>(((B & 0x0F) << 12) | ((Byte(i + 1) & 0x3F) << 6) | (Byte(i + 2) & 0x3F));
      if (W < 0x800 || (W >= 0xD800 && W <= 0xDFFF)) return {};  // overlong or surrogate
      R += W;
      i += 3;
    } else {
      return {};  // a continuation byte without a lead, or a sequence of four bytes or more
    }
  }
  return R;
}

bool IsUTF8(std::string_view Text) {
  if (Text.empty()) return false;
  return DecodeUTF8BMP(Text) != AnsiToWideString(Text);
}

std::u16string UTF8ToWideString(std::string_view Text, bool FallbackToAnsi) {
  if (Text.empty()) return {};
  std::u16string R = DecodeUTF8BMP(Text);
  // Text is not empty here, so an empty R can only mean that decoding failed.
  if (R.empty() && FallbackToAnsi) return AnsiToWideString(Text);
  return R;
}

}  // namespace quorvel
