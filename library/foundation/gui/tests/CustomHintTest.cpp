// The cursor hint: where it is placed (below the cursor's image, above the mouse near the
// bottom, shifted left near the right edge) and its states driven by a timer fired by hand.
#include "foundation/gui/controls/CustomHint.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel {
namespace {

TEST(CustomHintTest, PlacementBelowTheCursorAboveTheMouseOrShiftedLeft) {
  const QRect Desktop(0, 0, 1920, 1080);
  const TCursorMeasure Arrow{32, 32, QPoint(0, 0)};
  const QRect Anywhere(QPoint(-1, -1), QPoint(-1, -1));
  struct TCase {
    const char* Name;
    QPoint Mouse;
    QRect Bounds;
    QRect Expected;
  };
  const TCase Cases[] = {
      // 30 below the mouse: the cursor's height less its hot spot less 2.
      {"room everywhere", {100, 100}, Anywhere, QRect(100, 130, 80, 20)},
      {"bottom of the bounds", {100, 100}, QRect(QPoint(0, 0), QPoint(500, 150)), QRect(100, 80, 80, 20)},
      {"bottom of the desktop", {100, 1040}, Anywhere, QRect(100, 1020, 80, 20)},
      {"right of the bounds", {250, 100}, QRect(QPoint(0, 0), QPoint(300, 600)), QRect(220, 130, 80, 20)},
      {"right of the desktop", {1900, 100}, Anywhere, QRect(1839, 130, 80, 20)},
      {"corner", {290, 140}, QRect(QPoint(0, 0), QPoint(300, 150)), QRect(220, 120, 80, 20)},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(PlaceHintRect(QSize(80, 20), C.Mouse, Arrow, C.Bounds, Desktop), C.Expected);
  }
  // A cursor whose hot spot is its centre: the hint starts just below its lower half.
  EXPECT_EQ(PlaceHintRect(QSize(80, 20), {100, 100}, TCursorMeasure{}, Anywhere, Desktop).top(), 114);
}

class TFakeTimer final : public IHintTimer {
 public:
  void Start(int32_t Ms) override {
    Starts.push_back(Ms);
    Running = true;
  }
  void Stop() override { Running = false; }
  bool Active() const override { return Running; }
  void Fire() {
    Running = false;
    OnTimer();
  }
  std::vector<int32_t> Starts;
  bool Running = false;
};

class CustomHintStates : public ::testing::Test {
 protected:
  CustomHintStates() {
    auto Owned = std::make_unique<TFakeTimer>();
    Timer = Owned.get();
    Hint = std::make_unique<TCustomHint>(std::move(Owned));
    Hint->MousePos = [] { return QPoint(200, 300); };
    Hint->MeasureCursor = [] { return TCursorMeasure{32, 32, QPoint(0, 0)}; };
    Hint->DesktopRect = [] { return QRect(0, 0, 1920, 1080); };
  }
  TFakeTimer* Timer;
  std::unique_ptr<TCustomHint> Hint;
};

TEST_F(CustomHintStates, ShowsAfterTheDelayAndHidesAfterThePause) {
  using TState = TCustomHint::TState;
  Hint->ActivateHint({200, 300}, "EEG C3-A2", 500);
  EXPECT_EQ(Hint->State(), TState::WaitingToShow);
  EXPECT_EQ(Hint->Window(), nullptr);
  // The same point and text again: the delay does not start over.
  Hint->ActivateHint({200, 300}, "EEG C3-A2", 500);
  EXPECT_EQ(Timer->Starts, std::vector<int32_t>{500});

  Timer->Fire();
  EXPECT_EQ(Hint->State(), TState::ShowingUntilPause);
  ASSERT_NE(Hint->Window(), nullptr);
  EXPECT_TRUE(Hint->Window()->isVisible());
  EXPECT_EQ(Hint->Window()->Text(), "EEG C3-A2");
  EXPECT_EQ(Hint->Window()->geometry().topLeft(), QPoint(200, 330));
  EXPECT_EQ(Timer->Starts.back(), 2500);

  Timer->Fire();
  EXPECT_EQ(Hint->State(), TState::Idle);
  EXPECT_EQ(Hint->Window(), nullptr);
  // Resting on the same place with the same text brings no new hint.
  Hint->ActivateHint({200, 300}, "EEG C3-A2", 0);
  EXPECT_EQ(Hint->Window(), nullptr);
  // A new point shows at once without delay.
  Hint->ActivateHint({201, 300}, "EEG C3-A2", 0);
  EXPECT_NE(Hint->Window(), nullptr);
  Hint->HideHint();
  EXPECT_EQ(Hint->Window(), nullptr);
  EXPECT_FALSE(Timer->Active());
}

TEST_F(CustomHintStates, WithAnUpdateIntervalTheHintFollowsItsText) {
  Hint->UpdateIntervalMs = 100;
  Hint->ActivateHint({200, 300}, "12.5 uV", 0);
  EXPECT_EQ(Hint->State(), TCustomHint::TState::Following);
  EXPECT_EQ(Timer->Starts.back(), 100);
  const QPoint Placed = Hint->Window()->geometry().topLeft();
  Hint->SetText("-130.25 uV");
  Hint->MousePos = [] { return QPoint(600, 700); };
  Timer->Fire();
  EXPECT_EQ(Hint->Window()->Text(), "-130.25 uV");
  EXPECT_EQ(Hint->Window()->geometry().topLeft(), Placed);
  EXPECT_TRUE(Timer->Active());
  // Nothing changed: it stays as it is and keeps following.
  Timer->Fire();
  EXPECT_EQ(Hint->State(), TCustomHint::TState::Following);
  EXPECT_NE(Hint->Window(), nullptr);
}

TEST_F(CustomHintStates, ItsOwnWindowClassIsUsed) {
  struct TMarked : THintWindow {};
  bool Made = false;
  Hint->SetHintWindowClass([&Made] {
    Made = true;
    return std::make_unique<TMarked>();
  });
  Hint->ActivateHint({1, 1}, "x", 0);
  EXPECT_TRUE(Made);
  EXPECT_NE(dynamic_cast<TMarked*>(Hint->Window()), nullptr);
}

}  // namespace
}  // namespace quorvel
