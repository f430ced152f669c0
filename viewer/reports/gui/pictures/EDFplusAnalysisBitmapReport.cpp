// The strip base, the time axis, and the annotation strips for CPAP steps and event rows.
#include "viewer/reports/gui/pictures/EDFplusAnalysisBitmapReport.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "foundation/TextHelpers.h"
#include "foundation/gui/graphics/Canvas.h"
#include "foundation/gui/graphics/ColorConversion.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "viewer/reports/gui/pictures/BMPDrawEngines.h"
#include "viewer/reports/gui/pictures/PictureGeometry.h"

namespace quorvel {

TSize PictureTextExtent(const TFont& Font, const std::string& Text) { return TextMeasurer().TextExtent(Font, Text); }

// The text is taken as UTF-8 with its byte count. Angle is in tenths of a degree, so 900 is a
// quarter turn.
void DrawPictureText(raster::TRasterBuffer& Bitmap, const TFont& Font, int32_t X, int32_t Y, const std::string& Text,
                     int32_t Angle) {
  Bitmap.DrawTextLine(ToQFont(Font), PictureRgb(Font.Color), X, Y, 0, TextMeasurer().Ascent(Font),
                      QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())), Angle);
}

// Drops the alpha byte, as the raster buffer's colours are plain 0xRRGGBB.
uint32_t PictureRgb(TColor Color) { return ToQRgb(Color) & 0xFFFFFFu; }

TFont PictureFont(const std::string& Name, int32_t Points, TColor Color) {
  TFont Font;
  Font.Name = Name;
  Font.SetSize(Points);
  Font.Color = Color;
  return Font;
}

// ---------------------------------------------------------------------------------------------------------------
// Strip base
// ---------------------------------------------------------------------------------------------------------------

TEDFplusAnalysisBitmapReport::TEDFplusAnalysisBitmapReport()
    : Font(PictureFont("Arial", 8, clBlack)), LabelFont(Font), CaptionFont(Font) {}

// A caption of blanks becomes empty, and Draw then writes none.
void TEDFplusAnalysisBitmapReport::SetCaption(const std::string& Value) { FCaption = Trim(Value); }

void TEDFplusAnalysisBitmapReport::SetStartDateTime(const IHPDateTime& Value) { FStartDateTime = Value; }

void TEDFplusAnalysisBitmapReport::SetEndDateTime(const IHPDateTime& Value) { FEndDateTime = Value; }

void TEDFplusAnalysisBitmapReport::Line(uint32_t Rgb, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  FBitmap.SetColor(Rgb);
  FBitmap.MoveTo(X1, Y1);
  FBitmap.LineTo(X2, Y2);
}

// Gives true for a null bitmap as well, so the derived Draw methods test IsNull again before they
// draw.
bool TEDFplusAnalysisBitmapReport::Draw() {
  if (FBitmap.IsNull()) return true;
  // A clip left from an earlier drawing would keep the fill from reaching the whole bitmap.
  FBitmap.ResetClip();
  FBitmap.SetColor(PictureRgb(BackgroundColour));
  FBitmap.FillAll();
  const int32_t Height = FBitmap.Height();
  if (!FCaption.empty()) {
    const TSize Size = PictureTextExtent(CaptionFont, FCaption);
    // The caption runs upwards, so its length cx is measured along the height and Y is its lower
    // end. With a height of 200 and a length of 80 it starts at row 140 and ends at row 60.
    DrawPictureText(FBitmap, CaptionFont, 0, Height - (Height - Size.cx) / 2, FCaption, 900);
    CaptionTextHeight = Size.cy;
  }
  // Separates the caption column from the drawing area, which is why the strips start drawing at
  // CaptionWidth + 1.
  Line(0x000000, CaptionWidth, 0, CaptionWidth, Height - 1);
  return true;
}

// The caption stands on its side, so its text height sets the column's width: a height of 14 gives
// 21 columns.
int32_t TEDFplusAnalysisBitmapReport::GetCaptionWidth() {
  return static_cast<int32_t>(std::ceil(PictureTextExtent(CaptionFont, FCaption).cy * 1.5));
}

// A fixed height below 1 counts as not set. The strip is then as high as the turned caption is
// long.
int32_t TEDFplusAnalysisBitmapReport::GetHeight() {
  return FFixedHeight >= 1 ? FFixedHeight : PictureTextExtent(CaptionFont, FCaption).cx;
}

// ---------------------------------------------------------------------------------------------------------------
// Time axis
// ---------------------------------------------------------------------------------------------------------------

