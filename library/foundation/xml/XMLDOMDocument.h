// Everything the program does with the tree of an XML document: making and inserting
// nodes and attributes, element paths, navigation among children and siblings of one
// node type, search by name or value within a subtree, XPath selection, and typed
// element values (Booleans, 64-bit integers, English floating-point numbers, date-times
// and high-precision date-times as child elements). Every XML file of the program is a
// TXMLTree or a descendant of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/HPDateTime.h"
#include "foundation/xml/CustomXMLDOMDocument.h"

namespace quorvel {

// A parent or context given as none means the document. Operations given a node of
// none do nothing and return none, "" or their default.
class TXMLDOMDocument : public TCustomXMLDOMDocument {
 public:
  // --- Making nodes -------------------------------------------------------------------
  // CreateNode, appended as the last child of Parent. Returns the appended node.
  TXMLNode AddChild(TXMLNode Parent, const std::string& Name, const std::string& Text, int32_t NodeType);
  TXMLNode AddElement(TXMLNode Parent, const std::string& Name, const std::string& Text = {});
  // An element, then SetAttributesFromText.
  TXMLNode AddElementWithAttributes(TXMLNode Parent, const std::string& Name, const std::string& Text,
                                    const std::string& AttributesText);
  // Sets an attribute on the element Node, replacing one of the same name in place.
  TXMLNode SetAttribute(TXMLNode Node, const std::string& Name, const std::string& Value);
  // Text holds lines (CR, LF or CR LF) of name=value; one pair of surrounding double
  // quotes is removed from name and value; lines without a name are skipped. Returns
  // the first attribute set.
  TXMLNode SetAttributesFromText(TXMLNode Node, const std::string& Text);
  // Walks Path ("a/b//c": empty parts skipped) down from Parent; with Reuse an element
  // of the part's name (ignoring case) among the children, or the current node itself
  // when it has that name, is taken, otherwise a new element is appended. Returns the
  // last node.
  TXMLNode ForcePath(TXMLNode Parent, const std::string& Path, bool Reuse);
  // The first text child takes Text, or a text child is appended. A text, CDATA,
  // comment or processing-instruction node takes Text itself.
  void SetNodeText(TXMLNode Node, const std::string& Text);
  void RemoveChildren(TXMLNode Node, int32_t NodeType);
  void RemoveNode(TXMLNode Node);
  // Removes what FindNodeByName(Node, Name, CaseSensitive, Recursive, element) finds
  // (which may be Node itself).
  void RemoveChildByName(TXMLNode Node, const std::string& Name, bool CaseSensitive, bool Recursive);

  // --- Navigation and search ------------------------------------------------------------
  TXMLNode GetDocumentElement() const;
  // The first (last) child of the type, the nearest following (preceding) sibling of
  // the type; AnyNodeType takes the very first, last, next or previous node. With the
  // log's XML category (16384) on, GetFirstChild and GetAttributeValue log what they do.
  TXMLNode GetFirstChild(TXMLNode Node, int32_t NodeType);
  virtual TXMLNode GetLastChild(TXMLNode Node, int32_t NodeType);
  TXMLNode GetNextSibling(TXMLNode Node, int32_t NodeType);
  TXMLNode GetPreviousSibling(TXMLNode Node, int32_t NodeType);
  bool HasChildOfType(TXMLNode Node, int32_t NodeType);
  // The value of the first text child (CDATA does not count), else Default.
  std::string GetNodeText(TXMLNode Node, const std::string& Default);
  // The texts of the child elements named exactly Name, in order.
  void GetChildTexts(TXMLNode Node, const std::string& Name, std::vector<std::string>& List);
  TXMLNode GetAttributeNode(TXMLNode Node, const std::string& Name);
  // The attribute's value; Default when it is missing or empty.
  std::string GetAttributeValue(TXMLNode Node, const std::string& Name, const std::string& Default);
  // "name=value" of every attribute, joined by CR.
  std::string GetAttributesText(TXMLNode Node);
  // The number of nodes from Node up to and including the document; -1 for none.
  int32_t GetNodeDepth(TXMLNode Node) const;
  // "/root/child/@attribute", "/[text]" for a text; other node types than elements,
  // attributes, texts, processing instructions and the document raise EXMLDocError
  // "Invalid Node Type" (added to Errors).
  std::string GetNodePath(TXMLNode Node);
  // The first node of the type whose name is Name, tested from Start itself on: its
  // children (Recursive false) or its whole subtree in document order (Recursive true).
  // The search never leaves Start's subtree. A Start of none searches the document.
  TXMLNode FindNodeByName(TXMLNode Start, const std::string& Name, bool CaseSensitive, bool Recursive,
                          int32_t NodeType);
  TXMLNode FindNodeInDocument(const std::string& Name, int32_t NodeType, bool CaseSensitive, bool Recursive);
  // The same search comparing the nodes' values with Value.
  virtual TXMLNode FindNodeByValue(TXMLNode Start, const std::string& Value, bool CaseSensitive, bool Recursive,
                                   int32_t NodeType);
  // XPath 1.0 selection from Context (the document when none). An expression that
  // does not compile raises EXMLDocError.
  TXMLNode SelectSingleNode(const std::string& XPath, TXMLNode Context);
  TXMLNodeList SelectNodes(const std::string& XPath, TXMLNode Context);
  void SelectNodeTexts(const std::string& XPath, std::vector<std::string>& List);

