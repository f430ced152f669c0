// A splitter with a button in its middle: dragging it resizes the neighbouring control as a
// splitter does; clicking the button collapses the neighbour to its minimum size
// (maximized: the other side gets the room) and clicking again restores it. It can also
// collapse the other way (minimized). The splitter sits in its parent's box layout right
// after (left or top alignment) or before (right or bottom alignment) the neighbour and
// resizes it by fixing its width or height; the widget on its other side takes the rest.
#pragma once

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "foundation/Colors.h"
#include "foundation/gui/graphics/Cursors.h"

class QRubberBand;

namespace quorvel {

enum class TSplitterAlign { alTop, alBottom, alLeft, alRight };
enum class TSplitterButtonWidthType { btwPixels, btwPercentage };

// The button's rectangle (right and bottom exclusive) in a splitter of ClientSize: Length
// pixels (or percent of the splitter's length) centred along it, inset by 1 pixel across
// (4 when bevelled), kept inside the client area less one pixel; empty without a button.
QRect SplitterButtonRect(TSplitterAlign Align, QSize ClientSize, TSplitterButtonWidthType WidthType,
                         int32_t ButtonWidth, bool Beveled);

// The automatic highlight colour: per channel the active caption's colour moved 180/255 of
// the way to the button face's.
TColor AutoHighlightColor();

// The look of the button (frame, fill, arrows, texture), drawn into an image of its size.
struct TSplitterButtonLook {
  TSplitterAlign Align = TSplitterAlign::alLeft;
  bool Maximized = false;
  bool Hot = false;
  TColor ButtonColor = clBtnFace;
  TColor HighlightColor = 0xFFCFCF;
  TColor ArrowColor = 0x800000;
  TColor TextureColor1 = 0xFFFFFF;
  TColor TextureColor2 = 0x800000;
};
QImage PaintSplitterButton(QSize Size, const TSplitterButtonLook& Look);

// GUI thread only. The events get the splitter.
class TSplitterWithButton : public QWidget {
  Q_OBJECT

 public:
  using TNotifyEvent = std::function<void(TSplitterWithButton&)>;

  explicit TSplitterWithButton(QWidget* Parent = nullptr);

  TSplitterAlign Align() const { return FAlign; }
  void SetAlign(TSplitterAlign Align);
  // The size across the splitter (its width when aligned left or right), 10 by default.
  int32_t Thickness() const { return FThickness; }
  void SetThickness(int32_t Pixels);
  // The smallest size of the neighbour and of the other side, 30 by default.
  int32_t MinSize() const { return FMinSize; }
  void SetMinSize(int32_t Pixels);
  bool Beveled() const { return FBeveled; }
  void SetBeveled(bool Beveled);
  TColor Color() const { return FColor; }
  void SetColor(TColor Color);

  bool Maximized() const { return FMaximized; }
  void SetMaximized(bool Value);
  bool Minimized() const { return FMinimized; }
  void SetMinimized(bool Value);
  bool AllowDrag() const { return FAllowDrag; }
  void SetAllowDrag(bool Value);
  TCursor ButtonCursor() const { return FButtonCursor; }
  void SetButtonCursor(TCursor Cursor);
  TSplitterButtonWidthType ButtonWidthType() const { return FButtonWidthType; }
  void SetButtonWidthType(TSplitterButtonWidthType Type);
  int32_t ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(int32_t Width);
  bool ShowButton() const { return FShowButton; }
  void SetShowButton(bool Value);
  TColor ButtonColor() const { return FLook.ButtonColor; }
  void SetButtonColor(TColor Color);
  TColor ArrowColor() const { return FLook.ArrowColor; }
  void SetArrowColor(TColor Color);
  TColor ButtonHighlightColor() const { return FLook.HighlightColor; }
  void SetButtonHighlightColor(TColor Color);
  bool AutoHighlightColor() const { return FAutoHighlightColor; }
  void SetAutoHighlightColor(bool Value);
  TColor TextureColor1() const { return FLook.TextureColor1; }
  void SetTextureColor1(TColor Color);
  TColor TextureColor2() const { return FLook.TextureColor2; }
  void SetTextureColor2(TColor Color);

  TNotifyEvent OnMaximize;
  TNotifyEvent OnMinimize;
  TNotifyEvent OnRestore;
  TNotifyEvent OnStartResize;
  TNotifyEvent OnEndResize;

  // The control this splitter resizes: the first visible, enabled sibling that holds the
  // point just before the splitter (see the class comment); null when there is none.
  QWidget* FindNeighbour() const;
  // The neighbour's size before it was collapsed (-1 until known).
  int32_t RestoreSize() const { return FRestoreSize; }
  QRect ButtonRect() const { return FButtonRect; }
  bool Hot() const { return FHot; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;

 private:
  bool Vertical() const { return FAlign == TSplitterAlign::alLeft || FAlign == TSplitterAlign::alRight; }
  int32_t SizeOf(const QWidget* Control) const;
  // The widget on the splitter's other side, which takes what the neighbour gives up.
  QWidget* FindOtherSide() const;
  // The largest size the neighbour may take now.
  int32_t MaxNeighbourSize(QWidget* Neighbour) const;
  // The size a drag by Delta pixels (along the drag axis) gives the neighbour, within limits.
  int32_t SizeAfterDrag(QWidget* Neighbour, int32_t StartSize, int32_t Delta) const;
  void ResizeNeighbour(QWidget* Neighbour, int32_t Size);
  void ApplyThickness();
  void UpdateButtonRect();
  // Whether Pos lies within the button's stretch along the splitter.
  bool OnButtonSpan(QPoint Pos) const;
  void UpdateCursor(QPoint Pos);
  void SetHot(bool Hot);
  void StopSizing();
  void Fire(const TNotifyEvent& Event);
  void MouseDown(QMouseEvent* Event);
  void MouseMove(QMouseEvent* Event);
  void MouseUp(QMouseEvent* Event);

  TSplitterAlign FAlign = TSplitterAlign::alLeft;
  int32_t FThickness = 10;
  int32_t FMinSize = 30;
  bool FBeveled = false;
  TColor FColor = clBtnFace;
  bool FMaximized = false;
  bool FMinimized = false;
  bool FAllowDrag = true;
  TCursor FButtonCursor = crDefault;
  TSplitterButtonWidthType FButtonWidthType = TSplitterButtonWidthType::btwPixels;
  int32_t FButtonWidth = 100;
  bool FShowButton = true;
  bool FAutoHighlightColor = false;
  TSplitterButtonLook FLook;

  QRect FButtonRect;
  bool FHot = false;
  bool FPressedOnButton = false;
  QPoint FPressPoint;
  int32_t FRestoreSize = -1;

  // A drag in progress: the neighbour, its size and the press point when it began, and the
  // size it will get on release (shown meanwhile as a line).
  bool FSizing = false;
  QPointer<QWidget> FSizingNeighbour;
  int32_t FStartSize = 0;
  int32_t FNewSize = 0;
  QPoint FDownPoint;
  QRubberBand* FLine = nullptr;
};

}  // namespace quorvel
