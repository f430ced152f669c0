// The EDF screen reading and drawing its pages: what each column shows, the gaps of EDF+D
// files, the flushes and the abort of a long load, the event order, read errors, stages a
// hypnogram row cannot sample, the value labels, and structural commands that arrive
// through the pump in the middle of a load.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ExceptionGuard.h"
#include "foundation/ManualMessagePump.h"
#include "foundation/Prompter.h"
#include "recording/edf/BufferedEDFFile.h"
#include "testkit/FileBytes.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/export/ConsensusHypnogramExport.h"
#include "viewer/display/signals/CustomSampleSignal.h"
#include "EDFLoadTestSupport.h"

namespace quorvel::test {
namespace {

constexpr double Pi = 3.14159265358979323846;

double Wave(double T) { return 150 * std::sin(2 * Pi * 0.37 * T) + 20 * std::sin(2 * Pi * 7.3 * T); }

const TSamplesRedrawBuffer& Records(TEDFSourceDataToScreenSignalLink& Source) {
  return Source.GetSampleSignal()->Engine().RedrawBuffer();
}

// Every drawn column against the samples whose time falls in it (the page's own time to
// pixel conversion): the same minimum and maximum, up to the one sample at either border
// that the stroke's spreading may put into the neighbour column. So the drawn extremes lie
// between those of the span without its border samples and those of the span widened by
// one sample on each side.
void ExpectColumnsMatchSamples(TLoadScreen& S, TEDFSourceDataToScreenSignalLink& Source, const tb::EdfBuilder& B,
                               int64_t RecordCount, int Rate, int32_t W = 0) {
  std::vector<int32_t> ColumnOf;
  std::vector<double> Values;
  for (int64_t R = 0; R < RecordCount; ++R)
    for (int I = 0; I < Rate; ++I) {
      ColumnOf.push_back(S.Page(W).TimeToPixel(LoadTime(B.SampleTime(0, R, I)), true));
      Values.push_back(B.PhysicalSample(0, R, I));
    }
  auto Range = [&](size_t From, size_t To, double& Lo, double& Hi) {
    Lo = std::numeric_limits<double>::infinity();
    Hi = -Lo;
    for (size_t K = From; K <= To && K < Values.size(); ++K) {
      Lo = std::min(Lo, Values[K]);
      Hi = std::max(Hi, Values[K]);
    }
  };
  int32_t Checked = 0;
  for (const TSamplesRedrawData& Column : Records(Source).Data()) {
    if (!Column.Used) continue;
    const auto First = std::find(ColumnOf.begin(), ColumnOf.end(), Column.X);
    ASSERT_NE(First, ColumnOf.end()) << "column " << Column.X << " has no sample";
    const auto A = static_cast<size_t>(First - ColumnOf.begin());
    size_t Z = A;
    while (Z + 1 < ColumnOf.size() && ColumnOf[Z + 1] == Column.X) ++Z;
    double WideLo = 0, WideHi = 0, CoreLo = 0, CoreHi = 0;
    Range(A > 0 ? A - 1 : 0, Z + 1, WideLo, WideHi);
    const double Min = Column.Value, Max = Column.Single ? Column.Value : Column.Max;
    // The recording's values come back through the reader's own arithmetic.
    constexpr double Eps = 1e-6;
    EXPECT_GE(Min, WideLo - Eps) << Column.X;
    EXPECT_LE(Max, WideHi + Eps) << Column.X;
    if (Z >= A + 2) {
      Range(A + 1, Z - 1, CoreLo, CoreHi);
      EXPECT_LE(Min, CoreLo + Eps) << Column.X;
      EXPECT_GE(Max, CoreHi - Eps) << Column.X;
    }
    ++Checked;
  }
  EXPECT_GT(Checked, 500);
}

TEST(EDFPageLoadTest, EveryColumnShowsTheSamplesOfItsSpanAndGapsStayEmpty) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  // 40 s at 256 Hz: several samples per column.
  const tb::EdfBuilder Plain = LoadRecording(40, 256, Wave);
  TLoadScreen S;
  S.Open(Folder.Write("plain.edf", Plain));
  S->SetWindowPeriodNoSync(0, LoadTime(0), LoadTime(40));
  TEDFSourceDataToScreenSignalLink* Source = S->AddSignal(0, "0:(+0)", -1, 0);
  ASSERT_NE(Source, nullptr);
  S.Reload();
  EXPECT_FALSE(Source->NeedsReload());
  ExpectColumnsMatchSamples(S, *Source, Plain, 40, 256);

