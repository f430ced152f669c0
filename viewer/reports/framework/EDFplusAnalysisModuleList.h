// The list of report modules that one report runs: it owns the modules, runs them in its order and hands
// every module the recordings, the annotation file and the answers document.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/FileOperations.h"
#include "foundation/Root.h"
#include "viewer/reports/framework/EDFplusAnalysisModule.h"

namespace quorvel {

class TCustomEDFplusAnalysisModuleList : public TObject {
 public:
  TCustomEDFplusAnalysisModuleList() = default;
  // Frees the modules from the last to the first, each after it has left the list, so that a module may
  // remove modules it added (the leg-movement module its histogram) while it goes.
  ~TCustomEDFplusAnalysisModuleList() override;
  TCustomEDFplusAnalysisModuleList(const TCustomEDFplusAnalysisModuleList&) = delete;
  TCustomEDFplusAnalysisModuleList& operator=(const TCustomEDFplusAnalysisModuleList&) = delete;

  // Gives the module the list's files list, annotation file, document and the list itself, then appends it.
  // Returns the module, which the list owns from then on.
  TCustomEDFplusAnalysisModule* Add(std::unique_ptr<TCustomEDFplusAnalysisModule> Module);
  int32_t Count() const { return static_cast<int32_t>(FModules.size()); }
  TCustomEDFplusAnalysisModule* Items(int32_t Index) const { return FModules.at(static_cast<size_t>(Index)).get(); }
  // Frees module Index after it has left the list.
  void Delete(int32_t Index);
  // The first module of class T (or derived from it) whose PeriodIndex equals PeriodIndex; -1 when none.
  template <class T>
  int32_t IndexOfClass(int32_t PeriodIndex) const {
    for (size_t I = 0; I < FModules.size(); ++I) {
      if (dynamic_cast<const T*>(FModules[I].get()) != nullptr && FModules[I]->PeriodIndex() == PeriodIndex)
        return static_cast<int32_t>(I);
    }
    return -1;
  }

  TEDFFilesList* FilesList() const { return FFilesList; }
  TCustomBaseEDFFile* EDFFile() const { return FEDFFile; }
  TXMLTree* Document() const { return FDocument; }
  // Each stores the value and passes it to every module in order.
  void SetFilesList(TEDFFilesList* FilesList);
  void SetEDFFile(TCustomBaseEDFFile* EDFFile);
  void SetDocument(TXMLTree* Document);
  // The recording the report is given with its annotation (scoring) file: its first sample starts the scoring's
  // epochs (ScoringEpochGrid). Whoever runs the report names it (ScoredRecordingOf: the recording scored, else the
  // first of the files that holds signals; null for none), before the overview recordings join the files list.
  void SetScoredRecording(TCustomBaseEDFFile* Recording) {
    FScoredRecording = Recording;
    FScoredRecordingSet = true;
  }
  // The recording named, while it is one of the files list's; while none is named, the first file of the list that
  // holds signals, else the annotation file when it holds signals itself. Null when there is none.
  TCustomBaseEDFFile* ScoredRecording() const;
  // The files that no module's output may replace besides the open recordings, each with why: the report
  // template, the program's own files. Whoever runs the report sets them.
  const TProtectedFiles& ProtectedFiles() const { return FProtectedFiles; }
  void SetProtectedFiles(TProtectedFiles Files) { FProtectedFiles = std::move(Files); }

  // The categories of the answers document's root Root, and the answers of a category, by name (ignoring case), for
  // the modules' FindOrAddCategory and FindOrAddAnswer: each is read from the document once, complete, and kept
  // as they add to it, so that writing a report's answers costs no walk over those already written. The document
  // changes only through them while it is indexed: whoever clears or replaces it forgets the index (the report
  // generator before every run, SetDocument).
  using TNodeIndex = std::unordered_map<std::string, TXMLNode>;
  TNodeIndex& CategoryIndex(TXMLNode Root);
  TNodeIndex& AnswerIndex(TXMLNode Category);
  void ForgetAnswerIndex();

 private:
  std::vector<std::unique_ptr<TCustomEDFplusAnalysisModule>> FModules;
  TEDFFilesList* FFilesList = nullptr;
  TCustomBaseEDFFile* FEDFFile = nullptr;
  TCustomBaseEDFFile* FScoredRecording = nullptr;
  bool FScoredRecordingSet = false;
  TXMLTree* FDocument = nullptr;
  TProtectedFiles FProtectedFiles;
  TXMLNode FIndexedRoot = nullptr;
  TNodeIndex FCategories;
  std::unordered_map<TXMLNode, TNodeIndex> FAnswers;
};

}  // namespace quorvel
