// The layout's items on a buffered annotation signal.

#include "viewer/display/rows/AnnotationItemSink.h"

#include <algorithm>

namespace quorvel {

int32_t TAnnotationItemSink::TextWidth(const std::string& Text) {
  if (Text.empty()) return 0;
  TSize Size{-1, -1};
  FSignal.TextExtentInFont(Text, Size);
  return std::max(Size.cx, 0);
}

void TAnnotationItemSink::AddBandItem(int32_t X, int32_t Top, int32_t Bottom, int32_t LastX, const void* Annotation,
                                      const std::string& Text, bool Selected) {
  FSignal.DrawRowBarFor(X, Top, LastX, Bottom, Text, Annotation, BarStyleAlone, Selected);
}

void TAnnotationItemSink::AddBarItem(int32_t X0, int32_t X1, bool Selected, uint8_t Style, const void* Annotation,
                                     const std::string& Text) {
  FSignal.DrawBandFor(X0, X1, Text, Annotation, Style, Selected);
}

void TAnnotationItemSink::AddVerticalItem(int32_t X, bool Vertical, bool /*Truncated*/, const void* Annotation,
                                          const std::string& Text, TColor Colour, long double Duration, bool Selected) {
  // The layout has already cut a truncated text; the bar stands up from the offset row.
  FSignal.DrawValueBarInColorFor(X, Vertical, static_cast<double>(Duration), Colour, Text, Annotation, BarStyleAlone,
                                 Selected);
}

}  // namespace quorvel
