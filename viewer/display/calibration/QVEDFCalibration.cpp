// An EDF row's calibration: annotation-bar layout, the hypnogram's stage labels and caption,
// the texts of vertical annotation rows and the mouse marker's size.
#include "viewer/display/calibration/QVEDFCalibration.h"

#include <algorithm>
#include <cmath>

#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "foundation/gui/graphics/Canvas.h"
#include "viewer/display/panels/CustomDrawPanel.h"

namespace quorvel {

namespace {

// Stage labels by stage value, wake at the top.
constexpr const char* RKLabels[10] = {"M", "4", "3", "2", "1", "R", "W", " ", " ", " "};
// Blank entries are stages without a label, and DrawRangeTexts skips them. The tables differ at
// the low end: value 1 is "4" in RKLabels but blank here.
constexpr const char* AASMLabels[10] = {" ", " ", "N3", "N2", "N1", "R", "W", " ", " ", " "};

// Holds a row's update bracket for a scope.
class TBracket {
 public:
  explicit TBracket(TQVCustomCalibration& Row) : FRow(Row) { FRow.BeginUpdate(); }
  // Destructors are noexcept by default, so without noexcept(false) an exception thrown by
  // EndUpdate would end the program instead of reaching the setter's caller.
  ~TBracket() noexcept(false) { FRow.EndUpdate(); }
  TBracket(const TBracket&) = delete;
  TBracket& operator=(const TBracket&) = delete;

