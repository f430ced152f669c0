// The user guide as the build ships it beside the program: its keyboard page lists every
// shortcut of the menu and the screen's keys, and its pages link only to pages that exist.
#include "viewer/shell/help/KeyTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/Exceptions.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/shell/main/MainCommands.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// The help folder beside the program (the tests lie in the program's folder).
fs::path HelpFolder() { return fs::path(GetExeFolder()) / "help"; }

std::string ReadText(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

// The table row of the page whose keys cell is Keys; empty when there is none.
std::string RowOf(const std::string& Page, const std::string& Keys) {
  const size_t At = Page.find("<tr><td><kbd>" + Keys + "</kbd></td>");
  if (At == std::string::npos) return {};
  return Page.substr(At, Page.find("</tr>", At) - At);
}

std::string Plain(const char* Caption) {
  std::string Text;
  for (const char* C = Caption; *C != 0; ++C)
    if (*C != '&') Text += *C;
  return Text;
}

TEST(KeyTable, TheShippedKeyboardPageListsEveryShortcutOfTheMenu) {
  const std::string Page = ReadText(HelpFolder() / "keys.html");
  ASSERT_FALSE(Page.empty()) << "the build writes " << (HelpFolder() / "keys.html");
  EXPECT_EQ(Page.find("<!-- KEY TABLE -->"), std::string::npos);
  int Shortcuts = 0;
  for (const TMainCommand& C : MainCommands()) {
    if (C.IsSubMenu || *C.ShortCut == 0) continue;
    SCOPED_TRACE(C.Name);
    ++Shortcuts;
    const std::string Row = RowOf(Page, C.ShortCut);
    ASSERT_FALSE(Row.empty()) << C.ShortCut << " is missing";
    EXPECT_NE(Row.find(Plain(C.Caption)), std::string::npos) << Row;
    EXPECT_NE(Row.find("<td>Menu</td>"), std::string::npos) << Row;
  }
  EXPECT_GT(Shortcuts, 0);
}

TEST(KeyTable, TheScreensKeysActOnTheActiveWindow) {
  const std::string Page = ReadText(HelpFolder() / "keys.html");
  const struct {
    const char* Keys;
    const char* Action;
  } Cases[] = {
      {"Left", "1 page back"},
      {"Shift+Right", "10 pages forward"},
      {"Home", "First page of the active time window"},
      {"Ctrl+PgDn", "Move the active time window down"},
      {"Up", "Activate the row above"},
      {"Ctrl+Down", "Move the active row down"},
      {"Ctrl+F10", "Set the start and duration of the active time window"},
      {"Esc", "Stop drawing the pages"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Keys);
    const std::string Row =
        std::string("<tr><td><kbd>") + C.Keys + "</kbd></td><td>" + C.Action + "</td><td>Screen</td>";
    EXPECT_NE(Page.find(Row), std::string::npos) << Row;
  }
  // A key the screen passes on has no row.
  EXPECT_TRUE(RowOf(Page, "Alt+Left").empty());
}

TEST(KeyTable, APageWithoutItsMarkerIsRefusedAndTextsAreEscaped) {
  EXPECT_THROW(FillKeyTablePage("<table></table>", {}), EQuorvel);
  EXPECT_EQ(FillKeyTablePage("<table><!-- KEY TABLE --></table>", {{"Ctrl+<", "A & B", "Menu"}}),
            "<table><tr><td><kbd>Ctrl+&lt;</kbd></td><td>A &amp; B</td><td>Menu</td></tr>\n</table>");
}

TEST(KeyTable, EveryPageOfTheGuideLinksOnlyToPagesThatExist) {
  ASSERT_TRUE(fs::is_regular_file(HelpFolder() / "index.html"));
  ASSERT_TRUE(fs::is_regular_file(HelpFolder() / "contact.html"));
  int Pages = 0;
  for (const fs::directory_entry& Entry : fs::directory_iterator(HelpFolder())) {
    if (Entry.path().extension() != ".html") continue;
    SCOPED_TRACE(Entry.path().filename().string());
    ++Pages;
    const std::string Text = ReadText(Entry.path());
    const std::string Href = "href=\"";
    for (size_t At = Text.find(Href); At != std::string::npos; At = Text.find(Href, At + 1)) {
      const size_t From = At + Href.size();
      const std::string Target = Text.substr(From, Text.find('"', From) - From);
      // Pages and the style sheet of the folder; no address leaves it.
      EXPECT_EQ(Target.find_first_of(":/"), std::string::npos) << Target;
      EXPECT_TRUE(fs::is_regular_file(HelpFolder() / Target)) << Target;
    }
  }
  EXPECT_GE(Pages, 9);
}

}  // namespace
}  // namespace quorvel
