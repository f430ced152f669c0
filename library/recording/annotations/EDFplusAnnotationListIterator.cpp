// The annotation iterator: window, signal and pattern tests around the list's cursor
// operations, and the pattern operations built on it.
#include "recording/annotations/EDFplusAnnotationListIterator.h"

#include "recording/annotations/SleepStage.h"

#include "foundation/NumericHelpers.h"

#include <cmath>
#include <optional>
#include <vector>

namespace quorvel {

namespace {

// Times compared for change: the extended tolerance, NaN equal to NaN.
bool SameTime(long double A, long double B) {
  // NaN equals nothing in an ordinary comparison, so it is settled first: setting an open bound to
  // NaN again keeps the position.
  if (std::isnan(A) || std::isnan(B)) return std::isnan(A) && std::isnan(B);
  return CompareFloatEps(A, B, 0) == 0;
}

}  // namespace

void TEDFplusAnnotationListIterator::Assign(const TEDFplusAnnotationListIterator& Source) {
  if (&Source == this) return;
  FAnnotationSignal = Source.FAnnotationSignal;
  FList = Source.FList;
  // The pattern is set again from its text. The fields are then written directly, because the
  // setters would drop the position that is copied last.
  ApplyFilter(Source.FFilter);
  FInclude = Source.FInclude;
  FStripTag = Source.FStripTag;
  FEndTime = Source.FEndTime;
  FStartTime = Source.FStartTime;
  FCurrent = Source.FCurrent;
}

TEDFplusAnnotationListIterator& TEDFplusAnnotationListIterator::SetList(TCustomEDFplusAnnotationList* List) {
  // The position points to an annotation of the old list, so it cannot outlive a change of list.
  if (List != FList) {
    FList = List;
    FCurrent = nullptr;
  }
  return *this;
}

void TEDFplusAnnotationListIterator::SetFilter(const std::string& Pattern) {
  if (Pattern == FFilter) return;
  // Cleared before the pattern is tried, so a rejected pattern leaves no position either.
  FCurrent = nullptr;
  ApplyFilter(Pattern);
}

void TEDFplusAnnotationListIterator::ApplyFilter(const std::string& Pattern) {
  try {
    FPattern.SetPattern(Pattern);
    // Stored only once the pattern is accepted. Matches reads an empty FFilter as "no filter", so
    // text and pattern must change together.
    FFilter = Pattern;
  } catch (...) {
    // A rejected pattern leaves the iterator without a filter.
    FFilter.clear();
    FPattern.SetPattern(std::string());
    throw;
  }
}

void TEDFplusAnnotationListIterator::SetAnnotationSignal(int32_t Signal) {
  if (Signal == FAnnotationSignal) return;
  FAnnotationSignal = Signal;
  FCurrent = nullptr;
}

void TEDFplusAnnotationListIterator::SetStartTime(long double Seconds) {
  if (SameTime(Seconds, FStartTime)) return;
  FStartTime = Seconds;
  FCurrent = nullptr;
}

void TEDFplusAnnotationListIterator::SetEndTime(long double Seconds) {
  if (SameTime(Seconds, FEndTime)) return;
  FEndTime = Seconds;
  FCurrent = nullptr;
}

bool TEDFplusAnnotationListIterator::EndsBeforeStart(const TEDFPlusAnnotation& A) const {
  if (std::isnan(FStartTime)) return false;
  // An annotation that reaches into the window counts as inside. With a start of 10, onset 4 and
  // duration 3 end at 7 and lie before it; duration 6 ends at 10 and does not.
  return CompareFloatEps(A.Onset(), FStartTime, 0) < 0 && CompareFloatEps(A.Onset() + A.Duration(), FStartTime, 0) < 0;
}

bool TEDFplusAnnotationListIterator::StartsAfterEnd(const TEDFPlusAnnotation& A) const {
  // True for a NaN end makes Matches refuse everything and lets Seek stop at once instead of
  // walking the list.
  if (std::isnan(FEndTime)) return true;
  return CompareFloatEps(A.Onset(), FEndTime, 0) > 0;
}

bool TEDFplusAnnotationListIterator::Matches(const TEDFPlusAnnotation& A) const {
  if (EndsBeforeStart(A) || StartsAfterEnd(A)) return false;
  if (FAnnotationSignal != -1 && A.AnnotationSignal() != FAnnotationSignal) return false;
  if (FFilter.empty()) return true;
  // A text the pattern cannot be matched against is selected by neither polarity.
  const std::optional<bool> Matched = AnnotationFilterTest(FPattern, A.Text(), FStripTag);
  return Matched.has_value() && *Matched == FInclude;
}

// Takes the first match at or after Candidate, which must not be null. With a window of 10 to 20,
// an annotation from 4 to 6 is skipped, one from 8 to 13 is taken, and an onset of 25 ends the
// walk.
bool TEDFplusAnnotationListIterator::Seek(TEDFPlusAnnotation* Candidate) {
  FCurrent = nullptr;
  while (EndsBeforeStart(*Candidate)) {
    if (!FList->NextItem(Candidate)) return false;
  }
  for (;;) {
    if (Matches(*Candidate)) {
      FCurrent = Candidate;
      return true;
    }
    // The list is in onset order, so nothing after an annotation that starts past the end can
    // match. Testing this first also spares a file list from reading further records.
    if (StartsAfterEnd(*Candidate) || !FList->NextItem(Candidate)) return false;
  }
}

bool TEDFplusAnnotationListIterator::First() {
  FCurrent = nullptr;
  TEDFPlusAnnotation* Candidate = nullptr;
  // FirstItemFrom may give an annotation that still ends before the window; Seek passes over
  // those.
  if (FList == nullptr || !FList->FirstItemFrom(Candidate, FStartTime)) return false;
  return Seek(Candidate);
}

bool TEDFplusAnnotationListIterator::Next() {
  TEDFPlusAnnotation* Candidate = FCurrent;
  // Once the walk has run out, Next keeps returning false until First is called again.
  FCurrent = nullptr;
  if (FList == nullptr || Candidate == nullptr || !FList->NextItem(Candidate)) return false;
  return Seek(Candidate);
}

namespace {

void SetWholeListWindow(TEDFplusAnnotationListIterator& It, TCustomEDFplusAnnotationList& List, long double From,
                        long double To) {
  It.SetList(&List);
  It.SetStartTime(std::isnan(From) ? List.FirstAnnotationOffset() : From);
  // A NaN end would match nothing, so it is replaced by the latest annotation end, which makes the
  // list read every record.
  It.SetEndTime(std::isnan(To) ? List.LastAnnotationEndOffset() : To);
}

}  // namespace

bool AnnotationsExist(TCustomEDFplusAnnotationList& List, const std::string& Pattern, bool Include, long double From,
                      long double To) {
  TEDFplusAnnotationListIterator It;
  SetWholeListWindow(It, List, From, To);
  It.SetFilter(Pattern);
  It.SetInclude(Include);
  return It.First();
}

bool DeleteAnnotations(TCustomEDFplusAnnotationList& List, const std::string& Pattern, bool Include, long double From,
                       long double To) {
  TEDFplusAnnotationListIterator It;
  SetWholeListWindow(It, List, From, To);
  It.SetFilter(Pattern);
  It.SetInclude(Include);
  bool Deleted = false;
  for (bool Ok = It.First(); Ok;) {
    TEDFPlusAnnotation* Doomed = It.Current();
    // The iterator steps on before the removal, because Remove frees the annotation and NextItem
    // needs it to find the one after.
    Ok = It.Next();
    if (List.Remove(Doomed) >= 0) Deleted = true;
  }
  return Deleted;
}

}  // namespace quorvel
