// The import of outside answers.
#include "viewer/reports/info/ImportExternalXMLVariablesModule.h"

#include <string>

#include "viewer/reports/framework/AnswersDocument.h"

namespace quorvel {

namespace {

// Every element named "answer" below Node, in document order.
void CollectImportAnswers(TXMLTree& Document, TXMLNode Node, std::vector<TXMLNode>& Answers) {
  // Asks for element nodes only, so text and comments between the answers are passed over.
  for (TXMLNode Child = Document.GetFirstChild(Node, NODE_ELEMENT); Child != nullptr;
       Child = Document.GetNextSibling(Child, NODE_ELEMENT)) {
    // A child is added before its own descendants, which gives document order. Node itself is
    // never tested.
    if (XMLNodeName(Child) == "answer") Answers.push_back(Child);
    CollectImportAnswers(Document, Child, Answers);
  }
}

// Line feeds as carriage return and line feed (a line feed that has its carriage return already stays).
std::string ImportLineEnds(const std::string& Text) {
  std::string Result;
  for (size_t I = 0; I < Text.size(); ++I) {
    // "a", line feed, "b" gains a carriage return before the line feed. The test for index 0 comes
    // first, as there is no character before it to look at.
    if (Text[I] == '\n' && (I == 0 || Text[I - 1] != '\r')) Result += '\r';
    Result += Text[I];
  }
  return Result;
}

bool EndsWithText(const std::string& Text, const std::string& End) {
  // The length is compared first; otherwise the subtraction would wrap round for a text shorter
  // than End.
  return Text.size() >= End.size() && Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

}  // namespace

void TImportExternalXMLVariablesModule::Clear() {
  TCustomEDFplusAnalysisModule::Clear();
  FDocuments.clear();
  FOverwrite.clear();
}

void TImportExternalXMLVariablesModule::AddDocument(std::unique_ptr<TXMLTree> Document, bool Overwrite) {
  FDocuments.push_back(std::move(Document));
  // The two vectors run in parallel: entry D of FOverwrite belongs to document D, so they must
  // grow and be cleared together.
  FOverwrite.push_back(Overwrite);
}

TXMLNode TImportExternalXMLVariablesModule::FindImportedAnswer(const std::string& CategoryName,
                                                               const std::string& UndatedId) {
  TXMLTree* Answers = Document();
  TXMLNode Root = Answers->GetDocumentElement();
  if (Root == nullptr) return nullptr;
  std::vector<TXMLNode> Candidates;
  // Collected afresh on each call, so answers added by an earlier import are found too.
  CollectImportAnswers(*Answers, Root, Candidates);
  for (TXMLNode Answer : Candidates) {
    TXMLNode Category = XMLParentNode(Answer);
    if (Category == nullptr || XMLNodeName(Category) != "category") continue;
    if (Answers->GetAttributeValue(Category, "Name", "") != CategoryName) continue;
    // Comparing the ends lets the Id "20240101_Patient" be found by "Patient". The first match in
    // document order is returned.
    if (EndsWithText(Answers->GetAttributeValue(Answer, "Id", ""), UndatedId)) return Answer;
  }
  return nullptr;
}

bool TImportExternalXMLVariablesModule::WriteXML() {
  // The module's own document is written first; the imported answers are then merged into it.
  const bool Result = TCustomEDFplusAnalysisModule::WriteXML();
  if (!Result) return false;
  for (size_t D = 0; D < FDocuments.size(); ++D) {
    TXMLTree& Source = *FDocuments[D];
    TXMLNode SourceRoot = Source.GetDocumentElement();
    if (SourceRoot == nullptr) continue;
    std::vector<TXMLNode> Imported;
    // The collector looks only below its starting node, so a document whose root is itself an
    // answer needs this extra step.
    if (XMLNodeName(SourceRoot) == "answer") Imported.push_back(SourceRoot);
    CollectImportAnswers(Source, SourceRoot, Imported);
    for (TXMLNode Node : Imported) {
      TXMLNode Parent = XMLParentNode(Node);
      // The category comes from the Name of the enclosing element. An answer at the root has no
      // element above it and goes to the category with an empty name.
      const std::string CategoryName =
          Parent != nullptr && XMLNodeType(Parent) == NODE_ELEMENT ? Source.GetAttributeValue(Parent, "Name", "") : "";
      const std::string Id = Source.GetAttributeValue(Node, "Id", "");
      const std::string Type = Source.GetAttributeValue(Node, "Type", "");
      const std::string Value = ImportLineEnds(Source.GetAttributeValue(Node, "Value", ""));
      // The date is taken off the imported Id, so answers that differ only in their date count as
      // the same one.
      TXMLNode Existing = FindImportedAnswer(CategoryName, StripAnswerIdDate(Id));
      if (Existing == nullptr) {
        SetAnswer(FindOrAddCategory(CategoryName), Id, Value, Type);
      } else if (FOverwrite[D]) {
        SetAnswerAttribute(Existing, "Id", Id);
        SetAnswerAttribute(Existing, "Type", Type);
        SetAnswerAttribute(Existing, "Value", Value);
      }
    }
  }
  return Result;
}

}  // namespace quorvel
