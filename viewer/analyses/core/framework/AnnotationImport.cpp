// The all-or-nothing import of analysis events into an annotation list.
#include "viewer/analyses/core/framework/AnnotationImport.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "foundation/Format.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/EDFplusAnnotationList.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "recording/signals/EDFCombiSignal.h"
#include "viewer/analyses/core/framework/SignalAnalysis.h"
#include "viewer/reports/results/XMLAnalysisResult.h"

namespace quorvel {

namespace {

// Turns the events of an analysis into annotations and puts them into a list in place of older
// ones, undoing everything if one cannot be added. The names found in the new annotations tell
// DeleteAnalysisResults which stored results to remove, and such a removal can be handed to
// ImportAnnotations as its Remove step. Before removing, the import records each entry's address
// and contents: the address later tells whether the entry survived, and the contents rebuild it if
// not.
struct TKept {
  const TEDFPlusAnnotation* Item;
  std::string Text;
  int32_t Signal;
  long double Duration;
  long double Onset;
};

// Closes the update bracket however the import ends.
class TUpdateBracket {
 public:
  explicit TUpdateBracket(TCustomEDFplusAnnotationList& List) : FList(List) { FList.BeginUpdate(); }
  ~TUpdateBracket() { FList.EndUpdate(); }
  // A copy would call EndUpdate a second time for one BeginUpdate.
  TUpdateBracket(const TUpdateBracket&) = delete;
  TUpdateBracket& operator=(const TUpdateBracket&) = delete;

