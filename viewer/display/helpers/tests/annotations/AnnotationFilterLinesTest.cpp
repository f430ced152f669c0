// The custom filters document and the lines of the annotations window: collecting by
// filter, time order over several recordings, and each annotation once.
#include "viewer/display/helpers/annotations/AnnotationFilterLines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "AnnotationTestSupport.h"
#include "testkit/log/LogCapture.h"
#include "foundation/Exceptions.h"
#include "foundation/xml/XMLTree.h"
#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/edf/EDFplusFile.h"
#include "viewer/display/helpers/annotations/CustomAnnotationFilterExpressionList.h"

namespace quorvel {
namespace {

// The texts go in without escaping, so a case can pass markup or an entity such as "&e;" straight
// through.
std::string Filter(const char* Name, const char* Description, const char* Expression) {
  return std::string("<filter><name>") + Name + "</name><description>" + Description +
         "</description><regularexpression>" + Expression + "</regularexpression></filter>";
}

// An empty list gives an empty text, the same as the expectation of the cases that load nothing.
std::string Names(const TCustomAnnotationFilterExpressionList& List) {
  std::string S;
  for (int32_t I = 0; I < List.Count(); ++I) S += (I ? "|" : "") + List.Items(I).Name;
  return S;
}

TEST(CustomAnnotationFilters, DocumentsAndWhatTheyGive) {
  struct TCase {
    const char* Title;
    std::string Text;
    bool Parses;
    const char* Names;
  };
  // The names of the list element and of the texts inside a filter match in any case, but "filter"
  // itself does not: B is skipped for its capital F, while C loads without a description too.
  // Surrounding spaces are trimmed from the name. A filter with an empty name, an empty expression
  // or one that does not compile is left out without failing the document, whereas a document type
  // makes the whole text fail.
  const TCase Cases[] = {
      {"another root, the element deeper",
       "<Settings><Viewer><CustomAnnotationFilters>" + Filter(" A ", "d", " x ") +
           "<Filter><name>B</name><regularexpression>y</regularexpression></Filter>" +
           "</CustomAnnotationFilters></Viewer></Settings>",
       true, "A"},
      {"texts at any depth, any case",
       "<r><customannotationfilters><filter><Group><NAME>C</NAME><RegularExpression>z</RegularExpression></Group>"
       "</filter></customannotationfilters></r>",
       true, "C"},
      {"empty and non-compiling expressions skipped",
       "<r><customannotationfilters>" + Filter("Empty", "d", " ") + Filter("", "d", "x") +
           Filter("Broken", "d", "apnea(") + Filter("Good", "d", "^W$") + "</customannotationfilters></r>",
       true, "Good"},
      {"no filters element", "<r><filter><name>A</name><regularexpression>x</regularexpression></filter></r>", true,
       ""},
      {"not XML", "CustomAnnotationFilters = apnea", false, ""},
      {"a document type",
       "<!DOCTYPE r [<!ENTITY e \"x\">]><r><customannotationfilters>" + Filter("E", "d", "&e;") +
           "</customannotationfilters></r>",
       false, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Title);
    testsupport::TLogCapture Log;
    TCustomAnnotationFilterExpressionList List;
    // An entry from before shows that loading replaces the list. It must be gone after a failed
    // load as well.
    List.Add({"old", "x", "old"});
    std::string Error;
    EXPECT_EQ(List.LoadFromText(C.Text, Error), C.Parses) << Error;
    EXPECT_EQ(Names(List), C.Names);
    EXPECT_EQ(Error.empty(), C.Parses);
    // The case that yields "Good" is the one holding the broken expression. Only there may the log
    // name it.
    EXPECT_EQ(Log.Contains("\"Broken\""), std::string(C.Names) == "Good");
  }
  // A null tree is an error of the caller and throws, unlike a text that cannot be parsed.
  EXPECT_THROW(TCustomAnnotationFilterExpressionList().LoadFromXML(nullptr), EProgram);
}

TEST(CustomAnnotationFilters, TheBuiltInDocument) {
  // Read as binary so that the bytes reach the parser exactly as stored, including the byte order
  // mark checked below.
  std::ifstream In(QUORVEL_SOURCE_DIR "/viewer/resources/CustomAnnotationFilters", std::ios::binary);
  std::stringstream Bytes;
  Bytes << In.rdbuf();
  ASSERT_EQ(Bytes.str().substr(0, 3), "\xEF\xBB\xBF");
  TCustomAnnotationFilterExpressionList List;
  std::string Error;
  ASSERT_TRUE(List.LoadFromText(Bytes.str(), Error)) << Error;
  // Fatal on purpose: the lines below index the list and must not run on a shorter one. They
  // compare the texts literally, so an edit to the resource has to be repeated here.
  ASSERT_EQ(List.Count(), 3);
  EXPECT_EQ(List.Items(0).Name, "Show \"VideoClip\" only");
  EXPECT_EQ(List.Items(0).Description, "Show only annotations that contain the text \"Videoclip\" (case insensitive)");
  EXPECT_EQ(List.Items(0).RegularExpression, "((?i)Videoclip)");
  EXPECT_EQ(List.Items(1).Name, "Show \"Example\" only");
  EXPECT_EQ(List.Items(1).Description, "Show only annotations that are equal to the text \"Example\"");
  EXPECT_EQ(List.Items(1).RegularExpression, "^Example$");
  EXPECT_EQ(List.Items(2).Name, "Show \"VideoClip\" and \"Example\" only");
  EXPECT_EQ(List.Items(2).Description,
            "Show only annotations that that contain the text \"Videoclip\" (case insensitive) or are equal to the "
            "text \"Example\"");
  EXPECT_EQ(List.Items(2).RegularExpression, "((?i)Videoclip)|(^Example$)");
}

// Two recordings: the second starts 5 s after the first.
struct TLines : ::testing::Test {
  // Declared before Lines, so it is destroyed after them; the lines refer to annotations inside
  // these recordings.
  test::TAnnotatedFiles Night;
  TAnnotationFilterList Filters;
  std::vector<TAnnotationAndFilterCombi> Lines;

