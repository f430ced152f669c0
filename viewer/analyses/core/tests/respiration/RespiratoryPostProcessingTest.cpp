// The post-processing steps of the respiratory analysis, one table of hand-made event lists per step, and the
// whole chain where steps work together.
#include "viewer/analyses/core/respiration/RespiratoryPostProcessing.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace quorvel {
namespace {

// Rows list the code first, while the event constructor takes it last; Events does the reordering.
// Onset and duration are in seconds, so an event ends at their sum.
struct TRow {
  int32_t Code;
  int32_t Input;
  double Onset;
  double Duration;
};

// Out is the complete list expected after the step, in order, so an event that a step should
// remove is tested by leaving it out.
struct TCase {
  const char* Name;
  std::vector<TRow> In;
  std::vector<TRow> Out;
};

// Events keep the order of the rows and nothing sorts them here, so rows are written by ascending
// onset, as the tables do throughout.
TDetectedEventList Events(const std::vector<TRow>& Rows) {
  TDetectedEventList List;
  for (const TRow& R : Rows)
    List.push_back(std::make_unique<TEDFSignalAnalysisDetectedEvent>(R.Input, R.Onset, R.Duration, R.Code));
  return List;
}

// Each case gets a fresh list that the step changes in place. The function returns void because
// the fatal gtest assertions inside it need that.
void CheckTable(const std::vector<TCase>& Cases, const std::function<void(TDetectedEventList&)>& Step) {
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDetectedEventList List = Events(C.In);
    Step(List);
    // Fatal on purpose: with different sizes the loop below would index past the end of C.Out. A
    // mismatch also leaves the remaining cases of this table unrun.
    ASSERT_EQ(List.size(), C.Out.size());
    for (size_t I = 0; I < List.size(); ++I) {
      SCOPED_TRACE(I);
      EXPECT_EQ(List[I]->Code(), C.Out[I].Code);
      EXPECT_EQ(List[I]->InputIndex(), C.Out[I].Input);
      // The tolerance absorbs rounding in ends and durations computed from values such as 14.1 or
      // 178.5.
      EXPECT_NEAR(static_cast<double>(List[I]->Onset()), C.Out[I].Onset, 1e-9);
      EXPECT_NEAR(static_cast<double>(List[I]->Duration()), C.Out[I].Duration, 1e-9);
    }
  }
}

// With a gap of 3 s, an event ending at 10 joins an onset at 13 but not at 13.01. The joined event
// takes the partner's code and end, even an earlier one: 5..15 joined with 5..8 becomes 5..8.
// After one join the event isn't extended again: 0..21 leaves the event at 22 alone, though it is
// only 1 s away.
TEST(RespiratoryPostProcessing, JoinsFollowOnEventsInclusiveAtBothEndsOnePartnerAStep) {
  CheckTable(
      {
          {"onset at end + gap joins", {{10001, 0, 0, 10}, {10001, 0, 13, 10}}, {{10001, 0, 0, 23}}},
          {"just past the gap stays",
           {{10001, 0, 0, 10}, {10001, 0, 13.01, 10}},
           {{10001, 0, 0, 10}, {10001, 0, 13.01, 10}}},
          {"onset at the onset joins, to the partner's end", {{10001, 0, 5, 10}, {10002, 0, 5, 3}}, {{10002, 0, 5, 3}}},
          {"another input stays", {{10001, 0, 0, 10}, {10001, 1, 11, 10}}, {{10001, 0, 0, 10}, {10001, 1, 11, 10}}},
          {"one partner a step",
           {{10001, 0, 0, 10}, {10001, 0, 11, 10}, {10001, 0, 22, 10}},
           {{10001, 0, 0, 21}, {10001, 0, 22, 10}}},
          {"the first partner code of the input",
           {{10001, 0, 0, 10}, {10003, 0, 11, 10}, {10002, 0, 12, 10}},
           {{10002, 0, 0, 22}, {10003, 0, 11, 10}}},
          {"only the starting code starts",
           {{10002, 0, 0, 10}, {10001, 0, 11, 10}},
           {{10002, 0, 0, 10}, {10001, 0, 11, 10}}},
      },
      [](TDetectedEventList& L) {
        JoinFollowOnEvents(L, 10001, {10001, 10002}, 3);
      });
}