  // EDF+D: records at 0..9 s and 20..29 s; nothing is drawn in between.
  std::vector<double> Onsets;
  for (int I = 0; I < 10; ++I) Onsets.push_back(I);
  for (int I = 20; I < 30; ++I) Onsets.push_back(I);
  const tb::EdfBuilder Gapped = LoadRecording(0, 64, Wave, Onsets);
  TLoadScreen D;
  D.Open(Folder.Write("gapped.edf", Gapped));
  D->SetWindowPeriodNoSync(0, LoadTime(0), LoadTime(30));
  TEDFSourceDataToScreenSignalLink* Split = D->AddSignal(0, "0:(+0)", -1, 0);
  ASSERT_NE(Split, nullptr);
  D.Reload();
  const int32_t GapFrom = D.Page().TimeToPixel(LoadTime(10.2), true);
  const int32_t GapTo = D.Page().TimeToPixel(LoadTime(19.8), true);
  int32_t Before = 0, After = 0;
  for (const TSamplesRedrawData& Column : Records(*Split).Data()) {
    if (!Column.Used) continue;
    EXPECT_FALSE(Column.X > GapFrom && Column.X < GapTo) << "drawn in the gap at " << Column.X;
    if (Column.X <= GapFrom) ++Before;
    if (Column.X >= GapTo) ++After;
  }
  EXPECT_GT(Before, 100);
  EXPECT_GT(After, 100);
}

// Ten segments of 30 s, 0.05 s apart, each ending in a spike, shown whole (about half a
// second a column): a segment's last column is mostly the next one's first, and every spike
// stays drawn there.
TEST(EDFPageLoadTest, EverySegmentsEndStaysWhereAGapIsNarrowerThanAColumn) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  constexpr double Segment = 30, Gap = 0.05;
  std::vector<double> Onsets;
  for (int K = 0; K < 10; ++K)
    for (int R = 0; R < Segment; ++R) Onsets.push_back(K * (Segment + Gap) + R);
  // 10 Hz: the last sample of a segment lies 0.1 s before its end.
  const auto Spiky = [&](double T) {
    const double InSegment = T - std::floor((T + 1e-6) / (Segment + Gap)) * (Segment + Gap);
    return InSegment > Segment - 0.15 ? 90.0 : 20 * std::sin(2 * Pi * 0.2 * T);
  };
  TLoadScreen S;
  S.Open(Folder.Write("segments.edf", LoadRecording(0, 10, Spiky, Onsets)));
  S->SetWindowPeriodNoSync(0, LoadTime(0), LoadTime(10 * (Segment + Gap)));
  TEDFSourceDataToScreenSignalLink* Source = S->AddSignal(0, "0:(+0)", -1, 0);
  ASSERT_NE(Source, nullptr);
  S.Reload();
  std::vector<int32_t> Spikes;
  for (const TSamplesRedrawData& Column : Records(*Source).Data())
    if (Column.Used && (Column.Single ? Column.Value : Column.Max) > 89) Spikes.push_back(Column.X);
  EXPECT_EQ(Spikes.size(), 10u);
  EXPECT_NEAR(Records(*Source).MaxValue(), 90, 0.01);
}

TEST(EDFPageLoadTest, ALongLoadFlushesAboutEvery300MsAndARepaintStopsItAtTheNextFlush) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  // 200 blocks of 5 ms each: a load of about one second.
  TLoadScreen S;
  S.Open(Folder.Write("long.edf", LoadRecording(200, 10, Wave)));
  S->SetWindowPeriodNoSync(0, LoadTime(0), LoadTime(200));
  TEDFSourceDataToScreenSignalLink* Source = S->AddSignal(0, "0:(+0)", -1, 0);
  ASSERT_NE(Source, nullptr);
  std::vector<std::string> Events;
  std::vector<int32_t> FlushesAtEnd;
  struct TSpy : TObject {
    std::vector<std::string>* Events = nullptr;
    std::vector<int32_t>* Flushes = nullptr;
    TEDFCalibrationLinksList* Rows = nullptr;
    void Start(TObject*) { Events->push_back("start"); }
    void Samples(TObject*, const TDynDoubleArray& V) {
      if (Events->empty() || Events->back() != "samples") Events->push_back("samples");
      EXPECT_FALSE(V.empty());
    }
    void End(TObject*) {
      Events->push_back("end");
      Flushes->push_back(Rows->LastLoadFlushes());
    }
  } Spy;
  Spy.Events = &Events;
  Spy.Flushes = &FlushesAtEnd;
  Spy.Rows = &S.Rows();
  Source->OnLoadStart.Add(&Spy, &TSpy::Start);
  Source->OnSamples.Add(&Spy, &TSpy::Samples);
  Source->OnLoadEnd.Add(&Spy, &TSpy::End);

  S.Reload();
  EXPECT_EQ(Events, (std::vector<std::string>{"start", "samples", "end"}));
  ASSERT_EQ(FlushesAtEnd.size(), 1U);
  EXPECT_GE(FlushesAtEnd[0], 2);
  EXPECT_LE(FlushesAtEnd[0], 4);
  // The pump runs at most every 10 ms of the clock: about 100 times, not 200.
  EXPECT_LE(S.Rows().LastLoadPumps(), 110);
  EXPECT_GE(S.Rows().LastLoadPumps(), 50);

  // A repaint asked for in the middle: the load stops at its next flush, the page is read
  // again and this time to its end.
  Events.clear();
  FlushesAtEnd.clear();
  Hooks.Pumps = 0;
  Hooks.OnPump = [&](int32_t Pump) {
    if (Pump == 8) S.Page().Repaint();
  };
  S.Reload();
  EXPECT_EQ(Events, (std::vector<std::string>{"start", "samples", "end", "start", "samples", "end"}));
  ASSERT_EQ(FlushesAtEnd.size(), 2U);
  EXPECT_EQ(FlushesAtEnd[0], 1);
  EXPECT_GE(FlushesAtEnd[1], 2);
  EXPECT_FALSE(Source->NeedsReload());
  Source->OnLoadStart.Remove(&Spy, &TSpy::Start);
  Source->OnSamples.Remove(&Spy, &TSpy::Samples);
  Source->OnLoadEnd.Remove(&Spy, &TSpy::End);
}

