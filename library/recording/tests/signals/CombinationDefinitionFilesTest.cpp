// Definitions against an open-files list: the kind of a definition, its display form,
// the comparison of two definitions and the search for the same derivation in
// consecutive recordings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "signals/CombiTestSupport.h"
#include "recording/signals/CombinationDefinition.h"

namespace quorvel {
namespace {

using combitest::TThreeFiles;
namespace tb = quorvel::testsupport;

TEST(CombinationDefinitionFilesTest, KindOverTheList) {
  TThreeFiles F;  // file 0: five sampled signals and an annotation signal (5)
  struct TCase {
    std::string Text;
    int32_t Kind;
  };
  const std::vector<TCase> Cases{
      {"0:(+0-1)", 1}, {"0:(+0);1:(+0)", 1}, {"2:(+0)", 1}, {"0:(+5)", 2}, {"0:(+5+5)", 2}, {"0:(-5)", 0},
      {"0:(+0+5)", 0}, {"0:(+6)", 0},        {"3:(+0)", 0}, {"", 0},       {"0:(+0-0)", 0},  // nothing used
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    EXPECT_EQ(CombinationSignalKind(Case.Text, &F.List), Case.Kind);
    TDynIntegerArrayArray Weights{{7}};
    EXPECT_EQ(ParseCombinationDefinition(Case.Text, &F.List, Weights), Case.Kind != 0);
    if (Case.Kind != 0) {
      ASSERT_EQ(Weights.size(), 3u);  // one row per file, one entry per signal
      EXPECT_EQ(Weights[0].size(), 6u);
      EXPECT_EQ(Weights[1].size(), 1u);
    }
  }
  EXPECT_EQ(CombinationSignalKind("0:(+0)", nullptr), 0);
}

TEST(CombinationDefinitionFilesTest, DisplayTextAndComparison) {
  TThreeFiles F;
  EXPECT_EQ(CombinationDisplayText(&F.List, "0:(+0-1)"), "a.edf:(+(EEG Fpz)-(EEG Cz))");
  EXPECT_EQ(CombinationDisplayText(&F.List, "0:(-1)"), "a.edf:(-(EEG Cz))");
  EXPECT_EQ(CombinationDisplayText(&F.List, "0:(+0+0);1:(-0-0)"), "a.edf:(+2*(EEG Fpz))+b.edf:(-2*(EEG Oz))");
  EXPECT_EQ(CombinationDisplayText(&F.List, "0:(+9)"), "");
  EXPECT_EQ(CombinationDisplayText(&F.List, "0:(-5)"), "");

  EXPECT_TRUE(SameCombination("0:(+0-1)", " 0 :(-1+0)", &F.List));
  EXPECT_TRUE(SameCombination("0:(+0);1:(+0)", "1:(+0);0:(+0)", &F.List));
  EXPECT_FALSE(SameCombination("0:(+0+0-1)", "0:(+0-1)", &F.List));
  EXPECT_FALSE(SameCombination("0:(+9)", "0:(+9)", &F.List));
}

// Three recordings of the same channels: the second follows the first, the third overlaps
// both; a fourth follows with a different rate.
struct TSequence {
  TSequence() {
    auto Night = [](int Second, int Rate, bool Swap) {
      tb::EdfBuilder B;
      B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 2, 1, 23, 0, Second).RecordDuration(1).Records(10);
      auto Fpz = tb::EdfSignal("EEG Fpz").Dimension("uV").Physical(-500, 500).Prefiltering("HP:0.1Hz");
      auto Cz = tb::EdfSignal("EEG Cz").Dimension("mV").Physical(-0.5, 0.5).Prefiltering("HP:0.1Hz");
      B.AddSignal(tb::EdfSignal("ECG").Dimension("mV").Physical(-5, 5).SamplesPerRecord(Rate));
      B.AddSignal((Swap ? Cz : Fpz).SamplesPerRecord(Rate));
      B.AddSignal((Swap ? Fpz : Cz).SamplesPerRecord(Rate));
      B.AddAnnotationSignal();
      return B;
    };
    const std::vector<tb::EdfBuilder> Files{Night(0, 100, false), Night(10, 100, true), Night(5, 100, false),
                                            Night(20, 128, false)};
    for (size_t I = 0; I < Files.size(); ++I) {
      const std::string Name = Dir.File("night" + std::to_string(I) + ".edf");
      Files[I].WriteTo(Name);
      EXPECT_EQ(List.Add(Name, false, true, false), static_cast<int32_t>(I));
    }
  }
  edftest::TTempFolder Dir;
  TEDFFilesList List;
};

TEST(CombinationDefinitionFilesTest, FindsTheSameDerivationInConsecutiveRecordings) {
  TSequence S;
  TFindSameCombinations Find;
  Find.SetFilesList(&S.List);
  Find.SetDefinition("0:(+1-2-2)");
  EXPECT_EQ(Find.SourceFileIndex(), 0);
  // The second file lists the channels the other way round; the third overlaps the first;
  // the fourth has another rate.
  EXPECT_EQ(Find.Results(), std::vector<std::string>{"1:(-1-1+2)"});

  Find.SetDefinition("1:(+0)");
  EXPECT_EQ(Find.SourceFileIndex(), 1);
  EXPECT_EQ(Find.Results(), std::vector<std::string>{"0:(+0)"});  // the overlapping third file never

  Find.SetDefinition("0:(+1);1:(+1)");  // two files: no single source
  EXPECT_EQ(Find.SourceFileIndex(), -1);
  EXPECT_TRUE(Find.Results().empty());
  Find.SetDefinition("0:(+x)");
  EXPECT_TRUE(Find.Results().empty());
}

}  // namespace
}  // namespace quorvel
