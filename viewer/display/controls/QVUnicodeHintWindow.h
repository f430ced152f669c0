// The application's hint window: hints of UTF-8 texts in a font that has their characters,
// and hints of coloured lines ("<FG=n;BG=m>" tags, see helpers/HintTags.h) with tab-aligned
// columns. It is the one hint window of the program: once installed, an application event
// filter shows every widget's tool tip (its Hint) in it, and hides it after the hint hide
// pause. Measuring goes through the program's text measurer, so tests fix the metrics.
#pragma once

#include <QPoint>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/gui/controls/HintWindow.h"
#include "foundation/gui/graphics/Graphics.h"

namespace quorvel {

// GUI thread only. Texts are UTF-8.
class TQVUnicodeHintWindow : public THintWindow {
  Q_OBJECT

 public:
  explicit TQVUnicodeHintWindow(QWidget* Parent = nullptr);

  // One entry: the width of "123456789012" in the window's font when it was made.
  const std::vector<uint32_t>& TabStops() const { return FTabStops; }
  // The font of hints that hold UTF-8 characters: the annotation font of the settings
  // ("Tahoma" without settings), in the size of the hint font, black.
  const TFont& UnicodeFont() const { return FUnicodeFont; }
  // The font Hint is measured and painted in.
  const TFont& FontFor(const std::string& Hint) const;

  // Without tags, the wrapped size of the text within MaxWidth plus 6 by 2 pixels; with
  // tags, the widest non-empty line plus 6 by all their heights plus 2.
  QRect CalcHintRect(int32_t MaxWidth, const std::string& Hint) const override;
  // The width of a line with its tabs moved to the next multiple of the tab stop.
  int32_t LineWidth(const TFont& Font, const std::string& Line) const;

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  std::vector<uint32_t> FTabStops;
  TFont FUnicodeFont;
};

// Makes TQVUnicodeHintWindow the application's hint window (idempotent); needs the
// application object.
void InstallUnicodeHintWindow();
// Removes the event filter and the window again (tests).
void UninstallUnicodeHintWindow();

// How long a hint shows, in milliseconds (2500 by default).
void SetHintHidePause(int32_t Ms);
int32_t HintHidePause();

// Shows Hint for the mouse at GlobalPos, placed below the cursor within the screen, until
// the hide pause ends; an empty hint only hides the window.
void ActivateApplicationHint(const QPoint& GlobalPos, const std::string& Hint);
// Hides the hint that shows, if any.
void CancelApplicationHint();
// The installed window (null before InstallUnicodeHintWindow).
TQVUnicodeHintWindow* ApplicationHintWindow();

}  // namespace quorvel
