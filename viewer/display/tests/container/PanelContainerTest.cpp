// The panel container's windows: start-up, geometry, adding, removing, swapping, edge drags,
// resizing, rows, the update bracket under failure, and commands that wait for a load.
#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "container/ContainerTestSupport.h"

namespace quorvel::test {
namespace {

// Checks that the windows fill the client panel from the navigator down to the bottom without gap
// or overlap, each at least at the minimum height. A label panel has its file panel's height but
// sits one pixel higher.
void ExpectStacked(const TTestContainer& C) {
  int32_t Y = TQVCustomPanelContainer::NavigatorHeight;
  for (int32_t W = 0; W < C.GetTimeWindowCount(); ++W) {
    SCOPED_TRACE(W);
    const TQVCustomFilePanel* F = C.GetFilePanel(W);
    const TQVCustomSignalCalibrationPanel* L = C.GetCalibrationPanel(W);
    EXPECT_EQ(F->y(), Y);
    EXPECT_EQ(L->y(), Y - 1);
    EXPECT_EQ(L->height(), F->height());
    EXPECT_GE(F->height(), MinWindowHeight);
    EXPECT_EQ(F->width(), C.ClientPanel()->width());
    Y += F->height();
  }
  // Without windows Y is still the navigator's height, so there is no lower end to compare.
  if (C.GetTimeWindowCount() > 0) {
    EXPECT_EQ(Y, C.ClientPanel()->height());
  }
}

TEST(PanelContainer, TheFirstParentBuildsOneActiveWindowWithoutSteps) {
  THostedContainer H;
  ASSERT_TRUE(H->ChildControlsCreated());
  EXPECT_EQ(H->GetTimeWindowCount(), 1);
  EXPECT_EQ(H->ActiveTimeWindow(), 0);
  EXPECT_TRUE(H->GetFilePanel(0)->IsActive());
  // The first window is built by the container itself. It must not be something the user can undo,
  // and the list must not be left locked afterwards.
  EXPECT_EQ(H->UndoRedoList().Count(), 0);
  EXPECT_EQ(H->UndoRedoList().LockCount(), 0);
  EXPECT_FALSE(H->InteractionLocked());
  EXPECT_EQ(H->LabelColumn()->width(), TQVCustomPanelContainer::LabelColumnWidth);
  EXPECT_EQ(H->LabelHeader()->height(), TQVCustomPanelContainer::HeaderHeight);
  EXPECT_EQ(H->Navigator()->height(), TQVCustomPanelContainer::NavigatorHeight);
  EXPECT_EQ(H->ClientPanel()->width(), 800 - 150 - 8);
  EXPECT_EQ(H->GetFilePanel(0)->Caption(), "");
  ExpectStacked(*H.C);
  // A single window has no neighbour, so it has neither a top nor a bottom edge to drag.
  EXPECT_EQ(H->GetFilePanel(0)->EdgeFlags() & (peTop | peBottom), 0);
}

TEST(PanelContainer, WindowsShareTheHeightAndGetTheirEdges) {
  THostedContainer H;
  H->NewTimeWindow(true);
  H->NewTimeWindow(true);
  EXPECT_EQ(H.Steps(), (std::vector<std::string>{"Add new timewindow", "Add new timewindow"}));
  EXPECT_EQ(H->ActiveTimeWindow(), 2);
  ExpectStacked(*H.C);
  // A window has an edge only where it borders another one: the first at its bottom, the middle
  // one on both sides, the last at its top. The mask below leaves any other edge flags out of the
  // comparison.
  const TPanelEdges Expected[] = {peBottom, peTop | peBottom, peTop};
  for (int32_t W = 0; W < 3; ++W) {
    SCOPED_TRACE(W);
    EXPECT_EQ(H->GetFilePanel(W)->EdgeFlags() & (peTop | peBottom), Expected[W]);
    EXPECT_EQ(H->GetCalibrationPanel(W)->EdgeFlags() & (peTop | peBottom), Expected[W]);
  }
  // The client panel cannot shrink below the windows' minimum (4 pixels a drawn signal).
  EXPECT_EQ(H->ClientPanel()->minimumHeight(), 3 * MinWindowHeight);
  EXPECT_TRUE(H->CheckWindowsFit(3 * MinWindowHeight + 19));
  EXPECT_FALSE(H->CheckWindowsFit(3 * MinWindowHeight - 1));

  // Resizing by the user redistributes in proportion and records nothing.
  H.C->UndoRedoList().Clear();
  H.C->setGeometry(0, 0, 800, 400);
  // Lets the events posted by the resize run, so that the layout is complete before it is checked.
  QCoreApplication::processEvents();
  ExpectStacked(*H.C);
  EXPECT_EQ(H->UndoRedoList().Count(), 0);

  // The percentage applies to what the navigator leaves: 400 - 19 = 381 pixels, and half of that
  // is 190 in whole pixels.
  H->SetTimeWindowHeightPercent(0, 50);
  EXPECT_EQ(H->WindowHeights()[0], (400 - 19) / 2);
  ExpectStacked(*H.C);
  // Cleared so that the list below shows the equalising step alone, without anything left by the
  // height change.
  H.C->UndoRedoList().Clear();
  H->MakeAllTimeWindowsSameSize();
  const TDynIntegerArray Heights = H->WindowHeights();
  // 381 pixels give three windows 127 each; the tolerance of one pixel covers totals that do not
  // divide evenly.
  EXPECT_LE(*std::max_element(Heights.begin(), Heights.end()) - *std::min_element(Heights.begin(), Heights.end()), 1);
  EXPECT_EQ(H.Steps(), (std::vector<std::string>{"All timewindows same size"}));
}

// A window grown for its rows takes from the others only what they can give while keeping their rows' labels.
TEST(PanelContainer, AWindowGrowsForItsRowsWhileTheOthersKeepTheirLabels) {
  THostedContainer H;
  H.Windows(3);
  H.C->setGeometry(0, 0, 800, 500);
  QCoreApplication::processEvents();
  H.Rows(0, {"EEG", "EOG", "EMG", "ECG"});
  H.Rows(2, {"Flow"});
  for (const int32_t W : {0, 2}) H->GetCalibrationPanel(W)->DistributeRowHeights(false);
  const int32_t Kept0 = std::max(MinWindowHeight, H->GetCalibrationPanel(0)->LabelsHeight());
  const int32_t Kept2 = std::max(MinWindowHeight, H->GetCalibrationPanel(2)->LabelsHeight());
  // Window 0 must need more than the plain minimum for its four labels, or the test could not tell
  // the two limits apart.
  ASSERT_GT(Kept0, MinWindowHeight);
  const TDynIntegerArray Before = H->WindowHeights();
  // The greatest height window 1 can reach: the client panel less the navigator and what windows 0
  // and 2 must keep.
  const int32_t Room = H.C->ClientPanel()->height() - TQVCustomPanelContainer::NavigatorHeight - Kept0 - Kept2;
  // The part of window 1 that rows cannot use. GrowWindowRows takes a height for the rows alone,
  // so the largest request that fits is Room - Frame.
  const int32_t Frame = Before[1] - H->GetCalibrationPanel(1)->GetRowsHeight();

  // One pixel more than fits is refused outright; no window may be left partly resized.
  EXPECT_FALSE(H->GrowWindowRows(1, Room - Frame + 1));
  EXPECT_EQ(H->WindowHeights(), Before);
  // Asks for exactly the row height window 1 has already, which succeeds without touching any
  // window.
  EXPECT_TRUE(H->GrowWindowRows(1, Before[1] - Frame));
  EXPECT_EQ(H->WindowHeights(), Before);

  EXPECT_TRUE(H->GrowWindowRows(1, Room - Frame));
  const TDynIntegerArray After = H->WindowHeights();
  EXPECT_EQ(H->GetCalibrationPanel(1)->GetRowsHeight(), Room - Frame);
  EXPECT_EQ(After[0], Kept0);
  EXPECT_EQ(After[2], Kept2);
  ExpectStacked(*H.C);
}

TEST(PanelContainer, RemovingWindowsKeepsTheRightOneActive) {
  struct TCase {
    int32_t Active, Removed, NewActive;
    // Which window of the original three is active afterwards.
    int32_t SameAs;
  };
  const TCase Cases[] = {
      {1, 1, 1, 2},  // the window below takes over
      {2, 2, 1, 1},  // the last one: the window above
      {2, 0, 1, 2},  // one above the active one goes: same window, index one lower
      {0, 2, 0, 0},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.Active << " " << Case.Removed);
    THostedContainer H;
    H.Windows(3);
    // The panels are remembered by pointer because indexes shift on removal. A QPointer also
    // becomes null when its object is deleted, which the last check relies on.
    std::vector<QPointer<TQVCustomFilePanel>> Panels;
    for (int32_t W = 0; W < 3; ++W) Panels.emplace_back(H->GetFilePanel(W));
    H->SetActiveTimeWindow(Case.Active);
    H->RemoveTimeWindow(Case.Removed);
    EXPECT_EQ(H->GetTimeWindowCount(), 2);
    EXPECT_EQ(H->ActiveTimeWindow(), Case.NewActive);
    EXPECT_EQ(H->GetActiveFilePanel(), Panels[static_cast<size_t>(Case.SameAs)]);
    EXPECT_TRUE(H->GetActiveFilePanel()->IsActive());
    EXPECT_EQ(H.Steps(), (std::vector<std::string>{"Remove timewindow"}));
    ExpectStacked(*H.C);
    // The removed panel is deleted through a posted event. Delivering that type explicitly makes
    // the deletion happen now, without returning to an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Panels[static_cast<size_t>(Case.Removed)].isNull());
  }
}

TEST(PanelContainer, RemovingTheOnlyWindowIsOneStep) {
  THostedContainer H;
  H->RemoveTimeWindow(0);
  EXPECT_EQ(H->GetTimeWindowCount(), 0);
  EXPECT_EQ(H->ActiveTimeWindow(), -1);
  EXPECT_EQ(H.Steps(), (std::vector<std::string>{"Remove timewindow"}));
  // With no windows left every index is out of range, 0 as much as -1, and so is a swap of two
  // windows.
  EXPECT_THROW(H->RemoveTimeWindow(0), EPanelContainer);
  EXPECT_THROW(H->GetFilePanel(-1), EPanelContainer);
  EXPECT_THROW(H->SwapTimeWindows(0, 1), EPanelContainer);
}

TEST(PanelContainer, MovingWindowsSwapsPanelsEdgesAndTheActiveIndex) {
  THostedContainer H;
  H.Windows(3);
  TQVCustomFilePanel* First = H->GetFilePanel(0);
  H->SetActiveTimeWindow(0);
  // -1 stands for the active window, here 0. The active index moves along with the panel, so the
  // same window remains active.
  H->MoveTimeWindowDown(-1);
  EXPECT_EQ(H->GetFilePanel(1), First);
  EXPECT_EQ(H->ActiveTimeWindow(), 1);
  EXPECT_EQ(First->EdgeFlags() & (peTop | peBottom), peTop | peBottom);
  EXPECT_EQ(H->GetFilePanel(0)->EdgeFlags() & (peTop | peBottom), peBottom);
  ExpectStacked(*H.C);
  H->MoveTimeWindowUp(0);  // the top window does not move
  H->MoveTimeWindowDown(1);
  // Three move calls give two steps: the one that could not move the top window leaves none.
  EXPECT_EQ(H.Steps(), (std::vector<std::string>{"Move TimeWindow down", "Move TimeWindow down"}));
  EXPECT_EQ(H->GetFilePanel(2), First);
  EXPECT_EQ(H->ActiveTimeWindow(), 2);
}

TEST(PanelContainer, EdgeDragsKeepBothWindowsAtTheMinimum) {
  // Y is relative to the dragged panel. For window 0's bottom edge it is the new height: 200
  // leaves 581 - 200 = 381. For window 1's top edge it is an offset: -100 gives 291 - 100 = 191
  // and 390. Beyond the limits one window stops at 42 and the other takes 539.
  struct TCase {
    TPanelArea Area;
    int32_t Window, Y;
    int32_t Expected0, Expected1;
  };
  // Two windows sharing 600 - 19 = 581 pixels: 291 and 290.
  const TCase Cases[] = {
      {acBottomEdge, 0, 200, 200, 381}, {acBottomEdge, 0, 10, 42, 539}, {acBottomEdge, 0, 1000, 539, 42},
      {acTopEdge, 1, -100, 191, 390},   {acTopEdge, 1, -1000, 42, 539}, {acTopEdge, 1, 1000, 539, 42},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.Area << " " << Case.Y);
    THostedContainer H;
    H.Windows(2);
    ASSERT_EQ(H->WindowHeights(), (TDynIntegerArray{291, 290}));
    TQVCustomPanel* Dragged = H->GetCalibrationPanel(Case.Window);
    H->PanelEdgeDragMove(Dragged, Case.Area, 5, Case.Y);
    H->PanelEdgeDragEnd(Dragged, Case.Area, 5, Case.Y);
    EXPECT_EQ(H->WindowHeights(), (TDynIntegerArray{Case.Expected0, Case.Expected1}));
    // Moving and letting go together record one step, with the height at the end of the drag.
    EXPECT_EQ(H.Steps(), (std::vector<std::string>{"Adjusted timewindow height"}));
    ExpectStacked(*H.C);
  }
}