TEST(EDFPageLoadTest, APageNarrowedWhileItLoadsEndsWithTheColumnsOfItsNewWidth) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  // A page of a few seconds above a whole-night-like page of several samples per column.
  const tb::EdfBuilder Night = LoadRecording(200, 10, Wave);
  TLoadScreen S;
  S.Open(Folder.Write("night.edf", Night));
  S->NewTimeWindow(true);
  S->SetWindowPeriodNoSync(0, LoadTime(0), LoadTime(5));
  S->SetWindowPeriodNoSync(1, LoadTime(0), LoadTime(200));
  ASSERT_NE(S->AddSignal(0, "0:(+0)", -1, 0), nullptr);
  TEDFSourceDataToScreenSignalLink* Source = S->AddSignal(1, "0:(+0)", -1, 0);
  ASSERT_NE(Source, nullptr);
  TRect Before;
  S.Page(1).GetSignalAreaRect(Before);
  // The screen is laid out narrower in the middle of the whole page's load, a load too short
  // to reach its first flush (where a repaint asked for meanwhile would stop it).
  Hooks.Step = 1;
  Hooks.Pumps = 0;
  Hooks.OnPump = [&](int32_t Pump) {
    if (Pump != 8) return;
    S.Host->resize(900, 600);
    S->setGeometry(0, 0, 900, 600);
  };
  S.Reload(1);
  Hooks.OnPump = nullptr;
  for (int I = 0; I < 5; ++I) QApplication::processEvents();
  S.Page(1).Repaint();
  TRect After;
  S.Page(1).GetSignalAreaRect(After);
  ASSERT_LT(After.Right - After.Left, Before.Right - Before.Left);
  EXPECT_FALSE(Source->NeedsReload());
  // Every drawn column holds the samples of its span at the new width, up to the last one.
  ExpectColumnsMatchSamples(S, *Source, Night, 200, 10, 1);
  int32_t Last = -1;
  for (const TSamplesRedrawData& Column : Records(*Source).Data())
    if (Column.Used) Last = std::max(Last, Column.X);
  EXPECT_NEAR(Last, S.Page(1).TimeToPixel(LoadTime(199.9), true), 1);
}

TEST(EDFPageLoadTest, APaintWithoutReloadReadsNothingAndRedrawsFromTheBuffers) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  TLoadScreen S;
  S.Open(Folder.Write("a.edf", LoadRecording(20, 32, Wave)));
  S->SetWindowPeriodNoSync(0, LoadTime(0), LoadTime(20));
  TEDFSourceDataToScreenSignalLink* Source = S->AddSignal(0, "0:(+0)", -1, 0);
  ASSERT_NE(Source, nullptr);
  S.Reload();
  const TDynSamplesRedrawDataArray Drawn = Records(*Source).Data();
  int32_t Starts = 0;
  struct TCounter : TObject {
    int32_t* Count = nullptr;
    void Start(TObject*) { ++*Count; }
  } Counter;
  Counter.Count = &Starts;
  Source->OnLoadStart.Add(&Counter, &TCounter::Start);
  bool Handled = false;
  S->DrawFileDataHandler(&S.Page(), S.Page().DataStart(), S.Page().DataEnd(), false, false, false, Handled);
  EXPECT_TRUE(Handled);
  EXPECT_EQ(Starts, 0);
  ASSERT_EQ(Records(*Source).Data().size(), Drawn.size());
  for (size_t I = 0; I < Drawn.size(); ++I) EXPECT_EQ(Records(*Source).Data()[I].Used, Drawn[I].Used) << I;
  // A reload asked for by a source on the next paint reads it.
  Source->ReloadRequested = true;
  S->DrawFileDataHandler(&S.Page(), S.Page().DataStart(), S.Page().DataEnd(), false, false, false, Handled);
  EXPECT_EQ(Starts, 1);
  EXPECT_FALSE(Source->ReloadRequested);
  // A page of another window is not ours: nothing happens.
  TQVEDFFilePanel Stranger;
  Handled = false;
  S->DrawFileDataHandler(&Stranger, S.Page().DataStart(), S.Page().DataEnd(), true, false, false, Handled);
  EXPECT_FALSE(Handled);
  Source->OnLoadStart.Remove(&Counter, &TCounter::Start);
}

