// The strips and their container drawn with fixed text metrics: event bars in their rows and colours, CPAP steps,
// an empty period, the time axis, and the container's sharing of height and caption column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ReportsTestSupport.h"
#include "pictures/HypnogramReadBack.h"
#include "foundation/gui/graphics/Canvas.h"
#include "viewer/reports/gui/pictures/CustomEDFplusAnalysisBitmapReportContainer.h"
#include "viewer/reports/gui/pictures/EDFplusAnalysisBitmapReport.h"
#include "viewer/reports/gui/pictures/EDFplusHypnogramBitmapReport.h"
#include "viewer/reports/gui/pictures/ReportPictures.h"

namespace quorvel {
namespace {

using reportstest::TAnnotationFile;

// Every text is 7 pixels a character wide and 13 high.
class TFixedPictureMeasurer final : public ITextMeasurer {
 public:
  TSize TextExtent(const TFont&, std::string_view Text) override { return {static_cast<int32_t>(7 * Text.size()), 13}; }
  int32_t Ascent(const TFont&) override { return 10; }
};

class PictureStripsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetTextMeasurer(&FMeasurer); }
  void TearDown() override { SetTextMeasurer(nullptr); }

  IHPDateTime At(long double Seconds) {
    return THPDateTime::CreateOffset(Night.File.Annotations().StartDateTime(), Seconds);
  }
  // The container's pixel as 0xRRGGBB.
  static uint32_t Pixel(const TCustomEDFplusAnalysisBitmapReportContainer& C, int32_t X, int32_t Y) {
    return C.Bitmap().Pixel(X, Y);
  }

  TAnnotationFile Night{100};
  TFixedPictureMeasurer FMeasurer;
};

constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kGreen = 0x008000;
constexpr uint32_t kPurple = 0x800080;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

TEST_F(PictureStripsTest, EventRowsDrawTheirBarsInTheirColours) {
  // The texts as the standard writes them, and as other programs write them: the rows draw what the report counts.
  const std::vector<std::vector<std::string>> Spellings = {
      {"Obstructive apnea", "Hypopnea", "Limb movement", "Supine"},
      {"OBSTRUCTIVE APNEA", "hypopnea", "limb movement +arousal", "supine"}};
  for (const std::vector<std::string>& Texts : Spellings) {
    SCOPED_TRACE(Texts[0]);
    TAnnotationFile File{100};
    File.Add(100, 20, Texts[0]);
    File.Add(100, 20, Texts[1]);  // no row of its own
    File.Add(300, 0.2, Texts[2]);
    File.Add(500, 50, Texts[3]);
    TCustomEDFplusAnalysisBitmapReportContainer Container;
    Container.SetStartDateTime(At(0));
    Container.SetEndDateTime(At(1000));
    auto Strip = std::make_unique<TFilteredAnnotationsBitmapReport>();
    Strip->SetCaption("Events");
    Strip->SetAnnotationList(&File.File.Annotations());
    // The rows as the report's pictures add them.
    for (const TEventRowKind Kind :
         {TEventRowKind::ObstructiveApnea, TEventRowKind::LimbMovement, TEventRowKind::PositionSupine})
      TReportPictures::AddEventRow(*Strip, Kind);
    Container.Add(std::move(Strip));
    // Caption column: 13 x 1.5 = 20, the widest row caption 105, the margin 4; then 1000 columns for 1000 s.
    Container.SetWidth(129 + 1 + 1000 + 1 + 5);
    Container.SetHeight(0);
    ASSERT_TRUE(Container.Draw());
    ASSERT_EQ(Container.Height(), 42) << "the caption's width decides the height";
    EXPECT_EQ(Pixel(Container, 129, 20), kBlack) << "the caption column's line";
    // Rows of 14 pixels; a row's bar runs from its text top + 9 up by 7 pixels.
    const struct {
      int32_t Row;
      int32_t First;
      int32_t Last;
      uint32_t Colour;
    } Bars[] = {{0, 230, 250, kBlue}, {1, 430, 430, kGreen}, {2, 630, 680, kPurple}};
    for (const auto& Bar : Bars) {
      SCOPED_TRACE(Bar.Row);
      const int32_t Top = 1 + 14 * Bar.Row;
      for (const int32_t Y : {Top + 3, Top + 9}) {
        EXPECT_EQ(Pixel(Container, Bar.First, Y), Bar.Colour);
        EXPECT_EQ(Pixel(Container, Bar.Last, Y), Bar.Colour);
        EXPECT_EQ(Pixel(Container, Bar.First - 1, Y), kWhite);
        EXPECT_EQ(Pixel(Container, Bar.Last + 1, Y), kWhite);
      }
      EXPECT_EQ(Pixel(Container, Bar.First, Top + 10), kWhite);
      EXPECT_EQ(Pixel(Container, Bar.First, Top + 1), kWhite);
    }
  }
}

