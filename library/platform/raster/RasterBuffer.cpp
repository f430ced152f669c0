// The buffer's own pixel code: allocation and copies, lines, spans and rectangles,
// outlines, flood fill and blends.
#include "platform/raster/RasterBuffer.h"

#include <algorithm>
#include <vector>

#include "platform/raster/RasterBlend.h"

namespace quorvel::raster {
namespace {

// The fourth byte of a Format_RGB32 pixel is kept at 0xFF; FColor holds none, so plain writes add
// it.
constexpr uint32_t Opaque = 0xFF000000u;

// A QRect made of two corner points includes both, as the clip box does.
QRect RectOf(const TClipBox& C) { return QRect(QPoint(C.MinX, C.MinY), QPoint(C.MaxX, C.MaxY)); }

}  // namespace

bool TRasterBuffer::Allocate(int32_t Width, int32_t Height) {
  // The old state goes first, so a failure leaves a null buffer with an empty clip. The colour
  // survives.
  FImage = QImage();
  FClip = TClipBox();
  FCursor = {};
  if (Width < 1 || Height < 1) return false;
  FImage = QImage(Width, Height, QImage::Format_RGB32);
  if (FImage.isNull()) return false;
  // A new QImage has uninitialised pixels.
  FImage.fill(Opaque);
  ResetClip();
  return true;
}

void TRasterBuffer::Free() {
  FImage = QImage();
  FClip = TClipBox();
}

TRasterBuffer TRasterBuffer::Copy() const {
  TRasterBuffer Result;
  if (IsNull()) return Result;
  // QImage::copy duplicates the pixels at once; plain assignment would share them until a write.
  Result.FImage = FImage.copy();
  if (Result.FImage.isNull()) return Result;
  Result.FColor = FColor;
  Result.FClip = FClip;
  Result.FCursor = FCursor;
  return Result;
}

bool TRasterBuffer::CopyFrom(const TRasterBuffer& Src, const QRect& SrcRect, int32_t DestX, int32_t DestY) {
  if (IsNull() || Src.IsNull()) return false;
  return CopyBlock(FImage, DestX, DestY, Src.FImage, SrcRect);
}

bool TRasterBuffer::CopyTo(QImage& Dest, const QRect& Rect) const {
  if (IsNull() || Dest.format() != FImage.format()) return false;
  // Rect's corner is both source and target, so any cut shifts both alike and the pixels keep
  // their place.
  return CopyBlock(Dest, Rect.left(), Rect.top(), FImage, Rect);
}

uint32_t TRasterBuffer::Pixel(int32_t X, int32_t Y) const {
  if (X < 0 || Y < 0 || X >= Width() || Y >= Height()) return 0;
  // The fourth byte is masked off so that the result compares directly with FColor.
  return reinterpret_cast<const uint32_t*>(FImage.constScanLine(Y))[X] & 0xFFFFFF;
}

void TRasterBuffer::SetClip(int32_t Left, int32_t Right, int32_t Top, int32_t Bottom) {
  // A box wholly outside ends up with its minimum above its maximum, hence empty: Left 120, Right
  // 150 in a buffer 100 wide gives 120..99.
  FClip = {std::max(Left, 0), std::min(Right, MaxX()), std::max(Top, 0), std::min(Bottom, MaxY())};
}

void TRasterBuffer::ResetClip() { FClip = {0, MaxX(), 0, MaxY()}; }

void TRasterBuffer::FillAll() {
  if (!IsNull()) FImage.fill(Opaque | FColor);
}

void TRasterBuffer::FillRect(int32_t Left, int32_t Right, int32_t Top, int32_t Bottom) {
  if (IsNull()) return;
  Left = std::max(Left, FClip.MinX);
  Right = std::min(Right, FClip.MaxX);
  Top = std::max(Top, FClip.MinY);
  Bottom = std::min(Bottom, FClip.MaxY);
  if (Right < Left || Bottom < Top) return;
  const uint32_t C = Opaque | FColor;
  for (int32_t Y = Top; Y <= Bottom; ++Y) {
    auto* Row = reinterpret_cast<uint32_t*>(FImage.scanLine(Y));
    // Right is inclusive, std::fill's end is not.
    std::fill(Row + Left, Row + Right + 1, C);
  }
}

// Moves the cursor to (X, Y) and calls Plot(pixel pointer, step) for every visible pixel
// of the line from the old cursor; straight lines walk their row or column directly.
template <class TPlot>
void TRasterBuffer::StrokeLine(int32_t X, int32_t Y, TPlot&& Plot) {
  const TPoint From = FCursor;
  // The cursor moves before any return, so it advances even when nothing of the line is visible.
  FCursor = {X, Y};
  if (FClip.Contains(From.X, From.Y) && FClip.Contains(X, Y)) {
    // Both ends visible, as the short lines of a trace mostly are: the steps of
    // ForEachLinePixel from the start point, walked with a pixel pointer. (A clip box is
    // empty without a buffer.)
    uchar* const Bits = FImage.bits();
    if (Bits == nullptr) return;
    // Pointer steps count pixels, not bytes, hence the division by 4.
    const qsizetype Row = FImage.bytesPerLine() / 4;
    const int32_t DX = X - From.X, DY = Y - From.Y;
    const int64_t ADX = DX < 0 ? -int64_t(DX) : DX, ADY = DY < 0 ? -int64_t(DY) : DY;
    const bool XMajor = ADX >= ADY;
    const int64_t Major = XMajor ? ADX : ADY, Minor = XMajor ? ADY : ADX;
    const qsizetype StepX = DX < 0 ? -1 : 1, StepY = DY < 0 ? -Row : Row;
    const qsizetype StepMajor = XMajor ? StepX : StepY, StepMinor = XMajor ? StepY : StepX;
    uint32_t* P = reinterpret_cast<uint32_t*>(Bits) + From.Y * Row + From.X;
    // Horizontal, vertical and single-point lines; with Major 0 the loop still plots the one
    // pixel.
    if (Minor == 0) {
      for (int64_t I = 0; I <= Major; ++I, P += StepMajor) Plot(P, I);
      return;
    }
    int64_t R = Major;
    for (int64_t I = 0;; ++I) {
      Plot(P, I);
      if (I == Major) break;
      P += StepMajor;
      R += 2 * Minor;
      if (R >= 2 * Major) {
        R -= 2 * Major;
        P += StepMinor;
      }
    }
    return;
  }
  if (IsNull()) return;
  const TLineSpan Span = ClipLine(From.X, From.Y, X, Y, FClip);
  const int64_t Count = Span.Count();
  if (Count == 0) return;
  uchar* const Bits = FImage.bits();
  const qsizetype Line = FImage.bytesPerLine();
  uint32_t* P = reinterpret_cast<uint32_t*>(Bits + Span.Y * Line) + Span.X;
  if (Span.Minor == 0) {
    const qsizetype Step = Span.XMajor ? Span.StepMajor : Span.StepMajor * (Line / 4);
    // Plot gets the step number in the uncut line, so a dash pattern keeps its phase when the
    // start is clipped away.
    for (int64_t K = 0; K < Count; ++K, P += Step) Plot(P, Span.First + K);
    return;
  }
  ForEachLinePixel(
      Span, [&](int32_t PX, int32_t PY, int64_t I) { Plot(reinterpret_cast<uint32_t*>(Bits + PY * Line) + PX, I); });
}

void TRasterBuffer::LineTo(int32_t X, int32_t Y) {
  const uint32_t C = Opaque | FColor;
  StrokeLine(X, Y, [C](uint32_t* P, int64_t) { *P = C; });
}

void TRasterBuffer::XorLineTo(int32_t X, int32_t Y) {
  // FColor goes in without Opaque, which leaves the fourth byte alone. Drawing the same line again
  // from the same start restores the pixels.
  const uint32_t C = FColor;
  StrokeLine(X, Y, [C](uint32_t* P, int64_t) { *P ^= C; });
}

void TRasterBuffer::DashedLineTo(int32_t X, int32_t Y, uint16_t Pattern) {
  const uint32_t C = Opaque | FColor;
  StrokeLine(X, Y, [C, Pattern](uint32_t* P, int64_t I) {
    // Pattern 0xF0F0 draws steps 0 to 3, skips 4 to 7, draws 8 to 11, skips 12 to 15, then
    // repeats.
    if (Pattern & (0x8000u >> (I & 15))) *P = C;
  });
}

void TRasterBuffer::PolygonOutline(std::span<const TPoint> Points) {
  if (Points.empty()) return;
  const TPoint Saved = FCursor;
  FCursor = Points.front();
  for (size_t I = 1; I < Points.size(); ++I) LineTo(Points[I].X, Points[I].Y);
  // A single point skips the loop and is drawn here as a line of one pixel.
  LineTo(Points.front().X, Points.front().Y);
  FCursor = Saved;
}

bool TRasterBuffer::FloodFill(int32_t X, int32_t Y) {
  if (IsNull() || !FClip.Contains(X, Y)) return false;
  const uint32_t Target = Pixel(X, Y);
  // The loop relies on filled pixels no longer matching Target; with equal colours neighbouring
  // rows could seed each other without end.
  if (Target == FColor) return false;
  const uint32_t C = Opaque | FColor;
  uchar* const Bits = FImage.bits();
  const qsizetype Line = FImage.bytesPerLine();
  const auto Row = [&](int32_t RY) { return reinterpret_cast<uint32_t*>(Bits + RY * Line); };
  const auto Matches = [Target](uint32_t P) { return (P & 0xFFFFFF) == Target; };
  // Seeds of runs still to fill; each popped seed fills its whole run and pushes one seed
  // for every run of the target colour beside it in the rows above and below.
  std::vector<TPoint> Seeds{{X, Y}};
  while (!Seeds.empty()) {
    const TPoint S = Seeds.back();
    Seeds.pop_back();
    uint32_t* R = Row(S.Y);
    // Another seed's run may have filled this pixel since it was pushed.
    if (!Matches(R[S.X])) continue;
    int32_t L = S.X, H = S.X;
    while (L > FClip.MinX && Matches(R[L - 1])) --L;
    while (H < FClip.MaxX && Matches(R[H + 1])) ++H;
    std::fill(R + L, R + H + 1, C);
    for (int32_t NY : {S.Y - 1, S.Y + 1}) {
      if (NY < FClip.MinY || NY > FClip.MaxY) continue;
      const uint32_t* N = Row(NY);
      bool InRun = false;
      // Scanning no further than L to H leaves diagonal neighbours out, which makes the region
      // 4-connected.
      for (int32_t NX = L; NX <= H; ++NX) {
        const bool M = Matches(N[NX]);
        // Seeds the first pixel of each run: matches at 3, 4 and 6 push 3 and 6.
        if (M && !InRun) Seeds.push_back({NX, NY});
        InRun = M;
      }
    }
  }
  return true;
}

bool TRasterBuffer::BlendBlock(const QImage& Block, int32_t X, int32_t Y, uint8_t Alpha) {
  // The empty clip must stop here: a box such as 0..-1 both ways becomes a null QRect, which the
  // blend takes as no limit at all.
  if (IsNull() || FClip.Empty()) return false;
  return raster::BlendBlock(FImage, X, Y, Block, 0, 0, Block.width(), Block.height(), Alpha, RectOf(FClip));
}

void TRasterBuffer::BlendFramedRect(int32_t Left, int32_t Right, int32_t Top, int32_t Bottom, uint32_t Fill,
                                    bool HasBorder, uint32_t Border, uint8_t Alpha) {
  if (IsNull() || FClip.Empty() || Right < Left || Bottom < Top) return;
  // The rectangle is passed uncut, with the clip as the limit, so the border stays on its true
  // edges.
  raster::BlendFramedRect(FImage, QRect(QPoint(Left, Top), QPoint(Right, Bottom)), Fill, HasBorder, Border, Alpha,
                          RectOf(FClip));
}

}  // namespace quorvel::raster
