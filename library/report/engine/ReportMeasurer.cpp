// The fixed metrics and the word wrap of the band engine.
#include "report/engine/ReportMeasurer.h"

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

// Short paragraphs that fit are measured once; longer ones word by word, each measurement covering one line at
// most, so long texts stay linear.
constexpr size_t WholeParagraphBytes = 512;

void WrapParagraph(IReportMeasurer& Measurer, const TReportFont& Font, std::string_view Paragraph, double Width,
                   std::vector<std::string>& Lines, std::vector<double>& Widths) {
  if (Paragraph.size() <= WholeParagraphBytes) {
    const double Whole = Measurer.TextExtent(Font, TrimTrailingBlanks(Paragraph)).Width;
    if (Whole <= Width) {
      Lines.emplace_back(TrimTrailingBlanks(Paragraph));
      Widths.push_back(Whole);
      return;
    }
  }
  while (!Paragraph.empty()) {
    size_t Fit = 0;
    double FitWidth = 0;
    for (size_t Pos = 0; Pos < Paragraph.size();) {
      size_t End = Pos;
      while (End < Paragraph.size() && Paragraph[End] == ' ') ++End;
      while (End < Paragraph.size() && Paragraph[End] != ' ') ++End;
      const double LineWidth = Measurer.TextExtent(Font, TrimTrailingBlanks(Paragraph.substr(0, End))).Width;
      if (LineWidth > Width) break;
      Fit = End;
      FitWidth = LineWidth;
      Pos = End;
    }
    if (Fit == 0) {
      // A word wider than the line: as many characters as fit, at least one.
      Fit = SequenceLength(Paragraph, 0);
      FitWidth = Measurer.TextExtent(Font, Paragraph.substr(0, Fit)).Width;
      for (size_t Next = Fit; Next < Paragraph.size() && Paragraph[Next] != ' ';) {
        Next += SequenceLength(Paragraph, Next);
        const double LineWidth = Measurer.TextExtent(Font, Paragraph.substr(0, Next)).Width;
        if (LineWidth > Width) break;
        Fit = Next;
        FitWidth = LineWidth;
      }
    }
    Lines.emplace_back(TrimTrailingBlanks(Paragraph.substr(0, Fit)));
    Widths.push_back(FitWidth);
    Paragraph.remove_prefix(Fit);
    while (!Paragraph.empty() && Paragraph.front() == ' ') Paragraph.remove_prefix(1);
  }
}

}  // namespace

TReportTextExtent TFixedReportMeasurer::TextExtent(const TReportFont& Font, std::string_view Text) {
  return {static_cast<double>(CodePoints(Text)) * Font.Height * FCharWidthPercent / 100.0, Font.Height * 1.2};
}

double TFixedReportMeasurer::Ascent(const TReportFont& Font) { return Font.Height * 0.8; }

std::vector<std::string> WrapReportText(IReportMeasurer& Measurer, const TReportFont& Font, std::string_view Text,
                                        double Width, bool WordWrap, std::vector<double>* Widths) {
  std::vector<std::string> Lines;
  std::vector<double> LineWidths;
  while (true) {
    const size_t Break = Text.find('\n');
    std::string_view Paragraph = Text.substr(0, Break);
    if (!Paragraph.empty() && Paragraph.back() == '\r') Paragraph.remove_suffix(1);
    if (WordWrap && !Paragraph.empty()) {
      WrapParagraph(Measurer, Font, Paragraph, Width, Lines, LineWidths);
    } else {
      Lines.emplace_back(Paragraph);
      LineWidths.push_back(Paragraph.empty() || Widths == nullptr ? 0 : Measurer.TextExtent(Font, Paragraph).Width);
    }
    if (Break == std::string_view::npos) break;
    Text.remove_prefix(Break + 1);
  }
  if (Widths != nullptr) *Widths = std::move(LineWidths);
  return Lines;
}

}  // namespace quorvel