// The later event's code is taken over only if it ends no earlier than the first: 10..20 passes
// 10004 on to 0..20, while 5..10 inside it does not.
TEST(RespiratoryPostProcessing, JoinsStrictlyOverlappingFlowApneas) {
  CheckTable(
      {
          {"a later end extends and passes the big-breath mark",
           {{10003, 0, 0, 20}, {10004, 0, 10, 20}},
           {{10004, 0, 0, 30}}},
          {"touching is no overlap", {{10003, 0, 0, 20}, {10003, 0, 20, 10}}, {{10003, 0, 0, 20}, {10003, 0, 20, 10}}},
          {"inside goes, the mark stays", {{10004, 0, 0, 20}, {10003, 0, 5, 5}}, {{10004, 0, 0, 20}}},
          {"inside with the mark gives none", {{10003, 0, 0, 20}, {10004, 0, 5, 5}}, {{10003, 0, 0, 20}}},
          {"the same end passes the mark", {{10003, 0, 0, 20}, {10004, 0, 10, 10}}, {{10004, 0, 0, 20}}},
          {"another input stays", {{10003, 0, 0, 20}, {10003, 1, 10, 20}}, {{10003, 0, 0, 20}, {10003, 1, 10, 20}}},
      },
      JoinOverlappingFlowApneas);
}

// The hypopnea lasts 20 s, so 6 s of cover is the limit: an apnea from 14 covers 6 s, one from
// 14.1 only 5.9 s. In the last case the apnea ending at 6 would cover 30 %, but the event at
// -5..-2 lies between and ends the backward search first.
TEST(RespiratoryPostProcessing, DeletesHypopneasAtLeast30PercentCoveredByApneasOfTheirInput) {
  CheckTable(
      {
          {"30 % goes", {{10001, 0, 0, 20}, {10003, 0, 14, 10}}, {{10003, 0, 14, 10}}},
          {"29.5 % stays", {{10001, 0, 0, 20}, {10003, 0, 14.1, 10}}, {{10001, 0, 0, 20}, {10003, 0, 14.1, 10}}},
          {"before and after add up",
           {{10004, 0, -10, 13}, {10002, 0, 0, 20}, {10003, 0, 17, 10}},
           {{10004, 0, -10, 13}, {10003, 0, 17, 10}}},
          {"another input does not cover",
           {{10001, 0, 0, 20}, {10003, 1, 0, 20}},
           {{10001, 0, 0, 20}, {10003, 1, 0, 20}}},
          {"the walk back stops after an event ending before the onset",
           {{10003, 0, -20, 26}, {10000, 3, -5, 3}, {10001, 0, 0, 20}},
           {{10003, 0, -20, 26}, {10000, 3, -5, 3}, {10001, 0, 0, 20}}},
      },
      DeleteHypopneasCoveredByApneas);
}

// For a hypopnea at 0..20 the desaturation must start by 65 and last until at least 20. A hypopnea
// that passes is recoded to 2004; one that fails is removed.
TEST(RespiratoryPostProcessing, HypopneasNeedADesaturationFrom20SecondsAfterTheirOnsetTo45AfterTheirEnd) {
  CheckTable(
      {
          {"45 s after the end", {{10001, 0, 0, 20}, {10000, 3, 65, 10}}, {{2004, 0, 0, 20}, {10000, 3, 65, 10}}},
          {"46 s after the end", {{10001, 0, 0, 20}, {10000, 3, 66, 10}}, {{10000, 3, 66, 10}}},
          {"over before 20 s", {{10002, 0, 0, 20}, {10000, 3, 5, 14.9}}, {{10000, 3, 5, 14.9}}},
          {"reaching 20 s", {{10002, 0, 0, 20}, {10000, 3, 5, 15}}, {{2004, 0, 0, 20}, {10000, 3, 5, 15}}},
          {"the last event has no desaturation after it", {{10000, 3, 0, 10}, {10001, 0, 5, 20}}, {{10000, 3, 0, 10}}},
      },
      ScoreHypopneasWithDesaturation);
}

// 0..20 and 5..25 leave 5..20, filed under input -1 because it belongs to neither belt alone.
TEST(RespiratoryPostProcessing, EffortApneasCountOnlyWhereBothBeltsShowThem) {
  CheckTable(
      {
          {"the intersection", {{10005, 1, 0, 20}, {10006, 2, 5, 20}}, {{10005, -1, 5, 15}}},
          {"one belt alone goes", {{10005, 1, 0, 20}, {10003, 0, 0, 20}}, {{10003, 0, 0, 20}}},
          {"touching belts both go", {{10005, 1, 0, 20}, {10005, 2, 20, 10}}, {}},
      },
      IntersectEffortApneas);
}

