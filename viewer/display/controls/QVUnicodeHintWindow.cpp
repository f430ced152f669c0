// Measuring and painting the hint window, and the event filter that shows tool tips in it.
#include "viewer/display/controls/QVUnicodeHintWindow.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <memory>

#include "foundation/ExceptionGuard.h"
#include "foundation/UTF8Detection.h"
#include "foundation/gui/controls/CustomHint.h"
#include "foundation/gui/graphics/Canvas.h"
#include "foundation/gui/graphics/ColorConversion.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/display/graphics/TextLayout.h"
#include "viewer/display/helpers/HintTags.h"

namespace quorvel {

namespace {

// Room around the text: the text starts 2 pixels right and down; 6 and 2 are added.
constexpr int32_t TextOffset = 2;
constexpr int32_t ExtraWidth = 6;
constexpr int32_t ExtraHeight = 2;

QString ToQString(const std::string& Text) {
  return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

// The pieces of a line between its tabs and where each begins, tabs moved to the next
// multiple of TabStop.
std::vector<std::pair<std::string, int32_t>> TabbedPieces(const TFont& Font, const std::string& Line, int32_t TabStop,
                                                          int32_t& Width) {
  // Each tab ends a piece, so two tabs in a row give an empty piece between them, and a line
  // without tabs gives one piece at 0.
  std::vector<std::pair<std::string, int32_t>> Pieces;
  int32_t X = 0;
  size_t Start = 0;
  for (;;) {
    const size_t Tab = Line.find('\t', Start);
    const std::string Piece = Line.substr(Start, Tab == std::string::npos ? std::string::npos : Tab - Start);
    Pieces.emplace_back(Piece, X);
    X += TextMeasurer().TextExtent(Font, Piece).cx;
    if (Tab == std::string::npos) break;
    // With a tab stop of 80, text ending at 30 continues at (30 / 80 + 1) * 80 = 80, and text
    // ending exactly at 80 continues at 160, so a tab moves on even from a stop. A stop of 0 would
    // divide by zero; the tab then takes no room.
    X = TabStop > 0 ? (X / TabStop + 1) * TabStop : X;
    Start = Tab + 1;
  }
  // The end of the last piece; after a trailing tab that is the tab stop itself, so the tab counts
  // in the width.
  Width = X;
  return Pieces;
}

// QPainter places text by its baseline, so the font's ascent is added to the top of the line.
void DrawPiece(QPainter& Painter, const TFont& Font, int32_t X, int32_t Top, const std::string& Text) {
  if (Text.empty()) return;
  Painter.drawText(X, Top + TextMeasurer().Ascent(Font), ToQString(Text));
}

// The application-wide hint: the window, the hide timer and the tool-tip filter.
class THintController final : public QObject {
 public:
  // The timer is a member and the sender of the connection, so the captured pointer is not used
  // after the controller is gone.
  THintController() {
    FHideTimer.setSingleShot(true);
    QObject::connect(&FHideTimer, &QTimer::timeout, Guarded("TQVUnicodeHintWindow", "HideTimer", [this] { Cancel(); }));
    FWindow = std::make_unique<TQVUnicodeHintWindow>();
  }

  TQVUnicodeHintWindow* Window() const { return FWindow.get(); }

  void Activate(const QPoint& GlobalPos, const std::string& Hint) {
    // An empty text takes down the hint that still shows, as when the mouse moves on to a widget
    // without a tool tip.
    if (Hint.empty()) {
      Cancel();
      return;
    }
    const QScreen* Screen = QGuiApplication::screenAt(GlobalPos);
    // A point outside every screen falls back to the primary screen, and without one to a fixed
    // rectangle, so that the measuring and placing below have an area to work with.
    if (Screen == nullptr) Screen = QGuiApplication::primaryScreen();
    const QRect Desktop = Screen != nullptr ? Screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    const QRect Size = FWindow->CalcHintRect(Desktop.width(), Hint);
    TCursorMeasure Cursor;
    const QPixmap Picture = QCursor().pixmap();
    if (!Picture.isNull()) {
      Cursor.Width = Picture.width();
      Cursor.Height = Picture.height();
      Cursor.HotSpot = QCursor().hotSpot();
    }
    const QRect Place = PlaceHintRect(Size.size(), GlobalPos, Cursor, QRect(QPoint(-1, -1), QPoint(-1, -1)), Desktop);
    FWindow->ActivateHint(Place, Hint);
    // Starting a running timer restarts it, so a new hint gets the full pause, not what the
    // previous one left over.
    FHideTimer.start(HintHidePause());
  }

  void Cancel() {
    FHideTimer.stop();
    if (FWindow) FWindow->hide();
  }

 protected:
  // Sees the events of the whole application and lets through whatever is not a tool-tip request
  // to a widget. The isWidgetType test is what makes the cast to QWidget below valid.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::ToolTip || !Watched->isWidgetType()) return false;
    GuardCall("TQVUnicodeHintWindow", "ShowHint", [&] {
      const auto* Widget = static_cast<QWidget*>(Watched);
      const auto* Help = static_cast<QHelpEvent*>(Event);
      Activate(Help->globalPos(), Widget->toolTip().toStdString());
    });
    // Consuming the event keeps Qt from showing its own tool tip beside this window; that holds
    // for an empty tool tip too.
    return true;
  }

 private:
  QTimer FHideTimer;
  std::unique_ptr<TQVUnicodeHintWindow> FWindow;
};

// The installed controller. It goes with the application's event loop (or with
// UninstallUnicodeHintWindow); one still installed when the process ends is left alone: by
// then the application object, or its display connection, may be gone, and a window cannot
// be destroyed without them.
struct TInstalled {
  std::unique_ptr<THintController> Controller;
  ~TInstalled() { (void)Controller.release(); }
};

// Returns the holder by reference, so that install can fill it, uninstall can reset it and the
// others can test it for null.
std::unique_ptr<THintController>& Controller() {
  static TInstalled Installed;
  return Installed.Controller;
}

int32_t& HidePauseMs() {
  static int32_t Ms = 2500;
  return Ms;
}

}  // namespace

// The tab stop is measured once, in the hint font, and serves hints in either font. Measuring and
// painting both read it, so columns fall where the size was calculated for them.
TQVUnicodeHintWindow::TQVUnicodeHintWindow(QWidget* Parent) : THintWindow(Parent) {
  setObjectName("QVUnicodeHintWindow");
  TFont HintFont;
  AssignQFont(HintFont, QToolTip::font());
  HintFont.Color = clInfoText;
  SetHintFont(HintFont);
  FUnicodeFont.Name = HasSettings() ? GetAnnotationFontName() : "Tahoma";
  FUnicodeFont.Height = HintFont.Height;
  FUnicodeFont.Color = clBlack;
  FUnicodeFont.Charset = 0;
  // LineWidth and paintEvent take the front entry without a check, so the list must not be empty.
  // The lower bound of 0 keeps the cast to unsigned from wrapping.
  FTabStops = {static_cast<uint32_t>(std::max(0, TextMeasurer().TextExtent(HintFont, "123456789012").cx))};
}

const TFont& TQVUnicodeHintWindow::FontFor(const std::string& Hint) const {
  return IsUTF8(Hint) ? FUnicodeFont : HintFont();
}

int32_t TQVUnicodeHintWindow::LineWidth(const TFont& Font, const std::string& Line) const {
  int32_t Width = 0;
  TabbedPieces(Font, Line, static_cast<int32_t>(FTabStops.front()), Width);
  return Width;
}

// Must mirror paintEvent: same font, same split or wrap, same extra room. A wrapped text of 100 by
// 26 pixels gives a window of 106 by 28. MaxWidth limits the text, not the window, and has no
// effect on a hint with colour tags, whose lines are not wrapped.
QRect TQVUnicodeHintWindow::CalcHintRect(int32_t MaxWidth, const std::string& Hint) const {
  const TFont& Font = FontFor(Hint);
  if (!HasHintColorTags(Hint)) {
    const TTextLayout Layout = LayoutText(Font, Hint, MaxWidth);
    return QRect(0, 0, Layout.Size.cx + ExtraWidth, Layout.Size.cy + ExtraHeight);
  }
  int32_t Widest = 0, Height = 0;
  // Only the texts of the lines matter for the size; their colours are used when painting.
  for (const THintLine& Line : SplitHintLines(Hint, Font.Color, Color())) {
    Widest = std::max(Widest, LineWidth(Font, Line.Text));
    Height += TextMeasurer().TextExtent(Font, Line.Text).cy;
  }
  return QRect(0, 0, Widest + ExtraWidth, Height + ExtraHeight);
}

void TQVUnicodeHintWindow::paintEvent(QPaintEvent*) {
  GuardCall("TQVUnicodeHintWindow", "Paint", [this] {
    QPainter Painter(this);
    Painter.fillRect(rect(), ToQColor(Color()));
    const TFont& Font = FontFor(Text());
    Painter.setFont(ToQFont(Font));
    if (!HasHintColorTags(Text())) {
      Painter.setPen(ToQColor(HintFont().Color));
      // Taking the extra width off again wraps at the text width that CalcHintRect returned, so
      // the lines break within the measured size.
      const TTextLayout Layout = LayoutText(Font, Text(), width() - ExtraWidth);
      int32_t Top = TextOffset;
      for (const TTextLayoutLine& Line : Layout.Lines) {
        for (const auto& Piece : Line.Pieces) DrawPiece(Painter, Font, TextOffset + Piece.X, Top, Piece.Text);
        Top += Layout.LineHeight;
      }
    } else {
      int32_t Top = TextOffset;
      for (const THintLine& Line : SplitHintLines(Text(), HintFont().Color, Color())) {
        const int32_t LineHeight = TextMeasurer().TextExtent(Font, Line.Text).cy;
        // The background runs over the full width of the window, not just behind the text, so
        // neighbouring lines form even bands.
        Painter.fillRect(QRect(0, Top, width(), LineHeight), ToQColor(Line.Background));
        Painter.setPen(ToQColor(Line.Foreground));
        int32_t Width = 0;
        for (const auto& [Piece, X] : TabbedPieces(Font, Line.Text, static_cast<int32_t>(FTabStops.front()), Width)) {
          DrawPiece(Painter, Font, TextOffset + X, Top, Piece);
        }
        Top += LineHeight;
      }
    }
    // The frame comes last so that the line backgrounds do not cover it. A one-pixel pen draws one
    // pixel beyond the rectangle's width and height, hence the rectangle smaller by 1.
    Painter.setPen(ToQColor(clWindowFrame));
    Painter.drawRect(rect().adjusted(0, 0, -1, -1));
  });
}

void InstallUnicodeHintWindow() {
  if (Controller()) return;
  QToolTip::hideText();
  // The controller has to exist before the filter and the quit connection, which both refer to it.
  // Being the context of that connection, it ends the connection when it is destroyed, so a later
  // install connects afresh.
  Controller() = std::make_unique<THintController>();
  qApp->installEventFilter(Controller().get());
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, Controller().get(),
                   Guarded("TQVUnicodeHintWindow", "Quit", [] { UninstallUnicodeHintWindow(); }));
}

// Does nothing when no controller is installed, so it can be called twice.
void UninstallUnicodeHintWindow() {
  if (!Controller()) return;
  qApp->removeEventFilter(Controller().get());
  Controller().reset();
}

// Read when a hint is shown, so a hint already on screen keeps the pause it started with.
void SetHintHidePause(int32_t Ms) { HidePauseMs() = Ms; }

int32_t HintHidePause() { return HidePauseMs(); }

void ActivateApplicationHint(const QPoint& GlobalPos, const std::string& Hint) {
  if (Controller()) Controller()->Activate(GlobalPos, Hint);
}

// Qt's own tool tip is hidden as well, whether or not a controller is installed.
void CancelApplicationHint() {
  if (Controller()) Controller()->Cancel();
  QToolTip::hideText();
}

// The controller owns the window, so the pointer must not be kept beyond
// UninstallUnicodeHintWindow.
TQVUnicodeHintWindow* ApplicationHintWindow() { return Controller() ? Controller()->Window() : nullptr; }

}  // namespace quorvel
