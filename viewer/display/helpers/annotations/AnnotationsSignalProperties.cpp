// The default palette and the default colours of new annotation bars.
#include "viewer/display/helpers/annotations/AnnotationsSignalProperties.h"

#include "foundation/settings/SettingsStorage.h"

namespace quorvel {

// The two tables below refer to these colours by position, so a change of order changes the
// default bar colours too.
const std::array<TColor, DefaultPaletteSize> DefaultColorPalette = {
    clBlack, clMaroon,  clGreen, clOlive, clNavy, clPurple, clTeal, clSilver,  clMoneyGreen, clSkyBlue,
    clCream, clMedGray, clGray,  clRed,   clLime, clYellow, clBlue, clFuchsia, clAqua,       clWhite};

namespace {

// Palette entries of the bar and text colours of bar n (n = 0 .. 9).
constexpr int32_t BarPaletteEntries[10] = {13, 14, 15, 16, 17, 6, 5, 3, 2, 1};
// Read together with the bar entries: n = 3 gives entry 16 for the bar and 19 for the text, white
// on blue.
constexpr int32_t TextPaletteEntries[10] = {0, 0, 0, 19, 0, 19, 19, 19, 19, 19};

TColor SettingColor(const TCustomSettingsStorage* Settings, const std::string& Key, int32_t PaletteEntry) {
  std::string Value;
  TColor Color = clBlack;
  // All three conditions must hold; otherwise Color is ignored, whatever IdentToColor left in it.
  if (Settings && Settings->ReadString(Key, Value, slAll) && IdentToColor(Value, Color)) return Color;
  return DefaultColorPalette[static_cast<size_t>(PaletteEntry)];
}

}  // namespace

void DefaultAnnotationBarColors(const TCustomSettingsStorage* Settings, int32_t Count, TColor& BarColor,
                                TColor& TextColor) {
  // Keeps N within 0 to 9 for a negative Count too, as % keeps the sign: 13 gives 3, and -3 gives
  // 7.
  const int32_t N = ((Count % 10) + 10) % 10;
  BarColor = SettingColor(Settings, "Annotations/DefBarColor" + std::to_string(N), BarPaletteEntries[N]);
  TextColor = SettingColor(Settings, "Annotations/DefTextColor" + std::to_string(N), TextPaletteEntries[N]);
}

}  // namespace quorvel