bool TEDFplusAnalysisTimeAxesBitmapReport::Draw() {
  TEDFplusAnalysisBitmapReport::Draw();
  if (FBitmap.IsNull()) return true;
  const int32_t TextHeight = LineHeight(Font);
  // The axis lies in the middle of the first text line. Ticks run from it down to TextHeight,
  // where the labels begin.
  const int32_t A = TextHeight / 2;
  Line(0x000000, CaptionWidth + 1, A, DrawRight(), A);
  // The columns left for the period between the caption's line and the right margin.
  const int32_t D = FBitmap.Width() - (RightMargin + CaptionWidth + 1);
  const int32_t LabelWidth = PictureTextExtent(Font, "XX:XX").cx;
  // Allows each label twice its width. With 600 columns and labels 30 wide N is 10; an area too
  // narrow for one label gives 0 and the axis stays without ticks.
  const int32_t N = LabelWidth > 0 ? D / (2 * LabelWidth) : 0;
  if (N <= 0 || !FStartDateTime || !FEndDateTime) return true;
  const double Span = static_cast<double>(FEndDateTime->SecondsSince(FStartDateTime));
  // The negated comparison also catches NaN, and an infinite span is refused because the tick loop
  // would not end.
  if (!(Span > 0) || !std::isfinite(Span)) return true;
  const int32_t Step = TimeAxisStep(Span, N);
  const double StartOfDay = static_cast<double>(FStartDateTime->SecondsOfDay());
  // Labels need a blank's width between them to read as two times. A label whose place (pushed inwards at either
  // end of the area) would come closer to the label before is left out; its tick stays.
  const int32_t Gap = std::max(1, PictureTextExtent(Font, " ").cx);
  // The lowest possible value lets the first label through wherever it stands.
  int64_t FreeFrom = std::numeric_limits<int64_t>::min();
  // Tick counts seconds from the strip's start. The first one is chosen from the time of day, so
  // that ticks fall on round clock times instead of multiples of the step after the start.
  for (double Tick = TimeAxisFirstTick(StartOfDay, Step); Tick < Span; Tick += Step) {
    // Scales the tick to the area. In a span of 28800 s over 600 columns the tick at 7200 s stands
    // in column 150.
    const int32_t X = PictureRound(Tick / Span * D);
    Line(0x000000, CaptionWidth + X + 1, A, CaptionWidth + X + 1, TextHeight);
    // Labels read hh:mm: a tick between whole minutes (steps below a minute) keeps no label, which would repeat
    // the minute of the tick before.
    const int64_t TimeOfDay = std::llround(StartOfDay + Tick);
    if (TimeOfDay % 60 != 0) continue;
    constexpr int64_t kMinutesPerDay = 1440;
    // Wraps past midnight. A start at 23:00 (82800 s) and a tick at 7200 s make 90000 s or 1500
    // minutes, which becomes 60 and reads 01:00.
    const int64_t Minutes = TimeOfDay / 60 % kMinutesPerDay;
    char Text[8];
    std::snprintf(Text, sizeof Text, "%02d:%02d", static_cast<int>(Minutes / 60), static_cast<int>(Minutes % 60));
    const int32_t Width = PictureTextExtent(Font, Text).cx;
    // Centred under the tick, but never past either end of the drawing area (a label cut off at the right edge
    // could not be read).
    const int32_t Left = std::max(0, std::min(X - Width / 2, D - Width));
    if (Left < FreeFrom) continue;
    DrawPictureText(FBitmap, Font, CaptionWidth + 1 + Left, TextHeight, Text);
    // Only a drawn label moves this on, so one that was left out does not block the next.
    FreeFrom = static_cast<int64_t>(Left) + Width + Gap;
  }
  return true;
}

// Two text lines are needed, one for the axis with its ticks and one for the labels.
int32_t TEDFplusAnalysisTimeAxesBitmapReport::GetHeight() {
  return std::max(TEDFplusAnalysisBitmapReport::GetHeight(), 2 * LineHeight(Font));
}

// ---------------------------------------------------------------------------------------------------------------
// Annotation strips
// ---------------------------------------------------------------------------------------------------------------

void TEDFplusAnnotationsBitmapReport::SetAnnotationList(TCustomEDFplusAnnotationList* List) {
  FIterator.SetList(List);
  UpdateWindow();
}

// The base class stores the value first, as UpdateWindow reads it from there.
void TEDFplusAnnotationsBitmapReport::SetStartDateTime(const IHPDateTime& Value) {
  TEDFplusAnalysisBitmapReport::SetStartDateTime(Value);
  UpdateWindow();
}

void TEDFplusAnnotationsBitmapReport::SetEndDateTime(const IHPDateTime& Value) {
  TEDFplusAnalysisBitmapReport::SetEndDateTime(Value);
  UpdateWindow();
}

// Seconds from the list's start, negative when the strip begins before the list. Without a list, a
// list start or a strip start it is 0.
double TEDFplusAnnotationsBitmapReport::WindowStart() const {
  TCustomEDFplusAnnotationList* List = FIterator.List();
  if (List == nullptr || !FStartDateTime || !List->StartDateTime()) return 0.0;
  return static_cast<double>(FStartDateTime->SecondsSince(List->StartDateTime()));
}

