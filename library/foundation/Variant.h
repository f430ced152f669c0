// A small tagged value (the platform's variant) for the few places that hand
// back a value whose kind depends on the text it came from.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "foundation/Exceptions.h"

namespace quorvel {

// A value conversion the variant cannot make.
QUORVEL_DECLARE_EXCEPTION(EVariantTypeCastError, Exception);

// Null (std::monostate), a Boolean, a 32- or 64-bit integer, a double or a text.
using TVariant = std::variant<std::monostate, bool, int32_t, int64_t, double, std::string>;

inline bool VarIsNull(const TVariant& V) { return std::holds_alternative<std::monostate>(V); }

// The text of a variant: "" for Null, "True"/"False", integers in decimal,
// doubles in the general format under the user's default settings.
std::string VarToStr(const TVariant& V);

}  // namespace quorvel
