// Generated nights through the report's hypnogram pictures: the nights of sleep/GeneratedNights.h (20- and 30-s
// scorings, recordings that start at a fraction of a second, lights and split marks at odd instants, stage onsets a
// hair off the grid, files of annotations alone in a few records) are reported
// by the report command's generator, which fills the page-1 picture of the whole recording and the page-2 picture
// of the report period. Each epoch's drawn level is read back from the pixels and compared with the test's own
// epochs: over the whole recording on page 1, over the report's epochs (as the test's own period arithmetic finds
// them) on page 2.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>

#include "pictures/HypnogramReadBack.h"
#include "platform/report/ReportRenderer.h"
#include "sleep/GeneratedNights.h"
#include "foundation/TextHelpers.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "viewer/reports/gui/generator/QuorvelReportGenerator.h"

namespace quorvel::reportstest {
namespace {

TEST(GeneratedNights, ThePicturesDrawTheEpochsTheReportCounts) {
  TNightSettings Settings;
  bool Twenty = false, Thirty = false, Fraction = false, OddLights = false, OffGrid = false, AnnotationsAlone = false;
  for (uint32_t Seed = 1; Seed <= 8; ++Seed) {
    TNight N = MakeNight(Seed);
    // A night with a record that cannot be read whole is refused before any picture (the report's test shows it):
    // here its file is written whole.
    N.DamagedRecord = -1;
    // A split mark is drawn as a marker, its dashed line and slanted text over the levels (the strips' test shows
    // it): the night's marks are left out, so that every column shows the levels alone.
    std::erase_if(N.Notes, [](const auto& Note) {
      const std::string Text = UpperCase(StripAnnotationTag(std::get<2>(Note)));
      return Text == "SPLIT REPORT" || Text == "!SPLIT REPORT";
    });
    SCOPED_TRACE(NightTrace(Seed, N));
    Settings.UseEpoch(N);
    TNightFile File(N);
    TQuorvelReportGenerator Generator;
    Generator.SetScoringMode(N.AASM ? 1 : 0);
    Generator.SetEDFFile(&File.File);
    const auto [Start, End] = RequestedPeriod(N);
    TCustomEDFplusAnalysisXMLReportGenerator& XML = *Generator.Report().XMLReportGenerator();
    ASSERT_TRUE(XML.Run(Start, End)) << XML.FailureText("; ");
    const TOracle O(N, Start, End);

    // The whole recording's picture spans the annotations, from the first onset to the latest end.
    long double FirstOnset = 0, LatestEnd = 0;
    for (size_t I = 0; I < N.Notes.size(); ++I) {
      const long double Onset = std::get<0>(N.Notes[I]);
      FirstOnset = I == 0 ? Onset : std::min(FirstOnset, Onset);
      LatestEnd = std::max(LatestEnd, Onset + std::get<1>(N.Notes[I]));
    }
    const struct {
      const char* Name;
      long double From, To;
    } Pictures[] = {{"Picture_WholeRecordingHypnogram", FirstOnset, LatestEnd},
                    {"Picture_AnalysisPeriodOverview", O.At(O.First), O.At(O.Last)}};
    for (const auto& Picture : Pictures) {
      SCOPED_TRACE(Picture.Name);
      // A view 400 wide: a picture of 1600 columns, some ten a 20-s epoch in the longest night.
      TReportPicture View;
      View.SetName(Picture.Name);
      View.Width = 400;
      Generator.FillPicture(View);
      ASSERT_NE(View.Image, nullptr);
      const QImage Image = dynamic_cast<const TQtReportImage&>(*View.Image).Image();
      const TPixelReader Pixel = [&Image](int32_t X, int32_t Y) { return Image.pixel(X, Y) & 0xFFFFFFu; };
      THypnogramGeometry Geometry;
      ASSERT_TRUE(FindHypnogramGeometry(Pixel, Image.width(), Image.height(), N.AASM ? 6 : 8, Geometry));
      int64_t Read = 0;
      EXPECT_EQ(CheckDrawnEpochs(
                    Pixel, Image.width(), Geometry, Picture.From, Picture.To, N.Phase, N.Epoch,
                    // An AASM hypnogram draws movement time on "Unknown", as "?".
                    [&O, &N](int64_t K) { return N.AASM && O.Stage(K) == 'M' ? '?' : O.Stage(K); }, Read),
                "");
      EXPECT_GE(Read, static_cast<int64_t>((Picture.To - Picture.From) / N.Epoch) - 1) << "epochs too narrow to read";
      if (Picture.From == O.At(O.First)) {
        // Page 2's events, in whatever letter case the night writes them, in their rows as the report counts them.
        std::vector<TEventRow> Rows = {{"Apnea", 0x0000FF, {}},           {"Obstr Apnea", 0x0000FF, {}},
                                       {"Central Apnea", 0x0000FF, {}},   {"Mixed Apnea", 0x0000FF, {}},
                                       {"Hypopnea", 0x0000FF, {}},        {"RERA", 0x0000FF, {}},
                                       {"Position Supine", 0x800080, {}}, {"LM", 0x008000, {}}};
        for (const TEvent& Event : N.Events) {
          const int Row = Event.Kind == Apnea                           ? 0
                          : Event.Kind == Obstructive                   ? 1
                          : Event.Kind == Central                       ? 2
                          : Event.Kind == Mixed                         ? 3
                          : Event.Kind == Hypopnea                      ? 4
                          : Event.Kind == RERA                          ? 5
                          : Event.Kind == LM || Event.Kind == LMArousal ? 7
                                                                        : -1;
          if (Row >= 0) Rows[static_cast<size_t>(Row)].Events.emplace_back(Event.Onset, Event.Duration);
        }
        EXPECT_EQ(CheckDrawnEventRows(Pixel, Image.height(), Geometry.LineY.back() + 3, Geometry.XStart, Geometry.XEnd,
                                      Picture.From, Picture.To, Rows),
                  "");
      }
    }

    // What the nights must hold between them for the pictures to be tried at every edge.
    (N.Epoch == 20 ? Twenty : Thirty) = true;
    Fraction = Fraction || N.Fraction > 0;
    OffGrid = OffGrid || N.OffGrid;
    AnnotationsAlone = AnnotationsAlone || N.AnnotationRecords > 0;
    const auto Odd = [&N](long double T) {
      const long double Into = std::fmod(T - N.Phase, static_cast<long double>(N.Epoch));
      return Into > 1 && Into < N.Epoch - 1;
    };
    OddLights = OddLights || (N.LightsOff && Odd(*N.LightsOff)) || (N.LightsOn && Odd(*N.LightsOn));
  }
  EXPECT_TRUE(Twenty && Thirty && Fraction && OddLights && OffGrid && AnnotationsAlone);
}

}  // namespace
}  // namespace quorvel::reportstest