  void SetUp() override {
    // Add returns the index of the file, which is the number before the colon in filter
    // definitions such as "0:(1)". Sleep stage W and X apnea share their onset on purpose, to test
    // the order of equal times.
    ASSERT_EQ(Night.Add("a.edf", {{10, "Sleep stage W", 30},
                                  {10, "X apnea", 5},
                                  {20, "Videoclip 1", 1},
                                  {30, "Example", 0},
                                  {40, "X@@Flow", 2}}),
              0);
    // The offset of 5 s puts this Example at 5 + 1 = 6 s on the common time line, before
    // everything in the first recording.
    ASSERT_EQ(Night.Add("b.edf", {{1, "Example", 0}}, 5), 1);
  }
  // The position in Filters is the filter index that the lines report, so the order of the calls
  // matters.
  void AddFilter(const char* Definition, const char* Expression, TColor Bar, TColor Text = clBlack) {
    auto F = std::make_unique<TAnnotationsSignalProperties>();
    F->Definition = Definition;
    F->Filter = Expression;
    F->BarColor = Bar;
    F->TextColor = Text;
    Filters.push_back(std::move(F));
  }
  // "text:filter index" of every line.
  std::string Listed() const {
    std::string S;
    for (const auto& L : Lines) {
      S += (S.empty() ? "" : " ") + L.Annotation->Text() + ":" +
           (L.FilterIndex == MixedFilterIndex ? "mixed" : std::to_string(L.FilterIndex));
    }
    return S;
  }
};

// With filtering off every line has the filter index -1. The two annotations at 10 s keep their
// order from the file.
TEST_F(TLines, UnfilteredListsEveryAnnotationInTimeOrder) {
  BuildAnnotationLines(&Night.Files, Filters, false, Lines);
  EXPECT_EQ(Listed(), "Example:-1 Sleep stage W:-1 X apnea:-1 Videoclip 1:-1 Example:-1 X@@Flow:-1");
  EXPECT_EQ(Lines[0].File, Night.Files.Files(1));
  EXPECT_DOUBLE_EQ(static_cast<double>(Lines[0].Time), 6);
}

TEST_F(TLines, FiltersSelectAndMerge) {
  struct TCase {
    const char* Title;
    std::vector<std::tuple<const char*, const char*, TColor, TColor>> Filters;
    const char* Listed;
  };
  // An annotation that several filters select is listed once. It goes under the first filter if
  // bar and text colours both agree, and a different text colour alone makes it mixed. X@@Flow
  // stays at 0 in the mixed case because "apnea" does not match it. In the last case
  // "!(X|W|Video)" leaves only Example, while "@@(Flow)" finds X@@Flow by the part after the "@@".
  const TCase Cases[] = {
      {"a filter per recording",
       {{"0:(1)", "^Example$", clRed, clBlack}, {"1:(1)", "^Example$", clBlue, clWhite}},
       "Example:1 Example:0"},
      {"same colours: once, under the first",
       {{"0:(1)", "X", clRed, clBlack}, {"0:(+1)", "apnea|Flow", clRed, clBlack}},
       "X apnea:0 X@@Flow:0"},
      {"different colours: once, mixed",
       {{"0:(1)", "X", clRed, clBlack}, {"0:(+1)", "apnea", clRed, clWhite}},
       "X apnea:mixed X@@Flow:0"},
      {"an empty filter takes all of its signal", {{"1:(1)", "", clRed, clBlack}}, "Example:0"},
      {"a filter that does not compile selects nothing", {{"0:(1)", "apnea(", clRed, clBlack}}, ""},
      {"a definition the files do not hold", {{"0:(7)", "", clRed, clBlack}, {"3:(1)", "", clRed, clBlack}}, ""},
      {"negation and whole texts",
       {{"0:(1)", "!(X|W|Video)", clRed, clBlack}, {"0:(1)", "@@(Flow)", clBlue, clBlack}},
       "Example:0 X@@Flow:1"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Title);
    Filters.clear();
    for (const auto& [D, E, B, T] : C.Filters) AddFilter(D, E, B, T);
    // Lines still holds the result of the case before; the build must replace it, not add to it.
    BuildAnnotationLines(&Night.Files, Filters, true, Lines);
    EXPECT_EQ(Listed(), C.Listed);
  }
}

// The lines are made by hand here, to test the merge apart from the collecting. The two filters
// differ in bar colour, so an annotation found by both must come out mixed.
TEST_F(TLines, MergingKeepsEachAnnotationOnce) {
  AddFilter("0:(1)", "", clRed);
  AddFilter("0:(1)", "", clBlue);
  // Casting to a reference throws if the file is of another type, so no null check is needed.
  auto& List = dynamic_cast<TCustomEDFPlusFile&>(*Night.Files.Files(0)).Annotations();
  TEDFPlusAnnotation* W = List.Items(0);
  TEDFPlusAnnotation* X = List.Items(1);
  // Confirms that the indices above picked the annotations the cases are written for.
  ASSERT_EQ(W->Text(), "Sleep stage W");
  ASSERT_EQ(X->Text(), "X apnea");
  struct TCase {
    const char* Title;
    std::vector<TAnnotationAndFilterCombi> Lines;
    const char* Listed;
  };
  // Each line gives the annotation, its filter index, the file and the time. Once a line is mixed,
  // a later one with index 0 must not turn it back. In the last case X and W alternate at one
  // onset: duplicates are found although they are not neighbours, and W comes out first although X
  // leads the input.
  const TCase Cases[] = {
      {"a line without filter loses", {{W, -1, nullptr, 10}, {W, 1, nullptr, 10}}, "Sleep stage W:1"},
      {"the same filter twice", {{W, 0, nullptr, 10}, {W, 0, nullptr, 10}}, "Sleep stage W:0"},
      {"a mixed line absorbs the rest",
       {{W, 0, nullptr, 10}, {W, 1, nullptr, 10}, {W, 0, nullptr, 10}},
       "Sleep stage W:mixed"},
      {"two annotations at one onset stay apart",
       {{X, 1, nullptr, 10}, {W, 0, nullptr, 10}, {X, 1, nullptr, 10}, {W, 1, nullptr, 10}},
       "Sleep stage W:mixed X apnea:1"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Title);
    // The merge works in place, so it gets a copy of the case's lines.
    Lines = C.Lines;
    MergeAnnotationLines(Filters, Lines);
    EXPECT_EQ(Listed(), C.Listed);
  }
}

}  // namespace
}  // namespace quorvel
