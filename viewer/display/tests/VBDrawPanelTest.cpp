// The buffered panel's life and screen: the buffer follows the size (also down to nothing
// and back), freezes show the last flush, flush locks hold flushes back, snapshots, the
// panel colour, and the guard around the widget's events.
#include "viewer/display/panels/FGDrawPanel.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DisplayTestSupport.h"
#include "foundation/ExceptionGuard.h"
#include "foundation/MessagePump.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

constexpr uint32_t White = 0xFFFFFF, Red = 0xFF0000, Blue = 0x0000FF;

// What the widget shows on screen at (X, Y), painted through its paintEvent.
uint32_t Shown(TFGDrawPanel& P, int32_t X, int32_t Y) { return P.grab().toImage().pixel(X, Y) & 0xFFFFFF; }

void Fill(TFGDrawPanel& P, TColor Color, const TRect& R) {
  P.GetBrush().Color = Color;
  P.FillRect(R);
}

class TCountingPanel final : public TFGDrawPanel {
 public:
  using TFGDrawPanel::TFGDrawPanel;
  std::unique_ptr<TDrawPanelSnapshot> CreateSnapshot() override {
    ++Snapshots;
    return TFGDrawPanel::CreateSnapshot();
  }
  int Snapshots = 0;
};

class TFailingPanel final : public TFGDrawPanel {
 public:
  using TFGDrawPanel::TFGDrawPanel;
  void Clear() override { throw EProgram("clear failed"); }
};

}  // namespace

TEST(VBDrawPanel, TheBufferFollowsTheSizeDownToNothingAndBack) {
  THostedPanel<> P(60, 40);
  TRect R;
  P->GetBufferRect(R);
  EXPECT_EQ(R, (TRect{0, 0, 59, 39}));
  P->SetCaption("ab");
  struct Step {
    const char* Name;
    int32_t W, H;
    bool Ready;
  };
  const std::vector<Step> Steps = {
      {"collapsed in width", 0, 40, false}, {"back", 50, 30, true},   {"collapsed in height", 50, 0, false},
      {"same size again", 50, 30, true},    {"larger", 80, 45, true}, {"smaller", 24, 16, true},
  };
  for (const Step& S : Steps) {
    SCOPED_TRACE(S.Name);
    Fill(*P.Panel, clRed, {0, 0, 5, 5});
    P->SetBounds(0, 0, S.W, S.H);
    EXPECT_EQ(P->IsBufferReady(), S.Ready);
    P->GetBufferRect(R);
    EXPECT_EQ(R, S.Ready ? (TRect{0, 0, S.W - 1, S.H - 1}) : (TRect{-1, -1, -1, -1}));
    if (!S.Ready) continue;
    // Blank after the change: the background and the caption in the middle.
    const TBox Caption = BoxOf(Ink(*P));
    EXPECT_EQ(P.At(0, 0), White);
    EXPECT_NEAR((Caption.X0 + Caption.X1) / 2.0, (S.W - 1) / 2.0, 3);
    EXPECT_EQ(P->FrontImage().size(), QSize(S.W, S.H));
    // And it draws again.
    P->MoveTo(0, S.H - 1);
    P->LineTo(S.W - 1, S.H - 1);
    EXPECT_EQ(P.At(S.W - 1, S.H - 1), 0u);
  }
}

TEST(VBDrawPanel, ResizesThroughTheWidgetRunTheSameCode) {
  THostedPanel<> P(60, 40);
  P.Host->show();
  P->resize(0, 30);
  EXPECT_FALSE(P->IsBufferReady());
  P->resize(70, 25);
  EXPECT_TRUE(P->IsBufferReady());
  EXPECT_EQ(P->Buffer().Width(), 70);
  EXPECT_EQ(Shown(*P.Panel, 69, 24), White);
}

