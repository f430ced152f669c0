// The annotation iterator (window, signal, pattern, polarity, tags) and the pattern
// operations on a list.
#include "recording/annotations/EDFplusAnnotationListIterator.h"

#include <gtest/gtest.h>

#include "foundation/log/ApplicINI.h"
#include "foundation/log/ApplicationLog.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"

#include <cmath>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>
#include <random>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

// Checks the iterator by walking small in-memory lists and comparing the texts it yields, in
// order, with hand-written or brute-force results. Each test builds its own list, sets window,
// signal, pattern and flags through setters, then walks from First() until Next() fails. The
// setters must come before First(), since a changed setting drops the current position. The same
// filter rules are then checked through AnnotationsExist and DeleteAnnotations, which take the
// list, a pattern and an optional window.
constexpr long double NaN = std::numeric_limits<long double>::quiet_NaN();

struct TFixture {
  TCustomEDFplusAnnotationList List{10};
  TFixture() {
    List.AddContinuousBlocks(0, 100, 0);
    List.Add("long", 0, 20, 90);       // 90..110
    List.Add("ends at 99", 0, 9, 90);  // 90..99
    List.Add("at 200", 0, 0, 200);
    List.Add("after", 0, 0, 200.5);
    List.Add("Apnea@@C3", 1, 5, 150);
    List.Add("Hypopnea", 0, 5, 160);
    // Adding marks records as modified, so the flags are cleared here; a flag found set later
    // comes from the operation under test.
    for (int32_t R = 0; R < 100; ++R) List.GetBlock(R)->SetModified(false);
  }
};

// The application log of a test writes into a folder of its own, not the user's.
class TQuietLog {
 public:
  TQuietLog() {
    // The variables must be set before the settings are read again, and the log is freed so that
    // none opened earlier stays in use.
    FEnvironment.Set("XDG_STATE_HOME", FFolder.Path());
    FEnvironment.Set("QUORVEL_SITE_INI", FFolder.File("none.ini"));
    InitializeApplicINI();
    FreeApplicationLog();
  }
  ~TQuietLog() {
    // Teardown order matters: the log closes while its folder still exists, then the environment
    // returns, and only then are the settings reread from it.
    FreeApplicationLog();
    FEnvironment.Restore();
    InitializeApplicINI();
  }
  TQuietLog(const TQuietLog&) = delete;
  TQuietLog& operator=(const TQuietLog&) = delete;

 private:
  // Declared before the environment because members are destroyed in reverse order, so the folder
  // outlives the variables that point into it.
  testsupport::TTempFolder FFolder;
  testsupport::TScopedEnvironment FEnvironment;
};

// Restarts at First(), so one iterator can be walked again after its settings change.
std::vector<std::string> Walk(TEDFplusAnnotationListIterator& It) {
  std::vector<std::string> Result;
  for (bool Ok = It.First(); Ok; Ok = It.Next()) Result.push_back(It.Current()->Text());
  return Result;
}

}  // namespace

