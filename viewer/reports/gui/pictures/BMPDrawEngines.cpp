// Event bars and CPAP steps over a window of an annotation list.
#include "viewer/reports/gui/pictures/BMPDrawEngines.h"

#include <algorithm>
#include <string>

#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "viewer/reports/gui/pictures/EDFplusAnalysisBitmapReport.h"
#include "viewer/reports/gui/pictures/PictureGeometry.h"

namespace quorvel {
namespace {

// Seconds of a date-time from the list's start; 0 without either.
double SecondsFromListStart(TCustomEDFplusAnnotationList* List, const IHPDateTime& Time) {
  // Without a list or the list's start both ends of a window become 0, so Draw finds FE not above
  // FS and draws nothing. A missing window start alone also gives 0, which is the list's own
  // start.
  if (List == nullptr || !Time || !List->StartDateTime()) return 0.0;
  return static_cast<double>(Time->SecondsSince(List->StartDateTime()));
}

// Keeps the text before the first "@@". Without a tag find returns npos and substr keeps the whole
// text.
std::string CPAPTextWithoutTag(const std::string& Text) { return Text.substr(0, Text.find("@@")); }

}  // namespace

// End comes before Start in the parameters, though the columns go start first. Both are of the
// same type, so the compiler does not notice a swap.
void TBMPAnnotationDrawEngine::SetRange(int32_t XStart, int32_t XEnd, const IHPDateTime& End,
                                        const IHPDateTime& Start) {
  FXStart = XStart;
  FXEnd = XEnd;
  FStartDateTime = Start;
  FEndDateTime = End;
  UpdateWindow();
}

void TBMPAnnotationDrawEngine::SetFilter(const std::string& Filter) { FIterator.SetFilter(Filter); }

// The window's seconds count from the list's start, so they are worked out again for each new
// list. SetRange does the same, which lets the two be called in either order.
void TBMPAnnotationDrawEngine::SetAnnotationList(TCustomEDFplusAnnotationList* List) {
  FIterator.SetList(List);
  UpdateWindow();
}

void TBMPAnnotationDrawEngine::UpdateWindow() {
  FS = SecondsFromListStart(FIterator.List(), FStartDateTime);
  FE = SecondsFromListStart(FIterator.List(), FEndDateTime);
  FIterator.SetStartTime(FS);
  FIterator.SetEndTime(FE);
}

void TBMPAnnotationDrawEngine::Draw() {
  // Written as a negated comparison so that a NaN end also counts as an empty window.
  if (FIterator.List() == nullptr || !(FE > FS)) return;
  FBitmap.SetColor(PictureRgb(Colour));
  for (bool Found = FIterator.First(); Found; Found = FIterator.Next()) {
    const TEDFPlusAnnotation& A = *FIterator.Current();
    int32_t First = 0;
    int32_t Last = 0;
    // Turns onset and duration into an inclusive range of columns. False means the event has no
    // column to draw, and the loop goes on with the next one.
    if (!EventBarColumns(static_cast<double>(A.Onset()), static_cast<double>(A.Duration()), FS, FE, FXStart, FXEnd,
                         First, Last))
      continue;
    for (int32_t X = First; X <= Last; ++X) {
      FBitmap.MoveTo(X, BaseY);
      FBitmap.LineTo(X, BaseY - BarHeight);
    }
  }
}

TBMPCPAPpressureDrawEngine::TBMPCPAPpressureDrawEngine(raster::TRasterBuffer& Bitmap)
    : TBMPAnnotationDrawEngine(Bitmap),
      ScaleFont(PictureFont("Arial", 8, clBlack)),
      ValueFont(PictureFont("Arial", 8, clBlack)) {}

// Uses FTextHeight, which stays 0 until Draw has measured it.
int32_t TBMPCPAPpressureDrawEngine::PressureY(int32_t P) const { return CPAPPressureY(P, BarHeight, FTextHeight); }

// A value exactly as wide as its run is left out too. With a width of 12 between columns 100 and
// 140 the text starts at 100 + (40 - 12) / 2 = 114.
void TBMPCPAPpressureDrawEngine::DrawValue(int32_t P, int32_t X1, int32_t X2, int32_t Y) {
  const std::string Text = std::to_string(P);
  const int32_t Width = PictureTextExtent(ValueFont, Text).cx;
  if (Width < X2 - X1) DrawPictureText(FBitmap, ValueFont, X1 + (X2 - X1 - Width) / 2, Y, Text);
}

// Replaces the bars of the base class. Rows come from BarHeight and the text height, so BaseY and
// Colour play no part here.
void TBMPCPAPpressureDrawEngine::Draw() {
  if (FIterator.List() == nullptr || !(E() > S())) return;
  // Must come before the first PressureY call, which reads it.
  FTextHeight = PictureTextExtent(ValueFont, "Xy").cy;
  // Grid and scale.
  constexpr uint32_t kGrid = 0xA0A0A0;
  for (const int32_t P : {16, 4}) {
    FBitmap.SetColor(kGrid);
    FBitmap.MoveTo(FXStart, PressureY(P));
    FBitmap.LineTo(FXEnd, PressureY(P));
    const std::string Text = std::to_string(P) + "cm H20";
    const TSize Size = PictureTextExtent(ScaleFont, Text);
    // Centres the text on its grid line but keeps the upper one from rising above row 0 and the
    // lower one from passing BarHeight. With BarHeight 60, a text 14 high and the lower line in
    // row 55, Y is min(46, 48) = 46.
    const int32_t Y =
        P == 16 ? std::max(0, PressureY(P) - Size.cy / 2) : std::min(BarHeight - Size.cy, PressureY(P) - Size.cy / 2);
    DrawPictureText(FBitmap, ScaleFont, FXStart - 2 - Size.cx, Y, Text);
  }
  // Steps: a run starts at its first annotation and ends at "CPAP OFF" or at the window's end.
  const TCustomEDFplusAnnotations& Family = TEDFplusCPAPpressureAnnotations::Class();
  const int32_t ValueY = BarHeight - FTextHeight;
  bool Running = false;
  int32_t P = 0;
  int32_t PrevX = FXStart;
  for (bool Found = FIterator.First(); Found; Found = FIterator.Next()) {
    const TEDFPlusAnnotation& A = *FIterator.Current();
    // The tag is cut off first so that the family can match the bare text. A negative result
    // stands for no pressure and ends a run.
    const int32_t Pressure = CPAPPressureOfCode(Family.CodeOfText(CPAPTextWithoutTag(A.Text())));
    const int32_t X = WindowColumn(static_cast<double>(A.Onset()), S(), E(), FXStart, FXEnd);
    // Until a pressure has been found nothing is drawn, so an "off" at the beginning of the window
    // is passed over.
    if (!Running) {
      if (Pressure >= 0) {
        Running = true;
        P = Pressure;
        PrevX = X;
      }
      continue;
    }
    // The pressure held since PrevX is drawn only now, when the column where it ends is known.
    FBitmap.SetColor(0x000000);
    FBitmap.MoveTo(PrevX, PressureY(P));
    FBitmap.LineTo(X, PressureY(P));
    if (Pressure < 0) {
      DrawValue(P, PrevX, X, ValueY);
      Running = false;
      continue;
    }
    // Goes on from the cursor at (X, PressureY(P)), which makes the vertical edge of the step.
    FBitmap.LineTo(X, PressureY(Pressure));
    DrawValue(P, PrevX, X, ValueY);
    P = Pressure;
    PrevX = X;
  }
  // A run that no annotation ended is still open here, so its last pressure is drawn up to the
  // right edge.
  if (Running) {
    FBitmap.SetColor(0x000000);
    FBitmap.MoveTo(PrevX, PressureY(P));
    FBitmap.LineTo(FXEnd, PressureY(P));
    DrawValue(P, PrevX, FXEnd, ValueY);
  }
}

}  // namespace quorvel
