// The module list of a report.
#include "viewer/reports/framework/EDFplusAnalysisModuleList.h"

#include <utility>

#include "foundation/Exceptions.h"
#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"
#include "recording/annotations/ScoringEpochGrid.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFilesList.h"

namespace quorvel {

// Supplies the modules of a report with one set of pointers and indexes the answers document for
// them. Modules already present get a new files list, annotation file or document through the
// setters, later ones through Add, so the order of adding and setting does not matter.
// CategoryIndex and AnswerIndex share a cache of document nodes: a CategoryIndex call for another
// root empties both maps, which ends the references handed out for answers.
TCustomEDFplusAnalysisModule* TCustomEDFplusAnalysisModuleList::Add(
    std::unique_ptr<TCustomEDFplusAnalysisModule> Module) {
  Module->SetFilesList(FFilesList);
  Module->SetEDFFile(FEDFFile);
  Module->SetDocument(FDocument);
  Module->SetModuleList(this);
  FModules.push_back(std::move(Module));
  // Module is empty after the move, so the pointer is taken from the list.
  return FModules.back().get();
}

TCustomEDFplusAnalysisModuleList::~TCustomEDFplusAnalysisModuleList() {
  // The size is tested afresh each turn because a module's destructor may shorten the list
  // further.
  while (!FModules.empty()) {
    std::unique_ptr<TCustomEDFplusAnalysisModule> Module = std::move(FModules.back());
    FModules.pop_back();
    Module.reset();
  }
}

void TCustomEDFplusAnalysisModuleList::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) throw ERangeError("List index out of bounds (" + IntToStr(Index) + ")");
  std::unique_ptr<TCustomEDFplusAnalysisModule> Module = std::move(FModules[static_cast<size_t>(Index)]);
  FModules.erase(FModules.begin() + Index);
  // Destroyed only after erase has closed the gap, so a destructor that searches the list meets
  // neither a null entry nor a half-shifted vector.
  Module.reset();
}

void TCustomEDFplusAnalysisModuleList::SetFilesList(TEDFFilesList* FilesList) {
  FFilesList = FilesList;
  // The loop holds iterators into FModules, so a module's setter must not add or remove modules.
  for (const auto& Module : FModules) Module->SetFilesList(FilesList);
}

void TCustomEDFplusAnalysisModuleList::SetEDFFile(TCustomBaseEDFFile* EDFFile) {
  FEDFFile = EDFFile;
  for (const auto& Module : FModules) Module->SetEDFFile(EDFFile);
}

TCustomBaseEDFFile* TCustomEDFplusAnalysisModuleList::ScoredRecording() const {
  if (FScoredRecordingSet) {
    // Only pointer values are compared, so a named recording that has left the list is not
    // dereferenced here. The annotation file counts as well as the files of the list.
    if (FScoredRecording == FEDFFile) return FScoredRecording;
    for (int32_t I = 0; FFilesList != nullptr && I < FFilesList->Count(); ++I)
      if (FFilesList->Files(I) == FScoredRecording) return FScoredRecording;
    return nullptr;
  }
  if (TCustomBaseEDFFile* First = FFilesList != nullptr ? ScoredRecordingOf(*FFilesList) : nullptr) return First;
  return FEDFFile != nullptr && HoldsSignals(*FEDFFile) ? FEDFFile : nullptr;
}

void TCustomEDFplusAnalysisModuleList::SetDocument(TXMLTree* Document) {
  ForgetAnswerIndex();
  FDocument = Document;
  for (const auto& Module : FModules) Module->SetDocument(Document);
}

void TCustomEDFplusAnalysisModuleList::ForgetAnswerIndex() {
  FIndexedRoot = nullptr;
  FCategories.clear();
  FAnswers.clear();
}

TCustomEDFplusAnalysisModuleList::TNodeIndex& TCustomEDFplusAnalysisModuleList::CategoryIndex(TXMLNode Root) {
  // Roots are told apart by address alone, so a rebuilt document whose root reuses the old address
  // would pass for indexed unless ForgetAnswerIndex ran first.
  if (Root != FIndexedRoot) {
    ForgetAnswerIndex();
    FIndexedRoot = Root;
    // The first of several categories of one name counts, as a walk would find it.
    for (TXMLNode Node = FDocument->GetFirstChild(Root, NODE_ELEMENT); Node != nullptr;
         Node = FDocument->GetNextSibling(Node, NODE_ELEMENT))
      if (XMLNodeName(Node) == "category")
        FCategories.emplace(UpperCase(FDocument->GetAttributeValue(Node, "Name", "")), Node);
  }
  return FCategories;
}

TCustomEDFplusAnalysisModuleList::TNodeIndex& TCustomEDFplusAnalysisModuleList::AnswerIndex(TXMLNode Category) {
  // The entry is made even for a category without answers, so that one is not walked again either.
  // References to the inner maps survive the adding of further categories.
  const auto [At, Added] = FAnswers.try_emplace(Category);
  if (Added) {
    for (TXMLNode Node = FDocument->GetFirstChild(Category, NODE_ELEMENT); Node != nullptr;
         Node = FDocument->GetNextSibling(Node, NODE_ELEMENT))
      if (XMLNodeName(Node) == "answer")
        At->second.emplace(UpperCase(FDocument->GetAttributeValue(Node, "Id", "")), Node);
  }
  return At->second;
}

}  // namespace quorvel
