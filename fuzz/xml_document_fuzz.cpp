// Fuzz target for XML documents read through the document class: any bytes are loaded
// as a document. A load that fails must leave an error and an empty document; a load
// that succeeds must give a text that loads again to the very same text. Every element
// is walked with the navigation, search and typed readers. Anything else (a crash, a
// sanitizer report, an exception other than the readers' documented ones) is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/xml/XMLTree.h"

namespace {

using namespace quorvel;

constexpr size_t kMaxInput = 1 << 16;

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "xml_document_fuzz: %s\n", What);
  std::abort();
}

void WalkElements(TXMLTree& Doc) {
  const TXMLNodeList Elements = Doc.SelectNodes("//*", nullptr);
  TXMLNode Root = Doc.GetDocumentElement();
  for (TXMLNode Element : Elements) {
    if (Doc.GetNodeDepth(Element) < 2) Fail("an element above the document");
    if (Doc.GetNodePath(Element).empty()) Fail("an element without a path");
    // A search from an element never returns a node outside it.
    TXMLNode Found = Doc.FindNodeByName(Element, XMLNodeName(Element), true, true, NODE_ELEMENT);
    if (Found != Element) Fail("an element does not find itself first");
    // Neither does a search for a name found elsewhere in the document.
    for (const auto& [Name, Type] : {std::pair{XMLNodeName(Root), NODE_ELEMENT}, {std::string("#text"), AnyNodeType}}) {
      TXMLNode Hit = Doc.FindNodeByName(Element, Name, false, true, Type);
      for (TXMLNode P = Hit; Hit != nullptr && P != Element; P = XMLParentNode(P)) {
        if (P == nullptr) Fail("a search left its start");
      }
    }
    Doc.GetAttributesText(Element);
    Doc.GetLastChild(Element, NODE_TEXT);
    Doc.ReadBool(Element, false);
    Doc.ReadInt64(Element, 0);
    Doc.ReadFloat(Element, 0);
    Doc.ReadDateTime(Element, 0);
    try {
      Doc.ReadHPDateTime(Element);
    } catch (const EConvertError&) {
      // a date that does not exist is reported this way
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > kMaxInput) return 0;
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  try {
    TXMLTree Doc;
    if (!Doc.LoadFromXML(Text)) {
      if (!Doc.Errors().HasErrors) Fail("a failed load without an error");
      if (Doc.GetDocumentElement() != nullptr) Fail("a failed load left a tree");
      return 0;
    }
    const std::string Written = Doc.GetXML();
    TXMLTree Again;
    if (!Again.LoadFromXML(Written)) Fail("a written document does not load");
    if (Again.GetXML() != Written) Fail("a written document reads back differently");
    WalkElements(Doc);
    // Changing the tree keeps it writable and readable.
    if (TXMLNode Root = Doc.GetDocumentElement()) {
      Doc.SetNodeText(Doc.ForcePath(Root, "x/y", true), Text.substr(0, 64));
      Doc.SetAttribute(Root, "a", Text.substr(0, 64));
      Doc.RemoveChildByName(Root, "x", false, true);
      TXMLTree Third;
      if (!Third.LoadFromXML(Doc.GetXML())) Fail("a changed document does not load");
    }
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "unexpected exception: %s\n", Error.what());
    std::abort();
  }
  return 0;
}
