// The band engine: page-layout goldens of the test templates under fixed metrics (page, kind, rectangle, text),
// the word wrap, the before-print hook that makes a band grow, and the limits that keep preparation finite.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ReportTestSupport.h"
#include "report/engine/ReportEngine.h"

namespace quorvel {
namespace {

using reporttest::FillRows;
using reporttest::LoadTestReport;
using reporttest::ThreeRows;
using reporttest::TRow;

std::string Prepared(TReport& Report) {
  TFixedReportMeasurer Measurer;
  TPreparedReport Pages;
  std::string Error;
  EXPECT_TRUE(PrepareReport(Report, Measurer, Pages, Error)) << Error;
  return Pages.Dump();
}

// Fixed metrics: a 10-point font is 13 pixels high, 6.5 pixels per character, lines of 15.6 pixels.
TEST(ReportEngine, ThreeRowBandGolden) {
  TReport Report;
  LoadTestReport(Report, "three-rows.fr3");
  FillRows(Report, ThreeRows());
  EXPECT_EQ(Prepared(Report),
            "1 text 22.0,21.0,201.5,15.6 \"Sleep report Doe, J. [test] <x>\"\n"
            "1 text 22.0,41.0,26.0,15.6 \"Name\"\n"
            "1 line 20.0,58.0,100.0,0.0\n"
            "1 text 185.5,41.0,32.5,15.6 \"Value\"\n"
            "1 line 120.0,58.0,100.0,0.0\n"
            "1 text 22.0,61.0,32.5,15.6 \"Alpha\"\n"
            "1 text 198.5,61.0,19.5,15.6 \"1.3\"\n"
            "1 text 22.0,79.0,26.0,15.6 \"Beta\"\n"
            "1 text 198.5,79.0,19.5,15.6 \"2.5\"\n"
            "1 text 22.0,97.0,32.5,15.6 \"Gamma\"\n"
            "1 text 192.0,97.0,26.0,15.6 \"-3.0\"\n"
            "1 line 20.0,115.0,200.0,0.0\n"
            "1 line 20.0,117.0,200.0,0.0\n"
            "1 text 22.0,119.0,39.0,15.6 \"3 rows\"\n");
}

// Row 2's memo stretches to four lines; the band no longer fits below row 1 and moves to page 2 under the
// repeated page header. Row 3 is taller than an empty page and is cut at the page footer, once.
TEST(ReportEngine, StretchedMemoBreaksUnderRepeatedPageHeaderGolden) {
  TReport Report;
  LoadTestReport(Report, "stretch.fr3");
  std::string Long;
  for (int I = 0; I < 40; ++I) Long += "word ";
  FillRows(Report, {{"short", 0, ""}, {"one two three four five six seven eight nine", 0, ""}, {Long, 0, ""}});
  EXPECT_EQ(Prepared(Report),
            "1 text 12.0,11.0,58.5,15.6 \"Page head\"\n"
            "1 text 12.0,31.0,32.5,15.6 \"short\"\n"
            "1 line 10.0,30.0,100.0,0.0\n"
            "1 line 10.0,48.0,100.0,0.0\n"
            "1 line 10.0,30.0,0.0,18.0\n"
            "1 line 110.0,30.0,0.0,18.0\n"
            "1 text 12.0,49.0,84.5,15.6 \"one two three\"\n"
            "1 text 12.0,64.6,84.5,15.6 \"four five six\"\n"
            "1 text 12.0,80.2,71.5,15.6 \"seven eight\"\n"
            "1 text 12.0,95.8,26.0,15.6 \"nine\"\n"
            "1 line 10.0,48.0,100.0,0.0\n"
            "1 line 10.0,112.4,100.0,0.0\n"
            "1 line 10.0,48.0,0.0,64.4\n"
            "1 line 110.0,48.0,0.0,64.4\n"
            "1 text 12.0,175.0,58.5,15.6 \"Page foot\"\n"
            "2 text 12.0,11.0,58.5,15.6 \"Page head\"\n"
            "2 text 12.0,31.0,91.0,15.6 \"word word word\"\n"
            "2 text 12.0,46.6,91.0,15.6 \"word word word\"\n"
            "2 text 12.0,62.2,91.0,15.6 \"word word word\"\n"
            "2 text 12.0,77.8,91.0,15.6 \"word word word\"\n"
            "2 text 12.0,93.4,91.0,15.6 \"word word word\"\n"
            "2 text 12.0,109.0,91.0,15.6 \"word word word\"\n"
            "2 text 12.0,124.6,91.0,15.6 \"word word word\"\n"
            "2 text 12.0,140.2,91.0,15.6 \"word word word\"\n"
            "2 text 12.0,155.8,91.0,15.6 \"word word word\"\n"
            "2 line 10.0,30.0,100.0,0.0\n"
            "2 line 10.0,30.0,0.0,144.0\n"
            "2 line 110.0,30.0,0.0,144.0\n"
            "2 text 12.0,175.0,58.5,15.6 \"Page foot\"\n");
}

// Memos taller than the page are cut at its bottom: a stretched memo with a rule under every line, framed and
// aligned right; an autosized memo as wide as its widest line, which lies past the cut, centred; a memo of fixed
// height holding more lines than it shows. The band after them starts page 2.
TEST(ReportEngine, MemosCutAtThePageBottomGolden) {
  TReport Report;
  std::string Error;
  ASSERT_TRUE(LoadReportTemplate(Report, R"(<QVReport version="1"><Page name="P" width="300" height="120"
      leftMargin="10" topMargin="10" rightMargin="10" bottomMargin="10">
    <Band kind="ReportTitle" name="T" height="10">
      <Memo name="A" width="50" height="10" stretch="true" underlines="true" frame="lrtb" hAlign="Right"
        text="one two three four five six seven eight nine ten eleven twelve"/>
      <Memo name="B" left="60" width="10" height="10" autoSize="true" hAlign="Center"
        text="a&#10;bb&#10;c&#10;d&#10;e&#10;f&#10;g&#10;h&#10;the widest line&#10;i"/>
      <Memo name="C" left="150" width="60" height="35" text="alpha beta gamma delta epsilon zeta"/>
    </Band>
    <Band kind="ReportSummary" name="S" height="20"><Memo name="D" width="100" height="20" text="after"/></Band>
  </Page></QVReport>)",
                                 Error))
      << Error;
  EXPECT_EQ(Prepared(Report),
            "1 line 10.0,26.6,50.0,0.0\n"
            "1 text 12.5,11.0,45.5,15.6 \"one two\"\n"
            "1 line 10.0,42.2,50.0,0.0\n"
            "1 text 25.5,26.6,32.5,15.6 \"three\"\n"
            "1 line 10.0,57.8,50.0,0.0\n"
            "1 text 32.0,42.2,26.0,15.6 \"four\"\n"
            "1 line 10.0,73.4,50.0,0.0\n"
            "1 text 32.0,57.8,26.0,15.6 \"five\"\n"
            "1 line 10.0,89.0,50.0,0.0\n"
            "1 text 38.5,73.4,19.5,15.6 \"six\"\n"
            "1 line 10.0,104.6,50.0,0.0\n"
            "1 text 25.5,89.0,32.5,15.6 \"seven\"\n"
            "1 line 10.0,10.0,50.0,0.0\n"
            "1 line 10.0,10.0,0.0,100.0\n"
            "1 line 60.0,10.0,0.0,100.0\n"
            "1 text 117.5,11.0,6.5,15.6 \"a\"\n"
            "1 text 114.3,26.6,13.0,15.6 \"bb\"\n"
            "1 text 117.5,42.2,6.5,15.6 \"c\"\n"
            "1 text 117.5,57.8,6.5,15.6 \"d\"\n"
            "1 text 117.5,73.4,6.5,15.6 \"e\"\n"
            "1 text 117.5,89.0,6.5,15.6 \"f\"\n"
            "1 text 162.0,11.0,32.5,15.6 \"alpha\"\n"
            "1 text 162.0,26.6,26.0,15.6 \"beta\"\n"
            "2 text 12.0,11.0,32.5,15.6 \"after\"\n");
}

TEST(ReportEngine, HiddenBandsAndObjectsGolden) {
  TReport Report;
  LoadTestReport(Report, "hidden.fr3");
  // Inserted values print as they are: the variable's text holds brackets, angle brackets and quotes.
  EXPECT_EQ(Prepared(Report),
            "1 text 22.0,21.0,39.0,15.6 \"Always\"\n"
            "1 text 22.0,41.0,84.5,15.6 \"A row of data\"\n"
            "1 text 22.0,59.0,84.5,15.6 \"A row of data\"\n"
            "1 text 22.0,77.0,84.5,15.6 \"A row of data\"\n"
            "1 text 22.0,95.0,201.5,15.6 \"Inserted: [<Kind>] and 'quotes'\"\n");
  Report.Variables().AddVariable("Report", "ShowRows", std::string("'no'"));
  EXPECT_EQ(Prepared(Report),
            "1 text 22.0,21.0,39.0,15.6 \"Always\"\n"
            "1 text 22.0,41.0,201.5,15.6 \"Inserted: [<Kind>] and 'quotes'\"\n");
}

TEST(ReportEngine, GroupHeaderGolden) {
  TReport Report;
  LoadTestReport(Report, "group.fr3");
  FillRows(Report, ThreeRows());
  EXPECT_EQ(Prepared(Report),
            "1 text 22.0,21.0,45.5,15.6 \"Group A\"\n"
            "1 text 32.0,41.0,32.5,15.6 \"Alpha\"\n"
            "1 text 32.0,59.0,26.0,15.6 \"Beta\"\n"
            "1 text 22.0,77.0,45.5,15.6 \"Group B\"\n"
            "1 text 32.0,97.0,32.5,15.6 \"Gamma\"\n");
}

TEST(ReportEngine, CompactModeGolden) {
  TReport Compact;
  LoadTestReport(Compact, "compact.fr3", true);
  EXPECT_EQ(Prepared(Compact),
            "1 text 22.0,21.0,45.5,15.6 \"Summary\"\n"
            "1 text 22.0,41.0,84.5,15.6 \"Compact: True\"\n");
  TReport Full;
  LoadTestReport(Full, "compact.fr3", false);
  EXPECT_EQ(Prepared(Full),
            "1 text 22.0,21.0,45.5,15.6 \"Summary\"\n"
            "1 text 22.0,41.0,91.0,15.6 \"Detail section\"\n"
            "1 line 20.0,60.0,360.0,0.0\n"
            "1 text 22.0,81.0,91.0,15.6 \"Compact: False\"\n");
}

// A table shown through a data-base data set: one band per record, an unset field prints empty; charts of a
// column draw bars from 0 and a step line, scaled from the smallest to the largest value.
TEST(ReportEngine, BoundTableAndChartsGolden) {
  TReport Report;
  TReportTableDataSet Table;
  Table.FieldDefs() = {{"Stage", TReportFieldType::ftString, 10}, {"Minutes", TReportFieldType::ftFloat, 0}};
  Table.CreateDataSet();
  for (const auto& [Stage, Minutes] : std::vector<std::pair<const char*, double>>{{"W", 30}, {"N2", -10}, {"R", 20}}) {
    Table.Append();
    Table.SetField("Stage", std::string(Stage));
    if (Minutes > 0) Table.SetField("Minutes", Minutes);
  }
  Report.AddDBDataSet("Stages").SetDataSet(&Table);
  Report.SetConvertNulls(false);
  TReportPage& Page = *Report.Pages()[1];
  Page.LeftMargin = Page.TopMargin = 0;
  auto Band = std::make_unique<TReportBand>();
  Band->DataSet = "Stages";
  Band->Height = 20;
  auto Memo = std::make_unique<TReportMemo>();
  Memo->Width = 200;
  Memo->Height = 20;
  Memo->Text = "[<Stages.\"Stage\">]:[<Stages.\"Minutes\">]";
  Band->Objects.push_back(std::move(Memo));
  Page.Bands.push_back(std::move(Band));
  auto Summary = std::make_unique<TReportBand>();
  Summary->Kind = TReportBandKind::bkReportSummary;
  for (const TReportChartKind Kind : {TReportChartKind::ckBars, TReportChartKind::ckStepLine}) {
    auto Chart = std::make_unique<TReportChart>();
    Chart->ChartKind = Kind;
    Chart->DataSet = "Stages";
    Chart->YField = "Minutes";
    Chart->Left = Kind == TReportChartKind::ckBars ? 0 : 100;
    Chart->Width = 90;
    Chart->Height = 30;
    Summary->Objects.push_back(std::move(Chart));
  }
  Page.Bands.push_back(std::move(Summary));
  EXPECT_EQ(Prepared(Report),
            "1 text 2.0,1.0,26.0,15.6 \"W:30\"\n"
            "1 text 2.0,21.0,19.5,15.6 \"N2:\"\n"
            "1 text 2.0,41.0,26.0,15.6 \"R:20\"\n"
            "1 frame 0.0,60.0,90.0,30.0\n"
            "1 fill 3.0,60.0,24.0,30.0\n"
            "1 fill 33.0,90.0,24.0,0.0\n"
            "1 fill 63.0,70.0,24.0,20.0\n"
            "1 frame 100.0,60.0,90.0,30.0\n"
            "1 polyline 100.0,60.0,90.0,30.0 6 points\n");
}

// A chart with axes labels its y range at the left and the x values below, inside its rectangle: 0, the middle
// and the top of the counts, and the whole x values that are multiples of the first step whose labels do not
// touch (2 here: 85 .. 100 over 16 bars of 12.5 pixels, labels of up to 19.5 pixels at 7 points).
TEST(ReportEngine, ChartAxesLabelTheValuesWithinTheChart) {
  TReport Report;
  TReportTableDataSet Table;
  Table.FieldDefs() = {{"X", TReportFieldType::ftInteger, 0}, {"Y", TReportFieldType::ftFloat, 0}};
  Table.CreateDataSet();
  for (int X = 85; X <= 100; ++X) {
    Table.Append();
    Table.SetField("X", int32_t{X});
    Table.SetField("Y", static_cast<double>(X == 96 ? 3000 : 40 * (X - 84)));
  }
  Report.AddDBDataSet("Histogram").SetDataSet(&Table);
  TReportPage& Page = *Report.Pages()[1];
  Page.LeftMargin = Page.TopMargin = 0;
  auto Band = std::make_unique<TReportBand>();
  Band->Kind = TReportBandKind::bkReportSummary;
  auto Chart = std::make_unique<TReportChart>();
  Chart->DataSet = "Histogram";
  Chart->XField = "X";
  Chart->YField = "Y";
  Chart->Left = 10;
  Chart->Width = 230;
  Chart->Height = 120;
  Chart->Axes = true;
  Band->Objects.push_back(std::move(Chart));
  Page.Bands.push_back(std::move(Band));
  TFixedReportMeasurer Measurer;
  TPreparedReport Pages;
  std::string Error;
  ASSERT_TRUE(PrepareReport(Report, Measurer, Pages, Error)) << Error;
  std::vector<std::string> Texts;
  const TPreparedItem* Frame = nullptr;
  int32_t Bars = 0;
  for (const TPreparedItem& Item : Pages.Pages()[0].Items) {
    if (Item.Kind == TPreparedKind::pkText) {
      Texts.push_back(Item.Text);
      EXPECT_GE(Item.Rect.Left, 10) << Item.Text;
      EXPECT_LE(Item.Rect.Right(), 240.01) << Item.Text;
      EXPECT_GE(Item.Rect.Top, 0) << Item.Text;
      EXPECT_LE(Item.Rect.Bottom(), 120.01) << Item.Text;
    }
    if (Item.Kind == TPreparedKind::pkFrame) Frame = &Item;
    Bars += Item.Kind == TPreparedKind::pkFill;
  }
  EXPECT_EQ(Texts, (std::vector<std::string>{"3000", "1500", "0", "86", "88", "90", "92", "94", "96", "98", "100"}));
  EXPECT_EQ(Bars, 16);
  ASSERT_NE(Frame, nullptr);
  // The plot leaves room for the y labels at its left and the x labels below it.
  EXPECT_GT(Frame->Rect.Left, 10 + 4 * 6.5 * 7 / 10);
  EXPECT_LT(Frame->Rect.Bottom(), 120 - 7);
}

TEST(ReportEngine, WrapsAtBlanksAndBreaksLongWords) {
  TFixedReportMeasurer Measurer;
  TReportFont Font;  // 6.5 pixels per character
  struct TCase {
    const char* Text;
    double Width;
    bool WordWrap;
    std::vector<std::string> Lines;
  };
  const TCase Cases[] = {
      {"one two three", 60, true, {"one two", "three"}},
      {"one two three", 60, false, {"one two three"}},
      {"abcdefghijkl", 40, true, {"abcdef", "ghijkl"}},
      {"a\nb\r\n\nc", 100, true, {"a", "b", "", "c"}},
      {"", 100, true, {""}},
      {"x", 1, true, {"x"}},
      {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4", 14, true, {"\xC3\xA4\xC3\xB6", "\xC3\xBC\xC3\xA4"}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    EXPECT_EQ(WrapReportText(Measurer, Font, Case.Text, Case.Width, Case.WordWrap), Case.Lines);
  }
}

// Counts the bytes it is asked to measure.
class TCountingMeasurer final : public IReportMeasurer {
 public:
  TReportTextExtent TextExtent(const TReportFont& Font, std::string_view Text) override {
    Bytes += static_cast<int64_t>(Text.size());
    return Fixed.TextExtent(Font, Text);
  }
  double Ascent(const TReportFont& Font) override { return Fixed.Ascent(Font); }

  TFixedReportMeasurer Fixed;
  int64_t Bytes = 0;
};

std::string RandomWords(size_t Size, uint32_t Seed) {
  std::mt19937 Random(Seed);
  std::string Text;
  while (Text.size() < Size) {
    Text.append(1 + Random() % 8, static_cast<char>('a' + Random() % 26));
    Text.push_back(' ');
  }
  return Text;
}

// However the text, font and width, wrapping measures a few times the text (not a line's length times its
// words), and the lines are the greedy ones: each ends after the last word that fits, or, inside a word wider
// than the line, after the last character that fits.
TEST(ReportEngine, WrappingMeasuresAFewTimesTheText) {
  struct TCase {
    const char* Why;
    std::string Text;
    int32_t FontHeight;  // 0.5 pixels a character per pixel of height
    double Width;
  };
  const TCase Cases[] = {
      {"words at the smallest font", RandomWords(20000, 1), 1, 700},
      {"one word at the smallest font", std::string(20000, 'x'), 1, 700},
      {"short words, then a long word", RandomWords(600, 2) + std::string(20000, 'y') + " z", 1, 700},
      {"words at 10 points", RandomWords(20000, 3), 13, 200},
      {"wide characters", RandomWords(2000, 4) + "\xC3\xA4\xC3\xB6\xC3\xBC" + RandomWords(2000, 5), 13, 100},
      {"narrower than a character", RandomWords(2000, 6), 13, 0.5},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Why);
    TReportFont Font;
    Font.Height = Case.FontHeight;
    TCountingMeasurer Measurer;
    std::vector<double> Widths;
    const auto Lines = WrapReportText(Measurer, Font, Case.Text, Case.Width, true, &Widths);
    EXPECT_LE(Measurer.Bytes, 8 * static_cast<int64_t>(Case.Text.size()));
    ASSERT_EQ(Widths.size(), Lines.size());
    TFixedReportMeasurer Fixed;
    const auto WidthOf = [&](std::string_view Text) { return Fixed.TextExtent(Font, Text).Width; };
    std::string_view Rest = Case.Text;
    for (size_t I = 0; I < Lines.size(); ++I) {
      SCOPED_TRACE(I);
      const std::string& Line = Lines[I];
      ASSERT_EQ(Rest.substr(0, Line.size()), Line);
      EXPECT_DOUBLE_EQ(Widths[I], WidthOf(Line));
      const size_t First = Line.empty() ? 0 : (Line[0] & 0xC0) == 0xC0 ? 2 : 1;
      if (Line.size() > First) {
        EXPECT_LE(Widths[I], Case.Width);
      }
      const std::string_view After = Rest.substr(Line.size());
      const size_t Next = After.find_first_not_of(' ');
      if (Next == std::string_view::npos) break;
      if (Next > 0) {
        // Broken at a blank: the next word would not have fitted.
        const size_t WordEnd = std::min(Rest.size(), Rest.find(' ', Line.size() + Next));
        EXPECT_GT(WidthOf(Rest.substr(0, WordEnd)), Case.Width);
      } else {
        // Broken inside a word: no blank in the line, and one more character would not have fitted.
        EXPECT_EQ(Line.find(' '), std::string::npos);
        EXPECT_GT(WidthOf(Rest.substr(0, Line.size() + ((After[0] & 0xC0) == 0xC0 ? 2 : 1))), Case.Width);
      }
      Rest.remove_prefix(Line.size() + Next);
      ASSERT_LT(I + 1, Lines.size()) << "text left over";
    }
  }
}

// A report of one memo in its title band, on an A4 page of PageHeight pixels.
void AddTitleMemo(TReport& Report, std::unique_ptr<TReportMemo> Memo, double PageHeight = 1122.5) {
  auto Band = std::make_unique<TReportBand>();
  Band->Kind = TReportBandKind::bkReportTitle;
  Band->Objects.push_back(std::move(Memo));
  Report.Pages()[1]->Height = PageHeight;
  Report.Pages()[1]->Bands.push_back(std::move(Band));
}

// Text of Size bytes: letters without a blank, each followed by Break when it is given.
std::string LettersText(size_t Size, const char* Break = "") {
  std::string Text;
  while (Text.size() < Size) Text += std::string(1, static_cast<char>('a' + Text.size() % 26)) + Break;
  return Text;
}

// A memo holding a million characters is wrapped only as far as the page shows it (67 lines of 15.6 pixels), and
// the limit of printed objects stops it while it is laid out: the measurer sees a few bytes a drawn line, not the
// text.
TEST(ReportEngine, LongMemoIsLaidOutOnlyAsFarAsThePageShowsIt) {
  struct TCase {
    const char* Why;
    bool Stretch;
    bool WordWrap;
    const char* Break;
    int64_t MaxItems;
    size_t Texts;  // text primitives printed
    const char* Error;
  };
  const TCase Cases[] = {
      {"stretching, 5 pixels wide: a line a character", true, true, "", MaxPreparedItems, 67, ""},
      {"stretching, unwrapped lines", true, false, "\n", MaxPreparedItems, 67, ""},
      {"of fixed height", false, true, "", MaxPreparedItems, 1, ""},
      {"more lines on the page than objects allowed", true, true, "", 40, 0,
       "The report has more than 40 printed objects"},
  };
  const size_t Size = 1000000;
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Why);
    TReport Report;
    auto Memo = std::make_unique<TReportMemo>();
    Memo->Width = 5;
    Memo->Height = 20;
    Memo->Stretch = Case.Stretch;
    Memo->WordWrap = Case.WordWrap;
    Memo->Text = LettersText(Size, Case.Break);
    AddTitleMemo(Report, std::move(Memo));
    TCountingMeasurer Measurer;
    TPreparedReport Pages;
    std::string Error;
    const bool Done = PrepareReport(Report, Measurer, Pages, Error, Case.MaxItems);
    EXPECT_EQ(Error, Case.Error);
    EXPECT_EQ(Done, Error.empty());
    ASSERT_EQ(Pages.PageCount(), 1);
    EXPECT_EQ(Pages.Pages()[0].Items.size(), Case.Texts);
    EXPECT_LT(Measurer.Bytes, 1000);
  }
}

