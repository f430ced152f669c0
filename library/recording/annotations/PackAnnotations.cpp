// The packing of annotations into the data records of annotation-only files.
#include "recording/annotations/PackAnnotations.h"

#include "recording/edf/EDFplusFile.h"
#include "recording/annotations/TALCodec.h"

#include <utility>
#include <vector>

namespace quorvel {

void PackAnnotationsIntoRecords(TCustomEDFPlusFile& File, int32_t /*AnnotationSignal*/, int32_t RecordBytes,
                                int32_t ReservePercent) {
  // Only files with a single annotation signal and records of zero duration can be packed.
  if (File.AnnotationSignals().size() != 1 || File.FileInfo().RecordDuration() != 0) {
    throw EProgram("Function not implemented (yet)");
  }
  TEDFplusAnnotationList& List = File.Annotations();
  const bool Continuous = File.FileInfo().GetContinuous();
  const long double Start = File.FileInfo().SubsecondStart();
  // The product is formed in 64 bits. 1000 bytes with 10 percent reserved give a budget of 900.
  const int64_t Budget = static_cast<int64_t>(RecordBytes) * (100 - ReservePercent) / 100;
  int32_t Record = 0;
  int64_t Sum = 0;
  std::vector<std::pair<const TEDFPlusAnnotation*, int32_t>> Packed;
  TEDFPlusAnnotation* A = nullptr;
  List.PushCursor();
  try {
    for (bool Ok = List.FirstItem(A); Ok; Ok = List.NextItem(A)) {
      const int64_t Length = static_cast<int64_t>(FormatTAL(A->Onset(), A->Duration(), A->Text()).size());
      Sum += Length;
      // A record stays below the budget unless one TAL alone reaches it. With 900, lengths 400,
      // 400 and 100 put the third into a new record, whose sum restarts at 100.
      if (Sum >= Budget) {
        ++Record;
        List.SetBlockOnset(Record, Continuous ? Start : A->Onset());
        Sum = Length;
      }
      Packed.emplace_back(A, Record);
    }
  } catch (...) {
    List.PopCursor();
    throw;
  }
  List.PopCursor();
  if (!Continuous) {
    // Each new block starts at the onset of its first annotation, so the onsets alone decide the
    // records.
    List.ReassignDataRecords();
    return;
  }
  // Here the new blocks share one onset, so time cannot tell them apart and the records noted
  // during the walk are used.
  for (const auto& [Annotation, Into] : Packed) List.MoveToRecord(Annotation, Into);
}

}  // namespace quorvel
