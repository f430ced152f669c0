// The pages of the user guide that the program opens by a context number: the setup prompt
// of manual scoring sends the user to the guide's section "Install".
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace quorvel {

// The context of the guide's "Install" section, which the setup prompt names.
inline constexpr uint32_t cHelpContextInstall = 300;

// Each context number with its page of the help folder.
std::map<uint32_t, std::string> HelpContextPages();

}  // namespace quorvel
