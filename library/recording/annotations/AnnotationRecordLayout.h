// Where the annotations of an EDF+ file go when the file is written anew: which data record holds each annotation,
// how many records there are and how many bytes each annotation signal takes in a record. A writer that cannot put
// every annotation back into the records it came from lays them out here, so that every one fits before a byte is
// written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

class TEDFPlusAnnotation;

// The records and annotation signals of the file being written.
struct TAnnotationRecordShape {
  // Seconds. Records of duration 0 hold nothing but annotations, and as many of them as needed are made; records
  // with a duration keep their number and onsets (they hold samples).
  long double RecordDuration = 0;
  // EDF+C: records of duration 0 all start where record 0 does. EDF+D: a record of duration 0 that is added starts
  // at its first annotation.
  bool Continuous = true;
  // The onset of every record of the file (seconds from the header's start second); with records of duration 0
  // only record 0's counts.
  std::vector<long double> RecordOnsets;
  // The bytes of each annotation signal in a record now (twice its samples per record).
  std::vector<int32_t> SignalBytes;
  // The share of a record's annotation bytes left free, so that later edits still fit in place.
  int32_t ReservePercent = 25;
  // Records with a duration: annotations stay in their own records while that takes at most this many times the
  // bytes per record of the spread layout (0: always spread).
  int32_t OwnRecordsWithin = 2;
};

// One annotation to be placed: its annotation signal, its onset (seconds from the header's start second) and the
// bytes its TAL needs on its own, closing 0 included (AnnotationTALBytes).
struct TAnnotationPlace {
  int32_t Signal = 0;
  long double Onset = 0;
  int32_t Bytes = 0;
};

// The outcome: bytes per record of each annotation signal (even: two per sample, never fewer than before), the
// onset of every record, and the record of every annotation, in the order they were given.
struct TAnnotationRecordLayout {
  std::vector<int32_t> SignalBytes;
  std::vector<long double> RecordOnsets;
  std::vector<int32_t> Records;
};

// Lays Annotations (in the list's order: ascending onsets) out over records so that each record's TALs, its
// time-keeping TAL on signal 0 included, fill at most (100 - ReservePercent) % of every annotation signal.
//
// Records of duration 0: the annotations go into records one after the other in list order, as many records as
// they need; an annotation signal is made larger only when one TAL does not fit an empty record.
// Records with a duration: an annotation lies in its own record (the last one starting at or before its onset), and
// the annotation signals grow as much as the fullest record needs, unless that is more than OwnRecordsWithin times
// what the spread layout needs: then an annotation may also lie in an earlier record, never a later one (readers that
// read records on demand expect no annotation before its record), as EDF+ allows. The spread layout fills the records
// from the last one back, each taking the latest annotations that may lie in it, so that an annotation leaves its own
// record only for room, and makes the signals larger, to the fewest bytes with which they hold them all, only when they
// cannot. Either way the file grows by its number of records times the bytes added, which the spread layout bounds
// by the longest TAL and by all the TALs shared evenly over the records: a crowded record (thousands of events in
// one second) never makes every record that large.
//
// False with Error when there is no record to hold them (records with a duration, none in the file).
bool LayOutAnnotationRecords(const TAnnotationRecordShape& Shape, const std::vector<TAnnotationPlace>& Annotations,
                             TAnnotationRecordLayout& Layout, std::string& Error);

// The bytes of the time-keeping TAL of a record starting at Onset, closing 0 included.
int32_t TimeKeepingTALBytes(long double Onset);
// The bytes of an annotation's TAL on its own, closing 0 included: what it needs at most in a record (annotations
// of equal onset and duration share one TAL and need less).
int32_t AnnotationTALBytes(const TEDFPlusAnnotation& Annotation);

}  // namespace quorvel
