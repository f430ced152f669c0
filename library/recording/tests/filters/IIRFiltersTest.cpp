// The recursive filters against independent oracles: coefficients, impulse,
// step and sine responses, the steady-state start, the output-section switch
// and the half-order smoothers' rate search.
//
// The oracle of each filter is its transfer function computed in the test
// with complex long doubles from the filter's analog prototype, not from the
// coefficient formulas: the bilinear designs map an analog H(s) to H(z) with
// s = (2/T)(1 - z^-1)/(1 + z^-1), so on the unit circle H(z) equals H(s) at
// s = j (2/T) tan(pi f T). The prototypes are the textbook ones (first order
// low- and high-pass, resonator bw s / (s^2 + bw s + w0^2), products of
// sections); frequencies marked prewarped use w' = (2/T) tan(pi f T), the
// others 2 pi f. The FIR designs (DUE family, derivative) and the notch are
// given directly in z: the notch by its zeros e^(+-j w0) and poles r e^(+-j w0)
// with r from the chord |e^(j w0) - e^(j w1)|.
#include "recording/filters/IIRFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>

#include "filters/FilterTestSupport.h"

using namespace quorvel;
using quorvel::testhelpers::MakeFilter;
using quorvel::testhelpers::RunFilter;

namespace {

using TComplex = std::complex<long double>;
constexpr long double kPi = std::numbers::pi_v<long double>;

struct TOracleContext {
  long double Fs;
  long double F;
  long double T() const { return 1 / Fs; }
  // The bilinear s on the unit circle at frequency F.
  TComplex S() const { return TComplex(0, 2 * Fs * tanl(kPi * F / Fs)); }
  TComplex ZInv() const { return std::exp(TComplex(0, -2 * kPi * F / Fs)); }
  long double Prewarped(long double Fc) const { return 2 * Fs * tanl(kPi * Fc / Fs); }
  static long double Angular(long double Fc) { return 2 * kPi * Fc; }
};

using TOracle = std::function<TComplex(const TOracleContext&)>;

struct TIIRCase {
  const char* Text;
  double Fs;
  size_t NB, NA;
  TOracle Oracle;
  std::vector<double> Frequencies;
};

const std::vector<TIIRCase>& Cases() {
  using C = TOracleContext;
  static const std::vector<TIIRCase> List{
      {"LP(2/5)", 256, 1, 1, [](const C& X) { return 2.0L / (1.0L + X.S() / X.Prewarped(5)); }, {0.5, 5, 60}},
      {"HP(1.5/2)", 256, 1, 1, [](const C& X) { return 1.5L * X.S() / (X.S() + C::Angular(2)); }, {0.2, 2, 60}},
      {"NOTCH(1/50/2)",
       256,
       2,
       2,
       [](const C& X) {
         const long double W0 = 2 * kPi * 50 / X.Fs, W1 = 2 * kPi * (50 - 1) / X.Fs;
         const TComplex P = std::polar(1.0L, W0);
         const long double R = 1 - std::abs(P - std::polar(1.0L, W1)) * sqrtl(expl(2) - 1);
         const TComplex Z = X.ZInv();
         return (1.0L - P * Z) * (1.0L - std::conj(P) * Z) / ((1.0L - R * P * Z) * (1.0L - R * std::conj(P) * Z));
       },
       {30, 49, 50, 100}},
      {"BP(1/0.5/30)",
       256,
       2,
       2,
       [](const C& X) {
         const long double Wh = C::Angular(0.5), Wl = C::Angular(30);
         return Wl * X.S() / ((X.S() + Wh) * (X.S() + Wl));
       },
       {0.05, 4, 120}},
      {"DUE(1.5/2)",
       256,
       1,
       0,
       [](const C& X) {
         const long double Tau = 1 / X.Prewarped(2);
         return 1.5L * (X.T() / 2) * (1.0L + X.ZInv()) * (1.0L + Tau * X.S());
       },
       {0.5, 2, 40}},
      {"DUE1987(1/2)",
       256,
       1,
       0,
       [](const C& X) {
         const long double Tau = 1 / X.Prewarped(2);
         return Tau * (1.0L - X.ZInv()) + X.T() * X.ZInv();
       },
       {0.5, 2, 40}},
      {"DUE2007(1/2)",
       256,
       1,
       0,
       [](const C& X) {
         const long double Tau = 1 / X.Prewarped(2);
         return Tau * (1.0L - X.ZInv()) + X.T();
       },
       {0.5, 2, 40}},
      {"SE(1/8/10/3)",
       256,
       2,
       2,
       [](const C& X) {
         const long double Bw = C::Angular(3), W0 = X.Prewarped(10), Wc = X.Prewarped(8);
         const TComplex S = X.S();
         return Bw * S * (1.0L + S / Wc) / (S * S + Bw * S + W0 * W0);
       },
       {1, 10, 60}},
      {"G(2/10/2)",
       256,
       2,
       2,
       [](const C& X) {
         const long double Bw = C::Angular(2), W0 = X.Prewarped(10);
         const TComplex S = X.S();
         return 2.0L * Bw * S / (S * S + Bw * S + W0 * W0);
       },
       {1, 10, 60}},
      {"1-G(0.5/10/2)",
       256,
       2,
       2,
       [](const C& X) {
         const long double Bw = C::Angular(2), W0 = X.Prewarped(10);
         const TComplex S = X.S();
         return 1.0L - 0.5L * Bw * S / (S * S + Bw * S + W0 * W0);
       },
       {1, 10, 60}},
      {"BP12(1/1/20)",
       256,
       3,
       3,
       [](const C& X) {
         const long double Wh = C::Angular(1), Wl = C::Angular(20);
         const TComplex S = X.S();
         return Wl * Wl * S / ((S + Wh) * (S + Wl) * (S + Wl));
       },
       {0.1, 4, 20, 100}},
      {"DCATT(1/0.25/1)",
       256,
       1,
       1,
       [](const C& X) {
         const long double W = X.Prewarped(1);
         return (X.S() + W) / (X.S() + W / 0.25L);
       },
       {0.01, 1, 50}},
      {"1/DCATT(2/0.25/1)",
       256,
       1,
       1,
       [](const C& X) {
         const long double W = X.Prewarped(1);
         return 2.0L * (X.S() + W / 0.25L) / (X.S() + W);
       },
       {0.01, 1, 50}},
      {"DERIVATIVE(3)", 100, 1, 0, [](const C& X) { return 3.0L * X.Fs * (1.0L - X.ZInv()); }, {0.5, 10, 40}},
  };
  return List;
}

// H(f) of the filter's coefficients: OutputScale B(z) / (1 - sum A[i] z^-i).
TComplex CoefficientResponse(const TCustomIIRFilter& F, long double Fs, long double Freq) {
  const TComplex ZInv = std::exp(TComplex(0, -2 * kPi * Freq / Fs));
  TComplex Num = 0, Den = 1, Power = 1;
  for (size_t I = 0; I < std::max(F.A().size(), F.B().size()); ++I) {
    if (I < F.B().size()) Num += F.B()[I] * Power;
    if (I >= 1 && I < F.A().size()) Den -= F.A()[I] * Power;
    Power *= ZInv;
  }
  return F.OutputScale() * Num / Den;
}

// The largest oracle magnitude over the case's frequencies and DC: the scale of the tolerances.
long double Scale(const TIIRCase& C) {
  long double M = std::abs(C.Oracle({C.Fs, 0}));
  for (double F : C.Frequencies) M = std::max(M, std::abs(C.Oracle({C.Fs, F})));
  return std::max(M, 1e-3L);
}

// The complex amplitude of a sine of frequency Freq in the tail of Y (least squares on sin and cos).
TComplex SineResponse(const std::vector<double>& Y, size_t From, double Fs, double Freq) {
  long double Ss = 0, Sc = 0, Cc = 0, Ys = 0, Yc = 0;
  for (size_t N = From; N < Y.size(); ++N) {
    const long double Phase = 2 * kPi * Freq * static_cast<long double>(N) / Fs;
    const long double S = sinl(Phase), C = cosl(Phase);
    Ss += S * S;
    Sc += S * C;
    Cc += C * C;
    Ys += Y[N] * S;
    Yc += Y[N] * C;
  }
  const long double Det = Ss * Cc - Sc * Sc;
  return TComplex((Ys * Cc - Yc * Sc) / Det, (Yc * Ss - Ys * Sc) / Det);
}

}  // namespace

