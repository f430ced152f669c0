// One EDF+ annotation and the bookkeeping block of one data record's annotations.
// Both are owned by an annotation list (EDFplusAnnotationList.h), which keeps the
// annotations in onset order and guards both kinds of object with its locks.
#pragma once

#include "foundation/Exceptions.h"
#include "foundation/HPDateTime.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

class TCustomEDFplusAnnotationList;

// Errors of time-stamped annotation lists (TALs): raised when a list cannot do what it
// was asked (moving its start past an annotation, an annotation text that a TAL cannot
// hold).
QUORVEL_DECLARE_EXCEPTION(EEDFplusTAL, Exception);

// The TAL error codes; code n is bit n of a block's TALErrors.
enum TTALError : int32_t {
  TALErrUnterminated = 0,  // the bytes end with text that has no terminating byte 0
  TALErrTimeKeeping = 1,   // the first TAL of signal 0 has text or a duration
  TALErrEmptyFirst = 2,    // the first TAL of another signal has an empty first text and no duration
  TALErrNoRoom = 3,        // writing: a TAL does not fit in the annotation signal's bytes
  TALErrNotATAL = 4,       // empty, no byte 20 or 21, or not ending in byte 20
  TALErrOnset = 5,         // malformed onset, no sign, or an exponent (then only a warning)
  TALErrDuration = 6,      // malformed duration, or a sign or exponent (then only a warning)
};

// The separator bytes of a TAL.
constexpr char TALTextEnd = '\x14';       // byte 20: ends the onset/duration and every text
constexpr char TALDurationMark = '\x15';  // byte 21: introduces the duration

// True when Text can stand in a TAL: it holds none of the bytes 0, 20 and 21.
bool IsValidAnnotationText(std::string_view Text);

// Text as a TAL reader reads it back once it is written: without the blanks and control characters (bytes up to 32)
// at either end; letter case, a "@@" tag and every byte inside are kept. The one normalisation of annotation texts:
// the TAL parser reads each text through it, and an annotation and its list take every text through it (made, added,
// changed), so that a text means in memory, and to every check made on it, what it will mean in the file. A text
// holding byte 0, 20 or 21 (IsValidAnnotationText) is refused where it enters, never trimmed into another.
std::string_view AnnotationTextAsRead(std::string_view Text);

// The largest onset or duration in seconds (either sign) that an annotation or a data
// record may have: about 31.7 million years, beyond any recording and far enough inside
// the range of the date-times that every time computed from onsets and durations stays
// a date, exact to well below a millisecond. A TAL that holds a larger number cannot be
// read.
inline constexpr long double MaxTALSeconds = 1e15L;
// Whether Seconds is finite and within MaxTALSeconds of 0. Inline: passing an extended
// value to a call goes through memory, which stalls a parse that checks every number.
inline bool IsTALTime(long double Seconds) { return std::isfinite(Seconds) && std::fabs(Seconds) <= MaxTALSeconds; }

// One annotation: a text at an onset (seconds from the list start) with an optional
// duration, in one annotation signal, kept in the block of one data record. Its text is
// held as the file will hold it (AnnotationTextAsRead), from its construction on.
// Setters mark the annotation modified; they never re-sort the list (the list re-sorts
// at its next addition or at the end of an update bracket). Annotations are changed on
// the GUI thread only; the setters of onset and duration hold the list's annotations
// lock so that a background load sorting the list never sees a half-written value.
class TEDFPlusAnnotation {
 public:
  TEDFPlusAnnotation(TCustomEDFplusAnnotationList* List, int32_t AnnotationSignal, std::string Text,
                     long double Duration, long double Onset, int32_t DataRecord);

  // The text (8-bit, usually UTF-8); it may end in a hidden tag after "@@".
  const std::string& Text() const { return FText; }
  int32_t AnnotationSignal() const { return FAnnotationSignal; }
  int32_t DataRecord() const { return FDataRecord; }
  // Seconds; 0 means no duration.
  long double Duration() const { return FDuration; }
  // Tie-break of the list order for equal onsets; -1 when created, set when read.
  int32_t OrderKey() const { return FOrderKey; }
  bool Modified() const { return FModified; }
  // Seconds from the list start.
  long double Onset() const { return FOnset; }
  TCustomEDFplusAnnotationList* List() const { return FList; }