TEST(VBDrawPanel, AFreezeShowsTheLastFlush) {
  THostedPanel<> P;
  P->BeginUpdate();
  Fill(*P.Panel, clRed, {0, 0, 9, 9});  // drawn, not flushed
  EXPECT_EQ(Shown(*P.Panel, 5, 5), White);
  P->Flush();
  EXPECT_EQ(Shown(*P.Panel, 5, 5), Red);
  Fill(*P.Panel, clBlue, {20, 0, 29, 9});
  P->FlushRect(20, 0, 29, 9);  // a paste without the frozen image's refresh
  EXPECT_EQ(P->FrontImage().pixel(25, 5) & 0xFFFFFF, Blue);
  EXPECT_EQ(Shown(*P.Panel, 25, 5), White);  // the screen keeps the frozen image
  P->Paint();
  EXPECT_EQ(Shown(*P.Panel, 25, 5), White);
  P->EndUpdate();
  EXPECT_FALSE(P->IsUpdating());
  EXPECT_EQ(Shown(*P.Panel, 25, 5), Blue);
  EXPECT_EQ(Shown(*P.Panel, 5, 5), Red);
}

TEST(VBDrawPanel, NestedFreezesTakeOneFrozenImage) {
  THostedPanel<TCountingPanel> P;
  P->BeginUpdate();
  P->BeginUpdate();
  EXPECT_EQ(P->Snapshots, 1);
  Fill(*P.Panel, clRed, {0, 0, 9, 9});
  P->Flush();  // refreshes the frozen image
  EXPECT_EQ(P->Snapshots, 2);
  Fill(*P.Panel, clBlue, {0, 0, 9, 9});
  P->EndUpdate();
  EXPECT_TRUE(P->IsUpdating());
  EXPECT_EQ(Shown(*P.Panel, 5, 5), Red);
  P->EndUpdate();
  EXPECT_FALSE(P->IsUpdating());
  EXPECT_EQ(Shown(*P.Panel, 5, 5), Blue);
  // A resize drops the frozen image: a freeze then shows nothing new until it ends.
  P->BeginUpdate();
  P->SetBounds(0, 0, 60, 40);
  P->Flush();
  EXPECT_EQ(P->Snapshots, 3);
  P->EndUpdate();
}

TEST(VBDrawPanel, CountersNeverGoBelowZero) {
  THostedPanel<> P;
  P->EnableFlush();
  P->EnableFlush();
  P->EndUpdate();
  P->EndUpdate();
  EXPECT_TRUE(P->FlushEnabled());
  EXPECT_FALSE(P->IsUpdating());
  P->DisableFlush();
  P->BeginUpdate();
  EXPECT_FALSE(P->FlushEnabled());
  EXPECT_TRUE(P->IsUpdating());
  P->EnableFlush();
  P->EndUpdate();
  EXPECT_TRUE(P->FlushEnabled());
  EXPECT_FALSE(P->IsUpdating());
}

TEST(VBDrawPanel, AFlushLockHoldsFlushesBack) {
  THostedPanel<> P;
  P->DisableFlush();
  P->DisableFlush();
  Fill(*P.Panel, clRed, {0, 0, 9, 9});
  P->Flush();
  P->Paint();
  P->FlushRectIfEnabled(0, 0, 9, 9);
  EXPECT_EQ(Shown(*P.Panel, 5, 5), White);
  P->EnableFlush();
  P->Flush();
  EXPECT_EQ(Shown(*P.Panel, 5, 5), White);
  P->EnableFlush();
  P->FlushRectIfEnabled(0, 0, 4, 4);
  EXPECT_EQ(Shown(*P.Panel, 2, 2), Red);
  EXPECT_EQ(Shown(*P.Panel, 7, 7), White);
  P->Flush();
  EXPECT_EQ(Shown(*P.Panel, 7, 7), Red);
}

