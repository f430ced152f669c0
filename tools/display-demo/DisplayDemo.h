// The display demo: cards that each draw one kind of primitive on a draw panel, and the
// window that lays them out in a grid. Later display work adds its own card lists.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "viewer/display/panels/FGDrawPanel.h"

namespace quorvel::demo {

struct TDemoCard {
  std::string Title;
  // Draws the card on a cleared panel (its buffer is ready).
  std::function<void(TFGDrawPanel&)> Draw;
};

// One card per primitive of the draw panels.
std::vector<TDemoCard> PrimitiveCards();
// Traces through the sample-to-pixel engine: dense and sparse traces, a hypnogram with REM
// bars, annotation bars of every style.
std::vector<TDemoCard> TraceCards();

// A draw panel that draws its card whenever its buffer is cleared (after every resize).
class TCardPanel final : public TFGDrawPanel {
  Q_OBJECT

 public:
  TCardPanel(TDemoCard Card, QWidget* Parent);
  void Clear() override;
  const TDemoCard& Card() const { return FCard; }

 private:
  TDemoCard FCard;
};

// The cards in a grid of Columns columns, each under its title.
class TDisplayDemoWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit TDisplayDemoWindow(std::vector<TDemoCard> Cards, int Columns = 6, QWidget* Parent = nullptr);
  const std::vector<TCardPanel*>& Panels() const { return FPanels; }

 private:
  std::vector<TCardPanel*> FPanels;
};

}  // namespace quorvel::demo