TEST_F(PictureStripsTest, CPAPStepsFollowThePressures) {
  Night.Add(100, 0, "CPAP 4cm H2O");
  Night.Add(400, 0, "CPAP 10cm H2O");
  Night.Add(700, 0, "CPAP OFF");
  Night.Add(800, 0, "CPAP 16cm H2O");
  TCustomEDFplusAnalysisBitmapReportContainer Container;
  Container.SetStartDateTime(At(0));
  Container.SetEndDateTime(At(1000));
  auto Strip = std::make_unique<TCPAPpressureBitmapReport>();
  Strip->SetCaption("CPAP");
  Strip->SetAnnotationList(&Night.File.Annotations());
  Strip->SetFixedHeight(113);
  Container.Add(std::move(Strip));
  // Caption column 20: the drawing area starts at 21 and has 1000 columns.
  Container.SetWidth(21 + 1000 + 1 + 5);
  Container.SetHeight(113);
  ASSERT_TRUE(Container.Draw());
  // 0 cm at row 100, 5 pixels a cm: 4 cm at 80, 10 cm at 50, 16 cm at 20.
  EXPECT_EQ(Pixel(Container, 250, 80), kBlack);
  EXPECT_EQ(Pixel(Container, 421, 65), kBlack) << "the step up at 400 s";
  EXPECT_EQ(Pixel(Container, 600, 50), kBlack);
  EXPECT_EQ(Pixel(Container, 760, 50), 0xFFFFFFu) << "nothing between off and the next pressure";
  EXPECT_EQ(Pixel(Container, 900, 20), kBlack) << "the last pressure runs to the end";
  EXPECT_EQ(Pixel(Container, 50, 20), 0xA0A0A0u) << "the 16 cm grid line";
  EXPECT_EQ(Pixel(Container, 50, 81), kWhite);
}

TEST_F(PictureStripsTest, AnEmptyPeriodDrawsOnlyTheBase) {
  Night.Add(100, 20, "Obstructive apnea");
  Night.Add(100, 0, "CPAP 4cm H2O");
  for (const bool Reversed : {false, true}) {
    SCOPED_TRACE(Reversed);
    TCustomEDFplusAnalysisBitmapReportContainer Container;
    Container.SetStartDateTime(At(Reversed ? 900 : 100));
    Container.SetEndDateTime(At(100));
    auto Events = std::make_unique<TFilteredAnnotationsBitmapReport>();
    Events->SetAnnotationList(&Night.File.Annotations());
    Events->AddRow("A", "^Obstructive\\ apnea$", RGB(0, 0, 255));
    Container.Add(std::move(Events));
    auto CPAP = std::make_unique<TCPAPpressureBitmapReport>();
    CPAP->SetAnnotationList(&Night.File.Annotations());
    CPAP->SetFixedHeight(60);
    Container.Add(std::move(CPAP));
    Container.Add(std::make_unique<TEDFplusAnalysisTimeAxesBitmapReport>());
    Container.SetWidth(300);
    Container.SetHeight(0);
    ASSERT_TRUE(Container.Draw());
    ASSERT_EQ(Container.Height(), 13 + 60 + 26);
    // Events and CPAP end at row 71: right of the caption column (31: 20, the row caption and the margin) they
    // stay white.
    for (int32_t Y = 0; Y < 71; ++Y)
      for (int32_t X = 32; X < 300; ++X)
        if (Pixel(Container, X, Y) != kWhite) FAIL() << "drawn at " << X << "," << Y;
  }
}

