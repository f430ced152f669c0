// Sampled combinations read through their array over three recordings of different record
// durations, rates and starts, one of them EDF+D with gaps: every delivered sample is
// checked against the value the builder wrote and against the time at which it wrote it;
// window edges, widening, pre-roll, stepping order, calibration, labels and error texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "signals/CombiTestSupport.h"
#include "recording/signals/CombinationDefinition.h"
#include "recording/signals/EDFCombiSignal.h"
#include "recording/signals/EDFCombiSignalArray.h"
#include "recording/edf/EDFplusStandardTexts.h"

namespace quorvel {
namespace {

using combitest::ReadArray;
using combitest::TThreeFiles;
namespace tb = quorvel::testsupport;

// The sample indices of one signal whose centres lie in [T0, T1), widened by one sample
// on each side that has a neighbour without a gap, each run of gap-free records on its
// own, and only with samples that lie within [DataStart, DataEnd], where every source of
// the combination has data (the reference the combination's ranges are checked against).
std::vector<std::vector<int64_t>> ExpectedRuns(const TThreeFiles& F, int32_t File, int32_t Signal, double DataStart,
                                               double DataEnd, double WindowStart, double WindowEnd) {
  const double T0 = std::max(WindowStart, DataStart);
  const double T1 = std::min(WindowEnd, DataEnd);
  const auto& B = F.Builder(File);
  const int PerRecord = B.SamplesPerRecord(Signal);
  const double Period = B.RecordDuration() / PerRecord;
  std::vector<std::vector<int64_t>> Runs;
  std::vector<int64_t> Run;
  auto Close = [&](int64_t Before, int64_t After) {
    if (Run.empty()) return;
    if (Before >= 0 && F.SampleTime(File, Signal, Before) >= DataStart - 1e-9) Run.insert(Run.begin(), Before);
    if (After >= 0 && F.SampleTime(File, Signal, After) + Period <= DataEnd + 1e-9) Run.push_back(After);
    Runs.push_back(Run);
    Run.clear();
  };
  int64_t RunFirst = 0;  // first index of the current gap-free run of records
  int64_t Previous = -1;
  const int64_t Count = B.RecordCount() * PerRecord;
  for (int64_t K = 0; K < Count; ++K) {
    if (K > 0 && K % PerRecord == 0 &&
        std::fabs(B.RecordOnset(K / PerRecord) - B.RecordOnset(K / PerRecord - 1) - B.RecordDuration()) > 1e-9) {
      Close(Run.empty() || Run.front() == RunFirst ? -1 : Run.front() - 1, -1);
      RunFirst = K;
    }
    const double Centre = F.SampleTime(File, Signal, K) + Period / 2;
    // Sample centres that fall on a window edge (up to the rounding of doubles) count as on it.
    if (Centre >= T0 - 1e-9 && Centre < T1 - 1e-9) {
      Run.push_back(K);
      Previous = K;
    } else if (!Run.empty() && Previous == K - 1) {
      Close(Run.front() == RunFirst ? -1 : Run.front() - 1, K);  // the sample after the window
    }
  }
  if (!Run.empty()) Close(Run.front() == RunFirst ? -1 : Run.front() - 1, -1);
  return Runs;
}

struct TTerm {
  int32_t File;
  int32_t Signal;
  double Factor;  // weight x scale into the combination's dimension
};

struct TDeliveryCase {
  std::string Definition;
  double T0, T1;  // the window, seconds after 2024-01-01 00:00:00
  std::vector<TTerm> Terms;
  double DataStart, DataEnd;  // the combination's data, for the reference ranges
  bool Digital = false;       // uncalibrated: digital values
};

TEST(EDFCombiSignalTest, DeliversEverySampleOfEveryFileExactlyOnceAtItsTime) {
  TThreeFiles F;
  const std::vector<TDeliveryCase> Cases{
      {"0:(+0)", 3.3, 12.7, {{0, 0, 1}}, 0, 40},
      {"0:(+0)", 0, 40, {{0, 0, 1}}, 0, 40},  // the whole file, no widening possible
      {"0:(+0-1)", 17.01, 19.5, {{0, 0, 1}, {0, 1, -1}}, 0, 40},
      {"0:(+0+0)", 1, 2, {{0, 0, 2}}, 0, 40},
      {"0:(+3)", 0.0012, 9.9975, {{0, 3, 1}}, 0, 40},  // 200 Hz, ending on a sample centre
      {"1:(+0)", 0, 60, {{1, 0, 1}}, 10, 40},          // 2-s records, clamped to the file
      {"1:(-0)", 21.3, 30.1, {{1, 0, -1}}, 10, 40},
      {"0:(+0);1:(+0)", 5, 20.5, {{0, 0, 1}, {1, 0, 1000}}, 10, 40},  // mV source scaled into uV
      {"0:(+1);1:(-0)", 38.5, 50, {{0, 1, 1}, {1, 0, -1000}}, 10, 40},
      {"0:(+4)", 2.5, 4, {{0, 4, 1}}, 0, 40, true},
      {"2:(+0)", 0, 10, {{2, 0, 1}}, 0, 8.75},      // EDF+D: four runs, one of a single record
      {"2:(+0)", 2, 7.5, {{2, 0, 1}}, 0, 8.75},     // starting in a gap, ending inside a record
      {"2:(+0)", 0.25, 3.2, {{2, 0, 1}}, 0, 8.75},  // across one gap, widened at both window edges
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Definition + " [" + std::to_string(Case.T0) + ", " + std::to_string(Case.T1) + "]");
    TEDFCombiSamplesSignalArray Array;
    Array.SetFilesList(&F.List);
    ASSERT_EQ(Array.AddDefinition(Case.Definition), 0);
    Array.SetTimeWindow(TThreeFiles::At(Case.T0), TThreeFiles::At(Case.T1));
    const auto Reads = ReadArray(Array);
    const auto& Read = Reads[0];

    // The indices of the first source form the reference runs, each run its own range.
    const TTerm& First = Case.Terms.front();
    const auto Runs = ExpectedRuns(F, First.File, First.Signal, Case.DataStart, Case.DataEnd, Case.T0, Case.T1);
    std::vector<int64_t> Expected;
    for (const auto& Run : Runs) Expected.insert(Expected.end(), Run.begin(), Run.end());
    std::vector<int64_t> Got;
    for (const auto& S : Read.Samples) Got.push_back(S.Indices.at(0));
    ASSERT_EQ(Got, Expected);
    EXPECT_EQ(Read.Restarts, static_cast<int32_t>(Runs.size()));

    const auto Period = static_cast<double>(1.0L / Array.SamplesSignal(0).SampleFrequency());
    for (const auto& S : Read.Samples) {
      double Value = 0;
      for (size_t T = 0; T < Case.Terms.size(); ++T) {
        const TTerm& Term = Case.Terms[T];
        const int64_t Index = S.Indices.at(T);
        // Every source's sample lies at the time the reader gives the value.
        ASSERT_NEAR(F.SampleTime(Term.File, Term.Signal, Index) + Period / 2, static_cast<double>(S.Time), 1e-9)
            << "term " << T << " index " << Index;
        const auto& B = F.Builder(Term.File);
        const int PerRecord = B.SamplesPerRecord(Term.Signal);
        Value += Term.Factor *
                 (Case.Digital ? B.DigitalSample(Term.Signal, Index / PerRecord, static_cast<int>(Index % PerRecord))
                               : F.Physical(Term.File, Term.Signal, Index));
      }
      ASSERT_NEAR(S.Value, Value, 1e-9 * std::max(1.0, std::fabs(Value))) << "index " << S.Indices.at(0);
    }
  }
}

TEST(EDFCombiSignalTest, WindowEdgesOnSampleCentresDoNotFlipForAnyRate) {
  // For 256 Hz and for 200 Hz (whose period has no exact binary form) a window that
  // starts on a sample's centre begins with that sample and one that ends on a centre
  // stops before it; widening then adds exactly that sample.
  TThreeFiles F;
  for (const int32_t Signal : {0, 3}) {
    TEDFSamplesCombiSignal Combi;
    Combi.SetFilesList(&F.List);
    Combi.SetDefinition("0:(+" + std::to_string(Signal) + ")");
    const auto& Source = Combi.SamplesSource(0);
    const int64_t Count = Source.LastSampleIndex() + 1;
    for (const bool Widen : {false, true}) {
      Combi.SetSampleRangeMode(Widen);
      for (int64_t K = 1; K + 5 < Count; K += 7) {
        const double Period = 1.0 / F.A.SamplesPerRecord(Signal);
        const IHPDateTime Start = TThreeFiles::At((K + 0.5L) * Period);
        const IHPDateTime End = TThreeFiles::At((K + 4.5L) * Period);
        Combi.SetTimeWindow(Start, End);
        ASSERT_EQ(Combi.FirstSample()[0], Widen ? K - 1 : K) << "signal " << Signal << " k " << K;
        ASSERT_EQ(Combi.LastSample()[0], Widen ? K + 4 : K + 3) << "signal " << Signal << " k " << K;
        // The sample times map back onto the same indices.
        ASSERT_EQ(Source.SampleIndexOfTime(Source.GetSampleTime(K, true, true), true, true), K);
        ASSERT_EQ(Source.SampleIndexOfTime(Source.GetSampleTime(K, true, true), false, true), K - 1);
        ASSERT_EQ(Source.SampleIndexOfTime(Source.GetSampleTime(K, true, false), true, false), K);
      }
    }
  }
}

TEST(EDFCombiSignalTest, SampleIndexOfTimeInGapsAndOutsideTheData) {
  TThreeFiles F;
  TEDFSamplesCombiSignal Combi;
  Combi.SetFilesList(&F.List);
  Combi.SetDefinition("2:(+0)");
  const auto& S = Combi.SamplesSource(0);
  struct TCase {
    double T;
    bool Up;
    int64_t Index;
  };
  // Records of 128 samples at 0, 0.5, 1 | 3, 3.5 | 5 | 7.25, 7.75, 8.25.
  const std::vector<TCase> Cases{
      {2.0, true, 384},   {2.0, false, 383},    // in the first gap
      {1.5, true, 384},   {1.5, false, 383},    // exactly where the gap begins
      {3.0, true, 384},   {3.0, false, 383},    // exactly at the first sample after the gap
      {5.0, true, 640},   {5.0, false, 639},    // in the second gap
      {-1.0, true, 0},    {-1.0, false, 0},     // before the first record
      {20.0, true, 1151}, {20.0, false, 1151},  // after the last record
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(std::to_string(Case.T) + (Case.Up ? " up" : " down"));
    EXPECT_EQ(S.SampleIndexOfTime(TThreeFiles::At(Case.T), Case.Up, false), Case.Index);
  }
  // Times of samples after gaps come from the record onsets.
  EXPECT_NEAR(S.GetSampleTime(384, true, false)->SecondsSince(TThreeFiles::At(0)), 3.0, 1e-12);
  EXPECT_NEAR(S.GetSampleTime(639, false, false)->SecondsSince(TThreeFiles::At(0)), 4.0, 1e-12);
  EXPECT_EQ(S.GetSampleTime(1152, true, false), nullptr);
  EXPECT_NEAR(S.ContiguousEnd(TThreeFiles::At(0.2), TThreeFiles::At(9))->SecondsSince(TThreeFiles::At(0)), 1.5, 1e-12);
  EXPECT_NEAR(S.ContiguousEnd(TThreeFiles::At(7.3), TThreeFiles::At(8.5))->SecondsSince(TThreeFiles::At(0)), 8.5,
              1e-12);
}

TEST(EDFCombiSignalTest, WideningNeverCrossesAGapLateInARecording) {
  // Records of 0.5 s at 0 | 30000, 30000.5 | 30001.5: a window that ends with the record
  // before the half-second gap is not widened into the record after it, however late in
  // the recording the gap lies.
  edftest::TTempFolder Dir;
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusD)
      .Start(2024, 1, 1, 0, 0, 0)
      .RecordDuration(0.5)
      .RecordOnsets({0, 30000, 30000.5, 30001.5})
      .AddSignal(tb::EdfSignal("EEG Fpz").SamplesPerRecord(128))
      .AddAnnotationSignal();
  B.WriteTo(Dir.File("late.edf"));
  TEDFFilesList List;
  ASSERT_EQ(List.Add(Dir.File("late.edf"), false, true, false), 0);
  TEDFSamplesCombiSignal Combi;
  Combi.SetFilesList(&List);
  Combi.SetDefinition("0:(+0)");
  Combi.SetTimeWindow(TThreeFiles::At(30000.2), TThreeFiles::At(30001));
  EXPECT_EQ(Combi.FirstSample()[0], 128 + 51 - 1);  // widened inside the record
  EXPECT_EQ(Combi.LastSample()[0], 3 * 128 - 1);    // the last sample before the gap
  Combi.SetTimeWindow(TThreeFiles::At(30001.5), TThreeFiles::At(30001.7));
  EXPECT_EQ(Combi.FirstSample()[0], 3 * 128);  // not widened back across the gap
}

