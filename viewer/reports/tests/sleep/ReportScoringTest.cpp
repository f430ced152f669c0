// The scoring file a report reads among the open files: the scorer's own file while they are logged in, else the
// one scorer's file of those that hold stages, else the one file that holds stages.
#include "viewer/reports/sleep/ReportScoring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edf-builder/EdfBuilder.h"
#include "foundation/accounts/ManualAnalysisUserList.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/TempFolder.h"

namespace quorvel {
namespace {

using testsupport::EdfBuilder;
using testsupport::EdfFormat;
using testsupport::EdfSignal;

TEST(ReportScoringFile, TheScorerLoggedInKeepsTheirFileAndOtherwiseTheScorersFileCounts) {
  testsupport::TTempFolder Folder;
  // A recording with stages of its own, and two scorers' files of annotations only beside it.
  const auto Write = [&Folder](const std::string& Name, bool Signals) {
    EdfBuilder B;
    B.Format(EdfFormat::EdfPlusC).Start(2024, 2, 3, 22, 0, 0);
    if (Signals) {
      B.RecordDuration(30).Records(2).AddSignal(
          EdfSignal("EEG").Dimension("uV").Physical(-100, 100).SamplesPerRecord(3).Values([](double) { return 0.0; }));
      B.AddAnnotationSignal();
    } else {
      B.RecordDuration(0).Records(1).AddAnnotationSignal(512);
    }
    B.Annotate(0, "Sleep stage W", 30).Annotate(30, "sleep stage n2", 30);
    std::string Path = Folder.File(Name);
    B.WriteTo(Path);
    return Path;
  };
  TEDFFilesList Files;
  for (const auto& [Name, Signals] :
       std::vector<std::pair<std::string, bool>>{{"night.edf", true}, {"night_ab.edf", false}, {"night_cd.edf", false}})
    ASSERT_GE(Files.Add(Write(Name, Signals), false, true, false), 0);
  const TManualAnalysisUserList Users;

  EXPECT_EQ(ChooseReportScoringFile(Files, Users, Files.Files(2)).Index, 2) << "the file of the scorer logged in";
  const TReportScoringFile Several = ChooseReportScoringFile(Files, Users);
  EXPECT_EQ(Several.Index, -1);
  EXPECT_EQ(Several.Several, (std::vector<int32_t>{1, 2})) << "the scorers' files, not the recording";
  EXPECT_TRUE(Several.SeveralScorers);
  Files.Delete(2);
  EXPECT_EQ(ChooseReportScoringFile(Files, Users).Index, 1);
  Files.Delete(1);
  EXPECT_EQ(ChooseReportScoringFile(Files, Users).Index, 0) << "the one file that holds stages";
}

}  // namespace
}  // namespace quorvel
