/*
 * Checks how a tree is navigated, searched, changed and read as typed values. Tests on the fixture
 * start from a freshly parsed sample, while the others build their trees from nothing. Reading
 * from a missing node gives the caller's default or an empty result, whereas impossible structures
 * raise EXMLDocError. A null node has two meanings: in searches and when adding it stands for the
 * document, in reads and attribute calls for "no node". Where escaping matters, the output is
 * parsed into a second tree and compared there.
 */
#include "foundation/xml/XMLDOMDocument.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/DateTime.h"
#include "testkit/log/LogCapture.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/xml/XMLTree.h"

using namespace quorvel;

namespace {

// A small tree: r(a(a1, a2(deep)), b, c(a)) with a comment and texts in between.
const char* const Sample =
    "<r id=\"1\" kind=\"\">"
    "<a><a1>one</a1><a2><deep>x</deep></a2></a>"
    "<!--note-->"
    "<b>t1<![CDATA[cd]]>t2</b>"
    "<c><a>inner</a></c>"
    "</r>";

// GoogleTest builds a new fixture object for each test, so a test may change or empty Doc without
// affecting the others. If the sample fails to load, the assertion in SetUp keeps the test body
// from running.
class XMLTreeTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Doc.LoadFromXML(Sample)) << Doc.Errors().GetText(); }
  TXMLNode Root() const { return Doc.GetDocumentElement(); }
  // Looks at the parent and its direct children, case-sensitively. The search tests the start node
  // first, so asking for the parent's own name would return the parent.
  TXMLNode Child(TXMLNode Parent, const char* Name) {
    return Doc.FindNodeByName(Parent, Name, true, false, NODE_ELEMENT);
  }
  TXMLTree Doc;
};

}  // namespace

TEST_F(XMLTreeTest, NavigationByNodeType) {
  // The handles are compared by identity below: the same node must come back whichever way it is
  // reached.
  TXMLNode A = Child(Root(), "a"), B = Child(Root(), "b"), C = Child(Root(), "c");
  EXPECT_EQ(Doc.GetFirstChild(Root(), NODE_ELEMENT), A);
  EXPECT_EQ(Doc.GetLastChild(Root(), NODE_ELEMENT), C);
  // The comment stands between a and b, so a step without a type filter stops there, while a step
  // by element skips it.
  EXPECT_EQ(XMLNodeName(Doc.GetNextSibling(A, AnyNodeType)), "#comment");
  EXPECT_EQ(Doc.GetNextSibling(A, NODE_ELEMENT), B);
  EXPECT_EQ(Doc.GetPreviousSibling(B, NODE_ELEMENT), A);
  EXPECT_EQ(XMLNodeName(Doc.GetPreviousSibling(B, AnyNodeType)), "#comment");
  EXPECT_EQ(Doc.GetNextSibling(C, NODE_ELEMENT), nullptr);
  EXPECT_EQ(Doc.GetFirstChild(B, NODE_COMMENT), nullptr);
  EXPECT_TRUE(Doc.HasChildOfType(B, NODE_CDATA_SECTION));
  EXPECT_FALSE(Doc.HasChildOfType(B, NODE_ELEMENT));
  EXPECT_EQ(Doc.GetFirstChild(nullptr, AnyNodeType), nullptr);
  // The first text child only; CDATA does not count.
  EXPECT_EQ(Doc.GetNodeText(B, "-"), "t1");
  EXPECT_EQ(Doc.GetNodeText(A, "-"), "-");
  EXPECT_EQ(Doc.GetNodeText(nullptr, "-"), "-");
  // The document counts as 1, so r is 2, a is 3 and a1 is 4.
  EXPECT_EQ(Doc.GetNodeDepth(Child(A, "a1")), 4);
  EXPECT_EQ(Doc.GetNodeDepth(Doc.Document()), 1);
  EXPECT_EQ(Doc.GetNodeDepth(nullptr), -1);
}

