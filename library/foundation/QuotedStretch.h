// The bounded quote of outside input in messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

// What a message quotes of a text that came from outside (an expression, a layout's
// combination or filter, a pattern, a file name): the whole of a short text, else the stretch
// of up to Around bytes on either side of Pos, "..." standing for what is left out, so that no
// message grows with its input. A UTF-8 character is never cut.
inline constexpr size_t QuotedAroundBytes = 30;
std::string QuotedStretch(std::string_view Text, size_t Pos, size_t Around = QuotedAroundBytes);

}  // namespace quorvel
