// The concrete draw panel of the screen: its buffer is a raster-kit buffer, every
// primitive is drawn with the kit, and the screen shows a front image that flushes copy
// the buffer into (or, while frozen, the frozen image). Every display panel derives from
// it.
//
// GUI thread only. No painter and no pixel pointer outlives a primitive, so the buffer may
// be re-created (a resize during a pumped load) between any two calls. Drawing without a
// buffer does nothing and raises nothing. paintEvent and resizeEvent run through the
// exception guard.
#pragma once

#include <QImage>

#include "viewer/display/panels/CustomVBDrawPanel.h"
#include "platform/raster/RasterBuffer.h"

namespace quorvel {

// Text-alignment flags of TextOutAlignFlags (as the Windows flags): the reference point
// is the left, right or centre and the top, bottom or base line of the text.
enum : uint32_t {
  TA_LEFT = 0,
  TA_RIGHT = 2,
  TA_CENTER = 6,
  TA_TOP = 0,
  TA_BOTTOM = 8,
  TA_BASELINE = 24,
};

class TFGDrawPanelSnapshot final : public TDrawPanelSnapshot {
 public:
  explicit TFGDrawPanelSnapshot(raster::TRasterBuffer Buffer) : FBuffer(std::move(Buffer)) {}
  const raster::TRasterBuffer& Buffer() const { return FBuffer; }

 private:
  raster::TRasterBuffer FBuffer;
};

class TFGDrawPanel : public TCustomVBDrawPanel {
  Q_OBJECT

 public:
  explicit TFGDrawPanel(QWidget* Parent = nullptr);
  ~TFGDrawPanel() override;

  void SetClipRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) override;
  // The kit's cursor; (-1, -1) while the buffer is not ready.
  void GetPenPos(TPoint& Point) override;
  void Arc(int32_t X, int32_t Y, int32_t Radius, int32_t StartAngle, int32_t EndAngle) override;
  void Circle(int32_t X, int32_t Y, int32_t Radius) override;
  void ResetClipRect() override;
  void Ellipse(int32_t X, int32_t Y, int32_t RadiusX, int32_t RadiusY) override;
  void FillRect(const TRect& Rect) override;
  // The 4-connected region of the seed pixel's colour takes Color.
  void FloodFill(int32_t X, int32_t Y, TColor Color) override;
  void FrameRect(const TRect& Rect) override;
  void LineTo(int32_t X, int32_t Y) override;
  void MoveTo(int32_t X, int32_t Y) override;
  void Polygon(std::span<const TPoint> Points, int32_t High) override;
  // Always a closed outline.
  void Polyline(std::span<const TPoint> Points, int32_t High) override;
  void Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) override;
  void AlphaRectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Alpha) override;
  // The text broken at word breaks within the buffer's width: the size of all its lines.
  void TextExtent(const std::string& Text, TSize& Size) override;
  void TextOutEx(const TFont* Font, int32_t X, int32_t Y, const std::string& Text, int32_t HAlign,
                 int32_t VAlign) override;

  void Clear() override;
  void PaintBuffer() override;
  void FlushAll() override;
  void FlushRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) override;
  std::unique_ptr<TDrawPanelSnapshot> CreateSnapshot() override;
  void RestoreSnapshot(const TDrawPanelSnapshot& Snapshot) override;
  // (-1, -1, -1, -1) while the buffer is not ready.
  void GetBufferRect(TRect& Rect) override;
  bool IsBufferReady() override;
  void SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) override;

  // One line of text at (X, Y) anchored by the TA_ flags, in a copy of Font (null: the
  // panel font), turned by Angle tenths of a degree; not clipped, the cursor stays.
  void TextOutAlignFlags(const TFont* Font, int32_t X, int32_t Y, uint32_t TextAlign, const std::string& Text);
  void TextOutAlignFlagsRotated(const TFont* Font, int32_t X, int32_t Y, uint32_t TextAlign, const std::string& Text,
                                int32_t Angle);

  // What the screen shows when not frozen: the buffer as of the last flush.
  const QImage& FrontImage() const { return FFront; }
  // Counts the copies into the front image: a picture seen on screen is changed only by one.
  uint64_t FrontChanges() const { return FFrontChanges; }
  // The buffer (tests and tools read it).
  const raster::TRasterBuffer& Buffer() const { return FBuffer; }

 protected:
  void ColorChanged() override;
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  // Creates, re-creates or drops the buffer for the client area's size.
  void UpdateBuffer();
  void CopyToFront(const QRect& Rect);
  uint32_t KitColor(TColor Color) const;

  raster::TRasterBuffer FBuffer;
  QImage FFront;
  uint64_t FFrontChanges = 0;
  uint32_t FBackground = 0;
  // The last pen colour LineTo converted, and the kit's colour of it.
  TColor FLinePenColor = clBlack;
  uint32_t FLineKitColor = 0;
};

}  // namespace quorvel
