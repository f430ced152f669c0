// Parsing edit masks and formatting, reading and checking texts against them.
#include "foundation/EditMask.h"

#include <algorithm>
#include <cstddef>

namespace quorvel {

namespace {

// Turns a mask text into a list of positions and drives the other operations from that list. The
// constructor splits off the trailing save and blank fields and fills FPositions, which the const
// methods then only read. Format lays a value over the positions and Unmask takes it off again;
// both work in UTF-32, so an index into the edit text is also an index into FPositions. Neither
// tests characters against the kind of their position: only Accept does that.
bool IsDigit(char32_t C) { return C >= U'0' && C <= U'9'; }

// ASCII letters, and the letters of Latin-1 and beyond (the multiplication and division
// signs of Latin-1 are not letters).
bool IsLetter(char32_t C) {
  if ((C >= U'a' && C <= U'z') || (C >= U'A' && C <= U'Z')) return true;
  return C >= 0xC0 && C != 0xD7 && C != 0xF7;
}

char32_t ToUpper(char32_t C) {
  if (C >= U'a' && C <= U'z') return C - 32;
  // U+00FF is left alone: its capital lies outside Latin-1, and subtracting 32 would give U+00DF,
  // a different letter.
  if (C >= 0xE0 && C <= 0xFE && C != 0xF7) return C - 32;
  return C;
}

char32_t ToLower(char32_t C) {
  if (C >= U'A' && C <= U'Z') return C + 32;
  if (C >= 0xC0 && C <= 0xDE && C != 0xD7) return C + 32;
  return C;
}

}  // namespace

// The lead byte gives the number of continuation bytes and the first bits, and each continuation
// byte adds six more: C3 A9 starts as 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9. Malformed input
// raises nothing.
std::u32string Utf8ToUtf32(const std::string& Text) {
  std::u32string Result;
  Result.reserve(Text.size());
  for (size_t I = 0; I < Text.size();) {
    const auto B = static_cast<unsigned char>(Text[I]);
    int Extra = B >= 0xF0 ? 3 : B >= 0xE0 ? 2 : B >= 0xC0 ? 1 : 0;
    char32_t C = Extra == 3 ? B & 0x07 : Extra == 2 ? B & 0x0F : Extra == 1 ? B & 0x1F : B;
    if (B >= 0x80 && B < 0xC0) Extra = 0;  // a stray continuation byte stands for itself
    size_t J = I + 1;
    // Stops at the first byte that is not a continuation byte, so a cut-off sequence gives one
    // character from the bits read so far and the next character starts at its own lead byte.
    for (; Extra > 0 && J < Text.size() && (static_cast<unsigned char>(Text[J]) & 0xC0) == 0x80; --Extra, ++J) {
      C = (C << 6) | (static_cast<unsigned char>(Text[J]) & 0x3F);
    }
    Result.push_back(C);
    I = J;
  }
  return Result;
}

std::string Utf32ToUtf8(const std::u32string& Text) {
  std::string Result;
  Result.reserve(Text.size());
  for (const char32_t C : Text) {
    if (C < 0x80) {
      Result += static_cast<char>(C);
    } else if (C < 0x800) {
      Result += static_cast<char>(0xC0 | (C >> 6));
      Result += static_cast<char>(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
      Result += static_cast<char>(0xE0 | (C >> 12));
      Result += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
      Result += static_cast<char>(0x80 | (C & 0x3F));
    } else {
      Result += static_cast<char>(0xF0 | (C >> 18));
      Result += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
      Result += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
      Result += static_cast<char>(0x80 | (C & 0x3F));
    }
  }
  return Result;
}

TEditMask::TEditMask(const std::string& EditMask, char DateSeparator, char TimeSeparator) {
  const std::u32string Mask = Utf8ToUtf32(EditMask);
  // The fields start at the first unescaped ";" among the last four characters.
  size_t FieldStart = Mask.size();
  // The character after a backslash is skipped, so an escaped ";" never starts the fields. In
  // "!99/99/0000;1;_" (15 characters) the ";" at index 11 qualifies because 11 + 4 >= 15; a ";"
  // further left stays a literal.
  for (size_t I = 0; I < Mask.size(); ++I) {
    if (Mask[I] == U'\\') {
      ++I;
    } else if (Mask[I] == U';' && I + 4 >= Mask.size()) {
      FieldStart = I;
      break;
    }
  }
  if (FieldStart < Mask.size()) {
    const std::u32string Fields = Mask.substr(FieldStart + 1);
    const size_t Second = Fields.find(U';');
    const std::u32string Save = Fields.substr(0, Second);
    // Only a save field of exactly "0" drops the literals; an empty one keeps them.
    FSaveLiterals = !(Save.size() == 1 && Save[0] == U'0');
    // With nothing after the second ";" the blank keeps its default "_".
    if (Second != std::u32string::npos && Second + 1 < Fields.size()) FBlank = Fields[Second + 1];
  }
  TCase Case = TCase::Keep;
  for (size_t I = 0; I < FieldStart; ++I) {
    const char32_t C = Mask[I];
    const bool HasNext = I + 1 < FieldStart;
    TPosition P;
    // Directives leave the switch by continue and add no position; a case that ends in break
    // reaches the push_back below.
    switch (C) {
      // May stand anywhere in the mask and applies to the whole of it, unlike the case directives,
      // which act on the input positions after them.
      case U'!': FLeftBlanks = true; continue;
      case U'>':
        if (HasNext && Mask[I + 1] == U'<') {
          Case = TCase::Keep;
          ++I;
        } else {
          Case = TCase::Upper;
        }
        continue;
      case U'<':
        if (HasNext && Mask[I + 1] == U'>') {
          Case = TCase::Keep;
          ++I;
        } else {
          Case = TCase::Lower;
        }
        continue;
      case U'\\':
        // A backslash at the end of the mask has nothing to escape and is dropped.
        if (!HasNext) continue;
        P.Literal = Mask[++I];
        break;
      case U'L': P = {TKind::Letter, true, Case, 0}; break;
      case U'l': P = {TKind::Letter, false, Case, 0}; break;
      case U'A': P = {TKind::AlphaNumeric, true, Case, 0}; break;
      case U'a': P = {TKind::AlphaNumeric, false, Case, 0}; break;
      case U'C': P = {TKind::AnyChar, true, Case, 0}; break;
      case U'c': P = {TKind::AnyChar, false, Case, 0}; break;
      case U'0': P = {TKind::Digit, true, Case, 0}; break;
      case U'9': P = {TKind::Digit, false, Case, 0}; break;
      case U'#': P = {TKind::DigitOrSign, false, Case, 0}; break;
      // The cast keeps a separator above 0x7F from being sign-extended to a huge code where char
      // is signed.
      case U'/': P.Literal = static_cast<unsigned char>(DateSeparator); break;
      case U':': P.Literal = static_cast<unsigned char>(TimeSeparator); break;
      default: P.Literal = C; break;
    }
    FPositions.push_back(P);
  }
}

char32_t TEditMask::Accept(size_t Position, char32_t C) const {
  if (!IsInput(Position)) return 0;
  const TPosition& P = FPositions[Position];
  // Case is converted before the kind is tested, and the converted character is what the caller
  // gets back and has to store.
  if (P.Case == TCase::Upper) C = ToUpper(C);
  if (P.Case == TCase::Lower) C = ToLower(C);
  switch (P.Kind) {
    case TKind::Letter: return IsLetter(C) ? C : 0;
    case TKind::AlphaNumeric: return IsLetter(C) || IsDigit(C) ? C : 0;
    case TKind::AnyChar: return C >= 32 ? C : 0;
    case TKind::Digit: return IsDigit(C) ? C : 0;
    case TKind::DigitOrSign: return IsDigit(C) || C == U'+' || C == U'-' ? C : 0;
    case TKind::Literal: return 0;
  }
  return 0;
}

// Positions that the value does not reach keep the blank from the initial fill, and surplus
// characters are ignored. With "!99/99" the value "123" is placed from the right: 3, 2, the
// literal, then 1, giving "_1/23".
std::string TEditMask::Format(const std::string& Value) const {
  const std::u32string V = Utf8ToUtf32(Value);
  std::u32string Result(FPositions.size(), FBlank);
  // Walks the positions forwards, or backwards with "!" so that the value ends in the last
  // input position; K indexes the value's next character in the walking direction.
  const std::ptrdiff_t Count = static_cast<std::ptrdiff_t>(FPositions.size());
  // The indices are signed because the backward walk ends at -1.
  const std::ptrdiff_t Step = FLeftBlanks ? -1 : 1;
  std::ptrdiff_t K = FLeftBlanks ? static_cast<std::ptrdiff_t>(V.size()) - 1 : 0;
  const auto More = [&] { return K >= 0 && K < static_cast<std::ptrdiff_t>(V.size()); };
  for (std::ptrdiff_t I = FLeftBlanks ? Count - 1 : 0; I >= 0 && I < Count; I += Step) {
    const TPosition& P = FPositions[static_cast<size_t>(I)];
    if (P.Kind == TKind::Literal) {
      // The value's character is consumed only when it equals the literal, so with saved literals
      // both "12/34" and "1234" come out as "12/34" under "99/99".
      if (FSaveLiterals && More() && V[static_cast<size_t>(K)] == P.Literal) K += Step;
      Result[static_cast<size_t>(I)] = P.Literal;
    } else if (More()) {
      // A space marks an empty position, as Unmask writes it.
      const char32_t C = V[static_cast<size_t>(K)];
      Result[static_cast<size_t>(I)] = C == U' ' ? FBlank : C;
      K += Step;
    }
  }
  return Utf32ToUtf8(Result);
}

std::string TEditMask::Unmask(const std::string& EditText) const {
  std::u32string E = Utf8ToUtf32(EditText);
  // Makes the text exactly as long as the mask, so that E[I] below is valid for every position.
  E.resize(FPositions.size(), FBlank);
  std::u32string Inputs;
  for (size_t I = 0; I < FPositions.size(); ++I) {
    if (FPositions[I].Kind != TKind::Literal) Inputs.push_back(E[I] == FBlank ? U' ' : E[I]);
  }
  const size_t InputCount = Inputs.size();
  if (FLeftBlanks) {
    // Only the outer spaces go; inner ones stay so that later characters keep their positions.
    // Under "99/99" the text "1_/3_" gives the inputs "1 3 " and then "1 3". When all are blank
    // the search returns npos, and min turns that into erasing everything.
    Inputs.erase(0, std::min(Inputs.find_first_not_of(U' '), Inputs.size()));
  } else {
    const size_t Last = Inputs.find_last_not_of(U' ');
    Inputs.erase(Last == std::u32string::npos ? 0 : Last + 1);
  }
  if (!FSaveLiterals) return Utf32ToUtf8(Inputs);
  // The literals come back, the kept characters in their own positions.
  std::u32string Aligned(InputCount - Inputs.size(), U' ');
  // Pads back to InputCount on the side that was trimmed, so K below cannot run past the end. "1
  // 3" becomes "1 3 " and the result is "1 /3 "; an edit text without any input gives "  /  "
  // here, not an empty string.
  Aligned = FLeftBlanks ? Aligned + Inputs : Inputs + Aligned;
  std::u32string Result;
  size_t K = 0;
  for (const TPosition& P : FPositions) Result.push_back(P.Kind == TKind::Literal ? P.Literal : Aligned[K++]);
  return Utf32ToUtf8(Result);
}

std::string TEditMask::EmptyText() const { return Format(""); }

// Looks only at whether a position is filled, not at whether its character fits. A space counts as
// empty even where the mask takes any character.
int32_t TEditMask::FirstMissing(const std::string& EditText) const {
  std::u32string E = Utf8ToUtf32(EditText);
  E.resize(FPositions.size(), FBlank);
  for (size_t I = 0; I < FPositions.size(); ++I) {
    if (FPositions[I].Kind != TKind::Literal && FPositions[I].Required && (E[I] == FBlank || E[I] == U' ')) {
      return static_cast<int32_t>(I);
    }
  }
  return -1;
}

// Position itself is a candidate, so a caller that wants to move on passes Position + 1. Negative
// values start at 0.
int32_t TEditMask::NextInput(int32_t Position) const {
  for (int32_t I = std::max(Position, 0); I < static_cast<int32_t>(FPositions.size()); ++I) {
    if (IsInput(static_cast<size_t>(I))) return I;
  }
  return static_cast<int32_t>(FPositions.size());
}

// Also tests Position itself; values past the end start at the last position.
int32_t TEditMask::PreviousInput(int32_t Position) const {
  for (int32_t I = std::min(Position, static_cast<int32_t>(FPositions.size()) - 1); I >= 0; --I) {
    if (IsInput(static_cast<size_t>(I))) return I;
  }
  return -1;
}

}  // namespace quorvel
