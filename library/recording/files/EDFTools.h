// Operations on whole recordings rather than on one signal: the probes that tell whether a
// file is EDF or EDF+, the range of time several open recordings cover together, the gap
// tests of discontinuous (EDF+D) recordings, and the record duration that follows a
// source's data records. Times are high-precision date-times; durations are seconds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DynamicArray.h"
#include "foundation/HPDateTime.h"

namespace quorvel {

class TCustomBaseEDFFile;
class TEDFFileObjectsList;

// True when the file exists and, opened read-only as a plain EDF file under the given
// strictness, is valid. Errors raised while opening pass to the caller.
bool IsEDFFile(const std::string& FileName, bool Strict);
// True when the file exists and, opened read-only as an EDF+ file, is valid. Errors raised
// while opening (a file that cannot be opened) pass to the caller.
bool IsEDFplusFile(const std::string& FileName);

// Whether a file opens as EDF+, and how a file whose header says EDF+ but that is not a
// valid EDF+ file under the strict rules does (the file exists; errors raised while
// opening pass to the caller).
struct TEDFplusLeniency {
  // The reserved field begins with "EDF+C" or "EDF+D" (any letter case).
  bool ClaimsEDFplus = false;
  // A valid EDF+ file under the strict rules (IsEDFplusFile).
  bool Valid = false;
  // Valid as EDF+ once the strict rules (printable texts without leading blanks,
  // records of at most 61440 bytes) are relaxed: its annotation signals and the times of
  // its records are sound.
  bool ValidWhenLenient = false;
  // What the strict rules refuse, one sentence each (with ValidWhenLenient).
  std::vector<std::string> StrictFaults;
  // Why the file is no EDF+ file even then, one sentence each (without it).
  std::vector<std::string> Faults;
  // Why the times of its records are impossible (the last record starts before the
  // first): such a file is refused, neither EDF+ nor plain EDF.
  std::string TimingFault;
};
TEDFplusLeniency ProbeEDFplusLeniency(const std::string& FileName);

// Why the reader refuses a file, one sentence each: a file shorter than a header; a header
// longer than the file (HeaderSizeFault, said alone: the fields of signal headers that are
// not there say nothing); the faults of the EDF+ reading when the header says EDF+, else
// those of the plain reading (the fields and checks that failed). Empty when the file reads
// as EDF or EDF+; an error while opening gives its message.
std::vector<std::string> EDFFileFaults(const std::string& FileName);

// "Invalid file format" and why the reader refuses the file (EDFFileFaults): the first
// faults, each cut to a readable length, and how many more there are.
std::string EDFRefusalText(const std::string& FileName);

// A header field's text as a message quotes it: in double quotes, without its padding blanks,
// every byte outside printable ASCII written as \xNN.
std::string QuotedHeaderText(std::string_view Raw);

// The header that the number of signals in File's main header makes (256 bytes for it and
// for each signal) does not fit in the file: that fault in one sentence; empty when it fits
// or the number of signals cannot be read.
std::string HeaderSizeFault(const TCustomBaseEDFFile& File);

// Narrows Start and End (either may be empty: open) to the time every file covers; with
// UseDataEnd an EDF+ file ends with its last data record. A start or an end that falls
// into a gap of an EDF+D file is moved onto data (the start to the next record, the end to
// the end of the record before the gap). False, with Start and End unchanged, when there
// is no common time or when files with gaps in it do not share their record structure.
bool GetCommonTimeRange(const TEDFFileObjectsList& Files, IHPDateTime& Start, IHPDateTime& End, bool UseDataEnd);

// Whether the file has data without gaps over [Start, End]: plain EDF and EDF+C always
// (once an EDF+ file covers the range), EDF+D when the records from the one holding Start
// follow each other without gaps up to End.
bool HasNoGapBetween(TCustomBaseEDFFile& File, const IHPDateTime& Start, const IHPDateTime& End);
// HasNoGapBetween for every file (true for an empty list).
bool AllContinuousBetween(const TEDFFileObjectsList& Files, const IHPDateTime& Start, const IHPDateTime& End);
// Whether all files are EDF+D with the same record duration and records that start at the
// same date-times over the range (false for an empty list, a continuous or plain file).
bool HaveSameDiscontinuousRecords(const TEDFFileObjectsList& Files, const IHPDateTime& Start, const IHPDateTime& End);

// A record duration (seconds) whose records follow the data records of an EDF+D source
// between Start and End: the greatest common multiple of the minimal duration that divides
// the rest of the record holding Start, a whole record and the part of the record holding
// End. 0 when there is none.
long double AlignedRecordDuration(TCustomBaseEDFFile& File, const TDynExtendedArray& Rates, const IHPDateTime& Start,
                                  int32_t LimitBytes, const IHPDateTime& End);

}  // namespace quorvel
