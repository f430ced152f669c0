// The buffered draw panel: drawing goes into an off-screen buffer, which is copied to the
// screen on demand (flushed). Two nesting counters shape what the screen shows: a freeze
// (BeginUpdate / EndUpdate) keeps the image of the last flush on screen while a long
// redraw runs, and a flush lock (DisableFlush / EnableFlush) holds flushes back while a
// caller batches primitives. Snapshots copy the whole buffer. Where the buffer lives and
// how it reaches the screen is the concrete panel's business.
//
// GUI thread only; each counter has its own lock that guards only the counter (and the
// frozen image under the freeze lock), and EndUpdate paints after releasing its lock.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "viewer/display/panels/CustomDrawPanel.h"

namespace quorvel {

// A copy of a panel's buffer, made by the panel's CreateSnapshot.
class TDrawPanelSnapshot {
 public:
  virtual ~TDrawPanelSnapshot() = default;
};

class TCustomVBDrawPanel : public TCustomDrawPanel {
  Q_OBJECT

 public:
  explicit TCustomVBDrawPanel(QWidget* Parent = nullptr);
  ~TCustomVBDrawPanel() override;

  // The primitives of the base run only when the buffer is ready, then Flush.
  bool DrawBitmapAlpha(int32_t X, int32_t Y, int32_t Width, int32_t Height, const QImage& Bitmap, int32_t SrcX,
                       int32_t SrcY, int32_t Alpha) override;
  void Arc(int32_t X, int32_t Y, int32_t Radius, int32_t StartAngle, int32_t EndAngle) override;
  void Circle(int32_t X, int32_t Y, int32_t Radius) override;
  void Ellipse(int32_t X, int32_t Y, int32_t RadiusX, int32_t RadiusY) override;
  void FloodFill(int32_t X, int32_t Y, TColor Color) override;
  void FrameRect(const TRect& Rect) override;
  void LineTo(int32_t X, int32_t Y) override;
  void Polygon(std::span<const TPoint> Points, int32_t High) override;
  void Polyline(std::span<const TPoint> Points, int32_t High) override;
  void Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) override;
  void TextOutEx(const TFont* Font, int32_t X, int32_t Y, const std::string& Text, int32_t HAlign,
                 int32_t VAlign) override;
  void MoveTo(int32_t X, int32_t Y) override;
  // (-1, -1) while the buffer is not ready.
  void TextExtent(const std::string& Text, TSize& Size) override;
  void GetDrawArea(TRect& Rect) override;
  void ClearAndPaint() override;
  void EraseBackground() override;

  // Clears the buffer to the background.
  virtual void Clear();
  // Brings the buffer, or while frozen the frozen image, to the screen (called by Paint).
  virtual void PaintBuffer();
  virtual void FlushAll() = 0;
  // Copies the inclusive buffer rectangle to the screen.
  virtual void FlushRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) = 0;
  // A copy of the whole buffer, owned by the caller; null when the buffer is not ready or
  // no copy can be had.
  virtual std::unique_ptr<TDrawPanelSnapshot> CreateSnapshot() = 0;
  // Copies a snapshot back into the buffer at the same place, then Flush.
  virtual void RestoreSnapshot(const TDrawPanelSnapshot& Snapshot) = 0;
  virtual bool HasSnapshot();
  // (0, 0, w - 1, h - 1) of the client area; (0, 0, -1, -1) while the buffer-ready flag is
  // not set.
  virtual void GetBufferRect(TRect& Rect);
  // The buffer exists and can be drawn into now.
  virtual bool IsBufferReady() = 0;
  virtual void BeginUpdate();
  virtual void DisableFlush();
  virtual void EnableFlush();
  virtual void EndUpdate();
  // Replaces the stored snapshot by a new one.
  virtual void StoreSnapshot();
  // When flushing is enabled: FlushAll, and a frozen image is replaced by a new snapshot.
  virtual void Flush();
  virtual void FlushRectIfEnabled(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  // Restores Snapshot, or the stored snapshot when Snapshot is null; nothing when both are.
  virtual void RestoreStoredSnapshot(const TDrawPanelSnapshot* Snapshot);

  bool IsUpdating() const;
  bool FlushEnabled() const;
  // The design's paint handler: PaintBuffer when the panel has a parent and flushing is
  // enabled. (The widget's paintEvent only copies the screen image.)
  void Paint();
  // Drops the frozen image, then moves and resizes the widget.
  virtual void SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height);

 protected:
  bool BufferReadyFlag() const { return FBufferReady; }
  void SetBufferReadyFlag(bool Ready) { FBufferReady = Ready; }
  // The frozen image (null when none); read it only on the GUI thread.
  const TDrawPanelSnapshot* FrozenImage() const;
  void DropFrozenImage();
  // Runs Draw under the freeze lock with the freeze count at 0, so that the panel draws and
  // flushes at once even inside a freeze (the frozen image takes the new picture); the count
  // is put back afterwards, also when Draw raises.
  void RunUnfrozen(const std::function<void()>& Draw);

 private:
  void RefreshFrozenImage();

  mutable std::recursive_mutex FFreezeLock;
  mutable std::recursive_mutex FFlushLock;
  int32_t FFreezeCount = 0;
  int32_t FFlushLockCount = 0;
  std::unique_ptr<TDrawPanelSnapshot> FFrozenImage;
  std::unique_ptr<TDrawPanelSnapshot> FStoredSnapshot;
  bool FBufferReady = false;
};

}  // namespace quorvel
