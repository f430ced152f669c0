// The splitter's neighbour, limits, drag and button click, and the drawing of its button.
#include "foundation/gui/controls/SplitterWithButton.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <algorithm>
#include <cstdlib>

#include "foundation/ExceptionGuard.h"
#include "foundation/NumericHelpers.h"
#include "foundation/gui/graphics/Canvas.h"
#include "foundation/gui/graphics/ColorConversion.h"

namespace quorvel {

namespace {

// Fill for the button under the mouse while the automatic highlight is off.
// SetAutoHighlightColor(false) puts it back, replacing a colour given to SetButtonHighlightColor
// before.
constexpr TColor DefaultHighlight = 0xFFCFCF;
// How far a collapse asks the neighbour to change; the limits cut it to what fits.
constexpr int32_t CollapseStep = 3000;
// A press and release on the button this close across the splitter count as a click.
constexpr int32_t ClickTolerance = 5;

// A splitter aligned left or right is an upright bar, so the sizes it changes are widths; for top
// and bottom they are heights.
bool IsVertical(TSplitterAlign Align) { return Align == TSplitterAlign::alLeft || Align == TSplitterAlign::alRight; }

}  // namespace

// Works in two axes, along the splitter and across it, and turns them into x and y only at the
// end. An alLeft splitter of 10 x 200 with a button of 50 percent gets Size 100, Start 50 and End
// 150, and across it 1 to 9: QRect(1, 50, 8, 100). With the bevel the range across shrinks to 4 to
// 6.
QRect SplitterButtonRect(TSplitterAlign Align, QSize ClientSize, TSplitterButtonWidthType WidthType,
                         int32_t ButtonWidth, bool Beveled) {
  const bool Vertical = IsVertical(Align);
  const int32_t Length = Vertical ? ClientSize.height() : ClientSize.width();
  const int32_t Across = Vertical ? ClientSize.width() : ClientSize.height();
  const int32_t Size =
      WidthType == TSplitterButtonWidthType::btwPixels ? ButtonWidth : MulDiv(Length, ButtonWidth, 100);
  // A width of zero means no button. The empty rectangle is the sign for that, which hit tests and
  // painting look for.
  if (Size <= 0) return {};
  int32_t Start = (Length - Size) / 2;
  int32_t End = Start + Size;
  int32_t AcrossStart = 1;
  int32_t AcrossEnd = Across - 1;
  if (Beveled) {
    AcrossStart += 3;
    AcrossEnd -= 3;
  }
  // A button longer than the splitter is cut so that one pixel stays free at both ends: 100 pixels
  // on a length of 50 give -25 to 75, cut to 1 to 49.
  Start = std::max(Start, 1);
  End = std::min(End, Length - 1);
  // Happens on thin splitters: with the bevel, a thickness of 8 leaves 4 to 4 across, so the
  // button needs at least 9.
  if (End <= Start || AcrossEnd <= AcrossStart) return {};
  return Vertical ? QRect(AcrossStart, Start, AcrossEnd - AcrossStart, End - Start)
                  : QRect(Start, AcrossStart, End - Start, AcrossEnd - AcrossStart);
}

// Mixes the two system colours channel by channel, going 180/255 of the way from the caption to
// the button face: a caption channel of 0 and a face channel of 255 give 180.
TColor AutoHighlightColor() {
  const TColor Caption = ColorToRGB(clActiveCaption);
  const TColor Face = ColorToRGB(clBtnFace);
  const auto Channel = [](uint8_t C, uint8_t F) {
    // The difference is taken as a signed number because the face may be the darker one: from 255
    // to 0 it is -255, scaled to -180, which leaves 75.
    return static_cast<uint8_t>(C + MulDiv(static_cast<int32_t>(F) - C, 180, 255));
  };
  return RGB(Channel(GetRValue(Caption), GetRValue(Face)), Channel(GetGValue(Caption), GetGValue(Face)),
             Channel(GetBValue(Caption), GetBValue(Face)));
}

// Draws the whole button into an image with its own origin at 0, 0, so the result depends only on
// Size and Look; paintEvent then places it at the button's rectangle.
QImage PaintSplitterButton(QSize Size, const TSplitterButtonLook& Look) {
  QImage Image(Size, QImage::Format_RGB32);
  if (Image.isNull()) return Image;
  const bool Vertical = IsVertical(Look.Align);
  const int32_t W = Size.width();
  const int32_t H = Size.height();
  const int32_t Length = Vertical ? H : W;
  const int32_t Thick = Vertical ? W : H;
  const TColor Fill = Look.Hot ? Look.HighlightColor : Look.ButtonColor;
  TCanvas Canvas(&Image);
  // Gray frame, fill, white inner edge at the top and left.
  Canvas.Brush().Color = Fill;
  Canvas.Pen().Color = clGray;
  Canvas.Rectangle(0, 0, W, H);
  Canvas.Pen().Color = clWhite;
  Canvas.MoveTo(1, H - 2);
  Canvas.LineTo(1, 1);
  Canvas.LineTo(W - 1, 1);
  // Pixel at (Along, Across) of the button.
  const auto Put = [&](int32_t Along, int32_t AcrossPos, TColor Color) {
    if (Vertical) {
      Canvas.SetPixel(AcrossPos, Along, Color);
    } else {
      Canvas.SetPixel(Along, AcrossPos, Color);
    }
  };
  // Arrows: n rows inside the frame, the base 2n - 1 long, each row 2 shorter.
  const int32_t Inner = Thick - 2;
  // An odd row count is kept so that the texture and arrow sizes move in steps: a button 8 thick
  // has Inner 6, N 5 and Base 9. Very thin buttons fall back to a single row.
  int32_t N = Inner % 2 == 0 ? Inner - 1 : Inner;
  N = std::max(N, 1);
  const int32_t Base = 2 * N - 1;
  // Centres the rows in the space inside the frame; an odd pixel left over goes to the high side.
  const int32_t AcrossOrigin = 1 + (Inner - N) / 2;
  // Towards the neighbour (lower coordinates for left and top), the other way while maximized.
  bool TowardsLow = Look.Align == TSplitterAlign::alLeft || Look.Align == TSplitterAlign::alTop;
  // The arrow shows where a click will move the splitter, so it turns round once the neighbour is
  // collapsed.
  if (Look.Maximized) TowardsLow = !TowardsLow;
  for (const int32_t AlongStart : {4, Length - 4 - Base}) {
    // Leaves out arrows that would run into the frame. Both conditions come down to Length being
    // at least Base + 5, so the two arrows are drawn together or not at all; with Base 9 that is
    // 14 pixels.
    if (AlongStart < 1 || AlongStart + Base > Length - 1) continue;
    for (int32_t Row = 0; Row < N; ++Row) {
      // Row 0 is the tip.
      const int32_t AcrossPos = TowardsLow ? AcrossOrigin + Row : AcrossOrigin + N - 1 - Row;
      // Row r holds 2r + 1 pixels centred on the tip. With N = 5, row 0 fills only offset 4 and
      // row 4 fills offsets 0 to 8.
      for (int32_t I = N - 1 - Row; I < N - 1 - Row + 2 * Row + 1; ++I) Put(AlongStart + I, AcrossPos, Look.ArrowColor);
    }
  }
  // The texture between the arrows, in tiles of 3 x 3.
  const int32_t TextureStart = 4 + Base + 2;
  // Keeps two pixels between texture and arrows. A length of 60 with Base 9 gives 15 to 45, room
  // for ten tiles; a tile that does not fit whole is dropped, and a short button gets none.
  const int32_t TextureEnd = Length - 4 - Base - 2;
  for (int32_t Along = TextureStart; Along + 3 <= TextureEnd; Along += 3) {
    for (int32_t AcrossPos = 2; AcrossPos + 3 <= Thick - 1; AcrossPos += 3) {
      Put(Along + 1, AcrossPos + 1, Look.TextureColor1);
      Put(Along + 2, AcrossPos + 2, Look.TextureColor2);
    }
  }
  return Image;
}

TSplitterWithButton::TSplitterWithButton(QWidget* Parent) : QWidget(Parent) {
  setObjectName("SplitterWithButton");
  // Without tracking, Qt sends moves only while a button is held, and neither the highlight nor
  // the cursor would follow the mouse.
  setMouseTracking(true);
  ApplyThickness();
  // A point outside any button span, so the splitter starts with the cursor for its surface rather
  // than the button's.
  UpdateCursor(QPoint(-1, -1));
}

QSize TSplitterWithButton::sizeHint() const { return Vertical() ? QSize(FThickness, 100) : QSize(100, FThickness); }

void TSplitterWithButton::SetAlign(TSplitterAlign Align) {
  FAlign = Align;
  // The look carries its own copy of the alignment for painting; both must change together or the
  // arrows point the wrong way.
  FLook.Align = Align;
  ApplyThickness();
  if (parentWidget() != nullptr && parentWidget()->layout() != nullptr) parentWidget()->layout()->invalidate();
  UpdateButtonRect();
  update();
}

void TSplitterWithButton::SetThickness(int32_t Pixels) {
  FThickness = std::max(Pixels, 1);
  ApplyThickness();
}

void TSplitterWithButton::ApplyThickness() {
  if (Vertical()) {
    // setFixedWidth and setFixedHeight set minimum and maximum at once, so the limits left by the
    // other orientation must be lifted first. Otherwise a splitter turned from horizontal to
    // vertical would keep its old height.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    setFixedWidth(FThickness);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  } else {
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    setFixedHeight(FThickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
}

// Only stored: the neighbour keeps its present size until the next drag, click or state change
// applies the limit.
void TSplitterWithButton::SetMinSize(int32_t Pixels) { FMinSize = std::max(Pixels, 0); }

void TSplitterWithButton::SetBeveled(bool Beveled) {
  FBeveled = Beveled;
  UpdateButtonRect();
  update();
}

void TSplitterWithButton::SetColor(TColor Color) {
  FColor = Color;
  update();
}

void TSplitterWithButton::SetAllowDrag(bool Value) {
  FAllowDrag = Value;
  UpdateCursor(mapFromGlobal(QCursor::pos()));
}

void TSplitterWithButton::SetButtonCursor(TCursor Cursor) {
  FButtonCursor = Cursor;
  UpdateCursor(mapFromGlobal(QCursor::pos()));
}

void TSplitterWithButton::SetButtonWidthType(TSplitterButtonWidthType Type) {
  FButtonWidthType = Type;
  // The limit of 100 is applied here as well as in SetButtonWidth, so it holds whichever of the
  // two is called first; 150 pixels become 100 percent.
  if (Type == TSplitterButtonWidthType::btwPercentage) FButtonWidth = std::min(FButtonWidth, 100);
  UpdateButtonRect();
  update();
}

void TSplitterWithButton::SetButtonWidth(int32_t Width) {
  FButtonWidth = std::max(Width, 0);
  if (FButtonWidthType == TSplitterButtonWidthType::btwPercentage) FButtonWidth = std::min(FButtonWidth, 100);
  UpdateButtonRect();
  update();
}

void TSplitterWithButton::SetShowButton(bool Value) {
  FShowButton = Value;
  UpdateButtonRect();
  update();
}

void TSplitterWithButton::SetButtonColor(TColor Color) {
  FLook.ButtonColor = Color;
  update();
}

void TSplitterWithButton::SetArrowColor(TColor Color) {
  FLook.ArrowColor = Color;
  update();
}

void TSplitterWithButton::SetButtonHighlightColor(TColor Color) {
  FLook.HighlightColor = Color;
  update();
}

void TSplitterWithButton::SetAutoHighlightColor(bool Value) {
  FAutoHighlightColor = Value;
  // The mix is computed at the time of this call. The qualified name picks the free function above
  // rather than a class member of that name.
  FLook.HighlightColor = Value ? quorvel::AutoHighlightColor() : DefaultHighlight;
  update();
}

void TSplitterWithButton::SetTextureColor1(TColor Color) {
  FLook.TextureColor1 = Color;
  update();
}

void TSplitterWithButton::SetTextureColor2(TColor Color) {
  FLook.TextureColor2 = Color;
  update();
}

void TSplitterWithButton::UpdateButtonRect() {
  // Must run after every change of size, alignment, bevel or button settings, since hit tests,
  // cursor and painting all use the stored rectangle. A hidden button gets an empty one.
  FButtonRect = FShowButton ? SplitterButtonRect(FAlign, size(), FButtonWidthType, FButtonWidth, FBeveled) : QRect();
}

int32_t TSplitterWithButton::SizeOf(const QWidget* Control) const {
  return Vertical() ? Control->width() : Control->height();
}

namespace {

// The first visible, enabled child of Parent other than Self whose bounds hold Point;
// bounds of zero width or height are widened by one pixel.
QWidget* ChildAt(const QWidget* Parent, const QWidget* Self, QPoint Point) {
  if (Parent == nullptr) return nullptr;
  for (QObject* Child : Parent->children()) {
    auto* Widget = qobject_cast<QWidget*>(Child);
    // Top-level windows are skipped because their geometry is in screen coordinates, not in the
    // parent's.
    if (Widget == nullptr || Widget == Self || Widget->isWindow()) continue;
    // Asks relative to the parent, so neighbours are also found while the window itself is not
    // shown yet.
    if (!Widget->isVisibleTo(Parent) || !Widget->isEnabledTo(Parent)) continue;
    QRect Bounds = Widget->geometry();
    // Lets a neighbour collapsed to nothing still be found: at x = 0 with width 0 beside an alLeft
    // splitter at x = 0, the probe is at -1, and the widened bounds cover just that column.
    if (Bounds.width() == 0) Bounds.setLeft(Bounds.left() - 1);
    if (Bounds.height() == 0) Bounds.setTop(Bounds.top() - 1);
    if (Bounds.contains(Point)) return Widget;
  }
  return nullptr;
}

}  // namespace

// Probes the pixel just beyond the splitter's top left corner, in the parent's coordinates: an
// alLeft splitter at x = 200 looks at 199. The widget must therefore touch the splitter there. It
// is looked up anew on each call, so a changed layout is followed.
QWidget* TSplitterWithButton::FindNeighbour() const {
  QPoint Point = geometry().topLeft();
  switch (FAlign) {
    case TSplitterAlign::alLeft: Point.rx() -= 1; break;
    case TSplitterAlign::alRight: Point.rx() += width(); break;
    case TSplitterAlign::alTop: Point.ry() -= 1; break;
    case TSplitterAlign::alBottom: Point.ry() += height(); break;
  }
  return ChildAt(parentWidget(), this, Point);
}

// The same probe on the opposite edge, for the widget that gives up room when the neighbour grows.
QWidget* TSplitterWithButton::FindOtherSide() const {
  QPoint Point = geometry().topLeft();
  switch (FAlign) {
    case TSplitterAlign::alLeft: Point.rx() += width(); break;
    case TSplitterAlign::alRight: Point.rx() -= 1; break;
    case TSplitterAlign::alTop: Point.ry() += height(); break;
    case TSplitterAlign::alBottom: Point.ry() -= 1; break;
  }
  return ChildAt(parentWidget(), this, Point);
}

// The neighbour may take what the other side can spare. With 200 and 400 pixels and a minimum of
// 30 on the other side, the limit is 570. With nothing on the other side it cannot grow beyond its
// present size.
int32_t TSplitterWithButton::MaxNeighbourSize(QWidget* Neighbour) const {
  const QWidget* Other = FindOtherSide();
  if (Other == nullptr) return std::max(SizeOf(Neighbour), FMinSize);
  const int32_t OtherMin = std::max(FMinSize, Vertical() ? Other->minimumWidth() : Other->minimumHeight());
  return std::max(SizeOf(Neighbour) + SizeOf(Other) - OtherMin, FMinSize);
}

int32_t TSplitterWithButton::SizeAfterDrag(QWidget* Neighbour, int32_t StartSize, int32_t Delta) const {
  const bool Grows = FAlign == TSplitterAlign::alLeft || FAlign == TSplitterAlign::alTop;
  // For right and bottom the neighbour lies on the high side, so moving towards it shrinks it: 200
  // with a Delta of 30 gives 170. The sum is made in 64 bits so that it cannot overflow before the
  // clamp.
  const int64_t Wanted = static_cast<int64_t>(StartSize) + (Grows ? Delta : -static_cast<int64_t>(Delta));
  // The neighbour keeps at least the minimum size, also when the other side is short.
  const int32_t Max = MaxNeighbourSize(Neighbour);
  return static_cast<int32_t>(std::clamp<int64_t>(Wanted, FMinSize, std::max(Max, FMinSize)));
}

void TSplitterWithButton::ResizeNeighbour(QWidget* Neighbour, int32_t Size) {
  // As a drag to the place where the neighbour has Size would: within the splitter's limits.
  const int32_t NewSize = std::clamp(Size, FMinSize, std::max(MaxNeighbourSize(Neighbour), FMinSize));
  if (Vertical()) {
    // A fixed size makes a layout keep the neighbour at this value and give the remaining room to
    // the other side.
    Neighbour->setFixedWidth(NewSize);
  } else {
    Neighbour->setFixedHeight(NewSize);
  }
  // Applies the layout now instead of at the next event, because callers go on to probe from the
  // splitter's position and read sizes back.
  if (parentWidget() != nullptr && parentWidget()->layout() != nullptr) parentWidget()->layout()->activate();
  update();
}

// Maximized means the neighbour is collapsed to the minimum size. It excludes the minimized state,
// and without a neighbour nothing changes and no event fires.
void TSplitterWithButton::SetMaximized(bool Value) {
  if (Value == FMaximized) return;
  QWidget* Neighbour = FindNeighbour();
  if (Neighbour == nullptr) return;
  if (Value) {
    // Coming from the minimized state the neighbour is stretched, so the size remembered earlier
    // is kept: 200, minimized to 570, then maximized to 30, still restores to 200.
    if (FMinimized) {
      FMinimized = false;
    } else {
      FRestoreSize = SizeOf(Neighbour);
    }
    ResizeNeighbour(Neighbour, SizeOf(Neighbour) - CollapseStep);
    // Set before the event so that a handler already sees the new state.
    FMaximized = true;
    Fire(OnMaximize);
  } else {
    FMaximized = false;
    // A negative value means that no size has been recorded yet; the neighbour then stays as it
    // is.
    if (FRestoreSize >= 0) ResizeNeighbour(Neighbour, FRestoreSize);
    Fire(OnRestore);
  }
  update();
}

void TSplitterWithButton::SetMinimized(bool Value) {
  if (Value == FMinimized) return;
  QWidget* Neighbour = FindNeighbour();
  if (Neighbour == nullptr) return;
  if (Value) {
    // As in SetMaximized, a collapsed size must not replace the one to restore.
    if (FMaximized) {
      FMaximized = false;
    } else {
      FRestoreSize = SizeOf(Neighbour);
    }
    // The other side collapses: the neighbour takes all the room the limits allow.
    ResizeNeighbour(Neighbour, SizeOf(Neighbour) + CollapseStep);
    FMinimized = true;
    Fire(OnMinimize);
  } else {
    FMinimized = false;
    if (FRestoreSize >= 0) ResizeNeighbour(Neighbour, FRestoreSize);
    Fire(OnRestore);
  }
  update();
}

void TSplitterWithButton::Fire(const TNotifyEvent& Event) {
  if (Event) Event(*this);
}

void TSplitterWithButton::SetHot(bool Hot) {
  if (Hot == FHot) return;
  FHot = Hot;
  update(FButtonRect);
}

// Looks only at the position along the splitter, so the strips beside the button count too. The
// cursor and the release of a click use this wider test; press and highlight need the button
// itself.
bool TSplitterWithButton::OnButtonSpan(QPoint Pos) const {
  if (FButtonRect.isEmpty()) return false;
  return Vertical() ? Pos.y() >= FButtonRect.top() && Pos.y() <= FButtonRect.bottom()
                    : Pos.x() >= FButtonRect.left() && Pos.x() <= FButtonRect.right();
}

void TSplitterWithButton::UpdateCursor(QPoint Pos) {
  if (OnButtonSpan(Pos) || !FAllowDrag) {
    SetWidgetCursor(this, FButtonCursor);
  } else {
    SetWidgetCursor(this, Vertical() ? crHSplit : crVSplit);
  }
}

// Forgets the neighbour but not FNewSize, so a caller that still needs the neighbour must copy it
// first. The line is only hidden and serves the next drag again.
void TSplitterWithButton::StopSizing() {
  FSizing = false;
  FSizingNeighbour = nullptr;
  if (FLine != nullptr) FLine->hide();
}

void TSplitterWithButton::MouseDown(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton || !isEnabled()) return;
  const QPoint Pos = Event->position().toPoint();
  const QPoint Global = Event->globalPosition().toPoint();
  // A press on the button may become a click or a drag, so both are prepared here and MouseUp
  // decides between them.
  if (FShowButton && FButtonRect.contains(Pos)) {
    FPressedOnButton = true;
    FPressPoint = Global;
  }
  if (!FAllowDrag) return;
  QWidget* Neighbour = FindNeighbour();
  if (Neighbour == nullptr) return;
  FSizing = true;
  FSizingNeighbour = Neighbour;
  FStartSize = SizeOf(Neighbour);
  FNewSize = FStartSize;
  FDownPoint = Global;
}

void TSplitterWithButton::MouseMove(QMouseEvent* Event) {
  const QPoint Pos = Event->position().toPoint();
  SetHot(FShowButton && FButtonRect.contains(Pos));
  UpdateCursor(Pos);
  if (!FSizing || !FSizingNeighbour || (Event->buttons() & Qt::LeftButton) == 0) return;
  const QPoint Global = Event->globalPosition().toPoint();
  const int32_t Delta = Vertical() ? Global.x() - FDownPoint.x() : Global.y() - FDownPoint.y();
  FNewSize = SizeAfterDrag(FSizingNeighbour, FStartSize, Delta);
  // A line shows where the splitter will be; the neighbour changes on release.
  if (FLine == nullptr && parentWidget() != nullptr) {
    FLine = new QRubberBand(QRubberBand::Line, parentWidget());
    FLine->setObjectName("SplitterLine");
  }
  if (FLine == nullptr) return;
  const bool Grows = FAlign == TSplitterAlign::alLeft || FAlign == TSplitterAlign::alTop;
  // Derived from the clamped size, so the line stops where the neighbour's limits do. For right
  // and bottom a neighbour shrinking from 200 to 170 moves the line by +30.
  const int32_t Shift = Grows ? FNewSize - FStartSize : FStartSize - FNewSize;
  FLine->setGeometry(geometry().translated(Vertical() ? QPoint(Shift, 0) : QPoint(0, Shift)));
  FLine->show();
}

void TSplitterWithButton::MouseUp(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return;
  // Both resize events come with the release of the left button, around the actual change, and
  // also for a plain click.
  Fire(OnStartResize);
  const QPoint Pos = Event->position().toPoint();
  const QPoint Global = Event->globalPosition().toPoint();
  const int32_t Across = Vertical() ? Global.x() - FPressPoint.x() : Global.y() - FPressPoint.y();
  // The release counts as on the button when it lies within the button's span along the
  // splitter: across it, the tolerance decides (the button is only a few pixels thick).
  const bool Click = FPressedOnButton && FShowButton && OnButtonSpan(Pos) && std::abs(Across) <= ClickTolerance;
  FPressedOnButton = false;
  if (Click) {
    StopSizing();
    SetMaximized(!FMaximized);
  } else {
    if (FSizing) {
      // Copied before StopSizing clears it. The size comparison then keeps a press without
      // movement from fixing the neighbour's size.
      QPointer<QWidget> Neighbour = FSizingNeighbour;
      const int32_t Size = FNewSize;
      StopSizing();
      if (Neighbour && Size != SizeOf(Neighbour)) ResizeNeighbour(Neighbour, Size);
    }
    if (FAllowDrag) {
      if (QWidget* Neighbour = FindNeighbour()) {
        const bool WasMaximized = FMaximized;
        // A drag down to the minimum counts as maximizing. FRestoreSize is left alone in that
        // case, so a later click brings back the size from before the drag; any larger size
        // becomes the new one to restore.
        FMaximized = SizeOf(Neighbour) <= FMinSize;
        if (FMaximized) {
          ResizeNeighbour(Neighbour, FMinSize);
          if (!WasMaximized) Fire(OnMaximize);
        } else {
          FRestoreSize = SizeOf(Neighbour);
          if (WasMaximized) Fire(OnRestore);
        }
      }
    }
  }
  Fire(OnEndResize);
  update();
}

void TSplitterWithButton::mousePressEvent(QMouseEvent* Event) {
  // Qt does not support exceptions leaving an event handler, so the handlers here do their work
  // inside GuardCall.
  GuardCall("TSplitterWithButton", "MouseDown", [&] { MouseDown(Event); });
}

void TSplitterWithButton::mouseMoveEvent(QMouseEvent* Event) {
  GuardCall("TSplitterWithButton", "MouseMove", [&] { MouseMove(Event); });
}

void TSplitterWithButton::mouseReleaseEvent(QMouseEvent* Event) {
  GuardCall("TSplitterWithButton", "MouseUp", [&] { MouseUp(Event); });
}

void TSplitterWithButton::enterEvent(QEnterEvent* Event) {
  GuardCall("TSplitterWithButton", "CMMouseEnter", [&] {
    const QPoint Pos = Event->position().toPoint();
    SetHot(FShowButton && FButtonRect.contains(Pos));
    UpdateCursor(Pos);
  });
}

void TSplitterWithButton::leaveEvent(QEvent*) {
  GuardCall("TSplitterWithButton", "CMMouseLeave", [&] {
    SetHot(false);
    // Leaving the splitter cancels a pending click, but a drag under way goes on.
    FPressedOnButton = false;
  });
}

void TSplitterWithButton::resizeEvent(QResizeEvent*) {
  GuardCall("TSplitterWithButton", "Resize", [&] {
    UpdateButtonRect();
    // -1 marks a size not recorded yet. Taking the first one found gives a restore size even if
    // the user's first action is a drag down to the minimum.
    if (FRestoreSize == -1) {
      if (QWidget* Neighbour = FindNeighbour()) FRestoreSize = SizeOf(Neighbour);
    }
  });
}

void TSplitterWithButton::showEvent(QShowEvent*) {
  GuardCall("TSplitterWithButton", "Loaded", [&] {
    UpdateButtonRect();
    // Tried again here because the neighbour may not have been in place at an earlier resize.
    if (FRestoreSize == -1) {
      if (QWidget* Neighbour = FindNeighbour()) FRestoreSize = SizeOf(Neighbour);
    }
  });
}

void TSplitterWithButton::paintEvent(QPaintEvent*) {
  GuardCall("TSplitterWithButton", "Paint", [&] {
    QPainter Painter(this);
    const QColor Background = ToQColor(FColor);
    // A colour without a valid Qt counterpart falls back to the palette's window colour.
    Painter.fillRect(rect(), Background.isValid() ? Background : palette().color(QPalette::Window));
    if (FBeveled) {
      // Raised edges along both long sides.
      const QRect R = rect();
      Painter.setPen(ToQColor(clBtnHighlight));
      if (Vertical()) {
        Painter.drawLine(R.left(), R.top(), R.left(), R.bottom());
      } else {
        Painter.drawLine(R.left(), R.top(), R.right(), R.top());
      }
      Painter.setPen(ToQColor(clBtnShadow));
      if (Vertical()) {
        Painter.drawLine(R.right(), R.top(), R.right(), R.bottom());
      } else {
        Painter.drawLine(R.left(), R.bottom(), R.right(), R.bottom());
      }
    }
    // A disabled splitter shows only its background and bevel.
    if (!FShowButton || !isEnabled() || FButtonRect.isEmpty()) return;
    // A copy, so that the passing hot and maximized states do not enter the configured look.
    TSplitterButtonLook Look = FLook;
    Look.Hot = FHot;
    Look.Maximized = FMaximized;
    Painter.drawImage(FButtonRect.topLeft(), PaintSplitterButton(FButtonRect.size(), Look));
  });
}

}  // namespace quorvel