TEST(IIRFilters, CoefficientsMatchTheirPrototypes) {
  for (const TIIRCase& C : Cases()) {
    SCOPED_TRACE(C.Text);
    std::unique_ptr<TCustomFilter> Filter = MakeFilter(C.Text, C.Fs);
    auto* F = dynamic_cast<TCustomIIRFilter*>(Filter.get());
    ASSERT_NE(F, nullptr);
    F->CalcCoefficients();
    EXPECT_FALSE(F->NeedsRecalculation());
    ASSERT_EQ(F->B().size(), C.NB + 1);
    ASSERT_EQ(F->A().size(), C.NA + 1);
    EXPECT_EQ(F->A()[0], 1.0L);
    EXPECT_EQ(F->X().size(), C.NB + 1);
    EXPECT_EQ(F->Y().size(), C.NA + 2);
    const long double Tolerance = 1e-10L * Scale(C);
    for (double Freq : std::vector<double>{0, 0.3, 7, 33.3, C.Fs / 2 - 1}) {
      const TComplex Expected = C.Oracle({C.Fs, Freq});
      EXPECT_LE(std::abs(CoefficientResponse(*F, C.Fs, Freq) - Expected), Tolerance) << Freq;
    }
  }
  // At a quarter of the sample frequency the low-pass has K = 1 exactly.
  std::unique_ptr<TCustomFilter> Lp = MakeFilter("LP(3/64)", 256);
  auto& L = dynamic_cast<TCustomIIRFilter&>(*Lp);
  L.CalcCoefficients();
  EXPECT_EQ(L.B()[0], 1.5L);
  EXPECT_EQ(L.B()[1], 1.5L);
  EXPECT_EQ(L.A()[1], 0.0L);
}

