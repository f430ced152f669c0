// A hint next to the mouse cursor: after a delay a hint window shows the text just below
// the cursor's image (or above the mouse point when there is no room), shifted left to stay
// within the bounds; it hides after a pause, or follows changes of the text when an update
// interval is set. The signal screen owns one and calls it from its mouse handling.
#pragma once

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/Colors.h"
#include "foundation/gui/controls/HintWindow.h"
#include "foundation/gui/graphics/Graphics.h"

namespace quorvel {

// The single-shot timer of a hint; tests install one that they fire by hand.
class IHintTimer {
 public:
  virtual ~IHintTimer() = default;
  virtual void Start(int32_t Ms) = 0;
  virtual void Stop() = 0;
  virtual bool Active() const = 0;
  // Called when the time has passed (the timer has stopped by then).
  std::function<void()> OnTimer;
};

// The size of the mouse cursor's image and its hot spot.
struct TCursorMeasure {
  int32_t Width = 32;
  int32_t Height = 32;
  QPoint HotSpot{16, 16};
};

// Where a hint of HintSize goes for the mouse at Mouse under a cursor of Cursor, within
// Bounds (screen coordinates, right and bottom inclusive; -1 stands for the desktop's edge,
// given as Desktop). Below the cursor's image when the hint ends above the bounds' bottom,
// else ending at the mouse row; shifted left to end at the bounds' right edge when needed.
QRect PlaceHintRect(QSize HintSize, QPoint Mouse, const TCursorMeasure& Cursor, const QRect& Bounds,
                    const QRect& Desktop);

// GUI thread only. Texts are UTF-8.
class TCustomHint {
 public:
  enum class TState { Idle = 0, WaitingToShow = 1, Following = 2, ShowingUntilPause = 3 };
  using THintWindowClass = std::function<std::unique_ptr<THintWindow>()>;

  // Without a timer, a Qt timer is used.
  explicit TCustomHint(std::unique_ptr<IHintTimer> Timer = nullptr);
  ~TCustomHint();
  TCustomHint(const TCustomHint&) = delete;
  TCustomHint& operator=(const TCustomHint&) = delete;

  // Shows Text for the mouse at Point after DelayMs (at once for 0 or less); nothing when
  // Point and Text are those of the current hint.
  void ActivateHint(QPoint Point, const std::string& Text, int32_t DelayMs);
  void HideHint();

  void SetHintWindowClass(THintWindowClass Class);
  // The area the hint must stay in (screen coordinates, inclusive); -1 values: the desktop.
  void SetBoundsRect(const QRect& Rect) { FBounds = Rect; }
  const QRect& BoundsRect() const { return FBounds; }

  TColor Color = clInfoBk;
  TFont Font;
  int32_t HidePauseMs = 2500;
  // With 1 or more, a shown hint follows changes of its text at this interval.
  int32_t UpdateIntervalMs = 0;

  const std::string& Text() const { return FText; }
  // Changes the text; a hint that follows its text shows it at the next interval.
  void SetText(const std::string& Text) { FText = Text; }
  TState State() const { return FState; }
  THintWindow* Window() const { return FWindow.get(); }

  // Where the mouse is, how the cursor measures and how large the desktop is; tests
  // replace them.
  std::function<QPoint()> MousePos;
  std::function<TCursorMeasure()> MeasureCursor;
  std::function<QRect()> DesktopRect;

 private:
  void Timer();
  void Show();
  QRect EffectiveBounds() const;

  std::unique_ptr<IHintTimer> FTimer;
  THintWindowClass FWindowClass;
  std::unique_ptr<THintWindow> FWindow;
  std::string FText;
  QPoint FHintPos{-1, -1};
  bool FHasHint = false;
  QPoint FPlacedPos;
  QRect FBounds{QPoint(-1, -1), QPoint(-1, -1)};
  TState FState = TState::Idle;
};

}  // namespace quorvel
