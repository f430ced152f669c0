// The hint's states, its placement and the Qt timer and cursor behind it.
#include "foundation/gui/controls/CustomHint.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include "foundation/ExceptionGuard.h"

namespace quorvel {

namespace {

// Each Start gives one timeout, so whoever wants another tick must start the timer again, as
// TCustomHint::Timer does while following the text.
class TQtHintTimer final : public IHintTimer {
 public:
  TQtHintTimer() {
    FTimer.setSingleShot(true);
    QObject::connect(&FTimer, &QTimer::timeout, Guarded("TCustomHint", "Timer", [this] {
      if (OnTimer) OnTimer();
    }));
  }
  void Start(int32_t Ms) override { FTimer.start(Ms); }
  void Stop() override { FTimer.stop(); }
  bool Active() const override { return FTimer.isActive(); }

 private:
  QTimer FTimer;
};

// The current cursor's image, or the usual cursor size with its centre as hot spot.
TCursorMeasure QtCursorMeasure() {
  TCursorMeasure Measure;
  const QCursor* Override = QGuiApplication::overrideCursor();
  // An override cursor set for the whole application is what the user sees, so it is measured in
  // preference to the default one.
  const QCursor Cursor = Override != nullptr ? *Override : QCursor();
  const QPixmap Picture = Cursor.pixmap();
  // A cursor with a standard shape has no pixmap; the defaults of TCursorMeasure, 32 by 32 with
  // the hot spot at (16, 16), then stand.
  if (!Picture.isNull()) {
    Measure.Width = Picture.width();
    Measure.Height = Picture.height();
    Measure.HotSpot = Cursor.hotSpot();
  }
  return Measure;
}

QRect QtDesktop() {
  const QScreen* Screen = QGuiApplication::primaryScreen();
  return Screen != nullptr ? Screen->virtualGeometry() : QRect(0, 0, 1920, 1080);
}

}  // namespace

QRect PlaceHintRect(QSize HintSize, QPoint Mouse, const TCursorMeasure& Cursor, const QRect& Bounds,
                    const QRect& Desktop) {
  const int32_t BoundsBottom = Bounds.bottom() == -1 ? Desktop.bottom() : Bounds.bottom();
  const int32_t BoundsRight = Bounds.right() == -1 ? Desktop.right() : Bounds.right();
  const int32_t W = HintSize.width();
  const int32_t H = HintSize.height();
  // The cursor's image on the screen: (0, 0, width - 1, height - 1) at the mouse less the hot spot.
  const int32_t CursorBottom = Cursor.Height - 1 + Mouse.y() - Cursor.HotSpot.y();
  // With a 32 by 32 cursor, hot spot (16, 16), the mouse at y 100, a hint 20 high and a bottom of
  // 1079, CursorBottom is 115; 135 is below 1079, so Dy is 14 and the top lands at 114. At y 1050
  // the sum is 1085, so Dy is -20 and the hint starts at 1030.
  const int32_t Dy = H + CursorBottom < BoundsBottom ? Cursor.Height - Cursor.HotSpot.y() - 2 : -H;
  // For a hint 80 wide with the mouse at x 1900 and a right bound of 1919, Dx is 1919 - 80 - 1900
  // = -61, so the left edge moves to 1839.
  const int32_t Dx = W + Mouse.x() >= BoundsRight ? BoundsRight - W - Mouse.x() : 0;
  return QRect(Mouse.x() + Dx, Mouse.y() + Dy, W, H);
}

TCustomHint::TCustomHint(std::unique_ptr<IHintTimer> Timer)
    : MousePos([] { return QCursor::pos(); }), MeasureCursor(QtCursorMeasure), DesktopRect(QtDesktop) {
  FTimer = Timer ? std::move(Timer) : std::make_unique<TQtHintTimer>();
  // The callback holds this object's address, so the object must stay where it is (copying is
  // deleted) and the destructor has to clear the callback.
  FTimer->OnTimer = [this] { this->Timer(); };
  AssignQFont(Font, QToolTip::font());
  Font.Color = clInfoText;
}

TCustomHint::~TCustomHint() {
  FTimer->OnTimer = nullptr;
  FTimer->Stop();
  FWindow.reset();
}

void TCustomHint::SetHintWindowClass(THintWindowClass Class) { FWindowClass = std::move(Class); }

// HideHint leaves FHasHint, FHintPos and FText as they are. A hint that timed out therefore does
// not come back for the same point and text; the mouse has to move or the text has to change
// first.
void TCustomHint::ActivateHint(QPoint Point, const std::string& Text, int32_t DelayMs) {
  if (FHasHint && Point == FHintPos && Text == FText) return;
  HideHint();
  FHintPos = Point;
  FText = Text;
  FHasHint = true;
  FState = TState::WaitingToShow;
  if (DelayMs <= 0) {
    // Without a delay the timer step runs directly; the state set just above makes it call Show
    // before this method returns.
    Timer();
  } else {
    FTimer->Start(DelayMs);
  }
}

void TCustomHint::HideHint() {
  // An expired timer is no longer active, so the window must be tested too: when the pause ends,
  // only the window tells that there is something to hide.
  if (!FWindow && !FTimer->Active()) return;
  FTimer->Stop();
  FState = TState::Idle;
  if (FWindow) {
    FWindow->hide();
    FWindow.reset();
  }
}

// Resolves each edge by itself, so a caller can limit one side and leave the others at -1. Left
// and top become 0, while right and bottom come from the desktop.
QRect TCustomHint::EffectiveBounds() const {
  const QRect Desktop = DesktopRect();
  QRect Bounds = FBounds;
  if (Bounds.left() == -1) Bounds.setLeft(0);
  if (Bounds.right() == -1) Bounds.setRight(Desktop.right());
  if (Bounds.top() == -1) Bounds.setTop(0);
  if (Bounds.bottom() == -1) Bounds.setBottom(Desktop.bottom());
  return Bounds;
}

void TCustomHint::Show() {
  FTimer->Stop();
  // The hint is placed at the mouse's position now, not at the point given to ActivateHint, as the
  // mouse may have moved during the delay.
  const QPoint Mouse = MousePos();
  FWindow = FWindowClass ? FWindowClass() : std::make_unique<THintWindow>();
  FWindow->SetColor(Color);
  // The font must be set before CalcHintRect, which measures the text with it.
  FWindow->SetHintFont(Font);
  const QRect Bounds = EffectiveBounds();
  const QRect Size = FWindow->CalcHintRect(Bounds.right() - Bounds.left() + 1, FText);
  const QRect Placed = PlaceHintRect(Size.size(), Mouse, MeasureCursor(), Bounds, DesktopRect());
  FPlacedPos = Placed.topLeft();
  FWindow->ActivateHint(Placed, FText);
  // In the following state nothing here hides the hint by time; it stays until HideHint is called.
  // Otherwise one run of HidePauseMs ends it.
  if (UpdateIntervalMs >= 1) {
    FState = TState::Following;
    FTimer->Start(UpdateIntervalMs);
  } else {
    FState = TState::ShowingUntilPause;
    FTimer->Start(HidePauseMs);
  }
}

void TCustomHint::Timer() {
  switch (FState) {
    case TState::WaitingToShow: Show(); break;
    case TState::Following:
      if (FWindow && FWindow->Text() != FText) {
        FTimer->Stop();
        const QRect Bounds = EffectiveBounds();
        const QRect Size = FWindow->CalcHintRect(Bounds.right() - Bounds.left() + 1, FText);
        // The hint stays where it was placed and takes the new text's size.
        FWindow->ActivateHint(Size.translated(FPlacedPos), FText);
      }
      // Restarted on every tick, whether the text changed or not, because the timer fires only
      // once per start.
      FTimer->Start(UpdateIntervalMs);
      break;
    case TState::ShowingUntilPause:
    case TState::Idle: HideHint(); break;
  }
}

}  // namespace quorvel