TEST(IIRFilters, ImpulseStepAndSineResponses) {
  for (const TIIRCase& C : Cases()) {
    SCOPED_TRACE(C.Text);
    const long double Scl = Scale(C);
    const size_t N = 40000;
    std::vector<double> Impulse(N, 0.0);
    Impulse[0] = 1;
    std::unique_ptr<TCustomFilter> F = MakeFilter(C.Text, C.Fs);
    const std::vector<double> H = RunFilter(*F, Impulse);
    ASSERT_LT(std::fabs(H.back()), 1e-12 * Scl) << "impulse response has not decayed";
    // The transform of the impulse response is the oracle's response.
    for (double Freq : C.Frequencies) {
      TComplex Sum = 0;
      for (size_t K = 0; K < N; ++K)
        Sum += static_cast<long double>(H[K]) * std::exp(TComplex(0, -2 * kPi * Freq * K / C.Fs));
      EXPECT_LE(std::abs(Sum - C.Oracle({C.Fs, Freq})), 1e-8L * Scl) << Freq;
    }
    // The step response sums the impulse response and settles at the DC gain.
    std::unique_ptr<TCustomFilter> G = MakeFilter(C.Text, C.Fs);
    const std::vector<double> Step = RunFilter(*G, std::vector<double>(N, 1.0));
    long double Cumulative = 0;
    for (size_t K = 0; K < N; K += 997) {
      Cumulative = 0;
      for (size_t J = 0; J <= K; ++J) Cumulative += H[J];
      ASSERT_NEAR(Step[K], static_cast<double>(Cumulative), 1e-9 * Scl) << K;
    }
    EXPECT_NEAR(Step.back(), static_cast<double>(C.Oracle({C.Fs, 0}).real()), 1e-9 * Scl);
    // A sine comes out scaled and shifted as the oracle says.
    for (double Freq : C.Frequencies) {
      std::vector<double> Sine(N);
      for (size_t K = 0; K < N; ++K) Sine[K] = std::sin(2 * std::numbers::pi * Freq * static_cast<double>(K) / C.Fs);
      std::unique_ptr<TCustomFilter> S = MakeFilter(C.Text, C.Fs);
      const TComplex Measured = SineResponse(RunFilter(*S, Sine), N - 8000, C.Fs, Freq);
      EXPECT_LE(std::abs(Measured - C.Oracle({C.Fs, Freq})), 1e-6L * Scl) << Freq;
    }
  }
}

