// Composing report pictures: which strips and rows each named picture and each TagStr gets, the periods, the
// sizes at four times the view, and the fixed heights of the overview picture.
#include "viewer/reports/gui/pictures/ReportPictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReportsTestSupport.h"
#include "foundation/Exceptions.h"
#include "foundation/gui/graphics/Canvas.h"

namespace quorvel {
namespace {

using reportstest::TAnnotationFile;

// Each character is 7 pixels wide and each text 13 high, whatever the font, so the expected strip
// sizes can be worked out by hand and do not depend on the fonts installed.
class TFixedPictureMetrics final : public ITextMeasurer {
 public:
  TSize TextExtent(const TFont&, std::string_view Text) override { return {static_cast<int32_t>(7 * Text.size()), 13}; }
  int32_t Ascent(const TFont&) override { return 10; }
};

class ReportPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The measurer is global state: it must be set before a test lays out a picture and cleared in
    // TearDown, because FMetrics dies with the fixture.
    SetTextMeasurer(&FMetrics);
    // Seven stages of 30 s starting at 60 s end at 270 s; the report period set below, 100 to 400
    // s, differs from that span so that a test can tell which of the two a picture used.
    Night.AddStages("WW1122R", 60);
    Night.Add(300, 15, "Obstructive apnea");
    Pictures.SetAnnotationList(&Night.File.Annotations());
    Pictures.SetReportPeriod(100, 400);
  }
  void TearDown() override { SetTextMeasurer(nullptr); }

  // "Caption: row, row" for every strip, top down.
  static std::vector<std::string> Layout(TCustomEDFplusAnalysisBitmapReportContainer& Container) {
    std::vector<std::string> Lines;
    for (int32_t I = 0; I < Container.Count(); ++I) {
      std::string Line = Container.Strip(I).Caption() + ":";
      // Only event strips have rows to list; any other strip yields its caption and a colon. The
      // time axis has an empty caption and therefore appears as a bare ":".
      if (auto* Events = dynamic_cast<TFilteredAnnotationsBitmapReport*>(&Container.Strip(I)))
        for (const auto& Row : Events->Rows()) Line += " " + Row.Caption;
      Lines.push_back(Line);
    }
    return Lines;
  }
  // Counts from the start of Night, so it suits only pictures composed from Night's annotations; a
  // test with its own annotation file has to subtract that file's start.
  double Seconds(const IHPDateTime& T) {
    return static_cast<double>(T->SecondsSince(Night.File.Annotations().StartDateTime()));
  }

  TAnnotationFile Night{100};
  TReportPictures Pictures;
  TFixedPictureMetrics FMetrics;
};

TEST_F(ReportPicturesTest, NamedPicturesAndTheirPeriods) {
  using TLines = std::vector<std::string>;
  const TLines Respiratory = {"Events: Apnea Obstr Apnea Central Apnea Mixed Apnea Hypopnea RERA Position Supine", ":"};
  struct TCase {
    const char* Name;
    bool WithCPAP;
    TLines Layout;
    double Start;
    double End;
  };
  // The names match without regard to case. Despite its name, the whole-recording respiratory
  // picture covers the report period, and it has neither an LM row nor a CPAP strip even when a
  // CPAP annotation exists.
  const std::vector<TCase> Cases = {
      // Stages from 60 to 270 s; the whole recording runs to the latest end, here a CPAP change at 470 s.
      {"Picture_WholeRecordingHypnogram", false, {"Hypnogram:", ":"}, 60, 270},
      {"picture_wholerecordinghypnogram", true, {"Hypnogram:", ":"}, 60, 470},
      {"Picture_WholeRecordingRespiratory", true, Respiratory, 100, 400},
      {"Picture_AnalysisPeriodOverview",
       false,
       {"Hypnogram:", "Events: Apnea Obstr Apnea Central Apnea Mixed Apnea Hypopnea RERA Position Supine LM", ":"},
       100,
       400},
      {"Picture_AnalysisPeriodOverview",
       true,
       {"Hypnogram:", "CPAP:", "Events: Apnea Obstr Apnea Central Apnea Mixed Apnea Hypopnea RERA Position Supine LM",
        ":"},
       100,
       400},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::string(Case.Name) + (Case.WithCPAP ? " with CPAP" : ""));
    // Every case gets its own annotation file, so a CPAP change added for one cannot lengthen the
    // recording or add a strip in the next.
    TAnnotationFile Local(100);
    Local.AddStages("WW1122R", 60);
    if (Case.WithCPAP) Local.Add(470, 0, "CPAP 6cm H2O");
    Pictures.SetAnnotationList(&Local.File.Annotations());
    TCustomEDFplusAnalysisBitmapReportContainer Container;
    ASSERT_TRUE(Pictures.ComposeNamedPicture(Case.Name, 250, Container));
    EXPECT_EQ(Layout(Container), Case.Layout);
    ASSERT_TRUE(Container.StartDateTime() && Container.EndDateTime());
    EXPECT_DOUBLE_EQ(
        static_cast<double>(Container.StartDateTime()->SecondsSince(Local.File.Annotations().StartDateTime())),
        Case.Start);
    EXPECT_DOUBLE_EQ(
        static_cast<double>(Container.EndDateTime()->SecondsSince(Local.File.Annotations().StartDateTime())), Case.End);
    EXPECT_EQ(Container.Width(), 1000);
  }
  TCustomEDFplusAnalysisBitmapReportContainer Container;
  EXPECT_FALSE(Pictures.ComposeNamedPicture("Picture_Logo", 250, Container));
  // An unknown name must return false and leave the caller's image alone, which the odd width of 3
  // shows.
  QImage Untouched(3, 3, QImage::Format_RGB32);
  EXPECT_FALSE(Pictures.DrawNamedPicture("Picture_Logo", 250, 100, Untouched));
  EXPECT_EQ(Untouched.width(), 3);
}

