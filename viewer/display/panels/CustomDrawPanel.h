// The base of every display panel: a widget that owns a list of drawable signals and offers
// a fixed set of drawing primitives (lines, rectangles, polygons, arcs, text, translucent
// rectangles, clip rectangles) as virtual operations. The base class draws them on its
// canvas (the VCL-like canvas of the foundation); the buffered panels below it draw into
// an off-screen buffer and bring it to the screen on demand.
//
// GUI thread only. Rectangles handed to the buffered panels are inclusive (Right and
// Bottom are the last pixel column and row). Texts are UTF-8.
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/Geometry.h"
#include "foundation/gui/graphics/Canvas.h"
#include "foundation/gui/graphics/mtRestore.h"

namespace quorvel {

QUORVEL_DECLARE_EXCEPTION(EDrawPanelException, Exception);

class TCustomPanelSignalList;

// Horizontal anchors of the text operations: X is the left edge, the right edge or the centre.
enum : int32_t { haLeft = 0, haRight = 1, haCenter = 2 };
// Vertical anchors: Y is the top, the middle or the bottom.
enum : int32_t { vaTop = 0, vaMiddle = 1, vaBottom = 2 };

class TCustomDrawPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TCustomDrawPanel(QWidget* Parent = nullptr);
  ~TCustomDrawPanel() override;

  // The panel colour (the background of the buffered panels) and caption.
  TColor Color() const { return FColor; }
  void SetColor(TColor Color);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Caption) { FCaption = Caption; }

  TCustomPanelSignalList& Signals() { return *FSignals; }

  // The drawing primitives, in the design's slot order.
  virtual void EraseBackground();
  virtual void SetClipRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  // The client rectangle inside the panel's borders (Right and Bottom exclusive).
  virtual void GetClientArea(TRect& Rect);
  virtual TBrush& GetBrush();
  virtual TCanvas& GetCanvas();
  virtual void GetDrawArea(TRect& Rect);
  virtual TFont& GetFont();
  virtual TPen& GetPen();
  virtual void GetPenPos(TPoint& Point);
  virtual void MoveToPoint(const TPoint& Point);
  // Blends the block of Bitmap at (SrcX, SrcY) of Width x Height over the canvas at
  // (X, Y) of the drawing area with opacity Alpha (0..255); true when the source block
  // is not empty.
  virtual bool DrawBitmapAlpha(int32_t X, int32_t Y, int32_t Width, int32_t Height, const QImage& Bitmap, int32_t SrcX,
                               int32_t SrcY, int32_t Alpha);
  // Angles in degrees, counter-clockwise from three o'clock.
  virtual void Arc(int32_t X, int32_t Y, int32_t Radius, int32_t StartAngle, int32_t EndAngle);
  virtual void Circle(int32_t X, int32_t Y, int32_t Radius);
  virtual void ClearAndPaint();
  virtual void ResetClipRect();
  virtual void Ellipse(int32_t X, int32_t Y, int32_t RadiusX, int32_t RadiusY);
  virtual void FillRect(const TRect& Rect);
  virtual void FloodFill(int32_t X, int32_t Y, TColor Color);
  virtual void FrameRect(const TRect& Rect);
  virtual void LineTo(int32_t X, int32_t Y);
  virtual void MoveTo(int32_t X, int32_t Y);
  // Points[0 .. High] (High is the index of the last point; it is cut to the points given).
  virtual void Polygon(std::span<const TPoint> Points, int32_t High);
  virtual void Polyline(std::span<const TPoint> Points, int32_t High);
  virtual void Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  // Alpha is the opacity, 0..255.
  virtual void AlphaRectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Alpha);
  virtual void PopClipRect();
  virtual void PushClipRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  virtual void TextExtent(const std::string& Text, TSize& Size);
  virtual void TextOut(int32_t X, int32_t Y, const std::string& Text);
  virtual void TextOutAligned(int32_t X, int32_t Y, const std::string& Text, int32_t HAlign, int32_t VAlign);
  virtual void TextOutFont(const TFont* Font, int32_t X, int32_t Y, const std::string& Text);
  // Font may be null (the panel font).
  virtual void TextOutEx(const TFont* Font, int32_t X, int32_t Y, const std::string& Text, int32_t HAlign,
                         int32_t VAlign);

  // The pushed clip rectangles, oldest first.
  const std::vector<TRect>& ClipStack() const { return FClipStack; }

 protected:
  // Called after the panel colour changed.
  virtual void ColorChanged() {}
  // The image the canvas draws on (not owned; null: the canvas draws nothing).
  void SetCanvasImage(QImage* Image) { FCanvas.SetImage(Image); }
  // The points Points[0 .. High] that exist.
  static std::span<const TPoint> PointsUpTo(std::span<const TPoint> Points, int32_t High);

 private:
  TCanvas FCanvas;
  std::vector<TRect> FClipStack;
  std::unique_ptr<TCustomPanelSignalList> FSignals;
  TColor FColor = clBtnFace;
  std::string FCaption;
};

// Restorers of the panel canvas's brush, font and pen, and a push of a clip rectangle.
ImtRestore SavePanelBrush(TCustomDrawPanel& Panel);
ImtRestore SavePanelFont(TCustomDrawPanel& Panel);
ImtRestore SavePanelPen(TCustomDrawPanel& Panel);
void PushPanelClipRect(TCustomDrawPanel& Panel, const TRect& Rect);

}  // namespace quorvel
