// Which file a sleep report reads as its scoring, who scored it and by which method, as the report names them.
// The viewer records both in the scoring file: the method in its header ("SleepScoring=R&K" or
// "SleepScoring=AASM2007" in the recording field), the scorer in its name ("<recordings>_<scorer's file
// extension>.edf"). The report command of the main window and edf-inspect --report choose the file and find
// them here alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

class TCustomBaseEDFFile;
class TCustomEDFPlusFile;
class TCustomEDFFilesList;
class TManualAnalysisUserList;

struct TReportScoring {
  // The scorer's full name.
  std::string ScorerName = "Unknown";
  // 0 = R&K, 1 = AASM.
  uint8_t ScoringMode = 0;
};

// The index of the account whose scoring files are named like FileName: the name without its extension ends in
// "_" and the account's file extension (ignoring case); of several, the longest extension, then the first
// account. -1 when none.
int32_t IndexOfScorerOfFile(const TManualAnalysisUserList& Users, const std::string& FileName);

// The method the file's header records, else DefaultMode; the scorer: the account named Scorer (the one logged
// in) when Scorer is not empty, else the account whose file extension the file's name carries; its full name,
// "Unknown" when there is no such account.
TReportScoring ReportScoringOfFile(const TCustomBaseEDFFile& File, const TManualAnalysisUserList& Users,
                                   const std::string& Scorer, uint8_t DefaultMode);

// Which of the open files a report reads as its scoring.
struct TReportScoringFile {
  // The scoring's index in the files list; -1 when none is chosen.
  int32_t Index = -1;
  // When none is chosen because several are left to choose from: their indexes, in list order; empty when no
  // file holds sleep stages.
  std::vector<int32_t> Several;
  // The several left are scorers' files (else files that hold stages, none of them a scorer's).
  bool SeveralScorers = false;
};

// Whether File is a scorer's file as scoring writes it: an EDF+ file whose name carries a scorer account's file
// extension (IndexOfScorerOfFile), or whose header holds annotations only (the file scoring creates beside the
// recordings has no signal of its own).
bool IsScorersFile(const TCustomBaseEDFFile& File, const TManualAnalysisUserList& Users);

// The scoring a report reads among Files, the main window's report command and edf-inspect alike: the file the
// scorer logged in scores (Current, when given and in the list); else, of the EDF+ files that hold sleep-stage
// annotations (SleepStageMarksOf), the one scorer's file (IsScorersFile), so that a recording with stages of its
// own beside its scoring reports the scoring; else the one file that holds stages. None when no file holds stages
// or several are left (Several names them).
TReportScoringFile ChooseReportScoringFile(const TCustomEDFFilesList& Files, const TManualAnalysisUserList& Users,
                                           const TCustomBaseEDFFile* Current = nullptr);

}  // namespace quorvel
