// The integers the options dialog lets the user choose for a setting, and the reading of
// such a setting where the program uses it. A settings file edited by hand may hold any
// text; a value that is no integer or lies outside what its option page allows is taken as
// the built-in default, and a warning naming the key goes to the application log. So a
// stray value cannot, say, make a scoring epoch last 68 years or hide the signal area.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/settings/QuorvelKeyValueId.h"
#include "foundation/settings/SettingsStorage.h"

namespace quorvel {

class TQuorvelSettingsINIStorage;

struct TSettingRange {
  int64_t Low;
  int64_t High;
};

// The highest values of a few ranges, which the option pages name too.
inline constexpr int64_t MaxAutoSaveMinutes = 120;
inline constexpr int64_t MaxEpochSeconds = 3600;
inline constexpr int64_t MaxSidePanelPercent = 100;
inline constexpr int64_t MaxSeparationSeconds = 86399999;  // 999 days 23:59:59

// The range of Id's option page; none for a setting that is not an integer chosen from a
// range (texts, flags, lists, the mouse-move options, whose bits the page shows only in
// part, the limb-movement threshold, which may be any number).
std::optional<TSettingRange> SettingRange(TQuorvelKeyValueId Id);

// The integer of Id read through Mask, when it lies within SettingRange(Id) (any integer of
// 32 bits for an id without a range). Otherwise the warning
//   Warning: setting <Section/Name> has the invalid value "<value>"; the built-in default "<default>" is used
// (followed by " (allowed: <low> to <high>)" for an integer outside the range) is logged and
// the built-in default is returned; when that is missing or outside the range too, the
// range's low end (0 without a range).
int64_t ReadRangedSetting(const TQuorvelSettingsINIStorage& Settings, TQuorvelKeyValueId Id,
                          TSettingsLayerMask Mask = slAll);

// The warning above for Value of Id, with the value Used in its place and an optional
// reason in brackets; for the readers of other kinds of settings.
void LogInvalidSetting(const TQuorvelSettingsINIStorage& Settings, TQuorvelKeyValueId Id, const std::string& Value,
                       const std::string& Used, const std::string& Reason = {});

}  // namespace quorvel
