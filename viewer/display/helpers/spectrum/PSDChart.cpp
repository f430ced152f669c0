// The values, texts and placing of the frequency analysis charts.
#include "viewer/display/helpers/spectrum/PSDChart.h"

#include <algorithm>
#include <cmath>

#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"

namespace quorvel {

// Works on a copy of Spectrum in a fixed order: total, square root for ASD, weighting by
// frequency, then scaling by a power of ten. Total is summed first, so it is the same for both
// types and every Proportionality.
TPSDChartValues ComputePSDChart(const std::vector<double>& Spectrum, double SampleFrequency, TAnalysisType Type,
                                int32_t Proportionality) {
  TPSDChartValues Result;
  std::vector<double> V = Spectrum;
  const size_t Bins = V.size();
  // Recovers the transform size from the bin count: 513 bins give N = 1024, so at 256 Hz bin 4
  // lies at 1 Hz.
  const double N = Bins >= 2 ? 2.0 * static_cast<double>(Bins - 1) : 1.0;
  for (double X : V) Result.Total += X;
  if (Type == TAnalysisType::ASD)
    for (double& X : V) X = std::sqrt(X);
  if (Proportionality > 0 && Bins > 0) {
    V[0] = 0.0;
    for (size_t K = 1; K < Bins; ++K)
      V[K] *= std::pow(static_cast<double>(K) * SampleFrequency / N, static_cast<double>(Proportionality));
  }
  double Max = 0.0;
  for (double X : V) Max = std::max(Max, X);
  // An all-zero or infinite maximum has no usable logarithm; the values then stay unscaled with
  // exponent 0.
  if (Max > 0.0 && std::isfinite(Max)) {
    // Rounds to the nearest power, not down: a maximum of 400 gives exponent 3 and is drawn as
    // 0.4, while 200 gives 2 and is drawn as 2.
    Result.TitleExponent = static_cast<int32_t>(RoundAwayFromZero(std::log10(static_cast<long double>(Max))));
    const double Scale = std::pow(10.0, static_cast<double>(Result.TitleExponent));
    for (double& X : V) X /= Scale;
  }
  Result.Values = std::move(V);
  Result.Frequencies.resize(Bins);
  for (size_t K = 0; K < Bins; ++K) Result.Frequencies[K] = static_cast<double>(K) * SampleFrequency / N;
  return Result;
}

std::string BuildPSDTitle(const std::string& Label, const std::string& Dimension, int32_t TitleExponent,
                          TAnalysisType Type, int32_t Proportionality) {
  std::string Title = Label + " (";
  if (TitleExponent != 0) Title += "10^" + std::to_string(TitleExponent) + " ";
  // Both endings also close the parenthesis opened after Label.
  Title += Type == TAnalysisType::ASD ? Dimension + "/Sqrt(Hz))" : "(" + Dimension + ")^2/Hz)";
  if (Proportionality == 1) {
    Title += "/f";
  } else if (Proportionality > 1) {
    Title += "/f^" + std::to_string(Proportionality);
  }
  return Title;
}

std::string FormatTotalPower(double Total, const TFormatSettings& FS) { return "Power = " + FormatFloatG(Total, FS); }

std::string PSDToCSV(const std::string& Label, const std::string& Dimension, const std::vector<double>& Spectrum,
                     double SampleFrequency) {
  // A fixed number format keeps the decimal separator distinct from the comma between fields,
  // whatever the user's locale.
  const TFormatSettings& English = EnglishFormatSettings();
  const size_t Bins = Spectrum.size();
  const double N = Bins >= 2 ? 2.0 * static_cast<double>(Bins - 1) : 1.0;
  std::string Text = Label + "\r\nFrequency(Hz),Value((" + Dimension + ")^2/Hz)\r\n";
  for (size_t K = 0; K < Bins; ++K)
    Text += FloatToStr(static_cast<double>(K) * SampleFrequency / N, English) + "," + FloatToStr(Spectrum[K], English) +
            "\r\n";
  return Text;
}

// Estimates a cell width from the area per panel, then derives whole columns and rows from it.
// Four panels in 800 x 600 have 120000 pixels each; the aspect is raised to 1.5, Side becomes 519,
// and 800 / 519 rounds to 2 columns, hence 2 rows of 400 x 300 cells.
std::vector<TPSDPanelRect> LayoutPSDPanels(int32_t Count, int32_t Width, int32_t Height) {
  std::vector<TPSDPanelRect> Result;
  if (Count <= 0) return Result;
  const double W = std::max(Width, 0);
  const double H = std::max(Height, 0);
  const double Area = W * H / Count;
  const double Aspect = H > 0 ? std::max(std::min(W / H, 4.0), 1.5) : 1.5;
  const double Side = std::max(std::trunc(std::sqrt(Area) * Aspect), 1.0);
  // An empty area has no shape to follow: one column.
  const int32_t Columns = Area > 0 ? std::max(static_cast<int32_t>(RoundAwayFromZero(W / Side)), 1) : 1;
  // Rounds up, so 5 panels in 2 columns take 3 rows.
  const int32_t Rows = (Count + Columns - 1) / Columns;
  const double RowHeight = H / Rows;
  const double ColumnWidth = W / Columns;
  for (int32_t I = 0; I < Count; ++I) {
    const int32_t Row = I / Columns;
    const double X = (I % Columns) * ColumnWidth;
    const double Y = Row * RowHeight;
    TPSDPanelRect Rect;
    Rect.Left = static_cast<int32_t>(RoundAwayFromZero(X));
    Rect.Top = static_cast<int32_t>(RoundAwayFromZero(Y));
    // Measures from the rounded Left to the exact right edge, so neighbours meet without gaps: 100
    // pixels in 3 columns give widths 33, 34 and 33.
    Rect.Width = static_cast<int32_t>(RoundAwayFromZero(X + ColumnWidth - Rect.Left));
    Rect.Height = Row == Rows - 1 ? std::max(Height - Rect.Top, 0)
                                  : static_cast<int32_t>(RoundAwayFromZero(Y + RowHeight - Rect.Top));
    Result.push_back(Rect);
  }
  return Result;
}

}  // namespace quorvel