TEST(IIRFilters, PassBandAgainstStopBand) {
  struct Case {
    const char* Text;
    double Pass, Stop;  // frequencies (Hz) at fs = 256
    double PassGain;    // the nominal pass-band gain
  };
  const std::vector<Case> Bands{
      {"LP(1/5)", 0.2, 80, 1},     {"HP(1/2)", 80, 0.05, 1},       {"NOTCH(1/50/2)", 30, 50, 1},
      {"BP(1/0.5/30)", 4, 120, 1}, {"BP12(1/1/20)", 5, 120, 1},    {"G(1/10/2)", 10, 60, 1},
      {"1-G(1/10/2)", 60, 10, 1},  {"SE(1/100/10/3)", 10, 120, 1},
  };
  for (const Case& C : Bands) {
    SCOPED_TRACE(C.Text);
    const size_t N = 30000;
    auto Amplitude = [&](double Freq) {
      std::vector<double> Sine(N);
      for (size_t K = 0; K < N; ++K) Sine[K] = std::sin(2 * std::numbers::pi * Freq * static_cast<double>(K) / 256);
      std::unique_ptr<TCustomFilter> F = MakeFilter(C.Text, 256);
      return std::abs(SineResponse(RunFilter(*F, Sine), N - 8000, 256, Freq));
    };
    EXPECT_GT(Amplitude(C.Pass), 0.9 * C.PassGain);
    EXPECT_LT(Amplitude(C.Stop), 0.1 * C.PassGain);
  }
}

TEST(IIRFilters, SteadyStateStartGivesTheDCResponseFromTheFirstSample) {
  for (const TIIRCase& C : Cases()) {
    SCOPED_TRACE(C.Text);
    std::unique_ptr<TCustomFilter> F = MakeFilter(C.Text, C.Fs);
    RunFilter(*F, {5, -3, 8});  // some history that the start must replace
    F->SetSteadyStateStart(true);
    const std::vector<double> Out = RunFilter(*F, std::vector<double>(50, 3.0));
    EXPECT_FALSE(F->SteadyStateStart());
    const long double Expected = 3 * C.Oracle({C.Fs, 0}).real();
    for (double V : Out) ASSERT_NEAR(V, static_cast<double>(Expected), 1e-10 * Scale(C));
  }
  // The high-pass and the derivative start at 0.
  for (const char* Text : {"HP(1/0.5)", "DERIVATIVE(1)"}) {
    std::unique_ptr<TCustomFilter> F = MakeFilter(Text, 100);
    F->SetSteadyStateStart(true);
    EXPECT_EQ(RunFilter(*F, {7, 7})[0], 0.0) << Text;
  }
  // Cancelling the start empties the history: the filter starts from rest.
  std::unique_ptr<TCustomFilter> A = MakeFilter("LP(1/5)", 100);
  std::unique_ptr<TCustomFilter> B = MakeFilter("LP(1/5)", 100);
  RunFilter(*A, {4, 4, 4});
  A->SetSteadyStateStart(true);
  A->CancelSteadyStateStart();
  EXPECT_FALSE(A->SteadyStateStart());
  EXPECT_EQ(RunFilter(*A, {1, 2, 3}), RunFilter(*B, {1, 2, 3}));
}

TEST(IIRFilters, OutputSectionSwitchAndBlend) {
  // Y[1] holds the previous full output, so for a first-order filter the
  // feedback section alone gives A[1] times the previous full output.
  const std::vector<double> In{1, 4, -2, 7, 3, 0, 5};
  std::unique_ptr<TCustomFilter> Full = MakeFilter("HP(1/5)", 100);
  const std::vector<double> Y = RunFilter(*Full, In);
  const long double A1 = dynamic_cast<TCustomIIRFilter&>(*Full).A()[1];

  std::unique_ptr<TCustomFilter> FeedbackOnly = MakeFilter("HP(1/5)", 100);
  dynamic_cast<TCustomIIRFilter&>(*FeedbackOnly).IncludeInputTerms = false;
  const std::vector<double> V = RunFilter(*FeedbackOnly, In);
  EXPECT_EQ(V[0], 0.0);
  for (size_t N = 1; N < In.size(); ++N) EXPECT_NEAR(V[N], static_cast<double>(A1 * Y[N - 1]), 1e-15) << N;

  std::unique_ptr<TCustomFilter> Blended = MakeFilter("HP(1/5)", 100);
  dynamic_cast<TCustomIIRFilter&>(*Blended).PreviousOutputWeight = 0.25;
  const std::vector<double> W = RunFilter(*Blended, In);
  for (size_t N = 1; N < In.size(); ++N) EXPECT_NEAR(W[N], 0.25 * Y[N - 1] + 0.75 * Y[N], 1e-15) << N;
}