TEST_F(ReportPicturesTest, OverviewPictureFixesHypnogramAndCPAPHeights) {
  // Added before composing, as the CPAP strip exists only when there is a CPAP annotation; without
  // it, strip 1 would be the events strip.
  Night.Add(200, 0, "CPAP 6cm H2O");
  TCustomEDFplusAnalysisBitmapReportContainer Container;
  ASSERT_TRUE(Pictures.ComposeNamedPicture("Picture_AnalysisPeriodOverview", 250, Container));
  // With 13-pixel texts: the hypnogram is 8 rows (104) high on its own, the CPAP strip its caption's width (28).
  EXPECT_EQ(Container.Strip(0).FixedHeight(), 3 * 104);
  EXPECT_EQ(Container.Strip(1).FixedHeight(), 2 * 28);
}

TEST_F(ReportPicturesTest, TagStrPictures) {
  TCustomEDFplusAnalysisBitmapReportContainer Container;
  // Rows follow the order of the clauses, so LM comes before Position here, unlike in the named
  // overview picture. The Overview clause adds no strip because no recordings or overview folder
  // were set, and the time axis comes last without being asked for.
  Pictures.ComposeTagStrPicture("Period(report);Hypnogram;Events(Respiration(AOCMHR),LM(A),Position(S));Overview", 250,
                                Container);
  EXPECT_EQ(
      Layout(Container),
      (std::vector<std::string>{
          "Hypnogram:", "Events: Apnea Obstr Apnea Central Apnea Mixed Apnea Hypopnea RERA LM Position Supine", ":"}));
  EXPECT_DOUBLE_EQ(Seconds(Container.StartDateTime()), 100);
  // No CPAP annotation: no CPAP strip; no period clause: the whole recording.
  TCustomEDFplusAnalysisBitmapReportContainer Whole;
  // An Events clause without groups gives no strip either, which leaves the time axis alone.
  Pictures.ComposeTagStrPicture("CPAP;Events()", 250, Whole);
  EXPECT_EQ(Layout(Whole), (std::vector<std::string>{":"}));
  EXPECT_DOUBLE_EQ(Seconds(Whole.StartDateTime()), 60);
  // The leading space makes the clause unknown, as names are not trimmed. The try block is used
  // instead of a plain throw check so that the message can be compared too.
  try {
    (void)Pictures.DrawTagStrPicture(" Hypnogram", 250, 100);
    ADD_FAILURE() << "no exception";
  } catch (const EProgram& E) {
    EXPECT_STREQ(E.what(), "Function not implemented (yet)");
  }
}

TEST_F(ReportPicturesTest, PicturesAreFourTimesTheView) {
  // The requested height of 60 would give 240 pixels, less than the strips need, so the picture
  // grows to 4 * 130 = 520; the width stays at 4 * 250.
  const QImage Image = Pictures.DrawTagStrPicture("Hypnogram", 250, 60);
  // The hypnogram's 104 and the time axis's 26, each times four, before the 22-point fonts are given out.
  EXPECT_EQ(Image.width(), 1000);
  EXPECT_EQ(Image.height(), 4 * (104 + 26));
  EXPECT_EQ(Image.format(), QImage::Format_RGB32);
  QImage Named;
  ASSERT_TRUE(Pictures.DrawNamedPicture("Picture_WholeRecordingRespiratory", 300, 80, Named));
  EXPECT_EQ(Named.width(), 1200);
  // Without an annotation list only the time axis remains.
  TReportPictures Bare;
  TCustomEDFplusAnalysisBitmapReportContainer Container;
  ASSERT_TRUE(Bare.ComposeNamedPicture("Picture_AnalysisPeriodOverview", 100, Container));
  EXPECT_EQ(Container.Count(), 1);
  // None of these clauses yields a strip without annotations, yet the result must still be a real
  // image, not a null one.
  EXPECT_FALSE(Bare.DrawTagStrPicture("Hypnogram;CPAP;Events(LM(A))", 100, 50).isNull());
}

}  // namespace
}  // namespace quorvel
