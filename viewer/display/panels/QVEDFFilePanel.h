// The signal page of an EDF time window. Its data are always drawn by the screen's loader;
// until the loader has drawn a page, the page stays empty instead of showing the base's
// placeholder text.
#pragma once

#include "viewer/display/panels/QVCustomFilePanel.h"

namespace quorvel {

class TQVEDFFilePanel : public TQVCustomFilePanel {
  Q_OBJECT

 public:
  using TQVCustomFilePanel::TQVCustomFilePanel;

  // Draws nothing; only notes that the page was not drawn.
  void DrawPlaceholder(const IHPDateTime& DataStart, const IHPDateTime& DataEnd) override;
};

}  // namespace quorvel
