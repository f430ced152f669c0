// The respiratory event detector fed with hand-made sample vectors: its levels against quartiles computed
// here from the extremes written, the start-up before the levels exist, the reset after a long flat stretch,
// big-breath recovery, the strict 5-s limit, and the one apnea or hypopnea of a scaled stretch of breathing.
#include "viewer/analyses/core/respiration/RespiratoryAnalysisSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "recording/signals/EDFCombiSignalArray.h"

namespace quorvel {
namespace {

constexpr double Rate = 10;

// A flow detector at 10 Hz with its own event list.
struct TFlowProbe {
  TEDFCombiSignalArray Array;
  TDetectedEventList Events;
  TRespiratoryFlowAnalysisSignal Flow{Array};
  TFlowProbe() {
    Flow.SetRate(Rate);
    Flow.SetEvents(&Events);
    Flow.Initialise();
  }
  void Feed(const std::vector<double>& Samples) { Flow.ProcessSamples(Samples); }
  std::vector<int32_t> Codes() const {
    std::vector<int32_t> Result;
    for (const auto& E : Events) Result.push_back(E->Code());
    return Result;
  }
};

// 0.25-Hz breathing of amplitude Amplitude(t) for Seconds, from time From on.
std::vector<double> Breathing(double From, double Seconds, const std::function<double(double)>& Amplitude) {
  std::vector<double> Samples;
  for (int64_t N = 0; N < static_cast<int64_t>(Seconds * Rate); ++N) {
    const double T = From + static_cast<double>(N) / Rate;
    Samples.push_back(Amplitude(T) * std::sin(2 * std::numbers::pi * 0.25 * T));
  }
  return Samples;
}

// Straight lines through the extremes (value, time in s), one sample per 0.1 s, starting at 0 at time 0; the
// last extreme is the last sample.
std::vector<double> ThroughExtremes(const std::vector<std::pair<double, double>>& Extremes) {
  std::vector<double> Samples{0.0};
  double Value = 0;
  int64_t Position = 0;
  for (const auto& [Next, Time] : Extremes) {
    const auto To = static_cast<int64_t>(std::llround(Time * Rate));
    for (int64_t N = Position + 1; N <= To; ++N)
      Samples.push_back(Value +
                        (Next - Value) * static_cast<double>(N - Position) / static_cast<double>(To - Position));
    Value = Next;
    Position = To;
  }
  return Samples;
}

// The quartiles of the baseline window by the median list's rule for 100 values: the mean of the 25th and
// 26th (75th and 76th) smallest.
std::pair<double, double> Quartiles(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return {(Values[24] + Values[25]) / 2, (Values[74] + Values[75]) / 2};
}

TEST(RespiratoryDetector, LevelsFollowTheQuartilesOfTheLast100Extremes) {
  std::vector<std::pair<double, double>> Extremes;
  for (int I = 0; I < 160; ++I) {
    const double Wobble = ((I * 37) % 41) - 20;  // -20..20, no pattern with the period
    Extremes.emplace_back(I % 2 == 0 ? 100 + Wobble : -100 + Wobble / 2, 2.0 * (I + 1));
  }
  TFlowProbe P;
  P.Feed(ThroughExtremes(Extremes));
  // Every extreme but the last one (still open) is complete and normal.
  std::vector<double> Window;
  for (size_t I = Extremes.size() - 101; I + 1 < Extremes.size(); ++I) Window.push_back(Extremes[I].first);
  const auto [Q1, Q3] = Quartiles(Window);
  const double S = Q3 - Q1;
  const TCustomRespiratoryAnalysisSignal& D = P.Flow;
  EXPECT_DOUBLE_EQ(D.NormalLowerLevel(), 0.7 * S);
  EXPECT_DOUBLE_EQ(D.NormalUpperLevel(), 1.3 * S);
  EXPECT_DOUBLE_EQ(D.HypopneaLevel(), 0.7 * S);
  EXPECT_DOUBLE_EQ(D.ApneaLevel(), 0.1 * S);
  EXPECT_DOUBLE_EQ(D.SmallBreathLevel(), 0.3 * S);
  EXPECT_DOUBLE_EQ(D.BigBreathLevel(), 1.2 * S);
  EXPECT_DOUBLE_EQ(D.ExcursionUpperLevel(), 0.3 * Q3);
  EXPECT_DOUBLE_EQ(D.ExcursionLowerLevel(), 0.3 * Q1);
  EXPECT_DOUBLE_EQ(D.SwitchUpperLevel(), 0.1 * Q3);
  EXPECT_DOUBLE_EQ(D.SwitchLowerLevel(), 0.1 * Q1);
  EXPECT_EQ(D.RecentExtremes()[0].Value, Extremes[Extremes.size() - 2].first);
  EXPECT_EQ(D.RecentExtremes()[0].Position, std::llround(Extremes[Extremes.size() - 2].second * Rate));
  EXPECT_TRUE(P.Events.empty());
}

TEST(RespiratoryDetector, ScaledStretchGivesOneApneaOrHypopneaOnlyOnceTheLevelsExist) {
  struct TCase {
    const char* Name;
    double Normal;  // amplitude of the breathing around the stretch
    double Scaled;  // amplitude over the 20 s from 300 s
    std::vector<int32_t> Codes;
  };
  const TCase Cases[] = {
      {"flow at 5 %: one apnea", 100, 5, {RespCodeApnoFlow}},
      {"flow at 50 %: one hypopnea", 100, 50, {RespCodeHypoFlow}},
      {"steady breathing: nothing", 100, 100, {}},
      {"1.3 S never above 20: nothing", 7, 0.3, {}},
      {"1.3 S never above 20, hypopnea depth: nothing", 7, 3.5, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFlowProbe P;
    P.Feed(Breathing(0, 420, [&](double T) { return T >= 300 && T < 320 ? C.Scaled : C.Normal; }));
    EXPECT_EQ(P.Codes(), C.Codes);
    if (C.Normal < 10) {
      EXPECT_EQ(P.Flow.SwitchUpperLevel(), 5);
      EXPECT_EQ(P.Flow.SwitchLowerLevel(), -5);
      EXPECT_FALSE(P.Flow.ApneaInProgress() || P.Flow.HypopneaInProgress());
    }
    for (const auto& E : P.Events) {
      // The breath around each edge: onset and end within one breath (4 s).
      EXPECT_NEAR(static_cast<double>(E->Onset()), 300, 4);
      EXPECT_NEAR(static_cast<double>(E->End()), 320, 4);
    }
  }
}

TEST(RespiratoryDetector, FlatStretchOver1000SecondsResetsAndRebuildsTheBaseline) {
  TFlowProbe P;
  P.Feed(Breathing(0, 300, [](double) { return 100; }));
  const double Upper = P.Flow.NormalUpperLevel();
  P.Feed(std::vector<double>(static_cast<size_t>(1100 * Rate), 1.0));
  EXPECT_EQ(P.Flow.RebuildCount(), 1);
  EXPECT_FALSE(P.Flow.ApneaInProgress());
  // Rebuilt from the recent extremes: the picture of a normal breath is the one from before.
  EXPECT_DOUBLE_EQ(P.Flow.NormalUpperLevel(), Upper);
  P.Feed(Breathing(1400, 200, [](double) { return 100; }));
  EXPECT_TRUE(P.Events.empty()) << "an apnea over the limit is never reported";
}

TEST(RespiratoryDetector, ThreeBigBreathsWithin7SecondsMarkTheApnea) {
  struct TCase {
    double After;  // amplitude of the breathing after the apnea
    int32_t Code;
  };
  for (const TCase C : {TCase{100, RespCodeApnoFlow}, TCase{200, RespCodeApnoFlowBig}}) {
    SCOPED_TRACE(C.After);
    TFlowProbe P;
    P.Feed(Breathing(0, 400, [&](double T) { return T < 300 ? 100 : T < 320 ? 5 : C.After; }));
    EXPECT_EQ(P.Codes(), std::vector<int32_t>{C.Code});
  }
}

TEST(RespiratoryDetector, ApneaOfExactly5SecondsIsNotReported) {
  // After 100 normal breaths of +-100 the apnea level is 20 and the switch levels are +-10: a breath of
  // exactly +-10 completes its extremes with a peak-to-peak of 20, which starts an apnea 0.5 s after the last
  // normal maximum; it ends 0.2 s before the next normal minimum.
  for (const auto& [Gap, Reported] : std::vector<std::pair<double, bool>>{{5.7, false}, {5.8, true}}) {
    SCOPED_TRACE(Gap);
    std::vector<std::pair<double, double>> Extremes;
    double T = 0;
    for (int I = 0; I <= 150; ++I) Extremes.emplace_back(I % 2 == 0 ? 100 : -100, T += 2);
    // The last one is a maximum at T.
    const double Max = T;
    Extremes.emplace_back(-10, Max + Gap / 3);
    Extremes.emplace_back(10, Max + 2 * Gap / 3);
    Extremes.emplace_back(-100, Max + Gap);
    for (int I = 0; I < 10; ++I) Extremes.emplace_back(I % 2 == 0 ? 100 : -100, Max + Gap + 2.0 * (I + 1));
    TFlowProbe P;
    P.Feed(ThroughExtremes(Extremes));
    std::vector<double> Apneas;
    for (const auto& E : P.Events)
      if (E->Code() == RespCodeApnoFlow) Apneas.push_back(static_cast<double>(E->Duration()));
    ASSERT_EQ(Apneas.size(), Reported ? 1u : 0u);
    if (Reported) {
      EXPECT_NEAR(Apneas[0], 5.1, 1e-9);
    }
  }
}

TEST(RespiratoryDetector, EffortBeltsReportApneasOnly) {
  TEDFCombiSignalArray Array;
  TDetectedEventList Events;
  TRespiratoryEffortAnalysisSignal Belt(Array);
  Belt.SetRate(Rate);
  Belt.SetEvents(&Events);
  Belt.Initialise();
  Belt.ProcessSamples(Breathing(0, 500, [](double T) {
    return T >= 300 && T < 320 ? 5 : T >= 400 && T < 420 ? 50 : 100;
  }));
  ASSERT_EQ(Events.size(), 1u);
  EXPECT_EQ(Events[0]->Code(), RespCodeApnoEffort);
  EXPECT_NEAR(static_cast<double>(Events[0]->Onset()), 300, 4);
}

}  // namespace
}  // namespace quorvel
