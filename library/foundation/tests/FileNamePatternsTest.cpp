#include "foundation/FileNamePatterns.h"

#include <gtest/gtest.h>

#include "testkit/TableCheck.h"

using namespace quorvel;
using testsupport::CheckCalls;

TEST(FileNamePatterns, SameExtensionAndFolder) {
  struct TCase {
    TDynStringArray Names;
    bool SameExtension, SameDirectory;
  };
  const std::vector<TCase> Cases = {
      {{}, true, true},
      {{"/r/a.edf"}, true, true},
      {{"/r/a.edf", "/R/B.EDF"}, true, true},
      {{"/r/a.edf", "", "/r/c.edf"}, true, true},  // empty names are skipped
      {{"a", "b"}, true, true},                    // nobody has one
      {{"a", "b.edf"}, false, true},               // a name without extension does not match
      {{"/x/a.edf", "/y/b.xml"}, false, false},
      {{"C:\\r\\a.edf", "C:/r/b.edf"}, true, true},  // stored paths read "\" as "/"
      {{"a.edf", "/r/b.edf"}, true, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::PrintToString(C.Names));
    EXPECT_EQ(HaveSameExtension(C.Names), C.SameExtension);
    EXPECT_EQ(HaveSameDirectory(C.Names), C.SameDirectory);
  }
}

TEST(FileNamePatterns, CommonPattern) {
  CheckCalls({
      QUORVEL_CALL(CommonFileNamePattern({"C:\\r\\night01.edf", "C:\\r\\night02.edf"}, 2, true), "C:/r/night0*.edf"),
      QUORVEL_CALL(CommonFileNamePattern({"/r/night01.edf", "/r/night02.edf"}, 2, false), "night0*.edf"),
      QUORVEL_CALL(CommonFileNamePattern({"/r/night01.edf", "/s/night02.edf"}, 2, true), "night0*.edf"),
      QUORVEL_CALL(CommonFileNamePattern({"night01.edf", "night01.xml"}, 2, false), "night01.*"),
      QUORVEL_CALL(CommonFileNamePattern({"ab.edf", "xy.edf"}, 2, false), ""),
      QUORVEL_CALL(CommonFileNamePattern({"Night1.edf", "NIGHT12.edf", "night123.edf"}, 2, false), "Night1*.edf"),
      QUORVEL_CALL(CommonFileNamePattern({"abc.edf", "abd.edf"}, 3, false), ""),  // common prefix shorter than asked
      // A beginning shorter than asked is kept only when it is a whole name of the set.
      QUORVEL_CALL(CommonFileNamePattern({"ab.edf", "abcdef.edf"}, 3, false), "ab*.edf"),
      QUORVEL_CALL(CommonFileNamePattern({"n.edf"}, 2, false), "n.edf"),
      QUORVEL_CALL(CommonFileNamePattern({"/r/n.edf", "/r/N_jd.edf"}, 2, true), "/r/n*.edf"),
      QUORVEL_CALL(CommonFileNamePattern({"ab.edf", "ax.edf"}, 2, false), ""),
      QUORVEL_CALL(CommonFileNamePattern({"recording.edf"}, 2, false), "recording.edf"),
      QUORVEL_CALL(CommonFileNamePattern({"", "rec"}, 2, false), "rec"),
      QUORVEL_CALL(CommonFileNamePattern({"", ""}, 0, false), ""),
      QUORVEL_CALL(CommonFileNamePattern({}, 0, false), ""),
      QUORVEL_CALL(CommonFileNamePattern({".edf", ".edf"}, 0, false), ""),
      // A prefix never ends inside a UTF-8 character: "ü" and "ö" share their lead byte.
      QUORVEL_CALL(CommonFileNamePattern({"n\xC3\xBC"
                                          "1.edf",
                                          "n\xC3\xB6"
                                          "2.edf"},
                                         1, false),
                   "n*.edf"),
  });
  EXPECT_EQ(CommonFileNamePatternOfList({"a1.edf", "a2.edf"}, 1, false), "a*.edf");
}