// A memo whose every line is laid out (its width is that of the widest line; a page tall enough for all) is
// stopped by the progress function while it is being wrapped, not once it is.
TEST(ReportEngine, ProgressStopsTheWrappingOfALongMemo) {
  struct TCase {
    const char* Why;
    bool AutoSize;
    const char* Break;
    double PageHeight;
  };
  const TCase Cases[] = {
      {"autosized, a line a character", true, "\n", 1122.5},
      {"stretching, 5 pixels wide, on a page for every line", false, "", 1e7},
  };
  const size_t Size = size_t{512} * 1024;
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Why);
    TReport Report;
    auto Memo = std::make_unique<TReportMemo>();
    Memo->Width = 5;
    Memo->Stretch = !Case.AutoSize;
    Memo->AutoSize = Case.AutoSize;
    Memo->Text = LettersText(Size, Case.Break);
    AddTitleMemo(Report, std::move(Memo), Case.PageHeight);
    TCountingMeasurer Measurer;
    TPreparedReport Pages;
    std::string Error;
    int32_t Calls = 0;
    // The first call comes before the text is laid out; the user cancels then.
    EXPECT_FALSE(PrepareReport(Report, Measurer, Pages, Error, MaxPreparedItems,
                               [&Calls](int64_t, int64_t) { return ++Calls < 2; }));
    EXPECT_EQ(Error, ReportPreparationCancelled);
    EXPECT_EQ(Calls, 2);
    // Asked again once ReportProgressEvery kilobytes were wrapped (each character is measured at most twice).
    EXPECT_LE(Measurer.Bytes, 2 * (ReportProgressEvery + 1) * 1024);
  }
}

