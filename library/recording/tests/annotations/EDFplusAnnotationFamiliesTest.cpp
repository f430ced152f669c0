// The standard annotation families: codes and texts, lookup ignoring case, groups, and
// that each family's expression matches exactly its own texts.
#include "recording/annotations/EDFplusAnnotationFamilies.h"

#include "foundation/RegExprAnd.h"
#include "recording/edf/EDFInfoString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quorvel;

namespace {

// The addresses can be compared because Class() hands out one object per family: the expression
// test below picks out the extended family by comparing pointers. The loops over this list see
// only what stands here, so a new family is covered by them once it is added.
std::vector<const TCustomEDFplusAnnotations*> AllFamilies() {
  return {&TEDFplusRKSleepAnnotations::Class(),
          &TEDFplusAASMSleepAnnotations::Class(),
          &TEDFplusAllSleepAnnotations::Class(),
          &TEDFplusApneaAnnotations::Class(),
          &TEDFplusLMAnnotations::Class(),
          &TEDFplusBodyPosAnnotations::Class(),
          &TEDFplusExtendedAnnotations::Class(),
          &TEDFplusNapAnnotations::Class(),
          &TEDFplusPatientReportsAnnotations::Class(),
          &TEDFplusLightsOnOffAnnotations::Class(),
          &TEDFplusCPAPpressureAnnotations::Class(),
          &TEDFplusSplitReportAnnotations::Class(),
          &TEDFplusDesaturationAnnotations::Class()};
}

}  // namespace

TEST(EDFplusAnnotationFamilies, CodesAndTexts) {
  TDynStringArray Texts;
  TEDFplusAASMSleepAnnotations::Class().Texts(Texts);
  // The vectors compare element by element, so the order of the texts counts as well as their
  // wording.
  EXPECT_EQ(Texts, (TDynStringArray{"Sleep stage W", "Sleep stage N1", "Sleep stage N2", "Sleep stage N3",
                                    "Sleep stage R", "Sleep stage ?"}));
  TDynIntegerArray Codes;
  TEDFplusExtendedAnnotations::Class().Codes(Codes);
  EXPECT_EQ(Codes.size(), 36u);
  TEDFplusCPAPpressureAnnotations::Class().Codes(Codes);
  // The same array is passed again without being cleared. A size of 14 rather than 36 + 14 = 50
  // shows that Codes replaces the contents instead of appending.
  EXPECT_EQ(Codes.size(), 14u);
  EXPECT_EQ(TextOfCode(10212), "CPAP 12cm H2O");
  EXPECT_EQ(TextOfCode(10300), "Split");
  EXPECT_THROW(TextOfCode(10201), EEDFplusAnnotations);
  try {
    // Catching the exception by hand lets the message be compared, which EXPECT_THROW cannot do.
    // The code -1 is also what CodeOfText answers for a text it does not find.
    TextOfCode(-1);
  } catch (const EEDFplusAnnotations& E) {
    EXPECT_STREQ(E.what(), "Invalid annotation value");
  }
  // Every family's texts exist (no code outside the table).
  for (const TCustomEDFplusAnnotations* F : AllFamilies()) EXPECT_NO_THROW(F->Texts(Texts));

  EXPECT_EQ(TEDFplusRKSleepAnnotations::Class().CodeOfText("sleep stage w"), 1000);
  // The lookup stays within one family: the same text gives -1 here and 1008 in the next line.
  EXPECT_EQ(TEDFplusRKSleepAnnotations::Class().CodeOfText("Sleep stage N1"), -1);
  EXPECT_EQ(TEDFplusAASMSleepAnnotations::Class().CodeOfText("Sleep stage N1"), 1008);
  EXPECT_EQ(CodeOfText("lights OFF"), 2);
  EXPECT_EQ(CodeOfText("CPAP OFF"), -1);  // not in the extended family
  // Comparing addresses asks for the family's one shared object, not for an equal copy.
  EXPECT_EQ(&SleepAnnotationsOfScoringMode(SleepScoringModeAASM2007), &TEDFplusAASMSleepAnnotations::Class());
  EXPECT_EQ(&SleepAnnotationsOfScoringMode(SleepScoringModeRK), &TEDFplusRKSleepAnnotations::Class());
}