TEST_F(PictureStripsTest, TimeAxisTicksAtWholeSteps) {
  TCustomEDFplusAnalysisBitmapReportContainer Container;
  // The night starts at 22:00:00; 22:07:30 to 23:07:30 over 980 columns (after a caption column of 20) leaves
  // room for 14 labels: steps of 300 s (60 s would ask for 60 labels), the first tick at 22:10 (150 s in: 41
  // columns after the line).
  Container.SetStartDateTime(At(450));
  Container.SetEndDateTime(At(4050));
  Container.Add(std::make_unique<TEDFplusAnalysisTimeAxesBitmapReport>());
  Container.SetWidth(21 + 980 + 5);
  Container.SetHeight(0);
  ASSERT_TRUE(Container.Draw());
  ASSERT_EQ(Container.Height(), 26);
  EXPECT_EQ(Pixel(Container, 500, 6), kBlack) << "the axis";
  EXPECT_EQ(Pixel(Container, 21 + 41, 10), kBlack) << "the first tick";
  EXPECT_EQ(Pixel(Container, 21 + 123, 10), kBlack) << "the second tick, 300 s later (122.5 columns, rounded up)";
  EXPECT_EQ(Pixel(Container, 21 + 58, 10), kWhite) << "no tick a minute after the first";
  EXPECT_EQ(Pixel(Container, 21 + 41, 2), kWhite) << "ticks start at the axis";

  // A tick 10 columns before the end of the drawing area: its label (35 columns wide) ends at that end instead of
  // running past the picture's edge, so it starts 25 columns before the tick rather than 17.
  TCustomEDFplusAnalysisBitmapReportContainer End;
  End.SetStartDateTime(At(450));
  End.SetEndDateTime(At(450 + 3480));
  End.Add(std::make_unique<TEDFplusAnalysisTimeAxesBitmapReport>());
  End.SetWidth(21 + 980 + 5);
  End.SetHeight(0);
  ASSERT_TRUE(End.Draw());
  const int32_t Tick = 21 + 972;
  ASSERT_EQ(Pixel(End, Tick, 10), kBlack) << "the tick of 23:05";
  bool Ink = false;
  for (int32_t X = Tick - 25; X < Tick - 17; ++X)
    for (int32_t Y = 13; Y < 26; ++Y) Ink = Ink || Pixel(End, X, Y) != kWhite;
  EXPECT_TRUE(Ink) << "the label starts before the middle of its width would";
}

// Near the start the first label is pushed right so as not to be cut off; when that brings it onto the second,
// the second is left out (its tick stays) and the third is drawn where it belongs. Labels are 35 columns wide and
// need a blank (7) between them.
TEST_F(PictureStripsTest, TimeAxisLeavesOutALabelThatWouldRunIntoTheOneBefore) {
  struct TCase {
    const char* Name;
    long double Start;  // from 22:00:00
    long double Span;
    int32_t SecondTick;  // columns after the caption column's line
    int32_t ThirdLabel;
  };
  const std::vector<TCase> Cases = {
      // 23:59:30 for 7 h: steps of 900 s, 35 columns apart; 00:00 at column 1 would be drawn from 0, 00:15 from 19.
      {"a night from 23:59:30", 7170, 25200, 36, 54},
      // 22:29:50 for 1319 s: steps of 60 s; 22:30 from 0 to 35, 22:31 would start at 35 and touch it.
      {"a first label touching the second", 1790, 1319, 52, 80},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TCustomEDFplusAnalysisBitmapReportContainer Container;
    Container.SetStartDateTime(At(Case.Start));
    Container.SetEndDateTime(At(Case.Start + Case.Span));
    Container.Add(std::make_unique<TEDFplusAnalysisTimeAxesBitmapReport>());
    Container.SetWidth(21 + 980 + 5);
    Container.SetHeight(0);
    ASSERT_TRUE(Container.Draw());
    const auto InkBetween = [&Container](int32_t From, int32_t To) {
      for (int32_t X = 21 + From; X < 21 + To; ++X)
        for (int32_t Y = 14; Y < 26; ++Y)
          if (Pixel(Container, X, Y) != kWhite) return true;
      return false;
    };
    EXPECT_TRUE(InkBetween(0, 10)) << "the first label at the start";
    EXPECT_EQ(Pixel(Container, 21 + Case.SecondTick, 10), kBlack) << "the second tick";
    EXPECT_FALSE(InkBetween(36, Case.ThirdLabel)) << "no second label";
    EXPECT_TRUE(InkBetween(Case.ThirdLabel, Case.ThirdLabel + 10)) << "the third label";
  }
}