TEST(EDFCombiSignalTest, StepsServeEachCombinationFromTheRecordItNeeds) {
  // Both combinations read file 0; the second also file 1, which starts at 10 s, so its
  // range starts at record 10 of file 0. Records 2..9 serve the first one only; from
  // record 10 on both take values in the same steps.
  TThreeFiles F;
  TEDFCombiSamplesSignalArray Array;
  Array.SetFilesList(&F.List);
  ASSERT_EQ(Array.AddDefinition("0:(+0)"), 0);
  ASSERT_EQ(Array.AddDefinition("0:(+1);1:(+0)"), 1);
  Array.SetTimeWindow(TThreeFiles::At(3), TThreeFiles::At(20));
  EXPECT_EQ(Array.SamplesSignal(0).NextRecord()[0], 2);  // widened back into record 2
  EXPECT_EQ(Array.SamplesSignal(1).NextRecord()[0], 10);
  EXPECT_EQ(Array.SamplesSignal(1).NextRecord()[1], 0);
  const auto Reads = ReadArray(Array);
  const auto& First = Reads[0].StepCounts;
  const auto& Second = Reads[1].StepCounts;
  ASSERT_EQ(First.size(), Second.size());
  int64_t FirstBefore = 0;
  size_t Step = 0;
  while (Step < Second.size() && Second[Step] == 0) FirstBefore += First[Step++];
  EXPECT_EQ(FirstBefore, 10 * 256 - (3 * 256 - 1));  // samples 767 .. 2559 of file 0
  for (; Step + 1 < Second.size(); ++Step) EXPECT_EQ(First[Step], Second[Step]) << "step " << Step;
  EXPECT_EQ(Reads[1].Samples.size(), 10u * 256 + 1);  // 10 s to 20 s, widened after
}

