// The integer settings read where they are used: values within their option page's range
// stand, anything else is the built-in default with a warning in the log.
#include "foundation/settings/SettingRanges.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/NumberFormat.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "testkit/log/LogCapture.h"

using namespace quorvel;
using testsupport::TLogCapture;

namespace {

TEST(SettingRanges, ValuesOutsideTheirPagesRangeAreTheDefault) {
  struct TCase {
    TQuorvelKeyValueId Id;
    std::string Value;
    int64_t Read;
    const char* Reason;  // "" for a value that stands
  };
  // Also serves as a marker: the last check compares Reason with it by address, so rows must name
  // this constant and not repeat its text.
  const char* const NoInteger = "no integer";
  // Both ends of a range are allowed, as 1 and 3600 show, and spaces round a number are ignored.
  // 2147483647 is read as an integer and fails on the range, while 99999999999999999999 exceeds 64
  // bits and counts as no integer, as do "30s" and the empty text.
  const std::vector<TCase> Cases{
      {kvSleepAnalysisEpochDuration, "2147483647", 30, "(allowed: 1 to 3600)"},
      {kvSleepAnalysisEpochDuration, "99999999999999999999", 30, NoInteger},
      {kvSleepAnalysisEpochDuration, "0", 30, "(allowed: 1 to 3600)"},
      {kvSleepAnalysisEpochDuration, "-30", 30, "(allowed: 1 to 3600)"},
      {kvSleepAnalysisEpochDuration, "30s", 30, NoInteger},
      {kvSleepAnalysisEpochDuration, "", 30, NoInteger},
      {kvSleepAnalysisEpochDuration, "1", 1, ""},
      {kvSleepAnalysisEpochDuration, " 3600 ", 3600, ""},
      {kvSleepAnalysisTimeWindowSidePanelWidthLeft, "2000000000", 5, "(allowed: 0 to 100)"},
      {kvSleepAnalysisTimeWindowSidePanelWidthRight, "100", 100, ""},
      {kvTimeWindowSidePanelWidthLeft, "101", 0, "(allowed: 0 to 100)"},
      {kvTimeWindowSidePanelWidthRight, "-1", 0, "(allowed: 0 to 100)"},
      {kvAnalysisAutoSaveInterval, "121", 5, "(allowed: 0 to 120)"},
      {kvAnalysisAutoSaveInterval, "0", 0, ""},
      {kvAnnotationFontSize, "201", 8, "(allowed: 0 to 200)"},
      {kvAnnotationTransparency, "101", 0, "(allowed: 0 to 100)"},
      {kvSequentialFileSearchMinCharacters, "256", 10, "(allowed: 0 to 255)"},
      {kvVideoFileSearchMinCharacters, "-1", 10, "(allowed: 0 to 255)"},
      {kvSequentialFileSearchMaxSeparation, "86400000", 600, "(allowed: 0 to 86399999)"},
      {kvHistoryNrOpenFile, "1001", 10, "(allowed: 0 to 1000)"},
      {kvMaxNrUserLayoutFilesToKeep, "-2", -1, "(allowed: -1 to 100000)"},
      {kvMaxNrUserLayoutFilesToKeep, "-1", -1, ""},
      {kvAutomaticSaO2AnalysisValidMin, "500", 50, "(allowed: 0 to 100)"},
      {kvAutomaticSaO2AnalysisDurationMin, "601", 1, "(allowed: 0 to 600)"},
      // Without a range: any integer of 32 bits.
      {kvTimeWindowMouseMoveDrawOptions, "771", 771, ""},
      {kvTimeWindowMouseMoveDrawOptions, "99999999999", 3, NoInteger},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(QuorvelKeyValueIdName(C.Id) + " = \"" + C.Value + "\"");
    // A fresh store for each row, so an earlier row's value cannot be read. The user layer
    // outranks the defaults, so the read meets the row's text first.
    TQuorvelSettingsINIStorage Settings("");
    Settings.SetValue(C.Id, C.Value, slUser);
    // Created after SetValue, so that the lines it holds come from the read.
    TLogCapture Log;
    EXPECT_EQ(ReadRangedSetting(Settings, C.Id), C.Read);
    std::string Logged;
    for (const std::string& Line : Log.Lines) Logged += Line + "\n";
    if (*C.Reason == '\0') {
      EXPECT_FALSE(Log.Contains("Warning")) << Logged;
      continue;
    }
    // The expected default is taken from Read, so the value returned and the value named in the
    // warning have to agree: a left width of "101" must return 0 and log the default "0".
    const std::string Warning = "Warning: setting " + Settings.GetKeyPath(C.Id) + " has the invalid value \"" +
                                C.Value + "\"; the built-in default \"" + IntToStr(C.Read) + "\" is used";
    EXPECT_TRUE(Log.Contains(Warning)) << Logged;
    // Only a value that is an integer but out of range gets the allowed limits after the warning;
    // for the NoInteger rows the longer text must be missing.
    EXPECT_EQ(Log.Contains(Warning + " " + C.Reason), C.Reason != NoInteger) << Logged;
  }
}

// Every built-in default lies within its range, so that falling back to it is always safe.
TEST(SettingRanges, EveryDefaultLiesWithinItsRange) {
  TQuorvelSettingsINIStorage Settings("");
  for (int32_t Number = 0; Number < QuorvelKeyValueIdCount; ++Number) {
    const auto Id = static_cast<TQuorvelKeyValueId>(Number);
    const std::optional<TSettingRange> Range = SettingRange(Id);
    if (!Range) continue;
    SCOPED_TRACE(QuorvelKeyValueIdName(Id));
    int64_t Default = 0;
    // Only the defaults layer is read, and the fallback "" is no integer, so a ranged id without a
    // default fails here. ASSERT ends the test at the first such id, while the two bounds below
    // let the loop go on.
    ASSERT_TRUE(TryStrToInt64(Settings.GetValue(Id, slDefaults, ""), Default));
    EXPECT_GE(Default, Range->Low);
    EXPECT_LE(Default, Range->High);
  }
}

}  // namespace
