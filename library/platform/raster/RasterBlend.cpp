// Block blends and copies between 32-bit images, cut to both images and a limit.
#include "platform/raster/RasterBlend.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quorvel::raster {
namespace {

// A block of Width x Height from (SX, SY) of the source to (DX, DY) of the destination.
struct TBlock {
  int64_t DX, DY, SX, SY, W, H;
};

// Cuts the block so that its destination lies in Bounds (inclusive-exclusive) and its
// source in the source image; false when nothing is left.
bool CutBlock(TBlock& B, const QRect& Bounds, const QSize& SrcSize) {
  // Cutting at a low side moves both starts together, so pixels keep their partners: D = -3, S =
  // 0, N = 10 with BoundLo 0 becomes D = 0, S = 3, N = 7. A negative S then moves D further up,
  // never back below BoundLo. The high sides come last because they need the final D and S.
  const auto CutAxis = [](int64_t& D, int64_t& S, int64_t& N, int64_t BoundLo, int64_t BoundHi, int64_t SrcN) {
    if (D < BoundLo) {
      S += BoundLo - D;
      N -= BoundLo - D;
      D = BoundLo;
    }
    if (S < 0) {
      D -= S;
      N += S;
      S = 0;
    }
    N = std::min({N, SrcN - S, BoundHi - D});
    return N > 0;
  };
  // QRect's right and bottom are inclusive, hence the + 1, taken in 64 bits so that it cannot
  // overflow.
  return CutAxis(B.DX, B.SX, B.W, Bounds.left(), int64_t(Bounds.right()) + 1, SrcSize.width()) &&
         CutAxis(B.DY, B.SY, B.H, Bounds.top(), int64_t(Bounds.bottom()) + 1, SrcSize.height());
}

QRect Bounded(const QImage& Dest, const QRect& Limit) {
  return Limit.isNull() ? Dest.rect() : Dest.rect().intersected(Limit);
}

// Per-channel tables of one source colour at one opacity, already shifted into place.
struct TChannelTables {
  std::array<uint32_t, 256> R, G, B;
  // Computes each channel's 256 results once, so a pixel costs three lookups. At Alpha 128 a
  // source byte 255 over 0 gives (128 * 255 + 127) / 255 = 128.
  TChannelTables(uint32_t Color, uint32_t Alpha) {
    for (uint32_t D = 0; D < 256; ++D) {
      R[D] = uint32_t(BlendChannel(Alpha, (Color >> 16) & 0xFF, D)) << 16;
      G[D] = uint32_t(BlendChannel(Alpha, (Color >> 8) & 0xFF, D)) << 8;
      B[D] = BlendChannel(Alpha, Color & 0xFF, D);
    }
  }
  uint32_t operator()(uint32_t D) const {
    return (D & 0xFF000000u) | R[(D >> 16) & 0xFF] | G[(D >> 8) & 0xFF] | B[D & 0xFF];
  }
};

}  // namespace

bool Is32Bit(const QImage& Image) {
  // These formats share the layout 0xAARRGGBB in a uint32_t, which the blend's shifts rely on.
  switch (Image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: return true;
    default: return false;
  }
}

bool BlendBlock(QImage& Dest, int32_t DestX, int32_t DestY, const QImage& Src, int32_t SrcX, int32_t SrcY,
                int32_t Width, int32_t Height, uint8_t Alpha, const QRect& Limit) {
  if (Alpha == 0 || !Is32Bit(Dest) || !Is32Bit(Src)) return false;
  TBlock B{DestX, DestY, SrcX, SrcY, Width, Height};
  if (!CutBlock(B, Bounded(Dest, Limit), Src.size())) return false;
  for (int64_t R = 0; R < B.H; ++R) {
    const auto* S = reinterpret_cast<const uint32_t*>(Src.constScanLine(static_cast<int>(B.SY + R))) + B.SX;
    auto* D = reinterpret_cast<uint32_t*>(Dest.scanLine(static_cast<int>(B.DY + R))) + B.DX;
    for (int64_t C = 0; C < B.W; ++C) D[C] = BlendPixel(Alpha, S[C], D[C]);
  }
  return true;
}

void BlendFramedRect(QImage& Dest, const QRect& Rect, uint32_t Fill, bool HasBorder, uint32_t Border, uint8_t Alpha,
                     const QRect& Limit) {
  if (Alpha == 0 || !Is32Bit(Dest) || Rect.isEmpty()) return;
  const QRect Area = Rect.intersected(Bounded(Dest, Limit));
  if (Area.isEmpty()) return;
  const TChannelTables FillOf(Fill, Alpha);
  const TChannelTables BorderOf(Border, Alpha);
  for (int Y = Area.top(); Y <= Area.bottom(); ++Y) {
    auto* Row = reinterpret_cast<uint32_t*>(Dest.scanLine(Y));
    // Borders are found against Rect, not the cut Area: an edge that was cut away is not redrawn
    // at the cut. With Rect from -2 to 7 cut at 0, column 0 takes the fill.
    const bool BorderRow = HasBorder && (Y == Rect.top() || Y == Rect.bottom());
    const TChannelTables& Inner = BorderRow ? BorderOf : FillOf;
    int From = Area.left();
    int To = Area.right();
    if (HasBorder && !BorderRow) {
      if (From == Rect.left()) Row[From] = BorderOf(Row[From]), ++From;
      // To >= From keeps a rectangle one pixel wide from having its column blended twice: the left
      // edge has already moved From past To.
      if (To == Rect.right() && To >= From) Row[To] = BorderOf(Row[To]), --To;
    }
    for (int X = From; X <= To; ++X) Row[X] = Inner(Row[X]);
  }
}

bool CopyBlock(QImage& Dest, int32_t DestX, int32_t DestY, const QImage& Src, const QRect& SrcRect) {
  if (Dest.isNull() || Src.isNull() || Dest.format() != Src.format() || SrcRect.isEmpty()) return false;
  TBlock B{DestX, DestY, SrcRect.left(), SrcRect.top(), SrcRect.width(), SrcRect.height()};
  if (!CutBlock(B, Dest.rect(), Src.size())) return false;
  // Scan lines are byte pointers here, so columns are scaled by the pixel size, 4 for 32-bit
  // images. The fourth byte is copied too, unlike in a blend.
  const int64_t Bytes = Src.depth() / 8;
  for (int64_t R = 0; R < B.H; ++R) {
    std::memcpy(Dest.scanLine(static_cast<int>(B.DY + R)) + B.DX * Bytes,
                Src.constScanLine(static_cast<int>(B.SY + R)) + B.SX * Bytes, static_cast<size_t>(B.W * Bytes));
  }
  return true;
}

}  // namespace quorvel::raster
