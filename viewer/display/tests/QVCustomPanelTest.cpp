// The base panel through its event handlers: areas, the drag protocol, busy and abort flags,
// the interaction lock, popup menus and the guard around every handler.
#include "viewer/display/panels/QVCustomPanel.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DisplayTestSupport.h"
#include "foundation/ExceptionGuard.h"
#include "foundation/Exceptions.h"
#include "foundation/MessagePump.h"

namespace quorvel {
namespace {

using test::THostedPanel;

// Sends a Qt mouse event at panel point (X, Y).
void Send(QWidget& W, QEvent::Type Type, Qt::MouseButton Button, int X, int Y, Qt::MouseButtons Held = Qt::NoButton,
          Qt::KeyboardModifiers Keys = Qt::NoModifier) {
  const QPointF P(X, Y);
  // Qt lists the pressed button among the held ones, hence Held | Button. Moves pass Qt::NoButton
  // as Button, so for them Held alone counts.
  QMouseEvent E(Type, P, W.mapToGlobal(P), Button, Held | Button, Keys);
  // sendEvent delivers before it returns and takes no ownership, so the event can live on the
  // stack and a test can check the panel right after the call.
  QApplication::sendEvent(&W, &E);
}
void Press(QWidget& W, int X, int Y, Qt::MouseButton B = Qt::LeftButton) { Send(W, QEvent::MouseButtonPress, B, X, Y); }
// Builds its own event because Send would add Button to the held set, while Qt reports a release
// with that button already gone from it.
void Release(QWidget& W, int X, int Y, Qt::MouseButton B = Qt::LeftButton) {
  QMouseEvent E(QEvent::MouseButtonRelease, QPointF(X, Y), W.mapToGlobal(QPointF(X, Y)), B, Qt::NoButton,
                Qt::NoModifier);
  QApplication::sendEvent(&W, &E);
}
// By default the left button counts as held, which makes this a drag move. Hover moves have to
// pass Qt::NoButton.
void Move(QWidget& W, int X, int Y, Qt::MouseButtons Held = Qt::LeftButton) {
  Send(W, QEvent::MouseMove, Qt::NoButton, X, Y, Held);
}

// A log of the panel's events, one text per event.
struct TRecorder {
  std::vector<std::string> Events;
  // The handlers capture this, so the recorder must keep its address while the panel can fire
  // events. A handler that a test assigns later replaces the one set here, and that event is then
  // no longer logged.
  void Attach(TQVCustomPanel& P) {
    const auto Xy = [](int32_t X, int32_t Y) { return std::to_string(X) + "," + std::to_string(Y); };
    P.OnAreaMouseDown = [this, Xy](TQVCustomPanel*, TMouseButton B, TShiftState S, int32_t X, int32_t Y, TPanelArea A) {
      // Button and area are logged as numbers: button 0 is left and 1 is right; area 4 is the left
      // edge, 2 the top edge and 0 none.
      Events.push_back("down " + std::to_string(static_cast<int>(B)) + " " + Xy(X, Y) + " area " + std::to_string(A) +
                       ((S & ssDouble) ? " double" : ""));
    };
    P.OnAreaMouseUp = [this, Xy](TQVCustomPanel*, TMouseButton, TShiftState, int32_t X, int32_t Y, TPanelArea A) {
      // The button is left out, so a left and a right release at the same point give the same
      // text.
      Events.push_back("up " + Xy(X, Y) + " area " + std::to_string(A));
    };
    P.OnEdgeDrag = [this, Xy](TQVCustomPanel*, TPanelArea A, int32_t X, int32_t Y) {
      Events.push_back("edge " + std::to_string(A) + " " + Xy(X, Y));
    };
    P.OnEdgeDragEnd = [this, Xy](TQVCustomPanel*, TPanelArea A, int32_t X, int32_t Y) {
      Events.push_back("edge end " + std::to_string(A) + " " + Xy(X, Y));
    };
    P.OnAreaEnter = [this](TQVCustomPanel*, TShiftState, int32_t, int32_t, TPanelArea A, bool&) {
      Events.push_back("enter " + std::to_string(A));
    };
    P.OnAreaLeave = [this](TQVCustomPanel*, TShiftState, int32_t, int32_t, TPanelArea A, bool&) {
      Events.push_back("leave " + std::to_string(A));
    };
    P.OnAreaDblClick = [this](TQVCustomPanel*, TPanelArea A) { Events.push_back("dblclick " + std::to_string(A)); };
    P.OnPanelExit = [this](TQVCustomPanel*) { Events.push_back("exit"); };
  }
};

struct TPanelFixture : ::testing::Test {
  THostedPanel<TQVCustomPanel> P{100, 60};
  TRecorder Log;
  // PanelMouseSettings() hands out shared state that outlives a test, so it is reset before and
  // after each one. With these defaults a left press on an edge starts a drag at once.
  void SetUp() override {
    PanelMouseSettings() = {};
    P->SetEdgeFlags(peLeft | peTop | peRight | peBottom);
    Log.Attach(*P);
  }
  void TearDown() override { PanelMouseSettings() = {}; }
};

// The bands are 4 pixels deep: on the 100 x 60 panel the top one covers y 0 to 3, the bottom one
// starts at y 56 and the right one at x 96. In the corners the side edge answers even when only
// its neighbouring top edge and itself are flagged: (0, 0) is left and (99, 0) is right.
TEST_F(TPanelFixture, EdgeBandsAndTheirCorners) {
  struct TCase {
    TPanelEdges Flags;
    int32_t X, Y;
    TPanelArea Area;
  };
  const TCase Cases[] = {
      {peTop | peLeft, 0, 0, acLeftEdge}, {peTop | peRight, 99, 0, acRightEdge},
      {peTop, 50, 3, acTopEdge},          {peTop, 50, 4, acNone},
      {peBottom, 50, 56, acBottomEdge},   {peBottom, 50, 55, acNone},
      {peLeft, 3, 30, acLeftEdge},        {peRight, 96, 30, acRightEdge},
      {peRight, 95, 30, acNone},          {0, 0, 0, acNone},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << int(C.Flags) << " " << C.X << "," << C.Y);
    P->SetEdgeFlags(C.Flags);
    EXPECT_EQ(P->GetAreaAt(C.X, C.Y), C.Area);
  }
}

// The drag starts inside the press, before the press itself is reported, so "edge 4" comes ahead
// of "down" in the log.
TEST_F(TPanelFixture, AnImmediateDragEndsWhereItStartedWithoutMoving) {
  Press(*P, 1, 30);
  EXPECT_TRUE(P->IsDragging());
  EXPECT_EQ(P->DragInfo().DragWidth, 10);
  Release(*P, 1, 30);
  EXPECT_FALSE(P->IsDragging());
  // The release that ends a drag is not reported as a plain release.
  EXPECT_EQ(Log.Events, (std::vector<std::string>{"edge 4 1,30", "down 0 1,30 area 4", "edge end 4 1,30"}));
}

TEST_F(TPanelFixture, AThresholdStartsThePendingDragAtThePressPoint) {
  // Turns the immediate start off and sets a threshold of 2 pixels, so a press only leaves a drag
  // pending.
  PanelMouseSettings() = {false, 2};
  Press(*P, 50, 1);
  EXPECT_TRUE(P->DragPending());
  // The two axes are not added up: 1 + 1 would reach the threshold of 2, yet no drag starts.
  Move(*P, 51, 2);  // 1 pixel along each axis
  EXPECT_FALSE(P->IsDragging());
  // Exactly 2 pixels on one axis is enough. The start point stays at the press (50, 1), and the
  // first edge event already carries the current point (50, 3).
  Move(*P, 50, 3);  // 2 pixels down
  EXPECT_TRUE(P->IsDragging());
  EXPECT_EQ(P->DragInfo().StartPoint, (TPoint{50, 1}));
  EXPECT_EQ(P->DragInfo().CurrentPoint, (TPoint{50, 3}));
  Release(*P, 50, 3);
  EXPECT_EQ(Log.Events, (std::vector<std::string>{"down 0 50,1 area 2", "edge 2 50,3", "edge end 2 50,3"}));
  // A release before the threshold is a plain release that leaves nothing pending.
  Log.Events.clear();
  Press(*P, 50, 1);
  Release(*P, 50, 1);
  EXPECT_FALSE(P->DragPending());
  EXPECT_EQ(Log.Events, (std::vector<std::string>{"down 0 50,1 area 2", "up 50,1 area 2"}));
}

TEST_F(TPanelFixture, NoDragWhileBusyOrForRightAndDoubleClicks) {
  // A busy panel still reports the press and the release; only the drag is held back. The count
  // goes back to 0 before the next clicks, so that they are refused for their own reasons.
  P->BeginBusy();
  Press(*P, 1, 30);
  EXPECT_FALSE(P->IsDragging());
  Release(*P, 1, 30);
  P->EndBusy();
  Press(*P, 1, 30, Qt::RightButton);
  EXPECT_FALSE(P->IsDragging());
  Release(*P, 1, 30, Qt::RightButton);
  // One double-click event yields two entries: "dblclick 0", though the point lies in area 4 and
  // no move came before, and then a press with area 4 and the double flag.
  Send(*P, QEvent::MouseButtonDblClick, Qt::LeftButton, 1, 30);
  EXPECT_FALSE(P->IsDragging());
  EXPECT_EQ(Log.Events, (std::vector<std::string>{"down 0 1,30 area 4", "up 1,30 area 4", "down 1 1,30 area 4",
                                                  "up 1,30 area 4", "dblclick 0", "down 0 1,30 area 4 double"}));
}

// The empty middle is never announced: going there logs only the leave of the old area. Moving
// straight from one edge to another logs the leave first, then the enter.
TEST_F(TPanelFixture, AreasAreEnteredAndLeftAsTheMouseMoves) {
  Move(*P, 50, 30, Qt::NoButton);
  Move(*P, 1, 30, Qt::NoButton);
  EXPECT_EQ(P->CurrentArea(), acLeftEdge);
  EXPECT_EQ(P->cursor().shape(), Qt::SplitHCursor);
  Move(*P, 50, 1, Qt::NoButton);
  EXPECT_EQ(P->cursor().shape(), Qt::SplitVCursor);
  Move(*P, 50, 30, Qt::NoButton);
  Send(*P, QEvent::MouseButtonDblClick, Qt::LeftButton, 50, 30);
  // Moves sent by hand never make Qt produce a leave event, so it is sent explicitly. The mouse is
  // over no area by then, so only "exit" follows.
  QEvent Leave(QEvent::Leave);
  QApplication::sendEvent(P.Panel, &Leave);
  EXPECT_EQ(Log.Events, (std::vector<std::string>{"enter 4", "leave 4", "enter 2", "leave 2", "dblclick 0",
                                                  "down 0 50,30 area 0 double", "exit"}));
}

TEST_F(TPanelFixture, ALockedPanelReportsNothing) {
  P->SetInteractionLocked(true);
  Press(*P, 1, 30);
  Move(*P, 5, 30);
  Release(*P, 5, 30);
  Send(*P, QEvent::MouseButtonDblClick, Qt::LeftButton, 1, 30);
  EXPECT_FALSE(P->IsDragging());
  EXPECT_TRUE(Log.Events.empty());
}

TEST_F(TPanelFixture, BusySectionsNestAndReportTheirOuterChanges) {
  int Changes = 0;
  // Fires only when the count goes from 0 to 1 and back from 1 to 0. Of the five calls below just
  // the first and the fourth do so, and the panel is busy at the first change only.
  P->OnBusyChange = [&](TQVCustomPanel* Sender) {
    ++Changes;
    // The event comes after the lock is released: asking the panel does not deadlock.
    EXPECT_EQ(Sender->IsBusy(), Changes == 1);
  };
  P->BeginBusy();
  P->BeginBusy();
  P->EndBusy();
  P->EndBusy();
  P->EndBusy();  // at 0 it stays 0 and fires nothing
  EXPECT_EQ(Changes, 2);
  EXPECT_EQ(P->BusyCount(), 0);
  // The abort request stays set until the next Repaint clears it, so an old request cannot stop a
  // new draw.
  P->AbortDrawing();
  EXPECT_TRUE(P->GetAbortRequested());
  P->Repaint();
  EXPECT_FALSE(P->GetAbortRequested());
}

TEST_F(TPanelFixture, TheDragStateResetsAndItsClassCanBeReplaced) {
  // The inherited constructors let the factory build it from the panel pointer. Reset is virtual,
  // and the override calls the base first so that the base fields are reset too.
  struct TMyDragInfo : TPanelDragInfo {
    using TPanelDragInfo::TPanelDragInfo;
    int Value = 0;
    void Reset() override {
      TPanelDragInfo::Reset();
      Value = -1;
    }
  };
  // The replacement takes effect at once: the next DragInfo() already returns the new type.
  P->SetDragInfoClass([](TQVCustomPanel* Panel) { return std::make_unique<TMyDragInfo>(Panel); });
  auto* Info = dynamic_cast<TMyDragInfo*>(&P->DragInfo());
  ASSERT_NE(Info, nullptr);
  EXPECT_EQ(Info->Panel, P.Panel);
  // PendingEndPoint must survive Reset, unlike the band fields, which go to -2147483647, one above
  // the smallest 32-bit integer.
  Info->PendingEndPoint = {7, 8};
  Info->Value = 5;
  Info->Reset();
  EXPECT_EQ(Info->BandTop, -2147483647);
  EXPECT_EQ(Info->BandHeight, -2147483647);
  EXPECT_EQ(Info->Value, -1);
  EXPECT_EQ(Info->PendingEndPoint, (TPoint{7, 8}));
}

TEST_F(TPanelFixture, AReleaseDuringTheStartEndsTheDragOnceStarted) {
  // The start handler pumps messages and the release arrives meanwhile.
  P->OnPanelDrag = [&](TQVCustomPanel* Sender, uint16_t Phase, uint8_t&, TPanelDragInfo& Info) {
    Log.Events.push_back("drag " + std::to_string(Phase) + " " + std::to_string(Info.CurrentPoint.X));
    // The end is put off until the start handler has returned: phase 3 follows phase 1 and carries
    // x 2 from this release. The phase check keeps the handler from releasing again during the end
    // phase.
    if (Phase == dpStart) Sender->MouseUp(TMouseButton::mbLeft, 0, 2, 30);
  };
  Press(*P, 1, 30);
  EXPECT_FALSE(P->IsDragging());
  EXPECT_EQ(Log.Events, (std::vector<std::string>{"drag 1 1", "drag 3 2", "down 0 1,30 area 4"}));
}

// Each handler throws inside a different mouse method. The guard logs the method, the exception
// type and the text, and flushing must be enabled again after both failures.
TEST_F(TPanelFixture, AFailingHandlerIsReportedAndLeavesNoLockOrDragBehind) {
  std::vector<std::string> GuardLog;
  SetGuardLogWriter([&](const std::string& Line) { GuardLog.push_back(Line); });
  P->OnAreaMouseMove = [](TQVCustomPanel*, TShiftState, int32_t, int32_t, TPanelArea, bool&) {
    throw EProgram("move failed");
  };
  P->OnEdgeDragEnd = [](TQVCustomPanel*, TPanelArea, int32_t, int32_t) { throw EProgram("drop failed"); };
  Move(*P, 50, 30, Qt::NoButton);
  EXPECT_TRUE(P->FlushEnabled());
  Press(*P, 1, 30);
  Release(*P, 1, 30);
  EXPECT_TRUE(P->FlushEnabled());
  EXPECT_FALSE(P->IsDragging());
  // The writer refers to the local GuardLog, so it is removed before that vector goes out of
  // scope.
  SetGuardLogWriter(nullptr);
  EXPECT_EQ(GuardLog, (std::vector<std::string>{"TQVCustomPanel.MouseMove: Exception(EProgram): move failed",
                                                "TQVCustomPanel.MouseUp: Exception(EProgram): drop failed"}));
  ProcessMessages();  // the guard's error box, answered by the default prompter
}

TEST_F(TPanelFixture, ARightReleasePopsUpTheAreasMenu) {
  QMenu Own, ForEdges;
  P->SetPopupMenu(&Own);
  // Menu is replaced for the left edge only. When the handler leaves it alone, as at (50, 30), the
  // panel's own popup menu opens.
  P->OnGetAreaPopupMenu = [&](TQVCustomPanel*, TPanelArea Area, QMenu*& Menu) {
    if (Area == acLeftEdge) Menu = &ForEdges;
  };
  Press(*P, 1, 30, Qt::RightButton);
  Release(*P, 1, 30, Qt::RightButton);
  EXPECT_TRUE(ForEdges.isVisible());
  EXPECT_FALSE(Own.isVisible());
  ForEdges.hide();
  Release(*P, 50, 30, Qt::RightButton);
  EXPECT_TRUE(Own.isVisible());
  Own.hide();
}

// The two digits tell whether width and height changed. An unchanged SetBounds still reports, as
// "00". The collapse to width 0 is silent but remembered, so going on to 120x70 counts as a change
// of both: 0 to 120 and 60 to 70.
TEST_F(TPanelFixture, ResizesAreReportedOnceWithWhatChanged) {
  std::vector<std::string> Sizes;
  P->OnResized = [&](TQVCustomPanel* Sender, bool W, bool H) {
    Sizes.push_back(std::to_string(Sender->width()) + "x" + std::to_string(Sender->height()) + " " + std::to_string(W) +
                    std::to_string(H));
  };
  P->SetBounds(0, 0, 120, 60);
  P->SetBounds(0, 0, 120, 60);
  P->SetBounds(0, 0, 0, 60);  // collapsed: not reported
  P->resize(120, 70);         // by a layout
  // Qt holds back the resize event of a hidden widget until it is shown, so the plain resize above
  // reaches the panel only now.
  P.Host->show();
  QApplication::processEvents();
  EXPECT_EQ(Sizes, (std::vector<std::string>{"120x60 10", "120x60 00", "120x70 11"}));
  EXPECT_TRUE(P->HasPanelSnapshot());
}

// A panel whose repaint is a long data draw that lets the message queue run.
class TPumpingPanel final : public TQVCustomPanel {
 public:
  using TQVCustomPanel::TQVCustomPanel;
  // Depth is the number of Repaint calls currently inside the pump, and MaxDepth keeps its peak. A
  // peak above 1 would mean that a draw was started within a draw.
  int Depth = 0, MaxDepth = 0, Paints = 0;
  void Repaint() override {
    SetAbortRequested(false);
    // Returns before BeginBusy, so a skipped repaint leaves the busy count balanced.
    if (IsUpdating()) return;
    BeginBusy();
    ++Depth;
    MaxDepth = std::max(MaxDepth, Depth);
    Clear();
    // Queued input and paint events are handled here, in the middle of the draw and while the
    // panel is busy.
    ProcessMessages();
    --Depth;
    EndBusy();
    Flush();
    TakeSnapshot();
  }

