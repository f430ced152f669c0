// The animation's frames: the picture of its kind and a marker that circles it.
#include "foundation/gui/forms/Animate.h"

#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <cmath>
#include <numbers>

#include "foundation/ExceptionGuard.h"

namespace quorvel {

namespace {

// Draws a small busy animation from two pieces of state, the kind and the frame number.
// SetCommonAVI chooses the kind, rewinds to frame 0 and starts or stops the timer; each timer tick
// moves the frame on, wrapping at FrameCount, and asks for a repaint. paintEvent works only from
// those two values, so a repaint between ticks draws the same picture again.
constexpr int32_t FrameCount = 12;

QStyle::StandardPixmap PictureOf(TCommonAVI Kind) {
  switch (Kind) {
    case TCommonAVI::aviFindFolder: return QStyle::SP_DirIcon;
    case TCommonAVI::aviFindFile: return QStyle::SP_FileDialogContentsView;
    case TCommonAVI::aviFindComputer: return QStyle::SP_ComputerIcon;
    case TCommonAVI::aviCopyFiles:
    case TCommonAVI::aviCopyFile: return QStyle::SP_FileIcon;
    case TCommonAVI::aviRecycleFile:
    case TCommonAVI::aviEmptyRecycle:
    case TCommonAVI::aviDeleteFile: return QStyle::SP_TrashIcon;
    default: return QStyle::SP_BrowserReload;
  }
}

}  // namespace

TAnimate::TAnimate(QWidget* Parent) : QWidget(Parent), FTimer(new QTimer(this)) {
  setObjectName("Animate");
  setFixedSize(64, 64);
  // Twelve frames of 80 ms make one turn in 960 ms.
  FTimer->setInterval(80);
  connect(FTimer, &QTimer::timeout, this, Guarded("TAnimate", "Timer", [this] {
            FFrame = (FFrame + 1) % FrameCount;
            update();
          }));
  hide();
}

void TAnimate::SetCommonAVI(TCommonAVI Kind) {
  FKind = Kind;
  FFrame = 0;
  if (Kind == TCommonAVI::aviNone) {
    FTimer->stop();
    hide();
  } else {
    show();
    FTimer->start();
  }
  update();
}

bool TAnimate::Active() const { return FTimer->isActive(); }

void TAnimate::paintEvent(QPaintEvent*) {
  GuardCall("TAnimate", "paintEvent", [this] {
    if (FKind == TCommonAVI::aviNone) return;
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::Antialiasing);
    const QRect Area = rect();
    const QPointF Centre = QRectF(Area).center();
    if (FKind == TCommonAVI::aviHourGlass) {
      // Two triangles meeting at the centre, turning by a twelfth of a circle per frame.
      Painter.translate(Centre);
      // The 30 degrees are 360 / FrameCount written out, so a change of FrameCount must change
      // them too, or the turn jumps where the frame wraps.
      Painter.rotate(FFrame * 30.0);
      Painter.setPen(QPen(palette().color(QPalette::WindowText), 2));
      Painter.setBrush(palette().color(QPalette::Highlight));
      const QPointF Glass[] = {{-12, -18}, {12, -18}, {0, 0}, {12, 18}, {-12, 18}, {0, 0}};
      Painter.drawPolygon(Glass, 6);
      return;
    }
    const QPixmap Picture = style()->standardIcon(PictureOf(FKind)).pixmap(32, 32);
    Painter.drawPixmap(QPointF(Centre.x() - 16, Centre.y() - 16), Picture);
    const double Angle = 2 * std::numbers::pi * FFrame / FrameCount;
    // Screen y grows downwards, so subtracting the sine makes the marker run anticlockwise: frame
    // 3 gives a quarter turn and puts it 26 pixels above the centre. With its radius of 4 it
    // reaches 30 pixels out, inside the widget's half width of 32.
    const QPointF Marker(Centre.x() + 26 * std::cos(Angle), Centre.y() - 26 * std::sin(Angle));
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(palette().color(QPalette::Highlight));
    Painter.drawEllipse(Marker, 4, 4);
  });
}

}  // namespace quorvel
