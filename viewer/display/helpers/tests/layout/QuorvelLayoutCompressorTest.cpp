// The layout compressor: which file entries are duplicates, which source parts a row keeps, which
// entries go, and that the file indices left still name the same entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/display/helpers/layout/LayoutModel.h"
#include "viewer/display/helpers/layout/QVXMLLayout.h"
#include "viewer/display/helpers/layout/QuorvelLayoutCompressor.h"

namespace quorvel {
namespace {

// Combination and Filter are lists split at semicolons that belong together by position: in
// 0:(+1);1:(+2) with HP(1);LP(5) the second filter is for file 1.
struct TTestRow {
  std::string Combination;
  std::string Filter;  // "-" leaves the element out
};

// Names each entry after its index (night0.edf, night1.edf), so the names left after compressing
// tell which entries survived. Labels go in unescaped and must hold no markup characters.
std::string MakeLayout(const std::vector<std::vector<std::string>>& Files, const std::vector<TTestRow>& Rows) {
  std::string Text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Quorvel_Layout><OpenFileList>";
  for (size_t F = 0; F < Files.size(); ++F) {
    Text += "<File><FileName>night" + std::to_string(F) + ".edf</FileName><SignalLabelList>";
    for (const std::string& Label : Files[F]) Text += "<SignalLabel>" + Label + "</SignalLabel>";
    Text += "</SignalLabelList></File>";
  }
  Text += "</OpenFileList><TimeWindowList><TimeWindow><SignalList>";
  for (const TTestRow& Row : Rows) {
    Text += "<Signal><ScreenLabel>r</ScreenLabel><Combination>" + Row.Combination + "</Combination>";
    if (Row.Filter != "-") Text += "<Filter>" + Row.Filter + "</Filter>";
    Text += "</Signal>";
  }
  return Text + "</SignalList></TimeWindow></TimeWindowList></Quorvel_Layout>";
}

struct TCompressed {
  bool Changed = false;
  std::vector<std::string> FileNames;
  std::vector<std::string> Combinations;
  std::vector<std::string> Filters;
};

TCompressed Compress(const std::string& Text) {
  TCompressed Result;
  std::string Work = Text;
  Result.Changed = CompressLayoutText(Work);
  if (!Result.Changed) {
    // A false result promises an untouched text, byte for byte, not merely an equivalent document.
    EXPECT_EQ(Work, Text);
  }
  TQVXMLLayout Document;
  EXPECT_TRUE(Document.LoadFromXML(Work));
  Result.FileNames = ReadLayoutFileNames(Document);
  for (TXMLNode Node : Document.SelectNodes("//Signal", nullptr)) {
    Result.Combinations.push_back(ReadLayoutText(Document, FindLayoutChild(Document, Node, "Combination")));
    TXMLNode Filter = FindLayoutChild(Document, Node, "Filter");
    // The same mark as in TTestRow keeps an absent element apart from an empty one.
    Result.Filters.push_back(Filter == nullptr ? "-" : ReadLayoutText(Document, Filter));
  }
  return Result;
}

using TNames = std::vector<std::string>;

TEST(QuorvelLayoutCompressorTest, DuplicatesAreEqualLabelListsWhateverTheNames) {
  struct TCase {
    const char* Name;
    std::vector<std::string> A;
    std::vector<std::string> B;
    bool Same;
  };
  // Labels compare without case or order, but repeats count: EEG, EEG, EOG and EEG, EOG, EOG have
  // the same length and the same distinct labels and still differ.
  const TCase Cases[] = {
      {"same order", {"EEG", "EOG"}, {"EEG", "EOG"}, true},
      {"other order and case", {"EEG", "EOG"}, {"eog", "EEG"}, true},
      {"repeated label, same count", {"EEG", "EEG", "EOG"}, {"EOG", "eeg", "EEG"}, true},
      {"repeated label, other count", {"EEG", "EEG", "EOG"}, {"EEG", "EOG", "EOG"}, false},
      {"one more label", {"EEG"}, {"EEG", "EOG"}, false},
      {"both empty", {}, {}, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TQuorvelLayoutCompressor Compressor;
    ASSERT_TRUE(Compressor.SourceDocument().LoadFromXML(MakeLayout({C.A, C.B}, {})));
    // Here both documents are loaded with the same layout by hand, then the steps run in order:
    // entries are read before they are compared, and DuplicateOf is asked after FindDuplicates.
    ASSERT_TRUE(Compressor.WorkDocument().LoadFromXML(Compressor.SourceDocument().GetXML()));
    ASSERT_TRUE(Compressor.ReadFileEntries());
    ASSERT_EQ(Compressor.EntryCount(), 2);
    EXPECT_EQ(Compressor.GetEntry(1).FileName(), "night1.edf");
    EXPECT_EQ(Compressor.SameSignalLabels(0, 1), C.Same);
    EXPECT_EQ(Compressor.FindDuplicates(), C.Same);
    // The later entry points to the earlier one; -1 marks an entry that duplicates none.
    EXPECT_EQ(Compressor.DuplicateOf(1), C.Same ? 0 : -1);
  }
}

TEST(QuorvelLayoutCompressorTest, RowsKeepTheLowestFileThatIsNoDuplicate) {
  const std::vector<std::string> A = {"EEG", "EOG"};
  const std::vector<std::string> B = {"eog", "EEG"};
  const std::vector<std::string> Other = {"Flow"};
  struct TCase {
    const char* Name;
    std::vector<std::vector<std::string>> Files;
    TTestRow Row;
    bool Changed;
    TNames FileNames;
    std::string Combination;
    std::string Filter;
  };
  // A row naming several files keeps the parts of one: the lowest index that is an existing entry
  // and no duplicate. In 2:(+0);1:(+0) that is 1, with filter b, the second in the list. Entry 3
  // there equals entry 0 but no row names it, and it stays in the file list. Parts are judged by
  // file, so both parts of file 0 in the overlay survive with a and c. Without duplicates in the
  // layout nothing is cut, even for a row over two files.
  const TCase Cases[] = {
      {"the example", {A, B}, {"0:(+1);1:(+2)", "HP(1);LP(5)"}, true, {"night0.edf"}, "0:(+1)", "HP(1)"},
      {"duplicate first in the text",
       {A, B},
       {"1:(+2);0:(+1)", "LP(5);HP(1)"},
       true,
       {"night0.edf"},
       "0:(+1)",
       "HP(1)"},
      {"lowest index whatever the order",
       {A, Other, {"X"}, B},
       {"2:(+0);1:(+0)", "a;b"},
       true,
       {"night0.edf", "night1.edf", "night2.edf", "night3.edf"},
       "1:(+0)",
       "b"},
      {"an overlay of the kept file stays whole",
       {A, B},
       {"0:(+1);1:(+1);0:(+2)", "a;b;c"},
       true,
       {"night0.edf"},
       "0:(+1);0:(+2)",
       "a;c"},
      {"without a Filter element", {A, B}, {"0:(+1);1:(+2)", "-"}, true, {"night0.edf"}, "0:(+1)", "-"},
      {"a non-numeric index is never kept",
       {A, B},
       {"x:(+1);1:(+1);0:(+0)", "a;b;c"},
       true,
       {"night0.edf"},
       "0:(+0)",
       "c"},
      {"an index past the entries is never kept",
       {A, B},
       {"9:(+1);0:(+0);1:(+0)", "a;b;c"},
       true,
       {"night0.edf"},
       "0:(+0)",
       "b"},
      {"single-source rows stay as they are",
       {A, B},
       {"1:(+1)", "a"},
       false,
       {"night0.edf", "night1.edf"},
       "1:(+1)",
       "a"},
      {"no duplicates",
       {A, Other},
       {"0:(+1);1:(+0)", "a;b"},
       false,
       {"night0.edf", "night1.edf"},
       "0:(+1);1:(+0)",
       "a;b"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TCompressed R = Compress(MakeLayout(C.Files, {C.Row}));
    EXPECT_EQ(R.Changed, C.Changed);
    EXPECT_EQ(R.FileNames, C.FileNames);
    ASSERT_EQ(R.Combinations.size(), 1U);
    EXPECT_EQ(R.Combinations[0], C.Combination);
    EXPECT_EQ(R.Filters[0], C.Filter);
  }
}

TEST(QuorvelLayoutCompressorTest, RemovedEntriesRenumberTheLaterFilesAndNamedDuplicatesStay) {
  const std::vector<std::string> A = {"EEG", "EOG"};
  // Entry 1 duplicates entry 0 and goes; the rows that named entry 2 now name entry 1.
  TCompressed R =
      Compress(MakeLayout({A, A, {"Flow"}}, {{"0:(+1);1:(+1)", "a;b"}, {"2:(+0)", ""}, {"2:(+0);0:(+1)", ""}}));
  EXPECT_TRUE(R.Changed);
  EXPECT_EQ(R.FileNames, (TNames{"night0.edf", "night2.edf"}));
  // The second row's index 2 becomes 1 because an entry before it went. The third row named 2 and
  // 0 and keeps 0, the lower, which needs no new number.
  EXPECT_EQ(R.Combinations, (TNames{"0:(+1)", "1:(+0)", "0:(+1)"}));

  // A row of one source still names the duplicate: it stays, and so do the indices.
  R = Compress(MakeLayout({A, A, {"Flow"}}, {{"0:(+1);1:(+1)", ""}, {"1:(+0)", ""}, {"2:(+0)", ""}}));
  // Still a change, as the first row lost its second part although no entry went.
  EXPECT_TRUE(R.Changed);
  EXPECT_EQ(R.FileNames, (TNames{"night0.edf", "night1.edf", "night2.edf"}));
  EXPECT_EQ(R.Combinations, (TNames{"0:(+1)", "1:(+0)", "2:(+0)"}));

  // A row whose parts all name duplicates keeps them, and the entries it names stay.
  R = Compress(MakeLayout({A, A, A}, {{"0:(+0);1:(+1)", ""}, {"1:(+0);2:(+0)", ""}}));
  EXPECT_EQ(R.FileNames, (TNames{"night0.edf", "night1.edf", "night2.edf"}));
  // Entries 1 and 2 both duplicate entry 0, so the second row has no part to prefer and keeps
  // both; the first row is still cut to file 0.
  EXPECT_EQ(R.Combinations, (TNames{"0:(+0)", "1:(+0);2:(+0)"}));
}

// Three ways to have nothing to do: no file list, equal entries (A and a) but no windows, and text
// that does not parse. The last one also ends in false and not in an exception.
TEST(QuorvelLayoutCompressorTest, LayoutsWithoutFileListOrWindowsStayUnchanged) {
  for (const std::string& Text :
       {std::string("<Quorvel_Layout><TimeWindowList/></Quorvel_Layout>"),
        std::string("<Quorvel_Layout><OpenFileList><File><SignalLabelList><SignalLabel>A</SignalLabel>"
                    "</SignalLabelList></File><File><SignalLabelList><SignalLabel>a</SignalLabel>"
                    "</SignalLabelList></File></OpenFileList></Quorvel_Layout>"),
        std::string("not xml")}) {
    SCOPED_TRACE(Text);
    std::string Work = Text;
    EXPECT_FALSE(CompressLayoutText(Work));
    EXPECT_EQ(Work, Text);
  }
}

}  // namespace
}  // namespace quorvel
