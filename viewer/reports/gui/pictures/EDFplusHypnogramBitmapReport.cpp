// Drawing a hypnogram strip.
#include "viewer/reports/gui/pictures/EDFplusHypnogramBitmapReport.h"

#include <algorithm>
#include <string>

#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/SleepStageEpochs.h"
#include "viewer/reports/gui/pictures/BMPSampledSignalDrawEngine.h"
#include "viewer/reports/gui/pictures/PictureGeometry.h"

namespace quorvel {
namespace {

// The dash of the markers: 12 pixels on, 4 off.
constexpr uint16_t kMarkerDash = 0xFFF0;

}  // namespace

TEDFplusHypnogramBitmapReport::TEDFplusHypnogramBitmapReport() { SetScoringMode(0); }

void TEDFplusHypnogramBitmapReport::SetScoringMode(uint8_t Mode) {
  FScoringMode = Mode == 0 ? 0 : 1;
  // The stages 1 to 3 named as the night's scoring method names them.
  const char* const Prefix = FScoringMode == 0 ? "" : "N";
  for (size_t Stage = 1; Stage <= 3; ++Stage) LevelLabels[2 + Stage] = Prefix + std::to_string(Stage);
}

int32_t TEDFplusHypnogramBitmapReport::GetCaptionWidth() {
  const size_t Labels = FScoringMode == 0 ? 8 : 6;
  int32_t Widest = 0;
  for (size_t I = 0; I < Labels; ++I) Widest = std::max(Widest, PictureTextExtent(LabelFont, LevelLabels[I]).cx);
  return TEDFplusAnalysisBitmapReport::GetCaptionWidth() + Widest + LabelMargin;
}

int32_t TEDFplusHypnogramBitmapReport::GetHeight() {
  return std::max(TEDFplusAnalysisBitmapReport::GetHeight(), LineHeight(Font) * (FScoringMode == 0 ? 8 : 6));
}

void TEDFplusHypnogramBitmapReport::DrawMarkers() {
  if (FIterator.List() == nullptr) return;
  TEDFplusAnnotationListIterator Markers;
  Markers.SetList(FIterator.List());
  // Texts starting with "!", and the split marks in whatever spelling splits the report ("split report").
  Markers.SetFilter("^!|" + TEDFplusSplitReportAnnotations::Class().AnyCaseRegExpr());
  Markers.SetStartTime(WindowStart());
  Markers.SetEndTime(WindowEnd());
  const int32_t TextTop = FBitmap.Height() - LineHeight(Font);
  for (bool Found = Markers.First(); Found; Found = Markers.Next()) {
    const TEDFPlusAnnotation& A = *Markers.Current();
    const int32_t X = WindowColumn(static_cast<double>(A.Onset()), WindowStart(), WindowEnd(), CaptionWidth + 1,
                                   FBitmap.Width() - RightMargin - 1);
    FBitmap.SetColor(0x000000);
    FBitmap.MoveTo(X, 0);
    FBitmap.DashedLineTo(X, FBitmap.Height() - 1, kMarkerDash);
    DrawPictureText(FBitmap, Font, X, TextTop, A.Text().substr(0, A.Text().find("@@")), 450);
  }
}

bool TEDFplusHypnogramBitmapReport::Draw() {
  TEDFplusAnalysisBitmapReport::Draw();
  if (FBitmap.IsNull()) return true;
  DrawMarkers();
  // Levels: label i on row i, its line half a text height below the row's top.
  const int32_t Levels = DrawnLevels();
  const double R = static_cast<double>(FBitmap.Height()) / (Levels + 1);
  const int32_t TextHeight = LineHeight(LabelFont);
  std::array<int32_t, 8> LineY{};
  for (int32_t I = 7; I >= 0; --I) {
    const std::string& Label = LevelLabels[static_cast<size_t>(I)];
    const int32_t Y = PictureRound(I * R);
    DrawPictureText(FBitmap, LabelFont, CaptionWidth - PictureTextExtent(LabelFont, Label).cx - LabelMargin, Y, Label);
    LineY[static_cast<size_t>(I)] = Y + TextHeight / 2;
    if (I <= Levels) {
      Line(0x000000, CaptionWidth - LabelMargin + 1, LineY[static_cast<size_t>(I)], CaptionWidth,
           LineY[static_cast<size_t>(I)]);
      Line(0xC0C0C0, CaptionWidth + 1, LineY[static_cast<size_t>(I)], DrawRight(), LineY[static_cast<size_t>(I)]);
    }
  }
  DrawStages(LineY[7], R);
  return true;
}

void TEDFplusHypnogramBitmapReport::DrawStages(int32_t Offset, double RowHeight) {
  TCustomEDFplusAnnotationList* List = FIterator.List();
  const long double S = WindowStart();
  const long double E = WindowEnd();
  if (List == nullptr || !(E > S)) return;
  // The scoring's own epochs, as the report's figures count them. Stages the reading refuses are not drawn: the
  // report names the fault and is not made.
  TSleepStageEpochs Epochs;
  if (!ReadSleepStageEpochs(*List, -1, Epochs)) return;
  const int32_t XStart = CaptionWidth + 1;
  const int32_t XEnd = DrawRight();
  const TStageStroke Stroke = StageStroke(Epochs, S, E, XStart, XEnd);
  if (Stroke.Count < 1 || Stroke.Count > kMaxEpochs) return;
  TDynDoubleArray Stages(static_cast<size_t>(Stroke.Count), kHypnogramUnscored);
  for (int64_t I = 0; I < Stroke.Count; ++I)
    Stages[static_cast<size_t>(I)] = HypnogramValueOfStage(Epochs.StageOfEpoch(Stroke.First + I), FScoringMode == 1);
  // The epochs the window cuts at either edge reach beyond the drawing area: what lies outside it is not drawn.
  FBitmap.SetClip(XStart, XEnd, 0, FBitmap.Height() - 1);
  TBMPSampledSignalDrawEngine Engine(FBitmap);
  Engine.SetHypnogramMode(true);
  // Unscored epochs are left out: the stroke jumps over them instead of drawing them on "Unknown".
  Engine.SetJumpOnUnscored(true);
  Engine.PenColour = 0x000000;
  Engine.Offset = Offset;
  Engine.Scale = RowHeight;
  Engine.Prepare(Stroke.X1, Stroke.X2, true, static_cast<int32_t>(Stroke.Count));
  Engine.DrawSamples(Stages, 0, static_cast<int32_t>(Stroke.Count) - 1);
  FBitmap.ResetClip();
}
}  // namespace quorvel