  // --- Typed values ---------------------------------------------------------------------
  // Each appends an element named Name under Parent and returns it.
  TXMLNode AddBoolElement(TXMLNode Parent, const std::string& Name, bool Value);
  TXMLNode AddInt64Element(TXMLNode Parent, const std::string& Name, int64_t Value);
  // General format with 18 significant digits, decimal point ".".
  TXMLNode AddFloatElement(TXMLNode Parent, const std::string& Name, long double Value);
  // Children Year, Month, Day, Hour, Min, Sec, MSec.
  TXMLNode AddDateTimeElement(TXMLNode Parent, const std::string& Name, TDateTime Value);
  // Children Year, Month, Day (the value's day) and Seconds (its seconds of the day).
  TXMLNode AddHPDateTimeElement(TXMLNode Parent, const std::string& Name, const IHPDateTime& Value);
  // One child ItemName per entry of List.
  TXMLNode AddStringListElement(TXMLNode Parent, const std::string& Name, const std::vector<std::string>& List,
                                const std::string& ItemName);

  // Readers of Node's text or children; they return Default for anything they cannot read.
  bool ReadBool(TXMLNode Node, bool Default);
  int64_t ReadInt64(TXMLNode Node, int64_t Default);
  long double ReadFloat(TXMLNode Node, long double Default);
  TDateTime ReadDateTime(TXMLNode Node, TDateTime Default);
  // None unless Year, Month and Day are all non-zero and Seconds is 0 or more; a date
  // that does not exist raises EConvertError.
  IHPDateTime ReadHPDateTime(TXMLNode Node);

 protected:
  virtual TXMLNode AppendNode(TXMLNode Parent, const std::string& Name, const std::string& Text, int32_t NodeType);
  virtual TXMLNode DoForcePath(TXMLNode Parent, const std::string& Path, bool Reuse);
  virtual TXMLNode DoGetAttributeNode(TXMLNode Node, const std::string& Name);
  virtual std::string DoGetAttributesText(TXMLNode Node);
  virtual std::string DoGetAttributeValue(TXMLNode Node, const std::string& Name, const std::string& Default);
  virtual TXMLNode DoGetFirstChild(TXMLNode Node, int32_t NodeType);
  virtual TXMLNode GetNextNode(TXMLNode Node, TXMLNode Start, bool Recursive, int32_t NodeType, TXMLNode End);
  virtual TXMLNode DoGetNextSibling(TXMLNode Node, int32_t NodeType);
  virtual TXMLNode DoSelectSingleNode(const std::string& XPath, TXMLNode Context);
  virtual TXMLNode DoFindNodeByName(TXMLNode Start, const std::string& Name, bool CaseSensitive, bool Recursive,
                                    int32_t NodeType);
  virtual TXMLNodeList DoSelectNodes(const std::string& XPath, TXMLNode Context);
  virtual TXMLNode DoGetPreviousSibling(TXMLNode Node, int32_t NodeType);
  // End is Start's next sibling, else its parent; for a Start of none, Start becomes
  // the document and End is none.
  virtual void GetSubtreeEnd(TXMLNode& Start, TXMLNode& End);
  // A node's first child, else its next sibling, else the next sibling of the nearest
  // ancestor that has one; the document for none; none at the end.
  virtual TXMLNode GetNextInDocumentOrder(TXMLNode Node);

 private:
  using TNodeTest = bool (*)(TXMLNode Node, const std::string& Wanted, bool CaseSensitive);
  std::string LogPath(TXMLNode Node);
  TXMLNode FindNode(TXMLNode Start, const std::string& Wanted, bool CaseSensitive, bool Recursive, int32_t NodeType,
                    TNodeTest Test);
};

}  // namespace quorvel