TEST(IIRFilters, GainAndInvalidSettings) {
  // Setting the gain of a valid filter derives the coefficients at once.
  std::unique_ptr<TCustomFilter> F = MakeFilter("LP(1/10)", 100);
  auto& L = dynamic_cast<TCustomIIRFilter&>(*F);
  L.CalcCoefficients();
  const long double B0 = L.B()[0];
  F->SetFilterGain(4);
  EXPECT_FALSE(F->NeedsRecalculation());
  EXPECT_NEAR(static_cast<double>(L.B()[0]), static_cast<double>(4 * B0), 1e-15);

  // Processing with an invalid setting raises the range error with the setting's name.
  F->SetSetting(3, 60);
  try {
    RunFilter(*F, {1});
    ADD_FAILURE();
  } catch (const ERangeError& E) {
    EXPECT_STREQ(E.what(), "TLPFilter: Filter setting -3dB frequency out of range");
  }
  std::unique_ptr<TCustomFilter> Notch = MakeFilter("NOTCH(1/50/1)", 0);
  EXPECT_THROW(Notch->Reset(), ERangeError);
}

TEST(IIRFilters, DerivativeOfARamp) {
  std::unique_ptr<TCustomFilter> F = MakeFilter("DERIVATIVE(1)", 100);
  const std::vector<double> Out = RunFilter(*F, {5, 6, 7, 8, 9});
  EXPECT_EQ(Out, (std::vector<double>{500, 100, 100, 100, 100}));
}

TEST(IIRFilters, HalfOrderSmoothers) {
  const TLP05RateFrequencyConvertor Convertor(100);
  // The rate search replaces the setting by the frequency of the rate used.
  std::unique_ptr<TCustomFilter> F = MakeFilter("LP05(1/0.3)", 100);
  RunFilter(*F, {1});
  auto& Lp05 = dynamic_cast<TLP05Filter&>(*F);
  EXPECT_NEAR(F->GetSetting(3), 0.3, 1e-4);
  EXPECT_NEAR(static_cast<double>(Convertor.Magnitude(Lp05.RateUp(), F->GetSetting(3))), 1 / std::sqrt(2.0), 1e-6);
  EXPECT_FALSE(F->NeedsRecalculation());

  // Its response is that of y += rate (G x - y): -3 dB at the reported frequency.
  const size_t N = 20000;
  const double Fc = F->GetSetting(3);
  std::vector<double> Sine(N);
  for (size_t K = 0; K < N; ++K) Sine[K] = std::sin(2 * std::numbers::pi * Fc * static_cast<double>(K) / 100);
  std::unique_ptr<TCustomFilter> S = MakeFilter("LP05(2/0.3)", 100);
  EXPECT_NEAR(static_cast<double>(std::abs(SineResponse(RunFilter(*S, Sine), N - 5000, 100, Fc))), 2 / std::sqrt(2.0),
              1e-4);

  // The two-rate variants follow rises with the up rate and falls with the down rate.
  std::unique_ptr<TCustomFilter> Ns = MakeFilter("LP05NS(1/10/0.1)", 100);
  const std::vector<double> Up = RunFilter(*Ns, std::vector<double>(20, 1.0));
  EXPECT_GT(Up[3], 0.9);  // fast up
  const std::vector<double> Down = RunFilter(*Ns, std::vector<double>(20, 0.0));
  EXPECT_GT(Down[19], 0.8);  // slow down
  const auto& NsFilter = dynamic_cast<TLP05Filter&>(*Ns);
  EXPECT_GT(NsFilter.RateUp(), NsFilter.RateDown());

  // HP05NS with gain 2 outputs x - y where y follows 2x: a constant settles at -x.
  std::unique_ptr<TCustomFilter> Hp = MakeFilter("HP05NS(2/5/5)", 100);
  EXPECT_NEAR(RunFilter(*Hp, std::vector<double>(2000, 3.0)).back(), -3.0, 1e-9);
  // The steady-state start sets the state to the input (the gain not applied).
  std::unique_ptr<TCustomFilter> Lp = MakeFilter("LP05(2/5)", 100);
  Lp->SetSteadyStateStart(true);
  const std::vector<double> First = RunFilter(*Lp, {3});
  const double R = dynamic_cast<TLP05Filter&>(*Lp).RateUp();
  EXPECT_NEAR(First[0], 3 + (6 - 3) * R, 1e-12);

  // The Nyquist frequency is a valid rate; a rate search without a root makes
  // the setting invalid instead of running with a bad rate.
  std::unique_ptr<TCustomFilter> Nyquist = MakeFilter("LP05(1/50)", 100);
  EXPECT_EQ(Nyquist->FirstInvalidSetting(), 0);
  EXPECT_NO_THROW(RunFilter(*Nyquist, {1, 2}));
  std::unique_ptr<TCustomFilter> Tiny = MakeFilter("LP05(1/1e-11)", 1);
  EXPECT_EQ(Tiny->FirstInvalidSetting(), 3);
  EXPECT_THROW(RunFilter(*Tiny, {1}), ERangeError);
  std::unique_ptr<TCustomFilter> TinyDown = MakeFilter("LP05NS(1/0.1/1e-11)", 1);
  EXPECT_EQ(TinyDown->FirstInvalidSetting(), 4);
}

