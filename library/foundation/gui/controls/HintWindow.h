// The window that shows a hint: a small borderless window in the hint colour with the
// text wrapped to a maximum width. Windows with their own look derive from it.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

#include "foundation/Colors.h"
#include "foundation/gui/graphics/Graphics.h"

namespace quorvel {

// GUI thread only. Texts are UTF-8.
class THintWindow : public QWidget {
  Q_OBJECT

 public:
  explicit THintWindow(QWidget* Parent = nullptr);

  void SetColor(TColor Color);
  TColor Color() const { return FColor; }
  void SetHintFont(const TFont& Font);
  const TFont& HintFont() const { return FFont; }
  const std::string& Text() const { return FText; }

  // The rectangle (at 0, 0) that Text needs when wrapped at MaxWidth pixels.
  virtual QRect CalcHintRect(int32_t MaxWidth, const std::string& Text) const;
  // Shows the window at Rect (screen coordinates) with Text.
  virtual void ActivateHint(const QRect& Rect, const std::string& Text);
  // Changes the text of a window that shows.
  void SetText(const std::string& Text);

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  TColor FColor = clInfoBk;
  TFont FFont;
  std::string FText;
};

}  // namespace quorvel