TEST(PanelContainer, TheEdgeDragLineIsTwoPixelsOnThePanelThatHoldsIt) {
  THostedContainer H;
  H.Windows(2);
  TQVCustomFilePanel* Upper = H->GetFilePanel(0);
  TQVCustomFilePanel* Lower = H->GetFilePanel(1);
  // The bottom edge of the upper window dragged 20 pixels into the lower one.
  H->PanelEdgeDragMove(Upper, acBottomEdge, 5, Upper->height() + 20);
  // The mask keeps the three colour bytes, so the top byte of the pixel cannot affect the test for
  // black.
  const auto Black = [](TQVCustomFilePanel* P, int32_t Y) { return (P->Buffer().Pixel(100, Y) & 0xFFFFFF) == 0; };
  EXPECT_TRUE(Black(Lower, 20));
  // The second pixel of the line may lie on either side of row 20, and both are accepted.
  EXPECT_TRUE(Black(Lower, 21) || Black(Lower, 19));
  // The drag has not ended yet; moving the edge alone only shows the line and records nothing.
  EXPECT_EQ(H->UndoRedoList().Count(), 0);
}

TEST(PanelContainer, RowStepsAndRangeLines) {
  THostedContainer H;
  H.Rows(0, {"EEG", "EOG", "EMG"});
  int32_t SignalsChanges = 0;
  // Set after the rows were filled in, so that the counter sees only the operations below.
  H->OnSignalsChange = [&](QObject*) { ++SignalsChanges; };
  H->SetShowRangeInSignalPane(true);
  // Three rows have four lines, one more than there are rows. Two rows have three, but a window
  // without rows has none at all.
  EXPECT_EQ(H->GetFilePanel(0)->CalibrationLines().size(), 4u);
  H->MoveSignalRow(0, 0, 2);
  EXPECT_EQ(H.Labels(0), (std::vector<std::string>{"EOG", "EMG", "EEG"}));
  H->RemoveSignal(0, 1);
  EXPECT_EQ(H.Labels(0), (std::vector<std::string>{"EOG", "EEG"}));
  EXPECT_EQ(H->GetFilePanel(0)->CalibrationLines().size(), 3u);
  H->RemoveAllSignals(0);
  EXPECT_TRUE(H.Labels(0).empty());
  EXPECT_TRUE(H->GetFilePanel(0)->CalibrationLines().empty());
  // Three operations leave steps but only two notifications are expected, so the callback must not
  // be tied to every recorded step.
  EXPECT_EQ(SignalsChanges, 2);
  EXPECT_EQ(H.Steps(), (std::vector<std::string>{"Move signal(s)", "Remove signal", "Remove all signals"}));
}