namespace {

// The reference of the precision tests: the filter's formula per sample in
// extended precision, in the order in which it is written (the feedback terms
// from Y[1] up, then the input terms from X[0] up), from the filter's own
// coefficients; the half-order smoothers by their update rule.
std::vector<long double> ExtendedFormula(TCustomFilter& Filter, const std::vector<double>& In) {
  std::vector<long double> Out(In.size());
  if (auto* Smoother = dynamic_cast<TLP05Filter*>(&Filter)) {
    const long double G = Filter.GetSetting(2), Up = Smoother->RateUp(), Down = Smoother->RateDown();
    const bool TwoRates = Filter.SettingCount() == 4;
    const bool HighPass = std::string(Filter.ClassName()) == "THP05NSFilter";
    long double Y = 0;
    for (size_t N = 0; N < In.size(); ++N) {
      const long double D = G * In[N] - Y;
      Y += D * (!TwoRates || D >= 0 ? Up : Down);
      Out[N] = HighPass ? In[N] - Y : Y;
    }
    return Out;
  }
  auto& F = dynamic_cast<TCustomIIRFilter&>(Filter);
  const size_t NA = F.A().size() - 1, NB = F.B().size() - 1;
  std::vector<long double> X(NB + 1, 0.0L), Y(NA + 2, 0.0L);
  for (size_t N = 0; N < In.size(); ++N) {
    X[0] = In[N];
    long double S = 0;
    for (size_t I = 1; I <= NA; ++I) S += F.A()[I] * Y[I];
    for (size_t I = 0; I <= NB; ++I) S += F.B()[I] * X[I];
    for (size_t I = NA; I >= 2; --I) Y[I] = Y[I - 1];
    Y[1] = S;
    for (size_t I = NB; I >= 1; --I) X[I] = X[I - 1];
    Out[N] = S * F.OutputScale();
  }
  return Out;
}

// A broad-band input: an offset, a slow wave, alpha, noise and a step a third of the way.
std::vector<double> BroadBandInput(double Fs, size_t N) {
  std::vector<double> X(N);
  uint32_t Seed = 1;
  for (size_t K = 0; K < N; ++K) {
    Seed = Seed * 1664525u + 1013904223u;
    const double T = static_cast<double>(K) / Fs;
    X[K] = 100 + 30 * std::sin(2 * std::numbers::pi * 10 * T) + 20 * std::sin(2 * std::numbers::pi * 0.2 * T) +
           (static_cast<double>(Seed >> 8) / 16777216.0 - 0.5) * 5 + (K > N / 3 ? 50 : 0);
  }
  return X;
}

}  // namespace

