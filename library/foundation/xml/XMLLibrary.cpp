// Safe parsing, schema validation and serialisation over libxml2.
#include "foundation/xml/XMLLibrary.h"

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <memory>
#include <mutex>

#include "foundation/AnsiCodePage.h"
#include "foundation/UTF8Detection.h"
#include "foundation/xml/CustomXMLDOMDocument.h"

namespace quorvel::xmlinternal {

namespace {

// No document of the program refers to anything outside itself: every external
// entity, DTD and schema include or import is refused.
xmlParserInputPtr RefuseExternalResource(const char* /*URL*/, const char* /*ID*/, xmlParserCtxtPtr /*Context*/) {
  // Without an input libxml2 has nothing to read, so neither a file nor a network address is
  // opened for the reference.
  return nullptr;
}

// libxml2 ends its messages with a line feed; "Extra content\n" becomes "Extra content". A null
// message gives "".
std::string TrimmedMessage(const char* Message) {
  std::string S = Message != nullptr ? Message : "";
  while (!S.empty() && (S.back() == '\n' || S.back() == '\r' || S.back() == ' ')) S.pop_back();
  return S;
}

// Keeps the first error (warnings do not count) of a parse, a schema compilation or a
// validation, and keeps libxml2 from printing it.
struct TErrorCollector {
  bool HaveError = false;
  TXMLProblem Problem;

  // The text is copied at once, because libxml2 reuses its error record for the next error.
  void Take(const xmlError* Error) {
    if (HaveError || Error == nullptr || Error->level < XML_ERR_ERROR) return;
    HaveError = true;
    Problem.Line = Error->line;
    // libxml2 passes the column of a parser error in int2.
    Problem.Column = Error->int2;
    Problem.Reason = TrimmedMessage(Error->message);
  }
  static void Structured(void* UserData, xmlErrorPtr Error) { static_cast<TErrorCollector*>(UserData)->Take(Error); }
};

// The parser state of one ParseXMLText call, reached through the context's _private.
struct TParseState {
  TErrorCollector Errors;
  // Kept apart from Errors, since an earlier error may already hold the one place for a problem;
  // the parse must fail either way.
  bool DocumentTypeRefused = false;
};

// Works only after ParseXMLText has set _private, and only while that call runs, because the state
// lives on its stack.
TParseState& StateOf(void* Context) {
  return *static_cast<TParseState*>(static_cast<xmlParserCtxtPtr>(Context)->_private);
}

void ParserError(void* Context, xmlErrorPtr Error) {
  auto* Parser = static_cast<xmlParserCtxtPtr>(Context);
  StateOf(Parser).Errors.Take(Error);
}

// Called at "<!DOCTYPE": nothing of the declaration is read, the parse stops here.
void RefuseDocumentType(void* Context, const xmlChar* /*Name*/, const xmlChar* /*ExternalID*/,
                        const xmlChar* /*SystemID*/) {
  auto* Parser = static_cast<xmlParserCtxtPtr>(Context);
  TParseState& State = StateOf(Parser);
  // An earlier error keeps its place. The reason is stored before the parser is stopped, so
  // nothing reported by the stop can become the first error.
  if (!State.Errors.HaveError) {
    State.Errors.HaveError = true;
    State.Errors.Problem.Line = xmlSAX2GetLineNumber(Parser);
    State.Errors.Problem.Column = xmlSAX2GetColumnNumber(Parser);
    State.Errors.Problem.Reason = "DTD is prohibited.";
  }
  State.DocumentTypeRefused = true;
  xmlStopParser(Parser);
}

// Blank means only the four XML white space characters; a no-break space counts as content. Null
// or empty content is blank too.
bool IsBlankText(const xmlChar* Content) {
  if (Content == nullptr) return true;
  for (; *Content != 0; ++Content) {
    if (*Content != ' ' && *Content != '\t' && *Content != '\r' && *Content != '\n') return false;
  }
  return true;
}

// The node after Node's subtree in document order, below Root; nullptr at the end.
xmlNodePtr NextAfterSubtree(xmlNodePtr Node, xmlNodePtr Root) {
  for (; Node != nullptr && Node != Root; Node = Node->parent) {
    if (Node->next != nullptr) return Node->next;
  }
  return nullptr;
}

// Walks the tree without recursion, so deep nesting costs no stack. "<a> <b/> </a>" keeps only b
// under a. CDATA sections are a different node type and stay, as does blank text where the nearest
// xml:space is "preserve".
void RemoveBlankTextNodes(xmlDocPtr Document) {
  auto* Root = reinterpret_cast<xmlNodePtr>(Document);
  xmlNodePtr Node = Root->children;
  while (Node != nullptr) {
    if (Node->type == XML_TEXT_NODE && IsBlankText(Node->content) && xmlNodeGetSpacePreserve(Node->parent) != 1) {
      // Must be found before the node is unlinked and freed, because the search reads its next and
      // parent links.
      xmlNodePtr Next = NextAfterSubtree(Node, Root);
      xmlUnlinkNode(Node);
      xmlFreeNode(Node);
      Node = Next;
    } else if (Node->type == XML_ELEMENT_NODE && Node->children != nullptr) {
      Node = Node->children;
    } else {
      Node = NextAfterSubtree(Node, Root);
    }
  }
}

struct TParserContextDeleter {
  void operator()(xmlParserCtxtPtr P) const { xmlFreeParserCtxt(P); }
};

}  // namespace

// Called at the start of the functions here that parse, validate or serialise, so callers need no
// set-up step. The entity loader is global to the process: it also governs any other use of
// libxml2 in the program.
void EnsureXMLLibrary() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(RefuseExternalResource);
  });
}

