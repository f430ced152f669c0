// Helpers of the display tests: fixed text metrics, a draw panel on a host widget, and
// pixel sets of a panel's buffer.
#pragma once

#include <QWidget>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include "viewer/display/panels/FGDrawPanel.h"
#include "foundation/gui/graphics/Canvas.h"
#include "foundation/gui/graphics/ColorConversion.h"

namespace quorvel::test {

// Every byte is 7 pixels wide, every line 13 pixels high with its base line at 10.
class TFixedMeasurer final : public ITextMeasurer {
 public:
  TSize TextExtent(const TFont&, std::string_view Text) override { return {static_cast<int32_t>(7 * Text.size()), 13}; }
  int32_t Ascent(const TFont&) override { return 10; }
};

// Installs fixed metrics for a scope.
class TFixedMetrics {
 public:
  TFixedMetrics() { SetTextMeasurer(&FMeasurer); }
  ~TFixedMetrics() { SetTextMeasurer(nullptr); }

 private:
  TFixedMeasurer FMeasurer;
};

// The kit's 0xRRGGBB of a design colour.
inline uint32_t Rgb(TColor Color) { return ToQRgb(Color) & 0xFFFFFFu; }

// A panel of W x H on a host widget, white, with a black 1-pixel solid pen and a white
// solid brush.
template <class TPanel = TFGDrawPanel>
struct THostedPanel {
  std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
  TPanel* Panel;
  explicit THostedPanel(int32_t W = 60, int32_t H = 40) : Panel(new TPanel(Host.get())) {
    Host->resize(400, 300);
    Panel->SetColor(clWhite);
    Panel->SetBounds(0, 0, W, H);
  }
  TPanel* operator->() const { return Panel; }
  TPanel& operator*() const { return *Panel; }
  uint32_t At(int32_t X, int32_t Y) const { return Panel->Buffer().Pixel(X, Y); }
};

using TPixel = std::pair<int32_t, int32_t>;
using TPixelSet = std::set<TPixel>;

// The buffer's pixels whose colour is not Background (0xRRGGBB).
inline TPixelSet Ink(const TFGDrawPanel& Panel, uint32_t Background = 0xFFFFFF) {
  TPixelSet S;
  const auto& B = Panel.Buffer();
  for (int32_t Y = 0; Y < B.Height(); ++Y)
    for (int32_t X = 0; X < B.Width(); ++X)
      if (B.Pixel(X, Y) != Background) S.insert({X, Y});
  return S;
}

struct TBox {
  int32_t X0 = INT32_MAX, X1 = INT32_MIN, Y0 = INT32_MAX, Y1 = INT32_MIN;
};

inline TBox BoxOf(const TPixelSet& S) {
  TBox B;
  for (const auto& [X, Y] : S) {
    B.X0 = std::min(B.X0, X), B.X1 = std::max(B.X1, X);
    B.Y0 = std::min(B.Y0, Y), B.Y1 = std::max(B.Y1, Y);
  }
  return B;
}

}  // namespace quorvel::test