// Templates that would run for minutes or hours stop whenever the progress function says so, never more than
// ReportProgressEvery units of work after it was last asked.
TEST(ReportEngine, ProgressStopsHostileTemplates) {
  const auto Bands = [](int Count, const std::string& Band) {
    std::string Text = "<QVReport version=\"1\"><Page name=\"P\">";
    for (int I = 0; I < Count; ++I) {
      std::string One = Band;
      One.replace(One.find('#'), 1, std::to_string(I));
      Text += One;
    }
    return Text + "</Page></QVReport>";
  };
  struct TCase {
    const char* Why;
    std::string Template;
    int64_t Total;
    int64_t MostRowsBetweenCalls;
  };
  const std::string LongText(size_t{200} * 1024, 'x');
  const TCase Cases[] = {
      {"1,000 bands of 1,000,000 empty rows",
       Bands(1000, "<Band kind=\"MasterData\" name=\"B#\" rowCount=\"1000000\"/>"), 1000000001, 64},
      {"a group header over 1,000,000 rows",
       Bands(1,
             "<Band kind=\"GroupHeader\" name=\"G#\" condition=\"1\"/><Band kind=\"MasterData\" name=\"D\" "
             "rowCount=\"1000000\"/>"),
       1000001, 64},
      {"hidden rows", Bands(1, "<Band kind=\"MasterData\" name=\"B#\" rowCount=\"1000000\" visible=\"1 = 2\"/>"),
       1000001, 64},
      {"a page a row", Bands(1, "<Band kind=\"MasterData\" name=\"B#\" rowCount=\"1000000\" height=\"5000\"/>"),
       1000001, 64},
      {"200 KB of text a row",
       Bands(1, "<Band kind=\"MasterData\" name=\"B#\" rowCount=\"1000\"><Memo name=\"M\" width=\"100\" text=\"" +
                    LongText + "\"/></Band>"),
       1001, 1},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Why);
    TReport Report;
    std::string Error;
    ASSERT_TRUE(LoadReportTemplate(Report, Case.Template, Error)) << Error;
    TFixedReportMeasurer Measurer;
    TPreparedReport Pages;
    std::vector<int64_t> Done;
    const auto Progress = [&](int64_t Steps, int64_t Total) {
      EXPECT_EQ(Total, Case.Total);
      Done.push_back(Steps);
      return Done.size() < 3;
    };
    EXPECT_FALSE(PrepareReport(Report, Measurer, Pages, Error, MaxPreparedItems, Progress));
    EXPECT_EQ(Error, ReportPreparationCancelled);
    ASSERT_EQ(Done.size(), 3U);
    EXPECT_LE(Done[2], 3 * Case.MostRowsBetweenCalls);
  }
}

