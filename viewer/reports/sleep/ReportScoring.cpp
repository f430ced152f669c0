// The scoring file of a report, and its scorer and scoring method.
#include "viewer/reports/sleep/ReportScoring.h"

#include "foundation/Paths.h"
#include "foundation/TextHelpers.h"
#include "foundation/accounts/ManualAnalysisUserList.h"
#include "recording/annotations/SleepStageEpochs.h"
#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFInfoString.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFilesList.h"

namespace quorvel {

// Finds the open file a report takes its sleep stages from, and names its scorer and method.
// ChooseReportScoringFile prefers the current file, then narrows the files with stages down
// through IsScorersFile. That check and ReportScoringOfFile both match file names to accounts
// here, so the choice and the scorer's name follow one rule.
int32_t IndexOfScorerOfFile(const TManualAnalysisUserList& Users, const std::string& FileName) {
  const std::string Name = ExtractFileName(FileName);
  const std::string Stem = Name.substr(0, Name.size() - ExtractFileExt(Name).size());
  int32_t Found = -1;
  size_t Longest = 0;
  for (int32_t I = 0; I < Users.Count(); ++I) {
    const std::string Suffix = "_" + Users.GetUser(I).FileExt();
    if (Stem.size() < Suffix.size() || !SameText(Stem.substr(Stem.size() - Suffix.size()), Suffix)) continue;
    // With the extensions "b" and "a_b", "night_a_b.edf" matches both, and the longer one wins.
    // The strict comparison keeps the earlier account on a tie.
    if (Found < 0 || Suffix.size() > Longest) {
      Found = I;
      Longest = Suffix.size();
    }
  }
  return Found;
}

TReportScoring ReportScoringOfFile(const TCustomBaseEDFFile& File, const TManualAnalysisUserList& Users,
                                   const std::string& Scorer, uint8_t DefaultMode) {
  TReportScoring Result;
  Result.ScoringMode = static_cast<uint8_t>(SleepScoringModeOfFile(&File, DefaultMode));
  // A Scorer that no account bears leaves "Unknown"; the file name is not tried instead.
  const int32_t Index = Scorer.empty() ? IndexOfScorerOfFile(Users, File.FileName()) : Users.IndexOfName(Scorer);
  if (Index >= 0) Result.ScorerName = Users.GetUser(Index).FullName();
  return Result;
}

bool IsScorersFile(const TCustomBaseEDFFile& File, const TManualAnalysisUserList& Users) {
  const auto* Plus = dynamic_cast<const TCustomEDFPlusFile*>(&File);
  if (Plus == nullptr) return false;
  return IndexOfScorerOfFile(Users, File.FileName()) >= 0 ||
         static_cast<size_t>(File.SignalCount()) == Plus->AnnotationSignals().size();
}

TReportScoringFile ChooseReportScoringFile(const TCustomEDFFilesList& Files, const TManualAnalysisUserList& Users,
                                           const TCustomBaseEDFFile* Current) {
  TReportScoringFile Choice;
  for (int32_t I = 0; Current != nullptr && I < Files.Count(); ++I)
    if (Files.Files(I) == Current) {
      // Current is taken without a look at whether it holds stages.
      Choice.Index = I;
      return Choice;
    }
  std::vector<int32_t> Staged;
  std::vector<int32_t> Scorers;
  for (int32_t I = 0; I < Files.Count(); ++I) {
    TCustomBaseEDFFile* File = Files.Files(I);
    auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(File);
    if (Plus == nullptr || SleepStageMarksOf(Plus->Annotations(), -1).empty()) continue;
    Staged.push_back(I);
    if (IsScorersFile(*File, Users)) Scorers.push_back(I);
  }
  // Scorers is a subset of Staged. A recording with stages beside one scorer's file leaves just
  // the latter; two scorers' files leave the choice open, with Index at -1.
  const std::vector<int32_t>& Left = Scorers.empty() ? Staged : Scorers;
  if (Left.size() == 1) {
    Choice.Index = Left.front();
  } else if (Left.size() > 1) {
    Choice.Several = Left;
    Choice.SeveralScorers = !Scorers.empty();
  }
  return Choice;
}

}  // namespace quorvel
