// A grid of the 20 colours of the default palette in which the left mouse button picks the
// foreground (text) colour and the right button the background (bar) colour. The chosen
// cells are marked "FG" and "BG" (both in one cell: "FB"). The foreground choice can be
// switched off, as the bars dialog does while texts are not shown.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

#include "foundation/Colors.h"

namespace quorvel {

class TColorGrid : public QWidget {
  Q_OBJECT

 public:
  explicit TColorGrid(QWidget* Parent = nullptr);

  int32_t ForegroundIndex() const { return FForegroundIndex; }
  int32_t BackgroundIndex() const { return FBackgroundIndex; }
  // The palette colour of the index (black outside the palette).
  TColor ForegroundColor() const;
  TColor BackgroundColor() const;
  // A colour outside the palette selects no cell (index -1) but is kept as the colour.
  void SetForegroundColor(TColor Color);
  void SetBackgroundColor(TColor Color);
  bool ForegroundEnabled() const { return FForegroundEnabled; }
  void SetForegroundEnabled(bool Enabled);
  // The palette index of the cell under a point, -1 outside the cells.
  int32_t IndexAt(const QPoint& Point) const;

  QSize sizeHint() const override;

  // Called after the user changed a colour.
  std::function<void()> OnChange;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;

 private:
  QRect CellRect(int32_t Index) const;

  int32_t FForegroundIndex = 0;
  int32_t FBackgroundIndex = 13;
  TColor FForeground = clBlack;
  TColor FBackground = clRed;
  bool FForegroundEnabled = true;
};

}  // namespace quorvel