TEST_F(XMLTreeTest, FindNodeByNameStaysInsideItsStart) {
  TXMLNode A = Child(Root(), "a"), C = Child(Root(), "c");
  TXMLNode Deep = Doc.FindNodeByName(A, "deep", true, true, NODE_ELEMENT);
  ASSERT_NE(Deep, nullptr);
  struct TCase {
    const char* Label;
    TXMLNode Start;
    const char* Name;
    bool CaseSensitive, Recursive;
    TXMLNode Expected;
  };
  // Expected nodes are compared by identity, which tells the a under r from the a under c. The row
  // for "inner" expects nothing because that is the content of a text node, while the search
  // compares element names.
  const std::vector<TCase> Cases = {
      {"start itself", A, "A", false, false, A},
      {"case counts", A, "A", true, false, nullptr},
      {"children only", Root(), "deep", true, false, nullptr},
      {"whole subtree", Root(), "deep", true, true, Deep},
      {"document order", Root(), "a", true, true, A},
      {"inside c", C, "a", true, true, Doc.GetFirstChild(C, NODE_ELEMENT)},
      // From the deepest last child: the next node in document order (c's "a", higher
      // up) lies outside and must not be found.
      {"deepest last child", Deep, "b", false, true, nullptr},
      {"deepest last child, deeper name", Deep, "a", false, true, nullptr},
      {"deepest, own name", Deep, "DEEP", false, true, Deep},
      {"a2 has no b", Doc.FindNodeByName(A, "a2", true, true, NODE_ELEMENT), "b", true, true, nullptr},
      {"whole document", nullptr, "inner", true, true, nullptr},
      {"none finds in the document", nullptr, "deep", true, true, Deep},
  };
  for (const TCase& T : Cases) {
    SCOPED_TRACE(T.Label);
    EXPECT_EQ(Doc.FindNodeByName(T.Start, T.Name, T.CaseSensitive, T.Recursive, NODE_ELEMENT), T.Expected);
  }
  // The argument order differs from FindNodeByName: here the node type comes before the two flags,
  // case sensitivity and recursion.
  EXPECT_EQ(Doc.FindNodeInDocument("A1", NODE_ELEMENT, false, true), Child(A, "a1"));
  EXPECT_EQ(Doc.FindNodeInDocument("r", NODE_ELEMENT, true, false), Root());
  // Values: texts by their content, attributes by their value.
  EXPECT_EQ(XMLNodeValue(Doc.FindNodeByValue(C, "INNER", false, true, NODE_TEXT)), "inner");
  // The text exists, but under c, outside the subtree of a.
  EXPECT_EQ(Doc.FindNodeByValue(A, "inner", false, true, NODE_TEXT), nullptr);
}

TEST_F(XMLTreeTest, AttributesAndTheirTexts) {
  EXPECT_EQ(Doc.GetAttributeValue(Root(), "id", "d"), "1");
  EXPECT_EQ(Doc.GetAttributeValue(Root(), "kind", "d"), "d");  // empty value
  EXPECT_EQ(Doc.GetAttributeValue(Root(), "none", "d"), "d");
  EXPECT_EQ(Doc.GetAttributeValue(nullptr, "id", "d"), "d");
  EXPECT_EQ(Doc.GetAttributeNode(Child(Root(), "a"), "id"), nullptr);

  // Lines may end in CR LF, LF or CR. Quotes around name and value are removed, the first "="
  // separates them, so w gets "a=b", and lines without "=" or without a name are ignored. The
  // result is the first attribute set, here the new q.
  TXMLNode First = Doc.SetAttributesFromText(Root(), "\"q\"=\"v 1\"\r\nnoequals\nw=a=b\r=skipped\rid=2");
  EXPECT_EQ(XMLNodeName(First), "q");
  // Replacing keeps the attribute's place.
  EXPECT_EQ(Doc.GetAttributesText(Root()), "id=2\rkind=\rq=v 1\rw=a=b");
  EXPECT_EQ(Doc.SetAttributesFromText(nullptr, "a=b"), nullptr);
  // The lone quote at the end belongs to the value, since nothing opens it.
  TXMLNode E = Doc.AddElementWithAttributes(Root(), "e", "text", "x=<&>\"");
  EXPECT_EQ(Doc.GetAttributeValue(E, "x", ""), "<&>\"");
  TXMLTree Again;
  // The value holds characters that must be escaped in markup; reading it back shows that they
  // are.
  ASSERT_TRUE(Again.LoadFromXML(Doc.GetXML()));
  EXPECT_EQ(Again.GetAttributesText(Again.FindNodeInDocument("e", NODE_ELEMENT, true, true)), "x=<&>\"");
  EXPECT_THROW(Doc.SetAttribute(Doc.GetFirstChild(Child(Root(), "b"), NODE_TEXT), "a", "b"), EXMLDocError);
}

