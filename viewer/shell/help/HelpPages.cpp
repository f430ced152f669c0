// The guide's context pages.
#include "viewer/shell/help/HelpPages.h"

namespace quorvel {

std::map<uint32_t, std::string> HelpContextPages() { return {{cHelpContextInstall, "install.html"}}; }

}  // namespace quorvel
