// The consensus over scorers whose stages are written in ways of their own, read through the one reading of a
// hypnogram: stages it refuses (no duration, durations that fit no epoch, an onset off the epochs) refuse the export
// with its words, which name the file and the place, whether the scorer's row shows annotations or a hypnogram, and
// nothing is written; overlapping stages on the epochs are read as the later one and said once; stages in another
// letter case or behind a scorer's tag are read as the same stages, also through a row's stored stage filter; an
// epoch one scorer left unscored is never the other scorer's stage.
#include "viewer/display/export/ConsensusHypnogramExport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ExportTestSupport.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/rows/SignalRows.h"

namespace quorvel::test {
namespace {

struct TFaultStage {
  double Onset;
  std::optional<double> Duration;
  const char* Text;
};

// A scorer's night of Records records of 30 s with a position signal and the stages given. With Damaged at or above
// 0, one byte of that record's annotations is changed (the sign of the onset of its stage at 30 s x Damaged), so
// that the record's annotations cannot be read.
tb::EdfBuilder FaultNight(const std::vector<TFaultStage>& Stages, int64_t Records = 4, int64_t Damaged = -1) {
  tb::EdfBuilder B = ExportRecording(tb::EdfFormat::EdfPlusC, Records, 30);
  B.AddSignal(tb::EdfSignal("Pos").SamplesPerRecord(1));
  B.AddAnnotationSignal();
  for (const TFaultStage& S : Stages) B.Annotate(S.Onset, S.Text, S.Duration);
  if (Damaged >= 0) {
    const std::string Bytes = B.Bytes();
    const size_t At = Bytes.find("+" + std::to_string(30 * Damaged) + "\x15",
                                 static_cast<size_t>(B.HeaderSize() + Damaged * B.RecordSize()));
    if (At != std::string::npos) B.PatchBytes(static_cast<int64_t>(At), "x");
  }
  return B;
}

// The window of a good scorer and of the scorer with the stages given, as a consensus export to EDF+ over the night.
struct TFaultScreen {
  explicit TFaultScreen(const std::vector<TFaultStage>& Stages, bool AsHypnogram = false, int64_t Damaged = -1) {
    Screen.Open(FaultNight({{0, 30, "Sleep stage W"},
                            {30, 30, "Sleep stage 2"},
                            {60, 30, "Sleep stage 3"},
                            {90, 30, "Sleep stage R"}}),
                "good.edf");
    Faulty = Screen.Open(FaultNight(Stages, 4, Damaged), "faulty.edf");
    Good = Screen.Add("0:(+1)");
    Bad = Screen.Add("1:(+1)");
    Bad->GetCalibration()->SetLabel("Scorer");
    if (AsHypnogram) Bad->Row()->SetShowAsHypnogram(true);
    E.FileName = Screen.Folder / "consensus.edf";
    E.AsEDFplus = true;
    E.OverwriteAllowed = true;
    E.PatientText = "X F 01-JAN-1970 Test";
    E.RecordingText = "Startdate 01-JAN-2024 X X Quorvel";
    E.SetStartTime(ExportNight(0));
    E.SetEndTime(ExportNight(120));
  }
  std::string Consensus() const { return {E.Consensus.Stages.begin(), E.Consensus.Stages.end()}; }

