// Spreading the annotations of an annotation-only EDF+ file (one annotation signal, data
// records of duration 0) over data records, so that each record's TALs fit its bytes.
#pragma once

#include <cstdint>

namespace quorvel {

class TCustomEDFPlusFile;

// Walks the annotations in list order, adding up the lengths of their TALs; whenever the
// sum reaches (100 - ReservePercent) % of RecordBytes, the next data record starts with
// the annotation at hand. In an EDF+D file that record starts at the annotation's onset
// and every annotation then belongs to the record of its onset. An EDF+C file keeps its
// time line (records of duration 0 all start where record 0 does, as other readers
// demand), so every annotation stays in the record it was packed into. Any file other
// than one with exactly one annotation signal and record duration 0 raises EProgram
// "Function not implemented (yet)".
void PackAnnotationsIntoRecords(TCustomEDFPlusFile& File, int32_t AnnotationSignal, int32_t RecordBytes,
                                int32_t ReservePercent);

}  // namespace quorvel