TEST(EDFPageLoadTest, AReadErrorEndsTheLoadWithOneMessageAndKeepsWhatWasDrawn) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  // Plain EDF (opening it reads no record for annotations), larger than the read-ahead.
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::Edf).Start(2024, 1, 1, 22).RecordDuration(1).Records(600);
  B.AddSignal(tb::EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(512).Values(Wave));
  const std::string Path = Folder.Write("cut.edf", B);
  TLoadScreen S;
  S.Open(Path);
  S->SetWindowPeriodNoSync(0, LoadTime(0), LoadTime(600));
  // The file loses its second half after it was opened (before anything was read and kept).
  std::filesystem::resize_file(Path, static_cast<uintmax_t>(B.HeaderSize() + 300 * B.RecordSize()));
  TScriptedPrompter Script;
  Script.Answers = {mrOk, mrOk, mrOk};
  const TScopedPrompter Installed(Script);
  TEDFSourceDataToScreenSignalLink* Source = S->AddSignal(0, "0:(+0)", -1, 0);
  ASSERT_NE(Source, nullptr);
  S.Reload();
  ASSERT_EQ(Script.Prompts.size(), 1U);
  EXPECT_EQ(Script.Prompts[0].Type, TMsgDlgType::mtError);
  EXPECT_NE(Script.Prompts[0].Text.find("cut.edf"), std::string::npos) << Script.Prompts[0].Text;
  EXPECT_TRUE(Source->NeedsReload());
  EXPECT_FALSE(Records(*Source).IsEmpty());
  // Repaints of the same page do not repeat it; another period does.
  S.Reload();
  S.Reload();
  EXPECT_EQ(Script.Prompts.size(), 1U);
  S->SetWindowPeriodNoSync(0, LoadTime(10), LoadTime(590));
  S.Reload();
  EXPECT_EQ(Script.Prompts.size(), 2U);
}

// A recording cut short while open is named alone, with what it lacks; the intact scoring file shown in
// the same window is not blamed.
TEST(EDFPageLoadTest, ARecordingCutShortWhileOpenIsNamedAloneWithWhatItLacks) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::Edf).Start(2024, 1, 1, 22).RecordDuration(1).Records(600);
  B.AddSignal(tb::EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(512).Values(Wave));
  const std::string Path = Folder.Write("cut.edf", B);
  tb::EdfBuilder Scoring;
  Scoring.Format(tb::EdfFormat::EdfPlusC).Start(2024, 1, 1, 22).RecordDuration(30).Records(20).AddAnnotationSignal();
  Scoring.Annotate(0, "Sleep stage W", 30).Annotate(30, "Sleep stage 2", 30);
  const std::string ScoringPath = Folder.Write("cut_jd.edf", Scoring);
  TLoadScreen S;
  S.Open(Path);
  S.Open(ScoringPath);
  S->SetWindowPeriodNoSync(0, LoadTime(0), LoadTime(600));
  const int64_t Kept = B.HeaderSize() + 300 * B.RecordSize();
  std::filesystem::resize_file(Path, static_cast<uintmax_t>(Kept));
  TScriptedPrompter Script;
  Script.Answers = {mrOk, mrOk, mrOk};
  const TScopedPrompter Installed(Script);
  ASSERT_NE(S->AddSignal(0, "1:(+0)", -1, 0), nullptr);
  ASSERT_NE(S->AddSignal(0, "0:(+0)", -1, 0), nullptr);
  S.Reload();
  ASSERT_EQ(Script.Prompts.size(), 1U);
  EXPECT_EQ(Script.Prompts[0].Text,
            "Error reading " + Path + "\r\n\r\nThe file is shorter than its header says: it holds " +
                std::to_string(Kept) + " bytes, not the " + std::to_string(B.HeaderSize() + 600 * B.RecordSize()) +
                " bytes of its header and 600 data records; data record 300 is missing.");
}