TEST(FileNamePatterns, Similarity) {
  struct TCase {
    const char *A, *PatternA, *B, *PatternB;
    int32_t Score;
  };
  const std::vector<TCase> Cases = {
      {" /x/Night1.edf ", "", "/X/NIGHT1.EDF", "", 100},
      {"/x/a.edf", "", "/y/zz.avi", "", 0},
      {"C:\\X\\PSG_01.EDF", "PSG_*.edf", "C:\\X\\VID_01.EDF", "VID_*.avi", 100},  // prefixes exchanged
      {"/x/PSG_01.edf", "PSG_*.edf", "/x/VID_01.avi", "VID_*.avi", 40},
      {"/x/rec1.edf", "rec*.edf", "/x/rec1.avi", "rec*.avi", 40},  // a one-character run at the end counts
      {"/x/rec1.edf", "rec*.edf", "/x/rec2.avi", "rec*.avi", 20},
      {"/x/abcd.edf", "", "/y/abcd.avi", "", 20},           // the whole part
      {"/x/abcx.edf", "", "/y/abcy.avi", "", 10},           // "ABC" ends one before the end of A's part: counts 2 of 4
      {"/x/abcde.edf", "", "/y/abcxy.avi", "", 12},         // "ABC": 3 of 5
      {"/x/abcde.edf", "", "/y/xbcd.avi", "", 8},           // "BCD" ends one before the end of A's part: 2 of 5
      {"/x/ab.edf", "abcdef*.edf", "/x/ab.edf.x", "", 20},  // A's part is empty after its prefix
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.A) + " / " + C.B);
    EXPECT_EQ(FileNameSimilarity(C.A, C.PatternA, C.B, C.PatternB), C.Score);
  }
}

TEST(FileNamePatterns, Matching) {
  struct TCase {
    const char* Label;
    TDynStringArray A, B;
    TDynIntegerArray Pairing;
  };
  const std::vector<TCase> Cases = {
      {"by number", {"/r/rec1.edf", "/r/rec2.edf"}, {"/r/rec2.avi", "/r/rec1.avi"}, {1, 0}},
      {"one partner only", {"/r/night01.edf", "/r/night02.edf"}, {"/r/night02.edf"}, {-1, 0}},
      {"equal scores go to the earlier name", {"/a/x.edf", "/b/y.edf"}, {"/c/z.edf"}, {0, -1}},
      {"nothing alike", {"/a/x.edf"}, {"/b/q.avi"}, {-1}},
      {"empty B", {"/a/x.edf"}, {}, {-1}},
      {"empty A", {}, {"/a/x.edf"}, {}},
      {"exchanged prefixes", {"/v/PSG_1.edf", "/v/PSG_2.edf"}, {"/v/VID_2.edf", "/v/VID_1.edf"}, {1, 0}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Label);
    TDynIntegerArray Pairing{42};
    MatchFileNames(C.A, C.B, Pairing);
    EXPECT_EQ(Pairing, C.Pairing);
    MatchFileNamesOfList(C.A, C.B, Pairing);
    EXPECT_EQ(Pairing, C.Pairing);
  }
}

TEST(FileNamePatterns, MatchingKeepsPairsAlreadyMade) {
  const TDynStringArray A = {"/r/rec1.edf", "/r/rec2.edf", "/r/rec3.edf"};
  const TDynStringArray B = {"/r/rec1.avi", "/r/rec2.avi", "/r/rec3.avi"};
  TDynIntegerArray Result;
  // Entry 0 keeps its partner 2, though the new pairing would choose 0.
  MatchFileNamesKeeping({2, -1, -5}, A, B, Result);
  EXPECT_EQ(Result, (TDynIntegerArray{2, 1, 2}));
  MatchFileNamesKeepingOfList({-1}, A, B, Result);
  EXPECT_EQ(Result, (TDynIntegerArray{0}));
}
