// The way every other part of the program walks annotations: a time window in seconds
// from the list start, an optional annotation signal and a text pattern with an
// include or exclude polarity, then First and Next. Also the two pattern operations
// that test for and delete matching annotations.
#pragma once

#include "recording/annotations/EDFplusAnnotationList.h"

#include "foundation/RegExprAnd.h"

#include <cstdint>
#include <limits>
#include <string>

namespace quorvel {

// Walks the annotations of one list, in list order, that overlap [StartTime, EndTime]
// (seconds from the list start), belong to the annotation signal (-1: any) and whose
// text matches the pattern with the Include polarity (an empty pattern matches every
// text). A NaN StartTime leaves the window open toward the beginning; with a NaN
// EndTime nothing matches. Belongs to the GUI thread.
class TEDFplusAnnotationListIterator {
 public:
  // No list, every signal, Include and StripTag on, no pattern, StartTime and EndTime 0.
  TEDFplusAnnotationListIterator() = default;
  TEDFplusAnnotationListIterator(const TEDFplusAnnotationListIterator&) = delete;
  TEDFplusAnnotationListIterator& operator=(const TEDFplusAnnotationListIterator&) = delete;

  // Copies every setting, the position included.
  void Assign(const TEDFplusAnnotationListIterator& Source);

  // Each setter forgets the position when the value changes.
  TEDFplusAnnotationListIterator& SetList(TCustomEDFplusAnnotationList* List);
  TCustomEDFplusAnnotationList* List() const { return FList; }
  // Raises ERegularExpressionError for an expression that PCRE rejects.
  void SetFilter(const std::string& Pattern);
  const std::string& GetFilter() const { return FFilter; }
  void SetAnnotationSignal(int32_t Signal);
  int32_t AnnotationSignal() const { return FAnnotationSignal; }
  void SetStartTime(long double Seconds);
  long double StartTime() const { return FStartTime; }
  void SetEndTime(long double Seconds);
  long double EndTime() const { return FEndTime; }
  // Matching texts (true) or the texts that do not match (false).
  bool Include() const { return FInclude; }
  void SetInclude(bool Value) { FInclude = Value; }
  // Match the text without its "@@" tag (unless the pattern itself mentions "@@").
  bool StripTag() const { return FStripTag; }
  void SetStripTag(bool Value) { FStripTag = Value; }

  // Moves to the first or the next annotation that matches; false (and Current
  // nullptr) when there is none.
  bool First();
  bool Next();
  TEDFPlusAnnotation* Current() const { return FCurrent; }

 private:
  void ApplyFilter(const std::string& Pattern);
  bool Seek(TEDFPlusAnnotation* Candidate);
  bool EndsBeforeStart(const TEDFPlusAnnotation& A) const;
  bool StartsAfterEnd(const TEDFPlusAnnotation& A) const;
  bool Matches(const TEDFPlusAnnotation& A) const;

  int32_t FAnnotationSignal = -1;
  TCustomEDFplusAnnotationList* FList = nullptr;
  TRegExprAnd FPattern;
  std::string FFilter;
  bool FInclude = true;
  bool FStripTag = true;
  TEDFPlusAnnotation* FCurrent = nullptr;
  long double FEndTime = 0;
  long double FStartTime = 0;
};

// Whether the list holds an annotation that the pattern selects with the polarity, in
// [From, To] (seconds from the list start; NaN: from the first annotation, to the
// latest annotation end).
bool AnnotationsExist(TCustomEDFplusAnnotationList& List, const std::string& Pattern, bool Include,
                      long double From = std::numeric_limits<long double>::quiet_NaN(),
                      long double To = std::numeric_limits<long double>::quiet_NaN());
// Deletes every such annotation; true when any was deleted.
bool DeleteAnnotations(TCustomEDFplusAnnotationList& List, const std::string& Pattern, bool Include,
                       long double From = std::numeric_limits<long double>::quiet_NaN(),
                       long double To = std::numeric_limits<long double>::quiet_NaN());

}  // namespace quorvel
