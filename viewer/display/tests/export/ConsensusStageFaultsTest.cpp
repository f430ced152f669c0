// The consensus over a scorer whose stages have no duration or overlap: the export is refused with words that
// name the file, the first fault and how many there are, whether the scorer's row shows annotations or a
// hypnogram, and nothing is written.
#include "viewer/display/export/ConsensusHypnogramExport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ExportTestSupport.h"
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

TEST(ConsensusStageFaults, StagesWithoutDurationOrOverlappingRefuseTheExport) {
  struct TCase {
    const char* Name;
    std::vector<TFaultStage> Stages;
    std::string Words;  // after "<n> sleep stage(s) in <file>"
  };
  const std::vector<TCase> Cases{
      {"stages without a duration",
       {{0, std::nullopt, "Sleep stage W"},
        {30, std::nullopt, "Sleep stage 2"},
        {60, std::nullopt, "Sleep stage 3"},
        {90, std::nullopt, "Sleep stage R"}},
       "4 sleep stages in %s have no duration, the first at 00:00:00 into the recording."},
      {"45-s stages on a 30-s grid",
       {{0, 45, "Sleep stage W"}, {30, 45, "Sleep stage 2"}, {60, 45, "Sleep stage 3"}, {90, 45, "Sleep stage R"}},
       "3 sleep stages in %s overlap the stage before them, the first at 00:00:30 into the recording, inside the "
       "stage from 00:00:00 to 00:00:45."},
      {"a second stage inside an epoch",
       {{0, 30, "Sleep stage W"},
        {30, 30, "Sleep stage 2"},
        {40, 10, "Sleep stage 1"},
        {60, 30, "Sleep stage 3"},
        {90, 30, "Sleep stage R"}},
       "A sleep stage in %s overlaps the stage before it, at 00:00:40 into the recording, inside the stage from "
       "00:00:30 to 00:01:00."},
  };
  for (const TCase& C : Cases) {
    for (const bool AsHypnogram : {false, true}) {
      SCOPED_TRACE(std::string(C.Name) + (AsHypnogram ? ", row shown as a hypnogram" : ", annotation row"));
      TExportScreen Screen;
      Screen.Open(FaultNight({{0, 30, "Sleep stage W"},
                              {30, 30, "Sleep stage 2"},
                              {60, 30, "Sleep stage 3"},
                              {90, 30, "Sleep stage R"}}),
                  "good.edf");
      const std::string Faulty = Screen.Open(FaultNight(C.Stages), "faulty.edf");
      TEDFSourceDataToScreenSignalLink* Good = Screen.Add("0:(+1)");
      TEDFSourceDataToScreenSignalLink* Bad = Screen.Add("1:(+1)");
      if (AsHypnogram) Bad->Row()->SetShowAsHypnogram(true);
      TExportTimeWindowToConsensusHypnogram E;
      E.Sources = {Good, Bad};
      E.FileName = Screen.Folder / "consensus.edf";
      E.AsEDFplus = true;
      E.OverwriteAllowed = true;
      E.PatientText = "X F 01-JAN-1970 Test";
      E.RecordingText = "Startdate 01-JAN-2024 X X Quorvel";
      E.SetStartTime(ExportNight(0));
      E.SetEndTime(ExportNight(120));
      EXPECT_FALSE(E.Execute());
      std::string Words = C.Words;
      Words.replace(Words.find("%s"), 2, Faulty);
      EXPECT_EQ(E.Messages, "Unable to get hypnogram from annotation signal: " + Words + "\n\r");
      EXPECT_FALSE(std::filesystem::exists(E.FileName));
    }
  }
}

}  // namespace
}  // namespace quorvel::test
