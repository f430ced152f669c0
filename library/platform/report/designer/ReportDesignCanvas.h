// The designer's page on screen: the design page drawn by the report renderer, the grid, the selection with
// its handles, and the mouse and keys that edit it (click selects, shift-click adds, a drag moves, a handle
// resizes, arrows nudge by a grid step, with Shift by one pixel; a double click edits). Every change goes
// through the design document, so each drag is one undoable step.
#pragma once

#include <QWidget>
#include <functional>

#include "platform/report/ReportRenderer.h"
#include "platform/report/designer/ReportDesignDocument.h"

namespace quorvel {

class TReportDesignCanvas final : public QWidget {
 public:
  explicit TReportDesignCanvas(TReportDesignDocument& Document, QWidget* Parent = nullptr);

  // Called on a double click on an object (the designer opens its editor).
  std::function<void(TReportObject& Object)> OnEditObject;

  bool ShowGrid() const { return FShowGrid; }
  void SetShowGrid(bool Value);
  bool ShowRulers() const { return FShowRulers; }
  void SetShowRulers(bool Value);
  // Where the page's top left corner is on the widget (room for the rulers).
  QPoint PageOrigin() const;
  // The widget point of a page point, and back.
  QPoint ToWidget(double X, double Y) const;
  QPointF ToPage(const QPoint& Point) const;
  // The handle of the single selected object under a widget point.
  TDesignHandle HandleAt(const QPoint& Point) const;
  // Resizes the widget to the design page.
  void UpdateSize();

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  QRect HandleRect(const TReportRect& Place, TDesignHandle Handle) const;

  TReportDesignDocument& FDocument;
  TReportRenderer FRenderer;
  bool FShowGrid = true;
  bool FShowRulers = true;
  // The drag in progress: its start on the page and what it does.
  bool FDragging = false;
  QPointF FDragStart;
  QPointF FDragNow;
  TDesignHandle FDragHandle = TDesignHandle::dhNone;
  TReportObject* FDragObject = nullptr;
};

}  // namespace quorvel
