// The answers document that every report module writes and every report template reads: root "answers",
// elements "category" (attribute "Name") holding "answer" elements (attributes "Id", "Type", "Value" and
// "Value1", "Value2", ... for split periods). Answer ids carry a date prefix "yyyymmdd_" that readers drop.
#pragma once

#include <string>

#include "foundation/xml/XMLTree.h"

namespace quorvel {

// Whether the document's XML text is valid against the schema of answers documents; false for no document.
// The validator's reason is not kept.
bool ValidateAnswersDocument(TXMLTree* Document);

// The Id without its date prefix: when Id starts with digits followed by "_", everything up to and including
// that "_" goes ("20081021_Report_Start" gives "Report_Start"); any other Id stays as it is.
std::string StripAnswerIdDate(const std::string& Id);

}  // namespace quorvel
