// Operations on whole recordings rather than on one signal: the probes that tell whether a
// file is EDF or EDF+, the range of time several open recordings cover together, the gap
// tests of discontinuous (EDF+D) recordings, and the record duration that follows a
// source's data records. Times are high-precision date-times; durations are seconds.
#pragma once

#include <cstdint>
#include <string>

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