 protected:
  void paintEvent(QPaintEvent* Event) override {
    ++Paints;
    TQVCustomPanel::paintEvent(Event);
  }
};

// The Qt event loop as the program's message pump.
class TQtPump final : public IMessagePump {
 public:
  void ProcessMessages() override { QCoreApplication::processEvents(); }
  void PostQueuedCall(std::function<void()> Call) override { QMetaObject::invokeMethod(qApp, std::move(Call)); }
  // Does not wait at all; it reports failure at once.
  TPumpWaitResult WaitForHandleOrMessage(const TWaitHandle&, int32_t) override { return TPumpWaitResult::Failed; }
};

TEST(QVCustomPanel, ADrawThatPumpsTakesInputWithoutNestingOrAStuckBusyCount) {
  TQtPump Pump;
  SetMessagePump(&Pump);
  THostedPanel<TPumpingPanel> P(100, 60);
  P->SetEdgeFlags(peLeft);
  P.Host->show();
  // Lets the events of the first showing run before the recorder and the counters are attached, so
  // that they are not counted.
  QApplication::processEvents();
  TRecorder Log;
  Log.Attach(*P);
  int Moves = 0, BusyChanges = 0;
  P->OnAreaMouseMove = [&](TQVCustomPanel*, TShiftState, int32_t, int32_t, TPanelArea, bool&) { ++Moves; };
  P->OnBusyChange = [&](TQVCustomPanel*) { ++BusyChanges; };
  const int PaintsBefore = P->Paints;
  const auto Post = [&](QEvent::Type Type, Qt::MouseButton B, int X, int Y) {
    // postEvent takes ownership, so the event must come from the heap and is not deleted here. It
    // stays queued until Repaint pumps.
    QCoreApplication::postEvent(
        P.Panel, new QMouseEvent(Type, QPointF(X, Y), P->mapToGlobal(QPointF(X, Y)), B,
                                 B == Qt::NoButton ? Qt::NoButton : Qt::MouseButtons(B), Qt::NoModifier));
  };
  Post(QEvent::MouseButtonPress, Qt::LeftButton, 1, 30);
  Post(QEvent::MouseMove, Qt::NoButton, 5, 30);
  // Queues a paint for the pump inside Repaint, next to the posted press and move.
  P->update();
  P->Repaint();
  // Pump is a local object, so it is unregistered before the test ends.
  SetMessagePump(nullptr);
  EXPECT_EQ(P->MaxDepth, 1);
  EXPECT_EQ(P->BusyCount(), 0);
  // One change for the start and one for the end; a nested or unbalanced busy section would show
  // up here or in BusyCount.
  EXPECT_EQ(BusyChanges, 2);
  EXPECT_FALSE(P->IsDragging());  // the press came while busy
  EXPECT_EQ(Log.Events, (std::vector<std::string>{"down 0 1,30 area 4"}));
  EXPECT_EQ(Moves, 1);
  EXPECT_GT(P->Paints, PaintsBefore);
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

// Letters and digits map to their character codes, and F12 to 123, which is 112 for F1 plus 11. A
// key without a counterpart, such as Eacute, gives 0.
TEST(PanelInput, QtKeysAsVirtualKeyCodesAndModifiersAsShiftStates) {
  struct TCase {
    int Key;
    uint16_t Vk;
  };
  const TCase Cases[] = {{Qt::Key_Shift, 16}, {Qt::Key_Control, 17}, {Qt::Key_Escape, 27}, {Qt::Key_PageDown, 34},
                         {Qt::Key_Left, 37},  {Qt::Key_A, 'A'},      {Qt::Key_7, '7'},     {Qt::Key_F12, 123},
                         {Qt::Key_Plus, 107}, {Qt::Key_Eacute, 0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Key);
    EXPECT_EQ(VirtualKeyFromQtKey(C.Key), C.Vk);
  }
  // A fixed provider makes the result independent of the keys really held down. It is removed
  // afterwards so that it does not affect later tests.
  SetModifierKeysProvider([] { return Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier); });
  EXPECT_EQ(CurrentModifierKeys(), ssCtrl | ssShift);
  SetModifierKeysProvider(nullptr);
  EXPECT_EQ(ShiftStateFromQt(Qt::AltModifier, Qt::LeftButton | Qt::MiddleButton), ssAlt | ssLeft | ssMiddle);
}

}  // namespace
}  // namespace quorvel
