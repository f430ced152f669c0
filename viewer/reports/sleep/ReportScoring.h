// Who scored a night and by which method, as its sleep report names them. The viewer records both in the
// scoring file: the method in its header ("SleepScoring=R&K" or "SleepScoring=AASM2007" in the recording
// field), the scorer in its name ("<recordings>_<scorer's file extension>.edf"). The report command of the
// main window and edf-inspect --report find them here alike.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel {

class TCustomBaseEDFFile;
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

}  // namespace quorvel
