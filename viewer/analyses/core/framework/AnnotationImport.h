// Turning detected events into annotations of a recording's list, all or nothing: the new annotations are
// built first, then the old ones are removed and the new ones added inside one update; when anything fails
// the list is put back as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

class TCustomEDFplusAnnotationList;
class TCustomEDFSignalAnalysis;

struct TAnalysisAnnotation {
  std::string Text;
  long double Duration = 0;
  long double Onset = 0;  // seconds from the list start
};

// The annotations of the analysis' events, Offset seconds later: the event text when the code is negative,
// else the code's standard text; "@@" and the input's label appended when the event names an input.
std::vector<TAnalysisAnnotation> AnnotationsOfEvents(const TCustomEDFSignalAnalysis& Analysis, long double Offset);

// The names of the analysis-result documents (such as a histogram) that Annotations hold, each once.
std::vector<std::string> AnalysisResultNames(const std::vector<TAnalysisAnnotation>& Annotations);

// Deletes every annotation of List whose text is an analysis-result document named as one of Names: a list
// holds one document of a kind, so a new run's document replaces the earlier one. True when any was deleted.
bool DeleteAnalysisResults(TCustomEDFplusAnnotationList& List, const std::vector<std::string>& Names);

// Inside one update: Remove (when given) deletes the old annotations, then every annotation is added to
// annotation signal 0. When Remove or an addition raises, or the list refuses an annotation, the list gets back
// what was removed, loses what was added and the exception passes on (ESignalAnalysis for a refusal). Returns
// what Remove returned (false without it).
bool ImportAnnotations(TCustomEDFplusAnnotationList& List,
                       const std::function<bool(TCustomEDFplusAnnotationList&)>& Remove,
                       const std::vector<TAnalysisAnnotation>& Annotations);

// How many annotations of the whole list any of the patterns selects (matched as DeleteAnnotations matches
// them, each counted once): what removing those families would delete.
int32_t CountAnnotationsMatching(TCustomEDFplusAnnotationList& List, const std::vector<std::string>& Patterns);
// Deletes them; whether any was deleted.
bool DeleteAnnotationsMatching(TCustomEDFplusAnnotationList& List, const std::vector<std::string>& Patterns);

}  // namespace quorvel