TEST(EDFCombiSignalTest, ReadNextAppliesAChangedWindowFirst) {
  TThreeFiles F;
  TEDFCombiSamplesSignalArray Array;
  Array.SetFilesList(&F.List);
  ASSERT_EQ(Array.AddDefinition("0:(+0)"), 0);
  Array.SetStartTime(TThreeFiles::At(1));
  Array.SetEndTime(TThreeFiles::At(2));
  EXPECT_TRUE(Array.WindowChanged());
  EXPECT_FALSE(Array.ReadNext());  // the window is applied; readers restart
  EXPECT_TRUE(Array.AnyChanged());
  Array.SetChanged(false);
  EXPECT_TRUE(Array.ReadNext());
  EXPECT_EQ(Array.SamplesSignal(0).SampleCount(), 1);  // widened back into record 0
  EXPECT_TRUE(Array.ReadNext());
  EXPECT_EQ(Array.SamplesSignal(0).SampleCount(), 256);
  EXPECT_TRUE(Array.ReadNext());
  EXPECT_EQ(Array.SamplesSignal(0).SampleCount(), 1);  // widened into record 2
  EXPECT_FALSE(Array.ReadNext());
  EXPECT_TRUE(Array.Finished());
}

TEST(EDFCombiSignalTest, PreRollSavesTheFilterStatesWhereTheFollowingWindowBegins) {
  // A display reads [a, b], then [b, c] after restoring the saved states: the stitched
  // output equals one read of [a, c] (each window widened by a sample on both sides).
  TThreeFiles F;
  auto ReadValues = [&](TEDFCombiSamplesSignalArray& Array, double T0, double T1) {
    Array.SetTimeWindow(TThreeFiles::At(T0), TThreeFiles::At(T1));
    std::vector<std::pair<int64_t, double>> Values;
    const auto Reads = ReadArray(Array);
    for (const auto& S : Reads[0].Samples) Values.emplace_back(S.Indices[0], S.Value);
    return Values;
  };
  auto MakeArray = [&](TEDFCombiSamplesSignalArray& Array) {
    Array.SetFilesList(&F.List);
    ASSERT_EQ(Array.AddDefinition("0:(+0-1)"), 0);
    Array.Signals(0).SetFilterText("HP(1/0.3) LP(1/35) NOTCH(1/50/10)");
    ASSERT_EQ(Array.Signals(0).FilterCount(), 3);
  };
  TEDFCombiSamplesSignalArray Whole;
  MakeArray(Whole);
  const auto Reference = ReadValues(Whole, 4.1, 9.3);

  TEDFCombiSamplesSignalArray Paged;
  MakeArray(Paged);
  auto Stitched = ReadValues(Paged, 4.1, 6.7);
  EXPECT_EQ(Paged.SamplesSignal(0).PreRoll(), 0);  // the states were saved during the read
  Stitched.resize(Stitched.size() - 2);            // the last window sample and the extra one
  Paged.RestoreFilterStates();
  const auto Second = ReadValues(Paged, 6.7, 9.3);
  ASSERT_EQ(Second.front().first, Stitched.back().first + 1);
  Stitched.insert(Stitched.end(), Second.begin(), Second.end());
  ASSERT_EQ(Stitched.size(), Reference.size());
  for (size_t I = 0; I < Reference.size(); ++I) {
    ASSERT_EQ(Stitched[I].first, Reference[I].first);
    ASSERT_DOUBLE_EQ(Stitched[I].second, Reference[I].second) << "sample " << Reference[I].first;
  }
}

