// The XML document: loading with signature detection, the declaration node, saving in
// the declared encoding, node creation and schemas.
#include "foundation/xml/CustomXMLDOMDocument.h"

#include <libxml/schemasInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <filesystem>

#include "foundation/AnsiCodePage.h"
#include "foundation/FileWriter.h"
#include "foundation/TextHelpers.h"
#include "foundation/xml/XMLLibrary.h"

namespace quorvel {

using namespace xmlinternal;

namespace {

// The pointer borrows from S and is good only while S lives. A temporary passed inside a call
// lasts until that call's full expression ends. libxml2 reads up to the first zero byte.
const xmlChar* Chars(const std::string& S) { return reinterpret_cast<const xmlChar*>(S.c_str()); }

// libxml2 marks an absent name, prefix or content with a null pointer; here that becomes the empty
// string, so callers need no check of their own.
std::string FromChars(const xmlChar* S) { return S != nullptr ? reinterpret_cast<const char*>(S) : std::string(); }

// A name that libxml2 would write as it is and read back.
void RequireXMLName(const std::string& Name) {
  // The zero byte is looked for first because xmlValidateName stops at it: "a", a zero byte and
  // "<b" would pass as "a". It returns 0 for a valid name, and its second argument 0 refuses
  // blanks around the name. Colons are accepted, so "p:a" passes.
  if (Name.find('\0') != std::string::npos || xmlValidateName(Chars(Name), 0) != 0)
    throw EXMLDocError("Invalid XML name \"" + Name + "\"");
}

// A pseudo-attribute of the declaration's data: the first occurrence of Name (letter
// case counts), then the text between the next quote of either kind and the quote
// after it. Default when Name does not occur or no quote follows it.
std::string DeclarationValue(const std::string& Data, const std::string& Name, const std::string& Default) {
  const size_t At = Data.find(Name);
  if (At == std::string::npos) return Default;
  // For version="1.0" encoding="UTF-8" and Name "encoding", At is 14, the search for a quote
  // starts at 22, Open is 23 and Close 29, which gives the five characters UTF-8.
  const size_t Open = Data.find_first_of("\"'", At + Name.size());
  if (Open == std::string::npos) return Default;
  const size_t Close = Data.find_first_of("\"'", Open + 1);
  // Without a closing quote the value runs to the end of Data.
  return Data.substr(Open + 1, Close == std::string::npos ? std::string::npos : Close - Open - 1);
}

// The data of the declaration at the start of Text ("version=..." between "<?xml" and
// "?>"), or false when Text does not start with one.
bool DeclarationData(std::string_view Text, std::string& Data) {
  // Six characters are the five of "<?xml" and the one read as Text[5]. That one must be white
  // space, so that "<?xml-stylesheet" is not taken for a declaration.
  if (Text.size() < 6 || Text.substr(0, 5) != "<?xml") return false;
  const char After = Text[5];
  if (After != ' ' && After != '\t' && After != '\r' && After != '\n') return false;
  const size_t End = Text.find("?>", 5);
  if (End == std::string_view::npos) return false;
  Data = Trim(Text.substr(5, End - 5));
  return true;
}

// A stream that collects what is written into a text.
class TTextStream : public TStream {
 public:
  int64_t Read(void* /*Buffer*/, int64_t /*Count*/) override { return 0; }
  // Overwrites from the position and grows the text at its end, since replace takes no more
  // characters than are left: "XY" written at position 3 of "abcd" gives "abcXY".
  int64_t Write(const void* Buffer, int64_t Count) override {
    if (Count <= 0) return 0;
    FText.replace(static_cast<size_t>(FPosition), static_cast<size_t>(Count), static_cast<const char*>(Buffer),
                  static_cast<size_t>(Count));
    FPosition += Count;
    return Count;
  }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    const int64_t Base = Origin == TSeekOrigin::soBeginning ? 0
                         : Origin == TSeekOrigin::soCurrent ? FPosition
                                                            : static_cast<int64_t>(FText.size());
    // Clamping to the text keeps the position from passing the end, where the replace in Write
    // would throw.
    FPosition = std::clamp<int64_t>(Base + Offset, 0, static_cast<int64_t>(FText.size()));
    return FPosition;
  }
  const std::string& Text() const { return FText; }

