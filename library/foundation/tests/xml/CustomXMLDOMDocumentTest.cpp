/*
 * Checks a document class end to end: text, file or stream goes in, a node tree comes out, and
 * GetXML or SaveToFile turns it back into bytes that are compared exactly. Loads and saves report
 * trouble by returning false and filling Errors(), whereas a bad CreateNode call or a bad schema
 * raises EXMLDocError. Several tests reuse one TXMLTree across loads, so the order of their steps
 * matters: the encoding found by one load affects how the next text is read. Signature detection
 * and one-off schema validation are free functions and are tested without a tree.
 */
#include "foundation/xml/CustomXMLDOMDocument.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "testkit/TempFolder.h"
#include "foundation/xml/XMLTree.h"
#include "xml/XMLTestSupport.h"

using namespace quorvel;
using testsupport::ReadWholeFile;
using testsupport::TTempFolder;
using testsupport::TTextStream;

namespace {

// What a tree that was never loaded serialises to, final line feed included. GetXML and the saved
// file are both compared with it byte for byte.
const char* const FreshDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The node's value is what stands between "<?xml " and "?>", for example version="1.0", so tests
// can check the attributes without the markup.
std::string DeclarationData(TXMLTree& Doc) { return XMLNodeValue(Doc.GetXMLDeclarationNode()); }

}  // namespace

// Runs the detector over complete, cut-off and ambiguous signatures, and checks both the code and
// the number of bytes to skip.
TEST(XMLSignature, EveryEncodingWithTheBytesItTakes) {
  using namespace std::string_literals;
  struct TCase {
    std::string Bytes;
    uint8_t Code;
    size_t Length;
  };
  // Rows with a zero byte need the s suffix, since a plain literal would end at that byte. Where
  // one signature begins another, the longer match wins: FF FE alone is UTF-16LE, but FF FE 00 00
  // is UTF-32LE. In the same way "+/v8-" takes 5 bytes and "+/v8<" takes 4, as the "<" already
  // belongs to the text.
  const std::vector<TCase> Cases = {
      {"<a/>", XMLEncodingNone, 0},
      {"\xEF", XMLEncodingNone, 0},              // shorter than two bytes
      {"\xEF\xBB", XMLEncodingNone, 0},          // shorter than the signature it starts
      {"\xEF\xBB\xBF<a/>", XMLEncodingUTF8, 3},  //
      {"\xFE\xFF\x00<"s, XMLEncodingUTF16BE, 2},
      {"\xFF\xFE<\x00"s, XMLEncodingUTF16LE, 2},
      {"\xFF\xFE"s, XMLEncodingUTF16LE, 2},  // too short to be UTF-32
      {"\xFF\xFE\x00\x00"s, XMLEncodingUTF32LE, 4},
      {"\x00\x00\xFE\xFF"s, XMLEncodingUTF32BE, 4},
      {"+/v8-<", XMLEncodingUTF7, 5},
      {"+/v8<", XMLEncodingUTF7, 4},
      {"+/v+", XMLEncodingUTF7, 4},
      {"+/vA", XMLEncodingNone, 0},
      {"\xF7\x64\x4C", XMLEncodingUTF1, 3},
      {"\xDD\x73\x66\x73", XMLEncodingUTFEBCDIC, 4},
      {"\x0E\xFE\xFF", XMLEncodingSCSU, 3},
      {"\xFB\xEE\x28\xFF", XMLEncodingBOCU1, 4},
      {"\xFB\xEE\x28<", XMLEncodingBOCU1, 3},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::PrintToString(C.Bytes));
    // Starts at a value that no row expects, so the rows with length 0 show that the function sets
    // Length even when it finds no signature.
    size_t Length = 99;
    EXPECT_EQ(DetectEncodingSignature(C.Bytes, Length), C.Code);
    EXPECT_EQ(Length, C.Length);
  }
}

