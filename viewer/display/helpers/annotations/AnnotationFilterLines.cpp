// Collecting, sorting and merging the lines of the annotations window.
#include "viewer/display/helpers/annotations/AnnotationFilterLines.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "foundation/DynamicArray.h"
#include "foundation/RegExprAnd.h"
#include "recording/annotations/SleepStage.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFilesList.h"
#include "recording/signals/CombinationDefinition.h"

namespace quorvel {

namespace {

// Seconds from the start of the files list to the start of File's annotation list.
long double ListOffset(TCustomEDFFilesList& Files, TCustomEDFPlusFile& File) {
  // Without a start time on either side the offset is 0, so the onsets of that file count as if it
  // began with the files list. Otherwise a list that starts 3600 s after the files list turns an
  // onset of 30 into a Time of 3630.
  const IHPDateTime Start = Files.GetStartTime();
  const IHPDateTime& ListStart = File.Annotations().StartDateTime();
  return Start && ListStart ? ListStart->SecondsSince(Start) : 0;
}

// Appends the annotations of File in annotation signal Signal (-1: all) that Pattern selects
// (none: all) with FilterIndex.
void Collect(TCustomEDFFilesList& Files, TCustomEDFPlusFile& File, int32_t Signal, const TRegExprAnd* Pattern,
             int32_t FilterIndex, std::vector<TAnnotationAndFilterCombi>& Lines) {
  TEDFplusAnnotationList& List = File.Annotations();
  const long double Offset = ListOffset(Files, File);
  // Taken before Count is read and held to the end of the loop, so that the count and the items
  // belong to the same state of the list.
  const std::lock_guard<std::recursive_mutex> Lock(List.AnnotationsLock());
  const int32_t Count = List.Count();
  for (int32_t I = 0; I < Count; ++I) {
    TEDFPlusAnnotation* A = List.Items(I);
    if (!A || (Signal >= 0 && A->AnnotationSignal() != Signal)) continue;
    if (Pattern && !AnnotationFilterSelects(*Pattern, A->Text())) continue;
    Lines.push_back({A, FilterIndex, &File, Offset + A->Onset()});
  }
}

void CollectFilter(TCustomEDFFilesList& Files, const TAnnotationsSignalProperties& Filter, int32_t FilterIndex,
                   std::vector<TAnnotationAndFilterCombi>& Lines) {
  // Stays without a pattern when the filter text is empty; Collect then gets nullptr in its place
  // and tests no text.
  TRegExprAnd Pattern;
  if (!Filter.Filter.empty()) {
    try {
      Pattern.SetPattern(Filter.Filter);
    } catch (const ERegularExpressionError&) {
      return;  // a filter that does not compile selects nothing
    }
  }
  TDynIntegerArrayArray Weights;
  // Weights is indexed by file, then by signal within the file. A definition that cannot be parsed
  // adds no lines, like a filter that does not compile.
  if (!ParseCombinationDefinition(Filter.Definition, &Files, Weights)) return;
  for (size_t F = 0; F < Weights.size() && static_cast<int32_t>(F) < Files.Count(); ++F) {
    auto* File = dynamic_cast<TCustomEDFPlusFile*>(Files.Files(static_cast<int32_t>(F)));
    if (!File) continue;
    for (size_t S = 0; S < Weights[F].size(); ++S) {
      // The weight serves as a yes or no here: any value but 0 selects the signal, whatever its
      // size or sign.
      if (Weights[F][S] == 0) continue;
      const int32_t Signal = File->AnnotationSignalNumber(static_cast<int32_t>(S));
      // Must be tested before Collect, which takes a negative Signal as "all annotation signals"
      // and would list the whole file.
      if (Signal < 0) continue;
      Collect(Files, *File, Signal, Filter.Filter.empty() ? nullptr : &Pattern, FilterIndex, Lines);
    }
  }
}

// An index outside Filters has no colours to compare and counts as different, so the caller marks
// such a line as mixed.
bool SameColours(const TAnnotationFilterList& Filters, int32_t A, int32_t B) {
  const auto N = static_cast<int32_t>(Filters.size());
  if (A < 0 || B < 0 || A >= N || B >= N) return false;
  const auto& FA = *Filters[static_cast<size_t>(A)];
  const auto& FB = *Filters[static_cast<size_t>(B)];
  return FA.BarColor == FB.BarColor && FA.TextColor == FB.TextColor;
}

}  // namespace

void BuildAnnotationLines(TCustomEDFFilesList* Files, const TAnnotationFilterList& Filters, bool Filtered,
                          std::vector<TAnnotationAndFilterCombi>& Lines) {
  // Emptied before the null test, so that a call without files leaves no lines of an earlier list
  // behind.
  Lines.clear();
  if (!Files) return;
  if (Filtered) {
    // A filter's position in Filters becomes the FilterIndex of its lines, so the merge below must
    // look up colours in the same list.
    for (size_t I = 0; I < Filters.size(); ++I) CollectFilter(*Files, *Filters[I], static_cast<int32_t>(I), Lines);
  } else {
    for (int32_t F = 0; F < Files->Count(); ++F) {
      if (auto* File = dynamic_cast<TCustomEDFPlusFile*>(Files->Files(F)))
        Collect(*Files, *File, -1, nullptr, -1, Lines);
    }
  }
  MergeAnnotationLines(Filters, Lines);
}

void MergeAnnotationLines(const TAnnotationFilterList& Filters, std::vector<TAnnotationAndFilterCombi>& Lines) {
  // Since -1 sorts before the real indices, an unfiltered line comes ahead of the filtered lines
  // of its annotation at the same time. The stable sort leaves lines that tie on both keys in the
  // order they were collected.
  std::stable_sort(Lines.begin(), Lines.end(),
                   [](const TAnnotationAndFilterCombi& A, const TAnnotationAndFilterCombi& B) {
                     return A.Time < B.Time || (A.Time == B.Time && A.FilterIndex < B.FilterIndex);
                   });

  // Each annotation once: later lines merge into the line kept first.
  std::unordered_map<const TEDFPlusAnnotation*, size_t> Kept;
  Kept.reserve(Lines.size());
  std::vector<bool> Drop(Lines.size(), false);
  for (size_t I = 0; I < Lines.size(); ++I) {
    // Kept holds positions in Lines, which stay right because this loop only marks lines in Drop
    // and moves none.
    const auto [It, New] = Kept.try_emplace(Lines[I].Annotation, I);
    if (New) continue;
    TAnnotationAndFilterCombi& K = Lines[It->second];
    const int32_t L = Lines[I].FilterIndex;
    Drop[I] = true;
    // Nothing to change: same filter, already mixed, or the later line names no filter. For one
    // annotation with the indices -1, 2 and 3, the kept line first takes over 2, then turns to
    // MixedFilterIndex if filters 2 and 3 differ in colour, and else stays at 2.
    if (K.FilterIndex == L || K.FilterIndex == MixedFilterIndex || L == -1) continue;
    if (K.FilterIndex == -1) {
      K.FilterIndex = L;
    } else if (!SameColours(Filters, K.FilterIndex, L)) {
      K.FilterIndex = MixedFilterIndex;
    }
  }
  size_t Out = 0;
  for (size_t I = 0; I < Lines.size(); ++I)
    if (!Drop[I]) Lines[Out++] = Lines[I];
  Lines.resize(Out);
}

}  // namespace quorvel
