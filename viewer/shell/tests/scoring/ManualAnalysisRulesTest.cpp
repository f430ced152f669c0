// The window-free rules of manual analysis: autosave intervals, scoring file names, the epoch
// texts, applied durations, the delta-mode selection edits and the overlap removal before an
// annotation is added.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/annotations/EDFplusAnnotationList.h"
#include "viewer/shell/scoring/ManualAnalysisRules.h"

namespace quorvel {
namespace {

TEST(ManualAnalysisRules, AutoSaveIntervals) {
  // The text is in minutes: 2 with blanks around it gives 2 * 60000 = 120000 ms. Unreadable or
  // empty text falls back to five minutes, while zero and negative numbers give 0.
  const std::vector<std::pair<std::string, int32_t>> Cases{
      {"5", 300000}, {"0", 0}, {"1", 60000}, {"abc", 300000}, {"", 300000}, {" 2 ", 120000}, {"-3", 0}};
  for (const auto& [Text, Ms] : Cases) EXPECT_EQ(AutoSaveIntervalMs(Text), Ms) << "\"" << Text << "\"";
}

TEST(ManualAnalysisRules, ScoringFileNames) {
  struct TCase {
    std::string Stem, Ext, Expected;
  };
  // Folder and .edf are stripped from the stem, but an inner dot stays, so night.2.edf becomes
  // night.2. An empty extension keeps its underscore; an empty stem gives no name. The last case
  // passes length 3 because the null byte would otherwise end the string at a, which is a valid
  // extension.
  const std::vector<TCase> Cases{
      {"PSG01", "jd", "/scores/PSG01_jd.edf"},
      {"/data/PSG01.edf", "jd", "/scores/PSG01_jd.edf"},
      {"PSG01", "", "/scores/PSG01_.edf"},
      {"night.2.edf", "ab", "/scores/night.2_ab.edf"},
      {"", "jd", ""},
      // An extension from a migrated account must stay a plain piece of a name.
      {"PSG01", "../x", ""},
      {"PSG01", "a\\b", ""},
      {"PSG01", "..", ""},
      {"PSG01", ".", ""},
      {"PSG01", std::string("a\0b", 3), ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Stem + " + " + C.Ext);
    EXPECT_EQ(ScoringFileNameFor("/scores", C.Stem, C.Ext), C.Expected);
  }
}

TEST(ManualAnalysisRules, EpochChoicesAndAppliedDurations) {
  // The two standard lengths are always offered; another current length such as 15 is added to
  // them, while 20 and 30 are not listed twice.
  EXPECT_EQ(EpochDurationChoicesText(30), "20 or 30s");
  EXPECT_EQ(EpochDurationChoicesText(20), "20 or 30s");
  EXPECT_EQ(EpochDurationChoicesText(15), "15, 20 or 30s");
  struct TCase {
    long double Duration, Min, Max, Selected, Expected;
  };
  // A duration of 0 or more is applied as it is, even 0 against a minimum of 10. With -1 the
  // selected length is used and held within the limits: 5 becomes 10, 200 becomes 120, 50 stays.
  // Limits of -1 do not bind, so 7.5 passes unchanged.
  const std::vector<TCase> Cases{
      {30, -1, -1, 5, 30},   {30, 10, 120, 200, 30},   {-1, 10, 120, 5, 10}, {-1, 10, 120, 200, 120},
      {-1, 10, 120, 50, 50}, {-1, -1, -1, 7.5L, 7.5L}, {0, 10, 120, 50, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Duration << " " << C.Min << " " << C.Max << " " << C.Selected);
    EXPECT_EQ(AppliedAnnotationDuration(C.Duration, C.Min, C.Max, C.Selected), C.Expected);
  }
}

// Takes the columns first and defaults the rows, whereas the constructor wants left, top, right,
// bottom. Left greater than Right is deliberate in the tests: it marks an eraser.
TQVCustomFilePanelSelection Sel(int32_t Left, int32_t Right, int32_t Top = 0, int32_t Bottom = 50) {
  return TQVCustomFilePanelSelection(Left, Top, Right, Bottom, 0, 0);
}

// Drops the rows but keeps the order, so the checks below also fix the order of the results.
std::vector<std::pair<int32_t, int32_t>> Columns(const TPanelSelections& S) {
  std::vector<std::pair<int32_t, int32_t>> Result;
  for (const auto& X : S) Result.emplace_back(X.Left, X.Right);
  return Result;
}

TEST(ManualAnalysisRules, DeltaEraserMergeClipAndPercentage) {
  using P = std::vector<std::pair<int32_t, int32_t>>;
  struct TCase {
    const char* Name;
    TPanelSelections In;
    P Out;
  };
  // Both ends belong to a selection: erasing 150 to 250 from 100 to 300 leaves 100 to 149 and 251
  // to 300. Erasers are gone from the result. In the last case the second eraser cuts a piece left
  // over by the first.
  const std::vector<TCase> Cases{
      {"an eraser inside splits", {Sel(100, 300), Sel(250, 150)}, P{{100, 149}, {251, 300}}},
      {"an eraser over the right end trims", {Sel(100, 200), Sel(260, 150)}, P{{100, 149}}},
      {"an eraser over the left end trims", {Sel(100, 200), Sel(120, 50)}, P{{121, 200}}},
      {"a selection inside the eraser goes", {Sel(100, 200), Sel(220, 80)}, P{}},
      {"selections apart are kept", {Sel(10, 40), Sel(300, 400), Sel(200, 100)}, P{{10, 40}, {300, 400}}},
      {"two erasers in turn", {Sel(0, 100), Sel(30, 20), Sel(70, 60)}, P{{0, 19}, {31, 59}, {71, 100}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPanelSelections S = C.In;
    ApplyEraserSelections(S);
    EXPECT_EQ(Columns(S), C.Out);
  }

  // The first two share column 10 and become 0 to 20. Columns 30 to 40 and 35 to 60 overlap, but
  // their rows 0 to 50 and 60 to 70 do not, so they stay apart.
  TPanelSelections M{Sel(0, 10), Sel(10, 20), Sel(30, 40), Sel(35, 60, 60, 70), Sel(5, 8, 100, 120)};
  MergeSelections(M);
  // Touching columns merge; one below the other only where their rows touch.
  EXPECT_EQ(Columns(M), (P{{0, 20}, {30, 40}, {35, 60}, {5, 8}}));

  // The reversed 90 to 10 must come back reversed; putting its ends in order would turn the eraser
  // into a selection.
  TPanelSelections C{Sel(-20, 50), Sel(480, 700), Sel(90, 10)};
  ClipSelections(C, 0, 500);
  EXPECT_EQ(Columns(C), (P{{0, 50}, {480, 500}, {90, 10}}));

  // 100..149 and 251..300 over a data area of 400: 49 + 49 of 400 = 24.5 % -> 25.
  EXPECT_EQ(SelectionPercentage({Sel(100, 149), Sel(251, 300)}, 400), 25);
  // An empty data area gives 0 instead of a division by zero.
  EXPECT_EQ(SelectionPercentage({Sel(100, 149), Sel(250, 150)}, 0), 0);
}

// Built anew for each case, because the removal edits the list in place.
struct TOverlapList {
  TOverlapList() : List(30) { List.AddContinuousBlocks(0, 200, 0); }
  std::vector<std::string> Texts() {
    std::vector<std::string> R;
    for (int32_t I = 0; I < List.Count(); ++I) R.push_back(List.Items(I)->Text());
    return R;
  }
  TCustomEDFplusAnnotationList List;
};

TEST(ManualAnalysisRules, RemoveOverlappingAnnotations) {
  struct TCase {
    const char* Name;
    std::string Text;
    long double Onset, Duration;
    std::vector<std::string> Left;
  };
  // The list: "Arousal@@C3" 100+10, "arousal" 200+5, "Snore" 105+2 and an arousal of another signal.
  const std::vector<TCase> Cases{
      {"the same text ignoring case and tag, overlapping", "AROUSAL", 95, 10, {"Snore", "arousal", "Arousal"}},
      {"an annotation inside the new one", "arousal", 195, 20, {"Arousal@@C3", "Snore", "Arousal"}},
      {"the new one inside an old one", "Arousal", 101, 2, {"Snore", "arousal", "Arousal"}},
      {"no overlap", "Arousal", 120, 10, {"Arousal@@C3", "Snore", "arousal", "Arousal"}},
      {"another text", "Snoring", 100, 10, {"Arousal@@C3", "Snore", "arousal", "Arousal"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TOverlapList L;
    ASSERT_GE(L.List.Add("Arousal@@C3", 0, 10, 100), 0);
    ASSERT_GE(L.List.Add("arousal", 0, 5, 200), 0);
    ASSERT_GE(L.List.Add("Snore", 0, 2, 105), 0);
    ASSERT_GE(L.List.Add("Arousal", 1, 10, 100), 0);
    // Duration comes before onset here, the reverse of their order in TCase. The call only
    // removes; the new annotation itself is not added.
    const bool Any = RemoveOverlappingAnnotations(L.List, C.Text, 0, C.Duration, C.Onset);
    std::vector<std::string> Left = L.Texts();
    // Both lists are sorted so that only the remaining texts matter, not their order in the list.
    std::sort(Left.begin(), Left.end());
    std::vector<std::string> Expected = C.Left;
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Left, Expected);
    // Four annotations were added, so fewer than four left means the call must report a removal.
    EXPECT_EQ(Any, Expected.size() < 4);
  }
  // Standard texts replace their group: a new stage removes the overlapping stage of another kind.
  TOverlapList S;
  ASSERT_GE(S.List.Add("Sleep stage 2", 0, 30, 0), 0);
  ASSERT_GE(S.List.Add("Sleep stage W", 0, 30, 30), 0);
  // The new stage runs from 5 to 25 and overlaps only stage 2 at 0 to 30. Stage W starts at 30 and
  // stays, although it belongs to the same group.
  EXPECT_TRUE(RemoveOverlappingAnnotations(S.List, "Sleep stage 1", 0, 20, 5));
  EXPECT_EQ(S.Texts(), (std::vector<std::string>{"Sleep stage W"}));
}

}  // namespace
}  // namespace quorvel
