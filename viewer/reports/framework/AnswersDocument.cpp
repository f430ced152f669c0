// Validating answers documents against the compiled-in schema, and answer ids without their date prefix.
#include "viewer/reports/framework/AnswersDocument.h"

#include "foundation/xml/CustomXMLDOMDocument.h"
#include "viewer/reports/framework/ReportResources.h"

namespace quorvel {

bool ValidateAnswersDocument(TXMLTree* Document) {
  if (Document == nullptr) return false;
  std::string Reason;
  return ValidateXMLWithSchema(Document->GetXML(), XSDReportKTQ, Reason);
}

std::string StripAnswerIdDate(const std::string& Id) {
  size_t I = 0;
  while (I < Id.size() && Id[I] >= '0' && Id[I] <= '9') ++I;
  if (I == 0 || I == Id.size() || Id[I] != '_') return Id;
  return Id.substr(I + 1);
}

}  // namespace quorvel
