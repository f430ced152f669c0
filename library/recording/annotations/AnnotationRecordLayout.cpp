// The layout of annotations over the data records of an EDF+ file written anew.
#include "recording/annotations/AnnotationRecordLayout.h"

#include <algorithm>
#include <cstddef>

#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/annotations/TALCodec.h"

namespace quorvel {

namespace {

// More bytes than any record of an EDF file may hold (its samples per record are counted in 8 characters, and a
// record is at most 2 GiB).
constexpr int64_t MaxSignalBytes = int64_t{1} << 30;

// The bytes of a record that its TALs may fill when the annotation signal holds Bytes.
int64_t Budget(int64_t Bytes, int32_t ReservePercent) { return Bytes * (100 - ReservePercent) / 100; }

// The smallest even number of bytes whose budget holds Needed.
int64_t BytesForBudget(int64_t Needed, int32_t ReservePercent) {
  const int64_t Share = 100 - ReservePercent;
  int64_t Bytes = (Needed * 100 + Share - 1) / Share;
  while (Budget(Bytes, ReservePercent) < Needed) ++Bytes;
  return Bytes + (Bytes % 2);
}

// Records of duration 0: one record after the other, in list order.
void LayOutOneAfterTheOther(const TAnnotationRecordShape& Shape, const std::vector<TAnnotationPlace>& Annotations,
                            TAnnotationRecordLayout& Layout) {
  const size_t Signals = Shape.SignalBytes.size();
  const long double First = Shape.RecordOnsets.empty() ? 0 : Shape.RecordOnsets.front();
  // Every record must take any one TAL whole, after the longest time-keeping TAL a record may get.
  int64_t TimeKeeping = TimeKeepingTALBytes(First);
  std::vector<int64_t> Longest(Signals, 0);
  for (const TAnnotationPlace& A : Annotations) {
    Longest[static_cast<size_t>(A.Signal)] = std::max<int64_t>(Longest[static_cast<size_t>(A.Signal)], A.Bytes);
    if (!Shape.Continuous) TimeKeeping = std::max<int64_t>(TimeKeeping, TimeKeepingTALBytes(A.Onset));
  }
  std::vector<int64_t> Budgets(Signals);
  Layout.SignalBytes.resize(Signals);
  for (size_t K = 0; K < Signals; ++K) {
    const int64_t Needed = Longest[K] + (K == 0 ? TimeKeeping : 0);
    const int64_t Bytes = std::max<int64_t>(Shape.SignalBytes[K], BytesForBudget(Needed, Shape.ReservePercent));
    Layout.SignalBytes[K] = static_cast<int32_t>(Bytes);
    Budgets[K] = Budget(Bytes, Shape.ReservePercent);
  }
  Layout.RecordOnsets.assign(1, First);
  std::vector<int64_t> Used(Signals, 0);
  if (Signals > 0) Used[0] = TimeKeepingTALBytes(First);
  Layout.Records.resize(Annotations.size());
  for (size_t I = 0; I < Annotations.size(); ++I) {
    const TAnnotationPlace& A = Annotations[I];
    const auto K = static_cast<size_t>(A.Signal);
    if (Used[K] + A.Bytes > Budgets[K]) {
      // A new record: where record 0 starts in an EDF+C file, at this annotation in an EDF+D file (never before the
      // record ahead of it).
      const long double Onset = Shape.Continuous ? First : std::max(Layout.RecordOnsets.back(), A.Onset);
      Layout.RecordOnsets.push_back(Onset);
      std::fill(Used.begin(), Used.end(), 0);
      Used[0] = TimeKeepingTALBytes(Onset);
    }
    Used[K] += A.Bytes;
    Layout.Records[I] = static_cast<int32_t>(Layout.RecordOnsets.size() - 1);
  }
}

// Records with a duration: an annotation signal's annotations filled into the records from the last one back, each
// record taking the latest annotations that may lie in it while they fit its budget. Own[i] is the record of
// annotation Items[i]'s onset; Taken[r] the bytes record r gives its time-keeping TAL on this signal. False when some
// are left over.
bool FillFromTheEnd(const TAnnotationRecordShape& Shape, const std::vector<TAnnotationPlace>& Annotations,
                    const std::vector<size_t>& Items, const std::vector<int32_t>& Own,
                    const std::vector<int64_t>& Taken, int64_t Bytes, std::vector<int32_t>& Records) {
  const int64_t Room = Budget(Bytes, Shape.ReservePercent);
  size_t Left = Items.size();
  for (auto R = static_cast<int32_t>(Shape.RecordOnsets.size()) - 1; R >= 0 && Left > 0; --R) {
    int64_t Used = Taken[static_cast<size_t>(R)];
    while (Left > 0 && Own[Left - 1] >= R && Used + Annotations[Items[Left - 1]].Bytes <= Room) {
      Used += Annotations[Items[Left - 1]].Bytes;
      Records[Items[Left - 1]] = R;
      --Left;
    }
  }
  return Left == 0;
}

}  // namespace

int32_t TimeKeepingTALBytes(long double Onset) { return static_cast<int32_t>(FormatTALOnset(Onset, 15).size()) + 3; }

int32_t AnnotationTALBytes(const TEDFPlusAnnotation& Annotation) {
  return static_cast<int32_t>(FormatTAL(Annotation.Onset(), Annotation.Duration(), Annotation.Text()).size()) + 1;
}

bool LayOutAnnotationRecords(const TAnnotationRecordShape& Shape, const std::vector<TAnnotationPlace>& Annotations,
                             TAnnotationRecordLayout& Layout, std::string& Error) {
  Layout = TAnnotationRecordLayout();
  if (Shape.RecordDuration <= 0) {
    LayOutOneAfterTheOther(Shape, Annotations, Layout);
    return true;
  }
  const std::vector<long double>& Onsets = Shape.RecordOnsets;
  if (Onsets.empty()) {
    if (Annotations.empty()) {
      Layout.SignalBytes = Shape.SignalBytes;
      return true;
    }
    Error = "the file has no data record to hold its annotations";
    return false;
  }
  Layout.RecordOnsets = Onsets;
  Layout.SignalBytes = Shape.SignalBytes;
  Layout.Records.assign(Annotations.size(), 0);
  for (size_t K = 0; K < Shape.SignalBytes.size(); ++K) {
    std::vector<size_t> Items;
    std::vector<int32_t> Own;
    int64_t Longest = 0;
    for (size_t I = 0; I < Annotations.size(); ++I) {
      if (Annotations[I].Signal != static_cast<int32_t>(K)) continue;
      Items.push_back(I);
      // The last record starting at or before the onset; the first record for an earlier onset.
      const auto After = std::upper_bound(Onsets.begin(), Onsets.end(), Annotations[I].Onset);
      Own.push_back(After == Onsets.begin() ? 0 : static_cast<int32_t>(After - Onsets.begin()) - 1);
      Longest = std::max<int64_t>(Longest, Annotations[I].Bytes);
    }
    // Filling from the end takes the annotations in the order of their own records (the list's order, unless onsets
    // that are not numbers disturb it): the first record can then take all that are left, once it is large enough.
    if (!std::is_sorted(Own.begin(), Own.end())) {
      std::vector<size_t> Order(Items.size());
      for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
      std::stable_sort(Order.begin(), Order.end(), [&](size_t A, size_t B) { return Own[A] < Own[B]; });
      std::vector<size_t> SortedItems(Items.size());
      std::vector<int32_t> SortedOwn(Items.size());
      for (size_t I = 0; I < Order.size(); ++I) {
        SortedItems[I] = Items[Order[I]];
        SortedOwn[I] = Own[Order[I]];
      }
      Items.swap(SortedItems);
      Own.swap(SortedOwn);
    }
    // The time-keeping TALs lie on the first signal.
    std::vector<int64_t> Taken(Onsets.size(), 0);
    int64_t TimeKeeping = 0;
    if (K == 0) {
      for (size_t R = 0; R < Onsets.size(); ++R) {
        Taken[R] = TimeKeepingTALBytes(Onsets[R]);
        TimeKeeping = std::max(TimeKeeping, Taken[R]);
      }
    }
    // The records keep their annotation bytes when they hold them so, else grow until they do.
    int64_t Bytes = Shape.SignalBytes[K];
    if (!FillFromTheEnd(Shape, Annotations, Items, Own, Taken, Bytes, Layout.Records)) {
      // At least enough for the longest TAL beside any record's time-keeping TAL. Larger records never hold less,
      // so the fewest bytes that hold them all are found by halving: first a size that is too small and one that
      // holds them, then the least in between.
      Bytes = std::max(Bytes + 2, BytesForBudget(Longest + TimeKeeping, Shape.ReservePercent));
      int64_t Short = Bytes - 2;
      while (!FillFromTheEnd(Shape, Annotations, Items, Own, Taken, Bytes, Layout.Records)) {
        if (Bytes > MaxSignalBytes) {
          Error = "the annotations need more than " + std::to_string(MaxSignalBytes) + " bytes in a data record";
          return false;
        }
        Short = Bytes;
        Bytes *= 2;
      }
      while (Bytes - Short > 2) {
        int64_t Middle = Short + (Bytes - Short) / 2;
        Middle += Middle % 2;
        if (FillFromTheEnd(Shape, Annotations, Items, Own, Taken, Middle, Layout.Records))
          Bytes = Middle;
        else
          Short = Middle;
      }
      // The layout of the size chosen (the last fill may have been of a size too small).
      FillFromTheEnd(Shape, Annotations, Items, Own, Taken, Bytes, Layout.Records);
    }
    // Every annotation in its own record, where readers look for it first and the checker wants it, while that takes
    // at most OwnRecordsWithin times the bytes of the layout that spreads them back: records crowded beyond that (many
    // events within one record) keep the spread layout, so that the file stays bounded.
    std::vector<int64_t> OwnBytes = Taken;
    for (size_t I = 0; I < Items.size(); ++I) OwnBytes[static_cast<size_t>(Own[I])] += Annotations[Items[I]].Bytes;
    int64_t OwnRecords = Shape.SignalBytes[K];
    for (const int64_t Needed : OwnBytes) {
      if (Budget(OwnRecords, Shape.ReservePercent) < Needed)
        OwnRecords = std::max(OwnRecords, BytesForBudget(Needed, Shape.ReservePercent));
    }
    if (OwnRecords <= Shape.OwnRecordsWithin * Bytes) {
      Bytes = OwnRecords;
      for (size_t I = 0; I < Items.size(); ++I) Layout.Records[Items[I]] = Own[I];
    }
    Layout.SignalBytes[K] = static_cast<int32_t>(Bytes);
  }
  return true;
}

}  // namespace quorvel
