// The one road into libxml2 for the XML documents of the program. Every text is parsed
// as untrusted: a document type declaration is refused before anything in it is read
// (so no entity is declared, expanded or fetched), the parser never touches the
// network, no external resource is ever loaded (also not by schemas), and texts above
// MaxXMLDocumentBytes are refused before parsing. Only the xml/ sources include this.
#pragma once

#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel::xmlinternal {

// Where and why a text failed to parse or validate. Line and Column count from 1
// (0 when unknown).
struct TXMLProblem {
  int32_t Line = 0;
  int32_t Column = 0;
  std::string Reason;
};

// Initialises libxml2 once and installs the loader that refuses every external
// resource. Every function below calls it.
void EnsureXMLLibrary();

// Parses Text (UTF-8, a UTF-8 byte-order mark allowed). Returns the document, or
// nullptr with Problem filled. With RemoveBlankText, text nodes made only of blanks
// (space, tab, CR, LF) are dropped unless xml:space="preserve" holds for them, as the
// documents of the program have always been read.
xmlDocPtr ParseXMLText(std::string_view Text, bool RemoveBlankText, TXMLProblem& Problem);

// A schema compiled from a parsed schema document, or nullptr with Problem filled.
xmlSchemaPtr CompileSchema(xmlDocPtr SchemaDocument, TXMLProblem& Problem);

// Validates Document against Schema: true, or false with the first problem.
bool ValidateDocument(xmlSchemaPtr Schema, xmlDocPtr Document, TXMLProblem& Problem);

// Document's top-level nodes serialised one after the other, each followed by a line
// feed, without a declaration of libxml2's own, in Encoding (empty: UTF-8). False with
// Reason for an encoding libxml2 cannot write.
bool SerializeDocument(xmlDocPtr Document, const std::string& Encoding, std::string& Bytes, std::string& Reason);

// Links a node that is in no tree as the first or last child of Parent (an element,
// attribute, fragment or the document), and an attribute at the end of an element's
// attributes. Unlike libxml2's own insertion these never merge adjacent texts or free
// a node, so handles stay valid.
void LinkFirstChild(xmlNodePtr Parent, xmlNodePtr Node);
void LinkLastChild(xmlNodePtr Parent, xmlNodePtr Node);
void LinkAttribute(xmlNodePtr Element, xmlAttrPtr Attribute);

// Every byte of Text belongs to a well-formed UTF-8 sequence.
bool IsWellFormedUTF8(std::string_view Text);

// Text as libxml2 may store it: well-formed UTF-8 stays, a byte that starts no
// well-formed sequence is read as Windows-1252, and a character that XML 1.0 does not
// allow (control characters other than tab, CR and LF; U+FFFE, U+FFFF) becomes U+FFFD,
// so that whatever the program writes can be read back.
std::string ToXMLText(std::string_view Text);

// One node serialised as UTF-8 (its subtree included).
std::string SerializeNode(xmlNodePtr Node);

}  // namespace quorvel::xmlinternal
