// Number texts of the filter settings (temporary: until the foundation's number
// formatter is available these few conversions live here).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel::filtertext {

// The general form with 18 significant digits (English settings).
std::string SettingValueText(long double V);
// The "%g" form: 15 significant digits, at least three exponent digits.
std::string DisplayValueText(long double V);
// Reads an English number text (optional sign, digits, ".", exponent).
bool TryReadSettingValue(std::string_view S, double& V);
std::string IntText(int64_t V);

}  // namespace quorvel::filtertext
