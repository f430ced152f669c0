// The user annotation list: what the schema refuses, how values are read and written, the
// two built-in lists against tables copied from the design, shortcut look-up and kinds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/FileWriter.h"
#include "testkit/FileBytes.h"
#include "testkit/TempFolder.h"
#include "viewer/shell/scoring/UserAnnotationList.h"
#include "viewer/shell/scoring/UserAnnotationResources.h"

namespace quorvel {
namespace {

// Wraps the annotations in the elements the schema expects around them. Head comes before the
// annotations, the only place where the cases below accept a list type.
std::string Document(const std::string& Annotations, const std::string& Head = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvel><ManualScoring><UserAnnotations>" + Head + Annotations +
         "</UserAnnotations></ManualScoring></Quorvel>\n";
}

TEST(UserAnnotationListTest, SchemaDecidesWhetherAnythingLoads) {
  struct TCase {
    const char* Name;
    std::string Text;
    bool Loads;
    // The number of items the load adds, not the total in the list.
    int32_t Items;
  };
  // Several refused documents start with this valid annotation, so a loader that kept what it read
  // before the error would be noticed by the count.
  const std::string Good =
      "<Annotation><Category>PSG</Category><SubCategory>EEG</SubCategory><Text>A</Text></Annotation>";
  // An empty list is a valid document, so a successful load may add nothing. The refused ones
  // include wrong order, a missing required element, an unexpected attribute, text that is not XML
  // and documents that declare entities.
  const std::vector<TCase> Cases = {
      {"minimal", Document(Good), true, 1},
      {"no annotations", Document(""), true, 0},
      {"every element",
       Document("<Annotation><ActionId>3</ActionId><Category>C</Category><SubCategory>S</SubCategory>"
                "<Duration>1</Duration><DurationMin>0</DurationMin><DurationMax>2</DurationMax>"
                "<ShortCuts><ShortCut>a</ShortCut></ShortCuts><UserEditable>True</UserEditable>"
                "<Sticky>1</Sticky><Hint>H</Hint><Text>T</Text></Annotation>",
                "<AnnotationListType>ualtUser</AnnotationListType>"),
       true, 1},
      {"text before category",
       Document(Good + "<Annotation><Text>B</Text><Category>PSG</Category><SubCategory>EEG</SubCategory></Annotation>"),
       false, 0},
      {"no subcategory", Document(Good + "<Annotation><Category>PSG</Category><Text>B</Text></Annotation>"), false, 0},
      {"list type after an annotation", Document(Good + "<AnnotationListType>ualtUser</AnnotationListType>"), false, 0},
      {"attribute",
       Document("<Annotation x=\"1\"><Category>PSG</Category><SubCategory>S</SubCategory><Text>A</Text>"
                "</Annotation>"),
       false, 0},
      {"other root", "<Other><ManualScoring><UserAnnotations/></ManualScoring></Other>", false, 0},
      {"no XML", "Category,Text\nPSG,A\n", false, 0},
      {"external entity",
       "<?xml version=\"1.0\"?><!DOCTYPE Quorvel [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
       "<Quorvel><ManualScoring><UserAnnotations><Annotation><Category>&e;</Category><SubCategory>S</SubCategory>"
       "<Text>A</Text></Annotation></UserAnnotations></ManualScoring></Quorvel>",
       false, 0},
      {"entity bomb",
       "<?xml version=\"1.0\"?><!DOCTYPE Quorvel [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
       "<Quorvel><ManualScoring><UserAnnotations><Annotation><Category>&d;</Category><SubCategory>S</SubCategory>"
       "<Text>A</Text></Annotation></UserAnnotations></ManualScoring></Quorvel>",
       false, 0},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TUserAnnotationList List;
    // One item is there before each load. It shows that a refused document leaves the list as it
    // was and that an accepted one is appended, giving a count of 1 + Items.
    List.AddNew(ualtUser, "Kept", "", -1, -1, -1, "", false, false, "Before", "", -1);
    EXPECT_EQ(List.LoadFromText(ualtLaboratory, Case.Text), Case.Loads);
    EXPECT_EQ(List.Count(), 1 + Case.Items);
    EXPECT_EQ(List.Items(0)->Text, "Before");
  }
}

TEST(UserAnnotationListTest, ValuesAreReadWithTheirDefaults) {
  TUserAnnotationList List;
  // With ualtAutoDetect the document's own list type decides the kind, here the laboratory's.
  ASSERT_TRUE(List.LoadFromText(
      ualtAutoDetect,
      Document("<Annotation><ActionId>x</ActionId><Category>C</Category><SubCategory>S</SubCategory>"
               "<Duration>2,5</Duration><DurationMin>0.25</DurationMin><DurationMax>1e3</DurationMax>"
               "<ShortCuts><ShortCut>a</ShortCut><ShortCut></ShortCut><ShortCut>Ctrl+B</ShortCut></ShortCuts>"
               "<UserEditable>tRUE</UserEditable><Sticky>0</Sticky><Text>T</Text></Annotation>"
               "<Annotation><ActionId>11</ActionId><Category>C</Category><SubCategory>S</SubCategory>"
               "<UserEditable>2</UserEditable><Sticky>maybe</Sticky><Text>U</Text></Annotation>",
               "<AnnotationListType>ualtLaboratory</AnnotationListType>")));
  ASSERT_EQ(List.Count(), 2);
  const TUserAnnotationListItem& A = *List.Items(0);
  EXPECT_EQ(A.ListKind, ualtLaboratory);
  // "x" is no number, so the action code becomes -1, the same as having none.
  EXPECT_EQ(A.ActionId, -1);
  // The decimal separator is a point whatever the locale. "2,5" is not read as 2 or 2.5 but gives
  // the default of -1.
  EXPECT_EQ(A.Duration, -1);
  EXPECT_EQ(A.DurationMin, 0.25);
  // Exponents are accepted, so 1e3 is read as 1000.
  EXPECT_EQ(A.DurationMax, 1000);
  // The empty shortcut between the two is dropped. The others are each put in quotes and joined by
  // commas.
  EXPECT_EQ(A.ShortCuts, "\"a\",\"Ctrl+B\"");
  // The word is compared without regard to case, so "tRUE" counts as true.
  EXPECT_TRUE(A.UserEditable);
  EXPECT_FALSE(A.Sticky);
  EXPECT_EQ(A.Hint, "");
  const TUserAnnotationListItem& B = *List.Items(1);
  EXPECT_EQ(B.ActionId, 11);
  // A missing duration gives the same -1 as an unreadable one.
  EXPECT_EQ(B.Duration, -1);
  EXPECT_FALSE(B.HasShortCuts());
  // A number other than 0 counts as true, here 2. A word that is neither true nor false, such as
  // "maybe" below, counts as false.
  EXPECT_TRUE(B.UserEditable);
  EXPECT_FALSE(B.Sticky);
}

TEST(UserAnnotationListTest, WrittenListReadsBackTheSame) {
  testsupport::TTempFolder Folder;
  const std::string FileName = (std::filesystem::path(Folder.Path()) / "Annotations.xml").string();
  TUserAnnotationList List;
  // Sets each field to something other than its default. The keys are separated by a semicolon
  // here, and the text contains characters that XML has to escape.
  List.AddNew(ualtUser, "Resp", "Apnea", 10.5, 3, 120, "\"0\";\"w\"", true, true, "Stage & <W>", "A hint", 3);
  List.AddNew(ualtUser, "Resp", "", -1, -1, -1, "", false, false, "Plain", "", -1);
  // An item of another kind, which must not reach the user's file.
  List.AddNew(ualtLaboratory, "Lab", "L", 0, 0, 0, "x", false, false, "Not written", "", 5);
  ASSERT_TRUE(List.SaveToFile(ualtUser, ualtUser, FileName));

  // The same document is built again in memory, so its elements can be checked without depending
  // on the reader.
  const std::unique_ptr<TXMLDOMDocument> Written = List.ToXML(ualtUser, ualtUser);
  ASSERT_NE(Written, nullptr);
  const std::string Text = Written->GetXML();
  EXPECT_EQ(Written->SelectNodes("//ActionId", nullptr).size(), 1U);  // none for -1
  // An item without shortcuts gets no ShortCuts element at all.
  EXPECT_EQ(Written->SelectNodes("//ShortCuts", nullptr).size(), 1U);
  // Unlike the action code, a duration of -1 is written out.
  EXPECT_NE(Text.find("<Duration>-1</Duration>"), std::string::npos);
  EXPECT_NE(Text.find("<Duration>10.5</Duration>"), std::string::npos);
  EXPECT_NE(Text.find("<Sticky>True</Sticky>"), std::string::npos);
  EXPECT_NE(Text.find("<UserEditable>False</UserEditable>"), std::string::npos);

  // A second, empty list does the reading, so nothing left in the first one can hide a loss.
  TUserAnnotationList Read;
  // The kind is not given, so the ualtUser expected below must have been stored in the file.
  ASSERT_TRUE(Read.LoadFromFile(ualtAutoDetect, FileName));
  ASSERT_EQ(Read.Count(), 2);
  const TUserAnnotationListItem& A = *Read.Items(0);
  EXPECT_EQ(A.ListKind, ualtUser);
  EXPECT_EQ(A.ActionId, 3);
  EXPECT_EQ(A.Category, "Resp");
  EXPECT_EQ(A.SubCategory, "Apnea");
  EXPECT_EQ(A.Duration, 10.5);
  EXPECT_EQ(A.DurationMin, 3);
  EXPECT_EQ(A.DurationMax, 120);
  // The semicolon form is split into parts without their quotes, and the order of the keys is
  // kept.
  EXPECT_EQ(A.ShortCutParts(), (std::vector<std::string>{"0", "w"}));
  EXPECT_TRUE(A.UserEditable);
  EXPECT_TRUE(A.Sticky);
  EXPECT_EQ(A.Text, "Stage & <W>");
  EXPECT_EQ(A.Hint, "A hint");
  EXPECT_EQ(Read.Items(1)->ActionId, -1);
  // The schema refuses an annotation without a subcategory, so an empty one has to be written as
  // an empty element for this file to load.
  EXPECT_EQ(Read.Items(1)->SubCategory, "");

  EXPECT_FALSE(Read.LoadFromFile(ualtUser, FileName + ".missing"));
  // A missing folder makes the save return false.
  EXPECT_FALSE(List.SaveToFile(ualtUser, ualtUser, (std::filesystem::path(Folder.Path()) / "no/such/x.xml").string()));
  // The list's name comes from the settings: an open recording there, also through a link, is refused and kept.
  const std::string Night = Folder.MakeFile("night.edf", "a recording");
  const std::string Link = (std::filesystem::path(Folder.Path()) / "link.xml").string();
  std::filesystem::create_symlink(Night, Link);
  // The list's address identifies the registration. The callback refers to the local Night, so it
  // has to be removed before this test ends.
  RegisterOpenFiles(&List, [&Night]() { return std::vector<std::string>{Night}; });
  // The first path is the recording itself and the second a symbolic link to it, so comparing the
  // path texts alone would miss the second.
  for (const std::string& Target : {Night, Link}) {
    std::string Error;
    EXPECT_FALSE(List.SaveToFile(ualtUser, ualtUser, Target, &Error));
    // The message names the path as the caller gave it, so for the link it shows the link and not
    // its target.
    EXPECT_EQ(Error, "Cannot write file \"" + Target + "\": that file is open in Quorvel");
  }
  UnregisterOpenFiles(&List);
  // Refusing is not enough. The recording must also not have been emptied or partly overwritten
  // before the refusal.
  EXPECT_EQ(testsupport::ReadWholeFile(Night), "a recording");
}

// The built-in lists, row for row, as the design tables them.
struct TDefaultRow {
  int32_t ActionId;
  const char* SubCategory;
  double Duration;
  // All keys of the item in their order, without quotes. Empty for an item that has none.
  std::vector<std::string> Keys;
  bool Sticky;
  const char* Text;
};

// The order matters, because the test compares row by row and AASMRows replaces rows by their
// position.
std::vector<TDefaultRow> RKRows() {
  return {
      {-1, "General", 0, {}, false, "Recording starts"},
      {-1, "General", 0, {}, false, "Recording ends"},
      {-1, "General", 0, {}, false, "Lights off"},
      {-1, "General", 0, {}, false, "Lights on"},
      {-1, "General", 0, {}, false, "!Split report"},
      {-1, "EEG", -1, {}, true, "EEG arousal"},
      {0, "Sleepstaging", -1, {"0", "w"}, false, "Sleep stage W"},
      {1, "Sleepstaging", -1, {"1"}, false, "Sleep stage 1"},
      {2, "Sleepstaging", -1, {"2"}, false, "Sleep stage 2"},
      {3, "Sleepstaging", -1, {"3"}, false, "Sleep stage 3"},
      {4, "Sleepstaging", -1, {"4"}, false, "Sleep stage 4"},
      {5, "Sleepstaging", -1, {"5", "r"}, false, "Sleep stage R"},
      {6, "Sleepstaging", -1, {"6", "m"}, false, "Movement Time"},
      {7, "Sleepstaging", -1, {"?"}, false, "Sleep stage ?"},
      {-1, "Limb Movements", -1, {"l"}, true, "Limb movement"},
      {-1, "Respiratory Events", -1, {"a"}, true, "Apnea"},
      {-1, "Respiratory Events", -1, {"o"}, true, "Obstructive apnea"},
      {-1, "Respiratory Events", -1, {"c"}, true, "Central apnea"},
      {-1, "Respiratory Events", -1, {"m"}, true, "Mixed apnea"},
      {-1, "Respiratory Events", -1, {"h"}, true, "Hypopnea"},
  };
}

// The list for scoring method 1 differs from the other one only in its sleep stages, so it is
// derived from that one.
std::vector<TDefaultRow> AASMRows() {
  std::vector<TDefaultRow> Rows = RKRows();
  // Rows 6 to 13 are the eight sleep stages. The end iterator is exclusive, so row 14, "Limb
  // movement", stays. Adding a row before them in RKRows means changing these numbers and the
  // insert position below.
  Rows.erase(Rows.begin() + 6, Rows.begin() + 14);
  const std::vector<TDefaultRow> Stages = {
      {0, "Sleepstaging", -1, {"0", "w"}, false, "Sleep stage W"},
      {1, "Sleepstaging", -1, {"1"}, false, "Sleep stage N1"},
      {2, "Sleepstaging", -1, {"2"}, false, "Sleep stage N2"},
      {3, "Sleepstaging", -1, {"3"}, false, "Sleep stage N3"},
      {5, "Sleepstaging", -1, {"5", "r"}, false, "Sleep stage R"},
      {7, "Sleepstaging", -1, {"?"}, false, "Sleep stage ?"},
  };
  // Six stages replace eight at the same place, so 20 rows become 18. The codes 4 and 6 no longer
  // occur, while R and ? keep their 5 and 7.
  Rows.insert(Rows.begin() + 6, Stages.begin(), Stages.end());
  return Rows;
}

TEST(UserAnnotationListTest, BuiltInListsHoldTheDesignedRows) {
  const struct {
    int32_t Method;
    std::vector<TDefaultRow> Rows;
  } Cases[] = {{0, RKRows()}, {1, AASMRows()}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Method);
    TUserAnnotationList List;
    // The method number chooses the resource, and the resource itself must name its kind, as
    // ualtAutoDetect adds none.
    ASSERT_TRUE(
        List.LoadFromText(ualtAutoDetect, UserAnnotationResourceText(DefaultUserAnnotationsResource(Case.Method))));
    // Fatal, because the loop below indexes the expected rows by the list's count.
    ASSERT_EQ(List.Count(), static_cast<int32_t>(Case.Rows.size()));
    for (int32_t I = 0; I < List.Count(); ++I) {
      const TDefaultRow& Want = Case.Rows[static_cast<size_t>(I)];
      const TUserAnnotationListItem& Got = *List.Items(I);
      SCOPED_TRACE(Want.Text);
      EXPECT_EQ(Got.ListKind, ualtProgramDefault);
      EXPECT_EQ(Got.Category, "PSG");
      EXPECT_EQ(Got.ActionId, Want.ActionId);
      EXPECT_EQ(Got.SubCategory, Want.SubCategory);
      EXPECT_EQ(Got.Duration, Want.Duration);
      EXPECT_EQ(Got.DurationMin, -1);
      EXPECT_EQ(Got.DurationMax, -1);
      EXPECT_EQ(Got.ShortCutParts(), Want.Keys);
      EXPECT_EQ(Got.Sticky, Want.Sticky);
      EXPECT_FALSE(Got.UserEditable);
      EXPECT_EQ(Got.Text, Want.Text);
    }
  }
  // An unknown resource name gives an empty text, not an error.
  EXPECT_EQ(UserAnnotationResourceText("Nothing"), "");
}

TEST(UserAnnotationListTest, ShortcutsMatchExactlyAndTheFirstItemWins) {
  TUserAnnotationList List;
  // This list has the key m twice, for "Movement Time" and "Mixed apnea", which the case for m
  // relies on.
  ASSERT_TRUE(List.LoadFromText(ualtAutoDetect, UserAnnotationResourceText("XMLDefaultRKUserAnnotations")));
  const struct {
    const char* Key;
    // A null text means that no item may match the key.
    const char* Text;
  } Cases[] = {{"w", "Sleep stage W"}, {"0", "Sleep stage W"}, {"W", nullptr},  {"m", "Movement Time"},
               {"M", nullptr},         {"?", "Sleep stage ?"}, {"\"", nullptr}, {"", nullptr}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Key);
    // A whole key is compared, with its case. Neither a lone quote character, though keys are
    // stored in quotes, nor an empty text, though some items have no key, finds anything.
    const int32_t Index = List.IndexOfShortcut(Case.Key);
    if (Case.Text == nullptr) {
      EXPECT_EQ(Index, -1);
    } else {
      // Fatal, so that -1 is never used as an index in the next line.
      ASSERT_GE(Index, 0);
      EXPECT_EQ(List.Items(Index)->Text, Case.Text);
    }
  }
  TUserAnnotationListItem Single;
  // A single key without quotes is accepted too and gives one part.
  Single.ShortCuts = "F5";
  EXPECT_EQ(Single.ShortCutParts(), std::vector<std::string>{"F5"});
  EXPECT_EQ(List.Items(List.IndexOfActionId(6))->Text, "Movement Time");
  EXPECT_EQ(List.IndexOfActionId(1000), -1);
}

