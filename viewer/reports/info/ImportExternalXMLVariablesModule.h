// Answers imported from outside answers documents: each answer of a given document joins the report's answers
// document, unless an answer of the same category with the same Id (date prefixes aside) is there already,
// which only a document marked for overwriting replaces.
#pragma once

#include <memory>
#include <vector>

#include "foundation/xml/XMLTree.h"
#include "viewer/reports/framework/EDFplusAnalysisModule.h"

namespace quorvel {

class TImportExternalXMLVariablesModule : public TCustomEDFplusAnalysisModule {
 public:
  using TCustomEDFplusAnalysisModule::TCustomEDFplusAnalysisModule;

  // The base's; the documents and their flags removed.
  void Clear() override;
  // The base's, then the answers of every document in order. The existing answer is found by comparing the
  // texts (category Name, the end of the Id), never by a query built from the imported texts. A line feed in
  // an imported value becomes a carriage return and line feed.
  bool WriteXML() override;

  // Takes the document (answers format) with its overwrite flag.
  void AddDocument(std::unique_ptr<TXMLTree> Document, bool Overwrite);
  int32_t DocumentCount() const { return static_cast<int32_t>(FDocuments.size()); }

 private:
  // The first answer under a category named CategoryName whose Id ends with UndatedId; nullptr for none.
  TXMLNode FindImportedAnswer(const std::string& CategoryName, const std::string& UndatedId);

  std::vector<std::unique_ptr<TXMLTree>> FDocuments;
  std::vector<bool> FOverwrite;
};

}  // namespace quorvel