TEST(EDFCombiSignalTest, SettleStartSavesTheStatesMidStep) {
  // PreRoll 10 with the step limited by the record: the states are saved after ten values
  // even though they arrive in different steps; restoring them and reading on from there
  // repeats the output.
  TThreeFiles F;
  TEDFCombiSamplesSignalArray Array;
  Array.SetFilesList(&F.List);
  ASSERT_EQ(Array.AddDefinition("0:(+0)"), 0);
  TEDFSamplesCombiSignal& Combi = Array.SamplesSignal(0);
  Combi.SetFilterText("LP(1/20)");
  Array.SetSampleRangeMode(false);
  const double Period = 1.0 / 256;
  const int64_t First = 256 - 4;  // four samples before a record boundary
  // The states are saved before the sample ahead of the settle time (where a window
  // starting there begins once widened by a sample).
  Combi.SetFilterSettleStart(TThreeFiles::At((First + 11 + 0.5) * Period));
  Array.SetTimeWindow(TThreeFiles::At((First + 0.5) * Period), TThreeFiles::At(3));
  EXPECT_EQ(Combi.PreRoll(), 10);
  const auto All = ReadArray(Array)[0].Samples;
  ASSERT_EQ(All.front().Indices[0], First);
  EXPECT_EQ(Combi.PreRoll(), 0);
  Combi.SetFilterSettleStart(nullptr);
  Array.RestoreFilterStates();
  Array.SetTimeWindow(TThreeFiles::At((First + 10 + 0.5) * Period), TThreeFiles::At(3));
  const auto Again = ReadArray(Array)[0].Samples;
  ASSERT_EQ(Again.front().Indices[0], First + 10);
  for (size_t I = 0; I < Again.size(); ++I) ASSERT_DOUBLE_EQ(Again[I].Value, All[I + 10].Value) << I;
}

