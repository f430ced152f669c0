// The panel container's periods and moves: synchronisation modes, paging with its flagged
// steps, durations, and rows dropped within and between windows.
#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>

#include "container/ContainerTestSupport.h"
#include "viewer/display/panels/PanelInput.h"

namespace quorvel::test {
namespace {

// Window 0 is active at 23:00 for 30 s; window 1 shows Start .. Start + Length; window 0
// then moves to NewStart .. NewStart + 30 s.
TEST(PanelContainerPeriods, Mode2WindowsFollowOnlyWhenNeeded) {
  // Times are seconds, with H23 as 23:00. Start and Length describe window 1 before the move, and
  // Expected is where its page must start afterwards; its length must not change in any case.
  struct TCase {
    const char* Name;
    long double Start, Length, NewStart;
    long double Expected;
  };
  constexpr long double H23 = 23 * 3600;
  // Offsets from 23:00 show the alignment. Moving forward, window 1 goes from 0..40 to start with
  // the new period at 20. Moving back, the new period is -20..10, so window 1 ends at 10 and its
  // 40 s put the start at -30. Near the end of the recording, aligning to 30 h - 30 would run 90 s
  // past 30 h, so the start falls back to 30 h - 120.
  const TCase Cases[] = {
      {"contains the new period", H23, 600, H23 + 60, H23},
      {"lies inside it", H23 + 70, 10, H23 + 60, H23 + 70},
      {"overlaps, moving forward: aligned to the start", H23, 40, H23 + 20, H23 + 20},
      {"overlaps, moving back: aligned to the end", H23 + 10, 40, H23 - 20, H23 - 30},
      {"moving back past the recording's start: clamped", 22 * 3600 + 10, 120, 22 * 3600 - 100, 22 * 3600},
      {"moving forward past its end: clamped", 30 * 3600 - 200, 120, 30 * 3600 - 30, 30 * 3600 - 120},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    THostedContainer H;
    H.Windows(2);
    H.OpenRecording(H23, 30);
    // Window 1 gets its page before window 0 is made active and moved, so each case starts from a
    // known overlap. No mode is set, which means the container's initial one is under test.
    H->GetFilePanel(1)->SetPage(At(C.Start), At(C.Start + C.Length), false);
    H->SetActiveTimeWindow(0);
    int32_t Changes = 0;
    H->SetOnTimeWindowPeriodChange([&](QObject*) { ++Changes; });
    // A null end keeps the window's present length, which is why the page is still expected to be
    // 30 s long.
    H->SetTimeWindowPeriod(0, At(C.NewStart), nullptr);
    EXPECT_NEAR(static_cast<double>(Sec(H->GetFilePanel(0)->PageEnd()) - Sec(H->GetFilePanel(0)->PageStart())), 30,
                1e-6);
    EXPECT_NEAR(static_cast<double>(Sec(H->GetFilePanel(1)->PageStart())), static_cast<double>(C.Expected), 1e-6);
    EXPECT_NEAR(static_cast<double>(Sec(H->GetFilePanel(1)->PageEnd()) - Sec(H->GetFilePanel(1)->PageStart())),
                static_cast<double>(C.Length), 1e-6);
    // One call gives one notification, even in the cases where window 1 moves along with window 0.
    EXPECT_EQ(Changes, 1);
    // The active period is marked in the navigator and in every window.
    EXPECT_NEAR(static_cast<double>(Sec(H->Navigator()->PeriodStart())), static_cast<double>(C.NewStart), 1e-6);
    EXPECT_NEAR(static_cast<double>(Sec(H->GetFilePanel(1)->PeriodStart())), static_cast<double>(C.NewStart), 1e-6);
    // Setting a period directly is not undoable; the paging commands tested further down do leave
    // steps.
    EXPECT_TRUE(H->UndoRedoList().Count() == 0);
  }
}

TEST(PanelContainerPeriods, Modes0And1AndTheModeStep) {
  THostedContainer H;
  H.Windows(3);
  H.OpenRecording(23 * 3600, 30);
  // Window 2 gets a 60 s page on purpose. Mode 1 must later bring it to 30 s, so its end at 23:00
  // + 130 s proves that the length is copied as well as the start.
  H->GetFilePanel(2)->SetPage(At(24 * 3600), At(24 * 3600 + 60), false);
  H->SetActiveTimeWindow(0);
  H->SetTimeSynchronisationMode(0);
  H->SetTimeWindowPeriod(0, At(23 * 3600 + 100), nullptr);
  EXPECT_EQ(H.Starts(), (std::vector<long double>{23 * 3600 + 100, 23 * 3600, 24 * 3600}));
  // Setting the mode that is already in force must leave no step: three mode calls are made in
  // this test, and two steps are expected at the end.
  H->SetTimeSynchronisationMode(0);
  // Switching to mode 1 aligns all windows at once on the active one.
  H->SetTimeSynchronisationMode(1);
  EXPECT_EQ(H.Starts(), (std::vector<long double>{23 * 3600 + 100, 23 * 3600 + 100, 23 * 3600 + 100}));
  EXPECT_NEAR(static_cast<double>(Sec(H->GetFilePanel(2)->PageEnd())), 23 * 3600 + 130, 1e-6);
  // In mode 1 the period may be set through a window that is not the active one, here window 1,
  // and all three still take it over.
  H->SetTimeWindowPeriod(1, At(23 * 3600 + 300), At(23 * 3600 + 360));
  EXPECT_EQ(H.Starts(), (std::vector<long double>{23 * 3600 + 300, 23 * 3600 + 300, 23 * 3600 + 300}));
  EXPECT_EQ(H.Steps(), (std::vector<std::string>{"Set time synchronisation mode", "Set time synchronisation mode"}));
}

TEST(PanelContainerPeriods, WithoutOpenFilesNothingChanges) {
  THostedContainer H;
  int32_t Changes = 0;
  H->SetOnTimeWindowPeriodChange([&](QObject*) { ++Changes; });
  // Window 0 exists but has no recording, so the call is accepted and does nothing: its page start
  // stays null and the change callback is not run.
  H->SetTimeWindowPeriod(0, At(23 * 3600), nullptr);
  EXPECT_FALSE(H->GetFilePanel(0)->PageStart());
  EXPECT_EQ(Changes, 0);
  // The path that finds nothing to do must also leave the interaction lock released, or the
  // container would stay unusable after a harmless call.
  EXPECT_FALSE(H->InteractionLocked());
  // The index is checked even when no file is open: a fresh container has window 0 only, so 1 is
  // out of range and throws.
  EXPECT_THROW(H->SetTimeWindowPeriod(1, At(23 * 3600), nullptr), EPanelContainer);
}

TEST(PanelContainerPeriods, PagingKeepsTheLastFiveNavigationSteps) {
  THostedContainer H;
  H.Windows(2);
  H.OpenRecording(23 * 3600, 30);
  H->SetActiveTimeWindow(0);
  H->PageForward(1);
  EXPECT_EQ(H.Starts(), (std::vector<long double>{23 * 3600 + 30, 23 * 3600 + 30}));
  // Pages are 30 s long, so from 23:00 + 30 s three pages back give 23:00 - 60 s.
  H->PageBackward(3);
  EXPECT_EQ(H.Starts()[0], 23 * 3600 - 60);
  H->GotoLastPage();
  // The last page is a full one that ends with the recording at 30 h, so it starts 30 s earlier.
  EXPECT_EQ(H.Starts()[0], 30 * 3600 - 30);
  H->GotoFirstPage();
  EXPECT_EQ(H.Starts()[0], 22 * 3600);
  H->PageForward(10);
  H->PageBackward(1);
  H->PageForward(2);
  // Seven paging commands have run and the list holds five, so the first two, one page forward and
  // three back, have been pushed out. The asterisk shows a step's flag; steps without it are
  // listed by name alone.
  EXPECT_EQ(H.Steps(), (std::vector<std::string>{"Goto last page*", "Goto first page*", "10 pages forward*",
                                                 "Page backward*", "2 pages forward*"}));
  // An unflagged step drops them all.
  H->MakeAllTimeWindowsSameSize();
  EXPECT_EQ(H.Steps(), (std::vector<std::string>{"All timewindows same size"}));
}

// A page step draws each window once: what it shows afterwards, marked period included, is
// what a repaint draws. A picture changed after that repaint is drawn anew when its mark is set.
TEST(PanelContainerPeriods, APageStepShowsTheMarkedPeriodAsARepaintDrawsIt) {
  THostedContainer H;
  H.Windows(2);
  H.OpenRecording(23 * 3600, 30);
  H->SetActiveTimeWindow(0);
  // Mode 0 keeps window 1 on its old page while the marked period moves on, so the two windows
  // must draw different pictures from the same mark.
  H->SetTimeSynchronisationMode(0);
  H->PageForward(1);
  EXPECT_EQ(H.Starts(), (std::vector<long double>{23 * 3600 + 30, 23 * 3600}));
  for (int32_t W : {0, 1}) {
    SCOPED_TRACE(W);
    TQVCustomFilePanel* P = H->GetFilePanel(W);
    EXPECT_EQ(Sec(P->PeriodStart()), 23 * 3600 + 30);
    // copy() takes the pixels themselves, so the repaint that follows cannot alter the picture it
    // is compared with.
    const QImage Shown = P->FrontImage().copy();
    P->Repaint();
    EXPECT_EQ(P->FrontImage(), Shown);
  }
  TQVCustomFilePanel* Active = H->GetFilePanel(0);
  const QImage Page = Active->FrontImage().copy();
  Active->GetBrush().Color = clRed;
  Active->FillRect({0, 0, 40, 40});
  Active->Flush();
  // The red patch has to show in the front image first. Without this check the last comparison
  // would also pass if nothing had been painted over the page.
  ASSERT_NE(Active->FrontImage(), Page);
  // The period passed in is the one already marked. The page must still be drawn again, since a
  // shortcut for an unchanged period would leave the red patch standing.
  H->MarkActivePeriod(0, Active->PeriodStart(), Active->PeriodEnd());
  EXPECT_EQ(Active->FrontImage(), Page);
}

TEST(PanelContainerPeriods, Durations) {
  struct TCase {
    long double Seconds;
    long double ExpectedLength;
    bool Step;
  };
  // Zero and negative durations are ignored: the page keeps its 30 s and no step is recorded.
  const TCase Cases[] = {
      {0, 30, false},
      {-5, 30, false},
      {120, 120, true},
      // Below the page's minimum: raised to it; the step names the value asked for.
      {0.0000001L, 0.000001L, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(static_cast<double>(C.Seconds));
    THostedContainer H;
    H.OpenRecording(23 * 3600, 30);
    H->SetTimeWindowDuration(0, C.Seconds);
    const TQVCustomFilePanel* P = H->GetFilePanel(0);
    // The tolerance is finer than the 1e-6 used elsewhere because the shortest page is itself 1e-6
    // s; the coarser one would accept a page of no length.
    EXPECT_NEAR(static_cast<double>(Sec(P->PageEnd()) - Sec(P->PageStart())), static_cast<double>(C.ExpectedLength),
                1e-9);
    EXPECT_EQ(H.Steps(),
              C.Step ? std::vector<std::string>{DurationStepName(C.Seconds) + "*"} : std::vector<std::string>{});
  }
}

// The container's handlers are called directly with the times a drag would deliver, so this checks
// how periods spread between the windows and not how the mouse is tracked.
TEST(PanelContainerPeriods, DraggedMarksAndTheNavigator) {
  THostedContainer H;
  H.Windows(3);
  H.OpenRecording(23 * 3600, 600);
  H->SetActiveTimeWindow(0);
  // The active window's own period dragged: the navigator and the other windows' marks follow.
  H->DoPanelPeriodChanged(H->GetFilePanel(0), At(23 * 3600 + 60), At(23 * 3600 + 660));
  EXPECT_EQ(Sec(H->Navigator()->PeriodStart()), 23 * 3600 + 60);
  EXPECT_EQ(Sec(H->GetFilePanel(2)->PeriodStart()), 23 * 3600 + 60);
  // Only the marks have moved so far; the active window's page still starts at 23:00.
  EXPECT_EQ(H.Starts()[0], 23 * 3600);
  // Its mark dragged in window 1: the active window shows it at once, without a step, and
  // the others do not follow it.
  H->DoPanelPeriodChanged(H->GetFilePanel(1), At(23 * 3600 + 120), At(23 * 3600 + 720));
  EXPECT_EQ(H.Starts(), (std::vector<long double>{23 * 3600 + 120, 23 * 3600, 23 * 3600}));
  EXPECT_EQ(Sec(H->GetFilePanel(2)->PeriodStart()), 23 * 3600 + 120);
  // The navigator's drag sets the active window alone; its drop synchronises.
  H->DoNavigatorPeriodDrag(H->Navigator(), At(24 * 3600), At(24 * 3600 + 600));
  EXPECT_EQ(H.Starts(), (std::vector<long double>{24 * 3600, 23 * 3600, 23 * 3600}));
  // The drop carries the same times as the drag before it. The active window already shows them,
  // yet the other windows must be brought along now, so the handler cannot stop at an unchanged
  // period.
  H->DoNavigatorPeriod(H->Navigator(), At(24 * 3600), At(24 * 3600 + 600));
  EXPECT_EQ(H.Starts(), (std::vector<long double>{24 * 3600, 24 * 3600, 24 * 3600}));
  // Neither the dragged marks nor the navigator's drag and drop add an undo step.
  EXPECT_EQ(H->UndoRedoList().Count(), 0);
}

// Sets the Ctrl state that the drag code sees for as long as the object lives, so the result does
// not depend on the real keyboard. The provider is global: keep one object at a time, because the
// destructor clears it instead of restoring an earlier one.
class TCtrl {
 public:
  explicit TCtrl(bool Down) {
    SetModifierKeysProvider([Down] { return Down ? Qt::ControlModifier : Qt::NoModifier; });
  }
  ~TCtrl() { SetModifierKeysProvider(nullptr); }
};

TEST(PanelContainerPeriods, RowsDroppedOnTheirOwnLabelColumn) {
  struct TCase {
    const char* Name;
    bool Ctrl;
    int32_t From, Onto;
    std::vector<std::string> Expected;
    const char* Step;
  };
  // The target row's place before the drop decides the side. Row 0 moved onto row 2 lands below
  // it, giving B, C, A; row 2 moved onto row 0 lands above it, giving C, A, B. Clones follow the
  // same rule and leave the original in place. A row dropped onto itself keeps the order but still
  // records a move.
  const TCase Cases[] = {
      {"up", false, 2, 0, {"C", "A", "B"}, "Move signal(s)"},
      {"down", false, 0, 2, {"B", "C", "A"}, "Move signal(s)"},
      {"onto itself", false, 1, 1, {"A", "B", "C"}, "Move signal(s)"},
      {"clone below", true, 0, 1, {"A", "B", "A", "C"}, "Clone signal(s)"},
      {"clone onto itself", true, 1, 1, {"A", "B", "B", "C"}, "Clone signal(s)"},
      {"clone above", true, 2, 0, {"C", "A", "B", "C"}, "Clone signal(s)"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    THostedContainer H;
    H.Rows(0, {"A", "B", "C"});
    TQVCustomSignalCalibrationPanel* P = H->GetCalibrationPanel(0);
    const TRect& Onto = P->GetCalibration(C.Onto)->RowRect();
    TDragCalibrationClass Drag(P, C.From);
    // Declared ahead of both calls, so that the hover and the drop see the same key state; Ctrl is
    // what turns a move into a clone.
    const TCtrl Keys(C.Ctrl);
    bool Accept = false;
    // Accept starts as false, so the true expected next must come from the handler. Top + 5 is a
    // point inside the target row.
    H->CalibrationPanelDragOver(P, Drag, 20, Onto.Top + 5, Accept);
    EXPECT_TRUE(Accept);
    H->CalibrationPanelDragDrop(P, Drag, 20, Onto.Top + 5);
    EXPECT_EQ(H.Labels(0), C.Expected);
    EXPECT_EQ(H.Steps(), std::vector<std::string>{C.Step});
  }
}

TEST(PanelContainerPeriods, RowsDroppedOnAnotherWindow) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Source;
    int32_t From;
    int32_t Onto;  // -1: the empty area below the rows
    std::vector<std::string> ExpectedSource, ExpectedTarget;
    int32_t SourceActive, TargetActive;
  };
  // The active row after the move: taking B out of A, B, C leaves index 1, now C. Taking out the
  // last row steps back to the new last one, and an emptied window has -1. In the target window
  // the row that arrived becomes active.
  const TCase Cases[] = {
      {"a middle row", {"A", "B", "C"}, 1, 0, {"A", "C"}, {"B", "X"}, 1, 0},
      {"the last row", {"A", "B", "C"}, 2, -1, {"A", "B"}, {"X", "C"}, 1, 1},
      {"the only row", {"A"}, 0, -1, {}, {"X", "A"}, -1, 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    THostedContainer H;
    H.Windows(2);
    H.Rows(0, C.Source);
    H.Rows(1, {"X"});
    const TDynIntegerArray Before = H->WindowHeights();
    TQVCustomSignalCalibrationPanel* Target = H->GetCalibrationPanel(1);
    // Both points are in the target panel's own coordinates; 20 pixels under the only row is empty
    // area, where the row is appended.
    const int32_t Y = C.Onto >= 0 ? Target->GetCalibration(C.Onto)->RowRect().Top + 5
                                  : Target->GetCalibration(0)->RowRect().Bottom + 20;
    TDragCalibrationClass Drag(H->GetCalibrationPanel(0), C.From);
    const TCtrl Keys(false);
    bool Accept = false;
    H->CalibrationPanelDragOver(Target, Drag, 20, Y, Accept);
    EXPECT_TRUE(Accept);
    H->CalibrationPanelDragDrop(Target, Drag, 20, Y);
    EXPECT_EQ(H.Labels(0), C.ExpectedSource);
    EXPECT_EQ(H.Labels(1), C.ExpectedTarget);
    EXPECT_EQ(H->GetCalibrationPanel(0)->GetActiveSignalIndex(), C.SourceActive);
    EXPECT_EQ(H->GetCalibrationPanel(1)->GetActiveSignalIndex(), C.TargetActive);
    // The row's 30 pixels went with it.
    EXPECT_EQ(H->WindowHeights(), (TDynIntegerArray{Before[0] - 30, Before[1] + 30}));
    // Both windows' rows and heights change, yet one step covers it all, so a single undo has to
    // bring everything back.
    EXPECT_EQ(H.Steps(), std::vector<std::string>{"Move signal(s)"});
  }
}

TEST(PanelContainerPeriods, AClonedRowOpensAnEmptyWindow) {
  THostedContainer H;
  H.Windows(2);
  H.Rows(0, {"EEG", "EOG"});
  TQVCustomSignalCalibrationPanel* Target = H->GetCalibrationPanel(1);
  // Row 1 is EOG. With Ctrl held it is copied, so window 0 must keep both of its rows.
  TDragCalibrationClass Drag(H->GetCalibrationPanel(0), 1);
  const TCtrl Keys(true);
  bool Accept = false;
  // Over a label column without rows only the empty area takes a drop.
  H->CalibrationPanelDragOver(Target, Drag, 20, 40, Accept);
  EXPECT_TRUE(Accept);
  H->CalibrationPanelDragDrop(Target, Drag, 20, 40);
  EXPECT_EQ(H.Labels(0), (std::vector<std::string>{"EEG", "EOG"}));
  EXPECT_EQ(H.Labels(1), (std::vector<std::string>{"EOG"}));
  EXPECT_EQ(Target->GetActiveSignalIndex(), 0);
  // The caption is read through the base class, so the name is looked up from TCustomDrawPanel and
  // not from the file panel's class.
  EXPECT_EQ(static_cast<TCustomDrawPanel*>(H->GetFilePanel(1))->Caption(), "Window 1");
  EXPECT_EQ(H.Steps(), std::vector<std::string>{"Clone signal(s)"});
  // A drop on the dragged row's own column below the rows is refused.
  TDragCalibrationClass Same(H->GetCalibrationPanel(0), 0);
  // Accept is still true from the drop before, so a handler that merely left it alone would fail
  // here; a refusal has to write false.
  H->CalibrationPanelDragOver(H->GetCalibrationPanel(0), Same, 20, 500, Accept);
  EXPECT_FALSE(Accept);
}

TEST(PanelContainerPeriods, KeysMoveTheActiveRow) {
  THostedContainer H;
  H.Rows(0, {"A", "B", "C"});
  H->SetActiveSignalRow(0, 0);
  // Without a window and row the call takes the active row, set just above to A; false means down.
  H->MoveSignalUpDown(false);
  EXPECT_EQ(H.Labels(0), (std::vector<std::string>{"B", "A", "C"}));
  // Up on the top row moves it down.
  H->MoveSignalUpDown(true, 0, 0);
  EXPECT_EQ(H.Labels(0), (std::vector<std::string>{"A", "B", "C"}));
  // From A, B, C, moving row 2 up swaps it with B. The row is given explicitly, so it need not be
  // the active one.
  H->MoveSignalUpDown(true, 0, 2);
  EXPECT_EQ(H.Labels(0), (std::vector<std::string>{"A", "C", "B"}));
  // None of the three moves may leave the update bracket open, or the panels would stay frozen.
  EXPECT_EQ(H->UpdateCount(), 0);
}

// Sends a mouse event to Panel at its point Local, with the buttons held.
void SendMouse(QWidget* Panel, QEvent::Type Type, QPoint Local, Qt::MouseButtons Buttons,
               Qt::MouseButton Button = Qt::NoButton) {
  // Button is the one that caused the event and Buttons are those held after it. A release
  // therefore names the left button but passes none as held, and a move passes no causing button.
  QMouseEvent Event(Type, QPointF(Local), QPointF(Panel->mapToGlobal(Local)), Button, Buttons, Qt::NoModifier);
  // sendEvent delivers the event before it returns, so the event can live on the stack and the
  // tests can check the result at once.
  QCoreApplication::sendEvent(Panel, &Event);
}

TEST(PanelContainerPeriods, ARowDraggedWithTheMouseToAnotherWindow) {
  for (const bool Escape : {false, true}) {
    SCOPED_TRACE(Escape ? "cancelled with Esc" : "dropped");
    THostedContainer H;
    H.Windows(2);
    H.Rows(0, {"A", "B", "C"});
    H.Rows(1, {"X"});
    TQVCustomSignalCalibrationPanel* Source = H->GetCalibrationPanel(0);
    TQVCustomSignalCalibrationPanel* Target = H->GetCalibrationPanel(1);
    const TCtrl Keys(false);
    const TRect B = Source->GetCalibration(1)->RowRect();
    const QPoint Press(20, (B.Top + B.Bottom) / 2);
    SendMouse(Source, QEvent::MouseMove, Press, Qt::NoButton);
    SendMouse(Source, QEvent::MouseButtonPress, Press, Qt::LeftButton, Qt::LeftButton);
    // Six pixels with the button held are enough to turn the press into a drag; the remaining
    // steps make no sense without one, hence the assertion.
    SendMouse(Source, QEvent::MouseMove, Press + QPoint(0, 6), Qt::LeftButton);
    ASSERT_TRUE(Source->IsDragging());
    // Over the other label column, seen from the panel that holds the mouse.
    const TRect X = Target->GetCalibration(0)->RowRect();
    const QPoint Over = Source->mapFromGlobal(Target->mapToGlobal(QPoint(20, X.Top + 5)));
    SendMouse(Source, QEvent::MouseMove, Over, Qt::LeftButton);
    ASSERT_NE(H->RowDrag(), nullptr);
    EXPECT_EQ(H->RowDrag()->DropTargetPanel, Target);
    EXPECT_TRUE(H->IsDragging());
    if (Escape) {
      // DoKeyDown takes the key by reference and sets it to 0 once it has used it, so Esc goes no
      // further. The drag must end here, before the button is released.
      uint16_t Key = VK_ESCAPE;
      H->DoKeyDown(Key, 0);
      EXPECT_EQ(Key, 0);
      EXPECT_EQ(H->RowDrag(), nullptr);
    }
    // The release arrives in both runs, since Esc does not let go of the mouse button. After a
    // cancelled drag it must not drop anything, although it lies over a valid target.
    SendMouse(Source, QEvent::MouseButtonRelease, Over, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(H->RowDrag(), nullptr);
    EXPECT_FALSE(H->IsDragging());
    if (Escape) {
      EXPECT_EQ(H.Labels(0), (std::vector<std::string>{"A", "B", "C"}));
      EXPECT_EQ(H->UndoRedoList().Count(), 0);
    } else {
      EXPECT_EQ(H.Labels(0), (std::vector<std::string>{"A", "C"}));
      // B was released on row X, so it lands above it, just as when the drop handler is called
      // directly.
      EXPECT_EQ(H.Labels(1), (std::vector<std::string>{"B", "X"}));
      EXPECT_EQ(H.Steps(), std::vector<std::string>{"Move signal(s)"});
    }
  }
}

}  // namespace
}  // namespace quorvel::test
