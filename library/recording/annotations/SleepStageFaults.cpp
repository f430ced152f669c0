// Sleep stages without a duration and stages that overlap, and the words that name them.
#include "recording/annotations/SleepStageFaults.h"

#include <cmath>
#include <cstdio>

#include "recording/annotations/EDFplusAnnotationListIterator.h"
#include "recording/annotations/SleepStage.h"

namespace quorvel {

namespace {

// The limit itself still counts as equal. Both callers pass finite values, because Add turns
// others away first; infinity minus infinity would give NaN, which equals nothing.
bool SameStageTime(long double A, long double B) { return std::fabs(A - B) <= SleepStageTimeTolerance; }

}  // namespace

// Carries two memories from call to call: the last stage that had a duration, for spotting
// repeats, and the stage that reaches furthest, for spotting overlaps. They differ when a long
// stage covers short ones: after 0-90 s and 30-60 s, a stage at 60 s touches its predecessor but
// still begins inside the first, so it counts.
void TSleepStageFaultFinder::Add(long double Onset, long double Duration, int32_t Stage, int64_t Tag) {
  if (!std::isfinite(Onset) || !std::isfinite(Duration)) return;
  // Leaves before either memory is touched, so a stage without a duration neither overlaps
  // anything nor separates a stage from its repeat.
  if (Duration <= 0) {
    // The old count is tested, so only the first fault stores its onset and tag; later ones just
    // raise the number.
    if (FFaults.WithoutDuration++ == 0) {
      FFaults.FirstWithoutDuration = Onset;
      FFaults.FirstWithoutDurationTag = Tag;
    }
    return;
  }
  // A repeat begins inside its own twin and would otherwise count as an overlap. Only the directly
  // preceding stage is compared, so the order A, B, A with equal times counts the second A.
  const bool Repeat =
      FHasLast && Stage == FLastStage && SameStageTime(Onset, FLastOnset) && SameStageTime(Duration, FLastDuration);
  // With a reach of 30 s the limit is 29.9995: an onset of 29.9996 touches, one of 29.999
  // overlaps.
  if (!Repeat && FHasReach && Onset < FReachEnd - SleepStageTimeTolerance) {
    if (FFaults.Overlapping++ == 0) {
      FFaults.FirstOverlap = Onset;
      FFaults.FirstOverlapTag = Tag;
      FFaults.OverlappedOnset = FReachOnset;
      FFaults.OverlappedEnd = FReachEnd;
      FFaults.OverlappedTag = FReachTag;
    }
  }
  FHasLast = true;
  FLastOnset = Onset;
  FLastDuration = Duration;
  FLastStage = Stage;
  const long double End = Onset + Duration;
  // On equal ends the earlier stage stays the one that is named as overlapped. This must follow
  // the overlap test, or a stage would be measured against its own end.
  if (!FHasReach || End > FReachEnd) {
    FHasReach = true;
    FReachOnset = Onset;
    FReachEnd = End;
    FReachTag = Tag;
  }
}

TSleepStageFaults FindSleepStageFaults(TCustomEDFplusAnnotationList& List, int32_t AnnotationSignal, long double From,
                                       long double To) {
  TEDFplusAnnotationListIterator It;
  It.SetList(&List);
  It.SetFilter(AnySleepStageExpression());
  It.SetAnnotationSignal(AnnotationSignal);
  It.SetStartTime(From);
  It.SetEndTime(To);
  TSleepStageFaultFinder Finder;
  int64_t Index = 0;
  for (bool Found = It.First(); Found; Found = It.Next(), ++Index) {
    const TEDFPlusAnnotation& A = *It.Current();
    Finder.Add(A.Onset(), A.Duration(), static_cast<int32_t>(SleepStageOfText(A.Text())), Index);
  }
  return Finder.Faults();
}

TSleepStageFaults FindSleepStageFaults(TCustomEDFplusAnnotationList& List, int32_t AnnotationSignal) {
  if (List.Count() == 0) return {};
  return FindSleepStageFaults(List, AnnotationSignal, List.FirstAnnotationOffset(), List.LastAnnotationEndOffset());
}

int32_t SleepStageTimeDigits(long double Seconds) {
  // Below 1e9 seconds even nine decimals give at most 1e18 units, the cap in SleepStageTimeText,
  // so that cap cuts nothing there.
  if (!std::isfinite(Seconds) || std::fabs(Seconds) >= 1e9L) return 3;
  // Takes the fewest decimals that reproduce the time: 30.0004 rounds to 30.000 with three, which
  // is 0.0004 off, and fits with four. A third of a second never fits and gets nine.
  for (int32_t Digits = 3; Digits < 9; ++Digits) {
    const long double Scale = std::pow(10.0L, static_cast<long double>(Digits));
    if (std::fabs(Seconds - std::round(Seconds * Scale) / Scale) <= 1e-12L) return Digits;
  }
  return 9;
}

std::string SleepStageTimeText(long double Seconds) {
  if (!std::isfinite(Seconds)) return "an unknown time";
  const bool Negative = Seconds < 0;
  const int32_t Digits = SleepStageTimeDigits(Seconds);
  const long double Scale = std::pow(10.0L, static_cast<long double>(Digits));
  // Rounding comes before the split into fields, so a carry runs through: 59.9999999999 becomes 60
  // whole seconds and reads "00:01:00".
  const long double Units = std::round(std::fabs(Seconds) * Scale);
  // Beyond any recording the hours are many digits; the text stays exact to the millisecond.
  const auto PerSecond = static_cast<unsigned long long>(Scale);
  // Converting a floating value beyond the integer's range is undefined, hence the cap before the
  // cast.
  const auto Total = static_cast<unsigned long long>(std::fmin(Units, 1e18L));
  const unsigned long long Whole = Total / PerSecond;
  const unsigned long long Fraction = Total % PerSecond;
  char Buffer[64];
  if (Fraction == 0) {
    std::snprintf(Buffer, sizeof Buffer, "%s%02llu:%02llu:%02llu", Negative ? "-" : "", Whole / 3600, Whole / 60 % 60,
                  Whole % 60);
  } else {
    // The fraction is padded to the chosen width: 30.0004 gives 300004 units of 1/10000 s, so
    // Fraction is 4 and prints as "0004".
    std::snprintf(Buffer, sizeof Buffer, "%s%02llu:%02llu:%02llu.%0*llu", Negative ? "-" : "", Whole / 3600,
                  Whole / 60 % 60, Whole % 60, static_cast<int>(Digits), Fraction);
  }
  return Buffer;
}

std::string SleepStageFaultText(const TSleepStageFaults& Faults, const std::string& FileName) {
  if (Faults.WithoutDuration <= 0) return {};
  const std::string At = SleepStageTimeText(Faults.FirstWithoutDuration);
  if (Faults.WithoutDuration == 1)
    return "A sleep stage in " + FileName + " has no duration, at " + At + " into the recording.";
  return std::to_string(Faults.WithoutDuration) + " sleep stages in " + FileName + " have no duration, the first at " +
         At + " into the recording.";
}

std::string SleepStageOverlapText(const TSleepStageFaults& Faults, const std::string& FileName) {
  if (Faults.Overlapping <= 0) return {};
  const std::string At = SleepStageTimeText(Faults.FirstOverlap);
  // Shared by both wordings and begins in mid-sentence, so the time must stand directly before it.
  const std::string Rule = " into the recording: the later stage counts where they overlap.";
  if (Faults.Overlapping == 1) return "A sleep stage in " + FileName + " overlaps the stage before it, at " + At + Rule;
  return std::to_string(Faults.Overlapping) + " sleep stages in " + FileName +
         " overlap the stage before them, the first at " + At + Rule;
}

}  // namespace quorvel