TEST_F(XMLTreeTest, PathsOfNodes) {
  TXMLNode A1 = Doc.FindNodeInDocument("a1", NODE_ELEMENT, true, true);
  EXPECT_EQ(Doc.GetNodePath(A1), "/r/a/a1");
  // A text node has no name, so its content in brackets is the last part of the path.
  EXPECT_EQ(Doc.GetNodePath(Doc.GetFirstChild(A1, NODE_TEXT)), "/r/a/a1/[one]");
  EXPECT_EQ(Doc.GetNodePath(Doc.GetAttributeNode(Root(), "id")), "/r/@id");
  EXPECT_EQ(Doc.GetNodePath(Doc.Document()), "");
  // The sibling after a is the comment, a node kind for which no path is defined. The failure is
  // recorded as well as raised.
  EXPECT_THROW(Doc.GetNodePath(Doc.GetNextSibling(Child(Root(), "a"), AnyNodeType)), EXMLDocError);
  EXPECT_EQ(Doc.Errors().GetText(), "Invalid Node Type\r\n");
}

TEST_F(XMLTreeTest, XPathSelection) {
  // One a is a child of r, the other is a child of c.
  EXPECT_EQ(Doc.SelectNodes("//a", nullptr).size(), 2u);
  // A path without a leading slash is evaluated from the given node.
  EXPECT_EQ(Doc.SelectSingleNode("a/a2/deep", Root()), Doc.FindNodeInDocument("deep", NODE_ELEMENT, true, true));
  EXPECT_EQ(Doc.SelectSingleNode("/r/none", nullptr), nullptr);
  EXPECT_EQ(XMLNodeValue(Doc.SelectSingleNode("/r/@id", nullptr)), "1");
  // The expression yields a number and not a set of nodes. It is valid, so the result is empty and
  // nothing is raised.
  EXPECT_TRUE(Doc.SelectNodes("count(//a)", nullptr).empty());
  std::vector<std::string> Texts{"stale"};
  Doc.SelectNodeTexts("//a1 | //deep | //c/a", Texts);
  // The list is emptied first, and the union comes back in document order.
  EXPECT_EQ(Texts, (std::vector<std::string>{"one", "x", "inner"}));
  EXPECT_THROW(Doc.SelectNodes("//a[", nullptr), EXMLDocError);
}

TEST_F(XMLTreeTest, RemovedNodesStayUsableUntilTheDocumentGoes) {
  TXMLNode A = Child(Root(), "a");
  TXMLNode A1 = Child(A, "a1");
  // Takes the whole subtree out of the document, yet the handles to a and a1 must stay valid,
  // because the document keeps owning removed nodes.
  Doc.RemoveNode(A);
  EXPECT_EQ(Child(Root(), "a"), nullptr);
  EXPECT_EQ(XMLNodeName(A1), "a1");  // still readable (the sanitizer build would catch a freed node)
  Doc.AddElement(A, "later");        // a removed node can still be built on
  Doc.RemoveNode(A);                 // nothing: it has no parent
  // Removes t1 and t2 but leaves the CDATA section, which is a type of its own.
  Doc.RemoveChildren(Child(Root(), "b"), NODE_TEXT);
  // The output has no declaration because the sample was loaded without one. The child added to
  // the removed a does not appear either.
  EXPECT_EQ(Doc.GetXML(), "<r id=\"1\" kind=\"\"><!--note--><b><![CDATA[cd]]></b><c><a>inner</a></c></r>\n");
  Doc.RemoveChildByName(Root(), "INNER", false, true);  // no element of that name
  // Finds the a below c: the flags ask for a search that ignores case and goes below the direct
  // children.
  Doc.RemoveChildByName(Root(), "A", false, true);
  EXPECT_EQ(Doc.FindNodeInDocument("a", NODE_ELEMENT, true, true), nullptr);
  Doc.RemoveChildren(Root(), AnyNodeType);
  EXPECT_EQ(Doc.GetFirstChild(Root(), AnyNodeType), nullptr);
  // This node never gets a parent, so Clear has to cope with nodes that cannot be reached from the
  // root.
  Doc.CreateNode("never-inserted", NODE_ELEMENT, "x");
  Doc.Clear();
  EXPECT_EQ(Doc.GetDocumentElement(), nullptr);
}