// Another program rewrites a recording in place while it is shown, its EEG and EOG in the other order (the
// same size): the next page read from the file draws nothing of the new layout under the old labels, and
// the file is named once, with what to do, whatever is read after.
TEST(EDFPageLoadTest, ARecordingRewrittenWhileOpenIsNamedOnceAndNeverDrawnUnderItsOldLabels) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  // The EEG is always above zero, the EOG always below.
  const auto Night = [](bool Swapped) {
    tb::EdfBuilder B;
    B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 1, 1, 22).RecordDuration(1).Records(300);
    const tb::EdfSignal Eeg =
        tb::EdfSignal("EEG C3-A2").Dimension("uV").Physical(-200, 200).SamplesPerRecord(64).Values([](double T) {
          return 60 + 40 * std::sin(2 * Pi * 0.37 * T);
        });
    const tb::EdfSignal Eog =
        tb::EdfSignal("EOG LOC-A2").Dimension("uV").Physical(-200, 200).SamplesPerRecord(64).Values([](double T) {
          return -60 - 40 * std::sin(2 * Pi * 0.21 * T);
        });
    B.AddSignal(Swapped ? Eog : Eeg).AddSignal(Swapped ? Eeg : Eog).AddAnnotationSignal();
    return B;
  };
  const std::string Path = Folder.Write("night.edf", Night(false));
  TLoadScreen S;
  S.Open(Path);
  // A small cache reads little ahead: a page far on is read from the file.
  auto* File = dynamic_cast<TBufferedEDFplusFile*>(S.Files.Files(0));
  ASSERT_NE(File, nullptr);
  File->SetCacheLimit(int64_t{64} << 10);
  S->SetWindowPeriodNoSync(0, LoadTime(0), LoadTime(30));
  TEDFSourceDataToScreenSignalLink* Eeg = S->AddSignal(0, "0:(+0)", -1, 0);
  TEDFSourceDataToScreenSignalLink* Eog = S->AddSignal(0, "0:(+1)", -1, 0);
  ASSERT_NE(Eeg, nullptr);
  ASSERT_NE(Eog, nullptr);
  TScriptedPrompter Script;
  Script.Answers = {mrOk, mrOk, mrOk};
  const TScopedPrompter Installed(Script);
  const auto DrawnAbove = [](TEDFSourceDataToScreenSignalLink& Source, double Bound) {
    int32_t Drawn = 0;
    for (const TSamplesRedrawData& Column : Records(Source).Data()) {
      if (!Column.Used) continue;
      ++Drawn;
      EXPECT_GT(Column.Value, Bound) << Column.X;
    }
    return Drawn;
  };
  S.Reload();
  ASSERT_TRUE(Script.Prompts.empty());
  EXPECT_GT(DrawnAbove(*Eeg, 0), 100);

  testsupport::RewriteInPlace(Path, Night(true).Bytes());
  for (const double From : {200.0, 100.0, 0.0}) {
    SCOPED_TRACE(From);
    S->SetWindowPeriodNoSync(0, LoadTime(From), LoadTime(From + 30));
    S.Reload();
    // Whatever a row still shows is its own signal's.
    DrawnAbove(*Eeg, 0);
    for (const TSamplesRedrawData& Column : Records(*Eog).Data()) {
      if (Column.Used) {
        EXPECT_LT(Column.Single ? Column.Value : Column.Max, 0) << Column.X;
      }
    }
    ASSERT_EQ(Script.Prompts.size(), 1U);
  }
  EXPECT_EQ(Script.Prompts[0].Type, TMsgDlgType::mtError);
  EXPECT_EQ(Script.Prompts[0].Caption, "Read error");
  EXPECT_EQ(Script.Prompts[0].Text,
            "Error reading " + Path +
                "\r\n\r\nThe file was changed by another program after it was opened. Nothing more is read from it, so "
                "that no signal is drawn under the label of another: close the file and open it again.");
}

// A filter that fails mid-read ends the load with the one message of each load; the page keeps
// what was drawn and the source stays to be read.
TEST(EDFPageLoadTest, AnUnstableFilterEndsTheLoadWithItsMessage) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  TLoadScreen S;
  S.Open(Folder.Write("a.edf", LoadRecording(60, 32, Wave)));
  S->SetWindowPeriodNoSync(0, LoadTime(0), LoadTime(60));
  TEDFSourceDataToScreenSignalLink* Source = S->AddSignal(0, "0:(+0)", -1, 0);
  ASSERT_NE(Source, nullptr);
  Source->GetCalibration()->SetLabel("EEG Fpz");
  TCustomEDFCombiSignal& Signal = *Source->GetCombiSignal();
  Signal.SetFilterText("LP(1/5)");
  ASSERT_EQ(Signal.FilterCount(), 1);
  Signal.Filter(0).SetFilterGain(std::numeric_limits<double>::quiet_NaN());
  TScriptedPrompter Script;
  Script.Answers = {mrOk, mrOk};
  const TScopedPrompter Installed(Script);
  for (size_t Load = 1; Load <= 2; ++Load) {
    SCOPED_TRACE(Load);
    S.Reload();
    ASSERT_EQ(Script.Prompts.size(), Load);
    const TPrompt& Prompt = Script.Prompts.back();
    EXPECT_EQ(Prompt.Caption, "Unstable filter");
    EXPECT_EQ(Prompt.Type, TMsgDlgType::mtError);
    EXPECT_EQ(Prompt.Text.rfind("Unstable fiter detected\r\n\r\nSignal EEG Fpz\r\n", 0), 0U) << Prompt.Text;
    EXPECT_NE(Prompt.Text.find("unstable"), std::string::npos) << Prompt.Text;
    EXPECT_EQ(Prompt.Text.substr(Prompt.Text.size() - 26), "\r\n\r\nPlease review settings");
    EXPECT_TRUE(Source->NeedsReload());
  }
}