  TExportScreen Screen;
  std::string Faulty;
  TEDFSourceDataToScreenSignalLink* Good = nullptr;
  TEDFSourceDataToScreenSignalLink* Bad = nullptr;
  TExportTimeWindowToConsensusHypnogram E;
};

TEST(ConsensusStageFaults, StagesTheOneReadingRefusesRefuseTheExportOverlapsAreSaidOnce) {
  struct TCase {
    const char* Name;
    std::vector<TFaultStage> Stages;
    std::string Words;      // "%s" the scorer's file
    std::string Consensus;  // empty: refused
  };
  const std::vector<TCase> Cases{
      {"stages without a duration",
       {{0, std::nullopt, "Sleep stage W"},
        {30, std::nullopt, "Sleep stage 2"},
        {60, std::nullopt, "Sleep stage 3"},
        {90, std::nullopt, "Sleep stage R"}},
       "4 sleep stages in %s have no duration, the first at 00:00:00 into the recording.",
       ""},
      // Rounded onto a grid of their own, one of these stages would disappear without a word.
      {"45-s stages every 30 s",
       {{0, 45, "Sleep stage W"}, {30, 45, "Sleep stage 2"}, {60, 45, "Sleep stage 3"}, {90, 45, "Sleep stage R"}},
       "Sleep score durations fit no epoch of 20 or 30 seconds: the sleep stage at 00:00:00 into the recording in %s "
       "lasts 45 s.",
       ""},
      {"a second stage inside an epoch",
       {{0, 30, "Sleep stage W"},
        {30, 30, "Sleep stage 2"},
        {40, 10, "Sleep stage 1"},
        {60, 30, "Sleep stage 3"},
        {90, 30, "Sleep stage R"}},
       "Sleep score durations fit no epoch of 20 or 30 seconds: the sleep stage at 00:00:40 into the recording in %s "
       "lasts 10 s.",
       ""},
      {"a stage off the epochs",
       {{0, 30, "Sleep stage W"}, {30, 30, "Sleep stage 2"}, {63, 30, "Sleep stage 3"}},
       "Sleep score not aligned to epoch: the sleep stage at 00:01:03 into the recording in %s lies off the 30-s "
       "epochs that start at 00:00:00.",
       ""},
      {"a stage inside a longer one",
       {{0, 60, "Sleep stage W"}, {30, 30, "Sleep stage 1"}, {60, 30, "Sleep stage 3"}, {90, 30, "Sleep stage R"}},
       "A sleep stage in %s overlaps the stage before it, at 00:00:30 into the recording: the later stage counts "
       "where they overlap.",
       "W*3R"},
  };
  for (const TCase& C : Cases) {
    for (const bool AsHypnogram : {false, true}) {
      SCOPED_TRACE(std::string(C.Name) + (AsHypnogram ? ", row shown as a hypnogram" : ", annotation row"));
      TFaultScreen F(C.Stages, AsHypnogram);
      F.E.Sources = {F.Good, F.Bad};
      std::string Words = C.Words;
      Words.replace(Words.find("%s"), 2, F.Faulty);
      EXPECT_EQ(F.E.Execute(), !C.Consensus.empty()) << F.E.Messages;
      if (C.Consensus.empty()) {
        EXPECT_EQ(F.E.Messages, "Unable to get hypnogram from annotation signal: " + Words + "\n\r");
        EXPECT_FALSE(std::filesystem::exists(F.E.FileName));
      } else {
        EXPECT_EQ(F.E.OverlapText, Words);
        EXPECT_EQ(F.Consensus(), C.Consensus);
        EXPECT_TRUE(std::filesystem::exists(F.E.FileName));
      }
    }
  }
}

// A scorer's file with one TAL byte changed (the sign of the onset of stage 3, which both scorers scored, in its third
// record): the file is refused as every reader refuses a file not read whole, naming it and the record, and nothing
// is written; never a consensus with "?" where the stage could not be read.
TEST(ConsensusStageFaults, AScorersFileWithAnUnreadableRecordRefusesTheExport) {
  for (const bool AsHypnogram : {false, true}) {
    SCOPED_TRACE(AsHypnogram ? "row shown as a hypnogram" : "annotation row");
    TFaultScreen F(
        {{0, 30, "Sleep stage W"}, {30, 30, "Sleep stage 2"}, {60, 30, "Sleep stage 3"}, {90, 30, "Sleep stage R"}},
        AsHypnogram, 2);
    F.E.Sources = {F.Good, F.Bad};
    EXPECT_FALSE(F.E.Execute());
    EXPECT_EQ(F.E.Messages, "Unable to get hypnogram from annotation signal: No hypnogram is read from " + F.Faulty +
                                ": its annotations were not read whole, so the hypnogram would leave out the sleep "
                                "stages they hold. Annotations of data record 2 cannot be read: an onset is "
                                "malformed, has no sign or lies beyond any date\n\r");
    EXPECT_FALSE(std::filesystem::exists(F.E.FileName));
  }
}

// Stages as other programs write them ("SLEEP STAGE W", "sleep stage n2") are the scorer's stages: a row without a
// filter reads them, and so does a row that stores the stage texts as the program writes them. A hypnogram row
// filtered by the scorer's tag takes part.
TEST(ConsensusStageFaults, StagesInAnotherLetterCaseOrTaggedAreRead) {
  const std::vector<TFaultStage> Variant{
      {0, 30, "SLEEP STAGE W"}, {30, 30, "sleep stage n2"}, {60, 30, "Sleep Stage 3"}, {90, 30, "SLEEP STAGE R"}};
  {
    SCOPED_TRACE("a row without a filter");
    TFaultScreen F(Variant, true);
    F.E.SetHypnogramSources(F.Screen.C->GetCalibrationLinks(0));
    ASSERT_EQ(F.E.Sources, (TDynLinkArray{F.Good, F.Bad}));
    ASSERT_TRUE(F.E.Execute()) << F.E.Messages;
    EXPECT_EQ(F.Consensus(), "W23R");
  }
  {
    // The filter a scorer's own hypnogram row stores in a layout.
    SCOPED_TRACE("a row of the stage texts as the program writes them");
    TFaultScreen F(Variant, true);
    F.Bad->GetCombiSignal()->SetFilterText(TEDFplusAllSleepAnnotations::Class().RegExpr());
    F.E.SetHypnogramSources(F.Screen.C->GetCalibrationLinks(0));
    ASSERT_EQ(F.E.Sources, (TDynLinkArray{F.Good, F.Bad}));
    ASSERT_TRUE(F.E.Execute()) << F.E.Messages;
    EXPECT_EQ(F.Consensus(), "W23R");
    EXPECT_EQ(F.E.CoverageText,
              "The consensus covers 01-JAN-2024 22.00.00 till 01-JAN-2024 22.02.00, the whole period.");
  }
  {
    SCOPED_TRACE("a hypnogram row of the scorer's tag");
    TFaultScreen F({{0, 30, "Sleep stage W@@jd"},
                    {30, 30, "Sleep stage 2@@jd"},
                    {40, 2, "Limb movement@@jd"},
                    {60, 30, "Sleep stage 2@@jd"},
                    {90, 30, "Sleep stage R@@jd"}},
                   true);
    F.Bad->GetCombiSignal()->SetFilterText(AnnotationTagPattern("jd"));
    F.E.SetHypnogramSources(F.Screen.C->GetCalibrationLinks(0));
    ASSERT_EQ(F.E.Sources, (TDynLinkArray{F.Good, F.Bad}));
    EXPECT_TRUE(F.E.LeftOutText.empty()) << F.E.LeftOutText;
    ASSERT_TRUE(F.E.Execute()) << F.E.Messages;
    EXPECT_EQ(F.Consensus(), "W2*R");
  }
}

// Epochs where one scorer's stage meets another scorer's other stage or no stage at all are disagreements, never the
// one stage: one scorer's "sleep stage n2" over 90-150 s beside the other's "Sleep stage 1" at 120-150 s, and epochs
// one scorer left unscored. The final box's coverage follows the scorers' stages in any letter case.
TEST(ConsensusStageFaults, AnEpochOneScorerStagedOtherwiseOrLeftUnscoredIsNoAgreement) {
  TExportScreen Screen;
  Screen.Open(
      FaultNight(
          {{0, 30, "SLEEP STAGE W"}, {30, 30, "Sleep stage 1"}, {90, 60, "sleep stage n2"}, {150, 30, "Sleep stage R"}},
          6),
      "a.edf");
  Screen.Open(FaultNight({{0, 30, "Sleep stage W"},
                          {30, 30, "Sleep stage 1"},
                          {60, 30, "Sleep stage 2"},
                          {90, 30, "Sleep stage 2"},
                          {120, 30, "Sleep stage 1"},
                          {150, 30, "Sleep stage R"}},
                         6),
              "b.edf");
  TEDFSourceDataToScreenSignalLink* A = Screen.Add("0:(+1)");
  TEDFSourceDataToScreenSignalLink* B = Screen.Add("1:(+1)");
  // Each scorer's own hypnogram row, with the filter it stores in a layout.
  for (TEDFSourceDataToScreenSignalLink* Row : {A, B}) {
    Row->GetCombiSignal()->SetFilterText(TEDFplusAllSleepAnnotations::Class().RegExpr());
    Row->Row()->SetShowAsHypnogram(true);
  }
  TExportTimeWindowToConsensusHypnogram E;
  E.SetHypnogramSources(Screen.C->GetCalibrationLinks(0));
  ASSERT_EQ(E.Sources, (TDynLinkArray{A, B}));
  E.FileName = Screen.Folder / "consensus.edf";
  E.AsEDFplus = true;
  E.OverwriteAllowed = true;
  E.PatientText = "X F 01-JAN-1970 Test";
  E.RecordingText = "Startdate 01-JAN-2024 X X Quorvel";
  E.SetStartTime(ExportNight(0));
  E.SetEndTime(ExportNight(180));
  ASSERT_TRUE(E.Execute()) << E.Messages;
  EXPECT_EQ(std::string(E.Consensus.Stages.begin(), E.Consensus.Stages.end()), "W1*2*R");
  EXPECT_FALSE(E.Partial) << E.CoverageText;
  EXPECT_EQ(E.CoverageText, "The consensus covers 01-JAN-2024 22.00.00 till 01-JAN-2024 22.03.00, the whole period.");
}

}  // namespace
}  // namespace quorvel::test