TEST(XMLDocument, LoadsUTF8WithOrWithoutSignatureAndRefusesCodePageBytes) {
  TXMLTree Doc;
  // The three signature bytes must be skipped before parsing; they do not show up in the element's
  // text below.
  ASSERT_TRUE(Doc.LoadFromXML("\xEF\xBB\xBF<a>caf\xC3\xA9</a>")) << Doc.Errors().GetText();
  EXPECT_EQ(Doc.GetNodeText(Doc.GetDocumentElement(), ""), "caf\xC3\xA9");
  EXPECT_EQ(Doc.Encoding(), XMLEncodingUTF8);

  // A Windows-1252 byte is no UTF-8: the text decodes to nothing and fails to parse.
  TTextStream Stream("<a>caf\xE9</a>");
  EXPECT_FALSE(Doc.LoadFromStream(Stream));
  // Exactly one error: a failed load adds a single message.
  ASSERT_EQ(Doc.Errors().Count(), 1u);
  // rfind with position 0 can match only at the start, so this is a "begins with" test. The column
  // is left open.
  EXPECT_EQ(Doc.Errors().Message(0).Text.rfind("Parse Error Line 1 Position ", 0), 0u) << Doc.Errors().GetText();
  // The failed load also discards the tree of the successful load before it, so no stale nodes can
  // be read.
  EXPECT_EQ(Doc.GetDocumentElement(), nullptr);

  // A signature of another encoding sticks: later texts are read as code-page bytes.
  EXPECT_FALSE(Doc.LoadFromXML(std::string("\xFF\xFE<\x00", 4)));
  // The encoding is taken from the signature even though the load itself failed, and it outlives
  // that load.
  EXPECT_EQ(Doc.Encoding(), XMLEncodingUTF16LE);
  // The same bytes that the stream load refused above. With the encoding no longer UTF-8, E9 is
  // read as a code-page character and stored as the UTF-8 pair C3 A9.
  ASSERT_TRUE(Doc.LoadFromXML("<a>caf\xE9</a>")) << Doc.Errors().GetText();
  EXPECT_EQ(Doc.GetNodeText(Doc.GetDocumentElement(), ""), "caf\xC3\xA9");
}

TEST(XMLDocument, ParseErrorsNameLineAndPosition) {
  TXMLTree Doc;
  EXPECT_FALSE(Doc.LoadFromXML("<a>\n  <b></a>"));
  EXPECT_EQ(Doc.Errors().GetText().rfind("Parse Error Line 2 Position ", 0), 0u) << Doc.Errors().GetText();
  EXPECT_EQ(Doc.Errors().ExceptionClass, EXMLDocError::ClassRef());
  // An empty text is a parse error, not an empty document.
  EXPECT_FALSE(Doc.LoadFromXML(""));
  EXPECT_NE(Doc.Errors().GetText().find("Parse Error Line 1"), std::string::npos);
  EXPECT_FALSE(Doc.LoadFromFile("/nonexistent/quorvel.xml"));
  // The exact match shows that a load starts with an empty error list: the parse errors of the two
  // loads before it are gone. Each message in GetText ends with CR LF.
  EXPECT_EQ(Doc.Errors().GetText(), "File not found\r\n");
}

TEST(XMLDocument, FreshDocumentIsTheDeclarationAlone) {
  TTempFolder Temp;
  TXMLTree Doc;
  // A new tree already has a declaration node, unlike a tree loaded from a text without one.
  EXPECT_EQ(DeclarationData(Doc), "version=\"1.0\" encoding=\"UTF-8\"");
  EXPECT_EQ(Doc.GetXML(), FreshDocument);
  ASSERT_TRUE(Doc.SaveToFile(Temp / "fresh.xml")) << Doc.Errors().GetText();
  EXPECT_EQ(ReadWholeFile(Temp / "fresh.xml"), FreshDocument);
  // Only the saved file remains in the folder: the temporary one was renamed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Temp.Path()), std::filesystem::directory_iterator()), 1);
}

