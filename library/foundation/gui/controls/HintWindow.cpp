// The hint window's size for a text and its painting.
#include "foundation/gui/controls/HintWindow.h"

#include <QFontMetrics>
#include <QPainter>

#include "foundation/ExceptionGuard.h"
#include "foundation/gui/graphics/ColorConversion.h"

namespace quorvel {

namespace {

// Room around the text: 2 pixels on the left and top, 4 on the right, 2 at the bottom.
constexpr int32_t TextLeft = 2;
constexpr int32_t TextTop = 2;
// The sums of both margins: 2 + 4 across and 2 + 2 down. Painting derives the right and bottom
// margins by subtracting TextLeft and TextTop, so these four values must change together.
constexpr int32_t ExtraWidth = 6;
constexpr int32_t ExtraHeight = 4;

}  // namespace

THintWindow::THintWindow(QWidget* Parent)
    : QWidget(Parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("HintWindow");
  // Keeps the keyboard focus in the window the user is working in when the hint appears.
  setAttribute(Qt::WA_ShowWithoutActivating);
  FFont.Color = clInfoText;
}

void THintWindow::SetColor(TColor Color) {
  FColor = Color;
  update();
}

void THintWindow::SetHintFont(const TFont& Font) {
  FFont = Font;
  update();
}

// The margins are taken off before wrapping and added again afterwards: a text measuring 100 by 14
// gives a window of 106 by 18. The lower limit of 1 keeps the wrapping width positive when
// MaxWidth is 6 or less.
QRect THintWindow::CalcHintRect(int32_t MaxWidth, const std::string& Text) const {
  const QFontMetrics Metrics(ToQFont(FFont));
  const QRect Bounds = Metrics.boundingRect(QRect(0, 0, std::max(MaxWidth - ExtraWidth, 1), 0),
                                            Qt::TextWordWrap | Qt::AlignLeft, QString::fromStdString(Text));
  return QRect(0, 0, Bounds.width() + ExtraWidth, Bounds.height() + ExtraHeight);
}

void THintWindow::ActivateHint(const QRect& Rect, const std::string& Text) {
  FText = Text;
  setGeometry(Rect);
  show();
  // A visible window whose geometry stays the same would not repaint for a new text without this.
  update();
}

void THintWindow::SetText(const std::string& Text) {
  FText = Text;
  update();
}

void THintWindow::paintEvent(QPaintEvent*) {
  GuardCall("THintWindow", "Paint", [this] {
    QPainter Painter(this);
    Painter.fillRect(rect(), ToQColor(FColor));
    Painter.setPen(ToQColor(clWindowFrame));
    // A one-pixel outline covers one pixel more than the rectangle's width and height, so it is
    // shrunk by one to keep the right and bottom lines inside the window.
    Painter.drawRect(rect().adjusted(0, 0, -1, -1));
    Painter.setFont(ToQFont(FFont));
    Painter.setPen(ToQColor(FFont.Color));
    // The wrapping flag and the margins must agree with CalcHintRect, or lines would break
    // differently from how they were measured.
    Painter.drawText(rect().adjusted(TextLeft, TextTop, -(ExtraWidth - TextLeft), -(ExtraHeight - TextTop)),
                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(FText));
  });
}

}  // namespace quorvel
