// The graphics objects that a canvas draws with: pen, brush and font, each a plain value
// object that can copy another of its class (Assign) and make a new one of its own class,
// which is what the state restorers need. They hold design values (TColor, points, pixel
// heights) and are turned into Qt's pen, brush and font only when a canvas draws.
#pragma once

#include <QFont>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Colors.h"

namespace quorvel {

// Screen resolution of every design size (points to pixels).
inline constexpr int32_t ScreenPixelsPerInch = 96;

class TGraphicsObject {
 public:
  virtual ~TGraphicsObject() = default;
  // Copies the state of Source, which must be of the same class (EProgram otherwise).
  virtual void Assign(const TGraphicsObject& Source) = 0;
  // A new object of the same class in its default state.
  virtual std::unique_ptr<TGraphicsObject> NewOfSameClass() const = 0;
  virtual const char* ClassName() const = 0;

 protected:
  TGraphicsObject() = default;
  TGraphicsObject(const TGraphicsObject&) = default;
  TGraphicsObject& operator=(const TGraphicsObject&) = default;
};

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psAlternate };

// How the pen (and the fill of shapes) combines with the pixels below: the binary raster
// operations, P the pen colour and D the destination.
enum class TPenMode {
  pmBlack,        // 0
  pmWhite,        // 1
  pmNop,          // D
  pmNot,          // not D
  pmCopy,         // P
  pmNotCopy,      // not P
  pmMergePenNot,  // P or not D
  pmMaskPenNot,   // P and not D
  pmMergeNotPen,  // not P or D
  pmMaskNotPen,   // not P and D
  pmMerge,        // P or D
  pmNotMerge,     // not (P or D)
  pmMask,         // P and D
  pmNotMask,      // not (P and D)
  pmXor,          // P xor D
  pmNotXor,       // not (P xor D)
};

enum class TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

using TFontStyles = uint8_t;
inline constexpr TFontStyles fsBold = 1;
inline constexpr TFontStyles fsItalic = 2;
inline constexpr TFontStyles fsUnderline = 4;
inline constexpr TFontStyles fsStrikeOut = 8;

enum class TFontPitch { fpDefault, fpVariable, fpFixed };

class TPen final : public TGraphicsObject {
 public:
  TPen() = default;
  TPen(const TPen&) = default;
  TPen& operator=(const TPen&) = default;

  void Assign(const TGraphicsObject& Source) override;
  std::unique_ptr<TGraphicsObject> NewOfSameClass() const override { return std::make_unique<TPen>(); }
  const char* ClassName() const override { return "TPen"; }

  TColor Color = clBlack;
  // Pixels; 0 and 1 both draw one pixel wide.
  int32_t Width = 1;
  TPenStyle Style = TPenStyle::psSolid;
  TPenMode Mode = TPenMode::pmCopy;

  friend bool operator==(const TPen& A, const TPen& B) {
    return A.Color == B.Color && A.Width == B.Width && A.Style == B.Style && A.Mode == B.Mode;
  }
};

class TBrush final : public TGraphicsObject {
 public:
  TBrush() = default;
  TBrush(const TBrush&) = default;
  TBrush& operator=(const TBrush&) = default;

  void Assign(const TGraphicsObject& Source) override;
  std::unique_ptr<TGraphicsObject> NewOfSameClass() const override { return std::make_unique<TBrush>(); }
  const char* ClassName() const override { return "TBrush"; }

  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;

  friend bool operator==(const TBrush& A, const TBrush& B) { return A.Color == B.Color && A.Style == B.Style; }
};

// Height is the design's font height in pixels: negative for the character height (the
// usual form, -11 for 8 points at 96 dots per inch), positive for the cell height. Size
// in points and Height are two views of one value.
class TFont final : public TGraphicsObject {
 public:
  TFont() = default;
  TFont(const TFont&) = default;
  TFont& operator=(const TFont&) = default;

  void Assign(const TGraphicsObject& Source) override;
  std::unique_ptr<TGraphicsObject> NewOfSameClass() const override { return std::make_unique<TFont>(); }
  const char* ClassName() const override { return "TFont"; }

  int32_t Size() const;
  void SetSize(int32_t Points);

  std::string Name = "Tahoma";
  int32_t Height = -11;
  TColor Color = clWindowText;
  TFontStyles Style = 0;
  TFontPitch Pitch = TFontPitch::fpDefault;
  uint8_t Charset = 1;
  // Angle of the text's base line in tenths of a degree, counter-clockwise.
  int32_t Orientation = 0;

  friend bool operator==(const TFont& A, const TFont& B) {
    return A.Name == B.Name && A.Height == B.Height && A.Color == B.Color && A.Style == B.Style && A.Pitch == B.Pitch &&
           A.Charset == B.Charset && A.Orientation == B.Orientation;
  }
};

// The Qt font of a design font (pixel size |Height|; 0 counts as 8 points), and a design
// font that takes over a Qt font's face, size (in pixels when it has one, else points)
// and styles. Colour and orientation are not part of a Qt font.
QFont ToQFont(const TFont& Font);
void AssignQFont(TFont& Font, const QFont& Source);

}  // namespace quorvel
