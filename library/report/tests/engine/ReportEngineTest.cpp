// The band engine: page-layout goldens of the test templates under fixed metrics (page, kind, rectangle, text),
// the word wrap, the before-print hook that makes a band grow, and the limits that keep preparation finite.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReportTestSupport.h"
#include "report/engine/ReportEngine.h"

namespace quorvel {
namespace {

using reporttest::FillRows;
using reporttest::LoadTestReport;
using reporttest::ThreeRows;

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

  // A 1 x 1 PNG header claiming 120 x 80 pixels is enough for the layout.
  std::string Png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x78\0\0\0\x50\x08\x06\0\0\0", 29);
  Png.append(8, '\0');
  std::string Error;
  auto Image = TReportPngImage::FromBytes(Png, Error);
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