// Stage annotations that a hypnogram row cannot sample, or samples in a way of its own,
// switched to hypnogram display (the row's menu command) over a night: nothing raised
// reaches the caller; a refused row stays without a hypnogram (no stage, no spike), the
// failure is shown once however often the page is read again, and the rest of the page is
// drawn. Overlapping stages are drawn, the later over the earlier, with one note; the
// consensus over the row names the cause of a refusal, or says the same note in its own box.
TEST(EDFPageLoadTest, HostileStagesInAHypnogramRow) {
  struct TStage {
    double Onset;
    std::optional<double> Duration;
    const char* Text;
  };
  struct TCase {
    const char* Name;
    std::vector<TStage> Stages;
    // The one message ("%s" the scorer's file); empty: drawn without one.
    std::string Message;
    // The message is a refusal (an error box, nothing drawn), else a note (drawn).
    bool Refused = true;
  };
  const std::vector<TCase> Cases = {
      {"30, 29.5 and 30 s",
       {{0, 30, "Sleep stage W"}, {30, 29.5, "Sleep stage 2"}, {59.5, 30, "Sleep stage R"}},
       "Sleep score duration is not an integer value: the sleep stage at 00:00:30 into the recording in %s lasts "
       "29.5 s."},
      // No 1-s epochs: 20,000,001 samples of 1 s are never made.
      {"a stage beyond a night of 1-s samples",
       {{0, 1, "Sleep stage W"}, {1, 2e7, "Sleep stage 2"}},
       "Sleep score durations fit no epoch of 20 or 30 seconds: the sleep stage at 00:00:00 into the recording in %s "
       "lasts 1 s."},
      {"stages without length",
       {{0, std::nullopt, "Sleep stage W"},
        {30, std::nullopt, "Sleep stage 2"},
        {60, std::nullopt, "Sleep stage 2"},
        {90, std::nullopt, "Sleep stage R"}},
       "4 sleep stages in %s have no duration, the first at 00:00:00 into the recording."},
      {"overlapping stages and one without length",
       {{0, 60, "Sleep stage W"}, {30, 30, "Sleep stage 2"}, {45, 30, "Sleep stage R"}, {90, 0, "Sleep stage 3"}},
       "A sleep stage in %s has no duration, at 00:01:30 into the recording."},
      {"45-s stages on a 30-s grid",
       {{0, 45, "Sleep stage W"}, {30, 45, "Sleep stage 2"}, {60, 45, "Sleep stage 2"}, {90, 30, "Sleep stage R"}},
       "Sleep score durations fit no epoch of 20 or 30 seconds: the sleep stage at 00:00:00 into the recording in %s "
       "lasts 45 s."},
      {"a second stage inside an epoch",
       {{0, 30, "Sleep stage W"},
        {30, 30, "Sleep stage 2"},
        {40, 10, "Sleep stage 1"},
        {60, 30, "Sleep stage 2"},
        {90, 30, "Sleep stage R"}},
       "Sleep score durations fit no epoch of 20 or 30 seconds: the sleep stage at 00:00:40 into the recording in %s "
       "lasts 10 s."},
      {"a stage inside a longer one, in another letter case",
       {{0, 60, "Sleep stage W"}, {30, 30, "SLEEP STAGE 2"}, {60, 30, "sleep stage n1"}, {90, 30, "Sleep stage R"}},
       "A sleep stage in %s overlaps the stage before it, at 00:00:30 into the recording: the later stage counts "
       "where they overlap.",
       false},
      {"30-s stages", {{0, 30, "Sleep stage W"}, {30, 30, "Sleep stage 2"}, {60, 60, "Sleep stage R"}}, ""},
  };
  TLoadFolder Folder;
  const std::string Night = Folder.Write("night.edf", LoadRecording(120, 32, Wave));
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    tb::EdfBuilder B;
    B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 1, 1, 22).RecordDuration(30).Records(4).AddAnnotationSignal();
    for (const TStage& Stage : Case.Stages) B.Annotate(Stage.Onset, Stage.Text, Stage.Duration);
    const std::string Scorer = Folder.Write("scorer.edf", B);
    std::string Message = Case.Message;
    if (const size_t At = Message.find("%s"); At != std::string::npos) Message.replace(At, 2, Scorer);
    const bool Refused = !Message.empty() && Case.Refused;
    TManualLoadHooks Hooks;
    TManualMessagePump Pump;
    const TScopedMessagePump InstalledPump(Pump);
    TScriptedPrompter Script;
    Script.Answers = {mrOk, mrOk, mrOk};
    const TScopedPrompter Installed(Script);
    std::vector<std::string> Log;
    SetGuardLogWriter([&Log](const std::string& Line) { Log.push_back(Line); });
    {
      TLoadScreen S;
      S.Open(Night);
      S.Open(Scorer);
      S->SetWindowPeriodNoSync(0, LoadTime(0), LoadTime(120));
      TEDFSourceDataToScreenSignalLink* Trace = S->AddSignal(0, "0:(+0)", -1, 0);
      TEDFSourceDataToScreenSignalLink* Stages = S->AddSignal(0, "1:(+0)", -1, 0);
      ASSERT_NE(Trace, nullptr);
      ASSERT_NE(Stages, nullptr);
      EXPECT_NO_THROW(Stages->Row()->SetShowAsHypnogram(true));
      ASSERT_NE(Stages->GetSampleSignal(), nullptr);
      S.Reload();
      S.Reload();
      Pump.ProcessMessages();
      ASSERT_EQ(Script.Prompts.size(), Message.empty() ? 0U : 1U);
      if (!Message.empty()) {
        EXPECT_EQ(Script.Prompts[0].Text, Message);
        EXPECT_EQ(Script.Prompts[0].Type, Refused ? TMsgDlgType::mtError : TMsgDlgType::mtInformation);
      }
      EXPECT_EQ(Stages->GetSampleSignal()->IsEmpty(), Refused);
      EXPECT_FALSE(Trace->GetSampleSignal()->IsEmpty());
      // Once the box was answered, further pages read do not show it again.
      S.Reload();
      if (!Message.empty()) {
        TExportTimeWindowToConsensusHypnogram Consensus;
        Consensus.Sources = {Stages};
        Consensus.SetStartTime(LoadTime(0));
        Consensus.SetEndTime(LoadTime(120));
        EXPECT_EQ(Consensus.Execute(), !Refused) << Consensus.Messages;
        if (Refused)
          EXPECT_NE(Consensus.Messages.find(Message.substr(0, Message.size() - 1)), std::string::npos)
              << Consensus.Messages;
        else
          EXPECT_EQ(Consensus.OverlapText, Message);
      }
      // The page read again after the consensus: no second box.
      S.Reload();
      Pump.ProcessMessages();
      EXPECT_EQ(Script.Prompts.size(), Message.empty() ? 0U : 1U);
      EXPECT_EQ(Stages->GetSampleSignal()->IsEmpty(), Refused);
    }
    SetGuardLogWriter(nullptr);
  }
}

