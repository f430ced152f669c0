// The annotation panel signal of a row source as the annotation layout sees it: geometry,
// colour and text widths from the signal, and the layout's items drawn and kept as the
// signal's buffered bars (band items as row bars, bar items as bands, vertical items as
// value bars of the annotation's duration in their colour).
#pragma once

#include "viewer/display/helpers/rows/RowAnnotationLayout.h"
#include "viewer/display/signals/CustomBufferedAnnotationSignal.h"

namespace quorvel {

// Refers to the signal; the signal outlives the sink.
class TAnnotationItemSink final : public IAnnotationItemSink {
 public:
  explicit TAnnotationItemSink(TCustomBufferedAnnotationSignal& Signal) : FSignal(Signal) {}

  double Offset() const override { return FSignal.Offset(); }
  double Scale() const override { return FSignal.Scale(); }
  TColor Color() const override { return FSignal.Color(); }
  bool ShowText() const override { return FSignal.ShowText(); }
  // 0 without a panel.
  int32_t TextWidth(const std::string& Text) override;
  void AddBandItem(int32_t X, int32_t Top, int32_t Bottom, int32_t LastX, const void* Annotation,
                   const std::string& Text, bool Selected) override;
  void AddBarItem(int32_t X0, int32_t X1, bool Selected, uint8_t Style, const void* Annotation,
                  const std::string& Text) override;
  void AddVerticalItem(int32_t X, bool Vertical, bool Truncated, const void* Annotation, const std::string& Text,
                       TColor Colour, long double Duration, bool Selected) override;

  TCustomBufferedAnnotationSignal& Signal() const { return FSignal; }

 private:
  TCustomBufferedAnnotationSignal& FSignal;
};

}  // namespace quorvel
