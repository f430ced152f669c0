// Edit masks of the masked edit: a mask text such as "!99/99/0000;1;_" says which
// character each position of a fixed-length text accepts, which positions hold literals,
// whether the text read back keeps the literals (the save flag) and which character shows
// an empty position (the blank). The edit control uses this to format, check and read its
// text; the rules live here so that they are tested without a window. Unescaped "/" and
// ":" stand for the locale's date and time separators; escaped literals ("\/") are kept
// as they are. Texts are UTF-8; a position is one character, whatever its byte length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

class TEditMask {
 public:
  enum class TKind { Literal, Letter, AlphaNumeric, AnyChar, Digit, DigitOrSign };
  enum class TCase { Keep, Upper, Lower };
  struct TPosition {
    TKind Kind = TKind::Literal;
    bool Required = false;
    TCase Case = TCase::Keep;
    char32_t Literal = 0;  // for literal positions
  };

  // An empty mask means "no mask": the text is free.
  TEditMask() = default;
  TEditMask(const std::string& EditMask, char DateSeparator, char TimeSeparator);

  bool Active() const { return !FPositions.empty(); }
  const std::vector<TPosition>& Positions() const { return FPositions; }
  size_t Length() const { return FPositions.size(); }
  bool SaveLiterals() const { return FSaveLiterals; }
  char32_t Blank() const { return FBlank; }
  // The "!" directive: optional positions fill from the right, blanks lead.
  bool LeftBlanks() const { return FLeftBlanks; }

  // The edit text of Value (literals put in place, missing positions blank). With saved
  // literals, a literal that Value holds at its place is taken over, not doubled.
  std::string Format(const std::string& Value) const;
  // The text of an edit text: blanks read as spaces, trailing ones dropped (leading ones
  // with "!"), then without the literals (save flag "0") or with them put back.
  std::string Unmask(const std::string& EditText) const;
  // The edit text with every input position blank.
  std::string EmptyText() const;

  bool IsInput(size_t Position) const {
    return Position < FPositions.size() && FPositions[Position].Kind != TKind::Literal;
  }
  // C, converted to the position's case, when the position accepts it; 0 when not.
  char32_t Accept(size_t Position, char32_t C) const;
  // The first required position of EditText that is empty; -1 when every one is filled.
  int32_t FirstMissing(const std::string& EditText) const;
  // The nearest input position at or after Position (Length() when none), and before it
  // (-1 when none).
  int32_t NextInput(int32_t Position) const;
  int32_t PreviousInput(int32_t Position) const;

 private:
  std::vector<TPosition> FPositions;
  bool FSaveLiterals = true;
  char32_t FBlank = U'_';
  bool FLeftBlanks = false;
};

std::u32string Utf8ToUtf32(const std::string& Text);
std::string Utf32ToUtf8(const std::u32string& Text);

}  // namespace quorvel