TEST(XMLTree, ForcePathReusesOrAppends) {
  TXMLTree Doc;
  // Missing elements are created along the way, and the empty part between the two slashes is
  // skipped.
  TXMLNode C = Doc.ForcePath(nullptr, "a/b//c", true);
  EXPECT_EQ(Doc.GetNodePath(C), "/a/b/c");
  // With true, existing elements are reused whatever their case, and the trailing slash adds
  // nothing. The count of three elements confirms that none was created.
  EXPECT_EQ(Doc.ForcePath(nullptr, "A/b/C/", true), C);
  EXPECT_EQ(Doc.SelectNodes("//*", nullptr).size(), 3u);
  // A part equal to the current node's own name resolves to that node.
  EXPECT_EQ(Doc.ForcePath(nullptr, "a/a", true), Doc.GetDocumentElement());
  TXMLNode B = Doc.FindNodeInDocument("b", NODE_ELEMENT, true, true);
  // With false, a new c is appended although b already has one.
  TXMLNode NewC = Doc.ForcePath(B, "c", false);
  EXPECT_NE(NewC, C);
  EXPECT_EQ(Doc.SelectNodes("/a/b/c", nullptr).size(), 2u);
  // A second root element is refused, as is text beside the root.
  EXPECT_THROW(Doc.ForcePath(nullptr, "other", true), EXMLDocError);
  EXPECT_THROW(Doc.AddChild(nullptr, "text", "", NODE_TEXT), EXMLDocError);
  EXPECT_THROW(Doc.AddChild(Doc.GetFirstChild(C, AnyNodeType), "x", "", NODE_ELEMENT), EXMLDocError);
}

TEST(XMLTree, NodeKindsAndTexts) {
  TXMLTree Doc;
  TXMLNode R = Doc.AddElement(nullptr, "r");
  Doc.AddChild(R, "t1", "", NODE_TEXT);
  Doc.AddChild(R, "t2", "", NODE_TEXT);  // stays a node of its own
  // A CDATA section cannot contain its own end mark. The output therefore closes it after "]]" and
  // opens a second one for ">d", as the expected text below shows.
  Doc.AddChild(R, "c]]>d", "", NODE_CDATA_SECTION);
  Doc.AddChild(R, "target", "data", NODE_PROCESSING_INSTRUCTION);
  Doc.AddChild(R, "comment", "", NODE_COMMENT);
  Doc.AddChild(R, "amp", "", NODE_ENTITY_REFERENCE);
  // The empty fragment is returned as a node of its own but contributes nothing to the output.
  TXMLNode Fragment = Doc.AddChild(R, "", "", NODE_DOCUMENT_FRAGMENT);
  EXPECT_EQ(XMLNodeType(Fragment), NODE_DOCUMENT_FRAGMENT);
  EXPECT_EQ(Doc.GetNodeText(R, ""), "t1");
  // Replaces the first text node and leaves t2 alone, hence "newt2" in the output.
  Doc.SetNodeText(R, "new");
  EXPECT_EQ(Doc.GetXML(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<r>newt2<![CDATA[c]]]]><![CDATA[>d]]><?target data?><!--comment-->&amp;</r>\n");
  TXMLNode E = Doc.AddElement(R, "e");
  // The element has no text node yet, so one is created.
  Doc.SetNodeText(E, "set");
  EXPECT_EQ(Doc.GetNodeText(E, ""), "set");
  TXMLTree Again;
  ASSERT_TRUE(Again.LoadFromXML(Doc.GetXML())) << Again.Errors().GetText();
  std::vector<std::string> List{"stale"};
  Doc.GetChildTexts(R, "e", List);
  EXPECT_EQ(List, std::vector<std::string>{"set"});
}

