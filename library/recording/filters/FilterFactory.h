// Making filters from their short names and from filter texts, and the table
// of the 27 filters (short name, class) in name-index order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "recording/filters/Filter.h"

namespace quorvel {

// The number of filter types.
inline constexpr int32_t FilterTypeCount = 27;

// The short name of name index Index (0 "LP" .. 26 "EDFFLOATANTILOG"); ERangeError outside 0..26.
std::string FilterShortName(int32_t Index);

// A new filter of the short name (case-insensitive, blanks around it ignored)
// with default settings, or none for an unknown name.
std::unique_ptr<TCustomFilter> CreateFilterByName(std::string_view Name);

// The name index of the filter's class (0..26), -1 for another class.
int32_t FilterNameIndex(const TCustomFilter& Filter);

// Reads a filter text: "NAME(v2/v3/.../string settings)" or a bare NAME. Gives
// none for a malformed text, an unknown name or a text with more values than
// the filter has settings. A value that is not a number in a numeric setting's
// place raises EFilter "String setting %d not supported" (the half-built filter
// is freed).
std::unique_ptr<TCustomFilter> CreateFilterFromString(std::string_view Text);

// The description of the filter with that short name, empty for an unknown name.
std::string FilterDescriptionOfName(std::string_view Name);

// The lowest sample frequency (Hz) at which the filter's own settings are valid: 0 when any
// positive frequency will do, -1 when none will (a setting that is invalid whatever the rate,
// such as a notch gain other than 1). Found by asking a copy of the filter at the rates where
// its validity can change: two and four times each setting and its inverse.
double LowestSampleFrequency(const TCustomFilter& Filter);

}  // namespace quorvel
