// Picture kinds and loading, the alpha blend of two images, attribute setters and rotated text.
#include "viewer/display/graphics/GraphicsHelpers.h"

#include <QImageReader>

#include <algorithm>
#include <cctype>

#include "foundation/gui/graphics/mtRestore.h"
#include "platform/raster/RasterBlend.h"

namespace quorvel {
namespace {

// The extension after the last dot of the name's last path element, in lower case.
std::string LowerExtension(std::string_view FileName) {
  // Both kinds of slash end a folder, so a dot in a folder name is not taken for the extension:
  // "a.b/pic" has none, while "a.b/pic.PNG" gives "png".
  const size_t Slash = FileName.find_last_of("/\\");
  const std::string_view Name = Slash == std::string_view::npos ? FileName : FileName.substr(Slash + 1);
  const size_t Dot = Name.rfind('.');
  if (Dot == std::string_view::npos) return {};
  std::string Ext(Name.substr(Dot + 1));
  // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative values,
  // for which its behaviour is undefined.
  std::transform(Ext.begin(), Ext.end(), Ext.begin(), [](unsigned char C) { return std::tolower(C); });
  return Ext;
}

// Null for gkNone and gkMetafile, which LoadGraphic turns away before it asks for a reader format.
const char* ReaderFormat(TGraphicKind Kind) {
  switch (Kind) {
    case TGraphicKind::gkBitmap: return "bmp";
    case TGraphicKind::gkIcon: return "ico";
    case TGraphicKind::gkJPEG: return "jpeg";
    case TGraphicKind::gkGIF: return "gif";
    case TGraphicKind::gkPNG: return "png";
    default: return nullptr;
  }
}

}  // namespace

TGraphicKind GetGraphicClassByExtension(std::string_view FileName) {
  const std::string Ext = LowerExtension(FileName);
  if (Ext == "bmp") return TGraphicKind::gkBitmap;
  if (Ext == "ico") return TGraphicKind::gkIcon;
  if (Ext == "emf" || Ext == "wmf") return TGraphicKind::gkMetafile;
  if (Ext == "jpg" || Ext == "jpeg") return TGraphicKind::gkJPEG;
  if (Ext == "gif") return TGraphicKind::gkGIF;
  if (Ext == "png") return TGraphicKind::gkPNG;
  return TGraphicKind::gkNone;
}

bool LoadGraphic(const std::string& FileName, QImage& Image, TErrorMessage& Errors) {
  const TGraphicKind Kind = GetGraphicClassByExtension(FileName);
  if (Kind == TGraphicKind::gkNone) {
    Errors.Add("Unknown picture format: " + FileName, errGraphicUnknownKind);
    return false;
  }
  if (Kind == TGraphicKind::gkMetafile) {
    Errors.Add("Unsupported format: Windows metafiles cannot be read (" + FileName + ")", errGraphicUnsupported);
    return false;
  }
  QImageReader Reader(QString::fromStdString(FileName), ReaderFormat(Kind));
  // Decoding goes into a local image, moved to the caller's only on success, so a failed read
  // cannot leave Image half changed.
  QImage Read;
  if (!Reader.read(&Read)) {
    Errors.Add("Cannot read picture " + FileName + ": " + Reader.errorString().toStdString(), errGraphicUnreadable);
    return false;
  }
  Image = std::move(Read);
  return true;
}

bool AlphaBlendBitmap(QImage& Dest, int32_t DestX, int32_t DestY, int32_t Width, int32_t Height, const QImage& Src,
                      int32_t SrcX, int32_t SrcY, int32_t Alpha) {
  // The block cut to both images, as the blend will cut it.
  int64_t W = Width, H = Height;
  int64_t DX = DestX, DY = DestY, SX = SrcX, SY = SrcY;
  // Cuts one axis in place. Skip is the larger overhang past the left or top edge of either image,
  // and both starts move by it to stay aligned. With D = -3, S = 1, N = 10, SrcN = 8 and DestN =
  // 100, Skip is 3, giving D = 0, S = 4 and N = min(7, 4, 100) = 4. In 64 bits, negating the
  // lowest 32-bit coordinate cannot overflow.
  const auto Cut = [](int64_t& D, int64_t& S, int64_t& N, int64_t DestN, int64_t SrcN) {
    const int64_t Skip = std::max<int64_t>({0, -D, -S});
    D += Skip, S += Skip, N -= Skip;
    N = std::min({N, SrcN - S, DestN - D});
  };
  Cut(DX, SX, W, Dest.width(), Src.width());
  Cut(DY, SY, H, Dest.height(), Src.height());
  // A block wholly outside either image ends up zero or negative here, as does any block with a
  // null image, whose width and height are 0.
  if (W <= 0 || H <= 0) return false;
  // Must come before the cast to uint8_t below, which would wrap 256 to 0 and 300 to 44.
  Alpha = std::clamp(Alpha, 0, 255);
  // Returns ahead of the conversion, so a fully transparent blend keeps even the pixel format of
  // Dest.
  if (Alpha == 0) return true;
  if (!raster::Is32Bit(Dest)) Dest = Dest.convertToFormat(QImage::Format_RGB32);
  const QImage Source = raster::Is32Bit(Src) ? Src : Src.convertToFormat(QImage::Format_RGB32);
  // Takes the uncut block: the cut values above serve only to decide the result.
  raster::BlendBlock(Dest, DestX, DestY, Source, SrcX, SrcY, Width, Height, static_cast<uint8_t>(Alpha));
  return true;
}

void SetPenAttributes(TPen& Pen, TColor Color, TPenStyle Style, int32_t Width, TPenMode Mode) {
  Pen.Color = Color;
  Pen.Style = Style;
  Pen.Width = Width;
  Pen.Mode = Mode;
}

void SetPenAttributes(TPen& Pen, TColor Color, TPenStyle Style, int32_t Width) {
  // The pen's present mode is handed back in, so the five-argument form stays the one place that
  // writes the fields.
  SetPenAttributes(Pen, Color, Style, Width, Pen.Mode);
}

void SetPenAttributes(TPen& Pen, TColor Color, TPenStyle Style) {
  SetPenAttributes(Pen, Color, Style, Pen.Width, Pen.Mode);
}

void SetBrushAttributes(TBrush& Brush, TColor Color, TBrushStyle Style) {
  Brush.Color = Color;
  Brush.Style = Style;
}

void SetFontAttributes(TFont& Font, const std::string& Name, int32_t Size, TColor Color) {
  Font.Name = Name;
  Font.SetSize(Size);
  Font.Color = Color;
}

TFont CreateRotatedFont(const TFont& Font, int32_t Angle, int32_t /*Quality*/) {
  TFont Rotated = Font;
  // Replaces the orientation Font already had; the angles are not added.
  Rotated.Orientation = Angle;
  return Rotated;
}

void TextOutRotated(TCanvas& Canvas, int32_t Angle, int32_t X, int32_t Y, std::string_view Text) {
  // Has to be constructed before the font is changed below, since it holds the font to put back
  // when it goes out of scope.
  TmtFontRestore Saved(Canvas.Font());
  // Degrees become tenths, 90 giving 900. The product is formed in 64 bits and clamped, so
  // 300000000 degrees gives INT32_MAX instead of overflowing.
  Canvas.Font() = CreateRotatedFont(
      Canvas.Font(), static_cast<int32_t>(std::clamp<int64_t>(int64_t(Angle) * 10, INT32_MIN, INT32_MAX)), 0);
  Canvas.TextOut(X, Y, Text);
}

}  // namespace quorvel