double TEDFplusAnnotationsBitmapReport::WindowEnd() const {
  TCustomEDFplusAnnotationList* List = FIterator.List();
  if (List == nullptr || !FEndDateTime || !List->StartDateTime()) return 0.0;
  return static_cast<double>(FEndDateTime->SecondsSince(List->StartDateTime()));
}

// Has to run after each change of the list or of either end, since the iterator holds plain
// seconds and not the date-times.
void TEDFplusAnnotationsBitmapReport::UpdateWindow() {
  FIterator.SetStartTime(WindowStart());
  FIterator.SetEndTime(WindowEnd());
}

// Lets only the annotations of the CPAP pressure family through. Draw passes the same filter on to
// its engine.
TCPAPpressureBitmapReport::TCPAPpressureBitmapReport() {
  FIterator.SetFilter(TEDFplusCPAPpressureAnnotations::Class().RegExpr());
}

bool TCPAPpressureBitmapReport::Draw() {
  TEDFplusAnalysisBitmapReport::Draw();
  if (FBitmap.IsNull()) return true;
  // The engine lives for one drawing and has an iterator of its own, so the strip's list and
  // filter are handed to it each time.
  TBMPCPAPpressureDrawEngine Engine(FBitmap);
  Engine.ScaleFont = LabelFont;
  Engine.ValueFont = Font;
  Engine.Colour = clBlack;
  Engine.BarHeight = FBitmap.Height();
  Engine.BaseY = 0;
  Engine.SetAnnotationList(FIterator.List());
  Engine.SetFilter(FIterator.GetFilter());
  // The end goes before the start here, as SetRange expects. The first column is the one after the
  // caption's line.
  Engine.SetRange(CaptionWidth + 1, DrawRight(), FEndDateTime, FStartDateTime);
  Engine.Draw();
  return true;
}

// The expression is only stored. One that PCRE rejects raises its error in Draw, when the row's
// engine gets it.
void TFilteredAnnotationsBitmapReport::AddRow(const std::string& Caption, const std::string& RegExpr, TColor Colour) {
  FRows.push_back({Colour, RegExpr, Caption});
}

// Adds room for the widest row label, as the labels stand in the caption column beside the turned
// caption.
int32_t TFilteredAnnotationsBitmapReport::GetCaptionWidth() {
  int32_t Widest = 0;
  for (const TRow& Row : FRows) Widest = std::max(Widest, PictureTextExtent(LabelFont, Row.Caption).cx);
  return TEDFplusAnalysisBitmapReport::GetCaptionWidth() + Widest + LabelMargin;
}

// At least one text line for each row, so that the labels do not overlap when the strip gets the
// height it asks for.
int32_t TFilteredAnnotationsBitmapReport::GetHeight() {
  return std::max(TEDFplusAnalysisBitmapReport::GetHeight(),
                  static_cast<int32_t>(FRows.size()) * LineHeight(LabelFont));
}

bool TFilteredAnnotationsBitmapReport::Draw() {
  TEDFplusAnalysisBitmapReport::Draw();
  if (FBitmap.IsNull() || FRows.empty()) return true;
  // Kept as a fraction so that rounding does not add up over the rows. With 100 rows of pixels, 3
  // annotation rows and a text height of 14 the second label starts at 9.67 + 33.33 = 43.
  const double H = static_cast<double>(FBitmap.Height()) / static_cast<double>(FRows.size());
  const int32_t T = LineHeight(LabelFont);
  for (size_t C = 0; C < FRows.size(); ++C) {
    const TRow& Row = FRows[C];
    const int32_t Y = PictureRound((H - T) / 2 + H * static_cast<double>(C));
    // Right-aligned, so that each label ends LabelMargin before the caption's line.
    DrawPictureText(FBitmap, LabelFont, CaptionWidth - PictureTextExtent(LabelFont, Row.Caption).cx - LabelMargin, Y,
                    Row.Caption);
    // A new engine for each row keeps the filters apart; the rows share only the list and the
    // period.
    TBMPAnnotationDrawEngine Engine(FBitmap);
    Engine.Colour = Row.Colour;
    // Keeps the bar inside its label's text line. With T = 14 it goes from Y + 10 up to Y + 2.
    Engine.BarHeight = T - 6;
    Engine.BaseY = Y + T - 4;
    Engine.SetFilter(Row.RegExpr);
    Engine.SetAnnotationList(FIterator.List());
    Engine.SetRange(CaptionWidth + 1, DrawRight(), FEndDateTime, FStartDateTime);
    Engine.Draw();
  }
  return true;
}

}  // namespace quorvel
