// The scorer and scoring method of a scoring file.
#include "viewer/reports/sleep/ReportScoring.h"

#include "foundation/Paths.h"
#include "foundation/TextHelpers.h"
#include "foundation/accounts/ManualAnalysisUserList.h"
#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFInfoString.h"

namespace quorvel {

int32_t IndexOfScorerOfFile(const TManualAnalysisUserList& Users, const std::string& FileName) {
  const std::string Name = ExtractFileName(FileName);
  const std::string Stem = Name.substr(0, Name.size() - ExtractFileExt(Name).size());
  int32_t Found = -1;
  size_t Longest = 0;
  for (int32_t I = 0; I < Users.Count(); ++I) {
    const std::string Suffix = "_" + Users.GetUser(I).FileExt();
    if (Stem.size() < Suffix.size() || !SameText(Stem.substr(Stem.size() - Suffix.size()), Suffix)) continue;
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
  const int32_t Index = Scorer.empty() ? IndexOfScorerOfFile(Users, File.FileName()) : Users.IndexOfName(Scorer);
  if (Index >= 0) Result.ScorerName = Users.GetUser(Index).FullName();
  return Result;
}

}  // namespace quorvel