// Progress counts every row and every page, up to the total known before the first band printed.
TEST(ReportEngine, ProgressCountsRowsAndPagesToTheTotal) {
  TReport Report;
  LoadTestReport(Report, "three-rows.fr3");
  std::vector<TRow> Rows(1000, TRow{"Row", 1, "A"});
  FillRows(Report, Rows);
  TFixedReportMeasurer Measurer;
  TPreparedReport Pages;
  std::string Error;
  std::vector<int64_t> Done;
  ASSERT_TRUE(PrepareReport(Report, Measurer, Pages, Error, MaxPreparedItems, [&](int64_t Steps, int64_t Total) {
    EXPECT_EQ(Total, 1001);
    EXPECT_TRUE(Done.empty() || Steps >= Done.back());
    Done.push_back(Steps);
    return true;
  })) << Error;
  ASSERT_GE(Done.size(), 1000U / ReportProgressEvery);
  EXPECT_EQ(Done.back(), 1001);
}

// The hook runs before the band is measured: a picture given an image that way grows its band.
TEST(ReportEngine, BeforePrintHookPictureStretchesItsBand) {
  TReport Report;
  TReportPage& Page = *Report.Pages()[1];
  auto Band = std::make_unique<TReportBand>();
  Band->Kind = TReportBandKind::bkReportTitle;
  Band->Height = 10;
  auto Picture = std::make_unique<TReportPicture>();
  Picture->SetName("Hypnogram");
  Picture->TagStr = "hypnogram";
  Picture->AutoSize = true;
  Band->Objects.push_back(std::move(Picture));
  Page.Bands.push_back(std::move(Band));
  auto After = std::make_unique<TReportBand>();
  After->Kind = TReportBandKind::bkReportSummary;
  After->Height = 10;
  auto Memo = std::make_unique<TReportMemo>();
  Memo->Text = "after";
  Memo->Width = 100;
  Memo->Height = 10;
  After->Objects.push_back(std::move(Memo));
  Page.Bands.push_back(std::move(After));

  reporttest::TPngParts Png;
  Png.Width = 120;
  Png.Height = 80;
  std::string Error;
  auto Image = TReportPngImage::FromBytes(Png.Bytes(), Error);
  ASSERT_NE(Image, nullptr) << Error;
  Report.SetOnBeforePrint([&Image](TReportObject& Object) {
    if (auto* P = dynamic_cast<TReportPicture*>(&Object); P != nullptr && P->TagStr == "hypnogram") P->Image = Image;
  });
  EXPECT_EQ(Prepared(Report),
            "1 image 37.8,37.8,120.0,80.0\n"
            "1 text 39.8,118.8,32.5,15.6 \"after\"\n");
}