TEST(EDFCombiSignalTest, CalibrationLabelsAndTransducers) {
  TThreeFiles F;
  struct TCase {
    std::string Definition;
    std::string Label;
    std::string Dimension;
    double Maximum, Minimum;
    std::string Transducer;
  };
  const std::vector<TCase> Cases{
      {"0:(+0)", "EEG Fpz", "uV", 500, -500, "AgAgCl electrode"},
      {"0:(-0)", "-(EEG Fpz)", "uV", 500, -500, "AgAgCl electrode"},
      {"0:(+0-1)", "EEG Fpz-Cz", "uV", 1000, -1000, "Combination"},
      {"0:(+0);1:(+0)", NormalizedDerivationLabel("+(EEG Fpz)+(EEG Oz)"), "uV", 1000, -1000, "Combination"},
      {"0:(+0+3)", "", "", 0, 0, ""},  // not built (different rates)
      {"0:(+4)", "Raw", "", 1, -1, ""},
      {"0:(+2)", "Effort", "%", 100, 0, ""},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Definition);
    TEDFSamplesCombiSignal Combi;
    Combi.SetFilesList(&F.List);
    try {
      Combi.SetDefinition(Case.Definition);
    } catch (const TEDFSignalCombiException&) {
      EXPECT_EQ(Combi.SourceCount(), 0);  // a combination that fails is left without sources
      continue;
    }
    EXPECT_EQ(Combi.DerivedLabel(), Case.Label);
    EXPECT_EQ(Combi.GetPhysicalDimension(), Case.Dimension);
    EXPECT_EQ(Combi.GetCalibrated(), !Case.Dimension.empty());
    EXPECT_DOUBLE_EQ(Combi.GetPhysicalMaximum(), Case.Maximum);
    EXPECT_DOUBLE_EQ(Combi.GetPhysicalMinimum(), Case.Minimum);
    EXPECT_EQ(Combi.DerivedTransducer(), Case.Transducer);
  }
  TEDFSamplesCombiSignal Scaled;
  Scaled.SetFilesList(&F.List);
  Scaled.SetDefinition("0:(+0);1:(+0)");
  EXPECT_DOUBLE_EQ(Scaled.SamplesSource(0).Scale(), 1.0);
  EXPECT_DOUBLE_EQ(Scaled.SamplesSource(1).Scale(), 1000.0);
  Scaled.SetCalibrationOff(true);
  EXPECT_FALSE(Scaled.GetCalibrated());
  EXPECT_EQ(Scaled.GetPhysicalDimension(), "");
  EXPECT_DOUBLE_EQ(Scaled.GetPhysicalMaximum(), 1.0);
}