// Ten minutes from 22:00:00 over 980 columns: ticks every 30 s, 49 columns apart. Labels read hh:mm, so the
// ticks between whole minutes keep none (22:01:30 would read 22:01 a second time).
TEST_F(PictureStripsTest, TimeAxisLabelsOnlyWholeMinutes) {
  TCustomEDFplusAnalysisBitmapReportContainer Container;
  Container.SetStartDateTime(At(0));
  Container.SetEndDateTime(At(600));
  Container.Add(std::make_unique<TEDFplusAnalysisTimeAxesBitmapReport>());
  Container.SetWidth(21 + 980 + 5);
  Container.SetHeight(0);
  ASSERT_TRUE(Container.Draw());
  const auto InkBetween = [&Container](int32_t From, int32_t To) {
    for (int32_t X = 21 + From; X < 21 + To; ++X)
      for (int32_t Y = 14; Y < 26; ++Y)
        if (Pixel(Container, X, Y) != kWhite) return true;
    return false;
  };
  EXPECT_EQ(Pixel(Container, 21 + 147, 10), kBlack) << "the tick of 22:01:30";
  EXPECT_TRUE(InkBetween(81, 91)) << "22:01";
  EXPECT_FALSE(InkBetween(120, 175)) << "no label at 22:01:30";
  EXPECT_TRUE(InkBetween(179, 189)) << "22:02";
}

TEST_F(PictureStripsTest, ContainerSharesHeightAndCaptionColumn) {
  TCustomEDFplusAnalysisBitmapReportContainer Container;
  EXPECT_FALSE(Container.Draw()) << "no strips";
  EXPECT_EQ(Container.Add(nullptr), -1);
  auto A = std::make_unique<TEDFplusAnalysisBitmapReport>();
  A->SetCaption("  Hypnogram ");
  EXPECT_EQ(A->Caption(), "Hypnogram");
  auto B = std::make_unique<TEDFplusAnalysisBitmapReport>();
  B->SetFixedHeight(21);
  EXPECT_EQ(Container.Add(std::move(A)), 0);
  EXPECT_EQ(Container.Add(std::move(B)), 1);
  EXPECT_EQ(Container.TotalHeight(), 63 + 21);
  Container.SetWidth(200);
  Container.SetHeight(168);
  ASSERT_TRUE(Container.Draw());
  EXPECT_EQ(Container.Strip(0).Bitmap().Height(), 126);
  EXPECT_EQ(Container.Strip(1).Bitmap().Height(), 42);
  EXPECT_EQ(Container.Strip(1).CaptionWidth, 20) << "the widest caption column is everyone's";
  EXPECT_EQ(Pixel(Container, 20, 130), kBlack) << "the second strip's line";
}

