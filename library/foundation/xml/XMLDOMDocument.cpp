// Node creation, navigation, search and XPath selection of TXMLDOMDocument; the typed
// element values are in XMLDOMDocument_Values.cpp.
#include "foundation/xml/XMLDOMDocument.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include "foundation/TextHelpers.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/xml/XMLLibrary.h"

namespace quorvel {

using namespace xmlinternal;

namespace {

const xmlChar* Chars(const std::string& S) { return reinterpret_cast<const xmlChar*>(S.c_str()); }

// Compares directly because the NODE_ constants have the numbers of libxml2's own node types. Node
// must not be null.
bool TypeMatches(TXMLNode Node, int32_t NodeType) { return NodeType == AnyNodeType || Node->type == NodeType; }

// The children of a node as the DOM shows them: an entity reference's libxml2 children
// are the entity's declaration, which is not part of the tree.
TXMLNode FirstChildOf(TXMLNode Node) { return Node->type == XML_ENTITY_REF_NODE ? nullptr : Node->children; }
TXMLNode LastChildOf(TXMLNode Node) { return Node->type == XML_ENTITY_REF_NODE ? nullptr : Node->last; }

// Which node types may be inserted under which.
bool CanHoldChild(TXMLNode Parent, int32_t ChildType) {
  switch (Parent->type) {
    case XML_DOCUMENT_NODE:
      // A document has one root element at most; a second one is refused. Text directly under the
      // document is refused too.
      if (ChildType == NODE_ELEMENT) return xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(Parent)) == nullptr;
      return ChildType == NODE_PROCESSING_INSTRUCTION || ChildType == NODE_COMMENT;
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE:
      return ChildType == NODE_ELEMENT || ChildType == NODE_TEXT || ChildType == NODE_CDATA_SECTION ||
             ChildType == NODE_ENTITY_REFERENCE || ChildType == NODE_PROCESSING_INSTRUCTION ||
             ChildType == NODE_COMMENT;
    case XML_ATTRIBUTE_NODE: return ChildType == NODE_TEXT || ChildType == NODE_ENTITY_REFERENCE;
    default: return false;
  }
}

bool SameName(TXMLNode Node, const std::string& Name, bool CaseSensitive) {
  // The qualified name is compared, so "a" does not find an element "p:a".
  const std::string Own = XMLNodeName(Node);
  return CaseSensitive ? Own == Name : SameText(Own, Name);
}

bool SameValue(TXMLNode Node, const std::string& Value, bool CaseSensitive) {
  // XMLNodeValue gives "" for elements and documents, so these match an empty Value alone.
  const std::string Own = XMLNodeValue(Node);
  return CaseSensitive ? Own == Value : SameText(Own, Value);
}

// The lines of a text split at CR, LF or CR LF.
std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> Lines;
  std::string Line;
  for (size_t I = 0; I < Text.size(); ++I) {
    const char C = Text[I];
    if (C == '\r' || C == '\n') {
      Lines.push_back(Line);
      Line.clear();
      // CR LF counts as one break: "a=1", CR LF, "b=2" gives two lines, while two CRs in a row
      // give an empty line between them.
      if (C == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
    } else {
      Line += C;
    }
  }
  // A break at the very end adds no empty line.
  if (!Line.empty()) Lines.push_back(Line);
  return Lines;
}

void CollectXPathError(void* UserData, xmlErrorPtr Error) {
  auto* Message = static_cast<std::string*>(UserData);
  // The first message is kept, as later ones may only follow from it. The line break libxml2 puts
  // at the end is cut off so that the message fits into an exception text.
  if (Message->empty() && Error != nullptr && Error->message != nullptr) {
    *Message = Error->message;
    while (!Message->empty() && (Message->back() == '\n' || Message->back() == ' ')) Message->pop_back();
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Making nodes
// ---------------------------------------------------------------------------

TXMLNode TXMLDOMDocument::AddChild(TXMLNode Parent, const std::string& Name, const std::string& Text,
                                   int32_t NodeType) {
  return AppendNode(Parent, Name, Text, NodeType);
}

TXMLNode TXMLDOMDocument::AppendNode(TXMLNode Parent, const std::string& Name, const std::string& Text,
                                     int32_t NodeType) {
  // Made before the target is checked. If the target refuses it, the node stays in the detached
  // list and is freed with the document.
  TXMLNode Node = CreateNode(Name, NodeType, Text);
  // A new fragment is empty: appending it inserts nothing.
  if (NodeType == NODE_DOCUMENT_FRAGMENT) return Node;
  TXMLNode Target = Parent != nullptr ? Parent : Document();
  if (!CanHoldChild(Target, NodeType))
    throw EXMLDocError("A node of type " + std::to_string(NodeType) + " cannot be inserted under a node of type " +
                       std::to_string(XMLNodeType(Target)));
  // From here on the tree owns the node, so its entry in the detached list has to go.
  ForgetDetached(Node);
  LinkLastChild(Target, Node);
  return Node;
}

TXMLNode TXMLDOMDocument::AddElement(TXMLNode Parent, const std::string& Name, const std::string& Text) {
  return AddChild(Parent, Name, Text, NODE_ELEMENT);
}

TXMLNode TXMLDOMDocument::AddElementWithAttributes(TXMLNode Parent, const std::string& Name, const std::string& Text,
                                                   const std::string& AttributesText) {
  // The element is in the tree before its attributes are read. An invalid attribute name raises
  // and leaves the element there with the attributes set up to that point.
  TXMLNode Element = AddElement(Parent, Name, Text);
  SetAttributesFromText(Element, AttributesText);
  return Element;
}

TXMLNode TXMLDOMDocument::SetAttribute(TXMLNode Node, const std::string& Name, const std::string& Value) {
  if (Node == nullptr) return nullptr;
  if (Node->type != XML_ELEMENT_NODE) throw EXMLDocError("Only elements have attributes");
  // An invalid name raises here, before the element's present attribute is touched.
  TXMLNode Attribute = CreateNode(Name, NODE_ATTRIBUTE, Value);
  ForgetDetached(Attribute);
  if (TXMLNode Old = DoGetAttributeNode(Node, Name)) {
    // The new attribute takes the place of the old one, so the order of the attributes stays the
    // same. The old one is kept as detached because callers may still hold its handle.
    xmlReplaceNode(Old, Attribute);
    KeepDetached(Old);
  } else {
    LinkAttribute(Node, reinterpret_cast<xmlAttrPtr>(Attribute));
  }
  return Attribute;
}

// Reads the format GetAttributesText writes, one name=value per line, with quotes allowed around
// either part. Lines without "=" or with an empty name are skipped. Returns the first attribute
// set, or nullptr when there was none.
TXMLNode TXMLDOMDocument::SetAttributesFromText(TXMLNode Node, const std::string& Text) {
  if (Node == nullptr) return nullptr;
  TXMLNode First = nullptr;
  for (const std::string& Line : SplitLines(Text)) {
    // The first "=" separates, so the value may contain more of them: q=a=b sets q to "a=b".
    const size_t Equals = Line.find('=');
    if (Equals == std::string::npos) continue;
    const std::string Name = UnquoteChar(Line.substr(0, Equals), '"');
    if (Name.empty()) continue;
    TXMLNode Attribute = SetAttribute(Node, Name, UnquoteChar(Line.substr(Equals + 1), '"'));
    if (First == nullptr) First = Attribute;
  }
  return First;
}

TXMLNode TXMLDOMDocument::ForcePath(TXMLNode Parent, const std::string& Path, bool Reuse) {
  return DoForcePath(Parent, Path, Reuse);
}

// Walks the path part by part and returns the node of the last one. Empty parts are skipped, so
// "a//b/" means the same as "a/b", and an empty path returns the starting node. Under the
// document, a part that would need a second root element raises EXMLDocError.
TXMLNode TXMLDOMDocument::DoForcePath(TXMLNode Parent, const std::string& Path, bool Reuse) {
  TXMLNode Node = Parent != nullptr ? Parent : Document();
  size_t Begin = 0;
  // Begin may equal the size once, after a trailing "/", which gives an empty part. The next step
  // puts it past the size and ends the loop.
  while (Begin <= Path.size()) {
    size_t End = Path.find('/', Begin);
    if (End == std::string::npos) End = Path.size();
    const std::string Part = Path.substr(Begin, End - Begin);
    Begin = End + 1;
    if (Part.empty()) continue;
    // Names are compared without regard to case here. Without Reuse a new element is made for
    // every part.
    TXMLNode Found = Reuse ? FindNodeByName(Node, Part, false, false, NODE_ELEMENT) : nullptr;
    Node = Found != nullptr ? Found : AddElement(Node, Part);
  }
  return Node;
}

void TXMLDOMDocument::SetNodeText(TXMLNode Node, const std::string& Text) {
  if (Node == nullptr) return;
  switch (Node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    // For these types libxml2 stores the string as it is, without looking for entity references.
    case XML_PI_NODE: xmlNodeSetContent(Node, Chars(ToXMLText(Text))); return;
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_DOCUMENT_FRAG_NODE: break;
    default: return;
  }
  // Replaces the first text child, the one GetNodeText reads, and leaves the rest: "z" set on
  // <a>x<b/>y</a> gives <a>z<b/>y</a>. Setting the content of the element itself would remove all
  // its children and read "&" as markup.
  for (TXMLNode Child = Node->children; Child != nullptr; Child = Child->next) {
    if (Child->type == XML_TEXT_NODE) {
      xmlNodeSetContent(Child, Chars(ToXMLText(Text)));
      return;
    }
  }
  // Without a text child the new one goes last: <a><b/></a> becomes <a><b/>z</a>.
  xmlNodePtr Added = xmlNewDocText(Node->doc, Chars(ToXMLText(Text)));
  if (Added == nullptr) throw std::bad_alloc();
  LinkLastChild(Node, Added);
}

void TXMLDOMDocument::RemoveChildren(TXMLNode Node, int32_t NodeType) {
  if (Node == nullptr) return;
  // Collected first because unlinking a node clears its next pointer, which would end the walk
  // after the first removal.
  TXMLNodeList Doomed;
  for (TXMLNode Child = FirstChildOf(Node); Child != nullptr; Child = Child->next) {
    if (TypeMatches(Child, NodeType)) Doomed.push_back(Child);
  }
  for (TXMLNode Child : Doomed) RemoveNode(Child);
}

void TXMLDOMDocument::RemoveNode(TXMLNode Node) {
  // A node without a parent is already out of the tree, or is the document itself. Returning here
  // also keeps it from being listed as detached again.
  if (Node == nullptr || Node->parent == nullptr) return;
  xmlUnlinkNode(Node);
  // The node keeps its subtree, and handles into it stay valid until the document is cleared or
  // replaced.
  KeepDetached(Node);
}

void TXMLDOMDocument::RemoveChildByName(TXMLNode Node, const std::string& Name, bool CaseSensitive, bool Recursive) {
  // When nothing is found, RemoveNode gets nullptr and does nothing.
  RemoveNode(FindNodeByName(Node, Name, CaseSensitive, Recursive, NODE_ELEMENT));
}

// ---------------------------------------------------------------------------
// Navigation
// ---------------------------------------------------------------------------

TXMLNode TXMLDOMDocument::GetDocumentElement() const {
  // Skips the declaration, comments and other processing instructions before the root; nullptr
  // when there is no root element.
  return xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(Document()));
}

TXMLNode TXMLDOMDocument::GetFirstChild(TXMLNode Node, int32_t NodeType) {
  TCodeSiteApplicationLog& Log = ApplicationLog();
  // Returns early so that the path and texts for the log are not built on every call when the
  // category is off.
  if (!Log.IsCategoryEnabled(lcXMLInternals)) return DoGetFirstChild(Node, NodeType);
  // Held in a variable so that the trace spans the whole method, up to its return.
  const auto Trace = Log.TraceMethod("TXMLDOMDocument.GetFirstChild", lcXMLInternals);
  TXMLNode Child = DoGetFirstChild(Node, NodeType);
  if (Child == nullptr) {
    Log.LogMessage("Node = nil", lcXMLInternals);
  } else {
    // LogPath is used instead of GetNodePath, which raises for a comment or a CDATA section.
    Log.LogFormat("Node = \"%s\" \"%s\" \"%s\"", {LogPath(Child), GetAttributesText(Child), GetNodeText(Child, "")},
                  lcXMLInternals);
  }
  return Child;
}

TXMLNode TXMLDOMDocument::DoGetFirstChild(TXMLNode Node, int32_t NodeType) {
  if (Node == nullptr) return nullptr;
  TXMLNode Child = FirstChildOf(Node);
  // The search goes on among the siblings, so the result is the first child of the wanted type
  // even when others come before it.
  if (Child != nullptr && !TypeMatches(Child, NodeType)) return DoGetNextSibling(Child, NodeType);
  return Child;
}

TXMLNode TXMLDOMDocument::GetLastChild(TXMLNode Node, int32_t NodeType) {
  if (Node == nullptr) return nullptr;
  TXMLNode Child = LastChildOf(Node);
  // The mirror image of DoGetFirstChild: starts at the last child and goes backwards.
  if (Child != nullptr && !TypeMatches(Child, NodeType)) return DoGetPreviousSibling(Child, NodeType);
  return Child;
}

TXMLNode TXMLDOMDocument::GetNextSibling(TXMLNode Node, int32_t NodeType) { return DoGetNextSibling(Node, NodeType); }

TXMLNode TXMLDOMDocument::DoGetNextSibling(TXMLNode Node, int32_t NodeType) {
  if (Node == nullptr) return nullptr;
  // Starts after Node, which is itself not tested. For an attribute, next leads to the element's
  // following attribute.
  for (TXMLNode Sibling = Node->next; Sibling != nullptr; Sibling = Sibling->next) {
    if (TypeMatches(Sibling, NodeType)) return Sibling;
  }
  return nullptr;
}

TXMLNode TXMLDOMDocument::GetPreviousSibling(TXMLNode Node, int32_t NodeType) {
  return DoGetPreviousSibling(Node, NodeType);
}

TXMLNode TXMLDOMDocument::DoGetPreviousSibling(TXMLNode Node, int32_t NodeType) {
  if (Node == nullptr) return nullptr;
  for (TXMLNode Sibling = Node->prev; Sibling != nullptr; Sibling = Sibling->prev) {
    if (TypeMatches(Sibling, NodeType)) return Sibling;
  }
  return nullptr;
}

bool TXMLDOMDocument::HasChildOfType(TXMLNode Node, int32_t NodeType) {
  return GetFirstChild(Node, NodeType) != nullptr;
}

// Returns the first direct text child: for <a><b>x</b>y</a> that is "y". CDATA sections and deeper
// texts do not count. Default stands for a missing text child; one that exists but is empty gives
// "".
std::string TXMLDOMDocument::GetNodeText(TXMLNode Node, const std::string& Default) {
  if (Node == nullptr) return Default;
  for (TXMLNode Child = FirstChildOf(Node); Child != nullptr; Child = Child->next) {
    if (Child->type == XML_TEXT_NODE) return XMLNodeValue(Child);
  }
  return Default;
}

void TXMLDOMDocument::GetChildTexts(TXMLNode Node, const std::string& Name, std::vector<std::string>& List) {
  List.clear();
  if (Node == nullptr) return;
  for (TXMLNode Child = FirstChildOf(Node); Child != nullptr; Child = Child->next) {
    // A matching child without text adds "", so List has one entry per matching child. Letter case
    // counts here.
    if (Child->type == XML_ELEMENT_NODE && XMLNodeName(Child) == Name) List.push_back(GetNodeText(Child, ""));
  }
}

TXMLNode TXMLDOMDocument::GetAttributeNode(TXMLNode Node, const std::string& Name) {
  return DoGetAttributeNode(Node, Name);
}

TXMLNode TXMLDOMDocument::DoGetAttributeNode(TXMLNode Node, const std::string& Name) {
  // The type is checked because properties is a field of elements; documents and attributes have a
  // different layout at that place.
  if (Node == nullptr || Node->type != XML_ELEMENT_NODE) return nullptr;
  for (xmlAttrPtr A = Node->properties; A != nullptr; A = A->next) {
    TXMLNode Attribute = reinterpret_cast<TXMLNode>(A);
    if (XMLNodeName(Attribute) == Name) return Attribute;
  }
  return nullptr;
}

std::string TXMLDOMDocument::GetAttributeValue(TXMLNode Node, const std::string& Name, const std::string& Default) {
  return DoGetAttributeValue(Node, Name, Default);
}

std::string TXMLDOMDocument::DoGetAttributeValue(TXMLNode Node, const std::string& Name, const std::string& Default) {
  TCodeSiteApplicationLog& Log = ApplicationLog();
  const bool Logging = Log.IsCategoryEnabled(lcXMLInternals);
  // Trace is null when the category is off. Otherwise it lives until the method returns, so the
  // messages below fall within it.
  const auto Trace = Logging ? Log.TraceMethod("TXMLDOMDocument.DoGetAttributeValue", lcXMLInternals) : nullptr;
  if (Logging) Log.LogMessage("Getting attribute node", lcXMLInternals);
  TXMLNode Attribute = DoGetAttributeNode(Node, Name);
  if (Logging) {
    Log.LogBoolean(Attribute != nullptr, "Assigned(Node)", lcXMLInternals);
    if (Attribute != nullptr && Attribute->children != nullptr)
      Log.LogValue(XMLNodeXML(Attribute->children), "node.firstchild.xml", lcXMLInternals);
  }
  const std::string Value = XMLNodeValue(Attribute);
  // An empty attribute counts as missing: both a="" and no attribute a give Default. XMLNodeValue
  // accepts the nullptr of a missing one.
  return Value.empty() ? Default : Value;
}

std::string TXMLDOMDocument::GetAttributesText(TXMLNode Node) { return DoGetAttributesText(Node); }

std::string TXMLDOMDocument::DoGetAttributesText(TXMLNode Node) {
  std::string Text;
  if (Node == nullptr || Node->type != XML_ELEMENT_NODE) return Text;
  for (xmlAttrPtr A = Node->properties; A != nullptr; A = A->next) {
    TXMLNode Attribute = reinterpret_cast<TXMLNode>(A);
    // The separator goes before every entry but the first, so there is no CR at the end:
    // attributes a and b give a=1, CR, b=2.
    if (!Text.empty()) Text += '\r';
    Text += XMLNodeName(Attribute) + "=" + XMLNodeValue(Attribute);
  }
  return Text;
}

// Counts the node and its ancestors: the document is 1, the root element 2, its children 3. A node
// out of the tree is counted from the top of its own subtree, and none gives -1, below every real
// depth.
int32_t TXMLDOMDocument::GetNodeDepth(TXMLNode Node) const {
  if (Node == nullptr) return -1;
  int32_t Depth = 0;
  for (TXMLNode N = Node; N != nullptr; N = N->parent) {
    ++Depth;
    if (N->type == XML_DOCUMENT_NODE) break;
  }
  return Depth;
}

std::string TXMLDOMDocument::LogPath(TXMLNode Node) {
  // The log must not raise or touch Errors for node types that have no path.
  for (TXMLNode N = Node; N != nullptr; N = N->parent) {
    switch (N->type) {
      case XML_ELEMENT_NODE:
      case XML_ATTRIBUTE_NODE:
      case XML_TEXT_NODE:
      case XML_PI_NODE:
      // This continue belongs to the loop, not the switch, and goes on to the parent. GetNodePath
      // is called only when no ancestor has a type it would raise for.
      case XML_DOCUMENT_NODE: continue;
      default: return XMLNodeName(Node);
    }
  }
  return GetNodePath(Node);
}

// Goes from the node up to the top and puts each part in front. The attribute id of item in root
// gives /root/item/@id, and a text "x" in a gives /a/[x]. A processing instruction adds nothing,
// so its path is that of its parent.
std::string TXMLDOMDocument::GetNodePath(TXMLNode Node) {
  std::string Path;
  for (TXMLNode N = Node; N != nullptr; N = N->parent) {
    switch (N->type) {
      case XML_ELEMENT_NODE: Path.insert(0, "/" + XMLNodeName(N)); break;
      case XML_ATTRIBUTE_NODE: Path.insert(0, "/@" + XMLNodeName(N)); break;
      case XML_TEXT_NODE: Path.insert(0, "/[" + XMLNodeValue(N) + "]"); break;
      case XML_PI_NODE:
      case XML_DOCUMENT_NODE: break;
      default: Errors().AddAndRaise("Invalid Node Type");
    }
  }
  return Path;
}

// Start is changed as well: nullptr becomes the document, whose search has no end node.
void TXMLDOMDocument::GetSubtreeEnd(TXMLNode& Start, TXMLNode& End) {
  if (Start == nullptr) {
    Start = Document();
    End = nullptr;
    return;
  }
  End = Start->next != nullptr ? Start->next : Start->parent;
}

TXMLNode TXMLDOMDocument::GetNextInDocumentOrder(TXMLNode Node) {
  if (Node == nullptr) return Document();
  if (TXMLNode Child = FirstChildOf(Node)) return Child;
  // Climbs until an ancestor has a next sibling. In <r><a><b/></a><c/></r>, b has none, but its
  // parent a has c. Attributes are not visited, because they do not hang among the children.
  for (TXMLNode N = Node; N != nullptr; N = N->parent) {
    if (N->next != nullptr) return N->next;
  }
  return nullptr;
}

TXMLNode TXMLDOMDocument::GetNextNode(TXMLNode Node, TXMLNode Start, bool Recursive, int32_t NodeType,
                                      TXMLNode /*End*/) {
  // Without recursion the walk takes one step down from Start and then stays among the siblings
  // found there.
  if (!Recursive) return Node == Start ? DoGetFirstChild(Node, NodeType) : DoGetNextSibling(Node, NodeType);
  // In document order, Start's subtree ends at the first node that is not deeper than
  // Start. (Comparing with the depth of Start's next sibling or parent alone would let
  // the walk out when the next node lies higher up still.)
  const int32_t StartDepth = GetNodeDepth(Start);
  for (TXMLNode Candidate = GetNextInDocumentOrder(Node); Candidate != nullptr;
       Candidate = GetNextInDocumentOrder(Candidate)) {
    // In <r><a><b/></a><c/></r> with Start a, StartDepth is 3: b has depth 4 and is looked at, c
    // has depth 3 and ends the walk. This test comes before the type test, so a node of another
    // type ends it too.
    if (GetNodeDepth(Candidate) <= StartDepth) return nullptr;
    if (TypeMatches(Candidate, NodeType)) return Candidate;
  }
  return nullptr;
}

// Tests Start itself first, then its children or, with Recursive, its whole subtree in document
// order, and returns the first match. Test is SameName or SameValue in the searches here.
TXMLNode TXMLDOMDocument::FindNode(TXMLNode Start, const std::string& Wanted, bool CaseSensitive, bool Recursive,
                                   int32_t NodeType, TNodeTest Test) {
  TXMLNode End = nullptr;
  // Has to run before the loop because it replaces a null Start by the document, which GetNextNode
  // then compares with.
  GetSubtreeEnd(Start, End);
  for (TXMLNode Node = Start; Node != nullptr && Node != End;
       Node = GetNextNode(Node, Start, Recursive, NodeType, End)) {
    if (TypeMatches(Node, NodeType) && Test(Node, Wanted, CaseSensitive)) return Node;
  }
  return nullptr;
}

TXMLNode TXMLDOMDocument::FindNodeByName(TXMLNode Start, const std::string& Name, bool CaseSensitive, bool Recursive,
                                         int32_t NodeType) {
  return DoFindNodeByName(Start, Name, CaseSensitive, Recursive, NodeType);
}

TXMLNode TXMLDOMDocument::FindNodeInDocument(const std::string& Name, int32_t NodeType, bool CaseSensitive,
                                             bool Recursive) {
  // The null Start means the document. Without Recursive the search thus covers the document node
  // and its direct children, such as the declaration and the root element.
  return DoFindNodeByName(nullptr, Name, CaseSensitive, Recursive, NodeType);
}

TXMLNode TXMLDOMDocument::DoFindNodeByName(TXMLNode Start, const std::string& Name, bool CaseSensitive, bool Recursive,
                                           int32_t NodeType) {
  return FindNode(Start, Name, CaseSensitive, Recursive, NodeType, SameName);
}

TXMLNode TXMLDOMDocument::FindNodeByValue(TXMLNode Start, const std::string& Value, bool CaseSensitive, bool Recursive,
                                          int32_t NodeType) {
  return FindNode(Start, Value, CaseSensitive, Recursive, NodeType, SameValue);
}

// ---------------------------------------------------------------------------
// XPath
// ---------------------------------------------------------------------------

TXMLNode TXMLDOMDocument::SelectSingleNode(const std::string& XPath, TXMLNode Context) {
  return DoSelectSingleNode(XPath, Context);
}

TXMLNodeList TXMLDOMDocument::SelectNodes(const std::string& XPath, TXMLNode Context) {
  return DoSelectNodes(XPath, Context);
}

TXMLNode TXMLDOMDocument::DoSelectSingleNode(const std::string& XPath, TXMLNode Context) {
  // The whole expression is evaluated and the first node of the result is taken, so this costs as
  // much as SelectNodes.
  const TXMLNodeList Nodes = DoSelectNodes(XPath, Context);
  return Nodes.empty() ? nullptr : Nodes.front();
}

TXMLNodeList TXMLDOMDocument::DoSelectNodes(const std::string& XPath, TXMLNode Context) {
  // No namespace prefixes are registered with this context, so a prefixed name such as p:a in an
  // expression cannot be resolved.
  xmlXPathContextPtr Evaluator = xmlXPathNewContext(reinterpret_cast<xmlDocPtr>(Document()));
  if (Evaluator == nullptr) throw std::bad_alloc();
  std::string Problem;
  // Set before evaluation so that libxml2 hands its errors to Problem instead of its general error
  // handler. Problem has to outlive the evaluation.
  Evaluator->error = CollectXPathError;
  Evaluator->userData = &Problem;
  // Relative expressions start at this node; one that begins with "/" starts at the top of the
  // tree.
  Evaluator->node = Context != nullptr ? Context : Document();
  xmlXPathObjectPtr Result = xmlXPathEvalExpression(Chars(XPath), Evaluator);
  // The result does not depend on the context. Freeing it here covers the raising path below as
  // well.
  xmlXPathFreeContext(Evaluator);
  if (Result == nullptr) {
    throw EXMLDocError("Invalid XPath expression \"" + XPath + "\"" + (Problem.empty() ? "" : ": " + Problem));
  }
  TXMLNodeList Nodes;
  // An expression that gives a number, a string or a boolean, such as count(//a), is no error but
  // returns an empty list.
  if (Result->type == XPATH_NODESET && Result->nodesetval != nullptr) {
    for (int I = 0; I < Result->nodesetval->nodeNr; ++I) {
      TXMLNode Node = Result->nodesetval->nodeTab[I];
      // Namespace nodes of XPath are no tree nodes.
      if (Node != nullptr && Node->type != XML_NAMESPACE_DECL) Nodes.push_back(Node);
    }
  }
  // Frees the result set, not its tree nodes; those belong to the document, so the handles in
  // Nodes stay valid.
  xmlXPathFreeObject(Result);
  return Nodes;
}

void TXMLDOMDocument::SelectNodeTexts(const std::string& XPath, std::vector<std::string>& List) {
  List.clear();
  // One entry per selected node. An attribute gives its value, since that is its text child. A
  // node without a text child gives "", and this includes text nodes selected directly with
  // text().
  for (TXMLNode Node : SelectNodes(XPath, Document())) List.push_back(GetNodeText(Node, ""));
}

}  // namespace quorvel