// Returns a document the caller must free with xmlFreeDoc, or nullptr with Problem filled. Problem
// is reset first, so nothing of an earlier call remains in it. Text must already be UTF-8: the
// encoding given to the parser overrides the one the document declares.
xmlDocPtr ParseXMLText(std::string_view Text, bool RemoveBlankText, TXMLProblem& Problem) {
  EnsureXMLLibrary();
  Problem = TXMLProblem();
  if (Text.size() > MaxXMLDocumentBytes) {
    Problem.Line = 1;
    Problem.Column = 1;
    Problem.Reason = "The document is larger than " + std::to_string(MaxXMLDocumentBytes) + " bytes.";
    return nullptr;
  }
  std::unique_ptr<xmlParserCtxt, TParserContextDeleter> Parser(xmlNewParserCtxt());
  if (!Parser) {
    Problem.Reason = "Out of memory";
    return nullptr;
  }
  TParseState State;
  Parser->_private = &State;
  // The handler table belongs to this context, so the two replacements affect no other parser.
  Parser->sax->internalSubset = RefuseDocumentType;
  Parser->sax->serror = ParserError;
  // The structured handler receives the context as its user data.
  Parser->userData = Parser.get();

  // The data pointer of an empty view may be null; the parser gets a valid pointer with length 0
  // instead.
  static const char Empty[] = "";
  const char* Bytes = Text.empty() ? Empty : Text.data();
  // XML_PARSE_BIG_LINES keeps line numbers above 65535 usable. Blank removal is not asked of the
  // parser, because RemoveBlankTextNodes applies its own rule afterwards.
  const int Options = XML_PARSE_NONET | XML_PARSE_BIG_LINES;
  xmlDocPtr Document = xmlCtxtReadMemory(Parser.get(), Bytes, static_cast<int>(Text.size()), nullptr, "UTF-8", Options);
  // A returned document is not proof of success. "<p:a/>" with an undeclared prefix p is
  // well-formed XML and yields a tree, but clears nsWellFormed; such a tree is freed below.
  const bool Failed = Document == nullptr || State.Errors.HaveError || State.DocumentTypeRefused ||
                      Parser->wellFormed == 0 || Parser->nsWellFormed == 0;
  if (Failed) {
    if (Document != nullptr) xmlFreeDoc(Document);
    Problem = State.Errors.Problem;
    // Reached when the handler collected nothing, as can happen with empty input. The context's
    // last error is used then, else a fixed text.
    if (Problem.Reason.empty()) {
      const xmlError* Last = xmlCtxtGetLastError(Parser.get());
      Problem.Reason = Last != nullptr && Last->message != nullptr ? TrimmedMessage(Last->message)
                                                                   : std::string("Document is empty");
      if (Last != nullptr) {
        Problem.Line = Last->line;
        Problem.Column = Last->int2;
      }
    }
    if (Problem.Line == 0) Problem.Line = 1;
    return nullptr;
  }
  if (RemoveBlankText) RemoveBlankTextNodes(Document);
  return Document;
}

