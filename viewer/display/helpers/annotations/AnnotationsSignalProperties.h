// One annotation bar of a signal row (or, in the annotations window, one annotation
// filter): which annotation signal it shows, which of its annotations, and in which
// colours. Also the system's default colour palette and the default colours of new bars.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/Colors.h"

namespace quorvel {

class TCustomSettingsStorage;

struct TAnnotationsSignalProperties {
  // The annotation texts are written in the bars.
  bool ShowText = true;
  // Combination definition of the annotation signal ("0:(+3)").
  std::string Definition;
  // Annotation filter expression (empty: every annotation).
  std::string Filter;
  TColor BarColor = clRed;
  TColor TextColor = clBlack;
  // The row's source the bar came from; -1 for a bar added in the dialog.
  int32_t SourceId = -1;
  // Signal and filter may be changed and the bar removed (false for bars tied to the
  // row's own signal).
  bool Editable = true;
};

// The 20 colours of the system's default palette: black, maroon, green, olive, navy,
// purple, teal, silver, money green, sky blue, cream, medium grey, grey, red, lime, yellow,
// blue, fuchsia, aqua, white.
inline constexpr int32_t DefaultPaletteSize = 20;
extern const std::array<TColor, DefaultPaletteSize> DefaultColorPalette;

// The colours of a new bar when Count bars exist: n = Count mod 10 picks the settings
// "Annotations/DefBarColor<n>" and "Annotations/DefTextColor<n>" read through all layers of
// Settings (none: no settings) as colour identifiers ("clRed"); a missing setting or one that
// is no colour identifier gives the palette's entry for n.
void DefaultAnnotationBarColors(const TCustomSettingsStorage* Settings, int32_t Count, TColor& BarColor,
                                TColor& TextColor);

}  // namespace quorvel
