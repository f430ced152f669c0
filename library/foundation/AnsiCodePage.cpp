// The Windows-1252 table and the conversions built on it.
#include "foundation/AnsiCodePage.h"

#include "foundation/UTF8Detection.h"

namespace quorvel {

namespace {

// The characters of 80..9F hex; the rest of the code page equals Latin-1.
constexpr char16_t High1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Three bytes are enough because the callers pass only Latin-1 codes and table entries, none of
// them a surrogate. The euro sign 20AC becomes E2 82 AC.
void AppendUTF8(std::string& Out, char16_t W) {
  if (W < 0x80) {
    Out += static_cast<char>(W);
  } else if (W < 0x800) {
    Out += static_cast<char>(0xC0 | (W >> 6));
    Out += static_cast<char>(0x80 | (W & 0x3F));
  } else {
    Out += static_cast<char>(0xE0 | (W >> 12));
    Out += static_cast<char>(0x80 | ((W >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (W & 0x3F));
  }
}

}  // namespace

char16_t AnsiCharToWide(char C) {
  // Where char is signed, bytes from 80 on are negative and would miss the range test and widen to
  // wrong codes.
  unsigned char B = static_cast<unsigned char>(C);
  return B >= 0x80 && B < 0xA0 ? High1252[B - 0x80] : static_cast<char16_t>(B);
}

std::u16string AnsiToWideString(std::string_view S) {
  std::u16string R;
  R.reserve(S.size());
  for (char C : S) R += AnsiCharToWide(C);
  return R;
}

std::string AnsiToUTF8(std::string_view S) {
  std::string R;
  R.reserve(S.size());
  for (char C : S) AppendUTF8(R, AnsiCharToWide(C));
  return R;
}

std::string UTF8ToAnsi(std::string_view S) {
  std::string R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size();) {
    char32_t C = 0;
    const size_t Length = DecodeUTF8Char(S, I, C);
    // A length of 0 marks a byte that starts no well-formed sequence; it is copied and the index
    // moves by one, so the loop always advances.
    if (Length == 0) {
      R += S[I++];
      continue;
    }
    I += Length;
    // Characters 80..9F are left out here since the table decides them: U+0081 is found and kept,
    // U+0080 is not in it and becomes "?".
    if (C < 0x80 || (C >= 0xA0 && C <= 0xFF)) {
      R += static_cast<char>(C);
      continue;
    }
    char Byte = '?';
    for (unsigned K = 0; K < 32; ++K) {
      if (High1252[K] == C) {
        // The position in the table gives the byte: the euro sign at 0 becomes 80.
        Byte = static_cast<char>(0x80 + K);
        break;
      }
    }
    R += Byte;
  }
  return R;
}

}  // namespace quorvel
