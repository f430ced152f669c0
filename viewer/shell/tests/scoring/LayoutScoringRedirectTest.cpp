// Keeping the scoring file when a layout is applied: which file of the incoming layout takes
// the scoring file's place, its new name, and the hypnogram window carried over when none does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/display/helpers/layout/LayoutModel.h"
#include "viewer/shell/scoring/LayoutScoringRedirect.h"

namespace quorvel {
namespace {

// One signal row of a window. The tests fill it by position as flag, combination, filter and
// links, so a new field belongs at the end; anywhere else it would shift the brace lists below.
struct TRow {
  bool Hypnogram = false;
  std::string Combination;
  std::string Filter;
  std::vector<std::pair<std::string, std::string>> Links;  // combination, filter
};
using TWindow = std::vector<TRow>;

// Writes just enough layout XML for these tests. Texts go in without escaping, so the names and
// filters passed here must hold no & or < character. A file's place in Files is the zero-based
// index that a combination such as 1:(0) refers to.
std::string LayoutText(const std::vector<std::string>& Files, const std::vector<TWindow>& Windows) {
  std::string T = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Quorvel_Layout><OpenFileList>";
  // Recordings and scoring files alike get the single label EDF Annotations, so an expected choice
  // between files cannot rest on their labels.
  for (const std::string& File : Files)
    T += "<File><FileName>" + File +
         "</FileName><SignalLabelList><SignalLabel>EDF Annotations</SignalLabel>"
         "</SignalLabelList></File>";
  T += "</OpenFileList><TimeWindowList>";
  for (const TWindow& Window : Windows) {
    T += "<TimeWindow><SignalList>";
    for (const TRow& Row : Window) {
      T += "<Signal>";
      if (Row.Hypnogram) T += "<ShowAsHypnogram>1</ShowAsHypnogram>";
      if (!Row.Combination.empty())
        T.append("<Combination>")
            .append(Row.Combination)
            .append("</Combination><Filter>")
            .append(Row.Filter)
            .append("</Filter>");
      // The list element is written even for a row without links, so rows keep the same shape.
      T += "<LinkedAnnotations><SignalList>";
      for (const auto& [Combination, Filter] : Row.Links)
        T.append("<Signal><Combination>")
            .append(Combination)
            .append("</Combination><Filter>")
            .append(Filter)
            .append("</Filter></Signal>");
      T += "</SignalList></LinkedAnnotations></Signal>";
    }
    T += "</SignalList></TimeWindow>";
  }
  return T + "</TimeWindowList></Quorvel_Layout>";
}

// Stands as file 1 in CurrentLayout, which is why the calls below pass 1 beside this name. It is
// the recording's PSG01 plus _jd, and the expected names swap only the first part.
const std::string Scoring = "/scoring/PSG01_jd.edf";
const std::string ScoringFolder = "/scoring";

// The screen: the recording and its scoring file, a signal window and a hypnogram window.
std::string CurrentLayout() {
  // Link 10:(0) names no file of this two-file layout. It starts with the same digit as 1:(0), so
  // a renumbering that compared text prefixes instead of whole indices would show up.
  return LayoutText({"/data/PSG01.edf", Scoring},
                    {{{false, "0:(1)", "", {}}}, {{true, "", "", {{"1:(0)", ""}, {"10:(0)", ""}}}}});
}

TEST(LayoutScoringRedirectTest, TheMostUsedFileTakesTheScoringFilesPlace) {
  // In the tie case files 1 and 0 are linked once each and file 0 wins, so file order decides, not
  // link order. With one link each again, file 1 wins when it lies in /scoring, but /SCORING does
  // not match and the tie rule takes file 0. In the last case x, 7 and -1 name neither of the two
  // files, while the 1 with a leading space is still read as 1, so file 1 wins with a single use.
  const struct {
    const char* Name;
    std::vector<std::string> Files;
    std::vector<TWindow> Windows;
    std::vector<std::string> After;
  } Cases[] = {
      {"hypnogram row",
       {"/data/PSG02.edf", "/other/PSG02_ab.edf"},
       {{{true, "", "", {{"1:(0)", ""}}}}},
       {"/data/PSG02.edf", "/scoring/PSG02_jd.edf"}},
      {"tagged link",
       {"/data/PSG02.edf", "/other/PSG02_ab.edf"},
       {{{false, "0:(1)", "", {{"0:(0)", "((?i)@@EEG$)"}, {"1:(0)", "Apnea"}}}}},
       {"/scoring/PSG02_jd.edf", "/other/PSG02_ab.edf"}},
      {"tie goes to the first",
       {"/data/PSG02.edf", "/other/PSG02_ab.edf"},
       {{{true, "", "", {{"1:(0)", ""}, {"0:(0)", ""}}}}},
       {"/scoring/PSG02_jd.edf", "/other/PSG02_ab.edf"}},
      {"file in the scoring folder",
       {"/data/PSG02.edf", "/scoring/PSG02_ab.edf"},
       {{{true, "", "", {{"0:(0)", ""}, {"1:(0)", ""}}}}},
       {"/data/PSG02.edf", "/scoring/PSG02_jd.edf"}},
      {"a folder spelt in other letter case is another folder",
       {"/data/PSG02.edf", "/SCORING/PSG02_ab.edf"},
       {{{true, "", "", {{"0:(0)", ""}, {"1:(0)", ""}}}}},
       {"/scoring/PSG02_jd.edf", "/SCORING/PSG02_ab.edf"}},
      {"unreadable and outside references count for nothing",
       {"/data/PSG02.edf", "/other/PSG02_ab.edf"},
       {{{true, "", "", {{"x:(0)", ""}, {"7:(0)", ""}, {" 1:(0)", ""}, {"-1:(0)", ""}}}}},
       {"/data/PSG02.edf", "/scoring/PSG02_jd.edf"}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TQVXMLLayout Incoming, Current;
    // A layout that fails to load ends the test here, before empty layouts could be compared.
    ASSERT_TRUE(Incoming.LoadFromXML(LayoutText(Case.Files, Case.Windows)));
    ASSERT_TRUE(Current.LoadFromXML(CurrentLayout()));
    EXPECT_TRUE(RedirectLayoutScoringFile(Incoming, Current, Scoring, 1, ScoringFolder));
    EXPECT_EQ(ReadLayoutFileNames(Incoming), Case.After);
    // A replaced file must not also bring the current hypnogram window along, so the number of
    // windows stays as it was.
    EXPECT_EQ(Incoming.SelectNodes("//TimeWindow", nullptr).size(), Case.Windows.size());
  }
}

TEST(LayoutScoringRedirectTest, NewNameChangesTheFileNameOnly) {
  // The second case matches psg01 with Psg01 despite the letter case, and leaves the folder PSG01
  // alone because only the file name is rewritten. The last two expect the old name back: one
  // where the current recording is called just AB, one where the incoming files are A and B.
  const struct {
    std::vector<std::string> CurrentFiles, IncomingFiles;
    std::string ScoringFile, Want;
  } Cases[] = {
      {{"/data/PSG01.edf", "/s/PSG01_jd.edf"}, {"/x/PSG02.edf"}, "/s/PSG01_jd.edf", "/s/PSG02_jd.edf"},
      {{"/data/psg01.edf", "/s/PSG01_jd.edf"}, {"/x/NIGHT7.edf"}, "/s/PSG01/Psg01_jd.edf", "/s/PSG01/NIGHT7_jd.edf"},
      {{"/data/AB.edf", "/s/AB_jd.edf"}, {"/x/PSG02.edf"}, "/s/AB_jd.edf", "/s/AB_jd.edf"},
      {{"/data/PSG01.edf", "/s/PSG01_jd.edf"}, {"/x/A.edf", "/x/B.edf"}, "/s/PSG01_jd.edf", "/s/PSG01_jd.edf"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.ScoringFile);
    TQVXMLLayout Incoming, Current;
    ASSERT_TRUE(Incoming.LoadFromXML(LayoutText(Case.IncomingFiles, {})));
    ASSERT_TRUE(Current.LoadFromXML(LayoutText(Case.CurrentFiles, {})));
    EXPECT_EQ(RedirectedScoringFileName(Incoming, Current, Case.ScoringFile), Case.Want);
  }
}

TEST(LayoutScoringRedirectTest, WithoutAScoringFileTheHypnogramWindowComesAlong) {
  TQVXMLLayout Incoming, Current;
  // The only link has the plain filter Apnea and sits on a row that is no hypnogram, so neither
  // file qualifies as the scoring file.
  ASSERT_TRUE(Incoming.LoadFromXML(
      LayoutText({"/data/PSG02.edf", "/data/PSG02_more.edf"}, {{{false, "0:(1)", "", {{"0:(0)", "Apnea"}}}}})));
  ASSERT_TRUE(Current.LoadFromXML(CurrentLayout()));
  EXPECT_TRUE(RedirectLayoutScoringFile(Incoming, Current, Scoring, 1, ScoringFolder));
  // The scoring file is appended after the two existing files, whose indices therefore stay valid.
  // It becomes index 2 and takes its new name from PSG02.
  EXPECT_EQ(ReadLayoutFileNames(Incoming),
            (std::vector<std::string>{"/data/PSG02.edf", "/data/PSG02_more.edf", "/scoring/PSG02_jd.edf"}));
  std::vector<std::string> Labels;
  // XPath positions start at 1, so File[3] is the file with index 2.
  Incoming.SelectNodeTexts("//File[3]/SignalLabelList/SignalLabel", Labels);
  EXPECT_EQ(Labels, std::vector<std::string>{"EDF Annotations"});
  std::vector<std::string> Combinations;
  Incoming.SelectNodeTexts("//TimeWindow[2]//Combination", Combinations);
  EXPECT_EQ(Combinations, (std::vector<std::string>{"2:(0)", "10:(0)"}));  // renumbered; 10 is another file
  EXPECT_EQ(Incoming.SelectNodes("//TimeWindow[2]/SignalList/Signal/ShowAsHypnogram", nullptr).size(), 1U);

  // Of several hypnogram windows the one showing the scoring file without a tag filter.
  TQVXMLLayout Incoming2, Current2;
  // With a single incoming file the appended scoring file gets index 1, the same index it has in
  // the current layout.
  ASSERT_TRUE(Incoming2.LoadFromXML(LayoutText({"/data/PSG02.edf"}, {})));
  ASSERT_TRUE(
      Current2.LoadFromXML(LayoutText({"/data/PSG01.edf", Scoring}, {{{true, "", "", {{"0:(0)", ""}}}},
                                                                     {{true, "", "((?i)@@EEG$)", {{"1:(0)", ""}}}},
                                                                     {{true, "", "", {{"1:(0)", ""}}}}})));
  EXPECT_TRUE(RedirectLayoutScoringFile(Incoming2, Current2, Scoring, 1, ScoringFolder));
  Combinations.clear();
  Incoming2.SelectNodeTexts("//TimeWindow//Combination", Combinations);
  // A single entry also proves that one window was carried over, not all three.
  EXPECT_EQ(Combinations, std::vector<std::string>{"1:(0)"});

  // No hypnogram window to carry: nothing changes.
  TQVXMLLayout Incoming3, Current3;
  ASSERT_TRUE(Incoming3.LoadFromXML(LayoutText({"/data/PSG02.edf"}, {{{false, "0:(1)", "", {}}}})));
  ASSERT_TRUE(Current3.LoadFromXML(LayoutText({"/data/PSG01.edf", Scoring}, {{{false, "0:(1)", "", {}}}})));
  // Taken after loading, so both sides of the later comparison come from the same serializer and
  // differ only if the layout was changed.
  const std::string Before = Incoming3.GetXML();
  EXPECT_FALSE(RedirectLayoutScoringFile(Incoming3, Current3, Scoring, 1, ScoringFolder));
  EXPECT_EQ(Incoming3.GetXML(), Before);
}

TEST(LayoutScoringRedirectTest, CombinationFileIndexReadsOnlyALeadingIndex) {
  // Blanks around the text are ignored and only the first term of a sum counts, so 12:(4)+0:(1)
  // gives 12. The bracket after the colon is required, as 3:0 fails. 99999999999 exceeds the
  // int32_t maximum of 2147483647 and must give -1, not a wrapped index that could hit a real
  // file.
  const std::pair<const char*, int32_t> Cases[] = {
      {"3:(0)", 3}, {"12:(4)+0:(1)", 12},   {" 3:(0) ", 3}, {"3:0", -1}, {":(0)", -1}, {"a3:(0)", -1}, {"-1:(0)", -1},
      {"", -1},     {"99999999999:(0)", -1}};
  for (const auto& [Text, Want] : Cases) EXPECT_EQ(CombinationFileIndex(Text), Want) << Text;
}

}  // namespace
}  // namespace quorvel
