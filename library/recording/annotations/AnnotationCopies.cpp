// Checking copies of annotations against a list through an index of its annotations.
#include "recording/annotations/AnnotationCopies.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/annotations/EDFplusAnnotationList.h"

namespace quorvel {

namespace {

// The list's tolerance: equal within max(1e-16, 1e-16 x the smaller magnitude).
bool SameTime(long double A, long double B) {
  return std::fabs(A - B) <= std::max(1e-16L, std::min(std::fabs(A), std::fabs(B)) * 1e-16L);
}

// Every value that SameTime finds equal to X lies within this distance of it.
long double ToleranceAround(long double X) { return std::max(1e-16L, std::fabs(X) * 1e-16L); }

// The annotations seen so far, by signal and text (ASCII letters folded), then by onset,
// then by duration; a lookup visits only the onsets and durations within the tolerance.
class TAnnotationIndex {
 public:
  bool Contains(int32_t Signal, const std::string& Text, long double Onset, long double Duration) const {
    const auto Group = FGroups.find(Key(Signal, Text));
    if (Group == FGroups.end()) return false;
    const TOnsets& Onsets = Group->second;
    const long double Spread = ToleranceAround(Onset);
    for (auto It = Onsets.lower_bound(Onset - Spread); It != Onsets.end() && It->first <= Onset + Spread; ++It) {
      if (!SameTime(It->first, Onset)) continue;
      const TDurations& Durations = It->second;
      const long double Around = ToleranceAround(Duration);
      for (auto D = Durations.lower_bound(Duration - Around); D != Durations.end() && *D <= Duration + Around; ++D)
        if (SameTime(*D, Duration)) return true;
    }
    return false;
  }

  void Add(int32_t Signal, const std::string& Text, long double Onset, long double Duration) {
    FGroups[Key(Signal, Text)][Onset].insert(Duration);
  }

 private:
  using TDurations = std::set<long double>;
  using TOnsets = std::map<long double, TDurations>;

  static std::string Key(int32_t Signal, const std::string& Text) {
    std::string K = std::to_string(Signal);
    K.push_back('\0');
    for (const char C : Text) K.push_back(C >= 'A' && C <= 'Z' ? static_cast<char>(C + 32) : C);
    return K;
  }

  std::unordered_map<std::string, TOnsets> FGroups;
};

// Ends the update bracket also when an addition raises.
class TUpdateBracket {
 public:
  explicit TUpdateBracket(TCustomEDFplusAnnotationList& List) : FList(List) { FList.BeginUpdate(); }
  ~TUpdateBracket() { FList.EndUpdate(); }
  TUpdateBracket(const TUpdateBracket&) = delete;
  TUpdateBracket& operator=(const TUpdateBracket&) = delete;

 private:
  TCustomEDFplusAnnotationList& FList;
};

}  // namespace

int32_t AddAnnotationCopies(TCustomEDFplusAnnotationList& List, const std::vector<const TEDFPlusAnnotation*>& Sources,
                            long double Shift, const TAnnotationCopyProgress& Progress) {
  // How often Progress is asked: often enough for a window that answers every 50 ms.
  constexpr size_t AskEvery = 256;
  TAnnotationIndex Index;
  for (int32_t I = 0, Count = List.Count(); I < Count; ++I) {
    const TEDFPlusAnnotation* A = List.Items(I);
    if (A != nullptr) Index.Add(A->AnnotationSignal(), A->Text(), A->Onset(), A->Duration());
  }
  const auto Total = static_cast<int64_t>(Sources.size());
  std::vector<const TEDFPlusAnnotation*> Copies;
  for (size_t I = 0; I < Sources.size(); ++I) {
    if (Progress && I % AskEvery == 0 && !Progress(static_cast<int64_t>(I), Total)) return -1;
    const TEDFPlusAnnotation* A = Sources[I];
    if (A == nullptr) continue;
    const long double Onset = A->Onset() + Shift;
    if (Index.Contains(A->AnnotationSignal(), A->Text(), Onset, A->Duration())) continue;
    Index.Add(A->AnnotationSignal(), A->Text(), Onset, A->Duration());
    Copies.push_back(A);
  }
  if (Progress && !Progress(Total, Total)) return -1;
  int32_t Added = 0;
  const TUpdateBracket Bracket(List);
  for (const TEDFPlusAnnotation* A : Copies)
    if (List.AddCopy(*A, Shift) >= 0) ++Added;
  return Added;
}

}  // namespace quorvel
