// Sleep stages that need a word: stages without a duration (an EDF+ annotation written without one reads
// with duration 0), which no epoch grid can hold and every reader refuses, and stages that begin before the
// stage before them has ended (45-s stages on a 30-s grid, a second stage inside an epoch), where the later
// stage counts. The hypnogram rows, the sleep report, the consensus export and the start of scoring find them
// here and name them with the same words: how many, where the first one lies and in which file.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel {

class TCustomEDFplusAnnotationList;

// Half the millisecond to which scoring files write onsets: two stage times this close are one, and an onset this
// close to a grid line lies on it. The one tolerance of every reader of stages and of scoring.
inline constexpr long double SleepStageTimeTolerance = 0.0005L;

// What a walk over sleep stages found. Times are seconds on the time base the stages were given in
// (seconds from the start of their file, where the texts below say "into the recording").
struct TSleepStageFaults {
  // Stages whose duration is 0 (or below).
  int64_t WithoutDuration = 0;
  long double FirstWithoutDuration = 0;
  int64_t FirstWithoutDurationTag = -1;
  // Stages that begin before a stage before them has ended.
  int64_t Overlapping = 0;
  long double FirstOverlap = 0;
  int64_t FirstOverlapTag = -1;
  // The stage the first overlapping one begins inside: the one before it that reaches furthest.
  long double OverlappedOnset = 0;
  long double OverlappedEnd = 0;
  int64_t OverlappedTag = -1;

  bool Any() const { return WithoutDuration > 0 || Overlapping > 0; }
};

// Finds the faults of stages given in onset order, one call per stage. Onsets that lie within half a
// millisecond of the end of the stage before count as touching it (the resolution of the onsets written
// into scoring files); an exact repeat of the stage before (same onset, duration and stage) is no fault.
// Stages whose onset or duration is not finite are left to the callers' own checks.
class TSleepStageFaultFinder {
 public:
  // Stage tells stages apart (TSleepStage of the text, SleepStageOfText); Tag is the caller's name of the
  // stage, handed back in the faults.
  void Add(long double Onset, long double Duration, int32_t Stage, int64_t Tag = -1);
  const TSleepStageFaults& Faults() const { return FFaults; }

 private:
  TSleepStageFaults FFaults;
  bool FHasLast = false;
  long double FLastOnset = 0;
  long double FLastDuration = 0;
  int32_t FLastStage = 0;
  bool FHasReach = false;
  long double FReachOnset = 0;
  long double FReachEnd = 0;
  int64_t FReachTag = -1;
};

// The faults of the sleep-stage annotations of List in AnnotationSignal (-1: every annotation signal) that
// overlap [From, To] (seconds from the list start), in list order; the tags are their indexes in the walk.
TSleepStageFaults FindSleepStageFaults(TCustomEDFplusAnnotationList& List, int32_t AnnotationSignal, long double From,
                                       long double To);
// The same over the whole list.
TSleepStageFaults FindSleepStageFaults(TCustomEDFplusAnnotationList& List, int32_t AnnotationSignal);

// Seconds as "hh:mm:ss" (hours past 99 as they come, "-" before a negative time), with ".mmm" when the
// time is not a whole second, and further digits (up to nanoseconds) where the milliseconds would hide what
// decides about it: "00:00:30.0004" for a stage 0.4 ms off the 30-s grid, never "00:00:30.000".
std::string SleepStageTimeText(long double Seconds);
// The decimals that SleepStageTimeText gives Seconds past the second: 3 to 9.
int32_t SleepStageTimeDigits(long double Seconds);

// The refusal of stages without a duration found in the file FileName; empty when there are none. For
// example "960 sleep stages in night.edf have no duration, the first at 00:00:00 into the recording."
std::string SleepStageFaultText(const TSleepStageFaults& Faults, const std::string& FileName);
// The note on overlapping stages found in the file FileName, said once where the later stage overwrote the
// earlier; empty when there are none. For example "3 sleep stages in night.edf overlap the stage before them,
// the first at 00:00:30 into the recording: the later stage counts where they overlap."
std::string SleepStageOverlapText(const TSleepStageFaults& Faults, const std::string& FileName);

}  // namespace quorvel
