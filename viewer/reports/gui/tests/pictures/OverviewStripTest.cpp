// The overview strip over recordings written to disk: scale texts, rows from the data's range or a given scale
// (held inside the row with Limit), the decade ruler of logarithmic rows, rows of unusable definitions dropped,
// which recordings and signals the generator's overview step takes, and the span of a picture without annotations.
#include "viewer/reports/gui/pictures/SampledSignalsBitmapReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edf-builder/EdfBuilder.h"
#include "foundation/gui/graphics/Canvas.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/TempFolder.h"
#include "viewer/reports/gui/pictures/CustomEDFplusAnalysisBitmapReportContainer.h"
#include "viewer/reports/gui/pictures/ReportPictures.h"

namespace quorvel {
namespace {

using testsupport::EdfBuilder;
using testsupport::EdfSignal;
using testsupport::TTempFolder;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

class TFixedOverviewMetrics final : public ITextMeasurer {
 public:
  TSize TextExtent(const TFont&, std::string_view Text) override { return {static_cast<int32_t>(7 * Text.size()), 13}; }
  int32_t Ascent(const TFont&) override { return 10; }
};

// A 1-Hz recording of Seconds seconds from 2024-01-01 22:00:00 with the given signals (and an annotation signal).
void WriteRecording(const std::string& Path, const std::vector<EdfSignal>& Signals, int Seconds = 100) {
  EdfBuilder B;
  B.Format(testsupport::EdfFormat::EdfPlusC).Start(2024, 1, 1, 22, 0, 0).RecordDuration(1).Records(Seconds);
  for (const EdfSignal& S : Signals) B.AddSignal(S);
  B.AddAnnotationSignal();
  B.WriteTo(Path);
}

EdfSignal Ramp(const std::string& Label) {
  return EdfSignal(Label).Dimension("%").Physical(0, 1000).Digital(0, 10000).SamplesPerRecord(1).Values(
      [](double T) { return T; });
}

class OverviewStripTest : public ::testing::Test {
 protected:
  void SetUp() override { SetTextMeasurer(&FMetrics); }
  void TearDown() override { SetTextMeasurer(nullptr); }

  int32_t Open(const std::string& Path) {
    const int32_t Index = Files.Add(Path, false, true, false);
    EXPECT_GE(Index, 0) << Path;
    return Index;
  }
  IHPDateTime At(double Seconds) { return THPDateTime::CreateOffset(Files.GetStartTime(), Seconds); }
  // The strip drawn over [0, 100) s: caption column 30, a drawing area of 100 columns and 5 free ones.
  void DrawStrip(TSampledSignalsBitmapReport& Strip, int32_t Height) {
    Strip.SetStartDateTime(At(0));
    Strip.SetEndDateTime(At(100));
    Strip.CaptionWidth = 30;
    Strip.SetSize(30 + 1 + 100 + 5, Height);
    ASSERT_TRUE(Strip.Draw());
  }
  // The rows of column X holding Rgb.
  static std::vector<int32_t> RowsOf(TSampledSignalsBitmapReport& Strip, int32_t X, uint32_t Rgb) {
    std::vector<int32_t> Rows;
    for (int32_t Y = 0; Y < Strip.Bitmap().Height(); ++Y)
      if (Strip.Bitmap().Pixel(X, Y) == Rgb) Rows.push_back(Y);
    return Rows;
  }

