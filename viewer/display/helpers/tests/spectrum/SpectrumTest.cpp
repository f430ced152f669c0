// The FFT against a direct DFT in long double, the averaged periodogram against sums the test
// makes itself, and the chart values, texts and placing of the frequency analysis.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "viewer/display/helpers/spectrum/AveragedPSD.h"
#include "viewer/display/helpers/spectrum/PSDChart.h"
#include "viewer/display/helpers/spectrum/RealFFT.h"

namespace quorvel {
namespace {

// The direct DFT of bins 0 .. N/2, with a long double twiddle table indexed by k n mod N.
void DirectDFT(const std::vector<double>& X, std::vector<long double>& Re, std::vector<long double>& Im) {
  const size_t N = X.size();
  std::vector<long double> Cos(N);
  std::vector<long double> Sin(N);
  for (size_t J = 0; J < N; ++J) {
    // The table covers one turn, angles from 0 to just below 2 pi, so sine and cosine see no large
    // arguments and the reference stays more exact than the double results it judges.
    const long double Angle = 2.0L * std::numbers::pi_v<long double> * static_cast<long double>(J) / N;
    Cos[J] = std::cos(Angle);
    Sin[J] = std::sin(Angle);
  }
  // Real input makes the bins above N/2 mirror images of those below, so N/2 + 1 bins hold the
  // whole transform: 129 for N = 256.
  Re.assign(N / 2 + 1, 0.0L);
  Im.assign(N / 2 + 1, 0.0L);
  for (size_t K = 0; K <= N / 2; ++K)
    for (size_t I = 0; I < N; ++I) {
      // The twiddle factors repeat every N steps, so the index can be reduced exactly in integers.
      // With N = 256, K = 128 and I = 3 the product 384 becomes 128, an angle of pi.
      const size_t J = (K * I) % N;
      Re[K] += X[I] * Cos[J];
      // The minus sign fixes the convention of the forward transform, e^(-2 pi i k n / N). With a
      // plus, the imaginary parts would have the opposite sign from the FFT's.
      Im[K] -= X[I] * Sin[J];
    }
}

TEST(SpectrumTest, TheRealFFTIsTheDiscreteFourierTransform) {
  // A fixed seed gives the same samples on each run, so a failure can be repeated.
  std::mt19937 Random(62);
  std::uniform_real_distribution<double> Value(-100.0, 100.0);
  // The direct DFT costs about N * N / 2 steps, some 134 million for 16384, so larger sizes would
  // slow the test noticeably.
  for (int32_t N : {4, 8, 32, 256, 2048, 16384}) {
    SCOPED_TRACE(N);
    std::vector<double> X(static_cast<size_t>(N));
    for (double& V : X) V = Value(Random);
    TRealFFT FFT(N);
    std::vector<double> Re;
    std::vector<double> Im;
    FFT.Transform(X, Re, Im);
    std::vector<long double> TrueRe;
    std::vector<long double> TrueIm;
    DirectDFT(X, TrueRe, TrueIm);
    ASSERT_EQ(Re.size(), TrueRe.size());
    long double Largest = 0.0L;
    // The error limit is taken from the largest bin, not from each bin itself: rounding errors of
    // the strong bins spread into weak ones, where a relative limit per bin would fail without
    // cause.
    for (size_t K = 0; K < Re.size(); ++K) Largest = std::max(Largest, std::hypot(TrueRe[K], TrueIm[K]));
    for (size_t K = 0; K < Re.size(); ++K) {
      EXPECT_LE(std::fabs(Re[K] - TrueRe[K]), 1e-12L * Largest) << K;
      EXPECT_LE(std::fabs(Im[K] - TrueIm[K]), 1e-12L * Largest) << K;
    }
  }
}

TEST(SpectrumTest, SizesThatAreNoPowerOfTwoAreRefused) {
  // Zero needs a refusal of its own, because the common bit test N & (N - 1) gives 0 for it as for
  // a power of two. 257 lies just beside a valid size.
  for (int32_t N : {0, -4, 3, 100, 257}) {
    SCOPED_TRACE(N);
    try {
      TAveragedPSD PSD(N);
      ADD_FAILURE() << "accepted";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), "ANrSamples should be a power of 2");
    }
  }
}