// A hypnogram of the period From .. End (seconds from the file's start; 8 epochs of 30 s by default) over 800
// columns from column 74 (100 a epoch) in a strip 104 high: rows of 13, label i's line at 13 i + 6. Returns the
// container after drawing.
std::unique_ptr<TCustomEDFplusAnalysisBitmapReportContainer> DrawHypnogram(TAnnotationFile& Night, uint8_t Mode,
                                                                           int32_t Height, double End = 240,
                                                                           double From = 0) {
  auto Container = std::make_unique<TCustomEDFplusAnalysisBitmapReportContainer>();
  const IHPDateTime& Start = Night.File.Annotations().StartDateTime();
  Container->SetStartDateTime(THPDateTime::CreateOffset(Start, From));
  Container->SetEndDateTime(THPDateTime::CreateOffset(Start, End));
  auto Strip = std::make_unique<TEDFplusHypnogramBitmapReport>();
  Strip->SetCaption("Hypnogram");
  Strip->SetAnnotationList(&Night.File.Annotations());
  Strip->SetScoringMode(Mode);
  Container->Add(std::move(Strip));
  // Caption column: 20, "Unknown" 49 and the margin 4.
  Container->SetWidth(73 + 1 + 800 + 1 + 5);
  Container->SetHeight(Height);
  EXPECT_TRUE(Container->Draw());
  return Container;
}

TEST_F(PictureStripsTest, HypnogramLevelsLieOnTheirLabelsLines) {
  // W, 1, 2, R, 3, 4, movement time, one epoch unscored (on no line); a marker at 60 s.
  Night.AddStages("W12R34M");
  Night.Add(60, 0, "!Lights off@@tag");
  const auto Container = DrawHypnogram(Night, 0, 104);
  ASSERT_EQ(Container->Height(), 104);
  const int32_t Labels[] = {1, 3, 4, 2, 5, 6, 7, -1};
  for (int32_t Epoch = 0; Epoch < 8; ++Epoch) {
    SCOPED_TRACE(Epoch);
    const int32_t X = 74 + 100 * Epoch + 50;
    for (int32_t Label = 0; Label <= 7; ++Label) {
      const uint32_t P = Pixel(*Container, X, 13 * Label + 6);
      if (Label == Labels[Epoch])
        EXPECT_EQ(P, Epoch == 3 ? 0xFF0000u : kBlack) << "the epoch on label " << Label << "'s line";
      else
        EXPECT_EQ(P, 0xC0C0C0u) << "label " << Label << "'s line";
    }
  }
  EXPECT_EQ(Pixel(*Container, 124 + 300, 32 + 2), 0xFF0000u) << "REM is a bar five pixels high";
  EXPECT_EQ(Pixel(*Container, 124 + 300, 32 + 3), kWhite);
  // The marker at 60 s runs down from the top in dashes of 12 pixels with gaps of 4.
  for (const auto& [Y, Colour] : {std::pair{1, kBlack}, std::pair{11, kBlack}, std::pair{12, kWhite},
                                  std::pair{15, kWhite}, std::pair{16, kBlack}, std::pair{28, kWhite}})
    EXPECT_EQ(Pixel(*Container, 274, Y), Colour) << "the dashed marker at y " << Y;
  EXPECT_EQ(Pixel(*Container, 72, 13 + 6), kBlack) << "a level's tick in the caption column";
}

// A text starting with "!" is drawn as a marker, and so is a split mark in every spelling that splits the report.
TEST_F(PictureStripsTest, MarkersShowBangTextsAndSplitMarksInAnySpelling) {
  const struct {
    const char* Text;
    bool Drawn;
  } Cases[] = {{"!Split report", true}, {"Split report", true},   {"split report@@jd", true}, {"!SPLIT REPORT", true},
               {"!Lights off", true},   {"Split reports", false}, {"Lights off", false},      {"Report split", false}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    TAnnotationFile File{100};
    File.AddStages("WWWWWWWW");
    File.Add(60, 0, Case.Text);
    const auto Container = DrawHypnogram(File, 0, 104);
    // The marker at 60 s runs down from the top in dashes of 12 pixels.
    EXPECT_EQ(Pixel(*Container, 274, 1), Case.Drawn ? kBlack : kWhite);
  }
}

