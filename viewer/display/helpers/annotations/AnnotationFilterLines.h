// The lines of the annotations window: the annotations of the open recordings that a set
// of annotation filters selects (or all of them), each with the filter that selected it,
// in time order and each annotation once.
//
// Lines point at annotations they do not own: whoever keeps them empties them before a file
// of the list goes (and rebuilds them after annotations changed).
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "viewer/display/helpers/annotations/AnnotationsSignalProperties.h"

namespace quorvel {

class TCustomEDFFilesList;
class TCustomBaseEDFFile;
class TEDFPlusAnnotation;

// The filter index of an annotation that filters of different colours selected.
inline constexpr int32_t MixedFilterIndex = INT32_MIN + 1;

struct TAnnotationAndFilterCombi {
  // The recording's annotation (not owned).
  TEDFPlusAnnotation* Annotation = nullptr;
  // The filter that selected it; -1 listed without a filter; MixedFilterIndex.
  int32_t FilterIndex = -1;
  // The file that holds it and the onset in seconds from the start of the files list (the
  // sort key of lines of several recordings).
  TCustomBaseEDFFile* File = nullptr;
  long double Time = 0;
};

using TAnnotationFilterList = std::vector<std::unique_ptr<TAnnotationsSignalProperties>>;

// Builds Lines over the EDF+ files of Files. With Filtered, the annotations that each filter
// selects, in filter order (a filter whose expression does not compile selects nothing);
// otherwise every annotation with FilterIndex -1. Then sorted by onset (equal onsets by
// filter index) and each annotation kept once: of two lines of one annotation with one
// filter index, or filters of equal bar and text colours, the later goes; a line of -1
// gives way to a filtered one; filters of different colours leave one "mixed" line, which
// absorbs any further line of that annotation. The annotation lists are read under their
// lock, so that a background loader may run meanwhile.
void BuildAnnotationLines(TCustomEDFFilesList* Files, const TAnnotationFilterList& Filters, bool Filtered,
                          std::vector<TAnnotationAndFilterCombi>& Lines);
// The sorting and merging step of BuildAnnotationLines (Filters give the colours of the
// filter indices in Lines).
void MergeAnnotationLines(const TAnnotationFilterList& Filters, std::vector<TAnnotationAndFilterCombi>& Lines);

}  // namespace quorvel
