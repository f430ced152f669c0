// The menu mirror of an MRU list, off screen: captions, clicks, other actions of the
// menu, update brackets and a menu that goes first.
#include "foundation/gui/controls/MenuMRUList.h"

#include <QMenu>

#include <gtest/gtest.h>

#include "foundation/ExceptionGuard.h"
#include "foundation/Exceptions.h"
#include "foundation/ManualMessagePump.h"
#include "foundation/Prompter.h"

namespace quorvel {
namespace {

// Checks how an MRU list mirrors its entries as actions of a menu that may also hold actions of
// its own. Captions reads the whole menu back in order, so a test sees misplaced or left-over
// actions as well as the expected ones. Entries go in through the list, clicks are made by
// triggering actions, and handlers record the click, alter captions or change the list. The later
// tests cover moving between menus and either object being destroyed before the other.
std::vector<std::string> Captions(const QMenu& Menu) {
  std::vector<std::string> Texts;
  for (QAction* Action : Menu.actions()) Texts.push_back(Action->text().toStdString());
  return Texts;
}

using TTexts = std::vector<std::string>;

TEST(MenuMRUList, EntriesAsMenuActions) {
  QMenu Menu;
  Menu.addAction("Open...");
  TMenuMRUList List;
  List.SetParentMenuItem(&Menu);
  std::string Clicked;
  List.OnMRUClick = [&](TObject* Sender, const std::string& Text) {
    EXPECT_EQ(Sender, static_cast<TObject*>(&List));
    Clicked = Text;
  };
  List.Add("/r/a&b.edf");
  List.Add("/r/c.edf");
  // The newest entry comes first, below the menu's own action. The ampersand is doubled because Qt
  // takes a single one in an action's text as a mnemonic mark; the click still reports the entry's
  // real text.
  EXPECT_EQ(Captions(Menu), (TTexts{"Open...", "/r/c.edf", "/r/a&&b.edf"}));
  Menu.actions().at(2)->trigger();
  EXPECT_EQ(Clicked, "/r/a&b.edf");

  // A caption emptied by the handler leaves its entry out; the others keep their index.
  List.OnGetMenuCaption = [](TObject*, std::string& Caption) {
    if (Caption == "/r/c.edf") Caption.clear();
  };
  List.RebuildMenu();
  EXPECT_EQ(Captions(Menu), (TTexts{"Open...", "/r/a&&b.edf"}));
  // Menu position 1 now stands for the list's second entry, since the first has no action. The
  // click has to go by the entry's index and not by its place in the menu.
  Menu.actions().at(1)->trigger();
  EXPECT_EQ(Clicked, "/r/a&b.edf");
  List.OnGetMenuCaption = nullptr;

  // A click whose handler changes the list rebuilds the menu under the clicked action.
  List.OnMRUClick = [&](TObject*, const std::string& Text) { List.Add(Text); };
  List.RebuildMenu();
  Menu.actions().at(2)->trigger();
  // Adding a text that is already in the list moves it to the front instead of storing it twice.
  EXPECT_EQ(List.Items(), (TTexts{"/r/a&b.edf", "/r/c.edf"}));
  EXPECT_EQ(Captions(Menu), (TTexts{"Open...", "/r/a&&b.edf", "/r/c.edf"}));

  int Cleared = 0;
  List.OnParentMenuCleared = [&](TObject*) { ++Cleared; };
  List.ClearMenu();
  EXPECT_EQ(Captions(Menu), TTexts{"Open..."});
  EXPECT_EQ(Cleared, 1);
}

TEST(MenuMRUList, AFailingClickHandlerStopsAtTheGuard) {
  std::vector<std::string> Log;
  SetGuardLogWriter([&Log](const std::string& Line) { Log.push_back(Line); });
  TManualMessagePump Pump;
  TScopedMessagePump Installed{Pump};
  TScriptedPrompter Script;
  TScopedPrompter Prompter{Script};
  Script.Answers = {mrOk};
  QMenu Menu;
  TMenuMRUList List;
  List.SetParentMenuItem(&Menu);
  List.Add("x");
  List.OnMRUClick = [](TObject*, const std::string&) { throw EProgram("cannot open"); };
  // Qt does not support exceptions passing through its signal delivery, so the handler's throw has
  // to end inside the list's own click method.
  Menu.actions().at(0)->trigger();
  Pump.ProcessMessages();
  // Taken out before the checks: a failing ASSERT_EQ returns at once and would leave the writer
  // with a reference to the dead Log.
  SetGuardLogWriter(nullptr);
  EXPECT_EQ(Log, std::vector<std::string>{"TMenuMRUList.MenuItemClick: Exception(EProgram): cannot open"});
  ASSERT_EQ(Script.Prompts.size(), 1u);
  EXPECT_EQ(Script.Prompts[0].Text, "cannot open.");
}

TEST(MenuMRUList, UpdatesAndMovingBetweenMenus) {
  QMenu First, Second;
  TMenuMRUList List;
  List.SetParentMenuItem(&First);
  List.BeginUpdate();
  List.BeginUpdate();
  List.Add("a");  // Changed rebuilds the menu even while updating
  EXPECT_EQ(Captions(First), TTexts{"a"});
  List.EndUpdate();
  List.EndUpdate();
  // Moving takes the entries out of the old menu and builds them in the new one without another
  // Add.
  List.SetParentMenuItem(&Second);
  EXPECT_TRUE(First.actions().isEmpty());
  EXPECT_EQ(Captions(Second), TTexts{"a"});
  List.SetParentMenuItem(nullptr);
  EXPECT_TRUE(Second.actions().isEmpty());
  // Without a parent menu Add changes only the list, and the menu it left earlier stays empty.
  List.Add("b");
  EXPECT_TRUE(Second.actions().isEmpty());
}

TEST(MenuMRUList, AMenuThatGoesFirstIsLetGo) {
  TMenuMRUList List;
  int Cleared = 0;
  List.OnParentMenuCleared = [&](TObject*) { ++Cleared; };
  {
    QMenu Menu;
    List.SetParentMenuItem(&Menu);
    List.Add("a");
    Cleared = 0;  // every rebuild clears the menu first
  }
  EXPECT_EQ(List.ParentMenuItem(), nullptr);
  // The menu's end counts as one clearing, and the list no longer points to it.
  EXPECT_EQ(Cleared, 1);
  // Would reach into a destroyed menu if the list had kept its pointer; the entry is simply
  // stored.
  List.Add("b");
  EXPECT_EQ(List.Count(), 2);
}

TEST(MenuMRUList, AListThatGoesFirstTakesItsActionsAlong) {
  QMenu Menu;
  Menu.addAction("kept");
  {
    TMenuMRUList List;
    List.SetParentMenuItem(&Menu);
    List.Add("a");
  }
  EXPECT_EQ(Captions(Menu), TTexts{"kept"});
}

}  // namespace
}  // namespace quorvel
