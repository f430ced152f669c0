// The fixed metrics and the word wrap of the band engine.
#include "report/engine/ReportMeasurer.h"

#include <algorithm>
#include <cstdint>

namespace quorvel {

namespace {

size_t CodePoints(std::string_view Text) {
  size_t Count = 0;
  for (const char C : Text) {
    if ((static_cast<uint8_t>(C) & 0xC0) != 0x80) ++Count;
  }
  return Count;
}

// The byte length of the UTF-8 sequence that starts at Text[Pos] (1 for a stray byte).
size_t SequenceLength(std::string_view Text, size_t Pos) {
  size_t End = Pos + 1;
  while (End < Text.size() && (static_cast<uint8_t>(Text[End]) & 0xC0) == 0x80) ++End;
  return End - Pos;
}

std::string_view TrimTrailingBlanks(std::string_view Text) {
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t')) Text.remove_suffix(1);
  return Text;
}

// The next UTF-8 sequence boundary at or after Pos.
size_t SequenceBoundary(std::string_view Text, size_t Pos) {
  while (Pos < Text.size() && (static_cast<uint8_t>(Text[Pos]) & 0xC0) == 0x80) ++Pos;
  return Pos;
}

// Length in [Low, High] nearest below Estimate (Low for NaN).
size_t LengthNear(double Estimate, size_t Low, size_t High) {
  if (!(Estimate > static_cast<double>(Low))) return Low;
  if (!(Estimate < static_cast<double>(High))) return High;
  return static_cast<size_t>(Estimate);
}

// The longest prefix of Text (whole UTF-8 sequences) whose width is within Width, 0 when not even the first
// character fits; its width in FitWidth. A prefix is never narrower than a shorter one, and its width grows about
// in proportion to its length: from Guess (the length that fitted on the line before) the length is estimated
// from the widths measured so far, and halved when estimates do not close in. A line costs a few measurements of
// about its own length, whatever follows it.
size_t LongestFittingPrefix(IReportMeasurer& Measurer, const TReportFont& Font, std::string_view Text, double Width,
                            size_t Guess, double& FitWidth) {
  constexpr size_t None = std::string_view::npos;
  size_t Good = 0;  // fits (the empty prefix always does)
  double GoodWidth = 0;
  size_t Bad = None;  // the shortest length known not to fit
  double BadWidth = 0;
  const auto Probe = [&](size_t Length) {
    const double LineWidth = Measurer.TextExtent(Font, Text.substr(0, Length)).Width;
    if (LineWidth > Width) {
      Bad = Length;
      BadWidth = LineWidth;
    } else {
      Good = Length;
      GoodWidth = LineWidth;
    }
  };
  Probe(SequenceBoundary(Text, std::clamp<size_t>(Guess, 1, Text.size())));
  int32_t Fitted = 0;     // probes in a row that fitted before any did not
  int32_t SlowSteps = 0;  // steps in a row that did not halve the range between Good and Bad
  for (;;) {
    size_t Next = 0;
    if (Bad == None) {
      if (Good == Text.size()) break;
      double Estimate =
          GoodWidth > 0 ? static_cast<double>(Good) * (Width / GoodWidth) : 2.0 * static_cast<double>(Good);
      if (++Fitted > 2) Estimate = std::max(Estimate, 2.0 * static_cast<double>(Good));
      Next = LengthNear(Estimate, Good + 1, Text.size());
    } else {
      if (SequenceBoundary(Text, Good + 1) >= Bad) break;
      const double Estimate =
          static_cast<double>(Good) + (Width - GoodWidth) / (BadWidth - GoodWidth) * static_cast<double>(Bad - Good);
      Next = SlowSteps >= 2 ? Good + (Bad - Good) / 2 : LengthNear(Estimate, Good + 1, Bad - 1);
    }
    Next = SequenceBoundary(Text, std::max(Next, Good + 1));
    if (Bad != None && Next >= Bad) Next = SequenceBoundary(Text, Good + 1);
    const size_t Range = Bad == None ? None : Bad - Good;
    Probe(Next);
    if (Range != None) SlowSteps = 2 * (Bad - Good) > Range ? SlowSteps + 1 : 0;
  }
  FitWidth = GoodWidth;
  return Good;
}

// Short paragraphs that fit are measured once; longer ones are cut line by line, each line found by measuring
// prefixes of about its own length, so long texts stay linear whatever the font and the width.
constexpr size_t WholeParagraphBytes = 512;

// False when OnLine stopped the wrapping.
bool WrapParagraph(IReportMeasurer& Measurer, const TReportFont& Font, std::string_view Paragraph, double Width,
                   const TReportLineFunction& OnLine) {
  if (Paragraph.size() <= WholeParagraphBytes) {
    const double Whole = Measurer.TextExtent(Font, TrimTrailingBlanks(Paragraph)).Width;
    if (Whole <= Width) return OnLine(TrimTrailingBlanks(Paragraph), Whole);
  }
  size_t Guess = 1;
  while (!Paragraph.empty()) {
    double FitWidth = 0;
    const size_t Room = LongestFittingPrefix(Measurer, Font, Paragraph, Width, Guess, FitWidth);
    Guess = std::max<size_t>(Room, 1);
    // The line ends after the last word that fits (blanks before a word belong to it); a word wider than the
    // line is broken after as many characters as fit, at least one.
    size_t Fit = 0;
    if (Room == Paragraph.size()) {
      Fit = Room;
    } else {
      for (size_t End = Room; End > 0 && Fit == 0; --End) {
        if (Paragraph[End] == ' ' && Paragraph[End - 1] != ' ') Fit = End;
      }
      if (Fit == 0) Fit = Room > 0 ? Room : SequenceLength(Paragraph, 0);
    }
    const std::string_view Line = TrimTrailingBlanks(Paragraph.substr(0, Fit));
    if (!OnLine(Line, Line.size() == Room ? FitWidth : Measurer.TextExtent(Font, Line).Width)) return false;
    Paragraph.remove_prefix(Fit);
    while (!Paragraph.empty() && Paragraph.front() == ' ') Paragraph.remove_prefix(1);
  }
  return true;
}

}  // namespace

TReportTextExtent TFixedReportMeasurer::TextExtent(const TReportFont& Font, std::string_view Text) {
  return {static_cast<double>(CodePoints(Text)) * Font.Height * FCharWidthPercent / 100.0, Font.Height * 1.2};
}

double TFixedReportMeasurer::Ascent(const TReportFont& Font) { return Font.Height * 0.8; }

void WrapReportTextLines(IReportMeasurer& Measurer, const TReportFont& Font, std::string_view Text, double Width,
                         bool WordWrap, bool MeasureWidths, const TReportLineFunction& OnLine) {
  while (true) {
    const size_t Break = Text.find('\n');
    std::string_view Paragraph = Text.substr(0, Break);
    if (!Paragraph.empty() && Paragraph.back() == '\r') Paragraph.remove_suffix(1);
    if (WordWrap && !Paragraph.empty()) {
      if (!WrapParagraph(Measurer, Font, Paragraph, Width, OnLine)) return;
    } else if (!OnLine(Paragraph,
                       Paragraph.empty() || !MeasureWidths ? 0 : Measurer.TextExtent(Font, Paragraph).Width)) {
      return;
    }
    if (Break == std::string_view::npos) return;
    Text.remove_prefix(Break + 1);
  }
}

std::vector<std::string> WrapReportText(IReportMeasurer& Measurer, const TReportFont& Font, std::string_view Text,
                                        double Width, bool WordWrap, std::vector<double>* Widths) {
  std::vector<std::string> Lines;
  std::vector<double> LineWidths;
  WrapReportTextLines(Measurer, Font, Text, Width, WordWrap, Widths != nullptr,
                      [&](std::string_view Line, double LineWidth) {
                        Lines.emplace_back(Line);
                        LineWidths.push_back(LineWidth);
                        return true;
                      });
  if (Widths != nullptr) *Widths = std::move(LineWidths);
  return Lines;
}

}  // namespace quorvel
