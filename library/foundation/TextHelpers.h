// The program's text tools for 8-bit texts: trimming, padding and character
// tests, cutting tokens off a text, scanning a text at a position (the building
// blocks of the date-time parser), command-line switches and CSV lines.
// Positions are 0-based byte indices.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// S without the blanks and control characters (codes 0..32) at both ends, at the
// start only, or at the end only.
std::string Trim(std::string_view S);
std::string TrimLeft(std::string_view S);
std::string TrimRight(std::string_view S);

}  // namespace quorvel
