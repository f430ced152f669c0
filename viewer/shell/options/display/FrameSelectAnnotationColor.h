// One default colour pair of annotations: the bar colour and the text colour, each chosen
// from the colour-name table, with a sample bar in both. A stored colour that has no name
// joins its box as an extra entry, so that it stays what it was until the user picks another.
#pragma once

#include <QWidget>

#include <functional>

#include "foundation/Colors.h"

class QComboBox;
class QLabel;

namespace quorvel {

class TFrameSelectAnnotationColor : public QWidget {
  Q_OBJECT

 public:
  explicit TFrameSelectAnnotationColor(QWidget* Parent = nullptr);

  TColor BarColor() const;
  void SetBarColor(TColor Color);
  TColor TextColor() const;
  void SetTextColor(TColor Color);
  // Fills both boxes with the colour-name table again, keeping their colours.
  void RefreshColorLists();

  // The handlers.
  void CBColorChange();
  void CBFontColorChange();
  void DoEditChanged();

  // Called after the user changed a colour; set by the page.
  std::function<void()> OnChange;

  QLabel* PnlExample;
  QComboBox* CBColor;
  QComboBox* CBFontColor;

 private:
  void UpdateExample();
  bool FLoading = false;
};

// Selects Color in a colour box filled from the table; a colour without an entry is added.
void SelectColor(QComboBox& Box, TColor Color);
// The colour of the box's selected entry; black without one.
TColor SelectedColor(const QComboBox& Box);
// Fills a box with the table's colours, each with a swatch.
void FillColorBox(QComboBox& Box);

}  // namespace quorvel