// An AASM hypnogram draws no line of movement time: an epoch of it lies on "Unknown", not below the strip.
TEST_F(PictureStripsTest, AnAASMHypnogramDrawsMovementTimeOnUnknown) {
  Night.AddStages("WMbM");
  const auto Container = DrawHypnogram(Night, 1, 104, 120);
  const reportstest::TPixelReader Read = [&Container](int32_t X, int32_t Y) { return Pixel(*Container, X, Y); };
  reportstest::THypnogramGeometry Geometry;
  ASSERT_TRUE(reportstest::FindHypnogramGeometry(Read, Container->Width(), Container->Height(), 6, Geometry));
  const int32_t Labels[] = {1, 0, 4, 0};
  for (int32_t Epoch = 0; Epoch < 4; ++Epoch) {
    SCOPED_TRACE(Epoch);
    EXPECT_EQ(reportstest::DrawnLevelAt(Read, Geometry, 74 + 200 * Epoch + 100).Label, Labels[Epoch]);
  }
}

// Every epoch of the scoring lies at the columns of its own time, whatever its length, the phase of the stages
// and the strip's period: the test places the epochs itself (800 columns over the period from column 74) and reads
// each one's level in the middle of its columns. An epoch the period cuts is drawn up to the edge and no further.
TEST_F(PictureStripsTest, EachEpochLiesAtItsOwnTime) {
  struct TCase {
    const char* Name;
    double Fraction;     // of a second after the header's start, where the recording starts
    std::string Stages;  // one letter an epoch from Phase (AddStages), a blank unscored
    double Phase;
    double Epoch;
    double From;  // the strip's period
    double To;
  };
  const std::vector<TCase> Cases{
      {"a 20-s night over its whole span", 0, "W12R34M21W", 0, 20, 0, 200},
      {"a 20-s night cut inside its first and last epochs", 0, "RW1234R21W 2", 0, 20, 7, 233},
      {"lights off and on 13.4 s into epochs", 0, "W12R34M2 1W", 0, 30, 13.4, 313.4},
      {"stages from 13.4 s, a period from before them to after them", 0, "W2R3", 13.4, 30, 0, 160},
      {"a recording 0.6 s after its second, cut at whole seconds", 0.6, "RW12R34W", 0.6, 30, 5, 230},
      {"a short night: 5 columns a second, '?' beside unscored epochs", 0, "W? 2?R 1", 0, 20, 0, 160},
  };
  // The strip as DrawHypnogram lays it out: the drawing area from column 74 to 874, label i's line at 13 i + 6.
  reportstest::THypnogramGeometry Known{74, 874, {}};
  for (int32_t Label = 0; Label <= 7; ++Label) Known.LineY.push_back(13 * Label + 6);
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TAnnotationFile File(20, Case.Fraction);
    File.AddStages(Case.Stages, Case.Phase, Case.Epoch);
    const auto Container = DrawHypnogram(File, 0, 104, Case.To, Case.From);
    const reportstest::TPixelReader Pixel = [&Container](int32_t X, int32_t Y) {
      return PictureStripsTest::Pixel(*Container, X, Y);
    };
    reportstest::THypnogramGeometry Found;
    ASSERT_TRUE(reportstest::FindHypnogramGeometry(Pixel, Container->Width(), Container->Height(), 8, Found));
    EXPECT_EQ(Found, Known) << "the geometry read back from the pixels";
    const auto StageOf = [&Case](int64_t K) {
      return K >= 0 && K < static_cast<int64_t>(Case.Stages.size()) ? Case.Stages[static_cast<size_t>(K)] : ' ';
    };
    int64_t Read = 0;
    EXPECT_EQ(reportstest::CheckDrawnEpochs(Pixel, Container->Width(), Known, Case.From, Case.To, Case.Phase,
                                            Case.Epoch, StageOf, Read),
              "");
    const auto Epochs = static_cast<int64_t>(std::ceil((Case.To - Case.Phase) / Case.Epoch)) -
                        static_cast<int64_t>(std::floor((Case.From - Case.Phase) / Case.Epoch));
    EXPECT_EQ(Read, Epochs) << "every epoch of the cases is wide enough to be read";
    // The reading sees a stroke half a second off the epochs' time (more than a column here).
    for (const double Off : {-0.5, 0.5}) {
      int64_t Shifted = 0;
      EXPECT_NE(reportstest::CheckDrawnEpochs(Pixel, Container->Width(), Known, Case.From, Case.To, Case.Phase + Off,
                                              Case.Epoch, StageOf, Shifted),
                "")
          << "a scoring " << Off << " s off";
    }
    // And it tells "?" from unscored: a scoring read with either in place of the other is refused.
    for (const std::pair<char, char>& Swap : {std::pair{'?', ' '}, std::pair{' ', '?'}}) {
      if (Case.Stages.find(Swap.first) == std::string::npos) continue;
      const auto Swapped = [&StageOf, Swap](int64_t K) {
        const char C = StageOf(K);
        return C == Swap.first ? Swap.second : C;
      };
      int64_t Other = 0;
      EXPECT_NE(reportstest::CheckDrawnEpochs(Pixel, Container->Width(), Known, Case.From, Case.To, Case.Phase,
                                              Case.Epoch, Swapped, Other),
                "")
          << "'" << Swap.first << "' read as '" << Swap.second << "'";
    }
  }
}

