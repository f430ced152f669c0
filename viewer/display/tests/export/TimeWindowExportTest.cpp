// The time-window export against recordings the tests write: every export is read back by
// EDFlib (an independent reader, where installed) and by our reader, and compared with the
// source's values as EDFlib reads them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "ExportTestSupport.h"
#include "foundation/FileStream.h"
#include "foundation/Prompter.h"
#include "recording/edf/EDFplusFile.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/export/TimeWindowExport.h"

namespace quorvel::test {
namespace {

// Binary mode keeps every byte as stored. A path that cannot be opened gives an empty string
// rather than an error, so comparisons should expect non-empty content.
std::string FileBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// "EEG" uV -200..200 at Rate Hz, "EOG" mV -1..1 at 10 Hz, annotations (signal 2).
tb::EdfBuilder TwoSignalNight(tb::EdfFormat Format, int64_t Records, int Rate = 16) {
  // The order of the calls below fixes the signal numbers the tests use: "0:(+0)" is the EEG,
  // "0:(+1)" the EOG and "0:(+2)" the annotations. Both sine and cosine stay inside their physical
  // ranges (150 of 200, 0.5 of 1), so no sample of this recording is clipped at its source.
  tb::EdfBuilder B = ExportRecording(Format, Records);
  B.AddSignal(tb::EdfSignal("EEG Fpz-Cz")
                  .Dimension("uV")
                  .Transducer("AgAgCl electrode")
                  .Prefiltering("HP:0.1Hz")
                  .Physical(-200, 200)
                  .SamplesPerRecord(Rate)
                  .Values([](double T) { return 150 * std::sin(T); }));
  B.AddSignal(tb::EdfSignal("EOG").Dimension("mV").Physical(-1, 1).SamplesPerRecord(10).Values(
      [](double T) { return 0.5 * std::cos(T / 3); }));
  // Plain EDF has no annotation signal, so "0:(+2)" exists only when the format is one of the EDF+
  // kinds.
  if (Format != tb::EdfFormat::Edf) B.AddAnnotationSignal();
  return B;
}

// An export of Sources with the texts the main window would give.
void Prepare(TTimeWindowSignalsToEDFExport& E, const TDynLinkArray& Sources, const std::string& Name, bool Plus) {
  E.FileName = Name;
  E.OverwriteAllowed = true;
  E.AsEDFplus = Plus;
  E.PatientText = "X F 01-JAN-1970 Test";
  E.RecordingText = "Startdate 01-JAN-2024 X X Quorvel";
  E.Sources = Sources;
  // The four text lists get one entry for each signal with samples, none for an annotation source.
  // An index into Labels or Prefilters therefore counts sampled signals only. Sources must hold no
  // null here, as each one is dereferenced; the null-source case adds its null after this call.
  for (const TEDFSourceDataToScreenSignalLink* S : Sources) {
    if (S->IsAnnotationSource()) continue;
    E.Labels.push_back(S->GetCalibration()->Label());
    E.PhysicalDimensions.push_back(S->GetCalibration()->Unit());
    E.Prefilters.push_back("");
    E.Transducers.push_back("");
  }
}

// Physical values of the source (EDFlib) times Factor against the export's within half a
// step of the export's gain (plus the float rounding of both reads).
void ExpectSameValues(const std::vector<double>& Source, size_t From, double Factor, const TEdfLibFile& Out,
                      size_t Signal, size_t Count) {
  // Both size checks come before the indexing below. A failed ASSERT leaves only this helper, not
  // the test that called it.
  ASSERT_GE(Out.Signals.at(Signal).Values.size(), Count);
  ASSERT_GE(Source.size(), From + Count);
  // Rounding to the nearest digital value errs by at most half a step, so a sample shifted by one
  // place fails wherever the signal changes by more than that between samples.
  const double Half = Out.Gain(Signal) / 2 * (1 + 1e-9);
  for (size_t I = 0; I < Count; ++I)
    ASSERT_NEAR(Out.Signals[Signal].Values[I], Source[From + I] * Factor, Half) << "sample " << I;
}

TEST(TimeWindowExport, AWindowWithAnnotationsIsValidEDFplusCForEveryReader) {
  TExportScreen Screen;
  // 30 s of 1000 Hz and 10 Hz need more than 49152 bytes: records of 10 s.
  tb::EdfBuilder B = TwoSignalNight(tb::EdfFormat::EdfPlusC, 60, 1000);
  // The window is 10 to 40 s, so "Arousal" and "Apnea" lie inside it and "Late", at 50 s, must be
  // missing from the export.
  B.Annotate(12.5, "Arousal", 3).Annotate(35, "Apnea", 4).Annotate(50, "Late", 1);
  const std::string Source = Screen.Open(B, "src.edf");
  TEDFSourceDataToScreenSignalLink* Eeg = Screen.Add("0:(+0)");
  TEDFSourceDataToScreenSignalLink* Eog = Screen.Add("0:(+1)");
  TEDFSourceDataToScreenSignalLink* Events = Screen.Add("0:(+2)");
  TTimeWindowSignalsToEDFExport E;
  const std::string Out = Screen.Folder / "out.edf";
  Prepare(E, {Eeg, Eog, Events}, Out, true);
  // Index 0 is the EEG. Set after Prepare, which fills these lists with empty texts.
  E.Prefilters[0] = "HP:0.1Hz";
  E.Transducers[0] = "AgAgCl electrode";
  E.SetStartTime(ExportNight(10));
  E.SetEndTime(ExportNight(40));
  ASSERT_TRUE(E.Execute()) << E.Messages;
  // The whole window as one record would take 30 x 1010 samples x 2 bytes = 60600 bytes; a 10-s
  // record takes 20200.
  EXPECT_EQ(E.RecordDuration, 10);
  EXPECT_CHECKS_CLEAN(Out);

  TEDFplusFile Read;
  Read.SetFileName(Out);
  Read.SetReadOnly(true);
  Read.Open();
  ASSERT_TRUE(Read.Valid());
  EXPECT_EQ(Read.FileInfo().NumberOfRecords(), 3);
  EXPECT_TRUE(Read.FileInfo().GetContinuous());
  // The export's header must start where the window does, 10 s into the recording, and not at the
  // recording's own start.
  EXPECT_EQ(Read.FileInfo().GetStartTime()->SecondsSince(ExportNight(0)), 10);
  // RecordSize counts 16-bit samples, hence the factor 2. The equality also shows that nothing
  // follows the third record.
  EXPECT_EQ(Read.GetFileSize(), Read.FileInfo().HeaderBytes() + int64_t{3} * Read.RecordSize() * 2);
  // Onsets count from the export's own first sample: 0, 10 and 20 s. Whole seconds are exact in
  // floating point, so no tolerance is needed.
  for (int32_t R = 0; R < 3; ++R) EXPECT_EQ(Read.RecordOnset(R), 10.0L * R) << R;
  EXPECT_EQ(Read.SignalInfo(0).Label(), "EEG Fpz-Cz");
  EXPECT_EQ(Read.SignalInfo(0).Prefiltering(), "HP:0.1Hz");
  EXPECT_EQ(Read.SignalInfo(0).Transducer(), "AgAgCl electrode");
  EXPECT_EQ(Read.SignalInfo(1).StoredPhysicalDimension(), "mV");
  Read.Close();

  // Only the comparison with EDFlib is skipped: the checks above have already run, and a failure
  // among them still fails the test.
  if (!HaveEdfLib()) GTEST_SKIP() << "EDFlib is not installed";
  const TEdfLibFile In = ReadWithEdfLib(Source);
  const TEdfLibFile Got = ReadWithEdfLib(Out);
  ASSERT_TRUE(Got.Opened);
  EXPECT_EQ(Got.FileType, 1);
  EXPECT_EQ(Got.Records, 3);
  // EDFlib gives the annotation signal as annotations, not as samples, so two signals remain of
  // the three exported.
  ASSERT_EQ(Got.Signals.size(), 2u);
  EXPECT_EQ(Got.Signals[0].PerRecord, 10000);
  EXPECT_EQ(Got.Signals[1].PerRecord, 100);
  // The window's first sample is number 10 s x 1000 Hz = 10000 in the source, and 30 s give 30000
  // samples. For the EOG at 10 Hz the same sums are 100 and 300.
  ExpectSameValues(In.Signals[0].Values, 10000, 1, Got, 0, 30000);
  ExpectSameValues(In.Signals[1].Values, 100, 1, Got, 1, 300);
  ASSERT_EQ(Got.Annotations.size(), 2u);
  // Onsets move with the start: 12.5 - 10 = 2.5 s here and 35 - 10 = 25 s for the apnea. The
  // durations stay as they were.
  EXPECT_DOUBLE_EQ(Got.Annotations[0].Onset, 2.5);
  EXPECT_EQ(Got.Annotations[0].Text, "Arousal");
  EXPECT_DOUBLE_EQ(Got.Annotations[0].Duration, 3);
  EXPECT_DOUBLE_EQ(Got.Annotations[1].Onset, 25);
}

TEST(TimeWindowExport, PlainEDFKeepsTheRowsUnitsAndZeroFillsTheLastRecord) {
  TExportScreen Screen;
  const std::string Source = Screen.Open(TwoSignalNight(tb::EdfFormat::Edf, 60), "src.rec");
  // The mV signal drawn in a uV row is exported in uV; the uV signal, written as "mV" by
  // the user, in mV.
  TEDFSourceDataToScreenSignalLink* Eeg = Screen.Add("0:(+0)");
  // The second argument gives the row's unit, which differs from the mV the signal is stored in;
  // the export has to convert by the factor 1000 checked below.
  TEDFSourceDataToScreenSignalLink* Eog = Screen.Add("0:(+1)", "uV");
  TTimeWindowSignalsToEDFExport E;
  const std::string Out = Screen.Folder / "out.rec";
  Prepare(E, {Eeg, Eog}, Out, false);
  // Replaces the units Prepare took from the calibrations, one for each sampled signal in the
  // order of Sources.
  E.PhysicalDimensions = {"mV", "uV"};
  // A label outside printable ASCII becomes "_" in plain EDF.
  E.Labels[0] = "EEG \xC2\xB5";
  // 12.5 s: no candidate fits; records of 2 s (the shortest whole-sample length within the
  // window, 16 Hz and 10 Hz) would cut it, so the last record is partly zero.
  E.SetStartTime(ExportNight(3));
  E.SetEndTime(ExportNight(15.5));
  ASSERT_TRUE(E.Execute()) << E.Messages;
  // One factor for each signal, from the source's unit to the written one: uV to mV is 0.001, mV
  // to uV is 1000.
  ASSERT_EQ(E.UnitFactors.size(), 2u);
  EXPECT_DOUBLE_EQ(E.UnitFactors[0], 0.001);
  EXPECT_DOUBLE_EQ(E.UnitFactors[1], 1000);
  EXPECT_CHECKS_CLEAN(Out);
  if (!HaveEdfLib()) GTEST_SKIP() << "EDFlib is not installed";
  const TEdfLibFile In = ReadWithEdfLib(Source);
  const TEdfLibFile Got = ReadWithEdfLib(Out);
  ASSERT_TRUE(Got.Opened);
  EXPECT_EQ(Got.FileType, 0);
  // The character outside ASCII takes two bytes in UTF-8, and each byte becomes a "_" of its own.
  EXPECT_EQ(Got.Signals[0].Label, "EEG __");
  EXPECT_EQ(Got.Signals[0].Dimension, "mV");
  EXPECT_EQ(Got.Signals[1].Dimension, "uV");
  // The header's limits are converted with the samples: 200 uV x 0.001 = 0.2 mV, and below -1 mV x
  // 1000 = -1000 uV. Limits left unconverted would scale every sample wrongly.
  EXPECT_DOUBLE_EQ(Got.Signals[0].PhysicalMax, 0.2);
  EXPECT_DOUBLE_EQ(Got.Signals[1].PhysicalMin, -1000);
  // 12.5 s x 16 Hz = 200 samples come from the source; whatever follows them in the last record is
  // filling. The EOG has 12.5 x 10 = 125.
  const auto Whole = static_cast<size_t>(12.5 * 16);
  ExpectSameValues(In.Signals[0].Values, size_t{3} * 16, 0.001, Got, 0, Whole);
  ExpectSameValues(In.Signals[1].Values, size_t{3} * 10, 1000, Got, 1, 125);
  const double Period = Got.RecordDuration * static_cast<double>(Got.Records);
  // The records together must cover the window: a shorter period would mean that its end was cut
  // off.
  EXPECT_GE(Period, 12.5);
  const std::vector<double>& Tail = Got.Signals[0].Values;
  // The filling is digital 0, which lies 32768 steps above the digital minimum. It is not exactly
  // physical 0: with -0.2 to 0.2 mV over 65535 steps it reads as about 0.000003 mV, so the
  // expected value is computed from the gain.
  for (size_t I = Whole; I < Tail.size(); ++I)
    ASSERT_NEAR(Tail[I], Got.Signals[0].PhysicalMin + Got.Gain(0) * 32768, 1e-9);
}

TEST(TimeWindowExport, ValidationReportsItsChecksInOrder) {
  TExportScreen Screen;
  Screen.Open(TwoSignalNight(tb::EdfFormat::EdfPlusC, 20), "src.edf");
  TEDFSourceDataToScreenSignalLink* Eeg = Screen.Add("0:(+0)");
  // Holds known bytes, so that the last line of the test can tell whether validating touched it.
  const std::string Existing = Screen.Folder.MakeFile("exists.edf", "old");
  struct TCase {
    const char* Name;
    std::function<void(TTimeWindowSignalsToEDFExport&)> Change;
    std::string Expected;
  };
  // Each case spoils an export that is otherwise complete, and expects the full text of the
  // messages, so an extra, missing or reordered line fails. A list that is too long is refused
  // like one that is too short, as the prefilters case shows.
  const std::vector<TCase> Cases = {
      {"complete", [](auto&) {}, ""},
      {"everything missing",
       [](auto& E) {
         // Blank texts count as missing. With no sources left, no label or dimension is complained
         // of, although Prepare has filled those lists.
         E.FileName = " ";
         E.Sources.clear();
         E.RecordingText = "";
         E.PatientText = " ";
       },
       "No FileName\n\rNo signals to export\n\rNo recording info\n\rNo patient info\n\r"},
      {"existing file",
       [&](auto& E) {
         E.FileName = Existing;
         E.OverwriteAllowed = false;
       },
       "File exists\n\r"},
      {"null source", [](auto& E) { E.Sources.push_back(nullptr); }, "Unassigned signal\n\r"},
      {"blank label", [](auto& E) { E.Labels[0] = "  "; }, "Missing signallabel(s)\n\r"},
      {"labels short", [](auto& E) { E.Labels.clear(); }, "Missing signallabel(s)\n\r"},
      {"dimensions", [](auto& E) { E.PhysicalDimensions.clear(); }, "Missing physical dimension(s)\n\r"},
      {"prefilters", [](auto& E) { E.Prefilters.push_back("x"); }, "Missing filter info\n\r"},
      {"no common time",
       [](auto& E) {
         // The recording lasts 20 s, so a window from 100 to 200 s shares no time with it. The
         // range message is expected twice, before the one about the record duration.
         E.SetStartTime(ExportNight(100));
         E.SetEndTime(ExportNight(200));
       },
       "Unable to get common export time range\n\rUnable to get common export time range\n\r"
       "No common EDF DataRec duration\n\r"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTimeWindowSignalsToEDFExport E;
    Prepare(E, {Eeg}, Screen.Folder / "new.edf", true);
    E.SetStartTime(ExportNight(0));
    E.SetEndTime(ExportNight(10));
    // Applied last, so that a case can override anything set above, the times included.
    C.Change(E);
    // Validate returns true exactly when it has left no message.
    EXPECT_EQ(E.Validate(), C.Expected.empty());
    EXPECT_EQ(E.Messages, C.Expected);
  }
  EXPECT_EQ(FileBytes(Existing), "old");
}

TEST(TimeWindowExport, RecordDurationsFollowTheDataAndTheFormat) {
  struct TCase {
    const char* Name;
    std::vector<int> Rates;  // samples per 1-s record
    double Start, End;
    bool Plus;
    bool Annotations;
    long double Expected;
  };
  // First case: 60 s x 26 samples x 2 bytes = 3120 bytes fit one record. Second: a second takes
  // 12000 bytes, and 1 s is expected although 4 s (48000 bytes) would fit and divide the window,
  // so not every fitting length is a candidate. Last two: 0.25 s holds 4 samples at 16 Hz and may
  // be a plain EDF record, while EDF+ falls back to the length of one sample, 1/16 s.
  const std::vector<TCase> Cases = {
      {"a candidate dividing the window", {16, 10}, 0, 60, false, false, 60},
      {"49152 bytes bound the candidates", {1000, 1000, 1000, 1000, 1000, 1000}, 0, 60, false, false, 1},
      {"annotations only", {}, 0, 60, true, true, 0},
      {"EDF allows parts of a second", {16}, 0, 0.25, false, false, 0.25},
      {"EDF+ wants whole seconds, then the minimal one", {16}, 0, 0.25, true, false, 0.0625},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TExportScreen Screen;
    tb::EdfBuilder B = ExportRecording(tb::EdfFormat::EdfPlusC, 60);
    for (size_t I = 0; I < C.Rates.size(); ++I)
      B.AddSignal(
          tb::EdfSignal("S" + std::to_string(I)).Physical(-1, 1).SamplesPerRecord(C.Rates[I]).Values([](double T) {
            return std::sin(T);
          }));
    // Added after the sampled signals, so its number in the recording equals Rates.size(), which
    // the annotation source below relies on.
    B.AddAnnotationSignal();
    B.Annotate(5, "A", 1);
    Screen.Open(B, "src.edf");
    TDynLinkArray Sources;
    for (size_t I = 0; I < C.Rates.size(); ++I) Sources.push_back(Screen.Add("0:(+" + std::to_string(I) + ")"));
    if (C.Annotations) Sources.push_back(Screen.Add("0:(+" + std::to_string(C.Rates.size()) + ")"));
    TTimeWindowSignalsToEDFExport E;
    // No file name, labels or texts are set: the duration and the format check depend only on the
    // sources, the format flag and the window.
    E.Sources = Sources;
    E.AsEDFplus = C.Plus;
    E.SetStartTime(ExportNight(C.Start));
    E.SetEndTime(ExportNight(C.End));
    // An exact comparison: 0.25 and 0.0625 are powers of two and have no rounding error.
    EXPECT_EQ(E.GetRecordDuration(), C.Expected);
    // The answer follows the annotation row and not the Plus flag: the last case asks for EDF+
    // without annotations and still expects 1.
    EXPECT_EQ(E.FormatCheck(), C.Annotations ? 2 : 1);
  }
}

// One signal "S" at 100 Hz, physical and digital -100..100, 20 records: Spikes samples at
// digital 150 (above the range) and one at -150.
tb::EdfBuilder OverflowNight(int Spikes) {
  // Physical and digital ranges are equal, so a digital 150 also means 150 uV. Samples that are
  // not spikes run from -100 to 99 and stay within the range.
  tb::EdfBuilder B = ExportRecording(tb::EdfFormat::EdfPlusC, 20);
  B.AddSignal(
      tb::EdfSignal("S").Dimension("uV").Physical(-100, 100).Digital(-100, 100).SamplesPerRecord(100).DigitalValues(
          [Spikes](int64_t I) {
            // The high spikes are the first samples and the single low one is sample 1000, so the
            // test can look for them at fixed places. With Spikes = 1, two samples of 2000
            // overflow; with 19, twenty do.
            if (I < Spikes) return 150;
            if (I == 1000) return -150;
            return static_cast<int>(I % 200) - 100;
          }));
  B.AddAnnotationSignal();
  return B;
}

TEST(TimeWindowExport, OverflowsAreClippedOrTheRangeWidened) {
  struct TCase {
    const char* Name;
    int Spikes;
    std::deque<TModalResult> Answers;
    bool Asked;
    bool Widened;
  };
  // 2 of 2000 samples (0.1 %) stay within the tolerance; 20 (1 %) do not.
  const std::vector<TCase> Cases = {
      {"small share, No keeps the clipped values", 1, {mrNo}, true, false},
      {"small share, Yes widens", 1, {mrYes}, true, true},
      {"large share widens silently", 19, {}, false, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TExportScreen Screen;
    TScriptedPrompter Prompts;
    Prompts.Answers = C.Answers;
    // Declared after Prompts and so destroyed before it: the installed prompter never outlives the
    // object it refers to.
    const TScopedPrompter Installed(Prompts);
    Screen.Open(OverflowNight(C.Spikes), "src.edf");
    TTimeWindowSignalsToEDFExport E;
    const std::string Out = Screen.Folder / "out.edf";
    Prepare(E, {Screen.Add("0:(+0)")}, Out, true);
    E.SetStartTime(ExportNight(0));
    E.SetEndTime(ExportNight(20));
    ASSERT_TRUE(E.Execute()) << E.Messages;
    EXPECT_CHECKS_CLEAN(Out);
    // The large share must be widened without any question, so an unexpected prompt is a failure
    // too.
    ASSERT_EQ(Prompts.Prompts.size(), C.Asked ? 1u : 0u);
    if (C.Asked) {
      EXPECT_EQ(Prompts.Prompts[0].Caption, "Physiological Export Range Overflow");
      EXPECT_EQ(Prompts.Prompts[0].DefaultButton, mbNo);
    }
    TEDFplusFile Read;
    Read.SetFileName(Out);
    Read.SetReadOnly(true);
    Read.Open();
    ASSERT_TRUE(Read.Valid());
    // 20 s at 100 Hz are 2000 samples in one record, which is why Record[0] and Record[1000] below
    // are the source's samples of the same numbers.
    EXPECT_EQ(Read.FileInfo().NumberOfRecords(), 1);
    const TCustomEDFSignalInfo& S = Read.SignalInfo(0);
    TDynSmallIntArray Record(static_cast<size_t>(Read.RecordSize()));
    ASSERT_TRUE(Read.ReadRecord(0, Record));
    if (C.Widened) {
      // Both limits move out past the peaks of 150 and -150, so the peaks no longer reach the ends
      // of the digital range and nothing counts as an overflow any more.
      EXPECT_NEAR(S.PhysicalMaximum(), 152, 1e-9);
      EXPECT_NEAR(S.PhysicalMinimum(), -152, 1e-9);
      EXPECT_LT(Record[0], 32767);
      EXPECT_GT(Record[1000], -32768);
      EXPECT_EQ(E.OverflowInfo[0].OverflowCount, 0);
    } else {
      // The answer No keeps the source's limits, and the spikes sit at the ends of the 16-bit
      // range. The export uses that full range although the source stores only -100 to 100.
      EXPECT_EQ(S.PhysicalMaximum(), 100);
      EXPECT_EQ(Record[0], 32767);
      EXPECT_EQ(Record[1000], -32768);
      // Every sample counted once, each clipped one once.
      EXPECT_EQ(E.OverflowInfo[0].SampleCount, 2000);
      EXPECT_EQ(E.OverflowInfo[0].OverflowCount, C.Spikes + 1);
    }
  }
}

TEST(TimeWindowExport, AGappedSourceGivesEDFplusDWithItsGaps) {
  TExportScreen Screen;
  tb::EdfBuilder B = ExportRecording(tb::EdfFormat::EdfPlusD, 4, 2);
  // Two stretches of data, 0 to 4 s and 10 to 14 s, with nothing from 4 to 10 s.
  B.RecordOnsets({0, 2, 10, 12});
  B.AddSignal(tb::EdfSignal("S").Dimension("uV").Physical(-100, 100).SamplesPerRecord(20).Values(
      [](double T) { return 5 * T; }));
  B.AddAnnotationSignal();
  Screen.Open(B, "src.edf");
  TTimeWindowSignalsToEDFExport E;
  const std::string Out = Screen.Folder / "out.edf";
  Prepare(E, {Screen.Add("0:(+0)")}, Out, true);
  E.SetStartTime(ExportNight(1));
  E.SetEndTime(ExportNight(14));
  // The result is 2 although no annotation row is exported: the gap alone is enough.
  EXPECT_EQ(E.FormatCheck(), 2);
  ASSERT_TRUE(E.Execute()) << E.Messages;
  TEDFplusFile Read;
  Read.SetFileName(Out);
  Read.SetReadOnly(true);
  Read.Open();
  ASSERT_TRUE(Read.Valid());
  EXPECT_FALSE(Read.FileInfo().GetContinuous());
  const long double D = Read.FileInfo().RecordDuration();
  ASSERT_GT(D, 0);
  std::vector<long double> Onsets;
  for (int32_t R = 0; R < Read.FileInfo().NumberOfRecords(); ++R) Onsets.push_back(Read.RecordOnset(R));
  // From 1 s on: the rest of the first record, the second, a gap to 10 s, the last two.
  ASSERT_FALSE(Onsets.empty());
  // The export counts from its own start, so source second 1 is onset 0 and every source time is 1
  // s larger than its onset.
  EXPECT_EQ(Onsets.front(), 0);
  for (size_t I = 1; I < Onsets.size(); ++I) EXPECT_GT(Onsets[I], Onsets[I - 1]);
  // The last record ends with the window: 14 - 1 = 13 s.
  EXPECT_NEAR(static_cast<double>(Onsets.back() + D), 13, 1e-9);
  // Data resume at source second 10, which is onset 9, so a record must begin exactly there. Onset
  // 5 is source second 6, inside the gap, and must have none.
  EXPECT_NE(std::find(Onsets.begin(), Onsets.end(), 9.0L), Onsets.end());
  EXPECT_EQ(std::find(Onsets.begin(), Onsets.end(), 5.0L), Onsets.end());
  // The samples follow their source times: 5 x t.
  TDynSmallIntArray Record(static_cast<size_t>(Read.RecordSize()));
  // The last record is the one to test: if the gap were lost, its samples would belong to a time 6
  // s earlier and differ by 30.
  ASSERT_TRUE(Read.ReadRecord(static_cast<int32_t>(Onsets.size() - 1), Record));
  const double Time = 1 + static_cast<double>(Onsets.back());
  const TCustomEDFSignalInfo& S = Read.SignalInfo(0);
  const double Gain = (S.PhysicalMaximum() - S.PhysicalMinimum()) / 65535;
  // Turns the digital value back into a physical one. The tolerance of 0.5 is what the ramp gains
  // in one sample, 0.1 s at 5 per second.
  EXPECT_NEAR((Record[0] - S.DigitalMinimum()) * Gain + S.PhysicalMinimum(), 5 * Time, 0.5);
  Read.Close();
  EXPECT_CHECKS_CLEAN(Out);
}

// A recording with one TAL byte changed (the sign of an arousal's onset in record 12): an export of its annotation
// row is refused as every reader refuses a file not read whole, naming the file and the record, and nothing is
// written; an export of its samples alone reads no annotation and is written.
TEST(TimeWindowExport, ARecordingWithAnUnreadableAnnotationRecordIsNotExportedWithItsAnnotations) {
  // An EDF+D recording's records take their times from its annotations: its samples are not exported either.
  struct TCase {
    const char* Name;
    tb::EdfFormat Format;
    bool WithAnnotations;
    bool Refused;
  };
  for (const TCase& C : {TCase{"the annotation row too", tb::EdfFormat::EdfPlusC, true, true},
                         TCase{"the EEG alone", tb::EdfFormat::EdfPlusC, false, false},
                         TCase{"the EEG alone of an EDF+D recording", tb::EdfFormat::EdfPlusD, false, true}}) {
    SCOPED_TRACE(C.Name);
    TExportScreen Screen;
    tb::EdfBuilder B = TwoSignalNight(C.Format, 30);
    B.Annotate(5, "Apnea", 10).Annotate(12, "Arousal", 3).Annotate(20, "Snore", 2);
    const std::string Bytes = B.Bytes();
    // The search starts at data record 12. The byte 0x15, which EDF+ puts before a duration, tells
    // the arousal's "+12" from the record's own time-keeping onset, which has no duration.
    const size_t At = Bytes.find("+12\x15", static_cast<size_t>(B.HeaderSize() + 12 * B.RecordSize()));
    ASSERT_NE(At, std::string::npos);
    // One byte replaces one byte, so the file's length and every record's position stay as they
    // were and only this onset becomes unreadable.
    B.PatchBytes(static_cast<int64_t>(At), "x");
    const std::string Source = Screen.Open(B, "src.edf");
    TTimeWindowSignalsToEDFExport E;
    const std::string Out = Screen.Folder / "out.edf";
    TDynLinkArray Sources{Screen.Add("0:(+0)")};
    if (C.WithAnnotations) Sources.push_back(Screen.Add("0:(+2)"));
    Prepare(E, Sources, Out, true);
    E.SetStartTime(ExportNight(0));
    E.SetEndTime(ExportNight(30));
    // E.Messages is printed on a mismatch, since the reason for a refusal is found only there.
    EXPECT_EQ(E.Execute(), !C.Refused) << E.Messages;
    if (C.Refused) {
      EXPECT_EQ(E.Messages, "No export is made from " + Source +
                                ": its annotations were not read whole, so the export would leave out what they hold. "
                                "Annotations of data record 12 cannot be read: an onset is malformed, has no sign or "
                                "lies beyond any date\n\r");
      EXPECT_FALSE(std::filesystem::exists(Out));
    } else {
      EXPECT_TRUE(std::filesystem::exists(Out));
    }
  }
}

// The window collects every annotation that overlaps it: one begun before the period or running past its end is
// written for the part that lies in it, one that ends before the period not at all.
TEST(TimeWindowExport, AnAnnotationOverlappingThePeriodIsWrittenForItsPartInIt) {
  TExportScreen Screen;
  tb::EdfBuilder B = TwoSignalNight(tb::EdfFormat::EdfPlusC, 30);
  // Against the window 10 to 20 s: "Before" ends at 5 and is dropped. "Sleep stage 3" (5 to 25)
  // becomes 0 + 10, "Inside" 5 + 1, and "Tail" (18 to 28) is cut to 8 + 2.
  B.Annotate(2, "Before", 3).Annotate(5, "Sleep stage 3", 20).Annotate(15, "Inside", 1).Annotate(18, "Tail", 10);
  B.Annotate(0, "Whole", 30);
  Screen.Open(B, "src.edf");
  TTimeWindowSignalsToEDFExport E;
  const std::string Out = Screen.Folder / "out.edf";
  Prepare(E, {Screen.Add("0:(+0)"), Screen.Add("0:(+2)")}, Out, true);
  E.SetStartTime(ExportNight(10));
  E.SetEndTime(ExportNight(20));
  ASSERT_TRUE(E.Execute()) << E.Messages;
  EXPECT_CHECKS_CLEAN(Out);
  struct TWritten {
    std::string Text;
    double Onset, Duration;
    bool operator==(const TWritten&) const = default;
  };
  // Two annotations share onset 0, so the text breaks the tie. Without it their order after
  // sorting would be unspecified and the comparison with Expected could fail by chance.
  const auto ByOnset = [](const TWritten& X, const TWritten& Y) {
    return std::tie(X.Onset, X.Text) < std::tie(Y.Onset, Y.Text);
  };
  const std::vector<TWritten> Expected = {{"Sleep stage 3", 0, 10}, {"Whole", 0, 10}, {"Inside", 5, 1}, {"Tail", 8, 2}};
  TEDFplusFile Read;
  Read.SetFileName(Out);
  Read.SetReadOnly(true);
  Read.Open();
  ASSERT_TRUE(Read.Valid());
  std::vector<TWritten> Ours;
  for (int32_t I = 0; I < Read.Annotations().Count(); ++I) {
    // The values are copied into Ours before Read is closed; the pointer is not kept.
    const TEDFPlusAnnotation* A = Read.Annotations().Items(I);
    Ours.push_back({A->Text(), static_cast<double>(A->Onset()), static_cast<double>(A->Duration())});
  }
  Read.Close();
  std::sort(Ours.begin(), Ours.end(), ByOnset);
  EXPECT_EQ(Ours, Expected);
  if (!HaveEdfLib()) GTEST_SKIP() << "EDFlib is not installed";
  const TEdfLibFile Got = ReadWithEdfLib(Out);
  ASSERT_TRUE(Got.Opened);
  std::vector<TWritten> Theirs;
  for (const auto& A : Got.Annotations) Theirs.push_back({A.Text, A.Onset, A.Duration});
  std::sort(Theirs.begin(), Theirs.end(), ByOnset);
  EXPECT_EQ(Theirs, Expected);
}

TEST(TimeWindowExport, ManyAnnotationsArePackedIntoRecords) {
  TExportScreen Screen;
  tb::EdfBuilder B = ExportRecording(tb::EdfFormat::EdfPlusC, 10);
  // The only signal, and therefore number 0: the source added below is the annotation row, for
  // which Prepare adds no label or unit.
  B.AddAnnotationSignal();
  // About 4000 TALs of 30 bytes: more than 61440 bytes in one record.
  for (int I = 0; I < 4000; ++I) B.Annotate(0.0025 * I, "Event number " + std::to_string(I), 0.001);
  Screen.Open(B, "src.edf");
  TTimeWindowSignalsToEDFExport E;
  const std::string Out = Screen.Folder / "out.edf";
  Prepare(E, {Screen.Add("0:(+0)")}, Out, true);
  E.SetStartTime(ExportNight(0));
  E.SetEndTime(ExportNight(10));
  ASSERT_TRUE(E.Execute()) << E.Messages;
  // With no sampled signal there is nothing to give a record a length.
  EXPECT_EQ(E.RecordDuration, 0);
  // Records of duration 0, packed with annotations of onsets far beyond their own.
  EXPECT_CHECKS_CLEAN(Out);
  if (!HaveEdfLib()) GTEST_SKIP() << "EDFlib is not installed";
  const TEdfLibFile Got = ReadWithEdfLib(Out);
  ASSERT_TRUE(Got.Opened);
  // The bytes do not fit one record, so a single record would mean that annotations were lost.
  EXPECT_GT(Got.Records, 1);
  ASSERT_EQ(Got.Annotations.size(), 4000u);
  EXPECT_EQ(Got.Annotations[3999].Text, "Event number 3999");
  EXPECT_NEAR(Got.Annotations[3999].Onset, 0.0025 * 3999, 1e-6);
}

TEST(TimeWindowExport, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  TExportScreen Screen;
  Screen.Open(TwoSignalNight(tb::EdfFormat::EdfPlusC, 30), "src.edf");
  TEDFSourceDataToScreenSignalLink* Eeg = Screen.Add("0:(+0)");
  const std::string Out = Screen.Folder.MakeFile("out.edf", "the old export");
  int Writes = 0;
  // Lets three writes through and fails each later one as a full disk does, with -1 and errno set.
  // Other operations are carried out, so creating, renaming and deleting files really happen.
  // Writes is captured by reference and must outlive the hook.
  SetDiskHook([&Writes](const TDiskCall& Call) -> int64_t {
    if (Call.Operation == TDiskOperation::Write && ++Writes > 3) {
      errno = ENOSPC;
      return -1;
    }
    return PerformDiskCall(Call);
  });
  TTimeWindowSignalsToEDFExport E;
  Prepare(E, {Eeg}, Out, true);
  E.SetStartTime(ExportNight(0));
  E.SetEndTime(ExportNight(30));
  const bool Result = E.Execute();
  // The hook is global, so it is taken out before any check can end the test early.
  SetDiskHook(nullptr);
  EXPECT_FALSE(Result);
  // The user is told the file asked for and the system's reason; the next check rules out the
  // stream's general wording.
  EXPECT_NE(E.Messages.find("Cannot write file \"" + Out + "\": " + SystemErrorText(ENOSPC)), std::string::npos)
      << E.Messages;
  EXPECT_EQ(E.Messages.find("Stream write error"), std::string::npos) << E.Messages;
  EXPECT_EQ(FileBytes(Out), "the old export");
  std::vector<std::string> Names;
  for (const auto& Entry : std::filesystem::directory_iterator(Screen.Folder.Path()))
    Names.push_back(Entry.path().filename().string());
  // A directory is listed in no fixed order, so the names are sorted before comparing. Any
  // temporary file left behind would show up as a third name.
  std::sort(Names.begin(), Names.end());
  EXPECT_EQ(Names, (std::vector<std::string>{"out.edf", "src.edf"}));

  // A folder that cannot be written to (root writes anywhere).
  if (::geteuid() == 0) return;
  const std::string Locked = Screen.Folder.MakeFolder("locked");
  ::chmod(Locked.c_str(), 0555);
  TTimeWindowSignalsToEDFExport F;
  Prepare(F, {Eeg}, Locked + "/out.edf", true);
  EXPECT_FALSE(F.Execute());
  EXPECT_FALSE(F.Messages.empty());
  EXPECT_TRUE(std::filesystem::is_empty(Locked));
  ::chmod(Locked.c_str(), 0755);
}

// Every name below Folder, folders too, with the bytes of each file.
std::map<std::string, std::string> Listing(const std::string& Folder) {
  // Keyed by path relative to Folder, so two listings are equal only if the same files and folders
  // exist with the same bytes, whatever order the directory gives them in.
  std::map<std::string, std::string> Names;
  for (const auto& Entry : std::filesystem::recursive_directory_iterator(Folder))
    Names[std::filesystem::relative(Entry.path(), Folder).string()] =
        Entry.is_regular_file() ? FileBytes(Entry.path().string()) : "<folder>";
  return Names;
}

// An export that says it failed leaves no file behind: the new content is read back before it replaces anything,
// and an export with a message never replaces the earlier file of its name, nor leaves the folders it made for it.
TEST(TimeWindowExport, AnExportThatSaysItFailedLeavesTheEarlierFileAsItWas) {
  // The arousal's TAL changed on its way to the disk: its onset's sign.
  const auto Spoilt = [](const TDiskCall& Call) -> int64_t {
    // Calls that carry no data to change go straight through.
    if (Call.Operation != TDiskOperation::Write || Call.Count <= 0) return PerformDiskCall(Call);
    // The caller's buffer is const, so the change is made in a copy. Written lives until
    // PerformDiskCall returns, which is as long as the changed call needs its pointer.
    std::string Written(static_cast<const char*>(Call.Buffer), static_cast<size_t>(Call.Count));
    if (const size_t At = Written.find("Arousal"); At != std::string::npos) {
      // The last "+" before the text is the sign of the arousal's own onset. The length stays the
      // same, so the write reports the count its caller expects and fails nowhere: only reading
      // the file back can reveal the damage.
      Written[Written.rfind('+', At)] = 'x';
      TDiskCall Changed = Call;
      Changed.Buffer = Written.data();
      return PerformDiskCall(Changed);
    }
    return PerformDiskCall(Call);
  };
  struct TCase {
    const char* Name;
    const char* Target;
    bool Spoil;
  };
  for (const TCase& C : {TCase{"a TAL spoilt on the way", "out.edf", true},
                         TCase{"a TAL spoilt in folders made for the name", "new/sub/out.edf", true},
                         TCase{"an export into folders made for the name", "new/sub/out.edf", false}}) {
    SCOPED_TRACE(C.Name);
    TExportScreen Screen;
    tb::EdfBuilder B = TwoSignalNight(tb::EdfFormat::EdfPlusC, 30);
    B.Annotate(12, "Arousal", 3);
    Screen.Open(B, "src.edf");
    Screen.Folder.MakeFile("out.edf", "the earlier export");
    // Taken once the source and the earlier export exist and before the export runs, so it is the
    // exact state a failed export must restore.
    const auto Before = Listing(Screen.Folder.Path());
    TTimeWindowSignalsToEDFExport E;
    const std::string Out = Screen.Folder / C.Target;
    Prepare(E, {Screen.Add("0:(+0)"), Screen.Add("0:(+2)")}, Out, true);
    E.SetStartTime(ExportNight(0));
    E.SetEndTime(ExportNight(30));
    // Set around Execute alone, so the source recording keeps its readable annotation.
    if (C.Spoil) SetDiskHook(Spoilt);
    const bool Done = E.Execute();
    SetDiskHook(nullptr);
    // The good export shows that the missing folders are made when it succeeds; without it, a
    // refusal to export into them at all could pass for a clean-up.
    if (!C.Spoil) {
      ASSERT_TRUE(Done) << E.Messages;
      EXPECT_CHECKS_CLEAN(Out);
      continue;
    }
    EXPECT_FALSE(Done);
    // rfind with position 0 matches only at the start of the text: this must be the first message,
    // whatever detail follows.
    EXPECT_EQ(E.Messages.rfind("The exported file " + Out + " does not read back: ", 0), 0u) << E.Messages;
    // Covers the bytes of the earlier out.edf, temporary files, and the folders "new" and
    // "new/sub" alike.
    EXPECT_EQ(Listing(Screen.Folder.Path()), Before);
  }
}

// On a full disk every failure is a line of the messages of its own, however far the writing
// came: the annotations' failure, which replaces the messages, is not run together with the
// failure of the samples that follows it.
TEST(TimeWindowExport, OnAFullDiskEachFailureIsALineOfItsOwn) {
  TExportScreen Screen;
  tb::EdfBuilder B = TwoSignalNight(tb::EdfFormat::EdfPlusC, 30);
  B.Annotate(5, "Arousal", 3);
  Screen.Open(B, "src.edf");
  const TDynLinkArray Sources{Screen.Add("0:(+0)"), Screen.Add("0:(+2)")};
  // The samples' failure is said with the file and the system's reason.
  const std::string Annotations = "Error writing TAL's to file",
                    Samples = "Cannot write file \"" + Screen.Folder / "out.edf" + "\": " + SystemErrorText(ENOSPC);
  bool BothSaid = false;
  // Each pass lets one more write succeed, so the failure moves through the export step by step.
  // The loop ends at the first pass that reports both failures, so the test need not know which
  // write belongs to the annotations.
  for (int Allowed = 0; Allowed < 16 && !BothSaid; ++Allowed) {
    SCOPED_TRACE(Allowed);
    int Writes = 0;
    SetDiskHook([&Writes, Allowed](const TDiskCall& Call) -> int64_t {
      if (Call.Operation == TDiskOperation::Write && ++Writes > Allowed) {
        errno = ENOSPC;
        return -1;
      }
      return PerformDiskCall(Call);
    });
    // A new export for each pass, so that no message is carried over from the one before.
    TTimeWindowSignalsToEDFExport E;
    Prepare(E, Sources, Screen.Folder / "out.edf", true);
    E.SetStartTime(ExportNight(0));
    E.SetEndTime(ExportNight(30));
    const bool Done = E.Execute();
    SetDiskHook(nullptr);
    if (Done) break;  // every write the export needs was allowed
    std::vector<std::string> Lines;
    // Splits at "\n\r", the messages' line end: "a\n\rb\n\r" gives "a" and "b". A last line
    // without an ending is taken whole, and From then moves to the end so that the loop stops.
    for (size_t From = 0; From < E.Messages.size();) {
      const size_t At = E.Messages.find("\n\r", From);
      Lines.push_back(E.Messages.substr(From, At == std::string::npos ? std::string::npos : At - From));
      From = At == std::string::npos ? E.Messages.size() : At + 2;
    }
    // A line that contains the annotations' text must be nothing else; two messages run together
    // would contain it and be longer.
    for (const std::string& Line : Lines)
      EXPECT_TRUE(Line == Annotations || Line.find(Annotations) == std::string::npos) << Line;
    BothSaid = std::find(Lines.begin(), Lines.end(), Annotations) != Lines.end() &&
               std::find(Lines.begin(), Lines.end(), Samples) != Lines.end();
  }
  // Without this, the test would also pass if no pass had ever produced both failures.
  EXPECT_TRUE(BothSaid);
}

TEST(TimeWindowExport, HeaderNumbersAreTheValuesTheirTextsRead) {
  struct TCase {
    double Value;
    double Expected;
  };
  // An EDF header gives a number eight characters, so digits are rounded away to fit: "-0.00123"
  // and "-32768.3" take exactly eight, and 1234567.891 loses its whole fraction because
  // "1234567.9" would need nine.
  for (const TCase& C : std::vector<TCase>{
           {-0.0012345678, -0.00123}, {200, 200}, {-32768.25, -32768.3}, {1234567.891, 1234568}, {0.1, 0.1}}) {
    SCOPED_TRACE(C.Value);
    EXPECT_DOUBLE_EQ(EDFHeaderNumber(C.Value), C.Expected);
  }
  // The two bytes of the accented letter and the tab give one "_" each, and the limit of 6 counts
  // characters after the replacement: "ab", three "_" and "c".
  EXPECT_EQ(PlainEDFHeaderText("ab\xC3\xA9\tcdefgh", 6), "ab___c");
  EXPECT_DOUBLE_EQ(ExportUnitFactor("mV", "uV", "uV"), 1000);
  EXPECT_DOUBLE_EQ(ExportUnitFactor("uV", "uV", "mV"), 0.001);
  // There is no conversion between uV and "%", so the factor is 1 and the values stay as they are.
  EXPECT_DOUBLE_EQ(ExportUnitFactor("uV", "uV", "%"), 1);
}

}  // namespace
}  // namespace quorvel::test
