// The designer's page widget.
#include "platform/report/designer/ReportDesignCanvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "foundation/ExceptionGuard.h"

namespace quorvel {

namespace {

// Shows the page being designed and turns mouse and keys into edits of the design document. A
// press picks a handle, an object or a band, in that order; moves only shift a red outline, and
// the release passes the whole distance to the document in one call. Painting reads the document's
// layout afresh each time, so the canvas keeps no copy of the page. Page units equal widget
// pixels, offset by PageOrigin, which painting, hit tests and size all share.
constexpr int RulerSize = 20;
constexpr int HandleSize = 6;
constexpr TDesignHandle AllHandles[] = {
    TDesignHandle::dhTopLeft,     TDesignHandle::dhTop,    TDesignHandle::dhTopRight,   TDesignHandle::dhRight,
    TDesignHandle::dhBottomRight, TDesignHandle::dhBottom, TDesignHandle::dhBottomLeft, TDesignHandle::dhLeft};

// A value that is not finite becomes 0, since lround has no defined result for it.
int Pixel(double Value) { return static_cast<int>(std::lround(std::isfinite(Value) ? Value : 0)); }

}  // namespace

TReportDesignCanvas::TReportDesignCanvas(TReportDesignDocument& Document, QWidget* Parent)
    : QWidget(Parent), FDocument(Document) {
  setObjectName("DesignCanvas");
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  // Qt no longer clears the background with this attribute, so paintEvent must fill the whole
  // widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  UpdateSize();
}

void TReportDesignCanvas::SetShowGrid(bool Value) {
  FShowGrid = Value;
  update();
}

void TReportDesignCanvas::SetShowRulers(bool Value) {
  FShowRulers = Value;
  UpdateSize();
  update();
}

// The corner lies at (24, 24) with rulers and at (4, 4) without, so switching them moves every
// widget point and changes the widget's size.
QPoint TReportDesignCanvas::PageOrigin() const {
  return FShowRulers ? QPoint(RulerSize + 4, RulerSize + 4) : QPoint(4, 4);
}

QPoint TReportDesignCanvas::ToWidget(double X, double Y) const { return PageOrigin() + QPoint(Pixel(X), Pixel(Y)); }

QPointF TReportDesignCanvas::ToPage(const QPoint& Point) const {
  const QPoint Relative = Point - PageOrigin();
  return {static_cast<double>(Relative.x()), static_cast<double>(Relative.y())};
}

// In this class only the constructor and SetShowRulers call it, so a page that gets another size
// needs a call from outside. With rulers a page 800 wide gives 24 + 800 + 8 = 832.
void TReportDesignCanvas::UpdateSize() {
  const auto& Layout = FDocument.Layout();
  setFixedSize(PageOrigin().x() + Pixel(Layout.Width()) + 8, PageOrigin().y() + Pixel(Layout.Height()) + 8);
}

// The first switch picks X and the second Y; handles not listed keep the left or top edge. For an
// object at Left 10 with Width 100, dhTop is centred on X = 60, which is widget pixel 84 with
// rulers, and its square starts at 81.
QRect TReportDesignCanvas::HandleRect(const TReportRect& Place, TDesignHandle Handle) const {
  double X = Place.Left;
  double Y = Place.Top;
  switch (Handle) {
    case TDesignHandle::dhTop:
    case TDesignHandle::dhBottom: X += Place.Width / 2; break;
    case TDesignHandle::dhTopRight:
    case TDesignHandle::dhRight:
    case TDesignHandle::dhBottomRight: X = Place.Right(); break;
    default: break;
  }
  switch (Handle) {
    case TDesignHandle::dhLeft:
    case TDesignHandle::dhRight: Y += Place.Height / 2; break;
    case TDesignHandle::dhBottomLeft:
    case TDesignHandle::dhBottom:
    case TDesignHandle::dhBottomRight: Y = Place.Bottom(); break;
    default: break;
  }
  const QPoint Centre = ToWidget(X, Y);
  return {Centre.x() - HandleSize / 2, Centre.y() - HandleSize / 2, HandleSize, HandleSize};
}

// The squares are widened by a pixel on each side to make them easier to hit. On a small object
// they overlap, and the first in AllHandles wins.
TDesignHandle TReportDesignCanvas::HandleAt(const QPoint& Point) const {
  if (FDocument.Selection().size() != 1) return TDesignHandle::dhNone;
  const TReportRect Place = FDocument.Layout().PlaceOf(FDocument.Selection().front());
  for (const TDesignHandle Handle : AllHandles) {
    if (HandleRect(Place, Handle).adjusted(-1, -1, 1, 1).contains(Point)) return Handle;
  }
  return TDesignHandle::dhNone;
}

void TReportDesignCanvas::paintEvent(QPaintEvent* /*Event*/) {
  GuardCall("TReportDesignCanvas", "paintEvent", [&] {
    QPainter Painter(this);
    Painter.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    const auto& Layout = FDocument.Layout();
    const QPoint Origin = PageOrigin();
    const QRect PageRect(Origin, QSize(Pixel(Layout.Width()), Pixel(Layout.Height())));
    Painter.fillRect(PageRect, Qt::white);
    // Lines are drawn at every fourth grid step, so a grid of 4 gives one each 16 pixels. The
    // lower bound also keeps the loops from running with a step of zero.
    if (FShowGrid && FDocument.GridSize() >= 4) {
      Painter.setPen(QColor(0xE0, 0xE0, 0xE0));
      const double Grid = FDocument.GridSize() * 4;
      for (double X = 0; X < Layout.Width(); X += Grid) Painter.drawLine(ToWidget(X, 0), ToWidget(X, Layout.Height()));
      for (double Y = 0; Y < Layout.Height(); Y += Grid) Painter.drawLine(ToWidget(0, Y), ToWidget(Layout.Width(), Y));
    }
    Painter.save();
    Painter.translate(Origin);
    // DrawPage scales on top of the translation, and at 96 dpi its factor is 1. That is why the
    // outlines and handles drawn later with ToWidget fit the objects.
    FRenderer.DrawPage(Painter, Layout.Draw(), 96);
    Painter.restore();
    if (FShowRulers) {
      Painter.fillRect(QRect(Origin.x(), 0, PageRect.width(), RulerSize), QColor(0xF0, 0xF0, 0xF0));
      Painter.fillRect(QRect(0, Origin.y(), RulerSize, PageRect.height()), QColor(0xF0, 0xF0, 0xF0));
      Painter.setPen(Qt::black);
      // A tick every 10 pixels, a long one with its number every 100.
      for (int X = 0; X < PageRect.width(); X += 10) {
        const int Length = X % 100 == 0 ? RulerSize / 2 : RulerSize / 5;
        Painter.drawLine(Origin.x() + X, RulerSize - Length, Origin.x() + X, RulerSize);
        if (X % 100 == 0 && X > 0) Painter.drawText(Origin.x() + X + 2, RulerSize / 2, QString::number(X));
      }
      for (int Y = 0; Y < PageRect.height(); Y += 10) {
        const int Length = Y % 100 == 0 ? RulerSize / 2 : RulerSize / 5;
        Painter.drawLine(RulerSize - Length, Origin.y() + Y, RulerSize, Origin.y() + Y);
      }
    }
    // The selection: a dashed outline, handles on a single object, the outline of a drag in progress.
    QPen Dashed(QColor(0, 0, 0xC0));
    Dashed.setStyle(Qt::DashLine);
    Painter.setBrush(Qt::NoBrush);
    // The outline takes in the band's caption as well as its body, so it starts at the caption's
    // top.
    if (const TDesignBandPlace* Band = Layout.PlaceOfBand(FDocument.SelectedBand())) {
      Painter.setPen(Dashed);
      const TReportRect& Body = Band->Body;
      Painter.drawRect(QRect(ToWidget(Body.Left, Band->Caption.Top), ToWidget(Body.Right(), Body.Bottom())));
    }
    for (const TReportObject* Object : FDocument.Selection()) {
      const TReportRect Place = Layout.PlaceOf(Object);
      Painter.setPen(Dashed);
      Painter.drawRect(QRect(ToWidget(Place.Left, Place.Top), ToWidget(Place.Right(), Place.Bottom())));
      if (FDocument.Selection().size() == 1) {
        Painter.setPen(Qt::black);
        for (const TDesignHandle Handle : AllHandles) Painter.fillRect(HandleRect(Place, Handle), QColor(0, 0, 0xC0));
      }
    }
    if (FDragging) {
      const QPointF Delta = FDragNow - FDragStart;
      Painter.setPen(QPen(Qt::red));
      for (const TReportObject* Object : FDocument.Selection()) {
        TReportRect Place = Layout.PlaceOf(Object);
        if (FDragHandle == TDesignHandle::dhNone) {
          Place.Left += Delta.x();
          Place.Top += Delta.y();
        } else {
          Place.Width += Delta.x();
          Place.Height += Delta.y();
        }
        Painter.drawRect(QRect(ToWidget(Place.Left, Place.Top), ToWidget(Place.Right(), Place.Bottom())));
      }
    }
  });
}

void TReportDesignCanvas::mousePressEvent(QMouseEvent* Event) {
  GuardCall("TReportDesignCanvas", "mousePressEvent", [&] {
    // The arrow keys reach keyPressEvent only while the canvas has the focus.
    setFocus();
    if (Event->button() != Qt::LeftButton) return;
    const QPointF At = ToPage(Event->position().toPoint());
    FDragStart = At;
    FDragNow = At;
    // Handles are tested before objects because they reach past the outline of their object and
    // may lie over a neighbour.
    FDragHandle = HandleAt(Event->position().toPoint());
    FDragObject = nullptr;
    if (FDragHandle != TDesignHandle::dhNone) {
      // HandleAt answers a handle only for a selection of exactly one object, so front() exists
      // here.
      FDragObject = FDocument.Selection().front();
      FDragging = true;
      return;
    }
    TReportObject* Object = FDocument.Layout().ObjectAt(At.x(), At.y());
    if (Object != nullptr) {
      if ((Event->modifiers() & Qt::ShiftModifier) != 0) {
        FDocument.SelectObject(Object, true);
      } else if (!FDocument.IsSelected(Object)) {
        FDocument.SelectObject(Object);
      }
      FDragObject = Object;
      FDragging = true;
      return;
    }
    TReportBand* Band = FDocument.Layout().BandAt(At.x(), At.y());
    if (Band != nullptr) {
      FDocument.SelectBand(Band);
    } else {
      FDocument.SelectNone();
    }
  });
}

void TReportDesignCanvas::mouseMoveEvent(QMouseEvent* Event) {
  GuardCall("TReportDesignCanvas", "mouseMoveEvent", [&] {
    if (!FDragging) return;
    // Only the outline follows the mouse; the document stays unchanged until the release. With
    // mouse tracking off, moves arrive only while a button is held.
    FDragNow = ToPage(Event->position().toPoint());
    update();
  });
}

void TReportDesignCanvas::mouseReleaseEvent(QMouseEvent* Event) {
  GuardCall("TReportDesignCanvas", "mouseReleaseEvent", [&] {
    if (!FDragging || Event->button() != Qt::LeftButton) return;
    // Cleared before the document is changed, so that a repaint caused by the change no longer
    // draws the drag outline.
    FDragging = false;
    FDragNow = ToPage(Event->position().toPoint());
    const QPointF Delta = FDragNow - FDragStart;
    // A plain click ends here and never reaches the document's edits; the repaint removes the
    // outline.
    if (Delta.isNull()) {
      update();
      return;
    }
    if (FDragHandle != TDesignHandle::dhNone && FDragObject != nullptr) {
      FDocument.ResizeObject(*FDragObject, FDragHandle, Delta.x(), Delta.y());
    } else {
      FDocument.MoveSelection(Delta.x(), Delta.y());
    }
  });
}

void TReportDesignCanvas::mouseDoubleClickEvent(QMouseEvent* Event) {
  GuardCall("TReportDesignCanvas", "mouseDoubleClickEvent", [&] {
    const QPointF At = ToPage(Event->position().toPoint());
    TReportObject* Object = FDocument.Layout().ObjectAt(At.x(), At.y());
    // Qt sends the second press of a double click as this event and a release after it. Without
    // the reset, that release could finish a drag while or after the object is edited.
    FDragging = false;
    if (Object != nullptr && OnEditObject) OnEditObject(*Object);
  });
}

void TReportDesignCanvas::keyPressEvent(QKeyEvent* Event) {
  GuardCall("TReportDesignCanvas", "keyPressEvent", [&] {
    // Arrows nudge by a grid step (Shift: one pixel, without snapping).
    const bool Fine = (Event->modifiers() & Qt::ShiftModifier) != 0;
    const double Step = Fine ? 1 : FDocument.GridSize();
    double DX = 0;
    double DY = 0;
    switch (Event->key()) {
      case Qt::Key_Left: DX = -Step; break;
      case Qt::Key_Right: DX = Step; break;
      case Qt::Key_Up: DY = -Step; break;
      case Qt::Key_Down: DY = Step; break;
      // Other keys go to the base class, which lets the parent widget handle them.
      default: QWidget::keyPressEvent(Event); return;
    }
    if (FDocument.Selection().empty() && FDocument.SelectedBand() == nullptr) return;
    // Snapping is switched off for the one-pixel step, which could otherwise be rounded back to
    // the grid, and then gets its earlier value back. With only a band selected, Up and Down
    // change its height.
    const bool Snap = FDocument.SnapToGrid();
    if (Fine) FDocument.SetSnapToGrid(false);
    FDocument.MoveSelection(DX, DY);
    FDocument.SetSnapToGrid(Snap);
  });
}

}  // namespace quorvel
