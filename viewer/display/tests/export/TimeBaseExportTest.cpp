// Recordings whose first sample lies a fraction of a second after their header's start second, exported as
// EDF+ and as plain EDF, and read back with EDFlib: every sample and annotation at its instant, every record in
// order. The oracle knows only EDFlib and the test's own recordings, whose ramp signal's value is its instant.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ExportTestSupport.h"
#include "recording/edf/EDFplusFile.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/export/ConsensusHypnogramExport.h"
#include "viewer/display/export/TimeWindowExport.h"

namespace quorvel::test {
namespace {

constexpr double Night = 22 * 3600.0;  // the recordings' header second, seconds of the day
constexpr int Rate = 10;               // the ramp's samples per second

// An EDF+C recording whose first sample lies Fraction s after 22:00:00, with 1-s records: "Ramp" (its value is
// the seconds since 22:00:00 at each sample) and an arousal 10 s after the first sample.
tb::EdfBuilder FractionalNight(double Fraction, int SamplesPerSecond = Rate) {
  tb::EdfBuilder B = ExportRecording(tb::EdfFormat::EdfPlusC, 20);
  std::vector<double> Onsets;
  for (int R = 0; R < 20; ++R) Onsets.push_back(Fraction + R);
  B.RecordOnsets(Onsets);
  B.AddSignal(
      tb::EdfSignal("Ramp").Dimension("s").Physical(-10, 50).SamplesPerRecord(SamplesPerSecond).Values([](double T) {
        return T;
      }));
  B.AddAnnotationSignal();
  B.Annotate(Fraction + 10, "Arousal", 3);
  return B;
}

// Seconds since 22:00:00 of a file's first sample, as EDFlib reads its header and record 0.
double FirstSampleOf(const TEdfLibFile& F) { return F.StartSecondOfDay - Night + F.StartSubsecond; }

// Seconds since 22:00:00 of an annotation as EDFlib gives it: EDFlib counts onsets from the file's first sample.
double InstantOf(const TEdfLibFile& F, const TEdfLibFile::TAnnotation& A) { return FirstSampleOf(F) + A.Onset; }

void Prepare(TTimeWindowSignalsToEDFExport& E, const TDynLinkArray& Sources, const std::string& Name, bool Plus) {
  E.FileName = Name;
  E.OverwriteAllowed = true;
  E.AsEDFplus = Plus;
  E.PatientText = "X F 01-JAN-1970 Test";
  E.RecordingText = "Startdate 01-JAN-2024 X X Quorvel";
  E.Sources = Sources;
  for (const TEDFSourceDataToScreenSignalLink* S : Sources) {
    if (S->IsAnnotationSource()) continue;
    E.Labels.push_back(S->GetCalibration()->Label());
    E.PhysicalDimensions.push_back("s");
    E.Prefilters.push_back("");
    E.Transducers.push_back("");
  }
}

TEST(TimeBaseExport, EveryWriterPutsSamplesAnnotationsAndRecordsAtTheirInstants) {
  if (!HaveEdfLib()) GTEST_SKIP() << "EDFlib is not installed";
  struct TWriter {
    const char* Name;
    bool Plus;
  };
  const TWriter Writers[] = {{"EDF+ export", true}, {"plain EDF export", false}};
  const double Fractions[] = {0.0, 0.4, 0.6, 0.3945312};
  for (const double Fraction : Fractions) {
    TExportScreen Screen;
    const std::string Source = Screen.Open(FractionalNight(Fraction), "night.edf");
    // The oracle's reading of the builder's file: the arousal 10 s after the first sample.
    const TEdfLibFile In = ReadWithEdfLib(Source);
    ASSERT_TRUE(In.Opened);
    ASSERT_NEAR(FirstSampleOf(In), Fraction, 1e-7);
    ASSERT_EQ(In.Annotations.size(), 1u);
    ASSERT_NEAR(InstantOf(In, In.Annotations[0]), Fraction + 10, 1e-7);
    TEDFSourceDataToScreenSignalLink* Ramp = Screen.Add("0:(+0)");
    TEDFSourceDataToScreenSignalLink* Events = Screen.Add("0:(+1)");
    for (const TWriter& W : Writers) {
      SCOPED_TRACE(std::string(W.Name) + ", first sample at +" + std::to_string(Fraction) + " s");
      TTimeWindowSignalsToEDFExport E;
      const std::string Out = Screen.Folder / (std::string(W.Plus ? "out" : "plain") + ".edf");
      TDynLinkArray Sources{Ramp};
      if (W.Plus) Sources.push_back(Events);
      Prepare(E, Sources, Out, W.Plus);
      E.SetStartTime(ExportNight(Fraction + 2));
      E.SetEndTime(ExportNight(Fraction + 12));
      const bool OnWholeSeconds = std::fabs(Fraction * Rate - std::round(Fraction * Rate)) < 1e-9;
      if (!W.Plus && !OnWholeSeconds) {
        // Plain EDF starts at a whole second, where none of these samples lies: refused, never shifted.
        EXPECT_FALSE(E.Execute());
        EXPECT_NE(E.Messages.find("Export to EDF+"), std::string::npos) << E.Messages;
        continue;
      }
      ASSERT_TRUE(E.Execute()) << E.Messages;
      const TEdfLibFile Got = ReadWithEdfLib(Out);
      ASSERT_TRUE(Got.Opened) << "EDFlib refuses the export";
      // The start: kept by EDF+, the next whole second for plain EDF (never earlier than asked).
      const double Start = W.Plus ? Fraction + 2 : std::ceil(Fraction + 2 - 1e-9);
      EXPECT_NEAR(FirstSampleOf(Got), Start, 1e-7);
      // Samples at their instants: the ramp's value is its instant.
      ASSERT_EQ(Got.Signals.size(), 1u);
      const std::vector<double>& V = Got.Signals[0].Values;
      const double Exported = Fraction + 12 - Start;
      ASSERT_GE(V.size(), static_cast<size_t>(std::floor(Exported * Rate + 1e-9)));
      const double Half = Got.Gain(0) / 2 * (1 + 1e-6);
      for (size_t K = 0; K < static_cast<size_t>(std::floor(Exported * Rate + 1e-9)); ++K)
        ASSERT_NEAR(V[K], Start + static_cast<double>(K) / Rate, Half) << "sample " << K;
      // Plain EDF, starting at the next whole second, ends with the last data record its samples fill: no record is
      // filled up with zeros after them.
      if (!W.Plus) {
        EXPECT_EQ(V.size(), static_cast<size_t>(std::floor(Exported * Rate + 1e-9)));
      }
      // The annotation at its instant.
      if (W.Plus) {
        ASSERT_EQ(Got.Annotations.size(), 1u);
        EXPECT_NEAR(InstantOf(Got, Got.Annotations[0]), Fraction + 10, 1e-7);
        EXPECT_EQ(Got.Annotations[0].Text, "Arousal");
      }
      // Every record in order: the program's reader reads each record's time-keeping (from the header's second) at
      // the first sample plus whole records.
      TEDFplusFile Read;
      Read.SetFileName(Out);
      Read.SetReadOnly(true);
      Read.SetActive(true);
      if (W.Plus) {
        ASSERT_TRUE(Read.IsValid());
        Read.SetAnnotationLoadMode(AnnotationsAtOpening);
        EXPECT_EQ(Read.AnnotationErrors().Count(), 0u) << Read.AnnotationErrors().GetText();
        const long double Duration = Read.FileInfo().RecordDuration();
        for (int32_t R = 0; R < Read.FileInfo().NumberOfRecords(); ++R)
          EXPECT_NEAR(static_cast<double>(Read.RecordOnset(R)), Got.StartSubsecond + static_cast<double>(R * Duration),
                      1e-7)
              << "record " << R;
      }
      EXPECT_EQ(WrittenFileFault(Out), "");
    }
  }
}

// A scorer's recording whose first sample lies Fraction s after 22:00:00: 4 records of 30 s and the stages given,
// 30 s each from the first sample.
tb::EdfBuilder FractionalScorer(double Fraction, const std::vector<const char*>& Stages) {
  tb::EdfBuilder B = ExportRecording(tb::EdfFormat::EdfPlusC, 4, 30);
  B.RecordOnsets({Fraction, Fraction + 30, Fraction + 60, Fraction + 90});
  B.AddSignal(tb::EdfSignal("Pos").SamplesPerRecord(1));
  B.AddAnnotationSignal();
  for (size_t K = 0; K < Stages.size(); ++K) B.Annotate(Fraction + 30.0 * static_cast<double>(K), Stages[K], 30);
  return B;
}

TEST(TimeBaseExport, TheConsensusPutsEveryEpochAtItsInstant) {
  if (!HaveEdfLib()) GTEST_SKIP() << "EDFlib is not installed";
  for (const double Fraction : {0.0, 0.4, 0.6, 0.3945312}) {
    SCOPED_TRACE("first sample at +" + std::to_string(Fraction) + " s");
    TExportScreen Screen;
    Screen.Open(FractionalScorer(Fraction, {"Sleep stage W", "Sleep stage 2", "Sleep stage 3", "Sleep stage R"}),
                "a.edf");
    Screen.Open(FractionalScorer(Fraction, {"Sleep stage W", "Sleep stage 2", "Sleep stage 2", "Sleep stage R"}),
                "b.edf");
    TEDFSourceDataToScreenSignalLink* A = Screen.Add("0:(+1)");
    TEDFSourceDataToScreenSignalLink* B = Screen.Add("1:(+1)");
    for (const bool Plus : {true, false}) {
      SCOPED_TRACE(Plus ? "EDF+" : "plain EDF");
      TExportTimeWindowToConsensusHypnogram E;
      E.Sources = {A, B};
      E.FileName = Screen.Folder / (Plus ? "consensus.edf" : "consensus.rec");
      E.AsEDFplus = Plus;
      E.OverwriteAllowed = true;
      E.PatientText = "X F 01-JAN-1970 Test";
      E.RecordingText = "Startdate 01-JAN-2024 X X Quorvel";
      E.SetStartTime(ExportNight(Fraction));
      E.SetEndTime(ExportNight(Fraction + 120));
      if (!Plus && Fraction != 0) {
        // Plain EDF cannot start within a second: refused, never shifted.
        EXPECT_FALSE(E.Execute());
        EXPECT_NE(E.Messages.find("Export it as EDF+."), std::string::npos) << E.Messages;
        EXPECT_FALSE(std::filesystem::exists(E.FileName));
        continue;
      }
      ASSERT_TRUE(E.Execute()) << E.Messages;
      const TEdfLibFile Got = ReadWithEdfLib(E.FileName);
      ASSERT_TRUE(Got.Opened) << "EDFlib refuses the consensus";
      EXPECT_NEAR(FirstSampleOf(Got), Fraction, 1e-7);
      if (!Plus) {
        EXPECT_EQ(Got.Signals.at(0).Values, (std::vector<double>{0, 2, 9, 5}));
        continue;
      }
      std::vector<std::string> Epochs;
      for (const TEdfLibFile::TAnnotation& X : Got.Annotations) {
        // The instant to 100 ns, counted from the scorers' first sample.
        const auto Tenths = std::llround((InstantOf(Got, X) - Fraction) * 1e7);
        Epochs.push_back(X.Text + " " + std::to_string(Tenths) + "+" + std::to_string(std::llround(X.Duration * 1e7)));
      }
      EXPECT_EQ(Epochs,
                (std::vector<std::string>{"Sleep stage W 0+300000000", "Sleep stage 2 300000000+300000000",
                                          "Sleep stage ? 600000000+300000000", "Sleep stage R 900000000+300000000"}));
    }
  }
}

TEST(TimeBaseExport, RecordingsOfDifferentFractionalStartsAreRefusedSayingWhatToDo) {
  TExportScreen Screen;
  Screen.Open(FractionalNight(0.0, 256), "a.edf");
  Screen.Open(FractionalNight(0.4, 256), "b.edf");
  TEDFSourceDataToScreenSignalLink* A = Screen.Add("0:(+0)");
  TEDFSourceDataToScreenSignalLink* B = Screen.Add("1:(+0)");
  TTimeWindowSignalsToEDFExport E;
  Prepare(E, {A, B}, Screen.Folder / "both.edf", true);
  E.SetStartTime(ExportNight(1));
  E.SetEndTime(ExportNight(2));
  EXPECT_FALSE(E.Execute());
  EXPECT_EQ(E.Messages,
            "The recordings start at different fractions of a second (22:00:00, 22:00:00.4): the samples of their "
            "signals do not fall at the same instants, so they cannot share the data records of one file.\r\n\r\n"
            "Export the signals of each recording separately.\n\r");
  EXPECT_FALSE(std::filesystem::exists(Screen.Folder / "both.edf"));
}

}  // namespace
}  // namespace quorvel::test
