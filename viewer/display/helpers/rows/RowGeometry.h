// The arithmetic of the screen's signal rows, free of windows: where a panel signal draws
// inside its row (its offset and scale, so that value v lies on pixel row Offset - v *
// Scale), how a row's range is fitted to the data drawn, and how the bars of a row's
// annotation sources are numbered. The row classes of the display apply these to their
// calibrations and panel signals.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

// The mapping of a panel signal.
struct TSignalGeometry {
  double Offset = 0;
  double Scale = 1;
  // Sampled rows on a logarithmic scale draw EDF+ log-float codes of their values.
  bool DrawLogFloatCode = false;
  double LogFloatA = 0;
  double LogFloatYmin = 0;
};

// The log-float constant of logarithmic rows.
inline constexpr double RowLogFloatA = 0.0005;

// Annotation orientations of a row.
inline constexpr uint8_t AnnotationBand = 0;      // one band for all annotation sources
inline constexpr uint8_t AnnotationBars = 1;      // one bar per annotation source
inline constexpr uint8_t AnnotationVertical = 2;  // vertical bars whose height shows the duration

// What an annotation panel signal's place depends on.
struct TAnnotationRowInput {
  int32_t Top = 0;     // the row's top pixel
  int32_t Height = 0;  // the row's height
  uint8_t Orientation = AnnotationBars;
  int32_t OffsetPercentage = 50;
  int32_t HeightPercentage = 0;
  // Orientation 1: the row's annotation sources and this source's bar.
  int32_t AnnotationSources = 0;
  int32_t BarIndex = -1;
  // Orientation 2: the seconds the row's height stands for.
  long double MaxDuration = 0;
};

// The place of an annotation panel signal in its row. False, with Geometry unchanged, when
// the row has no height, an orientation-1 row has no annotation source, the orientation is
// unknown or the numbers are not finite (a zero duration of orientation 2).
bool AnnotationSignalGeometry(const TAnnotationRowInput& Row, TSignalGeometry& Geometry);
// The HeightPercentage that makes an annotation bar as high as a line of text:
// RoundAwayFromZero(TextHeight / Height * 100); 0 for a row without height.
int32_t SeedHeightPercentage(int32_t TextHeight, int32_t Height);

// What a sampled panel signal's place depends on.
struct TSampleRowInput {
  int32_t Top = 0;
  int32_t Height = 0;
  double Maximum = 0;
  double Minimum = 0;
  bool LogScale = false;
  // Physical values are drawn two pixels higher and scaled by Factor.
  bool Physical = false;
  double Factor = 1;
};

// The place of a sampled panel signal. False, with Geometry unchanged, when the range is
// empty, the row has no height, the log codes of both ends are equal or a number is not
// finite.
bool SampleSignalGeometry(const TSampleRowInput& Row, TSignalGeometry& Geometry);
// The factor between a source's unit and its row's unit: the ratio of their SI prefixes
// when both have the same base unit (uV in a mV row: 0.001), else 1.
double DimensionFactor(const std::string& SourceDimension, const std::string& RowDimension);

// A flat range made visible: Max == Min becomes Min / 10 .. Max * 10 on a logarithmic
// scale, Min - 1 .. Max + 1 otherwise.
void WidenFlatRange(bool LogScale, double& Minimum, double& Maximum);

// The range of a row fitted to its sources. Drawn data count over ranges that only come
// from a signal's definition: the first drawn range replaces whatever was joined before,
// later ones widen it; definition ranges join only while no drawn range was met.
class TRangeFit {
 public:
  void AddDrawn(double Minimum, double Maximum);
  void AddDefinition(double Minimum, double Maximum);
  bool Found() const { return FFound; }
  double Minimum() const { return FMinimum; }
  double Maximum() const { return FMaximum; }

 private:
  void Join(double Minimum, double Maximum);
  bool FFound = false;
  bool FDrawn = false;
  double FMinimum = 0;
  double FMaximum = 0;
};

// The calibration range for a fitted Minimum .. Maximum: exchanged when the calibration is
// inverted (its maximum below its minimum) so that it stays inverted; digital rows get
// Ceil(Maximum) and Floor(Minimum) within +-2147483647. False, with the results
// unchanged, when a value is not finite.
bool FittedCalibrationRange(double Minimum, double Maximum, bool Inverted, bool Physical, double& NewMaximum,
                            double& NewMinimum);

// Bar numbering of a row's sources: the bar indices in use are made 0 .. n-1 without gaps
// in their order (equal indices stay equal), then every annotation source without a bar
// (-1) gets the next free index in source order.
void RenumberBars(std::vector<int32_t>& BarIndices, const std::vector<bool>& IsAnnotationSource);

// Shares Total pixels among rows in proportion to Weights (each above 0), every row getting
// at least its entry of Needs (0: none), such as the height at which it keeps its label: a
// row whose share falls below its need is held at it and the others share what is left,
// until none falls below. Shares are rounded half away from zero along their running total,
// the last row not held taking the rest, so that the heights add up to Total. False, with
// Heights unchanged, when there are no rows or the needs add up to more than Total.
bool ShareRowHeights(int64_t Total, const std::vector<long double>& Weights, const std::vector<int64_t>& Needs,
                     std::vector<int64_t>& Heights);

// The value and pixel row that a point of a sampled row snaps to, from the two values
// drawn in its column (First, Second; NaN when none). Row starts as Y; Value is set only
// when there is a value to snap to. RowOfValue turns a value into its pixel row.
void SnapToDrawnValues(int32_t Y, double First, double Second, const std::function<int32_t(double)>& RowOfValue,
                       long double& Value, int32_t& Row);

}  // namespace quorvel
