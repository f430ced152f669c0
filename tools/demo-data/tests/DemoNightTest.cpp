// Tests of the demo night: the hypnogram has the shape of a real night, the same seed gives the same night,
// the events show up in the written signals where they are annotated, and its layout shows them.
#include "tools/demo-data/DemoRecording.h"
#include "tools/demo-data/DemoLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "foundation/ErrorMessage.h"
#include "foundation/RegExprAnd.h"
#include "testkit/FileBytes.h"
#include "testkit/TempFolder.h"
#include "viewer/display/helpers/annotations/AnnotationFilterRules.h"
#include "viewer/display/helpers/layout/LayoutModel.h"
#include "viewer/display/helpers/layout/QVXMLLayout.h"

using namespace quorvel::demodata;
using quorvel::testsupport::EdfBuilder;

namespace {

int CountStages(const std::vector<Stage>& Epochs, size_t From, size_t To, std::initializer_list<Stage> Stages) {
  return static_cast<int>(std::count_if(
      Epochs.begin() + static_cast<std::ptrdiff_t>(From), Epochs.begin() + static_cast<std::ptrdiff_t>(To),
      [&](Stage S) { return std::find(Stages.begin(), Stages.end(), S) != Stages.end(); }));
}

// Reads samples of a written file through the layout the builder reports.
class WrittenFile {
 public:
  WrittenFile(const EdfBuilder& B, const std::string& Path)
      : FBuilder(B), FBytes(quorvel::testsupport::ReadWholeFile(Path)) {}
  size_t Size() const { return FBytes.size(); }
  double Physical(int Signal, int64_t Record, int Sample) const {
    int64_t Offset = FBuilder.HeaderSize() + Record * FBuilder.RecordSize();
    for (int I = 0; I < Signal; ++I) Offset += int64_t{2} * FBuilder.SamplesPerRecord(I);
    Offset += int64_t{2} * Sample;
    auto Low = static_cast<uint8_t>(FBytes.at(static_cast<size_t>(Offset)));
    auto High = static_cast<uint8_t>(FBytes.at(static_cast<size_t>(Offset) + 1));
    return FBuilder.Signal(Signal).ToPhysical(static_cast<int16_t>(static_cast<uint16_t>(Low | (High << 8))));
  }
  // Root mean square of a signal over whole seconds [From, To).
  double Rms(int Signal, double From, double To) const {
    double Sum = 0;
    int Count = 0;
    for (auto R = static_cast<int64_t>(From); R < static_cast<int64_t>(To); ++R)
      for (int K = 0; K < FBuilder.SamplesPerRecord(Signal); ++K, ++Count) Sum += std::pow(Physical(Signal, R, K), 2);
    return std::sqrt(Sum / Count);
  }

 private:
  const EdfBuilder& FBuilder;
  std::string FBytes;
};

enum SignalIndex { C3 = 0, E1 = 3, E2 = 4, Chin = 5, Ecg = 6, LegL = 7, LegR = 8, Flow = 9, SpO2 = 12, Pulse = 13 };

}  // namespace

TEST(DemoNight, HypnogramFollowsSleepCycles) {
  DemoNight N;
  const auto& E = N.Epochs();
  ASSERT_EQ(E.size(), 960u);
  auto Half = E.size() / 2;
  auto Sleep = static_cast<double>(CountStages(E, 0, E.size(), {Stage::N1, Stage::N2, Stage::N3, Stage::N4, Stage::R}));
  EXPECT_EQ(N.StageAt(N.LightsOff() + 60), Stage::W);
  EXPECT_EQ(N.StageAt(N.LightsOn() + 1), Stage::W);
  for (Stage S : {Stage::N1, Stage::N2, Stage::N3, Stage::N4, Stage::R}) EXPECT_GT(CountStages(E, 0, E.size(), {S}), 0);
  // Deep sleep early, REM late, REM a fifth of sleep or so, and several REM periods.
  EXPECT_GT(CountStages(E, 0, Half, {Stage::N3, Stage::N4}),
            2 * CountStages(E, Half, E.size(), {Stage::N3, Stage::N4}));
  EXPECT_GT(CountStages(E, Half, E.size(), {Stage::R}), CountStages(E, 0, Half, {Stage::R}));
  double RemShare = CountStages(E, 0, E.size(), {Stage::R}) / Sleep;
  EXPECT_GT(RemShare, 0.15);
  EXPECT_LT(RemShare, 0.3);
  int RemPeriods = 0;
  for (size_t I = 1; I < E.size(); ++I) RemPeriods += E[I] == Stage::R && E[I - 1] != Stage::R ? 1 : 0;
  EXPECT_GE(RemPeriods, 4);
  auto FirstDeep = std::find(E.begin(), E.end(), Stage::N4);
  EXPECT_LT(FirstDeep, std::find(E.begin(), E.end(), Stage::R));
  // The annotations carry one stage per epoch, and the same seed gives the same night.
  auto Annotations = N.Annotations();
  EXPECT_EQ(std::count_if(Annotations.begin(), Annotations.end(),
                          [](const Annotation& A) { return A.Text.starts_with("Sleep stage"); }),
            960);
  EXPECT_TRUE(std::is_sorted(Annotations.begin(), Annotations.end(),
                             [](const Annotation& A, const Annotation& B) { return A.Onset < B.Onset; }));
  EXPECT_EQ(DemoNight().Epochs(), E);
  EXPECT_NE(DemoNight(8 * 3600, 7).Epochs(), E);
}