TEST(RespiratoryPostProcessing, ClassifiesFlowApneasByTheEffortApneasTheyOverlap) {
  // Appending after the flow apnea keeps onset order only for effort onsets from 0 on, which is
  // why the case starting at -5 writes its list out in full.
  auto With = [](std::vector<TRow> Effort) {
    std::vector<TRow> In = {{10003, 0, 0, 20}};
    In.insert(In.end(), Effort.begin(), Effort.end());
    return In;
  };
  // Shares are of the 20-s flow apnea: 0..11 covers 55 % and is central despite its early end,
  // 10..13 covers 15 % and changes nothing. The 70 % mark is 14 s: 5..14 gives central, 5..13.9
  // mixed. Effort apneas are gone from the list afterwards.
  CheckTable(
      {
          {"no effort apnea: obstructive", With({}), {{2000, 0, 0, 20}}},
          {"effort flat throughout: central", With({{10005, -1, 0, 20}}), {{2001, 0, 0, 20}}},
          {"effort flat over the first 40 %: mixed", With({{10005, -1, 0, 8}}), {{2002, 0, 0, 20}}},
          {"mixed but over half: central", With({{10005, -1, 0, 11}}), {{2001, 0, 0, 20}}},
          {"a short one in the middle: obstructive", With({{10006, -1, 10, 3}}), {{2000, 0, 0, 20}}},
          {"the last quarter: central", With({{10005, -1, 15, 5}}), {{2001, 0, 0, 20}}},
          {"ending at 70 %: not mixed", With({{10005, -1, 5, 9}}), {{2001, 0, 0, 20}}},
          {"ending before 70 %: mixed", With({{10005, -1, 5, 8.9}}), {{2002, 0, 0, 20}}},
          {"an effort apnea before the onset counts", {{10005, -1, -5, 10}, {10004, 0, 0, 20}}, {{2002, 0, 0, 20}}},
      },
      [](TDetectedEventList& L) { ClassifyFlowApneas(L, true); });
  // The same full overlap that gives central above gives 2003 here, and the effort row is still
  // removed.
  CheckTable({{"without an effort input: apnea", With({{10005, -1, 0, 20}}), {{2003, 0, 0, 20}}}},
             [](TDetectedEventList& L) { ClassifyFlowApneas(L, false); });
}

// The distance runs from the apnea's onset, not its end, to the desaturation's onset at 55: an
// onset at 35 is 20 s before and drops the hypopnea, one at 36 keeps it.
TEST(RespiratoryPostProcessing, DropsHypopneasWhoseDesaturationFollowsAnEarlierApnea) {
  CheckTable(
      {
          {"apnea 25 s before the desaturation",
           {{2004, 0, 0, 20}, {2000, 0, 30, 20}, {10000, 3, 55, 15}},
           {{2000, 0, 30, 20}, {10000, 3, 55, 15}}},
          {"apnea 19 s before it",
           {{2004, 0, 0, 20}, {2001, 0, 36, 15}, {10000, 3, 55, 15}},
           {{2004, 0, 0, 20}, {2001, 0, 36, 15}, {10000, 3, 55, 15}}},
          {"exactly 20 s before it",
           {{2004, 0, 0, 20}, {2003, 0, 35, 15}, {10000, 3, 55, 15}},
           {{2003, 0, 35, 15}, {10000, 3, 55, 15}}},
      },
      DeleteHypopneasOfOtherDesaturations);
}

TEST(RespiratoryPostProcessing, TheWholeChain) {
  // Placed so that it supports the long hypopneas too: after 0..181 the search reaches to 226, so
  // that event goes for its length and not for want of a desaturation.
  const TRow Desaturation = {10000, 3, 200, 10};
  struct TChainCase {
    TCase Case;
    bool Effort;
  };
  // The order of the steps shows here: two 6-s hypopneas survive only if joined to 170..184.5
  // before short events are removed, and a chest apnea must be dropped before classification or
  // the result would be central.
  const TChainCase Cases[] = {
      {{"hypopneas 2.5 s apart join before the 10-s limit",
        {{10001, 0, 170, 6}, {10001, 0, 178.5, 6}, Desaturation},
        {{2004, 0, 170, 14.5}, Desaturation}},
       false},
      {{"a hypopnea of 180 s stays", {{10001, 0, 0, 180}, Desaturation}, {{2004, 0, 0, 180}, Desaturation}}, false},
      {{"one of 181 s goes", {{10001, 0, 0, 181}, Desaturation}, {Desaturation}}, false},
      {{"an apnea on the chest alone is dropped: obstructive",
        {{10003, 0, 0, 20}, {10005, 1, 0, 20}},
        {{2000, 0, 0, 20}}},
       true},
      {{"on both belts: central", {{10003, 0, 0, 20}, {10005, 1, 0, 20}, {10006, 2, 1, 19}}, {{2001, 0, 0, 20}}}, true},
      {{"flow apneas 3 s apart join, shorter than 10 s go",
        {{10003, 0, 0, 6}, {10004, 0, 9, 6}, {10003, 0, 100, 9.9}},
        {{2003, 0, 0, 15}}},
       false},
      {{"text events pass untouched", {{-1, -1, 0, 0}, {10001, 0, 10, 5}}, {{-1, -1, 0, 0}}}, false},
  };
  // One table per case, so a size mismatch in one doesn't skip the others.
  for (const TChainCase& C : Cases) {
    // A failed ASSERT_TRUE leaves only the lambda; CheckTable still compares the list.
    CheckTable({C.Case}, [&](TDetectedEventList& L) { ASSERT_TRUE(PostProcessRespiratoryEvents(L, C.Effort)); });
  }
}

}  // namespace
}  // namespace quorvel