TEST(EDFCombiSignalTest, FaultsRaiseTheirTexts) {
  TThreeFiles F;
  struct TCase {
    std::string What;
    std::function<void()> Action;
    std::string Message;
  };
  TEDFSamplesCombiSignal Combi;
  Combi.SetFilesList(&F.List);
  TEDFCombiSignalArray Mixed;
  Mixed.SetFilesList(&F.List);
  const std::vector<TCase> Cases{
      {"rates", [&] { Combi.SetDefinition("0:(+0+3)"); }, "Not the same samplefrequency"},
      {"base dimensions", [&] { Combi.SetDefinition("0:(+0+2)"); },
       "Cannot combine signals of different base dimension (like V)"},
      {"continuity", [&] { Combi.SetDefinition("0:(+0);2:(+0)"); },
       "Trying to combine continuous and non-continuous signals"},
      {"signal index", [&] { Combi.AddSource(0, 6, false); }, "Signal number is out of range"},
      {"empty filter text",
       [&] {
         Combi.SetDefinition("0:(+0)");
         Combi.SetFilterText("LP(1/20)  HP(1/0.3)");
       },
       "Invalid filter string: \"\""},
      {"unknown filter", [&] { Combi.SetFilterText("LP(1/20) XYZ(1)"); }, "Invalid filter string: \"XYZ(1)\""},
      {"process argument", [&] { Combi.Prepare(); }, "Invalid argument"},
      {"signal type", [&] { Mixed.CreateSignal(3); }, "Invalid signaltype"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    try {
      Case.Action();
      ADD_FAILURE() << "nothing raised";
    } catch (const TEDFSignalCombiException& E) {
      EXPECT_EQ(E.Message(), Case.Message);
    }
  }
  EXPECT_EQ(Combi.FilterCount(), 0) << "a failed chain is not kept in part";
  EXPECT_EQ(Mixed.AddDefinition("0:(+9)"), -1);
  EXPECT_EQ(Mixed.AddDefinition("0:(+0+5)"), -1);  // mixed kinds
  EXPECT_EQ(Mixed.Count(), 0);
  ASSERT_EQ(Mixed.AddDefinition("0:(+0)"), 0);
  EXPECT_THROW(Mixed.AnnotationSignal(0), EInvalidCast);
}

}  // namespace
}  // namespace quorvel
