// The ranges of the integer settings and their checked reading.
#include "foundation/settings/SettingRanges.h"

#include <cstdint>

#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/mru/MRUList.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"

namespace quorvel {

// Keeps the bounds of the integer settings and reads such a setting so that the caller gets a
// number within them. ReadRangedSetting looks up the range, takes the text found through the
// layers, and for a bad value turns to the built-in default, then to the low end of the range.
// Each rejection passes through LogInvalidSetting to the application log. The stored text is not
// corrected, so the same bad value is reported again at the next read.
std::optional<TSettingRange> SettingRange(TQuorvelKeyValueId Id) {
  switch (Id) {
    case kvAnalysisAutoSaveInterval: return TSettingRange{0, MaxAutoSaveMinutes};
    case kvSleepAnalysisEpochDuration: return TSettingRange{1, MaxEpochSeconds};
    case kvSleepAnalysisTimeWindowSidePanelWidthLeft:
    case kvSleepAnalysisTimeWindowSidePanelWidthRight:
    case kvTimeWindowSidePanelWidthLeft:
    case kvTimeWindowSidePanelWidthRight: return TSettingRange{0, MaxSidePanelPercent};
    case kvAnnotationFontSize: return TSettingRange{0, 200};
    case kvAnnotationTransparency: return TSettingRange{0, 100};
    case kvSequentialFileSearchMinCharacters:
    case kvVideoFileSearchMinCharacters: return TSettingRange{0, 255};
    case kvSequentialFileSearchMaxSeparation: return TSettingRange{0, MaxSeparationSeconds};
    case kvHistoryNrApplyTemplate:
    case kvHistoryNrOpenFile:
    case kvHistoryNrOpenTemplate: return TSettingRange{0, TCustomMRUList::MaxHistoryLimit};
    // -1 keeps every layout file.
    case kvMaxNrUserLayoutFilesToKeep: return TSettingRange{-1, 100000};
    case kvAutomaticSaO2AnalysisValidMin:
    case kvAutomaticSaO2AnalysisValidMax:
    case kvAutomaticSaO2AnalysisThreshold: return TSettingRange{0, 100};
    case kvAutomaticSaO2AnalysisDurationMin: return TSettingRange{0, 600};
    default: return std::nullopt;
  }
}

// Only reports: the caller has already chosen the replacement and passes its text as Used.
void LogInvalidSetting(const TQuorvelSettingsINIStorage& Settings, TQuorvelKeyValueId Id, const std::string& Value,
                       const std::string& Used, const std::string& Reason) {
  ApplicationLog().LogMessage("Warning: setting " + Settings.GetKeyPath(Id) + " has the invalid value \"" + Value +
                                  "\"; the built-in default \"" + Used + "\" is used" +
                                  (Reason.empty() ? std::string() : " (" + Reason + ")"),
                              lcAlways);
}

// With an epoch duration of "4000" the range is 1 to 3600, so the number parses but is refused,
// the default is returned and the warning ends in "(allowed: 1 to 3600)".
int64_t ReadRangedSetting(const TQuorvelSettingsINIStorage& Settings, TQuorvelKeyValueId Id, TSettingsLayerMask Mask) {
  const std::optional<TSettingRange> Range = SettingRange(Id);
  // Without a range the 32-bit limits still apply, so a caller may narrow the result to int32_t.
  const TSettingRange Allowed = Range.value_or(TSettingRange{INT32_MIN, INT32_MAX});
  const auto Within = [&Allowed](int64_t V) { return V >= Allowed.Low && V <= Allowed.High; };
  const std::string Value = Settings.GetValue(Id, Mask, "");
  int64_t Result = 0;
  const bool IsInteger = TryStrToInt64(Trim(Value), Result);
  if (IsInteger && Within(Result)) return Result;
  // Read from the defaults layer whatever Mask says, since the replacement must not come from the
  // layer that held the bad value.
  const std::string Default = Settings.GetValue(Id, slDefaults, "");
  int64_t Used = 0;
  if (!TryStrToInt64(Trim(Default), Used) || !Within(Used)) Used = Range ? Range->Low : 0;
  // Only a value outside a page's range says which values are allowed.
  LogInvalidSetting(Settings, Id, Value, IntToStr(Used),
                    IsInteger && Range ? "allowed: " + IntToStr(Range->Low) + " to " + IntToStr(Range->High) : "");
  return Used;
}

}  // namespace quorvel
