// The module list of a report.
#include "viewer/reports/framework/EDFplusAnalysisModuleList.h"

#include <utility>

#include "foundation/Exceptions.h"
#include "foundation/NumberFormat.h"

namespace quorvel {

TCustomEDFplusAnalysisModule* TCustomEDFplusAnalysisModuleList::Add(
    std::unique_ptr<TCustomEDFplusAnalysisModule> Module) {
  Module->SetFilesList(FFilesList);
  Module->SetEDFFile(FEDFFile);
  Module->SetDocument(FDocument);
  Module->SetModuleList(this);
  FModules.push_back(std::move(Module));
  return FModules.back().get();
}

void TCustomEDFplusAnalysisModuleList::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) throw ERangeError("List index out of bounds (" + IntToStr(Index) + ")");
  FModules.erase(FModules.begin() + Index);
}

void TCustomEDFplusAnalysisModuleList::SetFilesList(TEDFFilesList* FilesList) {
  FFilesList = FilesList;
  for (const auto& Module : FModules) Module->SetFilesList(FilesList);
}

void TCustomEDFplusAnalysisModuleList::SetEDFFile(TCustomBaseEDFFile* EDFFile) {
  FEDFFile = EDFFile;
  for (const auto& Module : FModules) Module->SetEDFFile(EDFFile);
}

void TCustomEDFplusAnalysisModuleList::SetDocument(TXMLTree* Document) {
  FDocument = Document;
  for (const auto& Module : FModules) Module->SetDocument(Document);
}

}  // namespace quorvel
