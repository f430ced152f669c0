// The panel signal of annotations: bars with texts. A value bar stands on the offset row
// (up or down, its height the value times the scale), a row bar spans rows given relative
// to the offset row, a band is the strip of Scale pixels above the offset row. Five styles:
// 0 a filled bar with its text inside, 1 a filled bar without text, 2 a filled bar with its
// text above, 3 a bracket (top and bottom lines, a start mark three columns wide and an end
// line), 4 the bracket without the end line (an annotation another one outlasts).
//
// GUI thread only. The signal owns its font; the panel is not owned. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/Geometry.h"
#include "foundation/gui/graphics/Graphics.h"
#include "viewer/display/panels/CustomPanelSignal.h"

namespace quorvel {

// The colour argument that stands for the signal's normal colour.
inline constexpr TColor clSignalColor = 0xFFFFFFFF;

class TCustomAnnotationSignal : public TCustomPanelSignal {
 public:
  // Normal colour red; the font a copy of the panel's when there is a panel.
  explicit TCustomAnnotationSignal(TCustomDrawPanel* Panel);

  // An unbuffered signal keeps nothing.
  bool IsEmpty() const override { return true; }
  // Also copies the normal colour, opacity, font, minimum bar height and show-text flag.
  std::unique_ptr<TCustomPanelSignal> Clone() const override;

  // The drawing operations, in the design's slot order. X are pixel columns, Y pixel rows;
  // Colour clSignalColor is the normal colour; Selected adds the selection frame.

  // A value bar at column X, at least the minimum bar height high, its far end kept within
  // the drawing area's rows.
  virtual void DrawValueBarEx(int32_t X, bool Up, double Value, const std::string& Text, uint8_t Style, TColor Colour,
                              bool Selected);
  // A value bar from row Y, style 0.
  virtual void DrawValueBarFrom(int32_t X, int32_t Y, double Value, bool Up, const std::string& Text, TColor Colour,
                                bool Selected);
  // The bar primitive: the inclusive box X1..X2, Y1..Y2 cut to the drawing area's columns,
  // in Colour with the signal's opacity, its text placed by TextVAlign (0 top on Y1,
  // 1 centred, 2 bottom on the bar's bottom) and by where the bar was cut.
  virtual void DrawBar(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, const std::string& Text, TColor Colour,
                       int32_t TextVAlign, uint8_t Style, bool Selected);
  // The band of Scale pixels above the offset row.
  virtual void DrawBandEx(int32_t X1, int32_t X2, const std::string& Text, uint8_t Style, TColor Colour, bool Selected);
  // The panel's TextOutEx in the signal's font.
  virtual void DrawBarText(int32_t X, int32_t Y, const std::string& Text, int32_t HAlign, int32_t VAlign);
  virtual TColor GetPanelColor();
  virtual TColor GetColor();
  // DrawValueBar with the normal colour set to Colour for the call.
  virtual void DrawValueBarInColor(int32_t X, bool Up, double Value, TColor Colour, const std::string& Text,
                                   uint8_t Style, bool Selected);
  virtual void DrawValueBar(int32_t X, bool Up, double Value, const std::string& Text, uint8_t Style, bool Selected);
  // Top and Bottom are pixels above the offset row.
  virtual void DrawRowBar(int32_t X1, int32_t Top, int32_t X2, int32_t Bottom, const std::string& Text, uint8_t Style,
                          bool Selected);
  virtual void DrawBand(int32_t X1, int32_t X2, const std::string& Text, uint8_t Style, bool Selected);
  // DrawBand with the normal colour set to Colour for the call.
  virtual void DrawBandInColor(int32_t X1, int32_t X2, const std::string& Text, TColor Colour, uint8_t Style,
                               bool Selected);

  // The size of Text in the signal's font; (-1, -1) without a panel.
  void TextExtentInFont(const std::string& Text, TSize& Size);
  // Value * Scale rounded half away from zero (0 for NaN, clamped to 32 bits).
  int32_t ValueToHeight(double Value) const;

  uint8_t Opacity() const { return FOpacity; }
  void SetOpacity(uint8_t Value) { FOpacity = Value; }
  TFont& Font() { return FFont; }
  const TFont& Font() const { return FFont; }
  int32_t MinBarHeight() const { return FMinBarHeight; }
  void SetMinBarHeight(int32_t Value) { FMinBarHeight = Value; }
  TColor FrameColor() const { return FFrameColor; }
  void SetFrameColor(TColor Value) { FFrameColor = Value; }
  bool ShowText() const { return FShowText; }
  void SetShowText(bool Value) { FShowText = Value; }

 protected:
  std::unique_ptr<TCustomPanelSignal> NewOfSameClass(TCustomDrawPanel* Panel) const override {
    return std::make_unique<TCustomAnnotationSignal>(Panel);
  }
  // A row of the screen from an extended value: clamped to -2147483647 .. 2147483647 and
  // rounded half away from zero; NaN gives 0.
  static int32_t Row(long double Value);
  // Sets the normal colour for the life of the object and puts the old one back.
  class TColorScope {
   public:
    TColorScope(TCustomAnnotationSignal& Signal, TColor Colour) : FSignal(Signal), FSaved(Signal.Color()) {
      Signal.SetColor(Colour);
    }
    ~TColorScope() { FSignal.SetColor(FSaved); }
    TColorScope(const TColorScope&) = delete;
    TColorScope& operator=(const TColorScope&) = delete;

   private:
    TCustomAnnotationSignal& FSignal;
    TColor FSaved;
  };

 private:
  uint8_t FOpacity = 255;
  TFont FFont;
  int32_t FMinBarHeight = 2;
  TColor FFrameColor = clBlack;
  bool FShowText = true;
};

}  // namespace quorvel