  // Takes Text as the file will hold it (AnnotationTextAsRead) and marks the annotation
  // modified when that differs. A text holding byte 0, 20 or 21 cannot be written into a
  // TAL and raises EEDFplusTAL (nothing changes).
  void SetText(const std::string& Text);
  // Marks it modified when the value differs by more than the extended tolerance.
  void SetOnset(long double Onset);
  // Marks it modified when the value differs at all.
  void SetDuration(long double Duration);

  // The list start + onset, and + onset + duration, as new values (empty when the list
  // has no start).
  IHPDateTime GetOnsetDateTime() const;
  IHPDateTime GetEndDateTime() const;

 private:
  friend class TCustomEDFplusAnnotationList;
  friend class TEDFPlusAnnotationDataBlock;
  friend class TTALCodec;
  friend struct TAnnotationDelete;

  std::string FText;
  int32_t FAnnotationSignal;
  int32_t FDataRecord;
  long double FDuration;
  int32_t FOrderKey = -1;
  bool FModified = false;
  // Made in a cell of its list's slabs, which takes the cell back when it goes.
  bool FInSlab = false;
  long double FOnset;
  TCustomEDFplusAnnotationList* FList;
};

// The bookkeeping of one data record: its onset from the time-keeping TAL, the TAL
// errors met in it and whether it must be written back. A block is filled by the
// thread that loads it while that thread holds the list's blocks lock; afterwards it
// belongs to the GUI thread.
class TEDFPlusAnnotationDataBlock {
 public:
  // A block that is not modified and not loaded.
  TEDFPlusAnnotationDataBlock(TCustomEDFplusAnnotationList* List, long double Onset, int32_t DataRecord);

  // Its TALs were parsed.
  bool Loaded() const { return FLoaded; }
  int32_t DataRecord() const { return FDataRecord; }
  // Seconds from the list start; NaN when unknown.
  long double RecordOnset() const { return FRecordOnset; }
  // The set of TAL error codes met in this block (bit n = code n).
  uint16_t TALErrors() const { return FTALErrors.load(std::memory_order_relaxed); }
  // The last parse of this block's record stopped at a TAL it could not read, so the
  // record holds more than the list knows; such a record is never rewritten.
  bool ParseFailed() const { return FParseFailed; }
  // The TAL error code at which the last parse stopped; -1 when it did not stop.
  int32_t ParseFailure() const { return FParseFailed ? FParseFailure : -1; }
  TCustomEDFplusAnnotationList* List() const { return FList; }

  // Ignores NaN; stores a value that differs (extended tolerance) and marks the block
  // modified.
  void SetRecordOnset(long double X);
  // Stores V; false also clears the modified flag of every annotation of this record.
  void SetModified(bool V);
  // The block's own flag, or any annotation of its data record modified.
  bool IsModified() const;
  // The block's own flag only.
  bool ModifiedFlag() const { return FModified; }
  // Sets bit Code of TALErrors and reports it through the list's OnTALError.
  void AddTALError(int32_t AnnotationSignal, const std::string& Text, int32_t Code);
  void ClearTALErrors() { FTALErrors.store(0, std::memory_order_relaxed); }
  // Whether X (seconds from the list start) lies in this record: from its onset up to,
  // not including, its end, compared in single precision.
  bool ContainsTime(long double X) const;
  // ContainsTime of T in seconds from the list start.
  bool ContainsDateTime(const IHPDateTime& T) const;

 private:
  friend class TCustomEDFplusAnnotationList;
  friend class TTALCodec;

  bool FLoaded = false;
  int32_t FDataRecord;
  long double FRecordOnset;
  std::atomic<uint16_t> FTALErrors{0};
  bool FModified = false;
  bool FParseFailed = false;
  int32_t FParseFailure = -1;
  int32_t FLastTALError = -1;
  TCustomEDFplusAnnotationList* FList;
};

}  // namespace quorvel
