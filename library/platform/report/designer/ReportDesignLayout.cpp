// The design page's geometry and its primitives.
#include "platform/report/designer/ReportDesignLayout.h"

#include <cmath>
#include <sstream>
#include <string_view>
#include <vector>

#include "foundation/gui/graphics/Canvas.h"
#include "platform/report/ReportQtMeasurer.h"

namespace quorvel {

namespace {

// Stacks a page's bands from top to bottom, answers hit tests against that stack, and draws it as
// a list of prepared items. Build computes the caption and body rectangles in FBands; BandAt,
// ObjectAt, PlaceOf, PlaceOfBand and Draw read them, so Build has to run first and again whenever
// bands are added, removed, reordered or resized. FBands holds plain pointers to the page's bands,
// which must outlive it. Object places are not stored: PlaceOf works them out from the live object
// on demand, so a moved object is found without a new Build.
constexpr TColor DesignCaptionColor = 0xE8D8C8;  // a light blue-grey strip
constexpr TColor DesignBodyColor = 0xFAFAFA;
constexpr TColor DesignObjectFrameColor = clGray;

// The right and bottom edges are outside, so a point on the edge shared by a caption and its body
// belongs to the body alone. A rectangle of no width or height therefore holds no point, which is
// why ObjectAt widens thin objects before asking.
bool Contains(const TReportRect& Rect, double X, double Y) {
  return X >= Rect.Left && X < Rect.Right() && Y >= Rect.Top && Y < Rect.Bottom();
}

// Sets only what the primitives share; text, font, baseline, line width and image keep their
// defaults until the caller fills them in.
TPreparedItem Item(TPreparedKind Kind, const TReportRect& Rect, TColor Color) {
  TPreparedItem Result;
  Result.Kind = Kind;
  Result.Rect = Rect;
  Result.Color = Color;
  return Result;
}

// Line itself when it fits into Width in Font, else its longest start (whole UTF-8 characters) that fits with
// "…" after it; empty when not even that does.
std::string FittedLine(const std::string& Line, double Width, const TReportFont& Font) {
  // Measures with the font converted by ReportFontToFont. Width can be negative here, because
  // AddTextLines takes 2 pixels off the object's width; then not even the ellipsis fits and the
  // result is empty.
  const TFont Measured = ReportFontToFont(Font);
  const auto Fits = [&](std::string_view Text) { return TextMeasurer().TextExtent(Measured, Text).cx <= Width; };
  if (Fits(Line)) return Line;
  static constexpr std::string_view Ellipsis = "\u2026";
  // The ends of the line's characters: a byte that is no UTF-8 continuation byte starts one.
  std::vector<size_t> Ends;
  // Each entry is a byte count that ends on a whole character: "aé" is three bytes and gives 1 and
  // 3, never 2. The test for the line's end comes first, so the byte after the last one is not
  // examined.
  for (size_t I = 1; I <= Line.size(); ++I)
    if (I == Line.size() || (static_cast<unsigned char>(Line[I]) & 0xC0) != 0x80) Ends.push_back(I);
  // The widths grow with the characters kept: the last end that still fits, by halving.
  size_t Low = 0;
  size_t High = Ends.size();
  while (Low < High) {
    // Low is the largest count known to fit and High the largest still possible. Rounding up
    // matters: with Low 2 and High 3, rounding down would try 2 again and the loop would never
    // end.
    const size_t Middle = (Low + High + 1) / 2;
    if (Fits(Line.substr(0, Ends[Middle - 1]) + std::string(Ellipsis)))
      Low = Middle;
    else
      High = Middle - 1;
  }
  if (Low == 0) return Fits(Ellipsis) ? std::string(Ellipsis) : std::string();
  return Line.substr(0, Ends[Low - 1]) + std::string(Ellipsis);
}

// The lines of Text from its top that fit into Rect, in Font, each cut to the rectangle's width so that a caption
// longer than its object does not run over its neighbours.
void AddTextLines(TPreparedPage& Page, const TReportRect& Rect, const std::string& Text, const TReportFont& Font) {
  // A font height of 11 gives 12.65, rounded up to 13 pixels. The minimum of 1 keeps Top moving
  // down even for a font of no height.
  const double LineHeight = std::max(1.0, std::ceil(Font.Height * 1.15));
  std::istringstream Lines(Text);
  std::string Line;
  double Top = Rect.Top + 1;
  while (std::getline(Lines, Line)) {
    // getline splits at the line feed only, so a text with CR LF line ends leaves a carriage
    // return that would otherwise be measured and drawn.
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    // The first line is drawn even when the rectangle is too low for it; later ones may overrun
    // the bottom by at most one pixel. In a 16 pixel caption with 13 pixel lines, the second line
    // would end 27 below the top, past the limit of 17, so drawing stops.
    if (Top > Rect.Top + 1 && Top + LineHeight > Rect.Bottom() + 1) break;
    TPreparedItem Drawn = Item(TPreparedKind::pkText, {Rect.Left + 2, Top, Rect.Width - 2, LineHeight}, Font.Color);
    Drawn.Text = FittedLine(Line, Rect.Width - 2, Font);
    Drawn.Font = Font;
    Drawn.Baseline = Top + Font.Height * 0.85;
    Page.Items.push_back(std::move(Drawn));
    Top += LineHeight;
  }
}

// For a picture the TagStr wins over the Resource. A chart with data set Sales and YField Amount
// reads "Chart: Sales.Amount".
std::string ObjectCaption(const TReportObject& Object) {
  switch (Object.Kind()) {
    case TReportObjectKind::okPicture: {
      const auto& Picture = static_cast<const TReportPicture&>(Object);
      if (!Picture.TagStr.empty()) return "Picture: " + Picture.TagStr;
      if (!Picture.Resource.empty()) return "Picture: " + Picture.Resource;
      return "Picture";
    }
    case TReportObjectKind::okChart: {
      const auto& Chart = static_cast<const TReportChart&>(Object);
      return "Chart: " + Chart.DataSet + (Chart.YField.empty() ? "" : "." + Chart.YField);
    }
    default: return Object.Name();
  }
}

}  // namespace

double SnapToGrid(double Value, double Grid) {
  // Written as a negated comparison so that a NaN grid is refused too; an infinite or NaN value
  // also comes back unchanged.
  if (!(Grid > 0) || !std::isfinite(Value)) return Value;
  // With a grid of 4, 9 becomes 8 and 10 becomes 12; halves round away from zero, so -10 becomes
  // -12.
  return std::round(Value / Grid) * Grid;
}

void TReportDesignLayout::Build(TReportPage& Page) {
  FBands.clear();
  FLeft = Page.LeftMargin;
  FWidth = Page.Width;
  // Margins that together exceed the page width still leave strips one pixel wide rather than of
  // negative width.
  const double BodyWidth = std::max(1.0, Page.Width - Page.LeftMargin - Page.RightMargin);
  double Top = Page.TopMargin;
  for (const auto& Band : Page.Bands) {
    TDesignBandPlace Place;
    Place.Band = Band.get();
    Place.Caption = {FLeft, Top, BodyWidth, DesignBandCaptionHeight};
    // A negative band height counts as 0, so the next band cannot slide up over this one. With a
    // top margin of 40 and a height of 20, the caption starts at 40, the body covers 56 to 76 and
    // the next caption starts at 80.
    Place.Body = {FLeft, Top + DesignBandCaptionHeight, BodyWidth, std::max(0.0, Band->Height)};
    Top = Place.Body.Bottom() + DesignBandGap;
    FBands.push_back(Place);
  }
  FHeight = std::max(Page.Height, Top + Page.BottomMargin);
}

// Points in the margins or in the gap between two bands belong to no band.
TReportBand* TReportDesignLayout::BandAt(double X, double Y) const {
  for (const auto& Place : FBands) {
    if (Contains(Place.Caption, X, Y) || Contains(Place.Body, X, Y)) return Place.Band;
  }
  return nullptr;
}

TReportObject* TReportDesignLayout::ObjectAt(double X, double Y) const {
  // Bands and objects are walked backwards, the reverse of the order in Draw, so where objects
  // overlap the one painted last is hit.
  for (auto Place = FBands.rbegin(); Place != FBands.rend(); ++Place) {
    const auto& Objects = Place->Band->Objects;
    for (auto Object = Objects.rbegin(); Object != Objects.rend(); ++Object) {
      TReportRect Rect = PlaceOf(Object->get());
      // Lines of no width or height are hit within a few pixels.
      if (Rect.Width < 4) {
        Rect.Left -= 2;
        Rect.Width += 4;
      }
      if (Rect.Height < 4) {
        Rect.Top -= 2;
        Rect.Height += 4;
      }
      if (Contains(Rect, X, Y)) return Object->get();
    }
  }
  return nullptr;
}

TReportRect TReportDesignLayout::PlaceOf(const TReportObject* Object, TReportBand** Band) const {
  for (const auto& Place : FBands) {
    for (const auto& Own : Place.Band->Objects) {
      if (Own.get() != Object) continue;
      // Band is written only when the object is found; otherwise the caller's pointer keeps its
      // earlier value.
      if (Band != nullptr) *Band = Place.Band;
      double Width = Object->Width;
      // A BandWidth line runs from its Left to the right edge of the body and its own Width is
      // ignored: Left 10 in a body of 700 gives 690.
      if (Object->Kind() == TReportObjectKind::okLine && static_cast<const TReportLine*>(Object)->BandWidth) {
        Width = Place.Body.Width - Object->Left;
      }
      return {Place.Body.Left + Object->Left, Place.Body.Top + Object->Top, Width, Object->Height};
    }
  }
  return {};
}

// The result points into FBands, so it is valid only until the next Build.
const TDesignBandPlace* TReportDesignLayout::PlaceOfBand(const TReportBand* Band) const {
  for (const auto& Place : FBands) {
    if (Place.Band == Band) return &Place;
  }
  return nullptr;
}

// Later items lie over earlier ones, so the order of the calls matters: a band's fills go in
// before its frame, caption and objects.
TPreparedPage TReportDesignLayout::Draw() const {
  TPreparedPage Page;
  Page.Width = FWidth;
  Page.Height = FHeight;
  for (const auto& Place : FBands) {
    Page.Items.push_back(Item(TPreparedKind::pkFill, Place.Caption, DesignCaptionColor));
    Page.Items.push_back(Item(TPreparedKind::pkFill, Place.Body, DesignBodyColor));
    Page.Items.push_back(Item(TPreparedKind::pkFrame, Place.Body, clSilver));
    TReportFont CaptionFont;
    CaptionFont.Height = 11;
    CaptionFont.Color = clNavy;
    std::string Caption = std::string(ReportBandKindName(Place.Band->Kind)) + ": " + Place.Band->Name();
    if (!Place.Band->DataSet.empty()) Caption += " (" + Place.Band->DataSet + ")";
    AddTextLines(Page, Place.Caption, Caption, CaptionFont);
    for (const auto& Object : Place.Band->Objects) {
      const TReportRect Rect = PlaceOf(Object.get());
      switch (Object->Kind()) {
        case TReportObjectKind::okMemo: {
          const auto& Memo = static_cast<const TReportMemo&>(*Object);
          // The outline shows where the memo is; the sides of its own frame are drawn over it.
          Page.Items.push_back(Item(TPreparedKind::pkFrame, Rect, clSilver));
          // Each letter of Frame collapses the rectangle to one side. For a memo at left 10 and
          // 100 wide, 'r' gives a line of no width at 110 over the memo's full height.
          for (const char Side : Memo.Frame) {
            TReportRect Edge = Rect;
            if (Side == 'l' || Side == 'r') Edge.Width = 0;
            if (Side == 't' || Side == 'b') Edge.Height = 0;
            if (Side == 'r') Edge.Left = Rect.Right();
            if (Side == 'b') Edge.Top = Rect.Bottom();
            TPreparedItem Drawn = Item(TPreparedKind::pkLine, Edge, Memo.FrameColor);
            Drawn.LineWidth = Memo.FrameWidth;
            Page.Items.push_back(Drawn);
          }
          AddTextLines(Page, Rect, Memo.Text, Memo.Font);
          break;
        }
        case TReportObjectKind::okLine: {
          const auto& Line = static_cast<const TReportLine&>(*Object);
          TPreparedItem Drawn = Item(TPreparedKind::pkLine, Rect, Line.Color);
          Drawn.LineWidth = Line.LineWidth;
          Page.Items.push_back(Drawn);
          if (Line.DoubleLine) {
            // The first line has already been copied into the page, so the same item can be
            // shifted 2 pixels down and added again as the second.
            Drawn.Rect.Top += 2;
            Page.Items.push_back(Drawn);
          }
          break;
        }
        case TReportObjectKind::okPicture: {
          const auto& Picture = static_cast<const TReportPicture&>(*Object);
          // The image goes in before the frame and the caption, which would otherwise be hidden
          // under it.
          if (Picture.Image != nullptr) {
            TPreparedItem Image = Item(TPreparedKind::pkImage, Rect, clBlack);
            Image.Image = Picture.Image;
            Page.Items.push_back(std::move(Image));
          }
          Page.Items.push_back(Item(TPreparedKind::pkFrame, Rect, DesignObjectFrameColor));
          AddTextLines(Page, Rect, ObjectCaption(*Object), TReportFont{});
          break;
        }
        case TReportObjectKind::okChart:
          Page.Items.push_back(Item(TPreparedKind::pkFrame, Rect, DesignObjectFrameColor));
          AddTextLines(Page, Rect, ObjectCaption(*Object), TReportFont{});
          break;
      }
    }
  }
  return Page;
}

}  // namespace quorvel