// Structural commands that arrive through the pump: those that wait run after the load;
// those that do not end the load at once, which then touches nothing of what they freed.
TEST(EDFPageLoadTest, StructuralCommandsPostedMidLoadRunAfterIt) {
  struct TCase {
    const char* Name;
    bool Deferred;
    std::function<void(TLoadScreen&)> Command;
    std::function<void(TLoadScreen&)> Check;
  };
  const std::vector<TCase> Cases = {
      {"remove the window", true, [](TLoadScreen& S) { S->RemoveTimeWindow(0); },
       [](TLoadScreen& S) { EXPECT_EQ(S->GetTimeWindowCount(), 1); }},
      {"remove a row", true, [](TLoadScreen& S) { S->RemoveSignal(0, 0); },
       [](TLoadScreen& S) { EXPECT_EQ(S.Rows(0).GetCount(), 1); }},
      {"remove all windows", true, [](TLoadScreen& S) { S->RemoveAllTimeWindows(); },
       [](TLoadScreen& S) { EXPECT_EQ(S->GetTimeWindowCount(), 0); }},
      {"close the files list", true, [](TLoadScreen& S) { S->SetFilesList(nullptr); },
       [](TLoadScreen& S) { EXPECT_EQ(S->GetTimeWindowCount(), 0); }},
      {"remove all signals", true, [](TLoadScreen& S) { S->RemoveAllSignals(0); },
       [](TLoadScreen& S) { EXPECT_EQ(S.Rows(0).GetCount(), 0); }},
      {"delete a row at once", false, [](TLoadScreen& S) { S.Rows(0).DeleteRow(0); },
       [](TLoadScreen& S) { EXPECT_EQ(S.Rows(0).GetCount(), 1); }},
      {"remove the window at once", false, [](TLoadScreen& S) { S->RemoveTimeWindow(0); },
       [](TLoadScreen& S) { EXPECT_EQ(S->GetTimeWindowCount(), 1); }},
  };
  TLoadFolder Folder;
  const std::string Path = Folder.Write("night.edf", LoadRecording(200, 10, Wave));
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TManualLoadHooks Hooks;
    TLoadScreen S;
    S.Open(Path);
    S->NewTimeWindow(true);
    S->SetWindowPeriodNoSync(0, LoadTime(0), LoadTime(200));
    ASSERT_NE(S->AddSignal(0, "0:(+0)", -1, 0), nullptr);
    ASSERT_NE(S->AddSignal(0, "0:(+0)", -1, 0), nullptr);
    bool Posted = false;
    Hooks.Pumps = 0;
    Hooks.OnPump = [&](int32_t Pump) {
      if (Pump != 5 || Posted) return;
      Posted = true;
      if (Case.Deferred)
        S->RunWhenIdle([&S, &Case] { Case.Command(S); });
      else
        Case.Command(S);
    };
    S.Reload();
    EXPECT_TRUE(Posted);
    // The waiting command runs from the event loop once the load has returned.
    Hooks.OnPump = nullptr;
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(S->PendingCommandCount(), 0);
    Case.Check(S);
  }
}

