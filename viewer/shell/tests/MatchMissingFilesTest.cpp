/*
 * Checks how MatchMissingFiles finds new places for the recordings a layout names but that are no
 * longer where it says. The choosing of the first file, the grid dialog and the panel locking are
 * callbacks in a TMatchFilesContext, so each test answers them itself and no user is needed. The
 * first test goes through a chosen file, the second through the grid, and the third through
 * recordings that are already open. Windows released during a call go only when deferred deletes
 * are run, so the tests do that before they look at what is left.
 */
#include "viewer/shell/MatchMissingFiles.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "foundation/Prompter.h"
#include "foundation/gui/forms/FrmWait.h"
#include "viewer/shell/FrmMatchFirstFile.h"

using namespace quorvel;
using quorvel::test::TTree;

namespace {

// The wait window that is showing, if any.
TFrmWait* ShownWaitWindow() {
  for (QWidget* Window : QApplication::topLevelWidgets()) {
    auto* Wait = qobject_cast<TFrmWait*>(Window);
    if (Wait != nullptr && Wait->isVisible()) return Wait;
  }
  return nullptr;
}

// Without an event loop running, deleteLater has no effect until its posted event is delivered;
// this delivers those events for every object at once.
void DeleteReleasedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The layout names two files under data/a that are never created, while files of the same names
// exist under media/b.
struct TMovedNights {
  TTree Tree;
  TDynStringArray Layout;
  TMovedNights() {
    Tree.File("media/b/rec01.edf");
    Tree.File("media/b/rec02.edf");
    Layout = {Tree / "data/a/rec01.edf", Tree / "data/a/rec02.edf"};
  }
};

}  // namespace

TEST(MatchMissingFilesTest, TheFirstFileChosenFindsTheOthersBehindTheWaitWindow) {
  TMovedNights Nights;
  QWidget Main;
  Main.show();
  std::vector<bool> Locks;
  std::string Asked;
  TMatchFilesContext Context;
  Context.Owner = &Main;
  Context.LockPanels = [&Locks](bool Locked) { Locks.push_back(Locked); };
  // The grid must not appear when the first file leads to the second, so showing it throws.
  Context.ShowModal = [](TFrmMatchFileName&) -> int32_t { throw EProgram("the grid is not needed"); };
  Context.ChooseFirstFile = [&](const std::string& Expected, std::string& Chosen) {
    Asked = Expected;
    const TFrmWait* Wait = ShownWaitWindow();
    EXPECT_NE(Wait, nullptr);
    if (Wait != nullptr) {
      EXPECT_EQ(Wait->Message(),
                "Trying to automatically match files.\r\nThis can take a long time if the directories contain a lot "
                "of files.");
      EXPECT_FALSE(Wait->BtnCancel->isVisible());
    }
    EXPECT_FALSE(Main.isEnabled());
    // Only the lock has been reported so far; the matching unlock is expected once the call has
    // returned.
    EXPECT_EQ(Locks, std::vector<bool>{true});
    Chosen = Nights.Tree / "media/b/rec01.edf";
    return MatchFileChosen;
  };
  TDynStringArray Chosen;
  EXPECT_TRUE(MatchMissingFiles("/layouts/night.xml", Nights.Layout, nullptr, Chosen, Context));
  EXPECT_EQ(Asked, Nights.Layout[0]);
  EXPECT_EQ(Chosen, (TDynStringArray{Nights.Tree / "media/b/rec01.edf", Nights.Tree / "media/b/rec02.edf"}));
  EXPECT_EQ(Locks, (std::vector<bool>{true, false}));
  DeleteReleasedWindows();
  EXPECT_EQ(ShownWaitWindow(), nullptr);
  EXPECT_TRUE(Main.isEnabled());
}

TEST(MatchMissingFilesTest, NoMatchShowsTheGridWithEveryRowUnmatched) {
  struct TCase {
    int32_t Answer;
    bool Success;
  };
  for (const TCase& Case : {TCase{mrCancel, false}, TCase{mrOk, true}}) {
    SCOPED_TRACE(Case.Answer);
    TMovedNights Nights;
    QWidget Main;
    Main.show();
    TMatchFilesContext Context;
    Context.Owner = &Main;
    Context.ChooseFirstFile = [](const std::string&, std::string&) { return MatchFileNoMatch; };
    bool Shown = false;
    Context.ShowModal = [&](TFrmMatchFileName& Dialog) {
      Shown = true;
      EXPECT_TRUE(Dialog.isEnabled());
      EXPECT_EQ(Dialog.RowCount(), 3);
      // Row 0 is not a file's row, so two files make three rows.
      for (int32_t Row = 1; Row <= 2; ++Row) {
        EXPECT_EQ(Dialog.Cell(1, Row), "rec0" + std::to_string(Row) + ".edf");
        EXPECT_EQ(Dialog.Cell(3, Row), "");
        EXPECT_EQ(Dialog.Cell(4, Row), "");
      }
      return Case.Answer;
    };
    TDynStringArray Chosen;
    EXPECT_EQ(MatchMissingFiles("night.xml", Nights.Layout, nullptr, Chosen, Context), Case.Success);
    EXPECT_TRUE(Shown);
    // OK without any match still counts as success and gives one empty name per layout file;
    // Cancel leaves the list empty.
    EXPECT_EQ(Chosen, (Case.Success ? TDynStringArray{"", ""} : TDynStringArray{}));
    DeleteReleasedWindows();
  }
}

TEST(MatchMissingFilesTest, OpenRecordingsAreProposedWithoutAsking) {
  TMovedNights Nights;
  TMatchFilesContext Context;
  Context.ChooseFirstFile = [](const std::string&, std::string&) -> int32_t { throw EProgram("not asked"); };
  TDynStringArray Chosen = {"/ignored/while/files/are/open.edf"};
  // The open files are listed in the reverse of the layout's order, yet the result must follow the
  // layout and replace what Chosen held.
  const TDynStringArray Open = {Nights.Tree / "media/b/rec02.edf", Nights.Tree / "media/b/rec01.edf"};
  EXPECT_TRUE(MatchMissingFiles("night.xml", Nights.Layout, &Open, Chosen, Context));
  EXPECT_EQ(Chosen, (TDynStringArray{Nights.Tree / "media/b/rec01.edf", Nights.Tree / "media/b/rec02.edf"}));
  DeleteReleasedWindows();
}