  TTempFolder Folder;
  TEDFFilesList Files;
  TFixedOverviewMetrics FMetrics;
};

TEST(OverviewScaleTexts, FourSignificantDigitsInTheEnglishFormat) {
  struct TCase {
    bool Given;
    bool Auto;
    bool Labels;
    double Maximum;
    double Minimum;
    const char* Upper;
    const char* Lower;
  };
  const TCase Cases[] = {
      {true, false, true, 1234.56, 0.0123449, "1235 %", "0.01234 %"},
      {false, true, true, 99.995, -2.5, "100 %", "-2.5 %"},
      {false, true, true, 1234500, -0.000123456, "1235000 %", "-0.0001235 %"},
      {true, false, false, 10, 0, "", ""},
      {false, false, true, 10, 0, "", ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Upper);
    TSampledSignalsBitmapReportItem Item;
    Item.SetDimension("%");
    Item.ScaleGiven = C.Given;
    Item.AutoRange = C.Auto;
    Item.ShowScaleLabels = C.Labels;
    Item.Maximum = C.Maximum;
    Item.Minimum = C.Minimum;
    EXPECT_EQ(Item.UpperScaleText(), C.Upper);
    EXPECT_EQ(Item.LowerScaleText(), C.Lower);
  }
  TSampledSignalsBitmapReportItem Item;
  Item.AutoRange = true;
  Item.SetScale("mmHg", 50, 10);
  EXPECT_TRUE(Item.ScaleGiven);
  EXPECT_FALSE(Item.AutoRange);
  EXPECT_EQ(Item.UpperScaleText(), "50 mmHg");
}

TEST_F(OverviewStripTest, RowsFromTheDataRangeAndFromAGivenScaleHeldInsideTheRow) {
  WriteRecording(Folder / "o.edf", {Ramp("SpO2"), Ramp("Pulse")});
  Open(Folder / "o.edf");
  TSampledSignalsBitmapReport Strip;
  Strip.SetFilesList(&Files);
  Strip.Item(Strip.AddSignal("SpO2", "0:(0)", clBlack, "")).AutoRange = true;
  Strip.Item(0).SetDimension("%");
  // The ramp rises from 0 to 99; this row shows 0 to 50 and holds higher values two pixels inside its top.
  const int32_t Held = Strip.AddSignal("Pulse", "0:(1)", RGB(0, 0, 255), "");
  Strip.Item(Held).SetScale("%", 50, 0);
  Strip.Item(Held).Limit = true;
  Strip.AddSignal("Gone", "5:(0)", clBlack, "");
  DrawStrip(Strip, 200);
  ASSERT_EQ(Strip.Count(), 2) << "the definition of a file that is not open is dropped";
  EXPECT_DOUBLE_EQ(Strip.Item(0).Minimum, 0);
  EXPECT_DOUBLE_EQ(Strip.Item(0).Maximum, 99);
  EXPECT_EQ(Strip.Item(0).UpperScaleText(), "99 %");
  EXPECT_EQ(Strip.Item(0).Rect.Top, 0);
  EXPECT_EQ(Strip.Item(1).Rect.Top, 100);
  EXPECT_EQ(Strip.Item(1).Rect.Left, 31);

  // Row 0: 100 pixels for 99 units; the sample at second 49 lies on column 31 + 49 * 100 / 99 at row
  // 100 - 49 * 100 / 99.
  const std::vector<int32_t> Mid = RowsOf(Strip, 31 + 49, kBlack);
  ASSERT_FALSE(Mid.empty());
  EXPECT_GE(Mid.front(), 48);
  EXPECT_LE(Mid.back(), 52);
  // Row 1: 2 pixels a unit; 25 % at row 150, everything from 50 % on held at row 102.
  const uint32_t Blue = 0x0000FF;
  const std::vector<int32_t> Quarter = RowsOf(Strip, 31 + 25, Blue);
  ASSERT_FALSE(Quarter.empty());
  EXPECT_GE(Quarter.front(), 148);
  EXPECT_LE(Quarter.back(), 152);
  EXPECT_EQ(RowsOf(Strip, 31 + 80, Blue), std::vector<int32_t>{102});
  for (int32_t X = 31; X < 131; ++X) {
    for (const int32_t Y : {100, 101})
      EXPECT_EQ(Strip.Bitmap().Pixel(X, Y), kWhite) << "the lower row's trace stays off its top rows, " << X;
  }
  // The upper scale text is right-aligned before the caption line ("99 %" is 28 pixels wide).
  bool Text = false;
  for (int32_t X = 30 - 4 - 28; X < 30 - 4; ++X)
    for (int32_t Y = 0; Y < 13; ++Y) Text = Text || Strip.Bitmap().Pixel(X, Y) != kWhite;
  EXPECT_TRUE(Text);
}

TEST_F(OverviewStripTest, CaptionColumnMeasuredWithTheDataRangeAndRowTextsKeptApart) {
  WriteRecording(Folder / "o.edf", {Ramp("SpO2"), Ramp("Pulse")});
  Open(Folder / "o.edf");
  TSampledSignalsBitmapReport Strip;
  Strip.SetFilesList(&Files);
  for (const char* Definition : {"0:(0)", "0:(1)"}) {
    const int32_t Row = Strip.AddSignal("S", Definition, clBlack, "");
    Strip.Item(Row).AutoRange = true;
    Strip.Item(Row).SetDimension("%");
  }
  Strip.AddSignal("A label far too long", "5:(0)", clBlack, "");
  Strip.SetStartDateTime(At(0));
  Strip.SetEndDateTime(At(100));
  // The container asks before drawing: the widest text is the data's "99 %" (28), not "0 %" of the range before
  // reading, nor the label of the row that cannot be drawn; 20 for the (empty) caption and 4 of margin.
  EXPECT_EQ(Strip.GetCaptionWidth(), 20 + 28 + 4);
  EXPECT_EQ(Strip.Count(), 2);
  EXPECT_EQ(Strip.Item(0).UpperScaleText(), "99 %");

  DrawStrip(Strip, 200);
  // Rows of 100 pixels, texts of 13: row 0's "0 %" ends 3 pixels above the rows' border and row 1's "99 %"
  // starts 3 pixels below it, so a white band parts them in the caption column.
  for (int32_t Y = 97; Y < 103; ++Y)
    for (int32_t X = 0; X < 30 - 4; ++X) EXPECT_EQ(Strip.Bitmap().Pixel(X, Y), kWhite) << X << "," << Y;
  bool Lower = false;
  bool Upper = false;
  for (int32_t X = 0; X < 30 - 4; ++X) {
    for (int32_t Y = 84; Y < 97; ++Y) Lower = Lower || Strip.Bitmap().Pixel(X, Y) != kWhite;
    for (int32_t Y = 103; Y < 116; ++Y) Upper = Upper || Strip.Bitmap().Pixel(X, Y) != kWhite;
  }
  EXPECT_TRUE(Lower) << "row 0's lower scale text";
  EXPECT_TRUE(Upper) << "row 1's upper scale text";
}

TEST_F(OverviewStripTest, LogarithmicRowsGetADecadeRuler) {
  WriteRecording(Folder / "o.edf", {Ramp("SpO2")});
  Open(Folder / "o.edf");
  TSampledSignalsBitmapReport Strip;
  Strip.SetFilesList(&Files);
  const int32_t I = Strip.AddSignal("SpO2", "0:(0)", clBlack, "");
  Strip.Item(I).SetScale("%", 100, 1);
  Strip.Item(I).Log = true;
  Strip.Item(I).ShowScaleLabels = false;
  Strip.Item(I).Label.clear();
  DrawStrip(Strip, 64);
  // Two decades over 64 rows: 32 pixels a decade; 10 % at row 32, 1 % at the bottom.
  EXPECT_DOUBLE_EQ(Strip.Item(0).PixelsPerUnit, 32);
  EXPECT_EQ(Strip.Item(0).YOffset, 64);
  const std::vector<int32_t> Ten = RowsOf(Strip, 31 + 10, kBlack);
  ASSERT_FALSE(Ten.empty());
  EXPECT_NEAR(Ten.front(), 32, 2);
  // Grey from row 0 to 31, white from 32 to 47, grey from 48 to 55 ...: at x 8 (no caption, no texts).
  EXPECT_EQ(Strip.Bitmap().Pixel(8, 10), 0x808080u);
  EXPECT_EQ(Strip.Bitmap().Pixel(8, 40), kWhite);
  EXPECT_EQ(Strip.Bitmap().Pixel(8, 50), 0x808080u);
}

TEST_F(OverviewStripTest, TheGeneratorTakesTheSignalsOfTheRecordingsInTheOverviewFolder) {
  const std::string Overview = Folder.MakeFolder("overview");
  WriteRecording(Folder / "night.edf", {Ramp("EEG")});
  WriteRecording(Overview + "/night_overview.edf",
                 {Ramp("SpO2").Reserved("Scale: 80, 100, %, , Limit"), Ramp("Pulse"),
                  Ramp("Position").Reserved("Scale: 5, 1"), Ramp("Flow").Reserved("Scale: 0.5, 10, %, Log")});
  Open(Folder / "night.edf");
  Open(Overview + "/night_overview.edf");
  TReportPictures Pictures;
  Pictures.SetFilesList(&Files);
  {
    TCustomEDFplusAnalysisBitmapReportContainer Container;
    EXPECT_EQ(Pictures.AddOverviewStrip(Container), nullptr) << "no overview folder";
  }
  Pictures.SetOverviewFolder(Overview);
  TCustomEDFplusAnalysisBitmapReportContainer Container;
  TSampledSignalsBitmapReport* Strip = Pictures.AddOverviewStrip(Container);
  ASSERT_NE(Strip, nullptr);
  EXPECT_EQ(Strip->Caption(), "Overview");
  struct TRow {
    std::string Label;
    std::string Definition;
    bool Given;
    bool Log;
    bool Limit;
  };
  const std::vector<TRow> Expected = {{"SpO2", "1:(0)", true, false, true},
                                      {"Pulse", "1:(1)", false, false, false},
                                      {"Position", "1:(2)", false, false, false},
                                      {"Flow", "1:(3)", true, true, false}};
  ASSERT_EQ(Strip->Count(), 4);
  for (int32_t I = 0; I < 4; ++I) {
    const TRow& R = Expected[static_cast<size_t>(I)];
    SCOPED_TRACE(R.Label);
    TSampledSignalsBitmapReportItem& Item = Strip->Item(I);
    EXPECT_EQ(Item.Label, R.Label);
    EXPECT_EQ(Item.Definition, R.Definition);
    EXPECT_EQ(Item.ScaleGiven, R.Given);
    EXPECT_EQ(Item.AutoRange, !R.Given);
    EXPECT_EQ(Item.Log, R.Log);
    EXPECT_EQ(Item.Limit, R.Limit);
  }
  EXPECT_DOUBLE_EQ(Strip->Item(0).Minimum, 80);
  EXPECT_DOUBLE_EQ(Strip->Item(0).Maximum, 100);

  // Without an annotation file a picture holds the overview and the time axis over the recordings' span.
  for (const char* Name : {"Picture_AnalysisPeriodOverview", "Picture_WholeRecordingHypnogram"}) {
    SCOPED_TRACE(Name);
    TCustomEDFplusAnalysisBitmapReportContainer Picture;
    ASSERT_TRUE(Pictures.ComposeNamedPicture(Name, 250, Picture));
    ASSERT_TRUE(Picture.StartDateTime() && Picture.EndDateTime());
    EXPECT_DOUBLE_EQ(static_cast<double>(Picture.StartDateTime()->SecondsSince(Files.GetStartTime())), 0);
    EXPECT_DOUBLE_EQ(static_cast<double>(Picture.EndDateTime()->SecondsSince(Files.GetStartTime())), 100);
  }
  TCustomEDFplusAnalysisBitmapReportContainer Picture;
  ASSERT_TRUE(Pictures.ComposeNamedPicture("Picture_AnalysisPeriodOverview", 250, Picture));
  ASSERT_EQ(Picture.Count(), 2);
  EXPECT_EQ(Picture.Strip(0).Caption(), "Overview");
  ASSERT_TRUE(Picture.Draw());
  EXPECT_EQ(Picture.Bitmap().Width(), 1000);

  // A folder holding only recordings without ordinary signals gives no strip.
  TEDFFilesList Empty;
  const std::string Bare = Folder.MakeFolder("bare");
  WriteRecording(Bare + "/x_overview.edf", {});
  ASSERT_GE(Empty.Add(Bare + "/x_overview.edf", false, true, false), 0);
  Pictures.SetFilesList(&Empty);
  Pictures.SetOverviewFolder(Bare);
  TCustomEDFplusAnalysisBitmapReportContainer None;
  EXPECT_EQ(Pictures.AddOverviewStrip(None), nullptr);
}

}  // namespace
}  // namespace quorvel
