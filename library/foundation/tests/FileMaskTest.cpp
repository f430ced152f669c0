#include "foundation/FileMask.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(FileMask, WindowsMaskRules) {
  struct TCase {
    const char* Name;
    const char* Mask;
    bool Matches;
  };
  const std::vector<TCase> Cases = {
      {"rec.edf", "*.edf", true},
      {"REC.EDF", "*.edf", true},
      {"rec.edf.bak", "*.edf", false},
      {"rec", "*.*", true},
      {"rec.edf", "*.*", true},
      {".hidden", "*.*", true},
      {"rec", "rec.*", true},
      {"rec.x", "rec.*", true},
      {"rec", "*.", true},
      {"rec.x", "*.", false},
      {"r1.edf", "r?.edf", true},
      {"r.edf", "r?.edf", false},
      {"night1.rec", "n*t?.REC", true},
      {"a", "*", true},
      {"abc", "a*c*", true},
      {"abd", "a*c", false},
      {"x.edf", "", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Name) + " / " + C.Mask);
    EXPECT_EQ(MatchesMask(C.Name, C.Mask), C.Matches);
  }
}

TEST(FileMask, CharacterSetsOnlyWhereAsked) {
  struct TCase {
    const char* Name;
    const char* Mask;
    bool WithSets;
    bool Plain;
  };
  const std::vector<TCase> Cases = {
      {"rec1.edf", "rec[0-9].edf", true, false},
      {"RECa.edf", "rec[a-c].edf", true, false},
      {"recd.edf", "rec[a-c].edf", false, false},
      {"rec1.edf", "rec[!0-9].edf", false, false},
      {"recx.edf", "rec[!0-9].edf", true, false},
      {"b7.rec", "[abc]*.rec", true, false},
      {"]x", "[]]x", true, false},
      // An open "[" is a character; so is every "[" without sets.
      {"a[b", "a[b", true, true},
      {"a[1].edf", "a[1].edf", false, true},
      {"night.edf", "*.*", true, true},
      {"night", "[n]*.*", true, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Name) + " / " + C.Mask);
    EXPECT_EQ(MatchesMaskWithSets(C.Name, C.Mask), C.WithSets);
    EXPECT_EQ(MatchesMask(C.Name, C.Mask), C.Plain);
  }
}
