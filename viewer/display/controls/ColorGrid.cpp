// The colour grid: five columns of four rows of palette cells.
#include "viewer/display/controls/ColorGrid.h"

#include <QMouseEvent>
#include <QPainter>

#include "foundation/ExceptionGuard.h"
#include "foundation/gui/graphics/ColorConversion.h"
#include "viewer/display/helpers/annotations/AnnotationsSignalProperties.h"

namespace quorvel {

namespace {

// Paints the palette as a grid and turns mouse presses into colour choices. Painting and hit
// testing share CellRect, so a cell is hit where it is drawn. A press finds its cell, hands the
// colour to a setter, which stores colour and index and requests a repaint, and then runs
// OnChange. Setters called from code do not run OnChange.
constexpr int32_t Columns = 5;
constexpr int32_t Rows = DefaultPaletteSize / Columns;

int32_t PaletteIndexOf(TColor Color) {
  // The first match wins, so of two equal palette entries only the earlier can be marked.
  for (int32_t I = 0; I < DefaultPaletteSize; ++I)
    if (DefaultColorPalette[static_cast<size_t>(I)] == Color) return I;
  return -1;
}

}  // namespace

TColorGrid::TColorGrid(QWidget* Parent) : QWidget(Parent) { setObjectName("ColorGrid"); }

TColor TColorGrid::ForegroundColor() const { return FForeground; }

TColor TColorGrid::BackgroundColor() const { return FBackground; }

void TColorGrid::SetForegroundColor(TColor Color) {
  FForeground = Color;
  FForegroundIndex = PaletteIndexOf(Color);
  update();
}

void TColorGrid::SetBackgroundColor(TColor Color) {
  FBackground = Color;
  FBackgroundIndex = PaletteIndexOf(Color);
  update();
}

void TColorGrid::SetForegroundEnabled(bool Enabled) {
  FForegroundEnabled = Enabled;
  update();
}

QSize TColorGrid::sizeHint() const { return {Columns * 24, Rows * 24}; }

QRect TColorGrid::CellRect(int32_t Index) const {
  // Integer division leaves spare pixels outside the grid: a width of 123 gives cells of 24 and a
  // strip of 3 at the right, where IndexAt returns -1. With 24-pixel cells, index 13 starts at
  // (72, 48).
  const int32_t W = width() / Columns;
  const int32_t H = height() / Rows;
  return {(Index % Columns) * W, (Index / Columns) * H, W, H};
}

int32_t TColorGrid::IndexAt(const QPoint& Point) const {
  for (int32_t I = 0; I < DefaultPaletteSize; ++I)
    if (CellRect(I).contains(Point)) return I;
  return -1;
}

void TColorGrid::paintEvent(QPaintEvent*) {
  GuardCall("TColorGrid", "Paint", [this] {
    QPainter P(this);
    for (int32_t I = 0; I < DefaultPaletteSize; ++I) {
      const QRect R = CellRect(I).adjusted(1, 1, -1, -1);
      const TColor C = DefaultColorPalette[static_cast<size_t>(I)];
      P.fillRect(R, ToQColor(C));
      P.setPen(Qt::gray);
      // A one-pixel pen draws the right and bottom edges just outside the rectangle, so it is
      // shrunk to keep the frame within R.
      P.drawRect(R.adjusted(0, 0, -1, -1));
      const bool Fg = FForegroundEnabled && I == FForegroundIndex;
      const bool Bg = I == FBackgroundIndex;
      if (Fg || Bg) {
        // The mark in the cell's opposite brightness.
        const bool Dark = GetRValue(C) + GetGValue(C) + GetBValue(C) < 384;
        // The channel sum runs from 0 to 765; pure red gives 255, below 384, and gets white
        // letters.
        P.setPen(Dark ? Qt::white : Qt::black);
        P.drawText(R, Qt::AlignCenter, Fg && Bg ? "FB" : (Fg ? "FG" : "BG"));
      }
    }
  });
}

void TColorGrid::mousePressEvent(QMouseEvent* Event) {
  GuardCall("TColorGrid", "MouseDown", [this, Event] {
    const int32_t I = IndexAt(Event->position().toPoint());
    if (I < 0) return;
    const TColor C = DefaultColorPalette[static_cast<size_t>(I)];
    if (Event->button() == Qt::LeftButton && FForegroundEnabled) {
      SetForegroundColor(C);
    } else if (Event->button() == Qt::RightButton) {
      SetBackgroundColor(C);
    } else {
      return;
    }
    // This also runs when the chosen colour was already set.
    if (OnChange) OnChange();
  });
}

}  // namespace quorvel