TEST(XMLTree, NumbersAndBooleansInEnglishNotation) {
  TXMLTree Doc;
  TXMLNode R = Doc.AddElement(nullptr, "r");
  struct TWrite {
    TXMLNode Node;
    const char* Text;
  };
  // Up to 18 digits are written in full, while 1e18 would need 19 and gets an exponent. The braces
  // evaluate the calls from left to right, so the elements are added in the order of the rows.
  const std::vector<TWrite> Written = {
      {Doc.AddFloatElement(R, "f", 0.5L), "0.5"},
      {Doc.AddFloatElement(R, "f", 1e-6L), "1E-6"},
      {Doc.AddFloatElement(R, "f", -1234.5L), "-1234.5"},
      {Doc.AddFloatElement(R, "f", 1e18L), "1E18"},
      {Doc.AddFloatElement(R, "f", 123456789012345678.0L), "123456789012345678"},
      {Doc.AddInt64Element(R, "i", INT64_MIN), "-9223372036854775808"},
      {Doc.AddBoolElement(R, "b", true), "1"},
      {Doc.AddBoolElement(R, "b", false), "0"},
  };
  for (const TWrite& W : Written) {
    SCOPED_TRACE(W.Text);
    EXPECT_EQ(Doc.GetNodeText(W.Node, ""), W.Text);
  }
  // Doubles keep their exact value through the 18-digit text.
  TXMLNode Tenth = Doc.AddFloatElement(R, "f", 0.1);
  EXPECT_EQ(static_cast<double>(Doc.ReadFloat(Tenth, 0)), 0.1);

  struct TRead {
    const char* Text;
    bool Bool;     // ReadBool with default true
    int64_t Int;   // ReadInt64 with default 7
    double Float;  // ReadFloat with default -1
  };
  // The three readers differ in strictness. " 12 " and "1e3" are numbers to ReadFloat but give the
  // default 7 as integers. "0.0" is false although it is no integer, and a word such as "yes"
  // gives the default.
  const std::vector<TRead> Read = {
      {"true", true, 7, -1}, {"FALSE", false, 7, -1}, {"0", false, 0, 0},    {"2", true, 2, 2},
      {"yes", true, 7, -1},  {"1,5", true, 7, -1},    {"1.5", true, 7, 1.5}, {"", true, 7, -1},
      {" 12 ", true, 7, 12}, {"1e3", true, 7, 1000},  {"0.0", false, 7, 0},  {"-0", false, 0, 0},
  };
  for (const TRead& T : Read) {
    SCOPED_TRACE(T.Text);
    TXMLNode Node = Doc.AddElement(R, "v", T.Text);
    EXPECT_EQ(Doc.ReadBool(Node, true), T.Bool);
    EXPECT_EQ(Doc.ReadInt64(Node, 7), T.Int);
    EXPECT_EQ(static_cast<double>(Doc.ReadFloat(Node, -1)), T.Float);
  }
  EXPECT_EQ(Doc.ReadInt64(nullptr, 3), 3);
}

TEST(XMLTree, DateTimesAsChildElements) {
  TXMLTree Doc;
  TXMLNode R = Doc.AddElement(nullptr, "r");
  // A date-time is a count of days with the time of day as a fraction, so date and time can be
  // added.
  const TDateTime Value = EncodeDate(2021, 3, 4) + EncodeTime(5, 6, 7, 890);
  TXMLNode D = Doc.AddDateTimeElement(R, "d", Value);
  EXPECT_EQ(XMLNodeXML(D),
            "<d><Year>2021</Year><Month>3</Month><Day>4</Day><Hour>5</Hour><Min>6</Min>"
            "<Sec>7</Sec><MSec>890</MSec></d>");
  // The tolerance of 1e-9 days is about 0.09 milliseconds, finer than the stored millisecond.
  EXPECT_NEAR(Doc.ReadDateTime(D, 0), Value, 1e-9);
  // For dates before day zero, 30 December 1899, the fraction still counts forward in the day but
  // is subtracted: 29 December at 6:00 is -1 - 0.25 = -1.25.
  const TDateTime Before1900 = EncodeDate(1899, 12, 29) - EncodeTime(6, 0, 0, 0);
  EXPECT_EQ(Doc.ReadDateTime(Doc.AddDateTimeElement(R, "old", Before1900), 0), Before1900);
  // A month out of range makes the whole value unreadable and gives the default; it is not carried
  // into the next year.
  Doc.SetNodeText(Doc.FindNodeByName(D, "Month", true, true, NODE_ELEMENT), "13");
  EXPECT_EQ(Doc.ReadDateTime(D, -5), -5);
  Doc.SetNodeText(Doc.FindNodeByName(D, "Month", true, true, NODE_ELEMENT), "65539");  // 3 once cut to 16 bits
  EXPECT_EQ(Doc.ReadDateTime(D, -5), -5);

  // High-precision date-times: the given example and a time just before midnight.
  TXMLNode H = Doc.AddElement(R, "h");
  for (auto [Name, Text] : {std::pair{"Year", "2020"}, {"Month", "2"}, {"Day", "29"}, {"Seconds", "3600.5"}})
    Doc.AddElement(H, Name, Text);
  IHPDateTime Read = Doc.ReadHPDateTime(H);
  ASSERT_TRUE(Read);
  EXPECT_EQ(Read->DatePart(), EncodeDate(2020, 2, 29));
  // 3600.5 seconds times 10^12 picoseconds.
  EXPECT_EQ(Read->Picoseconds(), 3600500000000000LL);
  // A tenth of a microsecond before midnight. Rounding the text to fewer digits would give 86400
  // seconds and move the value into the next day.
  const IHPDateTime Late = THPDateTime::CreateDateSeconds(EncodeDate(2020, 2, 29), 86399.9999999L);
  IHPDateTime Back = Doc.ReadHPDateTime(Doc.AddHPDateTimeElement(R, "late", Late));
  ASSERT_TRUE(Back);
  EXPECT_EQ(Back->DatePart(), Late->DatePart());
  EXPECT_EQ(Back->Picoseconds(), Late->Picoseconds());
  EXPECT_FALSE(Doc.ReadHPDateTime(Doc.AddHPDateTimeElement(R, "none", nullptr)));

  // Two kinds of bad input are told apart: a negative Seconds or a zero Month yields no value,
  // while numbers that are too large, 1e300 seconds or month 13, raise EConvertError.
  Doc.SetNodeText(Doc.FindNodeByName(H, "Seconds", true, true, NODE_ELEMENT), "-1");
  EXPECT_FALSE(Doc.ReadHPDateTime(H));
  Doc.SetNodeText(Doc.FindNodeByName(H, "Seconds", true, true, NODE_ELEMENT), "1e300");
  EXPECT_THROW(Doc.ReadHPDateTime(H), EConvertError);
  // Back to a valid time, so that the month alone decides the next two results.
  Doc.SetNodeText(Doc.FindNodeByName(H, "Seconds", true, true, NODE_ELEMENT), "0");
  Doc.SetNodeText(Doc.FindNodeByName(H, "Month", true, true, NODE_ELEMENT), "13");
  EXPECT_THROW(Doc.ReadHPDateTime(H), EConvertError);
  Doc.SetNodeText(Doc.FindNodeByName(H, "Month", true, true, NODE_ELEMENT), "0");
  EXPECT_FALSE(Doc.ReadHPDateTime(H));
}