TEST(VBDrawPanel, Snapshots) {
  THostedPanel<> P;
  EXPECT_FALSE(P->HasSnapshot());
  P->RestoreStoredSnapshot(nullptr);  // neither given nor stored: nothing
  P->StoreSnapshot();
  EXPECT_TRUE(P->HasSnapshot());
  Fill(*P.Panel, clRed, {0, 0, 9, 9});
  P->RestoreStoredSnapshot(nullptr);
  EXPECT_EQ(P.At(5, 5), White);
  EXPECT_EQ(Shown(*P.Panel, 5, 5), White);  // restoring flushes

  Fill(*P.Panel, clBlue, {0, 0, 9, 9});
  const std::unique_ptr<TDrawPanelSnapshot> Blue9 = P->CreateSnapshot();
  Fill(*P.Panel, clRed, {0, 0, 59, 39});
  P->RestoreStoredSnapshot(Blue9.get());
  EXPECT_EQ(P.At(5, 5), Blue);
  EXPECT_EQ(P.At(15, 5), White);

  // A snapshot keeps the picture of its moment whatever draws into the buffer next.
  const std::vector<std::pair<const char*, std::function<void()>>> Draws = {
      {"fill",
       [&] {
         Fill(*P.Panel, clRed, {0, 0, 59, 39});
       }},
      {"line",
       [&] {
         P->MoveTo(0, 20);
         P->LineTo(59, 20);
       }},
      {"circle", [&] { P->Circle(30, 20, 10); }},
      {"text", [&] { P->TextOutEx(nullptr, 2, 2, "WWWW", haLeft, vaTop); }},
      {"clear", [&] { P->Clear(); }},
  };
  for (const auto& [Name, Draw] : Draws) {
    SCOPED_TRACE(Name);
    Fill(*P.Panel, clBlue, {0, 0, 9, 9});
    const QImage Before = P->Buffer().Image().copy();
    const std::unique_ptr<TDrawPanelSnapshot> Taken = P->CreateSnapshot();
    Draw();
    EXPECT_NE(P->Buffer().Image(), Before);
    P->RestoreStoredSnapshot(Taken.get());
    EXPECT_EQ(P->Buffer().Image(), Before);
  }

  // A snapshot of a larger panel is cut to this one.
  THostedPanel<> Large(100, 100);
  Fill(*Large.Panel, clRed, {0, 0, 99, 99});
  const std::unique_ptr<TDrawPanelSnapshot> Big = Large->CreateSnapshot();
  P->RestoreStoredSnapshot(Big.get());
  EXPECT_EQ(P.At(59, 39), Red);
}

TEST(VBDrawPanel, TheColourClearsAndShows) {
  THostedPanel<> P;
  Fill(*P.Panel, clBlue, {0, 0, 9, 9});
  P->SetColor(clRed);
  EXPECT_EQ(P.At(5, 5), Red);
  EXPECT_EQ(P.At(59, 39), Red);
  EXPECT_EQ(Shown(*P.Panel, 5, 5), Red);
  // EraseBackground covers the whole buffer, its last column and row included.
  Fill(*P.Panel, clBlue, {0, 0, 59, 39});
  P->EraseBackground();
  EXPECT_EQ(Ink(*P, Red), TPixelSet{});
}

TEST(VBDrawPanel, EventsRunThroughTheGuard) {
  std::vector<std::string> Log;
  SetGuardLogWriter([&Log](const std::string& Line) { Log.push_back(Line); });
  QWidget Host;
  Host.resize(200, 200);
  auto* P = new TFailingPanel(&Host);
  P->setGeometry(0, 0, 50, 50);
  EXPECT_NO_THROW(Host.show());
  EXPECT_NO_THROW(P->resize(60, 60));
  SetGuardLogWriter(nullptr);
  ASSERT_FALSE(Log.empty());
  EXPECT_EQ(Log.front(), "TFGDrawPanel.Resize: Exception(EProgram): clear failed");
  // The guard's error box, answered by the default prompter: while it waits, the guard shows
  // no other box.
  ProcessMessages();
}