// The caller owns the returned schema. Errors are reported only when no schema results; Problem
// stays empty otherwise. The collector outlives the parser context that points to it, which is
// freed before the return.
xmlSchemaPtr CompileSchema(xmlDocPtr SchemaDocument, TXMLProblem& Problem) {
  EnsureXMLLibrary();
  Problem = TXMLProblem();
  TErrorCollector Errors;
  xmlSchemaParserCtxtPtr Parser = xmlSchemaNewDocParserCtxt(SchemaDocument);
  if (Parser == nullptr) {
    Problem.Reason = "The schema cannot be read";
    return nullptr;
  }
  xmlSchemaSetParserStructuredErrors(Parser, TErrorCollector::Structured, &Errors);
  xmlSchemaPtr Schema = xmlSchemaParse(Parser);
  xmlSchemaFreeParserCtxt(Parser);
  if (Schema == nullptr) {
    Problem = Errors.Problem;
    if (Problem.Reason.empty()) Problem.Reason = "The schema cannot be read";
  }
  return Schema;
}

bool ValidateDocument(xmlSchemaPtr Schema, xmlDocPtr Document, TXMLProblem& Problem) {
  EnsureXMLLibrary();
  Problem = TXMLProblem();
  TErrorCollector Errors;
  xmlSchemaValidCtxtPtr Validator = xmlSchemaNewValidCtxt(Schema);
  if (Validator == nullptr) {
    Problem.Reason = "Out of memory";
    return false;
  }
  xmlSchemaSetValidStructuredErrors(Validator, TErrorCollector::Structured, &Errors);
  const int Result = xmlSchemaValidateDoc(Validator, Document);
  xmlSchemaFreeValidCtxt(Validator);
  // libxml2 returns 0 for a valid document, a positive code for an invalid one and -1 for an
  // internal failure; the last two both end as false with a reason.
  if (Result == 0) return true;
  Problem = Errors.Problem;
  if (Problem.Reason.empty()) Problem.Reason = "The document does not match its schema";
  return false;
}

