// The container's user interface: the popup menus as the user sees them, commands and
// their steps, keys through Qt, the page-button repeat by ticks, the wheel over a row, mouse
// dispatch and the edit dialogs.
#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sstream>

#include "container/ContainerTestSupport.h"
#include "foundation/Prompter.h"
#include "viewer/display/controls/MenuItemTags.h"
#include "viewer/display/dialogs/FormEditScreenTime.h"
#include "viewer/display/dialogs/FrmEditPhysiCalib.h"

namespace quorvel::test {
namespace {

// "Caption/tag" per item, "-" for a separator, "[...]" around a submenu, "(off)" when
// disabled.
std::string Describe(const QMenu& Menu) {
  // The text is built by calling itself for submenus, so one string holds the whole tree and a
  // test can compare order, tags and disabled state at once.
  std::ostringstream Out;
  bool First = true;
  for (const QAction* Item : Menu.actions()) {
    if (!First) Out << " | ";
    First = false;
    // A separator leaves the loop early, so it appears as a bare "-" with no tag and no "(off)".
    if (Item->isSeparator()) {
      Out << "-";
      continue;
    }
    // The item's text keeps its tab and shortcut, which is why expected strings read like "First
    // Page\tHome/-1001".
    Out << Item->text().toStdString() << "/" << MenuItemTag(Item);
    if (!Item->isEnabled()) Out << "(off)";
    // A disabled item's submenu is still listed, and each inner item shows its own state rather
    // than its parent's.
    if (Item->menu() != nullptr) Out << " [" << Describe(*Item->menu()) << "]";
  }
  return Out.str();
}

// The menu a right click on Area of Panel shows.
std::string PopupOf(THostedContainer& H, TQVCustomPanel* Panel, TPanelArea Area) {
  // This value remains when the container shows no menu at all; a menu shown without items would
  // give an empty string instead.
  std::string Shown = "(none)";
  H->OnPopup = [&](QMenu& Menu) { Shown = Describe(Menu); };
  H->ShowPopupMenu(Panel, Area, QPoint(10, 10));
  // The hook refers to the local string, so it must be taken off before this function returns.
  H->OnPopup = nullptr;
  return Shown;
}

// Three windows cover the first, middle and last position: the first cannot move up, the last
// cannot move down, the middle can do both. Only the middle one gets a row, so only its menu
// offers the removal of panes.
TEST(PanelContainerGUI, PopupMenusAsShown) {
  THostedContainer H;
  H.Windows(3);
  H.Rows(1, {"EEG"});
  TQVCustomFilePanel* File = H->GetFilePanel(1);
  EXPECT_EQ(PopupOf(H, File, acStartTimeText),
            "First Page\tHome/-1001 | Last Page\tEnd/-1002 | - | Go Forward.../0 [Page Forward\tRight/-1004 | 10 Pages "
            "Forward\tShift+Right/-1006] | Go Backward.../0 [Page Back\tLeft/-1003 | 10 Pages Back\tShift+Left/-1005] "
            "| - | User Defined...\tCtrl+F10/-1000");
  // A positive tag is the page length in seconds itself, so "Duration 1 second" carries 1; the
  // named commands have negative tags.
  EXPECT_EQ(PopupOf(H, File, acEndTimeText),
            "Duration 1 second/1 | - | Whole recording/-1100 | User Defined...\tCtrl+F10/-1000");
  EXPECT_EQ(PopupOf(H, H->GetCalibrationPanel(1), acRowLabel),
            "Set Label.../-2003 | Set Calibration.../-2004 | - | Remove Pane/-2005");
  EXPECT_EQ(PopupOf(H, File, acSignalArea), "(none)");
  // Below the rows: disabled top items are not shown at all.
  EXPECT_EQ(PopupOf(H, H->GetCalibrationPanel(1), acBelowRows),
            "Remove Pane(s).../-2006 | Remove All Panes/-2008 | - | Remove timewindow/-2009 | Remove all "
            "timewindows/-2010 | Move timewindow up\tCtrl+PgUp/-2011 | Move timewindow down\tCtrl+PgDn/-2012");
  // The items that need rows are gone, but the separator that followed them stays, so the menu
  // starts with "-".
  EXPECT_EQ(PopupOf(H, H->GetCalibrationPanel(0), acBelowRows),
            "- | Remove timewindow/-2009 | Remove all timewindows/-2010 | Move timewindow down\tCtrl+PgDn/-2012");
  EXPECT_EQ(PopupOf(H, H->GetCalibrationPanel(2), acBelowRows),
            "- | Remove timewindow/-2009 | Remove all timewindows/-2010 | Move timewindow up\tCtrl+PgUp/-2011");
  // The event belongs to a menu only while that menu is up; none may be left behind after the last
  // popup.
  EXPECT_EQ(H->PopupEvent(), nullptr);
}

// A subclass whose menus carry an item tagged -1 with a submenu.
class TMarkedMenuContainer : public TTestContainer {
 public:
  // The base menu is built first because the positions in the table below count from its finished
  // items.
  std::unique_ptr<QMenu> BuildPopupMenu(TQVCustomPanel* Panel, TPanelArea Area, TUserEventInfo& Info) override {
    std::unique_ptr<QMenu> Menu = TTestContainer::BuildPopupMenu(Panel, Area, Info);
    static const TQVPopupMenuItem Sub[] = {{"Inner", -1, 0, ""}, {"Free", 7, 1, ""}};
    // The third value is a position: 0 inserts at the front, a negative one deletes. "Set
    // Calibration..." stood at 1 in the base menu and moves to 2 once "Marked" is in, so the order
    // of these two entries matters.
    static const TQVPopupMenuItem Items[] = {{"Marked", -1, 0, "", Sub, 1}, {"", 0, -2, ""}};
    AddMenuItems(Menu.get(), Items, nullptr);
    return Menu;
  }
};

// The tag -1 disables an item at whatever depth it stands. "Free" has a tag of its own and stays
// enabled, although the item that opens its submenu is off.
TEST(PanelContainerGUI, MarkedItemsAreDisabledAllTheWayDown) {
  auto Host = std::make_unique<QWidget>();
  auto* C = new TMarkedMenuContainer;
  C->SetParent(Host.get());
  std::string Shown;
  C->OnPopup = [&](QMenu& Menu) { Shown = Describe(Menu); };
  C->ShowPopupMenu(C->GetCalibrationPanel(0), acRowLabel, QPoint(0, 0));
  // "Marked" went in at 0; "-2" then deleted "Set Calibration..." (now at index 2).
  EXPECT_EQ(Shown, "Marked/-1(off) [Inner/-1(off) | Free/7] | Set Label.../-2003 | - | Remove Pane/-2005");
}

// The item is triggered from inside the popup hook, since the menu and its event exist only for
// that time. Two windows are used so that removing one leaves a real window, not a replacement.
TEST(PanelContainerGUI, ChoosingAMenuItemRunsItsCommandWithTheMenusEvent) {
  THostedContainer H;
  H.Windows(2);
  H->OnPopup = [&](QMenu& Menu) {
    // A failure here leaves only the lambda; the checks after ShowPopupMenu still run.
    ASSERT_NE(H->PopupEvent(), nullptr);
    EXPECT_EQ(H->PopupEvent()->TimeWindowIndex, 1);
    FindMenuItemByTag(&Menu, cmRemoveTimeWindow)->trigger();
  };
  H->ShowPopupMenu(H->GetCalibrationPanel(1), acBelowRows, QPoint(5, 5));
  EXPECT_EQ(H->GetTimeWindowCount(), 1);
  EXPECT_EQ(H->Commands, std::vector<int32_t>{cmRemoveTimeWindow});
  EXPECT_EQ(H.Steps(), std::vector<std::string>{"Remove timewindow"});
  EXPECT_EQ(H->PopupEvent(), nullptr);
}

// The container is never left without a window. Whether the only window or all three are removed,
// a new one takes index 0 and becomes active, and its creation adds no undo step of its own.
TEST(PanelContainerGUI, RemovingTheLastWindowsLeavesOneNewWindowAndOneStep) {
  struct TCase {
    int32_t Windows, Command;
    const char* Step;
  };
  const TCase Cases[] = {
      {1, cmRemoveTimeWindow, "Remove timewindow"},
      {3, cmRemoveAllTimeWindows, "Remove all timewindows"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Step);
    // A new container for each case keeps the step list free of earlier commands.
    THostedContainer H;
    H.Windows(C.Windows);
    H->ExecuteCommand(H->GetCalibrationPanel(0), acBelowRows, C.Command);
    EXPECT_EQ(H->GetTimeWindowCount(), 1);
    EXPECT_EQ(H->ActiveTimeWindow(), 0);
    EXPECT_EQ(H.Steps(), std::vector<std::string>{C.Step});
  }
}

// The recording runs from 22 h to 30 h and the page starts at 23 h with 30 s. Ten pages back is 10
// * 30 = 300 s earlier, the last page starts 30 s before the end, and command 5 keeps the start
// but sets the length to 5 s.
TEST(PanelContainerGUI, NavigationCommands) {
  struct TCase {
    int32_t Command;
    long double Start, Length;
    const char* Step;
  };
  const TCase Cases[] = {
      {cmPageForward, 23 * 3600 + 30, 30, "Page forward*"}, {cmPageBack10, 23 * 3600 - 300, 30, "10 pages backward*"},
      {cmLastPage, 30 * 3600 - 30, 30, "Goto last page*"},  {cmWholeRecording, 22 * 3600, 8 * 3600, "Whole recording*"},
      {5, 23 * 3600, 5, "Active TimeWindow duration 5*"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Step);
    THostedContainer H;
    H.OpenRecording(23 * 3600, 30);
    H->ExecuteCommand(H->GetFilePanel(0), acEndTimeText, C.Command);
    const TQVCustomFilePanel* P = H->GetFilePanel(0);
    EXPECT_EQ(Sec(P->PageStart()), C.Start);
    EXPECT_EQ(Sec(P->PageEnd()) - Sec(P->PageStart()), C.Length);
    EXPECT_EQ(H.Steps(), std::vector<std::string>{C.Step});
  }
}

TEST(PanelContainerGUI, KeysThroughQt) {
  THostedContainer H;
  H.Windows(3);
  H.OpenRecording(23 * 3600, 30);
  H.Rows(1, {"A", "B"});
  H->SetActiveTimeWindow(0);
  H->setFocus();
  // The panel is held by pointer, not by index, so that the test can tell a moved window from a
  // mere change of the active one.
  TQVCustomFilePanel* First = H->GetFilePanel(0);

  QTest::keyClick(H.C, Qt::Key_PageDown);
  EXPECT_EQ(H->ActiveTimeWindow(), 1);
  // Down selects the next row of the active window, here from "A" to "B"; window 1 is the one that
  // has rows.
  QTest::keyClick(H.C, Qt::Key_Down);
  EXPECT_EQ(H->GetActiveSignalIndex(), 1);
  QTest::keyClick(H.C, Qt::Key_PageUp);
  EXPECT_EQ(H->ActiveTimeWindow(), 0);
  // The keypad flag does not spoil "exactly Ctrl".
  QTest::keyClick(H.C, Qt::Key_PageDown, Qt::ControlModifier | Qt::KeypadModifier);
  // The window itself moved from index 0 to 1, and the active index went with it, so the paging
  // keys below still act on the same page.
  EXPECT_EQ(H->GetFilePanel(1), First);
  EXPECT_EQ(H->ActiveTimeWindow(), 1);
  // An extra Shift is a different key combination, so the window stays where it is.
  QTest::keyClick(H.C, Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(H->GetFilePanel(1), First);
  QTest::keyClick(H.C, Qt::Key_Right);
  EXPECT_EQ(Sec(First->PageStart()), 23 * 3600 + 30);
  // Shift makes it ten pages: from 23 h + 30 s back 300 s gives 23 h - 270 s.
  QTest::keyClick(H.C, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(Sec(First->PageStart()), 23 * 3600 - 270);
  QTest::keyClick(H.C, Qt::Key_Home);
  EXPECT_EQ(Sec(First->PageStart()), 22 * 3600);
  // Changing the active window or row leaves no step, and neither does the ignored Ctrl+Shift key;
  // only the move and the three page changes count.
  EXPECT_EQ(H.Steps(), (std::vector<std::string>{"Move TimeWindow down", "Page forward*", "10 pages backward*",
                                                 "Goto first page*"}));

  // While a page loads only Esc counts: it stops the load.
  First->BeginBusy();
  QTest::keyClick(H.C, Qt::Key_Right);
  EXPECT_EQ(Sec(First->PageStart()), 22 * 3600);
  EXPECT_FALSE(First->GetAbortRequested());
  QTest::keyClick(H.C, Qt::Key_Escape);
  EXPECT_TRUE(First->GetAbortRequested());
  First->EndBusy();
}

TEST(PanelContainerGUI, CtrlF10OpensTheWindowTimesDialog) {
  THostedContainer H;
  H.OpenRecording(23 * 3600, 30);
  H->setFocus();
  // Starting unlocked shows that the lock seen inside the dialog is set for the dialog and taken
  // back afterwards.
  H->SetInteractionLocked(false);
  bool Locked = false;
  H->OnDialog = [&](QDialog& Dialog) {
    Locked = H->InteractionLocked();
    // The cast to a reference throws if another dialog is opened, so the test cannot pass on the
    // wrong one.
    auto& Form = dynamic_cast<TFormEditScreenTime&>(Dialog);
    EXPECT_FALSE(Form.StartLocked());
    EXPECT_EQ(Sec(Form.StartTime()), 23 * 3600);
    Form.SetStartTime(At(24 * 3600));
    Form.SetEndTime(At(24 * 3600 + 60));
    Form.BtnOkClick();
    // The hook stands in for the modal loop: it fills in the form, presses OK and hands back the
    // form's own result.
    return Form.result();
  };
  QTest::keyClick(H.C, Qt::Key_F10, Qt::ControlModifier);
  EXPECT_TRUE(Locked);
  EXPECT_FALSE(H->InteractionLocked());
  EXPECT_EQ(Sec(H->GetFilePanel(0)->PageStart()), 24 * 3600);
  EXPECT_EQ(Sec(H->GetFilePanel(0)->PageEnd()), 24 * 3600 + 60);
  EXPECT_EQ(H.Steps(), std::vector<std::string>{"User defined window times*"});
}

// The repeat is driven by calling the tick directly, so the test checks the timer's intervals
// without waiting for them.
TEST(PanelContainerGUI, AHeldPageButtonRepeatsWhileTheMouseStaysOnIt) {
  THostedContainer H;
  H.OpenRecording(23 * 3600, 30);
  TQVCustomFilePanel* P = H->GetFilePanel(0);
  P->Repaint();
  const TRect& Button = P->PageForwardRect();
  // The button's rectangle is read after a repaint, and an empty one would make the centre
  // computed below meaningless.
  ASSERT_LE(Button.Left, Button.Right);
  const int32_t X = (Button.Left + Button.Right) / 2, Y = (Button.Top + Button.Bottom) / 2;
  // The repeat goes on only while the pointer is on the button, so the panel has to know its area
  // before the press.
  P->MouseMove(0, X, Y);
  ASSERT_EQ(P->CurrentArea(), acPageForward);
  bool LeftDown = true;
  // The hook replaces the real mouse button state, which a test cannot hold down.
  H->LeftButtonDown = [&] { return LeftDown; };
  // Counts whole pages from the starting position: a page start of 23 h + 90 s gives 90 / 30 = 3.
  auto Pages = [&] { return static_cast<int32_t>((Sec(P->PageStart()) - 23 * 3600) / 30); };

  H->PanelMouseDown(P, TMouseButton::mbLeft, ssLeft, acPageForward, X, Y);
  EXPECT_EQ(Pages(), 1);  // at once
  EXPECT_EQ(H->RepeatTimer()->interval(), 500);
  // The first tick turns no page; it only changes the wait of 500 ms into the repeat interval of
  // 20 ms. Each later tick turns one page, so two more lead from 1 to 3.
  H->RepeatTimerTick();  // 500 ms: nothing yet
  EXPECT_EQ(Pages(), 1);
  EXPECT_EQ(H->RepeatTimer()->interval(), 20);
  EXPECT_TRUE(H->RepeatTimer()->isActive());
  H->RepeatTimerTick();  // 520 ms
  H->RepeatTimerTick();  // 540 ms
  EXPECT_EQ(Pages(), 3);
  // Off the button the repeat ends for good.
  P->MouseMove(0, X, P->height() / 3);
  H->RepeatTimerTick();
  EXPECT_EQ(Pages(), 3);
  EXPECT_FALSE(H->RepeatTimer()->isActive());
  // A release ends it as well, and the button no longer down stops the timer.
  P->MouseMove(0, X, Y);
  H->PanelMouseDown(P, TMouseButton::mbLeft, ssLeft, acPageForward, X, Y);
  H->PanelMouseUp(P, TMouseButton::mbLeft, 0, acPageForward, X, Y);
  EXPECT_FALSE(H->RepeatTimer()->isActive());
  EXPECT_EQ(H->RepeatArea(), acNone);
  // This time no release is reported; the next tick must notice by itself that the button is up.
  H->PanelMouseDown(P, TMouseButton::mbLeft, ssLeft, acPageForward, X, Y);
  LeftDown = false;
  H->RepeatTimerTick();
  EXPECT_FALSE(H->RepeatTimer()->isActive());
}

// Each Ctrl turn raises the step by one up to 10: the first nine turns give 2 to 10, the next two
// stay at 10, and a turn without Ctrl sets it back to 1.
TEST(PanelContainerGUI, CtrlWheelOverARowAccelerates) {
  THostedContainer H;
  H.Rows(0, {"EEG"}, 100);
  TQVCustomSignalCalibrationPanel* P = H->GetCalibrationPanel(0);
  TQVCustomCalibration* Row = P->GetCalibration(0);
  Row->SetRange(100, -100);
  const TRect R = Row->RowRect();
  // The row under the pointer is set by a mouse move, and the wheel events below then use the same
  // spot in global coordinates.
  P->MouseMove(0, 20, (R.Top + R.Bottom) / 2);
  ASSERT_EQ(P->HoverRowIndex(), 0);
  const QPoint Over = P->mapToGlobal(QPoint(20, (R.Top + R.Bottom) / 2));
  std::vector<int32_t> Steps;
  auto Wheel = [&](TShiftState Shift, int32_t Delta) {
    bool Handled = false;
    H->PanelMouseWheel(P, Shift, Delta, Over, Handled);
    EXPECT_TRUE(Handled);
    Steps.push_back(H->WheelStep());
  };
  for (int32_t I = 0; I < 11; ++I) Wheel(ssCtrl, 120);
  Wheel(0, 120);
  EXPECT_EQ(Steps, (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10, 1}));
  // The range began at 100 .. -100, a span of 200, so a smaller span means that the turns enlarged
  // the trace.
  EXPECT_LT(Row->Maximum() - Row->Minimum(), 200);  // zoomed in
  // Shift moves the range without zooming.
  const double Span = Row->Maximum() - Row->Minimum();
  // The tolerance is relative to the span, as moving both limits may round them differently.
  Wheel(ssShift, -120);
  EXPECT_NEAR(Row->Maximum() - Row->Minimum(), Span, 1e-9 * Span);
  // Locked interaction ignores the wheel.
  H->SetInteractionLocked(true);
  bool Handled = false;
  H->PanelMouseWheel(P, ssCtrl, 120, Over, Handled);
  EXPECT_FALSE(Handled);
}

TEST(PanelContainerGUI, MouseDispatch) {
  THostedContainer H;
  H.Windows(2);
  H.Rows(1, {"EEG", "EOG"});
  H->SetActiveTimeWindow(0);
  TQVCustomSignalCalibrationPanel* P = H->GetCalibrationPanel(1);
  const TRect R = P->GetCalibration(1)->RowRect();
  // The presses below name an area and a point but no row; with the pointer on row 1 they are
  // expected to make that row active.
  P->MouseMove(0, 5, (R.Top + R.Bottom) / 2);
  // Area 0 and locked interaction are ignored.
  H->PanelMouseDown(P, TMouseButton::mbLeft, ssLeft, acNone, 5, R.Top + 5);
  H->SetInteractionLocked(true);
  H->PanelMouseDown(P, TMouseButton::mbLeft, ssLeft, acRowBody, 5, R.Top + 5);
  // One check covers both presses above: either of them getting through would have activated
  // window 1.
  EXPECT_EQ(H->ActiveTimeWindow(), 0);
  H->SetInteractionLocked(false);
  H->PanelMouseDown(P, TMouseButton::mbLeft, ssLeft, acRowBody, 5, R.Top + 5);
  EXPECT_EQ(H->ActiveTimeWindow(), 1);
  EXPECT_EQ(H->GetActiveSignalIndex(), 1);
  // A left click on another page activates its window.
  H->PanelMouseUp(H->GetFilePanel(0), TMouseButton::mbLeft, 0, acSignalArea, 50, 50);
  EXPECT_EQ(H->ActiveTimeWindow(), 0);
  // So does a left press on a row's label or values, or below the rows; the right button does not.
  for (const TPanelArea Area : {acRowLabel, acRowTopValue, acRowBottomValue, acBelowRows}) {
    SCOPED_TRACE(Area);
    // The left press of the previous round made window 1 active, so each round has to start again
    // from window 0.
    H->SetActiveTimeWindow(0);
    H->PanelMouseDown(P, TMouseButton::mbRight, ssRight, Area, 5, R.Top + 5);
    EXPECT_EQ(H->ActiveTimeWindow(), 0);
    H->PanelMouseDown(P, TMouseButton::mbLeft, ssLeft, Area, 5, R.Top + 5);
    EXPECT_EQ(H->ActiveTimeWindow(), 1);
    EXPECT_EQ(H->GetActiveSignalIndex(), 1);
  }
}

TEST(PanelContainerGUI, EditDialogs) {
  THostedContainer H;
  H.Rows(0, {"EEG"});
  TQVCustomCalibration* Row = H->GetCalibrationPanel(0)->GetCalibration(0);
  Row->SetIsPhysical(true);
  Row->SetUnit("uV");
  Row->SetRange(100, -100);
  TScriptedPrompter Script;
  // The answers are used in order: the first prompt is cancelled, the second returns the new
  // label.
  Script.InputAnswers = {{false, ""}, {true, "Fp1-A2"}};
  const TScopedPrompter Installed(Script);
  H->SetInteractionLocked(true);
  // The call reports true for the cancelled prompt as well, so its result does not tell whether
  // the label changed; the label and the undo list do.
  EXPECT_TRUE(H->EditSignalLabel(Row));
  EXPECT_EQ(Row->Label(), "EEG");
  EXPECT_TRUE(H->UndoRedoList().Count() == 0);
  EXPECT_TRUE(H->EditSignalLabel(Row));
  EXPECT_EQ(Row->Label(), "Fp1-A2");
  EXPECT_TRUE(H->InteractionLocked());  // the shell's lock survives the prompt
  ASSERT_EQ(Script.InputPrompts.size(), 2u);
  EXPECT_EQ(Script.InputPrompts[0].Caption, "Edit Signallabel");
  EXPECT_EQ(Script.InputPrompts[0].Text, "Signallabel");
  EXPECT_EQ(H.Steps(), std::vector<std::string>{"Calibration(s) changed"});
  H->UndoRedoList().Clear();

  // A cancelled calibration dialog leaves no step.
  EXPECT_FALSE(H->EditPhysicalCalibration(Row));
  EXPECT_EQ(H->UndoRedoList().Count(), 0);
  H->OnDialog = [](QDialog& Dialog) {
    auto& Form = dynamic_cast<TFrmEditPhysiCalib&>(Dialog);
    // The form opens with the row's current values; they are checked before the new ones are
    // entered.
    EXPECT_DOUBLE_EQ(Form.GetTopValue(), 100);
    EXPECT_EQ(Form.GetDimension(), "uV");
    Form.SetDimension("mV");
    Form.SetTopValue(50);
    Form.SetBottomValue(-50);
    Form.BtnOkClick();
    return Form.result();
  };
  // A double click on a row's top value opens it.
  TQVCustomSignalCalibrationPanel* P = H->GetCalibrationPanel(0);
  // The lock from the label part has to go first, since mouse actions are ignored while it is on.
  H->SetInteractionLocked(false);
  P->MouseMove(0, 5, Row->RowRect().Top + 5);
  auto Info = H->NewUserEventInfo(0, 0, acRowTopValue, P);
  H->CalibrationPanelDblClick(*Info);
  EXPECT_DOUBLE_EQ(Row->Maximum(), 50);
  EXPECT_DOUBLE_EQ(Row->Minimum(), -50);
  EXPECT_EQ(Row->Unit(), "mV");
  // Unit, top and bottom change together and make a single undo step.
  EXPECT_EQ(H.Steps(), std::vector<std::string>{"Calibration(s) changed"});
  EXPECT_FALSE(H->InteractionLocked());
}

}  // namespace
}  // namespace quorvel::test