TEST(PanelContainer, AFailureInsideAnOperationLeavesNothingLockedOrFrozen) {
  THostedContainer H;
  H.Windows(2);
  H.Rows(0, {"EEG", "EOG"});
  // Makes the operation throw part way through, after which the update count, the undo lock and
  // every panel's freeze must be back as they were.
  H->FailRebuild = true;
  EXPECT_THROW(H->RemoveSignal(0, 0), EPanelContainer);
  EXPECT_EQ(H->UpdateCount(), 0);
  EXPECT_EQ(H->UndoRedoList().LockCount(), 0);
  EXPECT_EQ(H->UndoRedoList().Count(), 0);  // the failed step was taken back
  EXPECT_FALSE(H->Navigator()->IsUpdating());
  for (int32_t W = 0; W < 2; ++W) {
    EXPECT_FALSE(H->GetFilePanel(W)->IsUpdating());
    EXPECT_FALSE(H->GetCalibrationPanel(W)->IsUpdating());
  }
  // The bracket nests, freezes every panel once and thaws only what it froze.
  H->BeginUpdate();
  H->BeginUpdate();
  EXPECT_TRUE(H->GetFilePanel(1)->IsUpdating());
  H->EndUpdate();
  EXPECT_TRUE(H->GetFilePanel(1)->IsUpdating());
  // Window 1 is frozen a second time from outside the container's bracket. When that bracket
  // closes, this freeze must survive until its own EndUpdate.
  H->GetFilePanel(1)->BeginUpdate();
  H->EndUpdate();
  H->EndUpdate();
  EXPECT_TRUE(H->GetFilePanel(1)->IsUpdating());
  H->GetFilePanel(1)->EndUpdate();
  EXPECT_FALSE(H->GetFilePanel(1)->IsUpdating());
}

