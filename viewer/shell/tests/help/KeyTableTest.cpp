// The user guide as the build ships it beside the program: its keyboard page lists every
// shortcut of the menu, the screen's keys and the keys of sleep scoring, and its pages link
// only to pages that exist.
#include "viewer/shell/help/KeyTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/Exceptions.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/shell/main/MainCommands.h"
#include "viewer/shell/scoring/ScoringKeys.h"
#include "viewer/shell/scoring/UserAnnotationList.h"
#include "viewer/shell/scoring/UserAnnotationResources.h"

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

// The table row of the page whose keys cell is Keys and whose place is Where; empty when there
// is none.
std::string RowOf(const std::string& Page, const std::string& Keys, const std::string& Where) {
  const std::string Start = "<tr><td><kbd>" + Keys + "</kbd></td>";
  for (size_t At = Page.find(Start); At != std::string::npos; At = Page.find(Start, At + 1)) {
    std::string Row = Page.substr(At, Page.find("</tr>", At) - At);
    if (Row.find("<td>" + Where + "</td>") != std::string::npos) return Row;
  }
  return {};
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

TEST(KeyTable, EveryKeyOfSleepScoringIsOnThePage) {
  const std::string Page = ReadText(HelpFolder() / "keys.html");
  EXPECT_EQ(Page.find("<!-- SCORING KEY TABLE -->"), std::string::npos);
  // The scoring screen's own keys.
  for (const auto& [Keys, Action] : {std::pair{"Del", "Delete the selected event or stage"},
                                     std::pair{"Ctrl+Home", "Go to the first unscored epoch"}}) {
    SCOPED_TRACE(Keys);
    EXPECT_NE(RowOf(Page, Keys, "Scoring").find(Action), std::string::npos);
  }
  // Every key of the built-in list of each scoring method, with the item the palette applies
  // for it (the first that has it), and the palette's action.
  for (const auto& [Method, Name] : {std::pair{0, "R&amp;K"}, std::pair{1, "AASM"}}) {
    TUserAnnotationList List;
    ASSERT_TRUE(
        List.LoadFromText(ualtProgramDefault, UserAnnotationResourceText(DefaultUserAnnotationsResource(Method))));
    int32_t Keys = 0;
    for (int32_t I = 0; I < List.Count(); ++I) {
      for (const std::string& Key : List.Items(I)->ShortCutParts()) {
        SCOPED_TRACE(std::string(Name) + " " + Key);
        ++Keys;
        const std::string Row = RowOf(Page, Key, "Scoring");
        ASSERT_FALSE(Row.empty()) << Key << " is missing";
        // The item's text alone when both methods apply the same, else with the method's name.
        const std::string Applied = List.Items(List.IndexOfShortcut(Key))->Text;
        EXPECT_TRUE(Row.find("<td>" + Applied + "</td>") != std::string::npos ||
                    Row.find(Applied + " (" + Name + ")") != std::string::npos)
            << Row;
      }
    }
    EXPECT_GT(Keys, 0);
  }
  EXPECT_NE(RowOf(Page, cDeltaPaletteAction.ShortCut, "Scoring").find(cDeltaPaletteAction.Text), std::string::npos);
  // Where the methods differ, the row names both.
  EXPECT_NE(RowOf(Page, "1", "Scoring").find("Sleep stage 1 (R&amp;K); Sleep stage N1 (AASM)"), std::string::npos);
  EXPECT_NE(RowOf(Page, "m", "Scoring").find("Movement Time (R&amp;K); Mixed apnea (AASM)"), std::string::npos);
}

TEST(KeyTable, APageWithoutItsMarkersIsRefusedAndTextsAreEscaped) {
  EXPECT_THROW(FillKeyTablePage("<table></table>", {}, {}), EQuorvel);
  EXPECT_THROW(FillKeyTablePage("<table><!-- KEY TABLE --></table>", {}, {}), EQuorvel);
  EXPECT_THROW(FillKeyTablePage("<table><!-- SCORING KEY TABLE --></table>", {}, {}), EQuorvel);
  EXPECT_EQ(FillKeyTablePage("<table><!-- KEY TABLE --></table><table><!-- SCORING KEY TABLE --></table>",
                             {{"Ctrl+<", "A & B", "Menu"}}, {{"?", "Sleep stage ?", "Scoring"}}),
            "<table><tr><td><kbd>Ctrl+&lt;</kbd></td><td>A &amp; B</td><td>Menu</td></tr>\n</table>"
            "<table><tr><td><kbd>?</kbd></td><td>Sleep stage ?</td><td>Scoring</td></tr>\n</table>");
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
      // Pages and the style sheet of the folder; no address leaves it. An anchor names an id of its page.
      EXPECT_EQ(Target.find_first_of(":/"), std::string::npos) << Target;
      const size_t Hash = Target.find('#');
      const std::string File = Target.substr(0, Hash);
      EXPECT_TRUE(fs::is_regular_file(HelpFolder() / File)) << Target;
      if (Hash != std::string::npos) {
        EXPECT_NE(ReadText(HelpFolder() / File).find("id=\"" + Target.substr(Hash + 1) + "\""), std::string::npos)
            << Target;
      }
    }
  }
  EXPECT_GE(Pages, 9);
}

}  // namespace
}  // namespace quorvel