 private:
  TCustomEDFplusAnnotationList& FList;
};

// The name of the analysis-result document Text holds; empty when it holds none.
std::string AnalysisResultNameOf(const std::string& Text) {
  // The marker must stand at the very start, so ordinary annotation texts are ruled out before any
  // parsing.
  if (!Text.starts_with("<?xml")) return {};
  const TXMLAnalysisResultClass Class = XMLAnalysisResultClassOf(Text);
  if (Class == nullptr) return {};
  const std::unique_ptr<TCustomXMLAnalysisResult> Result = Class->Create();
  // A document that fails to read counts as no result, so it is neither listed nor deleted.
  return Result->ReadText(Text) ? Result->Name() : std::string();
}

}  // namespace

std::vector<std::string> AnalysisResultNames(const std::vector<TAnalysisAnnotation>& Annotations) {
  std::vector<std::string> Names;
  for (const TAnalysisAnnotation& A : Annotations) {
    std::string Name = AnalysisResultNameOf(A.Text);
    if (!Name.empty() && std::find(Names.begin(), Names.end(), Name) == Names.end()) Names.push_back(std::move(Name));
  }
  return Names;
}

bool DeleteAnalysisResults(TCustomEDFplusAnnotationList& List, const std::vector<std::string>& Names) {
  if (Names.empty()) return false;
  // Collected first and removed afterwards, since removing inside the loop would change the list
  // while it is walked by index.
  std::vector<const TEDFPlusAnnotation*> Replaced;
  for (int32_t I = 0; I < List.Count(); ++I) {
    const std::string Name = AnalysisResultNameOf(List.Items(I)->Text());
    if (!Name.empty() && std::find(Names.begin(), Names.end(), Name) != Names.end()) Replaced.push_back(List.Items(I));
  }
  for (const TEDFPlusAnnotation* A : Replaced) List.Remove(A);
  return !Replaced.empty();
}

std::vector<TAnalysisAnnotation> AnnotationsOfEvents(const TCustomEDFSignalAnalysis& Analysis, long double Offset) {
  std::vector<TAnalysisAnnotation> Result;
  Result.reserve(static_cast<size_t>(Analysis.EventCount()));
  for (int32_t I = 0; I < Analysis.EventCount(); ++I) {
    const TEDFSignalAnalysisDetectedEvent& Event = Analysis.GetEvent(I);
    std::string Text = Event.Code() < 0 ? Event.Text() : TextOfCode(Event.Code());
    // An event without a valid input keeps its text untagged.
    if (Event.InputIndex() >= 0 && Event.InputIndex() < Analysis.InputCount())
      Text = AddAnnotationTag(Text, Analysis.Input(Event.InputIndex()).Label());
    // Event onsets count from the analysis start: with an Offset of 30, an onset of 12.5 becomes
    // 42.5.
    Result.push_back({std::move(Text), Event.Duration(), Offset + Event.Onset()});
  }
  return Result;
}

bool ImportAnnotations(TCustomEDFplusAnnotationList& List,
                       const std::function<bool(TCustomEDFplusAnnotationList&)>& Remove,
                       const std::vector<TAnalysisAnnotation>& Annotations) {
  // What the list holds now, to put back what a failed import removed.
  std::vector<TKept> Before;
  // Without a Remove step, taking the added entries out again is enough to undo, so no copy is
  // made.
  if (Remove) {
    const int32_t Count = List.Count();
    Before.reserve(static_cast<size_t>(Count));
    for (int32_t I = 0; I < Count; ++I) {
      const TEDFPlusAnnotation* A = List.Items(I);
      Before.push_back({A, A->Text(), A->AnnotationSignal(), A->Duration(), A->Onset()});
    }
  }
  std::vector<const TEDFPlusAnnotation*> Added;
  Added.reserve(Annotations.size());
  // Opened outside the try block, so that the undo in the handler still runs inside the same
  // update.
  TUpdateBracket Bracket(List);
  bool Removed = false;
  try {
    if (Remove) Removed = Remove(List);
    for (const TAnalysisAnnotation& A : Annotations) {
      // A negative index means the list refused the entry; throwing sends this down the same undo
      // path as other errors.
      const int32_t Index = List.Add(A.Text, 0, A.Duration, A.Onset);
      if (Index < 0)
        throw ESignalAnalysis(Format("The annotation \"%s\" at %g s cannot be added to the annotation list",
                                     {A.Text, static_cast<double>(A.Onset)}));
      Added.push_back(List.Items(Index));
    }
  } catch (...) {
    // The new entries go first: one of them could occupy the address of a removed entry and make
    // that one look present.
    for (const TEDFPlusAnnotation* A : Added) List.Remove(A);
    std::unordered_set<const TEDFPlusAnnotation*> Present;
    for (int32_t I = 0; I < List.Count(); ++I) Present.insert(List.Items(I));
    // Item serves only as an address to look up and is not dereferenced, as the removed annotation
    // may no longer exist.
    for (const TKept& K : Before)
      if (Present.count(K.Item) == 0) List.Add(K.Text, K.Signal, K.Duration, K.Onset);
    throw;
  }
  // Tells whether Remove took anything out, not whether anything was added.
  return Removed;
}

int32_t CountAnnotationsMatching(TCustomEDFplusAnnotationList& List, const std::vector<std::string>& Patterns) {
  // A set, so an annotation matching several patterns counts once: 3 and 2 matches with one in
  // common give 4.
  std::unordered_set<const TEDFPlusAnnotation*> Found;
  for (const std::string& Pattern : Patterns) {
    TEDFplusAnnotationListIterator It;
    It.SetList(&List);
    It.SetStartTime(List.FirstAnnotationOffset());
    It.SetEndTime(List.LastAnnotationEndOffset());
    It.SetFilter(Pattern);
    for (bool Ok = It.First(); Ok; Ok = It.Next()) Found.insert(It.Current());
  }
  return static_cast<int32_t>(Found.size());
}

bool DeleteAnnotationsMatching(TCustomEDFplusAnnotationList& List, const std::vector<std::string>& Patterns) {
  bool Deleted = false;
  // The deletion is the condition itself, so later patterns still run after one has deleted
  // something.
  for (const std::string& Pattern : Patterns)
    if (DeleteAnnotations(List, Pattern, true)) Deleted = true;
  return Deleted;
}

}  // namespace quorvel
