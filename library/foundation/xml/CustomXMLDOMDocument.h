// The document class through which all XML of the program is read and written
// (layouts, video-information files, annotation filters, user annotation lists, analysis
// results, report answers), over libxml2. It loads from a file, a stream or a text
// (detecting a byte-order mark, decoding UTF-8), keeps the XML declaration as the
// document's first node, saves in the declared encoding, and collects every load and
// save problem in its error collection instead of raising. Every text is treated as
// untrusted: no document type declaration, no entity expansion, nothing fetched.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/ErrorMessage.h"
#include "foundation/Exceptions.h"
#include "foundation/FileStream.h"
#include "foundation/Locale.h"
#include "foundation/Root.h"

// libxml2's own structure names, declared here so that its header stays out of ours.
// NOLINTBEGIN(bugprone-reserved-identifier)
struct _xmlNode;
struct _xmlDoc;
struct _xmlSchema;
// NOLINTEND(bugprone-reserved-identifier)

namespace quorvel {

// The exception class of a document's error collection.
QUORVEL_DECLARE_EXCEPTION(EXMLDocError, Exception);

// A node of a document: elements, attributes, texts and the document itself. Nodes
// belong to their document and stay valid until it is cleared, reloaded or destroyed,
// also after they were removed from the tree. nullptr is "none".
using TXMLNode = _xmlNode*;
using TXMLNodeList = std::vector<TXMLNode>;

// The DOM node types.
inline constexpr int32_t NODE_ELEMENT = 1;
inline constexpr int32_t NODE_ATTRIBUTE = 2;
inline constexpr int32_t NODE_TEXT = 3;
inline constexpr int32_t NODE_CDATA_SECTION = 4;
inline constexpr int32_t NODE_ENTITY_REFERENCE = 5;
inline constexpr int32_t NODE_PROCESSING_INSTRUCTION = 7;
inline constexpr int32_t NODE_COMMENT = 8;
inline constexpr int32_t NODE_DOCUMENT = 9;
inline constexpr int32_t NODE_DOCUMENT_FRAGMENT = 11;
// Any type, where a navigation operation says so.
inline constexpr int32_t AnyNodeType = 13;

// Texts larger than this are refused before parsing (a guard against hostile input;
// the largest documents of the program are a small fraction of it).
inline constexpr size_t MaxXMLDocumentBytes = size_t{64} * 1024 * 1024;

// The node's DOM type (0 for none); its name as the DOM gives it ("#text",
// "#comment", "#document", the qualified name of elements and attributes, the target
// of a processing instruction); its value (the text of texts, comments, CDATA and
// processing instructions, the value of attributes, "" otherwise); its parent (for an
// attribute: its element); and its XML text.
int32_t XMLNodeType(TXMLNode Node);
std::string XMLNodeName(TXMLNode Node);
std::string XMLNodeValue(TXMLNode Node);
TXMLNode XMLParentNode(TXMLNode Node);
std::string XMLNodeXML(TXMLNode Node);

// Byte-order marks ("signatures") at the start of a text.
inline constexpr uint8_t XMLEncodingNone = 0;
inline constexpr uint8_t XMLEncodingUTF8 = 1;
inline constexpr uint8_t XMLEncodingUTF16BE = 2;
inline constexpr uint8_t XMLEncodingUTF16LE = 3;
inline constexpr uint8_t XMLEncodingUTF32BE = 4;
inline constexpr uint8_t XMLEncodingUTF32LE = 5;
inline constexpr uint8_t XMLEncodingUTF7 = 6;
inline constexpr uint8_t XMLEncodingUTF1 = 7;
inline constexpr uint8_t XMLEncodingUTFEBCDIC = 8;
inline constexpr uint8_t XMLEncodingSCSU = 9;
inline constexpr uint8_t XMLEncodingBOCU1 = 10;
// The encoding code of the signature at the start of Bytes (XMLEncodingNone when
// there is none) and how many bytes it takes.
uint8_t DetectEncodingSignature(std::string_view Bytes, size_t& SignatureLength);

// Validates XMLText against the XSD SchemaText (for the empty namespace). True when
// valid; otherwise false with the reason of the first problem. Nothing outside the two
// texts is read (schema includes and imports are refused).
bool ValidateXMLWithSchema(const std::string& XMLText, const std::string& SchemaText, std::string& Reason);

// The document. One thread at a time. A derived class that overrides DoClear calls
// Clear in its own constructor (the base constructor runs the base DoClear).
class TCustomXMLDOMDocument : public TObject {
 public:
  TCustomXMLDOMDocument();
  ~TCustomXMLDOMDocument() override;
  TCustomXMLDOMDocument(const TCustomXMLDOMDocument&) = delete;
  TCustomXMLDOMDocument& operator=(const TCustomXMLDOMDocument&) = delete;

