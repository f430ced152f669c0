// The layout document and its value codec: number, integer and Boolean texts both ways,
// precise times and date-times, the case-blind element walk, hostile files and the undo
// item that holds a layout.
#include "viewer/display/helpers/layout/QVXMLLayout.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "foundation/Exceptions.h"
#include "testkit/TempFolder.h"
#include "viewer/display/helpers/layout/QVEDFPanelXMLUndoRedoListItem.h"

namespace quorvel {
namespace {

// Precision counts significant digits, and the choice between fixed and exponent form follows the
// value after rounding: 99999.5 at 5 digits rounds to 100000, which needs six, so it becomes 1E5.
// With 18 digits 1e17 still fits in fixed form, while 1e18 has 19 and does not. At the small end
// 0.00001 is still fixed and 0.0000099 turns into 9.9E-6. Zero loses its sign.
TEST(LayoutNumberTest, WritesTheGeneralFormWithTheFixedThresholdAt1E5) {
  struct TCase {
    long double Value;
    int Precision;
    const char* Text;
  };
  const TCase Cases[] = {
      {0, 18, "0"},
      {-0.0L, 18, "0"},
      {1, 18, "1"},
      {-2.5L, 18, "-2.5"},
      {0.1L, 18, "0.1"},
      // A double widened: its 18 digits show, and read back to the same double.
      {static_cast<long double>(0.1), 18, "0.100000000000000006"},
      {33.33L, 18, "33.33"},
      {0.00001L, 18, "0.00001"},
      {0.000015L, 18, "0.000015"},
      {-0.00005L, 18, "-0.00005"},
      {0.0000099L, 18, "9.9E-6"},
      {1.5e-7L, 18, "1.5E-7"},
      {1e17L, 18, "100000000000000000"},
      {123456789012345678.0L, 18, "123456789012345678"},
      {1e18L, 18, "1E18"},
      {-1e20L, 18, "-1E20"},
      {12.3456L, 5, "12.346"},
      {100, 5, "100"},
      {99999.5L, 5, "1E5"},
      {123456, 5, "1.2346E5"},
      {std::numeric_limits<long double>::quiet_NaN(), 18, "NAN"},
      {-std::numeric_limits<long double>::infinity(), 18, "-INF"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(FormatLayoutNumber(C.Value, C.Precision), C.Text);
  }
}

// The limit is that of double although the result is a long double: 1e309 is refused even where
// long double could hold it. Blanks around the number are accepted, blanks inside it are not. INF
// is refused too, although FormatLayoutNumber writes infinities in that form.
TEST(LayoutNumberTest, ReadsOnlyPlainDecimalNumbersInTheDoubleRange) {
  struct TCase {
    const char* Text;
    bool Valid;
    long double Value;
  };
  const TCase Cases[] = {
      {"1.5", true, 1.5L},     {" 2 ", true, 2},    {"-3e2", true, -300}, {"1E-7", true, 1e-7L}, {"+.5", true, 0.5L},
      {"1e308", true, 1e308L}, {"1e309", false, 0}, {"-1e400", false, 0}, {"nan", false, 0},     {"inf", false, 0},
      {"INF", false, 0},       {"1,5", false, 0},   {"0x10", false, 0},   {"$10", false, 0},     {"", false, 0},
      {"abc", false, 0},       {"1.2.3", false, 0}, {"1 000", false, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    // -42 is not the value of any case, so the check below shows whether a refused text left the
    // output alone.
    long double Value = -42;
    EXPECT_EQ(TryParseLayoutNumber(C.Text, Value), C.Valid);
    EXPECT_EQ(Value, C.Valid ? C.Value : -42.0L);
  }
}

TEST(LayoutNumberTest, EveryDoubleComesBackExactly) {
  std::mt19937_64 Random(7);
  std::uniform_int_distribution<uint64_t> Bits;
  for (int I = 0; I < 20000; ++I) {
    // Random bits instead of random numbers spread the inputs over the whole exponent range, with
    // negative and very small values, where a uniform draw would nearly always give large ones.
    uint64_t Raw = Bits(Random);
    double Value = 0;
    std::memcpy(&Value, &Raw, sizeof Value);
    // An exponent field of all ones means infinity or NaN; that is 1 pattern in 2048, about 10 of
    // the 20000, and the parser refuses such texts.
    if (!std::isfinite(Value)) continue;
    long double Read = 0;
    const std::string Text = FormatLayoutNumber(Value);
    ASSERT_TRUE(TryParseLayoutNumber(Text, Read)) << Text;
    // The comparison is made in double because the long double read from the decimal text may
    // differ from the widened original: 0.100000000000000006 is not exactly the double 0.1, but
    // rounds to it.
    ASSERT_EQ(static_cast<double>(Read), Value) << Text;
  }
}

TEST(LayoutIntegerAndBooleanTest, ReadStrictly) {
  struct TIntCase {
    const char* Text;
    bool Valid;
    int64_t Value;
  };
  // Both ends of the int64_t range are accepted, and one past the upper end fails instead of
  // wrapping. 1.0 and 1e3 are whole numbers by value but fail too, so this reader cannot simply
  // accept what TryParseLayoutNumber accepts.
  const TIntCase Integers[] = {
      {"12", true, 12},
      {"-5", true, -5},
      {"+7", true, 7},
      {" 3 ", true, 3},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"0x10", false, 0},
      {"$10", false, 0},
      {"1.0", false, 0},
      {"1e3", false, 0},
      {"", false, 0},
      {"-", false, 0},
  };
  for (const TIntCase& C : Integers) {
    SCOPED_TRACE(C.Text);
    int64_t Value = -42;
    EXPECT_EQ(TryParseLayoutInteger(C.Text, Value), C.Valid);
    EXPECT_EQ(Value, C.Valid ? C.Value : -42);
  }
  struct TBoolCase {
    const char* Text;
    bool Valid;
    bool Value;
  };
  // A number counts as true when it is not zero, without cutting it to an integer first: -0.5
  // would become 0 and read as false. The words true and false are matched in any case; nan is
  // neither a word nor an accepted number.
  const TBoolCase Booleans[] = {
      {"1", true, true},     {"0", true, false},   {"2", true, true},      {"-0.5", true, true},
      {"0.0", true, false},  {"true", true, true}, {"FALSE", true, false}, {"TrUe", true, true},
      {"yes", false, false}, {"", false, false},   {"nan", false, false},
  };
  for (const TBoolCase& C : Booleans) {
    SCOPED_TRACE(C.Text);
    bool Value = false;
    EXPECT_EQ(TryParseLayoutBoolean(C.Text, Value), C.Valid);
    if (C.Valid) {
      EXPECT_EQ(Value, C.Value);
    }
  }
}

// A layout document loaded from Text; fails the test when it does not load.
void Load(TQVXMLLayout& Document, const std::string& Text) {
  ASSERT_TRUE(Document.LoadFromXML(Text)) << Document.Errors().GetText();
}

TEST(LayoutValuesTest, ElementValuesFallBackToTheirDefaults) {
  TQVXMLLayout Document;
  Load(Document,
       "<Quorvel_Layout><I>12</I><IBad>0x10</IBad><N>2.5</N><NBad>1,5</NBad><B>True</B><BBad>yes</BBad>"
       "<T>UTF-8 \xC3\xA9</T><Empty/></Quorvel_Layout>");
  TXMLNode Root = Document.GetDocumentElement();
  const auto E = [&](const char* Name) { return FindLayoutElement(Document, Root, Name); };
  EXPECT_EQ(ReadLayoutInteger(Document, E("I"), 7), 12);
  EXPECT_EQ(ReadLayoutInteger(Document, E("IBad"), 7), 7);
  EXPECT_EQ(ReadLayoutInteger(Document, E("Missing"), 7), 7);
  EXPECT_EQ(ReadLayoutNumber(Document, E("N"), -1), 2.5L);
  EXPECT_EQ(ReadLayoutNumber(Document, E("NBad"), -1), -1);
  EXPECT_EQ(ReadLayoutNumber(Document, E("Empty"), -1), -1);
  EXPECT_TRUE(ReadLayoutBoolean(Document, E("B"), false));
  // The default is true here so that a reader answering false for an unknown word would be caught.
  EXPECT_TRUE(ReadLayoutBoolean(Document, E("BBad"), true));
  EXPECT_EQ(ReadLayoutText(Document, E("T")), "UTF-8 \xC3\xA9");
  EXPECT_EQ(ReadLayoutText(Document, E("Missing")), "");
}

TEST(LayoutValuesTest, PreciseTimesAndDateTimesBothWays) {
  TQVXMLLayout Document;
  TXMLNode Root = Document.GetDocumentElement();
  // Picoseconds survive: the seconds of the day are written with 18 digits.
  TDateTime Day = 0;
  ASSERT_TRUE(TryEncodeDate(2024, 2, 29, Day));
  // One picosecond before midnight. A double near 86400 has steps of about 14.6 picoseconds, so
  // the seconds must stay wider than double all the way through the text.
  const IHPDateTime Start = THPDateTime::CreateDateSeconds(Day, 86399.999999999999L);
  AddLayoutPreciseTime(Document, Root, "Start", Start);
  AddLayoutPreciseTime(Document, Root, "None", nullptr);
  TDateTime Stamp = 0, Time = 0;
  ASSERT_TRUE(TryEncodeTime(13, 14, 15, 16, Time));
  Stamp = Day + Time;
  AddLayoutDateTime(Document, Root, "Stamp", Stamp);

  TQVXMLLayout Read;
  Load(Read, Document.GetXML());
  TXMLNode ReadRoot = Read.GetDocumentElement();
  const IHPDateTime Back = ReadLayoutPreciseTime(Read, FindLayoutElement(Read, ReadRoot, "Start"));
  ASSERT_TRUE(Back);
  EXPECT_EQ(Back->DatePart(), Start->DatePart());
  EXPECT_EQ(Back->Picoseconds(), Start->Picoseconds());
  EXPECT_FALSE(ReadLayoutPreciseTime(Read, FindLayoutElement(Read, ReadRoot, "None")));
  EXPECT_EQ(ReadLayoutDateTime(Read, FindLayoutElement(Read, ReadRoot, "Stamp"), 0), Stamp);
  EXPECT_NE(Document.GetXML().find("<None/>"), std::string::npos);
}

TEST(LayoutValuesTest, PreciseTimeAndDateTimeEdgeCases) {
  struct TCase {
    const char* Children;
    const char* Outcome;  // "none", "raise" or the seconds of the day
  };
  // Two kinds of bad input part here. Values missing or refused on sight (no seconds, year 0,
  // negative or unreadable seconds) count as no time and give null. Values that look usable but
  // form no real date or overflow (month 13, 29 February 2023, 1e308 seconds) raise EConvertError,
  // so callers must be ready for both.
  const TCase Cases[] = {
      {"<Year>2024</Year><Month>1</Month><Day>1</Day><Seconds>0</Seconds>", "0"},
      {"<year>2024</year><MONTH>1</MONTH><day>1</day><seconds>1.5</seconds>", "1.5"},
      {"<Year>2024</Year><Month>1</Month><Day>1</Day>", "none"},
      {"<Year>0</Year><Month>1</Month><Day>1</Day><Seconds>0</Seconds>", "none"},
      {"<Year>2024</Year><Month>1</Month><Day>1</Day><Seconds>-1</Seconds>", "none"},
      {"<Year>2024</Year><Month>1</Month><Day>1</Day><Seconds>nan</Seconds>", "none"},
      {"<Year>2024</Year><Month>13</Month><Day>1</Day><Seconds>0</Seconds>", "raise"},
      {"<Year>2023</Year><Month>2</Month><Day>29</Day><Seconds>0</Seconds>", "raise"},
      {"<Year>2024</Year><Month>1</Month><Day>1</Day><Seconds>1e308</Seconds>", "raise"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Children);
    TQVXMLLayout Document;
    Load(Document, std::string("<Quorvel_Layout><S>") + C.Children + "</S></Quorvel_Layout>");
    TXMLNode S = FindLayoutElement(Document, Document.GetDocumentElement(), "S");
    if (std::string(C.Outcome) == "raise") {
      EXPECT_THROW(ReadLayoutPreciseTime(Document, S), EConvertError);
    } else if (std::string(C.Outcome) == "none") {
      EXPECT_FALSE(ReadLayoutPreciseTime(Document, S));
    } else {
      const IHPDateTime Value = ReadLayoutPreciseTime(Document, S);
      ASSERT_TRUE(Value);
      EXPECT_EQ(Value->SecondsOfDay(), std::stold(C.Outcome));
    }
  }
  // Date-times: missing parts count as 0; an impossible date gives the default.
  TQVXMLLayout Document;
  Load(Document,
       "<Quorvel_Layout><A><Year>2024</Year><Month>3</Month><Day>2</Day><Hour>6</Hour></A>"
       "<B><Year>2024</Year><Month>0</Month><Day>2</Day></B><C><Year>2024</Year><Month>3</Month><Day>2</Day>"
       "<Hour>25</Hour></C></Quorvel_Layout>");
  TXMLNode Root = Document.GetDocumentElement();
  TDateTime Expected = 0;
  ASSERT_TRUE(TryEncodeDate(2024, 3, 2, Expected));
  EXPECT_DOUBLE_EQ(ReadLayoutDateTime(Document, FindLayoutElement(Document, Root, "A"), -1), Expected + 0.25);
  EXPECT_EQ(ReadLayoutDateTime(Document, FindLayoutElement(Document, Root, "B"), -1), -1);
  // Hour 25 gives the default and does not roll over into the next day.
  EXPECT_EQ(ReadLayoutDateTime(Document, FindLayoutElement(Document, Root, "C"), -1), -1);
}

// FindLayoutElement looks at any depth, FindLayoutChild only at direct children, and the three
// names in the text sit in different places to tell them apart: from the root the first finds
// "deep" and the second "third"; from List the direct child is "second".
TEST(LayoutElementsTest, TheWalkIgnoresCaseAndBlanksAndKeepsDocumentOrder) {
  TQVXMLLayout Document;
  Load(Document,
       "<Quorvel_Layout>\n  <!-- note -->\n  <List>\n    <a><Name>deep</Name></a>\n    <?pi x?>\n"
       "    <NAME>second</NAME>\n  </List>\n  <name>third</name>\n</Quorvel_Layout>\n");
  TXMLNode Root = Document.GetDocumentElement();
  TXMLNode List = FindLayoutElement(Document, Root, "list");
  ASSERT_NE(List, nullptr);
  // First in document order at any depth, the parent itself not tested.
  EXPECT_EQ(ReadLayoutText(Document, FindLayoutElement(Document, Root, "name")), "deep");
  EXPECT_EQ(FindLayoutElement(Document, List, "List"), nullptr);
  // Direct children only.
  EXPECT_EQ(ReadLayoutText(Document, FindLayoutChild(Document, List, "Name")), "second");
  EXPECT_EQ(ReadLayoutText(Document, FindLayoutChild(Document, Root, "Name")), "third");
  // The search stays inside its parent: nothing after List is found from it.
  TXMLNode A = FindLayoutElement(Document, List, "A");
  // The element a holds one name, and its sibling NAME follows right after it. Equal nodes from
  // both searches show that the deep one starts with what is inside a.
  EXPECT_EQ(FindLayoutElement(Document, A, "NAME"), FindLayoutChild(Document, A, "name"));
  EXPECT_EQ(LayoutEntries(Document, List).size(), 2u);
  EXPECT_TRUE(LayoutEntries(Document, nullptr).empty());
}

// The two roundings differ only at halves: 2.5 goes to the even 2 or away from zero to 3. Whatever
// does not fit in 32 bits has to raise, since converting such a floating value to an integer type
// is undefined in C++. The second argument names the value in the message.
TEST(LayoutElementsTest, CheckedConversionsRaiseOutsideInt32) {
  EXPECT_EQ(LayoutRoundHalfToEven(2.5L, "H"), 2);
  EXPECT_EQ(LayoutRoundAwayFromZero(2.5L, "H"), 3);
  EXPECT_EQ(LayoutRoundAwayFromZero(-2.5L, "H"), -3);
  EXPECT_EQ(LayoutToInt32(-7, "I"), -7);
  for (long double Bad :
       {1e308L, -1e10L, std::numeric_limits<long double>::quiet_NaN(), std::numeric_limits<long double>::infinity()}) {
    EXPECT_THROW(LayoutRoundHalfToEven(Bad, "H"), EConvertError);
    EXPECT_THROW(LayoutRoundAwayFromZero(Bad, "H"), EConvertError);
  }
  try {
    LayoutToInt32(int64_t{1} << 40, "ActiveSignal");
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "ActiveSignal out of range: 1099511627776");
  }
}

TEST(QVXMLLayoutTest, ANewDocumentHasTheRootAndOnlyLayoutsLoad) {
  TQVXMLLayout Document;
  EXPECT_TRUE(Document.IsLayoutDocument());
  EXPECT_EQ(Document.GetXML(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvel_Layout/>\n");
  Document.Clear();
  EXPECT_TRUE(Document.IsLayoutDocument());

  const testsupport::TTempFolder Folder;
  // The content is in capitals while the file name is not: the search for SECRET below is
  // case-sensitive, so it reacts to content pulled in by the entity but not to the path in the
  // declaration.
  const std::string Secret = Folder.MakeFile("secret.txt", "SECRET-CONTENT");
  struct TCase {
    const char* Name;
    std::string Text;
    bool Loads;
  };
  // Root names are compared with case, unlike the elements below them. The nested entities
  // multiply by ten per level: 10 characters in a, 100 in b, 1000 in c, 10000 in d, so the nine
  // references would expand to 90000 characters. Each text here with a document type declaration
  // is expected to fail.
  const TCase Cases[] = {
      {"good", "<Quorvel_Layout><ActiveTimeWindow>1</ActiveTimeWindow></Quorvel_Layout>", true},
      {"bom and pretty print", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<Quorvel_Layout>\n  <A/>\n</Quorvel_Layout>\n",
       true},
      {"not well-formed", "<Quorvel_Layout><A></Quorvel_Layout>", false},
      {"root in other case", "<quorvel_layout/>", false},
      {"other root", "<Layout/>", false},
      {"empty file", "", false},
      {"external entity",
       "<!DOCTYPE Quorvel_Layout [<!ENTITY x SYSTEM \"file://" + Secret +
           "\">]><Quorvel_Layout><DisplayedPatientID>&x;</DisplayedPatientID></Quorvel_Layout>",
       false},
      {"entity bomb",
       "<!DOCTYPE Quorvel_Layout [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
       "<Quorvel_Layout><DisplayedPatientID>&d;&d;&d;&d;&d;&d;&d;&d;&d;</DisplayedPatientID></Quorvel_Layout>",
       false},
      {"network DTD", "<!DOCTYPE Quorvel_Layout SYSTEM \"http://127.0.0.1:9/layout.dtd\"><Quorvel_Layout/>", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TQVXMLLayout Loaded;
    const bool Loads = Loaded.LoadFromFile(Folder.MakeFile("layout.xml", C.Text));
    EXPECT_EQ(Loads, C.Loads) << Loaded.Errors().GetText();
    EXPECT_EQ(Loaded.Errors().HasErrors, !C.Loads);
    EXPECT_EQ(Loaded.GetXML().find("SECRET"), std::string::npos);
    // Matches the two cases with a wrong root name. Their XML is well-formed, so the parser has
    // nothing to report and the message is the loader's own fixed text.
    if (std::string(C.Name).find("root") != std::string::npos) {
      EXPECT_EQ(Loaded.Errors().GetText(), "Unable to load layout file\r\n");
    }
  }
  TQVXMLLayout Missing;
  EXPECT_FALSE(Missing.LoadFromFile(Folder / "missing.xml"));
}

TEST(QVEDFPanelXMLUndoRedoListItemTest, CopiesItsLayoutTextAndRefusesOtherItems) {
  TQVEDFPanelXMLUndoRedoListItem Item;
  Item.Text = "Add signal";
  Item.Flagged = true;
  Item.Data = 3;
  Item.LayoutText = "<Quorvel_Layout/>";
  // Held by the base class: CreateSameClass has to build the derived type, or the layout text
  // would have nowhere to go in Assign.
  const std::unique_ptr<TCustomUndoRedoListItem> Copy = Item.CreateSameClass();
  Copy->Assign(Item);
  const auto* Same = dynamic_cast<TQVEDFPanelXMLUndoRedoListItem*>(Copy.get());
  ASSERT_NE(Same, nullptr);
  EXPECT_EQ(Same->Text, "Add signal");
  EXPECT_TRUE(Same->Flagged);
  EXPECT_EQ(Same->Data, 3);
  EXPECT_EQ(Same->LayoutText, "<Quorvel_Layout/>");
  TCustomUndoRedoListItem Plain;
  EXPECT_THROW(Copy->Assign(Plain), EConvertError);
  // A list copies layout steps with their texts.
  TCustomUndoRedoList List;
  // The list creates its items through this callback; AddState then adds the step and must leave
  // the LayoutText set here alone.
  List.OnCreateItem = [] {
    auto New = std::make_unique<TQVEDFPanelXMLUndoRedoListItem>();
    New->LayoutText = "state";
    return New;
  };
  List.AddState("Step", false, 0);
  const TUndoRedoItems Items = List.CloneItems();
  ASSERT_EQ(Items.size(), 1u);
  EXPECT_EQ(dynamic_cast<TQVEDFPanelXMLUndoRedoListItem&>(*Items[0]).LayoutText, "state");
}

}  // namespace
}  // namespace quorvel