TEST(ReportEngine, PreparationStopsPastTheLastPageAllowed) {
  TReport Report;
  auto Band = std::make_unique<TReportBand>();
  Band->Kind = TReportBandKind::bkMasterData;
  Band->Height = 2000;  // taller than the page: cut once per row, a page each
  Band->RowCount = MaxPreparedPages + 5;
  Report.Pages()[1]->Bands.push_back(std::move(Band));
  TFixedReportMeasurer Measurer;
  TPreparedReport Pages;
  std::string Error;
  EXPECT_FALSE(PrepareReport(Report, Measurer, Pages, Error));
  EXPECT_EQ(Error, "The report has more than 10000 pages");
  EXPECT_EQ(Pages.PageCount(), MaxPreparedPages);
}

// Bands of no height add primitives without adding pages: their number is limited too.
TEST(ReportEngine, PreparationStopsPastTheLastPrimitiveAllowed) {
  TReport Report;
  auto Band = std::make_unique<TReportBand>();
  Band->RowCount = 1000000;
  auto Memo = std::make_unique<TReportMemo>();
  Memo->Text = "x";
  Band->Objects.push_back(std::move(Memo));
  Report.Pages()[1]->Bands.push_back(std::move(Band));
  TFixedReportMeasurer Measurer;
  TPreparedReport Pages;
  std::string Error;
  EXPECT_FALSE(PrepareReport(Report, Measurer, Pages, Error, 1000));
  EXPECT_EQ(Error, "The report has more than 1000 printed objects");
  EXPECT_EQ(Pages.Pages().at(0).Items.size(), 1000u);
}

TEST(ReportEngine, ErrorsNameTheObject) {
  struct TCase {
    const char* DataSet;
    const char* Text;
    const char* Error;
  };
  const TCase Cases[] = {
      {"", "[1 +]", "Memo1: Missing operand"},
      {"Nowhere", "x", "The band \"Data1\" names the unknown data set \"Nowhere\""},
      {"", "[<NoSuchVariable>]", "Memo1: Unknown variable \"NoSuchVariable\""},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    TReport Report;
    auto Band = std::make_unique<TReportBand>();
    Band->SetName("Data1");
    Band->DataSet = Case.DataSet;
    Band->RowCount = 1;
    Band->Height = 20;
    auto Memo = std::make_unique<TReportMemo>();
    Memo->SetName("Memo1");
    Memo->Text = Case.Text;
    Band->Objects.push_back(std::move(Memo));
    Report.Pages()[1]->Bands.push_back(std::move(Band));
    TFixedReportMeasurer Measurer;
    TPreparedReport Pages;
    std::string Error;
    EXPECT_FALSE(PrepareReport(Report, Measurer, Pages, Error));
    EXPECT_EQ(Error.rfind(Case.Error, 0), 0u) << Error;
  }
}

}  // namespace
}  // namespace quorvel
