// The primitive cards of the display demo and its window.
#include "tools/display-demo/DisplayDemo.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

#include "viewer/display/graphics/GraphicsHelpers.h"

namespace quorvel::demo {
namespace {

// Draws a gallery of sample cards, each a function that tries one group of drawing calls on a
// panel. PrimitiveCards pairs the functions with titles, TDisplayDemoWindow moves each card into a
// panel of its own, and TCardPanel::Clear runs the card's function on the buffer it has just
// cleared. The small helpers set the panel's pen or brush or draw a line or label, and the cards
// rely on pen and brush staying set until changed. Coordinates are laid out for the minimum panel
// size of 280 by 170.
void Pen(TFGDrawPanel& P, TColor Color, TPenStyle Style = TPenStyle::psSolid, int32_t Width = 1,
         TPenMode Mode = TPenMode::pmCopy) {
  SetPenAttributes(P.GetPen(), Color, Style, Width, Mode);
}

void Brush(TFGDrawPanel& P, TColor Color, TBrushStyle Style = TBrushStyle::bsSolid) {
  SetBrushAttributes(P.GetBrush(), Color, Style);
}

void Label(TFGDrawPanel& P, int32_t X, int32_t Y, const std::string& Text) {
  // A font of its own keeps the panel's current font as the card set it.
  TFont Font;
  SetFontAttributes(Font, "Arial", 7, clGray);
  P.TextOutFont(&Font, X, Y, Text);
}

void Line(TFGDrawPanel& P, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1) {
  P.MoveTo(X0, Y0);
  P.LineTo(X1, Y1);
}

void Lines(TFGDrawPanel& P) {
  Pen(P, clNavy);
  // Twenty-four spokes of length 70, 15 degrees apart. Y grows downwards, so the sine is
  // subtracted and the angles run counterclockwise: I = 6 ends at (80, 15), straight up.
  for (int I = 0; I < 24; ++I) {
    const double A = I * std::numbers::pi / 12;
    Line(P, 80, 85, 80 + static_cast<int32_t>(std::lround(70 * std::cos(A))),
         85 - static_cast<int32_t>(std::lround(70 * std::sin(A))));
  }
  Pen(P, clMaroon);
  for (int I = 0; I < 8; ++I) Line(P, 170 + I * 12, 20, 170 + I * 12 + I * 3, 150);
}

void ThickLines(TFGDrawPanel& P) {
  int32_t I = 0;
  for (int32_t W : {1, 2, 3, 5, 8}) {
    Pen(P, clBlack, TPenStyle::psSolid, W);
    Line(P, 15 + I * 22, 15, 15 + I * 22, 80);
    Line(P, 140, 18 + I * 15, 270, 18 + I * 15);
    Label(P, 12 + I * 22, 98, std::to_string(W));
    Pen(P, clTeal, TPenStyle::psSolid, W);
    Line(P, 15 + I * 52, 115, 55 + I * 52, 160);
    ++I;
  }
}

void Dashes(TFGDrawPanel& P) {
  const std::pair<TPenStyle, const char*> Styles[] = {{TPenStyle::psSolid, "psSolid"},
                                                      {TPenStyle::psDash, "psDash"},
                                                      {TPenStyle::psDot, "psDot"},
                                                      {TPenStyle::psDashDot, "psDashDot"},
                                                      {TPenStyle::psDashDotDot, "psDashDotDot"},
                                                      {TPenStyle::psClear, "psClear"}};
  int32_t Y = 22;
  // The last row shows just its name, as a clear pen draws no line.
  for (const auto& [Style, Name] : Styles) {
    Pen(P, clBlack, Style);
    Line(P, 90, Y, 270, Y);
    Label(P, 8, Y + 6, Name);
    Y += 24;
  }
}

void PenModes(TFGDrawPanel& P) {
  // Two backgrounds make visible which modes depend on the pixels below: red in pmXor turns green
  // over yellow and white over aqua, while pmCopy stays red on both.
  Brush(P, clYellow);
  P.FillRect({0, 0, 140, 169});
  Brush(P, clAqua);
  P.FillRect({141, 0, 279, 169});
  const std::pair<TPenMode, const char*> Modes[] = {{TPenMode::pmCopy, "pmCopy"},       {TPenMode::pmXor, "pmXor"},
                                                    {TPenMode::pmNotCopy, "pmNotCopy"}, {TPenMode::pmBlack, "pmBlack"},
                                                    {TPenMode::pmWhite, "pmWhite"},     {TPenMode::pmNop, "pmNop"}};
  int32_t Y = 20;
  for (const auto& [Mode, Name] : Modes) {
    Pen(P, clRed, TPenStyle::psSolid, 1, Mode);
    // Three lines on neighbouring rows make a bar thick enough to judge its colour while the pen
    // stays one pixel wide.
    for (int32_t D = 0; D < 3; ++D) Line(P, 80, Y + D, 270, Y + D);
    Label(P, 8, Y + 8, Name);
    Y += 25;
  }
  // Twice in XOR: gone again.
  Pen(P, clBlue, TPenStyle::psSolid, 1, TPenMode::pmXor);
  Line(P, 90, 160, 260, 160);
  Line(P, 90, 160, 260, 160);
}

void FarRows(TFGDrawPanel& P) {
  // Values far off the scale map to rows of ±2147483647: only the visible part is stepped.
  Pen(P, clGreen);
  // X / 8 grows by one each step, so the far ends alternate: X = 10 gives 1 and runs upwards, X =
  // 18 gives 2 and runs downwards.
  for (int32_t X = 10; X < 270; X += 8) Line(P, X, (X / 8) % 2 ? -2147483647 : 2147483647, X + 4, 85);
  Pen(P, clRed, TPenStyle::psSolid, 3);
  Line(P, 20, 150, 260, -2147483647);
}

void Rectangles(TFGDrawPanel& P) {
  Pen(P, clBlack);
  Brush(P, clSkyBlue);
  P.Rectangle(10, 10, 80, 60);
  // Only the pen changes for the next two rectangles; the sky blue brush still fills them.
  Pen(P, clRed, TPenStyle::psDash);
  P.Rectangle(100, 10, 170, 60);
  Pen(P, clRed, TPenStyle::psSolid, 4);
  P.Rectangle(190, 14, 260, 60);
  // With a clear pen the rectangle is left without an outline and shows its fill alone.
  Pen(P, clBlack, TPenStyle::psClear);
  Brush(P, clMoneyGreen);
  P.Rectangle(10, 80, 80, 130);
  Pen(P, clBlack);
  for (int32_t I = 0; I < 10; ++I) P.Rectangle(100 + I * 6, 100, 100 + I * 6, 100);  // single pixels
  Label(P, 100, 120, "one pixel each");
}

void FillsAndFrames(TFGDrawPanel& P) {
  Brush(P, clCream);
  P.FillRect({10, 10, 130, 80});
  Brush(P, clPurple);
  // FrameRect draws with the brush, not the pen, which is why the brush is set anew before it.
  P.FrameRect({10, 10, 130, 80});
  Brush(P, clOlive);
  P.FillRect({150, 10, 260, 80});
  Brush(P, clWhite);
  P.FrameRect({160, 20, 250, 70});
  Brush(P, clNavy);
  // Each frame moves in by 8 pixels at the sides and 5 above and below; the innermost, I = 5, is
  // {60, 125, 200, 135}.
  for (int32_t I = 0; I < 6; ++I) P.FrameRect({20 + I * 8, 100 + I * 5, 240 - I * 8, 160 - I * 5});
}

void Polylines(TFGDrawPanel& P) {
  const TPoint Zig[] = {{15, 20}, {60, 70}, {100, 25}, {130, 80}};
  Pen(P, clBlack);
  // The number passed is the index of the last point, not the count: 3 for these four points.
  // Polygon is called the same way.
  P.Polyline(Zig, 3);
  const TPoint Zag[] = {{150, 20}, {200, 75}, {250, 30}};
  Pen(P, clBlue, TPenStyle::psDot);
  P.Polyline(Zag, 2);
  const TPoint Thick[] = {{20, 110}, {120, 100}, {90, 160}};
  Pen(P, clMaroon, TPenStyle::psSolid, 3);
  P.Polyline(Thick, 2);
  Label(P, 150, 130, "always closed");
}

void Polygons(TFGDrawPanel& P) {
  const TPoint Tri[] = {{15, 150}, {70, 15}, {125, 150}};
  Pen(P, clBlack);
  Brush(P, clLime);
  P.Polygon(Tri, 2);
  // The points follow the strokes of a five-pointed star, so the edges cross and the middle shows
  // how the fill treats an area enclosed twice.
  const TPoint Star[] = {{205, 10}, {240, 150}, {140, 60}, {270, 60}, {170, 150}};
  Pen(P, clNavy);
  Brush(P, clNavy);
  P.Polygon(Star, 4);
}

void FloodFills(TFGDrawPanel& P) {
  Pen(P, clBlack);
  Brush(P, clWhite);
  P.Rectangle(20, 20, 120, 140);
  // The divider makes two closed halves, so each of the fills below stops at it and keeps its own
  // colour.
  Line(P, 20, 80, 120, 80);
  P.FloodFill(70, 50, clRed);
  P.FloodFill(70, 110, clYellow);
  const TPoint Ring[] = {{150, 20}, {260, 20}, {260, 140}, {150, 140}};
  // The left side is not among the points: it exists because Polyline joins the last point to the
  // first. Were it open, the last fill would run out over the card.
  P.Polyline(Ring, 3);
  P.Circle(205, 80, 30);
  // Starts between the frame and the circle, whose left edge is at x = 175, so the circle's inside
  // is left alone.
  P.FloodFill(160, 30, clSkyBlue);
}

void Translucent(TFGDrawPanel& P) {
  Brush(P, clBlack);
  P.FillRect({0, 0, 90, 169});
  Pen(P, clBlack);
  int32_t X = 20;
  for (int32_t Alpha : {64, 128, 192}) {
    Brush(P, clRed);
    // X sets the height too: 20, 80 and 140 give tops of 20, 40 and 60. At 90 pixels wide and 60
    // apart, each rectangle overlaps the one before by 30 pixels.
    P.AlphaRectangle(X, 20 + (X - 20) / 3, X + 90, 100 + (X - 20) / 3, Alpha);
    Label(P, X + 30, 150, std::to_string(Alpha));
    X += 60;
  }
  QImage Bitmap(60, 30, QImage::Format_RGB32);
  Bitmap.fill(QColor(0, 160, 255));
  // Lies partly over the last rectangle, which reaches (230, 140), and partly over the bare card,
  // so the blending can be compared.
  P.DrawBitmapAlpha(200, 120, 60, 30, Bitmap, 0, 0, 100);
}

void CirclesAndEllipses(TFGDrawPanel& P) {
  Pen(P, clBlack);
  Brush(P, clYellow);
  P.Circle(45, 45, 35);
  // A clear brush leaves the next circle as an outline with the background showing through.
  Brush(P, clYellow, TBrushStyle::bsClear);
  P.Circle(125, 45, 35);
  Pen(P, clBlue);
  Brush(P, clSkyBlue);
  // Ellipse takes a centre and two radii, not corners: this one spans x 160 to 270 and y 20 to 70.
  P.Ellipse(215, 45, 55, 25);
  // A pen in the brush's colour gives an ellipse without a visible outline.
  Pen(P, clSkyBlue);
  P.Ellipse(70, 125, 60, 30);
  Pen(P, clRed);
  P.Ellipse(200, 125, 10, 35);
}

void Arcs(TFGDrawPanel& P) {
  Pen(P, clBlack);
  // Spans in degrees, chosen for their edge cases: {270, 90} starts above its end and so passes
  // through zero, and {0, 360} is a full turn.
  const std::pair<int32_t, int32_t> Spans[] = {{0, 90}, {90, 180}, {45, 315}, {270, 90}, {0, 360}};
  int32_t X = 30;
  for (const auto& [Start, End] : Spans) {
    P.Arc(X, 60, 20, Start, End);
    Pen(P, clRed);
    P.Circle(X, 60, 1);
    Pen(P, clBlack);
    Label(P, X - 18, 110, std::to_string(Start) + "-" + std::to_string(End));
    X += 55;
  }
}

void Texts(TFGDrawPanel& P) {
  const int32_t Xs[] = {40, 140, 240};
  const int32_t Ys[] = {25, 60, 95};
  // The order of the names must follow the alignment numbers, because the loop index Hz is passed
  // on as the alignment itself: 1 is right, 2 is centre.
  const char* H[] = {"left", "right", "centre"};
  for (int32_t V = 0; V < 3; ++V)
    for (int32_t Hz = 0; Hz < 3; ++Hz) {
      const int32_t X = Xs[Hz], Y = Ys[V];
      Pen(P, clRed);
      // The red cross marks the anchor point that the text is aligned to.
      Line(P, X - 3, Y, X + 3, Y);
      Line(P, X, Y - 3, X, Y + 3);
      SetFontAttributes(P.GetFont(), "Arial", 8, clBlack);
      P.TextOutAligned(X, Y, H[Hz], Hz, V);
    }
  SetFontAttributes(P.GetFont(), "Arial", 8, clNavy);
  P.TextOutAligned(10, 120, "Text wider than the panel breaks at word breaks into lines.", haLeft, vaTop);
}

void RotatedTexts(TFGDrawPanel& P) {
  TFont Font;
  SetFontAttributes(Font, "Arial", 9, clBlack);
  // Angles are in tenths of a degree, so 450 is labelled "angle 45". All five texts turn about the
  // same anchor, marked by the red circle.
  for (int32_t Angle : {0, 450, 900, 1800, 2700}) {
    P.TextOutAlignFlagsRotated(&Font, 140, 85, TA_LEFT | TA_BASELINE, "angle " + std::to_string(Angle / 10), Angle);
  }
  Pen(P, clRed);
  P.Circle(140, 85, 2);
  P.GetCanvas().SetTransparentText(true);
  SetFontAttributes(P.GetCanvas().Font(), "Arial", 8, clGreen);
  TextOutRotated(P.GetCanvas(), 90, 20, 160, "canvas");
}

void Clips(TFGDrawPanel& P) {
  Brush(P, clCream);
  P.FillRect({60, 30, 220, 140});
  P.PushClipRect(60, 30, 220, 140);
  P.PushClipRect(100, 60, 180, 110);
  Pen(P, clRed);
  for (int32_t Y = 0; Y < 170; Y += 6) Line(P, 0, Y, 279, 169 - Y);
  // The red lines were cut to the inner rectangle. This pop brings back the outer one for the blue
  // lines, and the second pop frees the whole panel for the frame; each push needs its pop.
  P.PopClipRect();
  Pen(P, clBlue);
  for (int32_t X = 0; X < 280; X += 10) Line(P, X, 0, 279 - X, 169);
  P.PopClipRect();
  Brush(P, clBlack);
  P.FrameRect({60, 30, 220, 140});
}

void Snapshots(TFGDrawPanel& P) {
  Brush(P, clMoneyGreen);
  P.FillRect({20, 20, 260, 150});
  Label(P, 30, 50, "stored, scribbled over, restored");
  // The snapshot already holds the fill and the label, so restoring it removes just the wide red
  // line.
  P.StoreSnapshot();
  Pen(P, clRed, TPenStyle::psSolid, 6);
  Line(P, 20, 20, 260, 150);
  P.RestoreStoredSnapshot(nullptr);
  Pen(P, clBlack);
  // Drawn after the restore to show that the panel still takes new output.
  Line(P, 20, 150, 260, 150);
}

}  // namespace

// The order here is the order in the grid, and a card function has to be listed here to appear.
std::vector<TDemoCard> PrimitiveCards() {
  return {
      {"Lines", Lines},
      {"Thick lines", ThickLines},
      {"Dash styles", Dashes},
      {"Pen modes", PenModes},
      {"Lines to far rows", FarRows},
      {"Rectangles", Rectangles},
      {"Fills and frames", FillsAndFrames},
      {"Polylines", Polylines},
      {"Polygons", Polygons},
      {"Flood fill", FloodFills},
      {"Translucent rectangles and bitmaps", Translucent},
      {"Circles and ellipses", CirclesAndEllipses},
      {"Arcs", Arcs},
      {"Text anchors and wrapping", Texts},
      {"Rotated text", RotatedTexts},
      {"Clip stack", Clips},
      {"Snapshots", Snapshots},
  };
}

TCardPanel::TCardPanel(TDemoCard Card, QWidget* Parent) : TFGDrawPanel(Parent), FCard(std::move(Card)) {
  // The parameter has been moved from by now, so the body reads the title from FCard.
  setObjectName(QString::fromStdString(FCard.Title));
  setMinimumSize(280, 170);
  SetColor(clWhite);
}

void TCardPanel::Clear() {
  TFGDrawPanel::Clear();
  // Without a buffer there is nothing to draw on; the card appears at a later Clear that finds one
  // ready.
  if (!IsBufferReady()) return;
  // Each card starts from the panel's default pen, brush, font and clip.
  GetPen() = TPen();
  GetBrush() = TBrush();
  GetFont() = TFont();
  ResetClipRect();
  FCard.Draw(*this);
}

TDisplayDemoWindow::TDisplayDemoWindow(std::vector<TDemoCard> Cards, int Columns, QWidget* Parent) : QWidget(Parent) {
  setObjectName("DisplayDemo");
  auto* Grid = new QGridLayout(this);
  for (size_t I = 0; I < Cards.size(); ++I) {
    auto* Cell = new QVBoxLayout;
    // The title is read here, before the next line moves the card into its panel.
    auto* Title = new QLabel(QString::fromStdString(Cards[I].Title), this);
    auto* Panel = new TCardPanel(std::move(Cards[I]), this);
    Cell->addWidget(Title);
    // The stretch factor gives spare height to the panel, not to the title.
    Cell->addWidget(Panel, 1);
    // Fills row by row: with 6 columns, card 7 goes to row 1, column 1. Columns must not be zero,
    // as it is the divisor.
    Grid->addLayout(Cell, static_cast<int>(I) / Columns, static_cast<int>(I) % Columns);
    // A plain pointer for access; the panel belongs to this window as its Qt parent.
    FPanels.push_back(Panel);
  }
}

}  // namespace quorvel::demo