// Every recursive filter, at the display's settings and at extreme ones (very
// low corners at high rates, narrow notches and resonances), stays within
// 1e-12 (of the output's peak) of its formula computed in extended precision,
// whichever precision its hot loop chose; the column says which one that is.
TEST(IIRFilters, HotLoopStaysWithin1e12OfTheExtendedFormula) {
  struct Case {
    const char* Text;
    double Fs;
    bool InDouble;
  };
  const std::vector<Case> Cases{
      {"LP(1/35)", 256, true},
      {"LP(1/127)", 256, true},
      {"LP(1/0.01)", 10000, false},
      {"HP(1/0.3)", 256, true},
      {"HP(1/0.05)", 256, true},
      {"HP(1/0.01)", 10000, false},
      {"HP(1/0.001)", 10000, false},
      {"NOTCH(1/50/1)", 256, true},
      {"NOTCH(1/50/0.1)", 256, true},
      {"NOTCH(1/60/0.01)", 10000, false},
      {"NOTCH(1/1/0.1)", 1000, false},
      {"BP(1/0.3/35)", 256, true},
      {"BP(1/0.01/4000)", 10000, false},
      {"G(1/10/2)", 256, true},
      {"G(1/1/0.01)", 10000, false},
      {"1-G(2/10/2)", 256, true},
      {"1-G(1/1/0.01)", 10000, false},
      {"SE(1/8/10/3)", 256, true},
      {"SE(1/0.1/0.2/0.05)", 100, false},
      {"BP12(1/0.3/35)", 256, true},
      {"BP12(1/0.1/1)", 1000, false},
      {"DCATT(1/0.5/3.2)", 256, true},
      {"DCATT(1/0.5/0.01)", 10000, false},
      {"1/DCATT(2/0.5/3.2)", 256, true},
      {"1/DCATT(1/0.5/0.01)", 10000, false},
      {"DUE(1/0.01)", 10000, true},
      {"DUE1987(1/2)", 256, true},
      {"DUE2007(1/0.01)", 10000, true},
      {"DERIVATIVE(0.3)", 10000, true},
      {"LP05(1/0.3)", 100, true},
      {"LP05(1/0.001)", 1000, false},
      {"LP05NS(1/2/0.3)", 100, true},
      {"LP05NS(1/2/0.01)", 100, false},
      {"HP05NS(1/5/5)", 100, true},
      {"HP05NS(1/0.01/1)", 100, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text + std::string(" at ") + std::to_string(C.Fs) + " Hz");
    std::unique_ptr<TCustomFilter> F = MakeFilter(C.Text, C.Fs);
    EXPECT_EQ(dynamic_cast<TCustomIIRFilter&>(*F).RunsInDouble(), C.InDouble);
    const std::vector<double> In = BroadBandInput(C.Fs, 300000);
    const std::vector<double> Out = RunFilter(*F, In);
    const std::vector<long double> Reference = ExtendedFormula(*F, In);
    long double Peak = 0, Deviation = 0;
    for (size_t K = 0; K < In.size(); ++K) {
      Peak = std::max(Peak, fabsl(Reference[K]));
      Deviation = std::max(Deviation, fabsl(Out[K] - Reference[K]));
    }
    EXPECT_LE(Deviation, 1e-12L * Peak);
  }
}

// Inputs that drive a double loop out of the double range: the block runs
// again in extended precision and the outputs are those of the formula,
// clamped, as they always were.
TEST(IIRFilters, ValuesBeyondTheDoubleRangeFollowTheExtendedFormula) {
  for (const char* Text : {"LP(1/35)", "NOTCH(1/50/10)", "DERIVATIVE(1)"}) {
    SCOPED_TRACE(Text);
    std::unique_ptr<TCustomFilter> F = MakeFilter(Text, 256);
    ASSERT_TRUE(dynamic_cast<TCustomIIRFilter&>(*F).RunsInDouble());
    std::vector<double> In(1000, 0.0);
    for (size_t K = 0; K < In.size(); ++K) In[K] = (K / 3 % 2 == 0 ? 1 : -1) * (K < 500 ? 1.79e308 : 1000.0);
    const std::vector<double> Out = RunFilter(*F, In);
    const std::vector<long double> Reference = ExtendedFormula(*F, In);
    for (size_t K = 0; K < In.size(); ++K) {
      const long double Expected = std::clamp(Reference[K], -1.7e308L, 1.7e308L);
      ASSERT_LE(fabsl(Out[K] - Expected), 1e-12L * fabsl(Expected)) << K;
    }
  }
}