// Bytes is emptied first and filled only on success, so a false return leaves it empty with Reason
// set. On success Reason is left as it was. An empty Encoding means UTF-8.
bool SerializeDocument(xmlDocPtr Document, const std::string& Encoding, std::string& Bytes, std::string& Reason) {
  EnsureXMLLibrary();
  Bytes.clear();
  xmlBufferPtr Buffer = xmlBufferCreate();
  if (Buffer == nullptr) {
    Reason = "Out of memory";
    return false;
  }
  const char* Target = Encoding.empty() ? "UTF-8" : Encoding.c_str();
  // Asked first, so that libxml2 does not print its own complaint.
  if (xmlCharEncodingHandlerPtr Handler = xmlFindCharEncodingHandler(Target)) {
    // Only the existence of the encoding was in question; xmlSaveToBuffer looks it up again by
    // name.
    xmlCharEncCloseFunc(Handler);
  } else {
    xmlBufferFree(Buffer);
    Reason = "Unsupported encoding \"" + Encoding + "\"";
    return false;
  }
  // The document's own declaration is its first processing instruction "xml"; libxml2
  // keeps none of its own.
  xmlSaveCtxtPtr Saver = xmlSaveToBuffer(Buffer, Target, XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
  if (Saver == nullptr) {
    xmlBufferFree(Buffer);
    Reason = "Unsupported encoding \"" + Encoding + "\"";
    return false;
  }
  const long Written = xmlSaveDoc(Saver, Document);
  // Closing flushes the saver's pending output into Buffer, so the content may be read only after
  // this.
  xmlSaveClose(Saver);
  if (Written < 0) {
    xmlBufferFree(Buffer);
    Reason = "The document cannot be written in the encoding \"" + std::string(Target) + "\"";
    return false;
  }
  // The length comes from the buffer, not from a terminator, because encodings such as UTF-16 put
  // zero bytes into the output.
  Bytes.assign(reinterpret_cast<const char*>(xmlBufferContent(Buffer)), static_cast<size_t>(xmlBufferLength(Buffer)));
  xmlBufferFree(Buffer);
  return true;
}

// Node must not be linked anywhere, as its old neighbours are not updated. Unlike xmlAddChild,
// this and LinkLastChild never merge adjacent text nodes, so the pointer passed in stays valid.
// The document pointer of Node is not changed.
void LinkFirstChild(xmlNodePtr Parent, xmlNodePtr Node) {
  Node->parent = Parent;
  Node->prev = nullptr;
  Node->next = Parent->children;
  if (Parent->children != nullptr) {
    Parent->children->prev = Node;
  } else {
    Parent->last = Node;
  }
  Parent->children = Node;
}

void LinkLastChild(xmlNodePtr Parent, xmlNodePtr Node) {
  Node->parent = Parent;
  Node->next = nullptr;
  Node->prev = Parent->last;
  if (Parent->last != nullptr) {
    Parent->last->next = Node;
  } else {
    Parent->children = Node;
  }
  Parent->last = Node;
}

// Appends at the end, which keeps the order of setting. Names are not compared, so replacing an
// attribute of the same name is up to the caller.
void LinkAttribute(xmlNodePtr Element, xmlAttrPtr Attribute) {
  Attribute->parent = Element;
  Attribute->next = nullptr;
  Attribute->prev = nullptr;
  if (Element->properties == nullptr) {
    Element->properties = Attribute;
    return;
  }
  xmlAttrPtr Last = Element->properties;
  while (Last->next != nullptr) Last = Last->next;
  Last->next = Attribute;
  Attribute->prev = Last;
}

bool IsWellFormedUTF8(std::string_view Text) {
  for (size_t I = 0; I < Text.size();) {
    char32_t C = 0;
    const size_t Length = DecodeUTF8Char(Text, I, C);
    if (Length == 0) return false;
    I += Length;
  }
  return true;
}

// Makes any bytes storable as XML text: valid UTF-8 is kept, a byte that does not decode is
// converted alone through the ANSI code page, and characters XML 1.0 forbids become U+FFFD.
std::string ToXMLText(std::string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  auto Append = [&Out](char32_t C) {
    const bool Allowed = C == 0x9 || C == 0xA || C == 0xD || (C >= 0x20 && C <= 0xD7FF) ||
                         (C >= 0xE000 && C <= 0xFFFD) || (C >= 0x10000 && C <= 0x10FFFF);
    // Replaced before the length is chosen, so the byte 0x01 leaves as the three bytes EF BF BD.
    if (!Allowed) C = 0xFFFD;
    if (C < 0x80) {
      Out += static_cast<char>(C);
    } else if (C < 0x800) {
      Out += static_cast<char>(0xC0 | (C >> 6));
      Out += static_cast<char>(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
      // Three bytes carry 4, 6 and 6 bits: U+20AC gives E2, 82, AC.
      Out += static_cast<char>(0xE0 | (C >> 12));
      Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
      Out += static_cast<char>(0x80 | (C & 0x3F));
    } else {
      Out += static_cast<char>(0xF0 | (C >> 18));
      Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
      Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
      Out += static_cast<char>(0x80 | (C & 0x3F));
    }
  };
  size_t I = 0;
  while (I < Text.size()) {
    char32_t C = 0;
    const size_t Length = DecodeUTF8Char(Text, I, C);
    if (Length == 0) {
      Append(AnsiCharToWide(Text[I]));
      // Advances one byte only, so decoding resumes at the very next byte and a valid character
      // after a bad byte is kept.
      ++I;
    } else {
      Append(C);
      I += Length;
    }
  }
  return Out;
}

// Returns UTF-8 without an added declaration. A null node and a failed allocation both give "",
// which callers cannot tell apart.
std::string SerializeNode(xmlNodePtr Node) {
  EnsureXMLLibrary();
  if (Node == nullptr) return {};
  xmlBufferPtr Buffer = xmlBufferCreate();
  if (Buffer == nullptr) return {};
  std::string Result;
  xmlSaveCtxtPtr Saver = xmlSaveToBuffer(Buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
  if (Saver != nullptr) {
    if (Node->type == XML_DOCUMENT_NODE) {
      xmlSaveDoc(Saver, reinterpret_cast<xmlDocPtr>(Node));
    } else {
      xmlSaveTree(Saver, Node);
    }
    xmlSaveClose(Saver);
    Result.assign(reinterpret_cast<const char*>(xmlBufferContent(Buffer)),
                  static_cast<size_t>(xmlBufferLength(Buffer)));
  }
  xmlBufferFree(Buffer);
  return Result;
}

}  // namespace quorvel::xmlinternal
