// Copies of annotations added to a list without repeating any: how annotations of another
// recording are imported into a scoring file.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace quorvel {

class TCustomEDFplusAnnotationList;
class TEDFPlusAnnotation;

// Done of Total copies checked; answering false stops the copying.
using TAnnotationCopyProgress = std::function<bool(int64_t Done, int64_t Total)>;

// Adds to List a copy of each of Sources moved by Shift seconds, in their order, leaving
// out a copy equal to an annotation of List or to an earlier copy: the same onset and the
// same duration within the list's tolerance, the same annotation signal and the same text
// but for ASCII letter case (the rule of IndexOfEqual). A copy that the list refuses (no
// data record holds its time, a text or time a TAL cannot hold) is left out as well. All
// copies are checked first, asking Progress now and then; when it answers false nothing is
// added and the result is -1. Then they are added inside one update bracket, so the list
// sorts once. The cost grows with List and Sources together (by a logarithm at most), not
// with their product. Returns the number added.
int32_t AddAnnotationCopies(TCustomEDFplusAnnotationList& List, const std::vector<const TEDFPlusAnnotation*>& Sources,
                            long double Shift, const TAnnotationCopyProgress& Progress = {});

}  // namespace quorvel
