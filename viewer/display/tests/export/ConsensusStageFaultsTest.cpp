// The consensus over scorers whose stages are written in ways of their own: stages without a duration refuse the
// export with words that name the file, the first fault and how many there are, whether the scorer's row shows
// annotations or a hypnogram, and nothing is written; overlapping stages are read as the later one and said once;
// stages in another letter case or behind a scorer's tag are read as the same stages.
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

// A scorer's night of 4 records of 30 s with a position signal and the stages given.
tb::EdfBuilder FaultNight(const std::vector<TFaultStage>& Stages) {
  tb::EdfBuilder B = ExportRecording(tb::EdfFormat::EdfPlusC, 4, 30);
  B.AddSignal(tb::EdfSignal("Pos").SamplesPerRecord(1));
  B.AddAnnotationSignal();
  for (const TFaultStage& S : Stages) B.Annotate(S.Onset, S.Text, S.Duration);
  return B;
}

// The window of a good scorer and of the scorer with the stages given, as a consensus export to EDF+ over the night.
struct TFaultScreen {
  explicit TFaultScreen(const std::vector<TFaultStage>& Stages, bool AsHypnogram = false) {
    Screen.Open(FaultNight({{0, 30, "Sleep stage W"},
                            {30, 30, "Sleep stage 2"},
                            {60, 30, "Sleep stage 3"},
                            {90, 30, "Sleep stage R"}}),
                "good.edf");
    Faulty = Screen.Open(FaultNight(Stages), "faulty.edf");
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

TEST(ConsensusStageFaults, StagesWithoutDurationRefuseTheExportOverlapsAreSaidOnce) {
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
      {"45-s stages on a 30-s grid",
       {{0, 45, "Sleep stage W"}, {30, 45, "Sleep stage 2"}, {60, 45, "Sleep stage 3"}, {90, 45, "Sleep stage R"}},
       "3 sleep stages in %s overlap the stage before them, the first at 00:00:30 into the recording: the later "
       "stage counts where they overlap.",
       // 45-s epochs from 0 (W, 3 over 2, R) against 30-s ones on a 15-s grid.
       "WW**33RR"},
      {"a second stage inside an epoch",
       {{0, 30, "Sleep stage W"},
        {30, 30, "Sleep stage 2"},
        {40, 10, "Sleep stage 1"},
        {60, 30, "Sleep stage 3"},
        {90, 30, "Sleep stage R"}},
       "A sleep stage in %s overlaps the stage before it, at 00:00:40 into the recording: the later stage counts "
       "where they overlap.",
       "WWW2*2333RRR"},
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

// Stages as other programs write them ("SLEEP STAGE W", "sleep stage n2") are the scorer's stages: a row without a
// filter reads them, and a row whose filter heeds the letter case is named with that as the reason. A hypnogram row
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
    SCOPED_TRACE("a row of the stage texts as the program writes them");
    TFaultScreen F(Variant, true);
    F.Bad->GetCombiSignal()->SetFilterText(TEDFplusAllSleepAnnotations::Class().RegExpr());
    F.E.SetHypnogramSources(F.Screen.C->GetCalibrationLinks(0));
    ASSERT_EQ(F.E.Sources, (TDynLinkArray{F.Good, F.Bad}));
    EXPECT_FALSE(F.E.Execute());
    EXPECT_EQ(F.E.Messages, "Unable to get hypnogram from annotation signal: " + F.Faulty +
                                " holds 4 sleep stages in the exported period 01-JAN-2024 22.00.00 till 01-JAN-2024 "
                                "22.02.00, but the filter of the row Scorer lets none of them through: the filter "
                                "heeds the letter case, and the file writes its stages as \"SLEEP STAGE W\".\n\r");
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

}  // namespace
}  // namespace quorvel::test