TEST_F(PictureStripsTest, AHypnogramOfTooManyEpochsShowsOnlyItsLevels) {
  Night.AddStages("WWWW");
  for (const auto& [Epochs, Drawn] : {std::pair{TEDFplusHypnogramBitmapReport::kMaxEpochs, true},
                                      std::pair{TEDFplusHypnogramBitmapReport::kMaxEpochs + 1, false}}) {
    SCOPED_TRACE(Epochs);
    const auto Container = DrawHypnogram(Night, 0, 104, 30.0 * static_cast<double>(Epochs));
    // Wake lies on label 1's line in the first column, which holds the four epochs of wake.
    EXPECT_EQ(Pixel(*Container, 74, 19), Drawn ? kBlack : 0xC0C0C0u);
  }
}

TEST_F(PictureStripsTest, HypnogramInAASMModeShowsFiveLevels) {
  Night.AddStages("Wabc");
  Night.Add(120, 30, "Sleep stage R");
  Night.Add(150, 30, "Sleep stage 4");
  const auto Container = DrawHypnogram(Night, 1, 0);
  ASSERT_EQ(Container->Height(), 78) << "six rows of text";
  // Rows of 13: the lines of labels 0 .. 5 only; N1 on "1", N2 on "2", N3 on "3", REM on "R", and an R&K stage 4
  // on N3's line too.
  const std::pair<int32_t, int32_t> Epochs[] = {{0, 1}, {1, 3}, {2, 4}, {3, 5}, {4, 2}, {5, 5}};
  for (const auto& [Epoch, Label] : Epochs) {
    SCOPED_TRACE(Epoch);
    EXPECT_NE(Pixel(*Container, 124 + 100 * Epoch, 13 * Label + 6), kWhite);
    EXPECT_NE(Pixel(*Container, 124 + 100 * Epoch, 13 * Label + 6), 0xC0C0C0u);
  }
  EXPECT_EQ(Pixel(*Container, 124 + 700, 6), 0xC0C0C0u) << "an unscored epoch lies on no line, not on \"Unknown\"";
  // The levels are named as AASM names them, and as R&K does again in R&K mode.
  auto& Strip = dynamic_cast<TEDFplusHypnogramBitmapReport&>(Container->Strip(0));
  const auto Labels = [&Strip] { return std::vector<std::string>(Strip.LevelLabels.begin(), Strip.LevelLabels.end()); };
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Unknown", "W", "R", "N1", "N2", "N3", "4", "M"}));
  Strip.SetScoringMode(0);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Unknown", "W", "R", "1", "2", "3", "4", "M"}));
}

}  // namespace
}  // namespace quorvel
