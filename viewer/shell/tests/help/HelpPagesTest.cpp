// The pages that the program opens by name or by number are shipped in the guide beside the
// program, under the headings that its messages name.
#include "viewer/shell/help/HelpPages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "foundation/settings/QuorvelSettingsINIStorage.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

fs::path GuideFolder() { return fs::path(GetExeFolder()) / "help"; }

std::string PageText(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

TEST(HelpPages, EveryPageTheProgramNamesIsShippedUnderItsHeading) {
  // The contents (F1), the contact page (Help menu) and the context pages, with the heading the
  // page must start with; the setup prompt says "See the help section Install".
  struct TCase {
    std::string Page;
    const char* Heading;
  };
  const std::map<uint32_t, std::string> Contexts = HelpContextPages();
  ASSERT_EQ(Contexts.count(cHelpContextInstall), 1u);
  const TCase Cases[] = {
      {"index.html", "<h1>Contents"},
      {"contact.html", "<h1>Contact"},
      {Contexts.at(cHelpContextInstall), "<h1>Install"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Page);
    const fs::path Path = GuideFolder() / C.Page;
    ASSERT_TRUE(fs::is_regular_file(Path));
    EXPECT_NE(PageText(Path).find(C.Heading), std::string::npos);
  }
  for (const auto& [Context, Page] : Contexts) {
    SCOPED_TRACE(Context);
    EXPECT_TRUE(fs::is_regular_file(GuideFolder() / Page)) << Page;
  }
}

}  // namespace
}  // namespace quorvel