// The periodogram as the Part's formula gives it, from the test's own DFT.
std::vector<double> OraclePSD(const std::vector<std::vector<double>>& Segments, double Blocks, bool RemoveMean) {
  const size_t N = Segments[0].size();
  std::vector<long double> Sum(N / 2 + 1, 0.0L);
  // Each segment is taken by value, because removing the mean rewrites it and the caller uses the
  // same segments for a second spectrum.
  for (std::vector<double> S : Segments) {
    if (RemoveMean) {
      long double Mean = 0.0L;
      for (double X : S) Mean += X;
      Mean /= N;
      for (double& X : S) X = static_cast<double>(X - Mean);
    }
    std::vector<long double> Re;
    std::vector<long double> Im;
    DirectDFT(S, Re, Im);
    for (size_t K = 0; K < Sum.size(); ++K) Sum[K] += Re[K] * Re[K] + Im[K] * Im[K];
  }
  // The scale turns squared magnitudes into power. For N = 256 and one block, a unit sine on a bin
  // has magnitude 128, and 16384 / (16384 * 2) gives its power, 1/2. Blocks is a fraction when the
  // last segment is partial.
  const long double D = 1.0L / ((N / 2.0L) * (N / 2.0L) * 2.0L * Blocks);
  std::vector<double> P(Sum.size());
  // Bin 0 has no mirror image, so it is halved: a constant c gives (N c)^2 / (N^2 / 2) = 2 c^2
  // and, halved, its power c^2. Bin N/2 is not halved.
  for (size_t K = 0; K < Sum.size(); ++K) P[K] = static_cast<double>(D * Sum[K] / (K == 0 ? 2.0L : 1.0L));
  return P;
}

TEST(SpectrumTest, APartialSegmentIsPaddedWithItsMeanAndCountsAsAFraction) {
  std::mt19937 Random(7);
  std::normal_distribution<double> Noise(3.0, 10.0);
  std::vector<double> X(1000);
  for (double& V : X) V = Noise(Random);
  for (bool RemoveMean : {true, false}) {
    SCOPED_TRACE(RemoveMean);
    TAveragedPSD PSD(256);
    PSD.SetRemoveMean(RemoveMean);
    // Pieces of uneven length, as the loader delivers them.
    PSD.AddSamples(std::vector<double>(X.begin(), X.begin() + 256));
    // This piece of 44 samples completes no segment. The 700 that follow must join it: 744 = 2 *
    // 256 + 232, which leaves three segments in all and 232 samples pending.
    PSD.AddSamples(std::vector<double>(X.begin() + 256, X.begin() + 300));
    PSD.AddSamples(std::vector<double>(X.begin() + 300, X.end()));
    EXPECT_EQ(PSD.SegmentCount(), 3);
    EXPECT_EQ(PSD.PendingCount(), 232);
    std::vector<std::vector<double>> Segments;
    for (std::ptrdiff_t S = 0; S < 3; ++S) Segments.emplace_back(X.begin() + S * 256, X.begin() + (S + 1) * 256);
    std::vector<double> Last(X.begin() + 768, X.end());
    double Mean = 0.0;
    for (double V : Last) Mean += V;
    // Only the 24 added places get the mean of the 232 real samples. That leaves the segment's
    // mean unchanged, so with the mean removed the padding becomes zero and adds no step.
    Last.resize(256, Mean / 232.0);
    // This must be computed before the padded segment is appended, since it stands for the three
    // whole segments alone.
    const std::vector<double> Full = OraclePSD(Segments, 3.0, RemoveMean);
    Segments.push_back(Last);
    // The padded segment weighs 232/256, so the sum is divided by 3.90625 blocks, not by 4.
    const std::vector<double> Partial = OraclePSD(Segments, 3.0 + 232.0 / 256.0, RemoveMean);
    const std::vector<double> Got = PSD.GetPSD(true);
    const std::vector<double> Again = PSD.GetPSD(true);
    // Asked for after two padded calls, the result without the partial segment also shows that
    // neither of them added to the stored sum.
    const std::vector<double> Whole = PSD.GetPSD(false);
    ASSERT_EQ(Got.size(), 129U);
    EXPECT_EQ(Got, Again);  // padding works on a copy
    for (size_t K = 0; K < Got.size(); ++K) {
      // The limit is relative for large bins and absolute for small ones, as bin 0 is almost zero
      // once the mean is removed.
      EXPECT_NEAR(Got[K], Partial[K], 1e-9 * (1.0 + Partial[K])) << K;
      EXPECT_NEAR(Whole[K], Full[K], 1e-9 * (1.0 + Full[K])) << K;
    }
  }
  TAveragedPSD Empty(256);
  // Without samples there are zero blocks to divide by; the result must still have its full
  // length, all zeros.
  EXPECT_EQ(Empty.GetPSD(true), std::vector<double>(129, 0.0));
}