TEST(XMLTree, StringLists) {
  TXMLTree Doc;
  // The empty string still gets its own element, so count and order survive when the list is read
  // back.
  TXMLNode L = Doc.AddStringListElement(nullptr, "list", {"a", "", "c&d"}, "item");
  EXPECT_EQ(XMLNodeXML(L), "<list><item>a</item><item/><item>c&amp;d</item></list>");
  std::vector<std::string> Items;
  Doc.GetChildTexts(L, "item", Items);
  EXPECT_EQ(Items, (std::vector<std::string>{"a", "", "c&d"}));
}

TEST(XMLTree, XMLInternalsGoToTheLogOnlyWhenAskedFor) {
  testsupport::TLogCapture Capture;
  TXMLTree Doc;
  ASSERT_TRUE(Doc.LoadFromXML("<r a=\"v\"><!--c--><e b=\"1\">t</e></r>"));
  TXMLNode Root = Doc.GetDocumentElement();
  // Made while the category is off, to show that the same call leaves no trace in the log.
  Doc.GetFirstChild(Root, NODE_ELEMENT);
  EXPECT_FALSE(Capture.Contains("Node = "));
  ApplicationLog().SetCategories(lcXMLInternals);
  Doc.GetFirstChild(Root, NODE_ELEMENT);
  // The root has no CDATA child, so the null result is what gets logged as nil.
  Doc.GetFirstChild(Root, NODE_CDATA_SECTION);
  Doc.GetFirstChild(Root, AnyNodeType);  // a comment has no path: logged by its name, nothing raised
  Doc.GetAttributeValue(Root, "a", "");
  // A logged element shows its path, its attributes and its text, each in quotes.
  EXPECT_TRUE(Capture.Contains("Node = \"/r/e\" \"b=1\" \"t\"")) << testing::PrintToString(Capture.Lines);
  EXPECT_TRUE(Capture.Contains("Node = nil"));
  EXPECT_TRUE(Capture.Contains("Node = \"#comment\""));
  EXPECT_TRUE(Capture.Contains("Getting attribute node"));
  EXPECT_TRUE(Capture.Contains("node.firstchild.xml=v"));
  // Asking for the path of a comment raises and records an error, so the logging must not go that
  // way: it may not change the document's error list.
  EXPECT_EQ(Doc.Errors().Count(), 0u);
}
