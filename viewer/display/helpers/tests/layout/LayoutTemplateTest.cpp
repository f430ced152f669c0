// Templates without a screen: definitions and windows rewritten for a pairing of files and
// signals, the pairing of file names, and the signal map by labels.
#include <gtest/gtest.h>

#include "viewer/display/helpers/layout/LayoutTemplate.h"

namespace quorvel {
namespace {

// Template file 0 is open file 1 (its signal 0 is signal 0 there, 1 is 2, 2 is unpaired),
// template file 1 is unpaired, template file 2 is open file 0 (signal 0 is 1, 1 is 0).
const TDynIntegerArray kFiles = {1, -1, 0};
const TDynIntegerArrayArray kSignals = {{0, 2, -1}, {0}, {1, 0}};

TEST(LayoutTemplateTest, ADefinitionMovesToTheOpenFilesOrGivesEmpty) {
  struct TCase {
    const char* Text;
    const char* Expected;
  };
  const TCase Cases[] = {
      {"0:(+0)", "1:(+0)"},
      {"0:(+1-0)", "1:(-0+2)"},
      {" 0:(+0+0) ", "1:(+0+0)"},
      {"2:(+0);0:(+0)", "0:(+1);1:(+0)"},
      {"2:(+0+1)", "0:(+0+1)"},
      {"1:(+0)", ""},           // an unpaired file
      {"0:(+2)", ""},           // an unpaired signal
      {"0:(+0+2)", ""},         // one unpaired term spoils the whole
      {"0:(+3)", ""},           // beyond the file's stored labels
      {"5:(+0)", ""},           // beyond the template's files
      {"0:(+9999999999)", ""},  // not a definition
      {"abc", ""},
      {"0:(+", ""},
      {"", ""},
  };
  for (const TCase& C : Cases) EXPECT_EQ(RemapCombination(C.Text, kFiles, kSignals), C.Expected) << C.Text;
}

TEST(LayoutTemplateTest, SignalsArePairedByTheirExactLabels) {
  const std::vector<TLayoutFile> Template = {{"a.edf", {"EEG", "eeg", "EOG", "Missing"}}, {"b.edf", {"Flow"}}};
  const TDynIntegerArrayArray Map = BuildSignalMap(Template, {0, -1}, {{"EOG", "EEG", "EEG"}});
  EXPECT_EQ(Map, (TDynIntegerArrayArray{{1, -1, 0, -1}, {-1}}));
  // A pairing beyond the open files pairs nothing.
  EXPECT_EQ(BuildSignalMap(Template, {3}, {{"EEG"}}), (TDynIntegerArrayArray{{-1, -1, -1, -1}, {-1}}));
}

TEST(LayoutTemplateTest, FilesPairByBaseNameFirstAndNeverShareAnOpenFile) {
  const TDynStringArray Open = {"/data/night/edfreader_edfPlusC.edf", "/data/night/other.edf"};
  // A path of another system pairs by its base name, wherever its folder was.
  EXPECT_EQ(MatchTemplateFileNames({"C:\\Data\\EDFREADER_edfPlusC.edf"}, Open), (TDynIntegerArray{0}));
  // Nothing alike: unpaired.
  EXPECT_EQ(MatchTemplateFileNames({"C:\\Lab\\XYZ.bdf"}, {"/data/night/edfreader_edfPlusC.edf"}),
            (TDynIntegerArray{-1}));
  // A kept pair holds its open file: the other template file cannot take it too.
  EXPECT_EQ(MatchTemplateFileNamesKeeping({-1, 0}, {"first.edf", "second.edf"}, {"/x/first.edf"}),
            (TDynIntegerArray{-1, 0}));
  // Pairings beyond the open files are dropped, short ones filled.
  EXPECT_EQ(MatchTemplateFileNamesKeeping({7}, {"C:\\a.edf", "b.edf"}, {"/x/b.edf"}), (TDynIntegerArray{-1, 0}));
}

// The windows of a document after remapping with the maps above, as text.
std::string Remapped(const std::string& Windows) {
  TQVXMLLayout Document;
  EXPECT_TRUE(
      Document.LoadFromXML("<Quorvel_Layout><TimeWindowList>" + Windows + "</TimeWindowList></Quorvel_Layout>"));
  RemapTimeWindows(Document, kFiles, kSignals);
  const std::string Text = Document.GetXML();
  const size_t From = Text.find("<TimeWindowList");
  const size_t To = Text.rfind("</Quorvel_Layout>");
  return From == std::string::npos || To == std::string::npos ? Text : Text.substr(From, To - From);
}

TEST(LayoutTemplateTest, RowsKeepTheSourcesThatFindTheirSignals) {
  const std::string Start =
      "<StartDateTime><Year>2024</Year><Month>1</Month><Day>1</Day><Seconds>0</Seconds>"
      "</StartDateTime>";
  struct TCase {
    const char* Name;
    std::string Windows;
    std::string Expected;
  };
  const TCase Cases[] = {
      {"a two-part row keeps its paired part with its own filter; the window loses its start",
       "<TimeWindow>" + Start +
           "<Duration>30</Duration><SignalList><Signal><PhysiMin>-1</PhysiMin><Combination>1:(+0); 2:(+1) "
           "</Combination><Filter>HP(1); LP(2)</Filter><LinkedAnnotations><SignalList/></LinkedAnnotations>"
           "</Signal></SignalList></TimeWindow>",
       "<TimeWindowList><TimeWindow><Duration>30</Duration><SignalList><Signal><PhysiMin>-1</PhysiMin>"
       "<Combination>0:(+0)</Combination><Filter>LP(2)</Filter><LinkedAnnotations><SignalList/>"
       "</LinkedAnnotations></Signal></SignalList></TimeWindow></TimeWindowList>"},
      {"every part kept: the filters stay as written",
       "<TimeWindow><SignalList><Signal><Combination>0:(+0);2:(+0)</Combination><Filter> HP(1) ; </Filter>"
       "</Signal></SignalList></TimeWindow>",
       "<TimeWindowList><TimeWindow><SignalList><Signal><Combination>1:(+0);0:(+1)</Combination>"
       "<Filter> HP(1) ; </Filter></Signal></SignalList></TimeWindow></TimeWindowList>"},
      {"a row without sampled sources loses its scale and its @@ bar, keeps its other bar",
       "<TimeWindow><SignalList><Signal><ScreenLabel>EEG</ScreenLabel><PhysiMin>-1</PhysiMin><PhysiMax>1</PhysiMax>"
       "<PhysiDim>uV</PhysiDim><MarkerHeight>5</MarkerHeight><MarkerHeightDimension>uV</MarkerHeightDimension>"
       "<MarkerWidth>1</MarkerWidth><Combination>1:(+0)</Combination><Filter>HP(1)</Filter><LinkedAnnotations>"
       "<SignalList><Signal><Combination>2:(+1)</Combination><Filter>@@EEG</Filter></Signal><Signal>"
       "<Combination>2:(+1)</Combination><Filter>Apnea</Filter></Signal></SignalList></LinkedAnnotations>"
       "</Signal></SignalList></TimeWindow>",
       "<TimeWindowList><TimeWindow><SignalList><Signal><ScreenLabel>EEG</ScreenLabel><LinkedAnnotations>"
       "<SignalList><Signal><Combination>0:(+0)</Combination><Filter>Apnea</Filter></Signal></SignalList>"
       "</LinkedAnnotations></Signal></SignalList></TimeWindow></TimeWindowList>"},
      {"a @@ bar stays while its row keeps a sampled source; an unpaired bar goes",
       "<TimeWindow><SignalList><Signal><Combination>0:(+0)</Combination><LinkedAnnotations><SignalList>"
       "<Signal><Combination>2:(+1)</Combination><Filter>@@EEG</Filter></Signal><Signal><Combination>1:(+0)"
       "</Combination></Signal></SignalList></LinkedAnnotations></Signal></SignalList></TimeWindow>",
       "<TimeWindowList><TimeWindow><SignalList><Signal><Combination>1:(+0)</Combination><LinkedAnnotations>"
       "<SignalList><Signal><Combination>0:(+0)</Combination><Filter>@@EEG</Filter></Signal></SignalList>"
       "</LinkedAnnotations></Signal></SignalList></TimeWindow></TimeWindowList>"},
      {"rows that keep nothing go, and so do windows without rows (an empty one too)",
       "<TimeWindow>" + Start +
           "<SignalList><Signal><Combination>1:(+0)</Combination></Signal><Signal><Combination>abc</Combination>"
           "</Signal></SignalList></TimeWindow><TimeWindow><SignalList/></TimeWindow><TimeWindow><SignalList>"
           "<Signal><Combination>2:(+0)</Combination></Signal></SignalList></TimeWindow>",
       "<TimeWindowList><TimeWindow><SignalList><Signal><Combination>0:(+1)</Combination></Signal></SignalList>"
       "</TimeWindow></TimeWindowList>"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(Remapped(C.Windows), C.Expected) << C.Name;
}

TEST(LayoutTemplateTest, APrettyPrintedTemplateWithoutMatchesHasNoWindowLeft) {
  TQVXMLLayout Document;
  ASSERT_TRUE(
      Document.LoadFromXML("<Quorvel_Layout><TimeWindowList>\n  <TimeWindow><SignalList>\n"
                           "  <Signal><Combination>1:(+0)</Combination></Signal></SignalList></TimeWindow>\n"
                           "</TimeWindowList></Quorvel_Layout>"));
  EXPECT_TRUE(LayoutHasTimeWindows(Document));
  RemapTimeWindows(Document, kFiles, kSignals);
  // Only blanks remain between the list's tags.
  EXPECT_FALSE(LayoutHasTimeWindows(Document));
}

}  // namespace
}  // namespace quorvel
