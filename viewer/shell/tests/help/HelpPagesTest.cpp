// The pages that the program opens by name or by number are shipped in the guide beside the
// program, under the headings that its messages name.
#include "viewer/shell/help/HelpPages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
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

// The navigation of a page: the text from "<nav>" to "</nav>"; empty when there is none.
std::string NavigationOf(const std::string& Text) {
  const size_t From = Text.find("<nav>");
  const size_t To = Text.find("</nav>");
  if (From == std::string::npos || To == std::string::npos || To < From) return {};
  return Text.substr(From, To - From);
}

TEST(HelpPages, EveryPageCarriesTheContentsNavigationWhichNamesEachPageOnce) {
  // A reader moves between pages by the navigation: the same on every page (the generated
  // keyboard page too), and each page in it once.
  const std::string Navigation = NavigationOf(PageText(GuideFolder() / "index.html"));
  ASSERT_FALSE(Navigation.empty());
  std::set<std::string> Linked;
  const std::string Href = "href=\"";
  for (size_t At = Navigation.find(Href); At != std::string::npos; At = Navigation.find(Href, At + 1)) {
    const size_t From = At + Href.size();
    const std::string Target = Navigation.substr(From, Navigation.find('"', From) - From);
    EXPECT_TRUE(Linked.insert(Target).second) << Target << " is listed twice";
  }
  int Pages = 0;
  for (const fs::directory_entry& Entry : fs::directory_iterator(GuideFolder())) {
    if (Entry.path().extension() != ".html") continue;
    ++Pages;
    const std::string Name = Entry.path().filename().string();
    SCOPED_TRACE(Name);
    EXPECT_EQ(NavigationOf(PageText(Entry.path())), Navigation);
    EXPECT_EQ(Linked.count(Name), 1u);
  }
  EXPECT_EQ(Pages, static_cast<int>(Linked.size()));
}

}  // namespace
}  // namespace quorvel