TEST(XMLDocument, DeclarationAttributesAndTheSavedEncoding) {
  TTempFolder Temp;
  TXMLTree Doc;
  ASSERT_TRUE(Doc.LoadFromXML("<?xml version=\"1.0\"?><a>\xC3\xA9</a>"));
  EXPECT_EQ(DeclarationData(Doc), "version=\"1.0\"");
  // The loaded declaration has no encoding, so the attribute is added after the version, which
  // stays as it was.
  Doc.SetXMLEncoding("ISO-8859-1");
  EXPECT_EQ(DeclarationData(Doc), "version=\"1.0\" encoding=\"ISO-8859-1\"");
  ASSERT_TRUE(Doc.SaveToFile(Temp / "latin.xml")) << Doc.Errors().GetText();
  // The declared encoding decides the bytes in the file: the character held as C3 A9 is written as
  // the single ISO-8859-1 byte E9.
  EXPECT_EQ(ReadWholeFile(Temp / "latin.xml"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>\xE9</a>\n");
  // GetXML is always UTF-8.
  EXPECT_EQ(Doc.GetXML(), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>\xC3\xA9</a>\n");

  // Standalone is kept, an emptied attribute is left out.
  ASSERT_TRUE(Doc.LoadFromXML("<?xml version='1.0' standalone='yes'?><a/>"));
  // The loaded declaration holds version and standalone. Emptying the version leaves standalone
  // alone, rewritten with double quotes.
  Doc.SetXMLVersion("");
  EXPECT_EQ(DeclarationData(Doc), "standalone=\"yes\"");
  // A document without declaration gets one in front of its first node.
  ASSERT_TRUE(Doc.LoadFromXML("<!--c--><a/>"));
  EXPECT_EQ(Doc.GetXMLDeclarationNode(), nullptr);
  // Creating the missing declaration also supplies version 1.0, though just the encoding was set.
  Doc.SetXMLEncoding("UTF-8");
  EXPECT_EQ(Doc.GetXML(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--c-->\n<a/>\n");
}

TEST(XMLDocument, SavingReplacesTheFileOnlyWhenTheNewTextIsComplete) {
  TTempFolder Temp;
  const std::string Name = Temp.MakeFile("kept.xml", "<old/>");
  TXMLTree Doc;
  ASSERT_TRUE(Doc.LoadFromXML("<new/>"));
  // An unknown name is accepted here; it is noticed when the text has to be converted, which is
  // during the save.
  Doc.SetXMLEncoding("NO-SUCH-ENCODING");
  EXPECT_FALSE(Doc.SaveToFile(Name));
  EXPECT_NE(Doc.Errors().GetText().find("NO-SUCH-ENCODING"), std::string::npos);
  // The failed conversion must not have touched the old contents. Writing straight into the target
  // would have lost them.
  EXPECT_EQ(ReadWholeFile(Name), "<old/>");

  Doc.SetXMLEncoding("UTF-8");
  EXPECT_FALSE(Doc.SaveToFile(Temp / "missing-folder/x.xml"));
  EXPECT_EQ(Doc.Errors().GetText(),
            "Cannot create file \"" + (Temp / "missing-folder/x.xml") + "\": " + SystemErrorText(ENOENT) + "\r\n");

  // A folder without write permission makes creating the new file fail, even though the folder
  // itself exists.
  const std::string ReadOnly = Temp.MakeFolder("ro");
  ::chmod(ReadOnly.c_str(), 0555);
  if (::access(ReadOnly.c_str(), W_OK) != 0) {  // root may write anyway
    EXPECT_FALSE(Doc.SaveToFile(ReadOnly + "/x.xml"));
    EXPECT_TRUE(Doc.Errors().HasErrors);
  }
  // The failed saves leave the document usable: with a valid encoding the same tree now replaces
  // the old file.
  ASSERT_TRUE(Doc.SaveToFile(Name));
  EXPECT_EQ(ReadWholeFile(Name), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<new/>\n");
}

TEST(XMLDocument, RoundTripThroughFileStreamAndText) {
  TTempFolder Temp;
  // Written exactly as GetXML writes it: double quotes, a line feed after the declaration and
  // after the root, and no blanks between elements. Anything else would come back changed and
  // break the byte comparison.
  const std::string Text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r a=\"x&amp;y&lt;&quot;\">"
      "<b>t&amp;t\xE2\x82\xAC</b><![CDATA[<raw>]]><?pi data?><!--note--><e/></r>\n";
  TXMLTree Doc;
  ASSERT_TRUE(Doc.LoadFromXML(Text)) << Doc.Errors().GetText();
  EXPECT_EQ(Doc.GetXML(), Text);
  ASSERT_TRUE(Doc.SaveToFile(Temp / "r.xml"));
  // A second tree, so that the result can come from nothing but the file.
  TXMLTree Again;
  ASSERT_TRUE(Again.LoadFromFile(Temp / "r.xml")) << Again.Errors().GetText();
  EXPECT_EQ(Again.GetXML(), Text);
  EXPECT_EQ(Again.GetAttributeValue(Again.GetDocumentElement(), "a", ""), "x&y<\"");
}

TEST(XMLDocument, BlankTextNodesAreDroppedUnlessPreserved) {
  TXMLTree Doc;
  ASSERT_TRUE(Doc.LoadFromXML("<r>\n  <a> x </a>\n  <b>  </b>\n  <p xml:space=\"preserve\"> </p>\n</r>"));
  TXMLNode Root = Doc.GetDocumentElement();
  // The line feed and spaces before a would otherwise be the first child.
  EXPECT_EQ(XMLNodeName(Doc.GetFirstChild(Root, AnyNodeType)), "a");
  // Text with other characters in it keeps its outer blanks; nothing is trimmed.
  EXPECT_EQ(Doc.GetNodeText(Doc.FindNodeByName(Root, "a", true, false, NODE_ELEMENT), "-"), " x ");
  // The two blanks were the sole content of b, so no text node is left and the default comes back.
  // For p, xml:space keeps the blank.
  EXPECT_EQ(Doc.GetNodeText(Doc.FindNodeByName(Root, "b", true, false, NODE_ELEMENT), "-"), "-");
  EXPECT_EQ(Doc.GetNodeText(Doc.FindNodeByName(Root, "p", true, false, NODE_ELEMENT), "-"), " ");
}

TEST(XMLDocument, CreateNodeOfAnUnknownTypeRaisesAndRecords) {
  TXMLTree Doc;
  try {
    Doc.CreateNode("x", 6, "");
    // Reached only if CreateNode returns normally.
    FAIL() << "no exception";
  } catch (const EXMLDocError& E) {
    EXPECT_STREQ(E.what(), "Invalid Node Type");
  }
  // The failure is both raised and recorded, so callers that look at Errors() later see it too.
  EXPECT_EQ(Doc.Errors().GetText(), "Invalid Node Type\r\n");
  // Names are checked at creation: one with a space and an empty one are both refused.
  EXPECT_THROW(Doc.CreateNode("two words", NODE_ELEMENT, ""), EXMLDocError);
  EXPECT_THROW(Doc.CreateNode("", NODE_ATTRIBUTE, ""), EXMLDocError);
}

// Untrusted documents: nothing outside the text is read, no entity is expanded.
TEST(XMLDocument, DocumentTypesAreRefusedBeforeAnythingIsRead) {
  TTempFolder Temp;
  const std::string Secret = Temp.MakeFile("secret.txt", "TOP-SECRET");
  // The rows are an entity naming a local file, an external document type, an entity naming a
  // network address, nested entities and an undeclared one. In the nested row d grows to 10 * 10 *
  // 10 * 10 = 10000 characters, and it is used twice.
  const std::vector<std::string> Hostile = {
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + Secret + "\">]><r>&x;</r>",
      "<!DOCTYPE r SYSTEM \"file://" + Secret + "\"><r/>",
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"http://127.0.0.1:9/x\">]><r>&x;</r>",
      std::string("<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">") +
          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]><r>&d;&d;</r>",
      "<r>&undeclared;</r>",
  };
  for (const std::string& Text : Hostile) {
    SCOPED_TRACE(Text);
    TXMLTree Doc;
    EXPECT_FALSE(Doc.LoadFromXML(Text));
    EXPECT_EQ(Doc.GetXML().find("TOP-SECRET"), std::string::npos);
    EXPECT_EQ(Doc.GetDocumentElement(), nullptr);
  }
  TXMLTree Doc;
  EXPECT_FALSE(Doc.LoadFromXML(Hostile[0]));
  // The text up to and including the opening bracket is 13 characters long, so parsing stops
  // before the first entity declaration.
  EXPECT_EQ(Doc.Errors().GetText(), "Parse Error Line 1 Position 13, \"DTD is prohibited.\"\r\n");
}

TEST(XMLDocument, OversizedStreamsAreRefusedUnread) {
  TTextStream Stream("<a/>");
  // One byte above the limit. The real text is four bytes and would parse, so the refusal can come
  // only from the reported size.
  Stream.ReportedSize = static_cast<int64_t>(MaxXMLDocumentBytes) + 1;
  TXMLTree Doc;
  EXPECT_FALSE(Doc.LoadFromStream(Stream));
  EXPECT_NE(Doc.Errors().GetText().find("larger than"), std::string::npos);
}

TEST(XMLDocument, TextsThatXMLCannotHoldAreWrittenReadably) {
  TXMLTree Doc;
  TXMLNode Root = Doc.AddElement(nullptr, "r");
  Doc.AddElement(Root, "ansi", "caf\xE9");    // a Windows-1252 byte
  Doc.AddElement(Root, "control", "a\x01z");  // not allowed in XML 1.0
  Doc.SetAttribute(Root, "cr", "1\r\n2");
  TXMLTree Again;
  // Parsing the output again is the real check: a raw control character or a stray code-page byte
  // would make it malformed.
  ASSERT_TRUE(Again.LoadFromXML(Doc.GetXML())) << Again.Errors().GetText() << Doc.GetXML();
  TXMLNode R = Again.GetDocumentElement();
  EXPECT_EQ(Again.GetNodeText(Again.FindNodeByName(R, "ansi", true, false, NODE_ELEMENT), ""), "caf\xC3\xA9");
  // The control character becomes U+FFFD, the three bytes EF BF BD, instead of being dropped.
  EXPECT_EQ(Again.GetNodeText(Again.FindNodeByName(R, "control", true, false, NODE_ELEMENT), ""), "a\xEF\xBF\xBDz");
  // This holds only if CR and LF are written as character references. A parser turns literal line
  // breaks in an attribute value into blanks.
  EXPECT_EQ(Again.GetAttributeValue(R, "cr", ""), "1\r\n2");
}

// Requires name and then age, once each, with age an integer.
const char* const PersonSchema =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
    "<xs:element name=\"person\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"name\" type=\"xs:string\"/><xs:element name=\"age\" type=\"xs:int\"/>"
    "</xs:sequence></xs:complexType></xs:element></xs:schema>";

TEST(XMLSchemaValidation, ValidAndInvalidDocuments) {
  // The old content shows that a successful call clears Reason.
  std::string Reason = "stale";
  EXPECT_TRUE(ValidateXMLWithSchema("<person><name>A</name><age>3</age></person>", PersonSchema, Reason));
  EXPECT_EQ(Reason, "");
  EXPECT_FALSE(ValidateXMLWithSchema("<person><name>A</name></person>", PersonSchema, Reason));
  EXPECT_NE(Reason.find("age"), std::string::npos) << Reason;
  EXPECT_FALSE(ValidateXMLWithSchema("<person><name>A</name><age>x</age></person>", PersonSchema, Reason));
  EXPECT_FALSE(Reason.empty());
  // A text that is not well formed is reported through Reason as well, not raised; so is a schema
  // that is none, below.
  EXPECT_FALSE(ValidateXMLWithSchema("<person>", PersonSchema, Reason));
  EXPECT_FALSE(Reason.empty());
  EXPECT_FALSE(ValidateXMLWithSchema("<person/>", "<notaschema/>", Reason));
  EXPECT_FALSE(Reason.empty());
}

TEST(XMLSchemaValidation, SchemasFetchNothing) {
  TTempFolder Temp;
  // The included file would declare the element; it must not be read.
  Temp.MakeFile("part.xsd",
                "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"r\"/></xs:schema>");
  const std::string Including =
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:include schemaLocation=\"" + (Temp / "part.xsd") +
      "\"/></xs:schema>";
  std::string Reason;
  // If the include were followed, r would be declared and the document would be valid. The false
  // result shows that it was not.
  EXPECT_FALSE(ValidateXMLWithSchema("<r/>", Including, Reason));
  EXPECT_FALSE(Reason.empty());
}

TEST(XMLSchemaValidation, AddedSchemaValidatesLaterLoads) {
  auto Schema = std::make_unique<TXMLTree>();
  ASSERT_TRUE(Schema->LoadFromXML(PersonSchema));
  TXMLTree Doc;
  // The tree takes over the schema, and from here on a load must satisfy it as well as be well
  // formed.
  Doc.AddSchema(std::move(Schema));
  EXPECT_TRUE(Doc.LoadFromXML("<person><name>A</name><age>3</age></person>")) << Doc.Errors().GetText();
  // Well formed, but name is missing. The violation makes the load fail and is reported in the
  // same form as a syntax error.
  EXPECT_FALSE(Doc.LoadFromXML("<person><age>3</age></person>"));
  EXPECT_EQ(Doc.Errors().GetText().rfind("Parse Error Line 1", 0), 0u) << Doc.Errors().GetText();

  auto NotASchema = std::make_unique<TXMLTree>();
  ASSERT_TRUE(NotASchema->LoadFromXML("<x/>"));
  EXPECT_THROW(Doc.AddSchema(std::move(NotASchema)), EXMLDocError);
}