TEST(UserAnnotationListTest, KindsCategoriesAndDuplicates) {
  const std::string Text = Document(
      "<Annotation><Category>resp</Category><SubCategory>b</SubCategory><Text>Apnea</Text></Annotation>"
      "<Annotation><Category>Resp</Category><SubCategory>A</SubCategory><Text>APNEA</Text></Annotation>"
      "<Annotation><Category>EEG</Category><SubCategory></SubCategory><Text>Arousal</Text></Annotation>");
  TUserAnnotationList List;
  int32_t Changes = 0;
  // Counts the notifications, which the checks below compare with the number of operations.
  List.OnChange = [&](TUserAnnotationList*) { ++Changes; };
  ASSERT_TRUE(List.LoadFromText(ualtAutoDetect, Text));
  // The load brings three items but reports a single change.
  EXPECT_EQ(Changes, 1);
  // Neither the call nor the document names a kind here, so the items are marked as unknown.
  EXPECT_EQ(List.Items(0)->ListKind, ualtUnknown);
  EXPECT_TRUE(List.GetCategories(ualtLaboratory).empty());
  // "resp" and "Resp" count as one category and keep the spelling that came first. The result is
  // sorted.
  EXPECT_EQ(List.GetCategories(ualtAll), (std::vector<std::string>{"EEG", "resp"}));
  // The category is matched without regard to case, so "RESP" finds the subcategories of both
  // spellings, sorted as A before b.
  EXPECT_EQ(List.GetSubCategories("RESP", ualtAll), (std::vector<std::string>{"A", "b"}));
  // An empty category stands for all of them. The empty subcategory of the EEG item is left out of
  // the result.
  EXPECT_EQ(List.GetSubCategories("", ualtAll), (std::vector<std::string>{"A", "b"}));

  // Twice as the laboratory's: the second copies go, the unknown-kind copies stay.
  ASSERT_TRUE(List.LoadFromText(ualtLaboratory, Text));
  ASSERT_TRUE(List.LoadFromText(ualtLaboratory, Text));
  // Three loads of three items each, as loading does not look for duplicates itself.
  EXPECT_EQ(List.Count(), 9);
  List.RemoveDuplicates();
  // Only the second laboratory copies go, 9 - 3 = 6. The kind is part of the comparison, and
  // "Apnea" and "APNEA" both stay within a kind because their subcategories differ.
  EXPECT_EQ(List.Count(), 6);
  EXPECT_EQ(List.GetCategories(ualtLaboratory), (std::vector<std::string>{"EEG", "resp"}));

  TXMLDOMDocument Replacement;
  ASSERT_TRUE(Replacement.LoadFromXML(
      Document("<Annotation><Category>New</Category><SubCategory>S</SubCategory><Text>N</Text></Annotation>")));
  // Set back to 0, so that only the replacement is counted.
  Changes = 0;
  ASSERT_TRUE(List.ReplaceKind(ualtLaboratory, Replacement));
  // Removing the old items and adding the new one is reported as one change, so a listener is not
  // told of the state in between.
  EXPECT_EQ(Changes, 1);
  // The three laboratory items are replaced by one, 6 - 3 + 1 = 4, and the three of unknown kind
  // stay.
  EXPECT_EQ(List.Count(), 4);
  EXPECT_EQ(List.GetCategories(ualtLaboratory), std::vector<std::string>{"New"});
  // A null document is reported as not valid, so callers may pass one.
  EXPECT_FALSE(TUserAnnotationList::IsValidXML(nullptr));
}

}  // namespace
}  // namespace quorvel