TEST(EDFPageLoadTest, ValueLabelDecimalsAndTexts) {
  struct TDecimals {
    int32_t Height;
    int32_t Decimals;
  };
  for (const TDecimals& Case :
       std::vector<TDecimals>{{80, 1}, {0, 5}, {-3, 5}, {1, 0}, {9, 0}, {10, 1}, {100, 2}, {10000, 4}, {10001, 5}})
    EXPECT_EQ(ValueLabelDecimals(Case.Height), Case.Decimals) << Case.Height;
  struct TText {
    double Value;
    double Factor;
    int32_t Decimals;
    const char* Text;
  };
  for (const TText& Case : std::vector<TText>{{12.345, 1, 1, "12.3"},
                                              {-0.5, 1000, 0, "-500"},
                                              {150, 1, 5, "150"},
                                              {0.00012, 1, 5, "0.00012"},
                                              {std::numeric_limits<double>::quiet_NaN(), 1, 2, ""},
                                              {std::numeric_limits<double>::infinity(), 1, 2, ""}})
    EXPECT_EQ(ValueLabelText(Case.Value, Case.Factor, Case.Decimals), Case.Text) << Case.Value;
}

TEST(EDFPageLoadTest, TheExtremesOfASineAlternateAtItsPeaks) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  // 0.25 Hz over 20 s: five peaks and five troughs.
  TLoadScreen S;
  S.Open(Folder.Write("sine.edf", LoadRecording(20, 50, [](double T) { return 100 * std::sin(2 * Pi * 0.25 * T); })));
  S->SetWindowPeriodNoSync(0, LoadTime(0), LoadTime(20));
  TEDFSourceDataToScreenSignalLink* Source = S->AddSignal(0, "0:(+0)", -1, 0);
  ASSERT_NE(Source, nullptr);
  Source->GetCalibration()->SetShowValues(true);
  S.Reload();
  const TSamplesRedrawBuffer& Buffer = Records(*Source);
  const std::vector<TExtreme> Extremes = FindValueExtremes(Buffer, 20);
  ASSERT_GE(Extremes.size(), 10U);
  // The trace rises from 0 first: a maximum comes first, then they alternate, five of each
  // at the peaks (the trace's rising end may add a last one).
  for (size_t I = 0; I < 10; ++I) {
    EXPECT_EQ(Extremes[I].IsMaximum, I % 2 == 0) << I;
    const TSamplesRedrawData& Column = Buffer[Extremes[I].SampleIndex];
    const double V = Extremes[I].IsMaximum ? (Column.Single ? Column.Value : Column.Max) : Column.Value;
    EXPECT_NEAR(std::fabs(V), 100, 0.5) << I;
  }
  // A short trace still gets its best candidate when it lies far enough from the start.
  TSamplesRedrawBuffer Short;
  Short.SetCount(60);
  for (int32_t X = 0; X < 60; ++X) {
    Short[X].Used = true;
    Short[X].Single = true;
    Short[X].X = X;
    Short[X].Value = X < 40 ? X : 80 - X;
  }
  const std::vector<TExtreme> Found = FindValueExtremes(Short, 30);
  ASSERT_FALSE(Found.empty());
  EXPECT_TRUE(Found[0].IsMaximum);
  EXPECT_EQ(Found[0].SampleIndex, 40);
}

}  // namespace
}  // namespace quorvel::test
