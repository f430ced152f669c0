// The buffered draw panel: freeze and flush counters, snapshots, and the base primitives
// guarded by the buffer's readiness.
#include "viewer/display/panels/CustomVBDrawPanel.h"

namespace quorvel {

// Draws into a buffer and decides when that buffer reaches the screen. Most primitives draw
// through the base class if the buffer is ready and then call Flush, which does nothing while the
// flush lock count is above zero. BeginUpdate takes a snapshot that PaintBuffer shows until the
// matching EndUpdate drops it and paints the live buffer. Both counters nest, so each BeginUpdate
// needs its EndUpdate and each DisableFlush its EnableFlush.
TCustomVBDrawPanel::TCustomVBDrawPanel(QWidget* Parent) : TCustomDrawPanel(Parent) {}

TCustomVBDrawPanel::~TCustomVBDrawPanel() = default;

bool TCustomVBDrawPanel::DrawBitmapAlpha(int32_t X, int32_t Y, int32_t Width, int32_t Height, const QImage& Bitmap,
                                         int32_t SrcX, int32_t SrcY, int32_t Alpha) {
  const bool Result = TCustomDrawPanel::DrawBitmapAlpha(X, Y, Width, Height, Bitmap, SrcX, SrcY, Alpha);
  Flush();
  return Result;
}

void TCustomVBDrawPanel::Arc(int32_t X, int32_t Y, int32_t Radius, int32_t StartAngle, int32_t EndAngle) {
  if (IsBufferReady()) TCustomDrawPanel::Arc(X, Y, Radius, StartAngle, EndAngle);
  Flush();
}

void TCustomVBDrawPanel::Circle(int32_t X, int32_t Y, int32_t Radius) {
  if (IsBufferReady()) TCustomDrawPanel::Circle(X, Y, Radius);
  Flush();
}

void TCustomVBDrawPanel::Ellipse(int32_t X, int32_t Y, int32_t RadiusX, int32_t RadiusY) {
  if (IsBufferReady()) TCustomDrawPanel::Ellipse(X, Y, RadiusX, RadiusY);
  Flush();
}

void TCustomVBDrawPanel::FloodFill(int32_t X, int32_t Y, TColor Color) {
  if (IsBufferReady()) TCustomDrawPanel::FloodFill(X, Y, Color);
  Flush();
}

void TCustomVBDrawPanel::FrameRect(const TRect& Rect) {
  if (IsBufferReady()) TCustomDrawPanel::FrameRect(Rect);
  Flush();
}

void TCustomVBDrawPanel::LineTo(int32_t X, int32_t Y) {
  if (IsBufferReady()) TCustomDrawPanel::LineTo(X, Y);
  Flush();
}

void TCustomVBDrawPanel::Polygon(std::span<const TPoint> Points, int32_t High) {
  if (IsBufferReady()) TCustomDrawPanel::Polygon(Points, High);
  Flush();
}

void TCustomVBDrawPanel::Polyline(std::span<const TPoint> Points, int32_t High) {
  if (IsBufferReady()) TCustomDrawPanel::Polyline(Points, High);
  Flush();
}

void TCustomVBDrawPanel::Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  if (IsBufferReady()) TCustomDrawPanel::Rectangle(Left, Top, Right, Bottom);
  Flush();
}

void TCustomVBDrawPanel::TextOutEx(const TFont* Font, int32_t X, int32_t Y, const std::string& Text, int32_t HAlign,
                                   int32_t VAlign) {
  if (IsBufferReady()) TCustomDrawPanel::TextOutEx(Font, X, Y, Text, HAlign, VAlign);
  Flush();
}

void TCustomVBDrawPanel::MoveTo(int32_t X, int32_t Y) {
  // Moving the pen changes no pixel, so unlike the drawing primitives this does not flush.
  if (IsBufferReady()) TCustomDrawPanel::MoveTo(X, Y);
}

void TCustomVBDrawPanel::TextExtent(const std::string& Text, TSize& Size) {
  if (IsBufferReady()) {
    TCustomDrawPanel::TextExtent(Text, Size);
  } else {
    Size = {-1, -1};
  }
}

void TCustomVBDrawPanel::GetDrawArea(TRect& Rect) { GetBufferRect(Rect); }

void TCustomVBDrawPanel::ClearAndPaint() {
  Clear();
  Paint();
}

void TCustomVBDrawPanel::EraseBackground() {
  // The drawing area is inclusive here; the canvas rectangle leaves out its right column
  // and bottom row, so it is given one more of each to cover the whole buffer.
  TRect Area;
  GetDrawArea(Area);
  // A buffer that is not ready reports (0, 0, -1, -1), which ends here.
  if (Area.Right < Area.Left || Area.Bottom < Area.Top) return;
  // The restorers give the caller's brush and pen back on return; the fresh objects set below keep
  // a leftover style, mode or width from affecting the fill.
  const TmtBrushRestore SavedBrush(GetCanvas().Brush());
  const TmtPenRestore SavedPen(GetCanvas().Pen());
  GetCanvas().Brush() = TBrush();
  GetCanvas().Brush().Color = Color();
  GetCanvas().Pen() = TPen();
  GetCanvas().Pen().Color = Color();
  GetCanvas().Rectangle(Area.Left, Area.Top, Area.Right + 1, Area.Bottom + 1);
}

void TCustomVBDrawPanel::Clear() { EraseBackground(); }