TEST(DemoNight, RespiratoryEventsDriveFlowEffortAndSaturation) {
  DemoNight N;
  ASSERT_GE(N.Respiratory().size(), 20u);
  for (const auto& E : N.Respiratory()) {
    SCOPED_TRACE(E.Start);
    double Middle = (E.Start + E.End) / 2;
    EXPECT_NE(N.StageAt(Middle), Stage::W);
    if (E.Kind == RespiratoryKind::Hypopnea) {
      EXPECT_NEAR(N.FlowFactor(Middle), 0.35, 0.1);
    } else {
      EXPECT_LT(N.FlowFactor(Middle), 0.1);
    }
    if (E.Kind == RespiratoryKind::ObstructiveApnea) {
      EXPECT_GT(N.Paradox(Middle), 0.9);
    }
    if (E.Kind == RespiratoryKind::CentralApnea) {
      EXPECT_LT(N.EffortFactor(Middle), 0.1);
    }
    // Every event takes at least 3 % off a baseline that never exceeds 97 %.
    EXPECT_LE(N.SpO2(E.End + 10), 94);
  }
  for (double T = 0; T < N.Seconds(); T += 7) {
    ASSERT_GT(N.Pulse(T), 40) << T;
    ASSERT_LT(N.Pulse(T), 110) << T;
  }
}

TEST(DemoRecording, EventsAreVisibleInTheWrittenSignals) {
  auto N = std::make_shared<const DemoNight>();
  EdfBuilder B = MakeDemoRecording(N);
  ASSERT_EQ(B.SignalCount(), 16);
  EXPECT_EQ(B.Signal(C3).Label(), "EEG C3-A2");
  EXPECT_EQ(B.SamplesPerRecord(C3), 256);
  EXPECT_EQ(B.SamplesPerRecord(Flow), 32);
  EXPECT_EQ(B.SamplesPerRecord(SpO2), 1);
  EXPECT_TRUE(B.Signal(15).IsAnnotations());
  EXPECT_EQ(B.RecordCount(), 8 * 3600);

  // Write the first hour and a half only: enough for the first events.
  const double Seconds = 5400;
  B.TruncateAt(B.HeaderSize() + static_cast<int64_t>(Seconds) * B.RecordSize());
  const quorvel::testsupport::TTempFolder Folder;
  B.WriteTo(Folder.File("night.edf"));
  const WrittenFile F(B, Folder.File("night.edf"));
  ASSERT_EQ(F.Size(), static_cast<size_t>(B.FileSize()));

  int Checked = 0;
  for (const auto& E : N->Respiratory()) {
    if (E.End + 30 > Seconds || E.Kind == RespiratoryKind::Hypopnea) continue;
    SCOPED_TRACE(E.Start);
    EXPECT_LT(F.Rms(Flow, E.Start + 3, E.End - 2), 0.2 * F.Rms(Flow, E.Start - 30, E.Start));
    EXPECT_LE(F.Physical(SpO2, static_cast<int64_t>(E.End + 10), 0), 94);
    ++Checked;
  }
  EXPECT_GT(Checked, 0);
  Checked = 0;
  for (const auto& M : N->LegMovements()) {
    if (std::floor(M.End) <= std::ceil(M.Start) || M.Start < 10 || M.End + 10 > Seconds || !M.Left) continue;
    SCOPED_TRACE(M.Start);
    EXPECT_GT(F.Rms(LegL, std::ceil(M.Start), std::floor(M.End)), 5 * F.Rms(LegL, M.Start - 8, M.Start - 4));
    ++Checked;
  }
  EXPECT_GT(Checked, 0);
  // The ECG's R peaks match the pulse channel: count them over a minute of sleep.
  double From = 3000;
  int Peaks = 0;
  for (int64_t R = static_cast<int64_t>(From); R < static_cast<int64_t>(From) + 60; ++R)
    for (int K = 1; K < 255; ++K) {
      double V = F.Physical(Ecg, R, K);
      Peaks += V > 0.6 && V >= F.Physical(Ecg, R, K - 1) && V > F.Physical(Ecg, R, K + 1) ? 1 : 0;
    }
  EXPECT_NEAR(Peaks, F.Physical(Pulse, static_cast<int64_t>(From) + 30, 0), 6);
  // REM eye movements show on both EOG channels with opposite sign.
  auto Rem = std::find(N->Epochs().begin(), N->Epochs().end(), Stage::R) - N->Epochs().begin();
  double Product = 0;
  for (int64_t R = Rem * 30; R < Rem * 30 + 30 && R < static_cast<int64_t>(Seconds); ++R)
    for (int K = 0; K < 256; K += 4) Product += F.Physical(E1, R, K) * F.Physical(E2, R, K);
  EXPECT_LT(Product, 0);
  EXPECT_LT(F.Rms(Chin, static_cast<double>(Rem) * 30, static_cast<double>(Rem) * 30 + 30),
            F.Rms(Chin, N->LightsOff() + 30, N->LightsOff() + 60));
}