TEST(EDFplusAnnotationFamilies, Groups) {
  struct TCase {
    int32_t A, B;
    bool Same;
  };
  // Groups do not follow from closeness or equality of the codes alone: 6 and 9 belong together
  // while the neighbours 5 and 6 do not, and -1 is not even in a group with itself, although 4000
  // is.
  for (const TCase& C : std::vector<TCase>{{1000, 1010, true},
                                           {2000, 3000, false},
                                           {6, 9, true},
                                           {5, 6, false},
                                           {-1, -1, false},
                                           {4000, 4000, true},
                                           {10200, 10204, false}}) {
    SCOPED_TRACE(std::to_string(C.A) + " " + std::to_string(C.B));
    EXPECT_EQ(TCustomEDFplusAnnotations::SameGroup(C.A, C.B), C.Same);
  }
  EXPECT_TRUE(SameGroupText("Sleep stage W", "sleep stage n3"));
  EXPECT_FALSE(SameGroupText("Apnea", "Limb movement"));
  // Two texts without a code do not count as one group, in line with the pair -1, -1 above.
  EXPECT_FALSE(SameGroupText("nonsense", "other nonsense"));
}

// The first loop takes its texts from the families themselves, so it can only show that wanted
// texts match. The table after it adds hand-picked texts, among them those that must be refused.
TEST(EDFplusAnnotationFamilies, ExpressionsMatchTheirTexts) {
  // Each family's expression matches each of its texts; the sleep families do not
  // match each other's stage names.
  for (const TCustomEDFplusAnnotations* F : AllFamilies()) {
    TRegExprAnd Pattern;
    Pattern.SetPattern(F->RegExpr());
    TDynStringArray Texts;
    F->Texts(Texts);
    for (const std::string& T : Texts) {
      SCOPED_TRACE(F->RegExpr() + " / " + T);
      // Split's text is "Split"; its expression is about split reports.
      if (T == "Split") continue;
      // The extended family's expression leaves out patient reports and the analysis texts.
      if (F == &TEDFplusExtendedAnnotations::Class() &&
          (T.rfind("Patient", 0) == 0 || T == "HypoFlow" || T.find("Flow") != std::string::npos ||
           T.find("Effort") != std::string::npos || T == "AdjustThresholds")) {
        // The exemption holds for the extended family alone; the same text met under another
        // family is still matched. A text is exempt for "Patient" only at its start, but for
        // "Flow" or "Effort" anywhere in it.
        continue;
      }
      EXPECT_TRUE(Pattern.Match(T));
    }
  }
  struct TCase {
    std::string Expression;
    const char* Text;
    bool Matches;
  };
  // The stage names are tried crosswise, N1 against the first sleep family and 1 against the
  // second. "Limb movement +Arousal" must match under two families, its own and the extended one.
  const std::vector<TCase> Cases = {
      {TEDFplusRKSleepAnnotations::Class().RegExpr(), "Sleep stage N1", false},
      {TEDFplusAASMSleepAnnotations::Class().RegExpr(), "Sleep stage 1", false},
      {TEDFplusBodyPosAnnotations::Class().RegExpr(), "Unknown", true},
      {TEDFplusSplitReportAnnotations::Class().RegExpr(), "Split report", true},
      {TEDFplusSplitReportAnnotations::Class().RegExpr(), "!Split report", true},
      {TEDFplusSplitReportAnnotations::Class().RegExpr(), "Split", false},
      {TEDFplusDesaturationAnnotations::Class().RegExpr(), "Desaturation", true},
      {TEDFplusCPAPpressureAnnotations::Class().RegExpr(), "CPAP 17cm H2O", false},
      {TEDFplusLMAnnotations::Class().RegExpr(), "Limb movement +Arousal", true},
      {TEDFplusExtendedAnnotations::Class().RegExpr(), "Limb movement +Arousal", true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Expression + " / " + C.Text);
    TRegExprAnd Pattern;
    Pattern.SetPattern(C.Expression);
    EXPECT_EQ(Pattern.Match(C.Text), C.Matches);
  }
  // The expression is compared as a string, so even a rewording that matches the same texts fails
  // here.
  EXPECT_EQ(TEDFplusDesaturationAnnotations::Class().RegExpr(), "^Desaturation$");
}