void TCustomVBDrawPanel::PaintBuffer() {
  if (!IsUpdating()) {
    Flush();
    return;
  }
  const TDrawPanelSnapshot* Frozen = FrozenImage();
  // There is no frozen image when the buffer was not ready at BeginUpdate or SetBounds dropped it;
  // the screen is then left alone.
  if (Frozen == nullptr) return;
  // Shows the frozen image through the panel's own operations: the live buffer is put
  // aside, the frozen image restored (which flushes it) and the live buffer put back
  // without a flush.
  std::unique_ptr<TDrawPanelSnapshot> Live = CreateSnapshot();
  if (!Live) return;
  // The flush inside replaces the frozen image with a new snapshot of the same picture, so Frozen
  // must not be read after this call.
  RestoreSnapshot(*Frozen);
  DisableFlush();
  RestoreSnapshot(*Live);
  EnableFlush();
}

bool TCustomVBDrawPanel::HasSnapshot() { return FStoredSnapshot != nullptr; }

void TCustomVBDrawPanel::GetBufferRect(TRect& Rect) {
  if (!FBufferReady) {
    Rect = {0, 0, -1, -1};
    return;
  }
  TRect Client;
  GetClientArea(Client);
  // The client area excludes its right and bottom edges while the buffer rectangle includes them:
  // a client area 200 wide and 100 high gives (0, 0, 199, 99).
  Rect = {0, 0, Client.Right - Client.Left - 1, Client.Bottom - Client.Top - 1};
}

void TCustomVBDrawPanel::BeginUpdate() {
  const std::lock_guard Lock(FFreezeLock);
  // Only the outermost freeze takes the picture; a nested one must not replace it with a
  // half-finished redraw. The count rises even if no snapshot could be made, so EndUpdate still
  // pairs up.
  if (FFreezeCount == 0) FFrozenImage = CreateSnapshot();
  ++FFreezeCount;
}

void TCustomVBDrawPanel::DisableFlush() {
  const std::lock_guard Lock(FFlushLock);
  ++FFlushLockCount;
}

void TCustomVBDrawPanel::EnableFlush() {
  const std::lock_guard Lock(FFlushLock);
  // A surplus EnableFlush is ignored, so the count cannot go negative and block flushing for good.
  if (FFlushLockCount > 0) --FFlushLockCount;
}

void TCustomVBDrawPanel::EndUpdate() {
  bool Ended = false;
  {
    const std::lock_guard Lock(FFreezeLock);
    if (FFreezeCount > 0) {
      --FFreezeCount;
      if (FFreezeCount == 0) {
        FFrozenImage.reset();
        Ended = true;
      }
    }
  }
  // Paints only when the last freeze ends: with a count of 2, the first EndUpdate just lowers it
  // to 1. The count is already 0 here, so PaintBuffer takes its Flush branch.
  if (Ended) Paint();
}

void TCustomVBDrawPanel::StoreSnapshot() {
  // Frees the old snapshot first, so that two stored copies never exist together; if
  // CreateSnapshot then returns null, nothing is stored.
  FStoredSnapshot.reset();
  FStoredSnapshot = CreateSnapshot();
}

void TCustomVBDrawPanel::Flush() {
  if (!FlushEnabled()) return;
  // A freeze does not stop this. A caller that wants the frozen image kept during a redraw must
  // also hold the flush lock, or the next primitive flushes and renews that image.
  FlushAll();
  RefreshFrozenImage();
}

void TCustomVBDrawPanel::FlushRectIfEnabled(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  if (!FlushEnabled()) return;
  FlushRect(Left, Top, Right, Bottom);
  RefreshFrozenImage();
}

void TCustomVBDrawPanel::RestoreStoredSnapshot(const TDrawPanelSnapshot* Snapshot) {
  if (Snapshot != nullptr) {
    RestoreSnapshot(*Snapshot);
  } else if (FStoredSnapshot) {
    RestoreSnapshot(*FStoredSnapshot);
  }
}

bool TCustomVBDrawPanel::IsUpdating() const {
  const std::lock_guard Lock(FFreezeLock);
  return FFreezeCount > 0;
}

bool TCustomVBDrawPanel::FlushEnabled() const {
  const std::lock_guard Lock(FFlushLock);
  return FFlushLockCount == 0;
}

void TCustomVBDrawPanel::Paint() {
  if (parentWidget() != nullptr && FlushEnabled()) PaintBuffer();
}

void TCustomVBDrawPanel::SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  // The frozen image has the old size. The freeze count stays as it is, and no new frozen image is
  // made until the next outermost BeginUpdate.
  DropFrozenImage();
  setGeometry(Left, Top, Width, Height);
}

const TDrawPanelSnapshot* TCustomVBDrawPanel::FrozenImage() const {
  const std::lock_guard Lock(FFreezeLock);
  return FFrozenImage.get();
}

void TCustomVBDrawPanel::DropFrozenImage() {
  const std::lock_guard Lock(FFreezeLock);
  FFrozenImage.reset();
}

void TCustomVBDrawPanel::RunUnfrozen(const std::function<void()>& Draw) {
  // The lock has to be recursive, because Draw reaches IsUpdating and RefreshFrozenImage, which
  // take it again on the same thread.
  const std::lock_guard Lock(FFreezeLock);
  // Declared after the lock and so destroyed before it: the count is put back while the lock is
  // still held. A count of 2 reads as 0 during Draw and is 2 again afterwards.
  struct TRestore {
    int32_t& Count;
    int32_t Saved;
    ~TRestore() { Count = Saved; }
  } Restore{FFreezeCount, FFreezeCount};
  FFreezeCount = 0;
  Draw();
}

void TCustomVBDrawPanel::RefreshFrozenImage() {
  const std::lock_guard Lock(FFreezeLock);
  // Renews an existing image only, so a flush outside a freeze does not cost a snapshot.
  if (FFrozenImage) {
    FFrozenImage.reset();
    FFrozenImage = CreateSnapshot();
  }
}

}  // namespace quorvel