TEST(SpectrumTest, ChartValuesFollowTheAnalysisTypeAndTheWeighting) {
  // A unit sine on bin 8 of N = 256 at 256 Hz: power 1/2 there, amplitude sqrt(1/2).
  TAveragedPSD PSD(256);
  std::vector<double> Sine(256);
  for (size_t I = 0; I < Sine.size(); ++I)
    Sine[I] = std::sin(2.0 * std::numbers::pi * 8.0 * static_cast<double>(I) / 256.0);
  PSD.AddSamples(Sine);
  const std::vector<double> Spectrum = PSD.GetPSD(true);
  EXPECT_NEAR(Spectrum[8], 0.5, 1e-12);

  // The values are amplitudes here, but Total stays the power, 0.5, and is not the sum of the
  // plotted values.
  TPSDChartValues ASD = ComputePSDChart(Spectrum, 256.0, TAnalysisType::ASD, 0);
  EXPECT_EQ(ASD.TitleExponent, 0);  // log10(0.707) rounds to 0
  EXPECT_NEAR(ASD.Values[8], std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(ASD.Total, 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(ASD.Frequencies[128], 128.0);

  // f^2: bin 0 cleared, bin k times (k fs / N)^2; then scaled by the title's power of ten.
  std::vector<double> Flat(129, 1.0);
  // log10(16384) is about 4.21 and rounds to 4, so bin 3 with its 9 is plotted as 0.0009 and bin
  // 128 as 1.6384.
  TPSDChartValues F2 = ComputePSDChart(Flat, 256.0, TAnalysisType::PSD, 2);
  EXPECT_EQ(F2.TitleExponent, 4);  // 128^2 = 16384
  EXPECT_EQ(F2.Values[0], 0.0);
  EXPECT_NEAR(F2.Values[3], 9.0 / 1e4, 1e-15);
  EXPECT_NEAR(F2.Values[128], 16384.0 / 1e4, 1e-12);

  // A constant with the mean removed: all zero, no exponent.
  TAveragedPSD Constant(256);
  Constant.AddSamples(std::vector<double>(256, 5.0));
  // The largest value is 0, which has no finite logarithm, so the exponent has to be set to 0
  // without taking one.
  TPSDChartValues Zero = ComputePSDChart(Constant.GetPSD(true), 256.0, TAnalysisType::PSD, 1);
  EXPECT_EQ(Zero.TitleExponent, 0);
  EXPECT_EQ(Zero.Values, std::vector<double>(129, 0.0));
}

TEST(SpectrumTest, TitlesTotalsAndTheCSVText) {
  // An exponent of 0 drops the power of ten. The unit is bracketed where it is squared, which
  // keeps a unit such as l/s unambiguous.
  EXPECT_EQ(BuildPSDTitle("EEG", "uV", 0, TAnalysisType::PSD, 1), "EEG ((uV)^2/Hz)/f");
  EXPECT_EQ(BuildPSDTitle("EEG", "uV", -3, TAnalysisType::ASD, 0), "EEG (10^-3 uV/Sqrt(Hz))");
  EXPECT_EQ(BuildPSDTitle("Flow", "l/s", 2, TAnalysisType::PSD, 2), "Flow (10^2 (l/s)^2/Hz)/f^2");
  TFormatSettings Comma = EnglishFormatSettings();
  Comma.DecimalSeparator = ',';
  EXPECT_EQ(FormatTotalPower(12.5, Comma), "Power = 12,5");
  EXPECT_EQ(FormatTotalPower(2.5e-7, EnglishFormatSettings()), "Power = 2.5E-007");

  std::vector<double> Spectrum(129, 0.0);
  Spectrum[1] = 0.5;
  Spectrum[2] = 1e-7;
  const std::string CSV = PSDToCSV("EEG C3", "uV", Spectrum, 256.0);
  std::vector<std::string> Lines;
  // Each line must end in CR LF, the last one too: text left over without a line end fails the
  // assertion instead of being dropped.
  for (size_t Start = 0; Start < CSV.size();) {
    const size_t End = CSV.find("\r\n", Start);
    ASSERT_NE(End, std::string::npos);
    Lines.push_back(CSV.substr(Start, End - Start));
    Start = End + 2;
  }
  // A name line, a header and 129 bins make 131 lines, so bin k stands in Lines[k + 2].
  ASSERT_EQ(Lines.size(), 131U);
  EXPECT_EQ(Lines[0], "EEG C3");
  EXPECT_EQ(Lines[1], "Frequency(Hz),Value((uV)^2/Hz)");
  EXPECT_EQ(Lines[2], "0,0");
  EXPECT_EQ(Lines[3], "1,0.5");
  // The CSV text writes a short exponent, 1E-7, where the total above has three digits, E-007.
  EXPECT_EQ(Lines[4], "2,1E-7");
  EXPECT_EQ(Lines[130], "128,0");
}

// In the notes below, A is the client area per panel, S the width wanted for a panel, C the
// columns and R the rows.
TEST(SpectrumTest, PanelsFillTheClientAreaRowByRow) {
  // 800 x 600, 3 panels: A = 160000, S = trunc(400 * 1.5) = 600, C = round(800/600) = 1, R = 3.
  EXPECT_EQ(LayoutPSDPanels(3, 800, 600),
            (std::vector<TPSDPanelRect>{{0, 0, 800, 200}, {0, 200, 800, 200}, {0, 400, 800, 200}}));
  // 2000 x 100, 4 panels: A = 50000, S = trunc(223.6 * 4) = 894, C = round(2.237) = 2, R = 2.
  EXPECT_EQ(
      LayoutPSDPanels(4, 2000, 100),
      (std::vector<TPSDPanelRect>{{0, 0, 1000, 50}, {1000, 0, 1000, 50}, {0, 50, 1000, 50}, {1000, 50, 1000, 50}}));
  // Three panels in two columns: the last row takes what remains of an odd height.
  EXPECT_EQ(LayoutPSDPanels(3, 2000, 101),
            (std::vector<TPSDPanelRect>{{0, 0, 1000, 51}, {1000, 0, 1000, 51}, {0, 51, 1000, 50}}));
  // With no panels the area per panel would be a division by zero, so the empty case has to return
  // first.
  EXPECT_TRUE(LayoutPSDPanels(0, 800, 600).empty());
  // A client area without height still gives one rectangle per panel. Both rows have height 0 and
  // so coincide.
  EXPECT_EQ(LayoutPSDPanels(2, 800, 0), (std::vector<TPSDPanelRect>{{0, 0, 800, 0}, {0, 0, 800, 0}}));
}

}  // namespace
}  // namespace quorvel
