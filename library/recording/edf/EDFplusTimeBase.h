// How a recording time becomes an EDF+ time. An EDF+ file counts every annotation onset and
// every data record's time-keeping from its header's start date and whole second; a first
// sample a fraction of a second later is the onset of data record 0. Every writer of
// annotations or data records turns its times into onsets here, so that what one writes
// another reads at the same instant.
#pragma once

#include <cstdint>

#include "foundation/HPDateTime.h"

namespace quorvel {

class TCustomBaseEDFFile;
class TCustomEDFPlusFile;

// The time base of one file: where its onsets count from and where its first sample lies.
struct TEDFplusTimeBase {
  // The header's start: date and whole second. Empty for an empty base.
  IHPDateTime Origin;
  // Seconds from Origin to the first sample (the onset of data record 0), 0 <= Subsecond < 1;
  // always 0 for plain EDF, which cannot hold a fraction of a second.
  long double Subsecond = 0;

  // The base of a file whose first sample lies at FirstSample: its whole second and the fraction
  // after it (exact to the picosecond of the time). An empty time gives an empty base.
  static TEDFplusTimeBase OfFirstSample(const IHPDateTime& FirstSample);
  // The base of an open file: its header's start and the onset of its record 0.
  static TEDFplusTimeBase OfFile(const TCustomBaseEDFFile& File);

  bool Empty() const { return !Origin; }
  // The first sample's time (Origin + Subsecond); empty for an empty base.
  IHPDateTime FirstSample() const;
  // Time as an onset: seconds from Origin. Raises EConvertError for an empty base or time.
  long double Onset(const IHPDateTime& Time) const;
  // The time of an onset; empty for an empty base.
  IHPDateTime TimeOf(long double Onset) const;
  // The time-keeping onset of data record Record of a continuous file with records of
  // Duration seconds: Subsecond + Record x Duration.
  long double RecordOnset(int64_t Record, long double Duration) const;
  // The time-keeping onset of a record whose first sample lies at Time: the onset of Time, with
  // a value within a nanosecond of the continuous time line (Subsecond + k x Duration, k >= 0)
  // put exactly on it, so that records of a continuous stretch follow each other without gap or
  // overlap however the times were reached.
  long double RecordOnsetAt(const IHPDateTime& Time, long double Duration) const;
};

// Gives File (being made, before its annotations are added) the start FirstSample: the header's
// start date and whole second, the fraction as the onset of data record 0, and the annotation
// list counting from the header's second. A plain EDF file takes the whole second alone, so its
// callers start plain EDF files on a whole second (PlainEDFCanStartAt).
void SetEDFStartTime(TCustomBaseEDFFile& File, const IHPDateTime& FirstSample);

// Whether a plain EDF file can start at Time: its header holds whole seconds only.
bool PlainEDFCanStartAt(const IHPDateTime& Time);

}  // namespace quorvel
