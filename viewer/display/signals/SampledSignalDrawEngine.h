// The sample-to-pixel engine on a draw panel: values become pixel rows (Offset - Value *
// Scale, or the EDF+ log-float code of the value when asked), and the engine's moves and
// lines become the panel's. The panel signals of sampled data draw through it.
//
// GUI thread only. The panel is not owned; without one the engine still keeps its records
// and draws nothing.
#pragma once

#include <cmath>
#include <cstdint>

#include "viewer/display/engine/CustomBresenhamMarvekTypeHypnogram.h"

namespace quorvel {

class TCustomDrawPanel;

class TSampledSignalDrawEngine : public TCustomBresenhamMarvekTypeHypnogram {
 public:
  explicit TSampledSignalDrawEngine(TCustomDrawPanel* Panel = nullptr) : FPanel(Panel) {}

  // Panel MoveTo(X, ValueToY(Value)), then the engine's last point.
  void MoveTo(int32_t X, double Value) override;
  // Width one-pixel lines from the panel's pen position, each shifted by one row: rows
  // y - Width div 2 .. of the line to (X, ValueToY(Value)); the pen ends at that point.
  void LineTo(int32_t X, int32_t Width, double Value) override;
  // The drawing rectangle becomes the panel's drawing area, its buffer (kept without a
  // panel), then the engine's BeginDraw.
  void BeginDraw(int32_t X1, int32_t X2, int32_t Count, bool EndToEnd, bool ClearBuffer) override;

  // The pixel row of Value: Offset - Value * Scale (Value first replaced by its log-float
  // code when so set), clamped by its sign to -2147483647 .. 2147483647 and rounded half away
  // from zero; NaN gives row 0. Computed in double: this runs four times per pixel column.
  int32_t ValueToY(double Value) const;

  TCustomDrawPanel* Panel() const { return FPanel; }
  void SetPanel(TCustomDrawPanel* Panel) { FPanel = Panel; }
  // Pixels per value unit.
  double Scale() const { return FScale; }
  void SetScale(double Value) { FScale = Value; }
  // The pixel row of value 0.
  double Offset() const { return FOffset; }
  void SetOffset(double Value) { FOffset = Value; }
  bool DrawLogFloatCode() const { return FDrawLogFloatCode; }
  void SetDrawLogFloatCode(bool Value) { FDrawLogFloatCode = Value; }
  double LogFloatYmin() const { return FLogFloatYmin; }
  void SetLogFloatYmin(double Value) { FLogFloatYmin = Value; }
  double LogFloatA() const { return FLogFloatA; }
  void SetLogFloatA(double Value) { FLogFloatA = Value; }

 private:
  // ValueToY, inline for the drawing calls (four per pixel column).
  int32_t Row(double Value) const {
    const double V = FDrawLogFloatCode ? LogFloatCode(Value) : Value;
    // In double: a product that overflows becomes an infinity of its own sign, larger than
    // the offset, so the sign of the result (which decides the clamp) is that of the exact
    // row.
    const double Y = FOffset - V * FScale;
    if (std::isnan(Y)) return 0;
    if (Y >= 2147483647.0) return 2147483647;
    if (Y <= -2147483647.0) return -2147483647;
    // Half away from zero, exactly: the part after the point decides.
    const int64_t Whole = static_cast<int64_t>(Y);
    const double Part = Y - static_cast<double>(Whole);
    return static_cast<int32_t>(Whole + (Part >= 0.5) - (Part <= -0.5));
  }
  double LogFloatCode(double Value) const;

  TCustomDrawPanel* FPanel;
  double FScale = 1.0;
  double FOffset = 0;
  bool FDrawLogFloatCode = false;
  double FLogFloatYmin = 0;
  double FLogFloatA = 0;
};

}  // namespace quorvel