TEST(PanelContainer, StructuralCommandsWaitForALoadAndFreeNothingUnderIt) {
  THostedContainer H;
  H.Windows(2);
  QPointer<TQVCustomFilePanel> Busy = H->GetFilePanel(0);
  // Stands in for a load running in window 0. The command to remove that window must then ask the
  // load to abort and wait in the queue.
  Busy->BeginBusy();
  H->ExecuteCommand(Busy, acBelowRows, cmRemoveTimeWindow);
  EXPECT_EQ(H->GetTimeWindowCount(), 2);
  EXPECT_TRUE(Busy->GetAbortRequested());
  EXPECT_EQ(H->PendingCommandCount(), 1);
  // The load's own frames are still running when its busy count falls to 0.
  Busy->EndBusy();
  EXPECT_EQ(H->GetTimeWindowCount(), 2);
  // The waiting command runs from the event loop, when the load's calls have returned. The next
  // line then delivers the deferred deletion, so the panel is gone only after both.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(H->GetTimeWindowCount(), 1);
  EXPECT_TRUE(Busy.isNull());
  EXPECT_EQ(H.Steps(), (std::vector<std::string>{"Remove timewindow"}));
}

TEST(PanelContainer, OperationsPutTheShellsInteractionLockBack) {
  THostedContainer H;
  H.OpenRecording();
  // The lock is taken by the caller before the operation starts. The operation must put back the
  // state it found, locked here and unlocked further down, and not simply release it.
  H->SetInteractionLocked(true);
  H->SetTimeWindowPeriod(0, At(23 * 3600), nullptr);
  EXPECT_TRUE(H->InteractionLocked());
  EXPECT_TRUE(H->GetFilePanel(0)->InteractionLocked());
  H->SetInteractionLocked(false);
  H->SetTimeWindowPeriod(0, At(23.5L * 3600), nullptr);
  EXPECT_FALSE(H->InteractionLocked());
  EXPECT_FALSE(H->Navigator()->InteractionLocked());
}

}  // namespace
}  // namespace quorvel::test
