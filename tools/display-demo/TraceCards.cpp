// The trace cards of the display demo: panel signals drawn through the sample-to-pixel
// engine, sized to the card, so that a resize shows the same page at the new width.
#include <cmath>
#include <numbers>
#include <string>

#include "tools/display-demo/DisplayDemo.h"
#include "viewer/display/graphics/GraphicsHelpers.h"
#include "viewer/display/signals/CustomBufferedAnnotationSignal.h"
#include "viewer/display/signals/CustomSampleSignal.h"

namespace quorvel::demo {
namespace {

// A small grey label with its top left corner at (X, Y).
void Label(TFGDrawPanel& P, int32_t X, int32_t Y, const std::string& Text) {
  TFont Font;
  SetFontAttributes(Font, "Arial", 7, clGray);
  P.TextOutEx(&Font, X, Y, Text, haLeft, vaTop);
}

int32_t RightOf(TFGDrawPanel& P) {
  TRect R;
  P.GetBufferRect(R);
  return R.Right;
}

// An EEG-like trace over Seconds: a slow wave, an alpha rhythm and a little noise of a fixed
// pattern.
TDynDoubleArray Wave(int32_t Count, double Seconds) {
  TDynDoubleArray S(static_cast<size_t>(Count));
  for (int32_t I = 0; I < Count; ++I) {
    const double T = Seconds * I / Count;
    S[size_t(I)] = 35 * std::sin(2 * std::numbers::pi * 0.2 * T) + 15 * std::sin(2 * std::numbers::pi * 10 * T) +
                   5 * std::sin(I * 2.3999);
  }
  return S;
}

void Stroke(TCustomBufferedSampleSignal& S, int32_t X1, int32_t X2, const TDynDoubleArray& Samples) {
  S.BeginDraw(X1, X2, static_cast<int32_t>(Samples.size()), true, true);
  S.DrawSamples(Samples, 0, static_cast<int32_t>(Samples.size()) - 1);
}

void Traces(TFGDrawPanel& P) {
  const int32_t Right = RightOf(P);
  TCustomBufferedSampleSignal Dense(&P), Sparse(&P), Through(&P);
  Label(P, 2, 0, "7680 samples (30 s at 256 Hz): a bar per column");
  Dense.SetColor(clNavy);
  Dense.SetOffset(31);
  Dense.SetScale(0.27);
  Stroke(Dense, 0, Right, Wave(7680, 30));

  Label(P, 2, 46, "24 samples over the same width");
  Sparse.SetColor(clGreen);
  Sparse.SetOffset(76);
  Sparse.SetScale(0.27);
  Stroke(Sparse, 4, Right - 4, Wave(24, 3));

  // A stroke that starts and ends beyond the card, and its redraw in the selected colour
  // one row lower.
  Label(P, 2, 91, "entering and leaving; below: redrawn, selected");
  Through.SetColor(clMaroon);
  Through.SetSelectedColor(clFuchsia);
  Through.SetOffset(118);
  Through.SetScale(0.22);
  Stroke(Through, -Right / 2, Right + Right / 2, Wave(900, 12));
  Through.SetSelected(true);
  Through.SetOffset(150);
  Through.Redraw();
}

void Hypnogram(TFGDrawPanel& P) {
  const int32_t Right = RightOf(P);
  // Stage values of a short night: 0 wake, 1..4 non-REM, 5 REM, 6 movement time, 9 unscored.
  const TDynDoubleArray Night = {0, 0, 1, 2, 2, 3, 4, 4, 3, 2, 5, 5, 5, 2, 2, 6, 1, 2, 3, 3, 2, 5, 5, 5,
                                 5, 0, 1, 2, 2, 9, 9, 2, 3, 2, 5, 5, 5, 5, 5, 1, 0, 2, 2, 5, 5, 6, 0, 0};
  // Levels 0 .. 8 on rows 130 - 14 level; the labels of the stages drawn there.
  constexpr int32_t Base = 130, Step = 14;
  const char* Levels[] = {"M", "4", "3", "2", "1", "R", "W", "", "?"};
  for (int32_t Level = 0; Level <= 8; ++Level)
    if (Levels[Level][0] != '\0') Label(P, 2, Base - Step * Level - 6, Levels[Level]);
  const int32_t Split = 14 + (Right - 14) * 2 / 3;
  TQVMarvekHypnogramSampleSignal Sparse(&P), Dense(&P);
  for (TQVMarvekHypnogramSampleSignal* S : {&Sparse, &Dense}) {
    S->SetHypnogramMode(true);
    S->SetOffset(Base);
    S->SetScale(Step);
  }
  Sparse.SetColor(clNavy);
  Stroke(Sparse, 14, Split - 8, Night);
  Label(P, 14, Base + 12, std::to_string(Night.size()) + " epochs");
  // The same night in epochs a quarter as long, in the last third: several epochs share a
  // column, and the columns where the stage changes become bars.
  TDynDoubleArray Long;
  for (double Stage : Night) Long.insert(Long.end(), 4, Stage);
  Dense.SetColor(clTeal);
  Stroke(Dense, Split, Right - 2, Long);
  Label(P, Split, Base + 12, std::to_string(Long.size()) + " epochs");
}

void AnnotationBars(TFGDrawPanel& P) {
  const int32_t Right = RightOf(P);
  TCustomBufferedAnnotationSignal Bars(&P);
  SetFontAttributes(Bars.Font(), "Arial", 7, clBlack);
  Bars.SetOpacity(150);
  for (uint8_t Style = 0; Style <= 4; ++Style) {
    Bars.SetOffset(22 + 24 * Style);
    Bars.SetScale(12);
    Label(P, 2, 6 + 24 * Style, "style " + std::to_string(Style));
    Bars.DrawBandInColor(45, 120, "Apnea", Style == 4 ? clGreen : clRed, Style, Style == 1);
    Bars.DrawBandInColor(130, Right + 40, "Arousal", clBlue, Style, false);
  }
  // Value bars up and down from one row, and a bar cut at the left edge.
  Bars.SetOffset(150);
  Bars.SetScale(2);
  for (int32_t I = 0; I < 12; ++I) Bars.DrawValueBarInColor(50 + 6 * I, I % 2 == 0, 3 + I, clPurple, "", 1, false);
  Bars.SetScale(10);
  Bars.DrawBandInColor(-60, 40, "Desaturation", clOlive, 0, false);
  Label(P, 130, 138, "value bars; a bar cut at the edge");
}

}  // namespace

std::vector<TDemoCard> TraceCards() {
  return {
      {"Traces", Traces},
      {"Hypnogram", Hypnogram},
      {"Annotation bars", AnnotationBars},
  };
}

}  // namespace quorvel::demo