 private:
  TQVCustomCalibration& FRow;
};

// Coordinates are computed in 64 bits and narrowed here, so an extreme position sticks at the
// limit instead of wrapping round to the other side.
int32_t Clamp32(int64_t V) { return static_cast<int32_t>(std::clamp<int64_t>(V, -2147483647, 2147483647)); }

}  // namespace

// The mode is checked before the value, so an unsupported mode raises even for a value that would
// give a blank.
const char* HypnogramStageLabel(uint8_t Mode, int32_t Value) {
  if (Mode > hlAASM) throw EProgram("Function not implemented (yet)");
  if (Value < 0 || Value > 9) return " ";
  return (Mode == hlRK ? RKLabels : AASMLabels)[Value];
}

std::string VerticalRowDurationText(long double Duration) {
  // The negated comparison also sends a NaN this way, keeping it out of the integer conversions
  // below. Exactly 60 is still written in seconds.
  if (!(Duration > 60)) return FloatToStr(Duration, EnglishFormatSettings()) + "s";
  // Whole days first; the rest as a time of day to the millisecond.
  int64_t Days = TruncToInt64(Duration / 86400);
  int64_t Ms = RoundAwayFromZero((Duration - static_cast<long double>(Days) * 86400) * 1000);
  // Rounding can fill up the day: 86399.9996 s gives 0 days and 86400000 ms, which would read
  // 24:00:00. The carry turns it into 1:00:00:00.
  if (Ms >= 86400000) {
    ++Days;
    Ms -= 86400000;
  }
  // Milliseconds are cut off here, not rounded: 90.7 s becomes 00:01:30.
  const int64_t Seconds = Ms / 1000;
  std::string Text = Format("%.2d:%.2d:%.2d", {Seconds / 3600, Seconds / 60 % 60, Seconds % 60});
  return Days > 0 ? IntToStr(Days) + ":" + Text : Text;
}

TQVEDFCalibration::TQVEDFCalibration(TCustomDrawPanel* Panel) : TQVCustomCalibration(Panel) {}

void TQVEDFCalibration::Assign(const TPersistent& Source) {
  TQVCustomCalibration::Assign(Source);
  if (const auto* Other = dynamic_cast<const TQVEDFCalibration*>(&Source)) {
    FShowValues = Other->FShowValues;
    FMarkerHeightIsPercentage = Other->FMarkerHeightIsPercentage;
    FMarkerHeight = Other->FMarkerHeight;
    FMarkerWidth = Other->FMarkerWidth;
  }
}

// ---- Setters ----

void TQVEDFCalibration::SetDuration(long double Seconds) {
  if (Seconds == FDuration) return;
  FDuration = Seconds;
  SetModified(true);
}

void TQVEDFCalibration::SetAnnotationHeightPercentage(int32_t Value) {
  if (Value == FHeightPercentage) return;
  FHeightPercentage = Value;
  SetModified(true);
}

void TQVEDFCalibration::SetOffsetPercentage(int32_t Value) {
  if (Value == FOffsetPercentage) return;
  FOffsetPercentage = Value;
  SetModified(true);
}

void TQVEDFCalibration::SetAnnotationOrientation(uint8_t Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  SetModified(true);
}

void TQVEDFCalibration::SetShowValues(bool Value) {
  if (Value == FShowValues) return;
  FShowValues = Value;
  SetModified(true);
}

void TQVEDFCalibration::SetAnnotationsOnly(bool Value) {
  if (Value == FAnnotationsOnly) return;
  FAnnotationsOnly = Value;
  SetModified(true);
}

void TQVEDFCalibration::SetHypnogramLabelMode(uint8_t Value) {
  if (Value == FHypnogramLabelMode) return;
  FHypnogramLabelMode = Value;
  SetModified(true);
}

// Unlike the other setters this one does not compare or mark the row modified; OnChange runs on
// every call, even with the same value.
void TQVEDFCalibration::SetClipToPane(bool Value) {
  FClipToPane = Value;
  if (OnChange) OnChange(this);
}

void TQVEDFCalibration::SetShowAsHypnogram(bool Value) {
  if (Value == FShowAsHypnogram) return;
  const TBracket Bracket(*this);
  if (Value) {
    // A row made as a hypnogram has no scale of its own yet (0 / 0): none is kept, and switched off the row takes
    // its signal's range.
    FKeptRange = {Maximum() != Minimum(), Maximum(), Minimum(), LogScale()};
    // Must follow the saving of FKeptRange, which reads the log scale that is cleared here.
    StoreLogScale(false);
    FShowAsHypnogram = true;
    SetMinimum(0);
    SetMaximum(9);
  } else {
    FShowAsHypnogram = false;
    StoreLogScale(FKeptRange.Valid && FKeptRange.LogScale);
    // Without a kept range the limits are left as they are. The kept range is used once and then
    // marked invalid.
    if (FKeptRange.Valid) SetRange(FKeptRange.Maximum, FKeptRange.Minimum);
    FKeptRange.Valid = false;
  }
  SetModified(true);
}

void TQVEDFCalibration::SetLogScale(bool Value) {
  const TBracket Bracket(*this);
  // Log scale and hypnogram exclude each other. Dropping the kept range as well means the earlier
  // scale is not brought back later.
  if (Value && FShowAsHypnogram) {
    FShowAsHypnogram = false;
    FKeptRange.Valid = false;
    SetModified(true);
  }
  TQVCustomCalibration::SetLogScale(Value);
}

// The range must touch the stage values 0 to 9. Range texts, label and LabelRoom all ask this, so
// they change over to the hypnogram form together.
bool TQVEDFCalibration::IsHypnogramShown() const {
  return ShowRange() && FShowAsHypnogram && Maximum() >= 0 && Minimum() <= 9;
}

// ---- Texts ----

void TQVEDFCalibration::GetTopText(std::string& Text) const {
  TQVCustomCalibration::GetTopText(Text);
  if (FOrientation != aoVertical) return;
  const std::string Duration = VerticalRowDurationText(FDuration);
  Text = Text.empty() ? Duration : Duration + " / " + Text;
}

void TQVEDFCalibration::GetBottomText(std::string& Text) const {
  TQVCustomCalibration::GetBottomText(Text);
  if (FOrientation != aoVertical) return;
  Text = Text.empty() ? "0s" : "0s / " + Text;
}

// ---- Hypnogram labels and caption ----

int32_t TQVEDFCalibration::StageColumnWidth() const {
  if (FHypnogramLabelMode == hlRK) return TextSize("W").cx;
  if (FHypnogramLabelMode == hlAASM) return TextSize("N3").cx;
  return 0;
}

void TQVEDFCalibration::DrawRangeTexts(const TRect& Rect, bool Active) {
  if (!IsHypnogramShown()) {
    TQVCustomCalibration::DrawRangeTexts(Rect, Active);
    return;
  }
  // Comes before the early return, so the flag is also cleared when the row is too low to draw
  // labels.
  SetModified(false);
  const int64_t H = Height();
  const int64_t Th = TextSize("WR1234").cy;
  // Needs room for two text lines: with a text height of 14 the row must be at least 30 high.
  // Emptying the rectangles keeps those of an earlier layout from staying behind.
  if (!(2 * Th < H - 1) || Panel() == nullptr) {
    SetValueRects(EmptyRowRect, EmptyRowRect);
    return;
  }
  const uint8_t Mode = FHypnogramLabelMode;
  HypnogramStageLabel(Mode, 0);  // raises for a mode without labels
  const long double Max = Maximum(), Min = Minimum();
  // Only whole stages inside the range count: limits 0.3 and 4.7 give stages 1 to 4.
  const int64_t Top = static_cast<int64_t>(std::floor(std::min<long double>(9, Max)));
  const int64_t Low = static_cast<int64_t>(std::ceil(std::max<long double>(0, Min)));
  // The highest stage in view, up to 6 (W), has its place reserved before the others are drawn.
  const int64_t C = std::min<int64_t>(Top, 6);
  const int64_t R = static_cast<int64_t>(Rect.Right) - RightMargin();
  // The top row of the label of stage value V: centred on its level, resting on the row's
  // bottom, or at the row's top.
  const auto LabelTop = [&](int64_t V) {
    // P is the level's distance from the row's bottom. With range 0 to 9, H 90 and Th 14, stage 6
    // gives P 60 and a label top 22 below the row's top. Equal limits would divide by zero, so
    // they use the middle.
    const int64_t P = Max != Min ? RoundAwayFromZero((V - Min) / (Max - Min) * H) : H / 2;
    if (Th / 2 < P && P < H - Th / 2) return Rect.Top + H - P - Th / 2 - 1;
    if (P <= Th / 2) return Rect.Top + H - Th - 1;
    return static_cast<int64_t>(Rect.Top);
  };
  // Stage labels have no descenders: a label's letters lie within the font's ascent below its
  // top, so labels whose tops are at least that far apart do not overlap.
  const int64_t Gap = TextMeasurer().Ascent(Panel()->GetFont());
  const int64_t TopOfC = LabelTop(C);
  bool Drawn = false;
  int64_t LastTop = 0;
  for (int64_t V = Low; V <= Top; ++V) {
    const std::string Label = HypnogramStageLabel(Mode, static_cast<int32_t>(V));
    // A stage without a label takes no place.
    if (Label == " ") continue;
    const int64_t Y = LabelTop(V);
    // Stages run upwards, so Y shrinks and the last drawn label lies below this one.
    if (Drawn && LastTop - Y < Gap) continue;
    // A label too near that of C gives way, so the spacing check above cannot drop C itself.
    if (V != C && std::abs(Y - TopOfC) < Gap) continue;
    Panel()->TextOutAligned(Clamp32(R - 2), Clamp32(Y), Label, haRight, vaTop);
    Drawn = true;
    LastTop = Y;
  }
  const TRect Column{Clamp32(R - StageColumnWidth() - 2), Rect.Top, Clamp32(R - 2), Rect.Bottom};
  // Both values get the whole stage column as their rectangle, since no separate top and bottom
  // texts are drawn.
  SetValueRects(Column, Column);
}

std::string TQVEDFCalibration::HypnogramCaption() const {
  std::string Text;
  GetLabel(Text);
  return Text.empty() || Text == AnnotationRowLabel ? "Hypnogram" : Text;
}

void TQVEDFCalibration::DrawLabel(const TRect& Rect, bool Active) {
  if (!IsHypnogramShown()) {
    TQVCustomCalibration::DrawLabel(Rect, Active);
    return;
  }
  const int64_t H = Height();
  const std::string Caption = HypnogramCaption();
  const TSize Size = TextSize(Caption);
  // A caption that does not fit also loses its rectangle, so no old one remains.
  if (!LabelVisible() || Size.cy >= H - 1 || Panel() == nullptr) {
    SetLabelRect(EmptyRowRect);
    return;
  }
  const int64_t W = StageColumnWidth();
  const int64_t R = static_cast<int64_t>(Rect.Right) - RightMargin();
  const int64_t Top = Rect.Top + (H - Size.cy - 1) / 2;
  // The rectangle spans caption and stage column: with R 100, W 10 and a caption 40 wide it runs
  // from 46 to 98, while the text ends at 86.
  SetLabelRect({Clamp32(R - Size.cx - W - 4), Clamp32(Top), Clamp32(R - 2), Clamp32(Top + Size.cy)});
  // Drawn before the text, which would otherwise be painted over.
  if (HighlightLabel()) DrawHighlight(LabelRect());
  Panel()->TextOutAligned(Clamp32(R - W - 4), Clamp32(Rect.Top + (H - 1) / 2), Caption, haRight, vaMiddle);
}

int32_t TQVEDFCalibration::LabelRoom() const {
  if (!IsHypnogramShown()) return TQVCustomCalibration::LabelRoom();
  if (!LabelVisible()) return 0;
  const TSize Size = TextSize(HypnogramCaption());
  // Mirrors the test in DrawLabel, which hides the caption when its height reaches H - 1: a
  // caption 14 high needs a row of 16.
  return Size.cy > 0 ? Size.cy + 2 : 0;
}

}  // namespace quorvel
