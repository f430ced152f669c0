// What a spectrum chart of the frequency analysis shows, apart from the chart itself: the values
// drawn (amplitude or power, weighted by f^n, scaled by a power of ten shown in the title), the
// title, the total power, the CSV export of the raw spectrum and the placing of the charts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Locale.h"

namespace quorvel {

// ASD: amplitude per square root of Hz; PSD: power per Hz.
enum class TAnalysisType { ASD = 0, PSD = 1 };

struct TPSDChartValues {
  std::vector<double> Frequencies;  // Hz, bin k at k * SampleFrequency / N
  std::vector<double> Values;       // divided by 10^TitleExponent
  int32_t TitleExponent = 0;
  double Total = 0.0;  // the sum of the raw spectrum
};

// Spectrum holds N/2 + 1 bins of a transform of size N = 2 * (size - 1).
TPSDChartValues ComputePSDChart(const std::vector<double>& Spectrum, double SampleFrequency, TAnalysisType Type,
                                int32_t Proportionality);

// "EEG (10^3 uV/Sqrt(Hz))/f", "Flow ((l/s)^2/Hz)/f^2": the turned title beside a chart.
std::string BuildPSDTitle(const std::string& Label, const std::string& Dimension, int32_t TitleExponent,
                          TAnalysisType Type, int32_t Proportionality);

// "Power = %g" of Total under FS.
std::string FormatTotalPower(double Total, const TFormatSettings& FS);

// The CSV text of a raw spectrum (CR LF line ends): the label, the header naming the dimension,
// and one "frequency,value" line per bin in the English number format.
std::string PSDToCSV(const std::string& Label, const std::string& Dimension, const std::vector<double>& Spectrum,
                     double SampleFrequency);

struct TPSDPanelRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  bool operator==(const TPSDPanelRect&) const = default;
};

// Count panels in a client area of Width x Height pixels: about square cells, wider than high,
// left to right then top to bottom; the last row takes the height that remains. No panels or an
// empty area give no rectangles or empty ones, never a division by zero.
std::vector<TPSDPanelRect> LayoutPSDPanels(int32_t Count, int32_t Width, int32_t Height);

}  // namespace quorvel