 private:
  std::string FText;
  // Stays between 0 and the size of FText.
  int64_t FPosition = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// Nodes
// ---------------------------------------------------------------------------

int32_t XMLNodeType(TXMLNode Node) { return Node != nullptr ? static_cast<int32_t>(Node->type) : 0; }

std::string XMLNodeName(TXMLNode Node) {
  if (Node == nullptr) return {};
  switch (Node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE: {
      // For a node with a namespace, libxml2 keeps the local name here and the prefix in ns. A
      // default namespace has no prefix and adds nothing. A node without ns gives its stored name,
      // which may itself hold a colon, as when CreateNode made it from "p:a".
      std::string Name = FromChars(Node->name);
      if (Node->ns != nullptr && Node->ns->prefix != nullptr) Name = FromChars(Node->ns->prefix) + ":" + Name;
      return Name;
    }
    case XML_TEXT_NODE: return "#text";
    case XML_CDATA_SECTION_NODE: return "#cdata-section";
    case XML_COMMENT_NODE: return "#comment";
    case XML_DOCUMENT_NODE: return "#document";
    case XML_DOCUMENT_FRAG_NODE: return "#document-fragment";
    default: return FromChars(Node->name);
  }
}

std::string XMLNodeValue(TXMLNode Node) {
  if (Node == nullptr) return {};
  switch (Node->type) {
    case XML_ATTRIBUTE_NODE: {
      // xmlNodeGetContent joins the attribute's text and entity reference children into a new
      // buffer, which belongs to the caller and has to be released with xmlFree.
      xmlChar* Value = xmlNodeGetContent(Node);
      std::string Result = FromChars(Value);
      xmlFree(Value);
      return Result;
    }
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: return FromChars(Node->content);
    default: return {};
  }
}

TXMLNode XMLParentNode(TXMLNode Node) { return Node != nullptr ? Node->parent : nullptr; }

std::string XMLNodeXML(TXMLNode Node) { return SerializeNode(Node); }

// ---------------------------------------------------------------------------
// Signatures and schema validation
// ---------------------------------------------------------------------------

uint8_t DetectEncodingSignature(std::string_view Bytes, size_t& SignatureLength) {
  // Set before any return, so that a text without a signature reports length 0 and the caller can
  // cut off SignatureLength bytes without a check.
  SignatureLength = 0;
  if (Bytes.size() < 2) return XMLEncodingNone;
  const auto Starts = [&Bytes](std::string_view Signature) {
    return Bytes.size() >= Signature.size() && Bytes.substr(0, Signature.size()) == Signature;
  };
  using namespace std::string_view_literals;
  struct TSignature {
    // The literals carry the sv suffix because several signatures contain zero bytes, at which a
    // plain C string would end.
    std::string_view Bytes;
    uint8_t Code;
  };
  // Longer signatures first where one begins with another (UTF-32 LE before UTF-16 LE).
  static constexpr TSignature Fixed[] = {
      {"\xEF\xBB\xBF"sv, XMLEncodingUTF8},          {"\x00\x00\xFE\xFF"sv, XMLEncodingUTF32BE},
      {"\xFF\xFE\x00\x00"sv, XMLEncodingUTF32LE},   {"\xFE\xFF"sv, XMLEncodingUTF16BE},
      {"\xFF\xFE"sv, XMLEncodingUTF16LE},           {"\xF7\x64\x4C"sv, XMLEncodingUTF1},
      {"\xDD\x73\x66\x73"sv, XMLEncodingUTFEBCDIC}, {"\x0E\xFE\xFF"sv, XMLEncodingSCSU},
  };
  for (const TSignature& S : Fixed) {
    if (Starts(S.Bytes)) {
      SignatureLength = S.Bytes.size();
      return S.Code;
    }
  }
  // This signature has a variable fourth byte and therefore does not fit the table. A "-" after an
  // "8" belongs to it as well: 2B 2F 76 38 2D takes 5 bytes, 2B 2F 76 39 takes 4.
  if (Bytes.size() >= 4 && Starts("\x2B\x2F\x76"sv) &&
      std::string_view("\x2B\x2F\x38\x39").find(Bytes[3]) != std::string_view::npos) {
    SignatureLength = Bytes.size() >= 5 && Bytes[3] == '8' && Bytes[4] == '-' ? 5 : 4;
    return XMLEncodingUTF7;
  }
  if (Starts("\xFB\xEE\x28"sv)) {
    // The byte FF after the three fixed ones is optional and is removed with them when present.
    SignatureLength = Bytes.size() >= 4 && Bytes[3] == '\xFF' ? 4 : 3;
    return XMLEncodingBOCU1;
  }
  return XMLEncodingNone;
}

// Parses and compiles the schema, then parses and validates the document. A step runs only when
// the one before it succeeded, and all of them report through the same Problem, so the reason is
// that of the step that failed.
bool ValidateXMLWithSchema(const std::string& XMLText, const std::string& SchemaText, std::string& Reason) {
  Reason.clear();
  TXMLProblem Problem;
  xmlDocPtr SchemaDocument = ParseXMLText(SchemaText, false, Problem);
  if (SchemaDocument == nullptr) {
    Reason = Problem.Reason;
    return false;
  }
  xmlSchemaPtr Schema = CompileSchema(SchemaDocument, Problem);
  bool Valid = false;
  if (Schema != nullptr) {
    xmlDocPtr Document = ParseXMLText(XMLText, false, Problem);
    if (Document != nullptr) {
      Valid = ValidateDocument(Schema, Document, Problem);
      xmlFreeDoc(Document);
    }
    xmlSchemaFree(Schema);
  }
  // Released last, after the compiled schema, and also when compiling failed.
  xmlFreeDoc(SchemaDocument);
  if (!Valid) Reason = Problem.Reason.empty() ? std::string("The document does not match its schema") : Problem.Reason;
  return Valid;
}

// ---------------------------------------------------------------------------
// TCustomXMLDOMDocument
// ---------------------------------------------------------------------------

struct TCustomXMLDOMDocument::TSchema {
  // Owned here to keep the schema's source tree alive for as long as the compiled form. Members
  // are destroyed after the destructor's body, which gives the order the destructor needs.
  std::unique_ptr<TCustomXMLDOMDocument> Document;
  xmlSchemaPtr Schema = nullptr;
  // Empty when the schema declares none; it then applies to root elements without a namespace.
  std::string TargetNamespace;