  // The encoding code of the last signature seen; XMLEncodingUTF8 after creation.
  uint8_t Encoding() const { return FEncoding; }
  // The problems of the last load or save; its exception class is EXMLDocError.
  TErrorMessage& Errors() { return FErrors; }
  const TErrorMessage& Errors() const { return FErrors; }
  // The English (United States) settings in which numbers are written and read.
  const TFormatSettings& FormatSettings() const { return FFormatSettings; }

  // An empty document: the declaration with version "1.0" and encoding "UTF-8".
  void Clear();
  // Each clears Errors first; false with the problems in Errors.
  bool LoadFromFile(const std::string& FileName);
  bool LoadFromStream(TStream& Stream);
  // Replaces the file as a whole (written beside it, then renamed over it).
  bool SaveToFile(const std::string& FileName);
  // Whether the names SaveToFile writes are chosen by the user (a layout saved as...): they are then
  // checked as every such name is (ChosenNameReason), and the refusal is one of Errors. OwnFileKind
  // names the kind of the program's own files the document is (TWriteOptions::OwnFileKind): a layout
  // replaces layouts.
  void SetSavedAtChosenName(bool Chosen, std::string OwnFileKind = {}) {
    FSavedAtChosenName = Chosen;
    FOwnFileKind = std::move(OwnFileKind);
  }

  // Parses Text (bytes: a signature is detected and removed; UTF-8 is decoded, other
  // encodings are read as Windows-1252). Errors is cleared first; a parse error adds
  // "Parse Error Line %d Position %d, \"%s\"". True when Errors stays empty.
  virtual bool LoadFromXML(const std::string& Text);
  // The document as UTF-8 XML text, as it would be saved.
  virtual std::string GetXML();

  // The document node (the parent meant when an operation is given none).
  TXMLNode Document() const;
  // The first child of the document when it is the processing instruction "xml".
  virtual TXMLNode GetXMLDeclarationNode();
  // Set one pseudo-attribute of the declaration (adding the declaration when missing).
  void SetXMLVersion(const std::string& Text);
  void SetXMLEncoding(const std::string& Text);

  // A new node that is not yet in the tree: an element or attribute named Name with
  // a text child holding Text (when not empty), a text, CDATA section or comment
  // holding Name, an entity reference to Name, a processing instruction Name with
  // data Text, or a document fragment. Another type adds "Invalid Node Type" to Errors
  // and raises EXMLDocError; a name that is not an XML name raises EXMLDocError.
  TXMLNode CreateNode(const std::string& Name, int32_t NodeType, const std::string& Text);

  // Takes SchemaDocument over; documents loaded afterwards are validated against it
  // when their root element is in its target namespace. A document that is no valid
  // schema raises EXMLDocError.
  virtual void AddSchema(std::unique_ptr<TCustomXMLDOMDocument> SchemaDocument);

 protected:
  virtual void DoClear();
  virtual bool DoLoadFromFile(const std::string& FileName);
  virtual bool DoLoadFromStream(TStream& Stream);
  virtual bool DoSaveToFile(const std::string& FileName);
  virtual bool DoSaveToStream(TStream& Stream);

  // Nodes out of the tree (made and not yet inserted, or removed) are kept until the
  // document is cleared or destroyed, so that callers' handles stay valid.
  void KeepDetached(TXMLNode Node);
  void ForgetDetached(TXMLNode Node);

 private:
  struct TSchema;

  void ReplaceDocument(_xmlDoc* NewDocument);
  void FreeDetached();
  void SetDeclarationAttribute(const char* Name, const std::string& Value);
  bool ValidateAgainstSchemas();

  uint8_t FEncoding = 1;
  TErrorMessage FErrors;
  TFormatSettings FFormatSettings;
  std::vector<std::unique_ptr<TSchema>> FSchemas;
  _xmlDoc* FDOM = nullptr;
  std::vector<TXMLNode> FDetached;
  bool FSavedAtChosenName = false;
  std::string FOwnFileKind;
};

}  // namespace quorvel