TEST(DemoLayout, StackedBarsFitInTheirRows) {
  // Bars stacked in a row (orientation 1) take the bar height each; more than the row's height
  // puts them over the rows above.
  const std::string Text = DemoLayoutText("/tmp/demo.edf", 8 * 3600);
  const auto Value = [](const std::string& Xml, const std::string& Tag) {
    const size_t From = Xml.find("<" + Tag + ">") + Tag.size() + 2;
    return Xml.substr(From, Xml.find("</" + Tag + ">") - From);
  };
  int Rows = 0;
  for (size_t At = Text.find("<LinkedAnnotations>"); At != std::string::npos;
       At = Text.find("<LinkedAnnotations>", At + 1)) {
    const std::string Linked = Text.substr(At, Text.find("</LinkedAnnotations>", At) - At);
    int Bars = 0;
    for (size_t S = Linked.find("<Signal>"); S != std::string::npos; S = Linked.find("<Signal>", S + 1)) ++Bars;
    if (Bars == 0 || Value(Linked, "Orientation") != "1") continue;
    ++Rows;
    EXPECT_LE(std::stoi(Value(Linked, "HeightPercentage")) * Bars, 100) << Linked;
  }
  EXPECT_EQ(Rows, 2);
}

// The events row's first bar, matched as the screen matches its filter, selects every arousal the night
// holds, and nothing else: the EEG arousals, over which lie the leg movements scored with an arousal. The bars
// dialog shows its filter as rules.
TEST(DemoLayout, TheArousalBarSelectsEveryArousalOfTheNight) {
  const DemoNight N;
  quorvel::TQVXMLLayout Document;
  ASSERT_TRUE(Document.LoadFromXML(DemoLayoutText("/tmp/demo.edf", N.Seconds())));
  quorvel::TLayoutScreen Screen;
  quorvel::TErrorMessage Errors;
  ASSERT_TRUE(quorvel::ReadLayoutScreen(Document, Screen, Errors)) << Errors.GetText();
  ASSERT_FALSE(Screen.Windows.empty());
  const auto& Rows = Screen.Windows[0].Rows;
  const auto Events = std::find_if(Rows.begin(), Rows.end(), [](const auto& R) { return R.ScreenLabel == "Events"; });
  ASSERT_NE(Events, Rows.end());
  ASSERT_TRUE(Events->LinkedAnnotations.has_value());
  ASSERT_FALSE(Events->LinkedAnnotations->Sources.empty());
  const std::string& Filter = Events->LinkedAnnotations->Sources.front().Filter;
  EXPECT_TRUE(quorvel::TAnnotationFilterRules().ParseFaithful(Filter)) << Filter;
  quorvel::TRegExprAnd Bar;
  Bar.SetPattern(Filter);
  std::map<std::string, size_t> Selected;
  std::vector<Annotation> Shown;
  for (const Annotation& A : N.Annotations())
    if (Bar.Match(A.Text)) {
      ++Selected[A.Text];
      Shown.push_back(A);
    }
  ASSERT_GT(N.Arousals().size(), 100u);
  EXPECT_EQ(Selected, (std::map<std::string, size_t>{{"EEG arousal", N.Arousals().size()}}));
  for (const LegMovement& M : N.LegMovements()) {
    if (!M.Arousal) continue;
    SCOPED_TRACE(M.Start);
    EXPECT_TRUE(std::any_of(Shown.begin(), Shown.end(), [&M](const Annotation& A) {
      return A.Onset <= M.End && A.Onset + A.Duration.value_or(0) >= M.Start;
    }));
  }
}
