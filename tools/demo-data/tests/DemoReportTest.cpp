// The report variant of the demo night: the titration, the split points and the histogram fit the night they
// were made for, and the overview recording holds the three 1-Hz signals over the whole night.
#include "tools/demo-data/DemoReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace quorvel::demodata;

TEST(DemoReport, TheAdditionsFitTheNight) {
  const DemoNight Night(4 * 3600);
  const std::vector<CPAPStep> Steps = ReportCPAPSteps(Night);
  ASSERT_GE(Steps.size(), 3u);
  EXPECT_GE(Steps.front().Time, (Night.LightsOff() + Night.LightsOn()) / 2 - DemoNight::EpochSeconds);
  for (size_t I = 0; I + 1 < Steps.size(); ++I) EXPECT_EQ(Steps[I].Pressure, 4 + 2 * static_cast<int>(I));
  EXPECT_EQ(Steps.back().Pressure, 0);
  EXPECT_DOUBLE_EQ(Steps.back().Time, Night.LightsOn());

  const std::vector<double> Splits = ReportSplitPoints(Night);
  ASSERT_EQ(Splits.size(), 2u);
  for (const double T : Splits) {
    EXPECT_GT(T, Night.LightsOff());
    EXPECT_LT(T, Night.LightsOn());
    EXPECT_EQ(std::fmod(T, DemoNight::EpochSeconds), 0);
  }

  // One count per second of the lights-off period, in bins 85 to 100.
  int Seconds = 0;
  for (const auto& [Value, Count] : SaturationHistogram(Night)) Seconds += Count;
  EXPECT_EQ(Seconds, static_cast<int>(Night.LightsOn() - std::ceil(Night.LightsOff())));
  const std::string Text = SaturationHistogramText(Night);
  EXPECT_EQ(Text.rfind("<?xml", 0), 0u);
  EXPECT_NE(Text.find("<Name>Oxygen Saturation histogram</Name>"), std::string::npos);
  EXPECT_NE(Text.find("Dimensions=\"XY\""), std::string::npos);
  EXPECT_NE(Text.find("<PeriodStart><Year>2024</Year><Month>3</Month><Day>14</Day><Seconds>81600</Seconds>"),
            std::string::npos)
      << "lights off 600 s after 22:30";
  EXPECT_EQ(ReportAnnotations(Night).size(), Steps.size() + 3);
}

TEST(DemoReport, TheOverviewRecordingHoldsThreeSignalsAtOneHertz) {
  auto Night = std::make_shared<const DemoNight>(3600);
  const quorvel::testsupport::EdfBuilder B = MakeDemoOverviewRecording(Night);
  ASSERT_EQ(B.SignalCount(), 4);
  EXPECT_EQ(B.Signal(0).Label(), "SpO2");
  EXPECT_EQ(B.Signal(0).Reserved(), "Scale: 80, 100, %, , Limit");
  EXPECT_EQ(B.RecordCount() * B.RecordDuration(), 3600);
  for (int S = 0; S < 3; ++S) EXPECT_EQ(B.SamplesPerRecord(S), 30) << S;
  EXPECT_DOUBLE_EQ(B.PhysicalSample(0, 10, 0), std::round(Night->SpO2(300)));
}
