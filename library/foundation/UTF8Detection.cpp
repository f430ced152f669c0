// UTF-8 decoding of the Basic Multilingual Plane and the UTF-8 test.
#include "foundation/UTF8Detection.h"

#include "foundation/AnsiCodePage.h"

namespace quorvel {

std::u16string DecodeUTF8BMP(std::string_view Text) {
  std::u16string R;
  R.reserve(Text.size());
  auto Byte = [&](size_t i) { return static_cast<unsigned char>(Text[i]); };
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
  if (R.empty() && FallbackToAnsi) return AnsiToWideString(Text);
  return R;
}

}  // namespace quorvel
