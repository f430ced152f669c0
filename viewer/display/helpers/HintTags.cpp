// Reading the colour tags of hint lines.
#include "viewer/display/helpers/HintTags.h"

#include <cstdint>

#include "foundation/NumberFormat.h"

namespace quorvel {

namespace {

// Reads colour tags out of hint text and strips them from what is shown. SplitHintLines takes the
// colours from the first tag of the raw line through Field and ColorNumber, and the text from
// RemoveHintColorTags. Each of the two colours falls back to its default on its own.
constexpr std::string_view TagStart = "<FG=";

TColor ColorNumber(std::string_view Digits, TColor Default) {
  int64_t Value = 0;
  if (Digits.empty() || Digits.front() == '-' || Digits.front() == '+') return Default;
  for (const char C : Digits) {
    if (C < '0' || C > '9') return Default;
  }
  // The largest number accepted is 4294967295; 4294967296 gives the default instead of wrapping to
  // 0.
  if (!TryStrToInt64(Digits, Value) || Value > 0xFFFFFFFFLL) return Default;
  return static_cast<TColor>(Value);
}

// The digits after Key (searched from From) up to Stop; empty when Key is missing.
std::string_view Field(std::string_view Line, std::string_view Key, char Stop, size_t From) {
  const size_t At = Line.find(Key, From);
  if (At == std::string_view::npos) return {};
  const size_t Begin = At + Key.size();
  const size_t End = Line.find(Stop, Begin);
  return Line.substr(Begin, End == std::string_view::npos ? std::string_view::npos : End - Begin);
}

}  // namespace

bool HasHintColorTags(std::string_view Hint) { return Hint.find(TagStart) != std::string_view::npos; }

std::string RemoveHintColorTags(std::string_view Text) {
  std::string Result(Text);
  size_t From = 0;
  for (;;) {
    const size_t Start = Result.find(TagStart, From);
    if (Start == std::string::npos) return Result;
    const size_t End = Result.find('>', Start);
    if (End == std::string::npos) {
      Result.erase(Start);
      return Result;
    }
    // The + 1 takes the ">" along: "a<FG=1;BG=2>b" has Start 1 and End 11, so 11 characters go and
    // "ab" stays. The next search begins up to three characters before the gap, the most of a new
    // tag start that can lie left of it.
    Result.erase(Start, End - Start + 1);
    // The text around the removed tag may form a new one ("<F" + "G=...>").
    From = Start >= TagStart.size() - 1 ? Start - (TagStart.size() - 1) : 0;
  }
}

std::vector<THintLine> SplitHintLines(std::string_view Hint, TColor DefaultForeground, TColor DefaultBackground) {
  std::vector<THintLine> Lines;
  size_t Pos = 0;
  while (Pos <= Hint.size()) {
    size_t End = Hint.find('\n', Pos);
    if (End == std::string_view::npos) End = Hint.size();
    std::string_view Line = Hint.substr(Pos, End - Pos);
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    Pos = End + 1;
    // Tests the raw line, so a line holding nothing but a tag is kept, with an empty text.
    if (Line.empty()) continue;
    THintLine Result{RemoveHintColorTags(Line), DefaultForeground, DefaultBackground};
    const size_t Tag = Line.find(TagStart);
    if (Tag != std::string_view::npos) {
      Result.Foreground = ColorNumber(Field(Line, TagStart, ';', Tag), DefaultForeground);
      // Searching from the tag on ignores a "BG=" in the text before it.
      Result.Background = ColorNumber(Field(Line, "BG=", '>', Tag), DefaultBackground);
    }
    Lines.push_back(std::move(Result));
  }
  return Lines;
}

}  // namespace quorvel