  TSchema() = default;
  // A copy would free the same compiled schema a second time.
  TSchema(const TSchema&) = delete;
  TSchema& operator=(const TSchema&) = delete;
  // The compiled schema goes before the document it was read from.
  ~TSchema() {
    if (Schema != nullptr) xmlSchemaFree(Schema);
  }
};

// The library is set up before Clear makes the first libxml2 document, and the exception class is
// set before anything can raise through FErrors.
TCustomXMLDOMDocument::TCustomXMLDOMDocument() {
  EnsureXMLLibrary();
  FErrors.ExceptionClass = EXMLDocError::ClassRef();
  FFormatSettings = EnglishFormatSettings();
  Clear();
}

TCustomXMLDOMDocument::~TCustomXMLDOMDocument() {
  FSchemas.clear();
  ReplaceDocument(nullptr);
}

// A libxml2 document starts with the same fields as a node (type, name, children, last, parent,
// next, prev, doc), so it can stand in for one as long as only these are used.
TXMLNode TCustomXMLDOMDocument::Document() const { return reinterpret_cast<TXMLNode>(FDOM); }

// Takes ownership of NewDocument and ends the life of all node handles given out so far. The
// detached nodes go first: xmlFreeNode looks into the document a node points to, which must still
// exist then.
void TCustomXMLDOMDocument::ReplaceDocument(_xmlDoc* NewDocument) {
  FreeDetached();
  if (FDOM != nullptr) xmlFreeDoc(FDOM);
  FDOM = NewDocument;
}

void TCustomXMLDOMDocument::KeepDetached(TXMLNode Node) {
  if (Node != nullptr) FDetached.push_back(Node);
}

void TCustomXMLDOMDocument::ForgetDetached(TXMLNode Node) {
  // Searched from the back, where a node just made by CreateNode is found at once. The last entry
  // for Node is erased, and an unknown node changes nothing. For A, B, C and Node B, next(It)
  // refers to A and its base() to B.
  auto It = std::find(FDetached.rbegin(), FDetached.rend(), Node);
  if (It != FDetached.rend()) FDetached.erase(std::next(It).base());
}

void TCustomXMLDOMDocument::FreeDetached() {
  // Only nodes that are still out of any tree are freed, each with its subtree; all of
  // them are found before the first is freed.
  std::vector<TXMLNode> Roots;
  for (TXMLNode Node : FDetached) {
    // A listed node that has a parent by now is freed with that parent's tree.
    if (Node->parent == nullptr) Roots.push_back(Node);
  }
  // KeepDetached does not look for duplicates, so a node may be listed twice; sorting and unique
  // keep it from being freed twice.
  std::sort(Roots.begin(), Roots.end());
  Roots.erase(std::unique(Roots.begin(), Roots.end()), Roots.end());
  for (TXMLNode Node : Roots) xmlFreeNode(Node);
  FDetached.clear();
}

void TCustomXMLDOMDocument::Clear() { DoClear(); }

// The first setter finds no declaration and creates it with version="1.0"; the second rebuilds it
// as version="1.0" encoding="UTF-8". Schemas, Errors and the encoding code stay as they are.
void TCustomXMLDOMDocument::DoClear() {
  ReplaceDocument(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
  if (FDOM == nullptr) throw std::bad_alloc();
  SetXMLVersion("1.0");
  SetXMLEncoding("UTF-8");
}

bool TCustomXMLDOMDocument::LoadFromFile(const std::string& FileName) {
  FErrors.Clear();
  return DoLoadFromFile(FileName);
}

bool TCustomXMLDOMDocument::LoadFromStream(TStream& Stream) {
  FErrors.Clear();
  return DoLoadFromStream(Stream);
}

bool TCustomXMLDOMDocument::SaveToFile(const std::string& FileName) {
  FErrors.Clear();
  return DoSaveToFile(FileName);
}

bool TCustomXMLDOMDocument::DoLoadFromFile(const std::string& FileName) {
  std::error_code Ec;
  // The error_code overload does not throw. A path that cannot be examined counts as not existing
  // and gives the same message.
  if (FileName.empty() || !std::filesystem::exists(FileName, Ec)) {
    FErrors.Add("File not found");
    return false;
  }
  try {
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
    return DoLoadFromStream(Stream);
  } catch (const EXMLDocError&) {
    return false;  // already in Errors
  } catch (const Exception& E) {
    FErrors.Add(E.Message());
    return false;
  }
}

bool TCustomXMLDOMDocument::DoLoadFromStream(TStream& Stream) {
  try {
    const int64_t Size = Stream.Size();
    // Checked before the buffer is allocated; a size of exactly 67108864 bytes is still accepted.
    // The test for a negative size comes first, because the cast would turn it into a huge number.
    if (Size < 0 || static_cast<uint64_t>(Size) > MaxXMLDocumentBytes) {
      FErrors.Add("The document is larger than " + std::to_string(MaxXMLDocumentBytes) + " bytes.");
      return false;
    }
    std::string Bytes(static_cast<size_t>(Size), '\0');
    // The stream is read from its beginning, wherever its position was.
    Stream.SetPosition(0);
    Stream.ReadBuffer(Bytes.data(), Size);
    LoadFromXML(Bytes);
    // The error count decides instead of LoadFromXML's result, so a message added by an override
    // also makes the load fail.
    return FErrors.Count() == 0;
  } catch (const EXMLDocError&) {
    return false;  // LoadFromXML has put the message into Errors already
  } catch (const Exception& E) {
    FErrors.Add(E.Message());
    return false;
  }
}

bool TCustomXMLDOMDocument::LoadFromXML(const std::string& Text) {
  FErrors.Clear();
  try {
    size_t SignatureLength = 0;
    const uint8_t Signature = DetectEncodingSignature(Text, SignatureLength);
    // Without a signature FEncoding keeps its value, and the choice below follows it.
    // XMLEncodingNone is thus not stored.
    if (Signature != XMLEncodingNone) FEncoding = Signature;
    const std::string_view Rest = std::string_view(Text).substr(SignatureLength);
    // Malformed UTF-8 gives the empty text, which then fails to parse.
    std::string Decoded;
    if (FEncoding == XMLEncodingUTF8) {
      if (IsWellFormedUTF8(Rest)) Decoded = Rest;
    } else {
      Decoded = AnsiToUTF8(Rest);
    }
    TXMLProblem Problem;
    xmlDocPtr Parsed = ParseXMLText(Decoded, true, Problem);
    if (Parsed == nullptr) {
      // A failed load leaves an empty document, as the parser does.
      ReplaceDocument(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
      FErrors.AddFmtSettings("Parse Error Line %d Position %d, \"%s\"", {Problem.Line, Problem.Column, Problem.Reason},
                             0, FFormatSettings);
      return false;
    }
    ReplaceDocument(Parsed);
    std::string Data;
    // The parser puts the declaration into fields of the document and makes no node for it. It is
    // added here as a processing instruction, so that GetXMLDeclarationNode finds it; a text
    // without one gets none.
    if (DeclarationData(Decoded, Data)) {
      xmlNodePtr Declaration = xmlNewDocPI(FDOM, reinterpret_cast<const xmlChar*>("xml"), Chars(Data));
      if (Declaration == nullptr) throw std::bad_alloc();
      LinkFirstChild(Document(), Declaration);
    }
    // Runs after the replacement: a document that fails its schema stays loaded, although the
    // result is false.
    return ValidateAgainstSchemas();
  } catch (const EXMLDocError&) {
    throw;
  } catch (const Exception& E) {
    // Other exceptions leave as the error collection's exception class, with their message
    // recorded. AddAndRaise does not return, so no result is needed after it.
    FErrors.AddAndRaise(E.Message());
  }
}

bool TCustomXMLDOMDocument::ValidateAgainstSchemas() {
  xmlNodePtr Root = xmlDocGetRootElement(FDOM);
  if (Root == nullptr || FSchemas.empty()) return true;
  const std::string Namespace = Root->ns != nullptr ? FromChars(Root->ns->href) : std::string();
  // The first schema with the root's namespace decides alone; a later one for the same namespace
  // is not tried. A root in a namespace without a schema passes unchecked.
  for (const auto& S : FSchemas) {
    if (S->TargetNamespace != Namespace) continue;
    TXMLProblem Problem;
    if (ValidateDocument(S->Schema, FDOM, Problem)) return true;
    FErrors.AddFmtSettings("Parse Error Line %d Position %d, \"%s\"", {Problem.Line, Problem.Column, Problem.Reason}, 0,
                           FFormatSettings);
    return false;
  }
  return true;
}

bool TCustomXMLDOMDocument::DoSaveToFile(const std::string& FileName) {
  // The whole text is made first; the file is replaced only once the new one is complete
  // on disk.
  TTextStream Text;
  // When the text cannot be made, the file is not touched.
  if (!DoSaveToStream(Text)) return false;
  std::string Error;
  if (WriteWholeFile(FileName, Text.Text(), Error,
                     FSavedAtChosenName ? ChosenNameOptions({}, FOwnFileKind) : TWriteOptions()))
    return true;
  FErrors.Add(Error);
  return false;
}

bool TCustomXMLDOMDocument::DoSaveToStream(TStream& Stream) {
  TXMLNode Declaration = GetXMLDeclarationNode();
  const std::string Encoding =
      Declaration != nullptr ? DeclarationValue(FromChars(Declaration->content), "encoding", "") : std::string();
  std::string Bytes, Reason;
  // Serialized into memory first, so that a failure here leaves the stream unwritten. Encoding is
  // empty when the declaration is missing or names none.
  if (!SerializeDocument(FDOM, Encoding, Bytes, Reason)) {
    FErrors.Add(Reason);
    return false;
  }
  try {
    Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    return true;
  } catch (const Exception& E) {
    FErrors.Add(E.Message());
    return false;
  }
}

// Asks for UTF-8 whatever encoding the declaration names. Errors is neither cleared nor added to.
std::string TCustomXMLDOMDocument::GetXML() {
  std::string Bytes, Reason;
  SerializeDocument(FDOM, "UTF-8", Bytes, Reason);
  return Bytes;
}

TXMLNode TCustomXMLDOMDocument::GetXMLDeclarationNode() {
  xmlNodePtr First = FDOM != nullptr ? FDOM->children : nullptr;
  if (First != nullptr && First->type == XML_PI_NODE && FromChars(First->name) == "xml") return First;
  return nullptr;
}

void TCustomXMLDOMDocument::SetXMLVersion(const std::string& Text) { SetDeclarationAttribute("version", Text); }

void TCustomXMLDOMDocument::SetXMLEncoding(const std::string& Text) { SetDeclarationAttribute("encoding", Text); }

// Rebuilds the whole declaration in the order XML prescribes. Setting encoding to "UTF-8" on
// version="1.0" standalone="yes" gives version="1.0" encoding="UTF-8" standalone="yes". Anything
// else in the old data is dropped.
void TCustomXMLDOMDocument::SetDeclarationAttribute(const char* Name, const std::string& Value) {
  TXMLNode Declaration = GetXMLDeclarationNode();
  const std::string Data = Declaration != nullptr ? FromChars(Declaration->content) : std::string();
  const bool Have = Declaration != nullptr;
  // XML requires a version in the declaration, hence the default "1.0"; the other two may be
  // missing.
  std::string Attributes[3][2] = {{"version", Have ? DeclarationValue(Data, "version", "1.0") : "1.0"},
                                  {"encoding", Have ? DeclarationValue(Data, "encoding", "") : ""},
                                  {"standalone", Have ? DeclarationValue(Data, "standalone", "") : ""}};
  std::string NewData;
  for (auto& A : Attributes) {
    if (A[0] == Name) A[1] = Value;
    // An empty value leaves the pseudo-attribute out, so setting one to "" removes it.
    if (A[1].empty()) continue;
    if (!NewData.empty()) NewData += ' ';
    NewData += A[0] + "=\"" + A[1] + "\"";
  }
  if (Declaration != nullptr) {
    // Changing the existing node keeps handles to the declaration valid.
    xmlNodeSetContent(Declaration, Chars(NewData));
    return;
  }
  Declaration = xmlNewDocPI(FDOM, reinterpret_cast<const xmlChar*>("xml"), Chars(NewData));
  if (Declaration == nullptr) throw std::bad_alloc();
  LinkFirstChild(Document(), Declaration);
}

TXMLNode TCustomXMLDOMDocument::CreateNode(const std::string& Name, int32_t NodeType, const std::string& Text) {
  xmlNodePtr Node = nullptr;
  switch (NodeType) {
    case NODE_ELEMENT:
      RequireXMLName(Name);
      // The content argument stays null because libxml2 would read it as markup with entity
      // references; the text node added next takes "R&D" literally.
      Node = xmlNewDocNode(FDOM, nullptr, Chars(Name), nullptr);
      if (Node != nullptr && !Text.empty()) LinkLastChild(Node, xmlNewDocText(FDOM, Chars(ToXMLText(Text))));
      break;
    case NODE_ATTRIBUTE: {
      RequireXMLName(Name);
      // Made without a value: libxml2 would read "&" in a value as an entity reference.
      xmlAttrPtr Attribute = xmlNewDocProp(FDOM, Chars(Name), nullptr);
      // An attribute shares its leading fields, up to and including ns, with a node. That is what
      // lets it travel as a TXMLNode.
      Node = reinterpret_cast<xmlNodePtr>(Attribute);
      if (Node != nullptr && !Text.empty()) LinkLastChild(Node, xmlNewDocText(FDOM, Chars(ToXMLText(Text))));
      break;
    }
    case NODE_TEXT: Node = xmlNewDocText(FDOM, Chars(ToXMLText(Name))); break;
    case NODE_CDATA_SECTION: {
      const std::string Content = ToXMLText(Name);
      Node = xmlNewCDataBlock(FDOM, Chars(Content), static_cast<int>(Content.size()));
      break;
    }
    case NODE_ENTITY_REFERENCE:
      RequireXMLName(Name);
      Node = xmlNewReference(FDOM, Chars(Name));
      break;
    case NODE_PROCESSING_INSTRUCTION:
      RequireXMLName(Name);
      Node = xmlNewDocPI(FDOM, Chars(Name), Chars(ToXMLText(Text)));
      break;
    case NODE_COMMENT: Node = xmlNewDocComment(FDOM, Chars(ToXMLText(Name))); break;
    case NODE_DOCUMENT_FRAGMENT: Node = xmlNewDocFragment(FDOM); break;
    default: FErrors.AddAndRaise("Invalid Node Type");
  }
  if (Node == nullptr) throw std::bad_alloc();
  // Registered before it is handed out, so the document frees the node even if the caller never
  // inserts it.
  KeepDetached(Node);
  return Node;
}

void TCustomXMLDOMDocument::AddSchema(std::unique_ptr<TCustomXMLDOMDocument> SchemaDocument) {
  if (!SchemaDocument) return;
  TXMLProblem Problem;
  auto Entry = std::make_unique<TSchema>();
  Entry->Schema = CompileSchema(SchemaDocument->FDOM, Problem);
  // SchemaDocument was passed by value, so it is destroyed with the exception and the caller does
  // not get it back.
  if (Entry->Schema == nullptr) throw EXMLDocError(Problem.Reason);
  Entry->TargetNamespace = FromChars(Entry->Schema->targetNamespace);
  // Moving the pointer leaves the document where it is in memory, so what the compiled schema
  // refers to stays in place.
  Entry->Document = std::move(SchemaDocument);
  FSchemas.push_back(std::move(Entry));
}

}  // namespace quorvel