TEST(EDFplusAnnotationListIterator, WindowSignalAndPattern) {
  TFixture F;
  struct TCase {
    const char* Name;
    long double Start, End;
    int32_t Signal;
    const char* Pattern;
    bool Include, StripTag;
    std::vector<std::string> Found;
  };
  // Both window ends are inclusive and overlap is enough: for 100..200, "long" (90..110) stays,
  // "ends at 99" falls out, "at 200" stays and "after" (200.5) does not. An empty pattern filters
  // nothing, even when excluding. A NaN start leaves the window open, while a NaN end finds
  // nothing.
  const std::vector<TCase> Cases = {
      {"window", 100, 200, -1, "", true, true, {"long", "Apnea@@C3", "Hypopnea", "at 200"}},
      {"empty pattern excluding", 100, 200, -1, "", false, true, {"long", "Apnea@@C3", "Hypopnea", "at 200"}},
      {"signal 1", 0, 1000, 1, "", true, true, {"Apnea@@C3"}},
      {"pattern", 0, 1000, -1, "pnea", true, true, {"Apnea@@C3", "Hypopnea"}},
      {"pattern excluded", 100, 200, -1, "pnea", false, true, {"long", "at 200"}},
      {"tag cut off", 0, 1000, -1, "C3", true, true, {}},
      {"tag kept", 0, 1000, -1, "C3", true, false, {"Apnea@@C3"}},
      {"pattern about the tag", 0, 1000, -1, "((?i)@@c3$)", true, true, {"Apnea@@C3"}},
      {"open start", NaN, 95, -1, "", true, true, {"long", "ends at 99"}},
      {"no end", 0, NaN, -1, "", true, true, {}},
      {"default window", 0, 0, -1, "", true, true, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TEDFplusAnnotationListIterator It;
    It.SetList(&F.List);
    It.SetStartTime(C.Start);
    It.SetEndTime(C.End);
    It.SetAnnotationSignal(C.Signal);
    It.SetFilter(C.Pattern);
    It.SetInclude(C.Include);
    It.SetStripTag(C.StripTag);
    EXPECT_EQ(Walk(It), C.Found);
    // A finished walk, even one that found nothing, leaves no current annotation.
    EXPECT_EQ(It.Current(), nullptr);
  }
}

TEST(EDFplusAnnotationListIterator, SettersResetThePositionAndAssignCopies) {
  TFixture F;
  TEDFplusAnnotationListIterator It;
  It.SetList(&F.List).SetEndTime(1000);
  ASSERT_TRUE(It.First());
  It.SetEndTime(1000 + 1e-14L);  // the same time within the tolerance
  EXPECT_NE(It.Current(), nullptr);
  It.SetStartTime(NaN);
  EXPECT_EQ(It.Current(), nullptr);
  ASSERT_TRUE(It.First());
  // NaN never compares equal to itself, so the setter has to treat NaN after NaN as no change to
  // keep the position.
  It.SetStartTime(NaN);
  EXPECT_NE(It.Current(), nullptr);
  It.SetFilter("Hypo");
  EXPECT_EQ(It.Current(), nullptr);
  EXPECT_EQ(It.GetFilter(), "Hypo");

  TEDFplusAnnotationListIterator Copy;
  Copy.Assign(It);
  EXPECT_EQ(Walk(Copy), (std::vector<std::string>{"Hypopnea"}));
  EXPECT_TRUE(std::isnan(Copy.StartTime()));

  // A pattern that does not compile throws and leaves the filter empty; the earlier "Hypo" is not
  // kept.
  EXPECT_ANY_THROW(It.SetFilter("(unclosed"));
  EXPECT_EQ(It.GetFilter(), "");
}

TEST(EDFplusAnnotationListIterator, PatternOperations) {
  TFixture F;
  EXPECT_TRUE(AnnotationsExist(F.List, "^Hypopnea$", true));
  EXPECT_FALSE(AnnotationsExist(F.List, "^Lights", true));
  EXPECT_FALSE(AnnotationsExist(F.List, "^Hypopnea$", true, 0, 100));
  EXPECT_FALSE(DeleteAnnotations(F.List, "^Lights", true));
  // Everything that is not an apnea of some kind goes; "long" lies in every window.
  ASSERT_TRUE(DeleteAnnotations(F.List, "pnea", false));
  ASSERT_EQ(F.List.Count(), 2);
  EXPECT_EQ(F.List.Items(0)->Text(), "Apnea@@C3");
  // Record 20 covers 200..210 s and held "at 200" and "after", so deleting them must mark it
  // modified.
  EXPECT_TRUE(F.List.GetBlock(20)->IsModified());
  EXPECT_ANY_THROW(DeleteAnnotations(F.List, "(", true));
  EXPECT_EQ(F.List.Count(), 2);
}

TEST(EDFplusAnnotationListIterator, AFilterThatCannotBeMatchedSelectsNothingAndStopsNoWalk) {
  // The runaway text makes "(a+)+$" backtrack beyond PCRE2's limits.
  TFixture F;
  F.List.Add(std::string(40, 'a') + "b", 0, 0, 120);
  F.List.Add("aaa", 0, 0, 130);
  TQuietLog Log;
  TEDFplusAnnotationListIterator It;
  It.SetList(&F.List);
  It.SetStartTime(100);
  It.SetEndTime(140);
  It.SetFilter("(a+)+$");
  // "aaa" matches; the runaway text is left out here and also when excluding below, so it counts
  // neither as a match nor as a non-match.
  EXPECT_EQ(Walk(It), std::vector<std::string>{"aaa"});
  It.SetInclude(false);
  EXPECT_EQ(Walk(It), std::vector<std::string>{"long"});
  // Negated, it still deletes nothing it cannot judge.
  EXPECT_FALSE(DeleteAnnotations(F.List, "!((a+)+$)", true, 120, 120));
  // The fixture's six annotations plus the two added here.
  EXPECT_EQ(F.List.Count(), 8);
}

TEST(EDFplusAnnotationListIterator, FindsWhatAFullScanFinds) {
  // The iterator starts its walk near the window (bisection, allowing for the longest
  // duration); it must find exactly what checking every annotation finds.
  std::mt19937 Random(11);
  TCustomEDFplusAnnotationList List(30);
  List.AddContinuousBlocks(0, 200, 0);
  std::uniform_real_distribution<double> Onset(0, 6000);
  std::uniform_int_distribution<int> Kind(0, 9);
  List.BeginUpdate();
  for (int I = 0; I < 2000; ++I) {
    int K = Kind(Random);
    // About one in ten lasts 3000 s, so an annotation overlapping a window may start far before
    // it, where a search by onset alone would miss it.
    long double Duration = K == 0 ? 3000 : K < 5 ? 30 : 0;  // a few long ones
    List.Add("a" + std::to_string(I), 0, Duration, static_cast<long double>(Onset(Random)));
  }
  List.EndUpdate();
  for (int Window = 0; Window < 200; ++Window) {
    long double Start = static_cast<long double>(Onset(Random));
    // Widths run from 0 to 153 s in steps of 17, so windows of a single instant are covered too.
    long double End = Start + Kind(Random) * 17;
    std::vector<std::string> Expected;
    for (int32_t I = 0; I < List.Count(); ++I) {
      const TEDFPlusAnnotation* A = List.Items(I);
      // With Start 4000, an onset of 1500 lasting 3000 s ends at 4500 and counts; one at 3900
      // lasting 30 s ends at 3930 and does not. An end exactly at Start still counts.
      bool Before = A->Onset() < Start && A->Onset() + A->Duration() < Start;
      if (!Before && A->Onset() <= End) Expected.push_back(A->Text());
    }
    TEDFplusAnnotationListIterator It;
    It.SetList(&List);
    It.SetStartTime(Start);
    It.SetEndTime(End);
    ASSERT_EQ(Walk(It), Expected) << static_cast<double>(Start) << " " << static_cast<double>(End);
  }
}
