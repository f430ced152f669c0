// Drawing a hypnogram strip.
#include "viewer/reports/gui/pictures/EDFplusHypnogramBitmapReport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "recording/annotations/SleepStage.h"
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
  // Every stage in any letter case, as the hypnogram module counts them.
  FIterator.SetFilter(AnySleepStageExpression());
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
  Markers.SetFilter("^!");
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
  // Stages, one value per epoch, unscored (9) where no stage annotation lies.
  const double S = WindowStart();
  const double E = WindowEnd();
  if (FIterator.List() == nullptr || !(E > S)) return true;
  const double Epoch = EpochLength > 0 ? EpochLength : 30;
  const double EpochCount = std::ceil((E - S) / Epoch);
  if (!(EpochCount >= 1) || EpochCount > static_cast<double>(kMaxEpochs)) return true;
  TDynDoubleArray Stages(static_cast<size_t>(EpochCount), 9.0);
  const auto Count = static_cast<int64_t>(Stages.size());
  for (bool Found = FIterator.First(); Found; Found = FIterator.Next()) {
    const TEDFPlusAnnotation& A = *FIterator.Current();
    const TSleepStage Of = SleepStageOfText(A.Text());
    int32_t Stage = Of >= TSleepStage::Wake && Of <= TSleepStage::Movement ? static_cast<int32_t>(Of) : 9;
    // AASM joins the R&K stages 3 and 4 as N3: a stage 4 of a night scored by R&K lies on N3's line, not below
    // the picture.
    if (FScoringMode == 1 && Stage == 4) Stage = 3;
    const int64_t B = PictureRound((static_cast<double>(A.Onset()) - S) / Epoch);
    const int64_t C = PictureRound(static_cast<double>(A.Duration()) / Epoch);
    const int64_t From = std::max<int64_t>(B, 0);
    const int64_t To = std::min<int64_t>(From + (B < 0 ? C + B : C), Count);
    for (int64_t I = From; I < To; ++I) Stages[static_cast<size_t>(I)] = static_cast<double>(Stage);
  }
  TBMPSampledSignalDrawEngine Engine(FBitmap);
  Engine.SetHypnogramMode(true);
  Engine.PenColour = 0x000000;
  Engine.Offset = LineY[7];
  Engine.Scale = R;
  Engine.Prepare(CaptionWidth + 1, DrawRight(), true, static_cast<int32_t>(Count));
  Engine.DrawSamples(Stages, 0, static_cast<int32_t>(Count) - 1);
  return true;
}

}  // namespace quorvel
