// Stacking strips into one picture.
#include "viewer/reports/gui/pictures/CustomEDFplusAnalysisBitmapReportContainer.h"

#include <QRect>
#include <algorithm>

#include "viewer/reports/gui/pictures/PictureGeometry.h"

namespace quorvel {

// LabelFont and CaptionFont copy Font, so Font must stay declared before them.
TCustomEDFplusAnalysisBitmapReportContainer::TCustomEDFplusAnalysisBitmapReportContainer()
    : Font(PictureFont("Arial", 8, clBlack)), LabelFont(Font), CaptionFont(Font) {}

// Takes ownership of the strip. The main Font is not handed over here; the strip gets it from
// DistributeFonts, which Draw calls.
int32_t TCustomEDFplusAnalysisBitmapReportContainer::Add(std::unique_ptr<TEDFplusAnalysisBitmapReport> Strip) {
  if (!Strip) return -1;
  Strip->SetStartDateTime(FStartDateTime);
  Strip->SetEndDateTime(FEndDateTime);
  Strip->CaptionFont = CaptionFont;
  Strip->LabelFont = LabelFont;
  FStrips.push_back(std::move(Strip));
  return static_cast<int32_t>(FStrips.size()) - 1;
}

// Reaches the strips already added; later ones get the stored value in Add.
void TCustomEDFplusAnalysisBitmapReportContainer::SetStartDateTime(const IHPDateTime& Value) {
  FStartDateTime = Value;
  for (auto& Strip : FStrips) Strip->SetStartDateTime(Value);
}

void TCustomEDFplusAnalysisBitmapReportContainer::SetEndDateTime(const IHPDateTime& Value) {
  FEndDateTime = Value;
  for (auto& Strip : FStrips) Strip->SetEndDateTime(Value);
}

void TCustomEDFplusAnalysisBitmapReportContainer::SetWidth(int32_t Value) { FWidth = Value; }

void TCustomEDFplusAnalysisBitmapReportContainer::SetHeight(int32_t Value) { FHeight = Value; }

void TCustomEDFplusAnalysisBitmapReportContainer::DistributeFonts() {
  for (auto& Strip : FStrips) {
    Strip->LabelFont = LabelFont;
    Strip->Font = Font;
    Strip->CaptionFont = CaptionFont;
  }
}

// Measures with the fonts the strips hold now, so changed container fonts count only after
// DistributeFonts. The sum runs in 64 bits and is held to the int32_t range.
int32_t TCustomEDFplusAnalysisBitmapReportContainer::TotalHeight() {
  int64_t Total = 0;
  for (auto& Strip : FStrips) Total += Strip->GetHeight();
  return static_cast<int32_t>(std::clamp<int64_t>(Total, 0, INT32_MAX));
}

bool TCustomEDFplusAnalysisBitmapReportContainer::Draw() {
  if (FStrips.empty()) return false;
  for (auto& Strip : FStrips) Strip->BackgroundColour = BackgroundColour;
  // Must come before the caption widths and heights are measured, as both depend on the fonts.
  DistributeFonts();
  // The widest caption column is given to all strips, so that their drawing areas start in the
  // same column and times line up from strip to strip.
  int32_t CaptionWidth = 0;
  for (auto& Strip : FStrips) CaptionWidth = std::max(CaptionWidth, Strip->GetCaptionWidth());
  std::vector<int32_t> Own;
  Own.reserve(FStrips.size());
  for (auto& Strip : FStrips) Own.push_back(Strip->GetHeight());
  // Shares the picture's height among the strips, starting from the heights they ask for.
  const std::vector<int32_t> Heights = StripHeights(FHeight, Own);
  FBitmap.Allocate(FWidth, FHeight);
  // Rows that no strip covers stay white, whatever BackgroundColour is.
  FBitmap.SetColor(0xFFFFFF);
  FBitmap.FillAll();
  bool Result = true;
  int32_t Y = 0;
  for (size_t I = 0; I < FStrips.size() && Result; ++I) {
    TEDFplusAnalysisBitmapReport& Strip = *FStrips[I];
    Strip.CaptionWidth = CaptionWidth;
    Strip.SetSize(FWidth, Heights[I]);
    Result = Strip.Draw();
    // Also done for a strip that failed, so what it drew before failing is kept; the loop ends
    // after it.
    if (!Strip.Bitmap().IsNull())
      FBitmap.CopyFrom(Strip.Bitmap(), QRect(0, 0, Strip.Bitmap().Width() - 1, Strip.Bitmap().Height() - 1), 0, Y);
    // One row less than the height, so that neighbours overlap. With heights 50 and 30 the second
    // strip starts in row 49 and a third would start in row 78.
    Y += Heights[I] - 1;
  }
  return Result;
}

}  // namespace quorvel
