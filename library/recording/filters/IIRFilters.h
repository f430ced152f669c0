// The recursive (difference-equation) filters: the shared block loops over
// feedback and feed-forward coefficients, in double where the feedback keeps
// a double within 1e-12 of the extended formula and in extended precision
// elsewhere, the coefficient designs of each filter, the steady-state start
// and the history snapshots, and the half-order smoothers with their rate
// search.
#pragma once

#include <cstdint>
#include <span>

#include "foundation/DynamicArray.h"
#include "recording/filters/Filter.h"

namespace quorvel {

// A copy of a recursive filter's output and input histories.
class TIIRFilterState : public TCustomFilterState {
 public:
  TDynExtendedArray Y;
  TDynExtendedArray X;
};

// The base of the recursive filters. Per input x (after deriving the
// coefficients when needed):
//   s = sum(i = 1..na) A[i] Y[i]                 -- the feedback section
//   s = s + sum(i = 0..nb) B[i] X[i]              -- plus the feed-forward section
//   v = IncludeInputTerms ? s (both sections) : the feedback section alone
//   output = (Y[1] k + (1 - k) v) * OutputScale,  k = PreviousOutputWeight
// and Y[1] takes the full sum s. So IncludeInputTerms = false gives the output
// after the feedback section only, IncludeInputTerms = true (the default) the
// output after both sections. Coefficients are derived lazily (first Process,
// Reset or steady-state start) and at once when the gain is set with valid
// settings; deriving them from an invalid setting raises ERangeError
// "<class>: Filter setting <name> out of range".
//
// The hot loop. With both sections and no blend (the display's case) each
// block runs through a loop of its own for the filter's order, with the
// coefficients and histories in locals and the sum formed as input terms,
// older outputs, then the last output, so that the recursion waits on one
// multiplication and one addition per sample. First and second order filters
// in double run the look-ahead form instead: feedback A(z) A(-z), input terms
// B(z) A(-z) (the same filter; each output then waits on the one two samples
// back, so two are computed at once). A filter runs in double when its
// feedback cannot grow a double rounding error past 1e-12 of the output: when
// the sum of |h| over the impulse responses of 1 / A(z) and of the look-ahead
// feedback is at most kMaxDoubleNoiseGain (a double run was measured to
// deviate from the extended formula by at most about 0.5 x 1.1e-16 times that
// sum, so 1000 keeps a margin of about twenty). Poles closer to the unit
// circle (very low corners at high rates, narrow notches and resonances) keep
// extended precision, as do the blended and feedback-only outputs, which run
// the formula above per sample.
class TCustomIIRFilter : public TCustomFilter {
 public:
  const char* ClassName() const override { return "TCustomIIRFilter"; }

  // The largest noise gain of the feedback that the double loop is used for.
  static constexpr long double kMaxDoubleNoiseGain = 1000.0L;

  // Whether the output includes the feed-forward terms of the current step.
  bool IncludeInputTerms = true;
  // Weight k of the previous output in the output blend.
  double PreviousOutputWeight = 0.0;

  std::unique_ptr<TCustomFilterState> CreateState() const override;
  void DoReset() override;
  // False also resets (the histories become 0).
  void DoSetSteadyStateStart(bool Value) override;
  // Every input history entry becomes X and every output history entry
  // X * sum(B) / (1 - sum(i >= 1) A[i]).
  void InitSteadyState(long double X) override;
  // Histories of another length (a snapshot taken before the coefficients were
  // first derived) restore as empty (zero) histories.
  void RestoreState(const TCustomFilterState& State) override;
  void SetFilterGain(double Value) override;
  // Checks the settings and derives the coefficients and history lengths.
  virtual void CalcCoefficients();

  // Whether the next Process runs in double precision (derives the
  // coefficients first when needed, so invalid settings raise as in Process).
  bool RunsInDouble();
  // The sum of |h| over the impulse response of the feedback section 1 / A(z):
  // how much the recursion can grow a rounding error. Past Limit the sum stops
  // and some value above Limit is returned (also for unstable feedback).
  virtual long double FeedbackNoiseGain(long double Limit) const;

  const TDynExtendedArray& A() const { return FA; }
  const TDynExtendedArray& B() const { return FB; }
  // The histories of the formula: X nb + 1 entries, Y na + 2.
  std::span<const long double> X() const;
  std::span<const long double> Y() const;
  long double OutputScale() const { return FOutputScale; }

 protected:
  TCustomIIRFilter();
  void PrepareProcess() override;
  void FilterBlock(const double* In, long double* Out, size_t N) override;
  // The double loop; a block in which a value leaves the range of the double
  // outputs runs again from the same histories in extended precision.
  bool FilterBlockInDouble(const double* In, double* Out, size_t N) override;
  bool FiltersInDouble() const override;
  // One block of the hot loop in double precision.
  virtual void DoubleBlock(const double* In, double* Out, size_t N);
  bool KeepsHistory() const override { return true; }
  bool ClampsFloatOutputs() const override { return true; }
  // Sets the lengths: B and X nb + 1, A na + 1 (A[0] = 1), Y na + 2 (the
  // histories of first and second order filters are kept deeper for the
  // look-ahead loop). Existing history values are kept.
  void SetOrder(int32_t NB, int32_t NA);
  // 2 pi tan(pi f T) / (pi T): the prewarped angular frequency of f.
  long double Prewarped(long double F) const;

  // The output and input histories: FY[i] the sum i samples back, FX[i] the
  // input i samples back (FX[0] the current one).
  TDynExtendedArray FY;
  TDynExtendedArray FX;
  TDynExtendedArray FA;
  long double FOutputScale = 1.0L;
  TDynExtendedArray FB;
  // The lengths of the histories of the formula (SetOrder).
  size_t FXLength = SIZE_MAX;
  size_t FYLength = SIZE_MAX;

  // Whether the coefficients changed since the hot loop was set up.
  bool FKernelStale = true;
  // The precision chosen for the hot loop when it was last set up.
  bool FKernelInDouble = false;

 private:
  // The coefficients of the hot loop in one precision.
  template <class T>
  struct TKernel {
    T B[4] = {};
    T A[4] = {};
    T Scale = 1;
  };
  // The look-ahead form of a first or second order filter: input terms
  // B(z) A(-z) and feedback A(z) A(-z) (even powers only), in double.
  struct TLookAheadKernel {
    double G[5] = {};
    double C[5] = {};
    double Scale = 1;
  };
  // Copies the coefficients for the hot loop and chooses its precision.
  void SetUpKernel();
  // First and second order filters (with their deeper histories) run the
  // look-ahead form in double.
  bool HasLookAhead() const;
  // Whether the block runs through the loop of its order (both sections, no blend).
  bool HasOrderLoop() const;
  template <class T, class TOut>
  void RunOrderLoop(const TKernel<T>& K, const double* In, TOut* Out, size_t N);

  // The filter's order as nb * 4 + na when it has a loop of its own, else -1.
  int32_t FKernelOrder = -1;
  TKernel<long double> FExtendedKernel;
  TKernel<double> FDoubleKernel;
  TLookAheadKernel FLookAheadKernel;
};

// Gives each recursive filter its class name, description and settings 3.. . Name and Base are class
// names, which parentheses would break.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QUORVEL_IIR_FILTER(Name, Base)                       \
  class Name : public Base {                                 \
   public:                                                   \
    Name();                                                  \
    const char* ClassName() const override { return #Name; } \
    int32_t CheckSettings() const override;                  \
    void CalcCoefficients() override;                        \
  }
// NOLINTEND(bugprone-macro-parentheses)

// First order low-pass (bilinear, prewarped): setting 3 the -3 dB frequency (Hz).
class TLPFilter : public TCustomIIRFilter {
 public:
  TLPFilter();
  const char* ClassName() const override { return "TLPFilter"; }
  int32_t CheckSettings() const override;
  void CalcCoefficients() override;
  std::string ShortDescription() const override;
};

// First order high-pass (unwarped): setting 3 the -3 dB frequency (Hz).
class THPFilter : public TCustomIIRFilter {
 public:
  THPFilter();
  const char* ClassName() const override { return "THPFilter"; }
  int32_t CheckSettings() const override;
  void CalcCoefficients() override;
  std::string ShortDescription() const override;
};

// Single notch: setting 3 the centre frequency, 4 the -3 dB bandwidth (Hz).
// The gain is read-only and always 1.
class TNotchFilter : public TCustomIIRFilter {
 public:
  TNotchFilter();
  const char* ClassName() const override { return "TNotchFilter"; }
  int32_t CheckSettings() const override;
  void CalcCoefficients() override;
  std::string ShortDescription() const override;
  bool IsSettingReadOnly(int32_t Index) const override { return Index == 2; }
  void SetSetting(int32_t Index, double Value) override;
};

// Second order band-pass: setting 3 the high-pass, 4 the low-pass -3 dB frequency (Hz).
class TBPFilter : public TCustomIIRFilter {
 public:
  TBPFilter();
  const char* ClassName() const override { return "TBPFilter"; }
  int32_t CheckSettings() const override;
  void CalcCoefficients() override;
  std::string ShortDescription() const override;
};

// Inverse low-pass and integrator: setting 3 the -3 dB frequency (Hz).
QUORVEL_IIR_FILTER(TDUEFilter, TCustomIIRFilter);
QUORVEL_IIR_FILTER(TDUE1987Filter, TDUEFilter);
QUORVEL_IIR_FILTER(TDUE2007Filter, TDUEFilter);
// Inverse of low-pass and resonator: settings 3 cut-off, 4 centre, 5 bandwidth (Hz).
QUORVEL_IIR_FILTER(TSEFilter, TCustomIIRFilter);
// Second order resonator and its inverse: settings 3 centre, 4 bandwidth (Hz).
QUORVEL_IIR_FILTER(TGFilter, TCustomIIRFilter);
QUORVEL_IIR_FILTER(TInvGFilter, TCustomIIRFilter);
// First order high-pass and second order low-pass: settings 3 and 4 (Hz).
QUORVEL_IIR_FILTER(TBP12Filter, TCustomIIRFilter);
// DC attenuator and its inverse: setting 3 the DC gain (0..1), 4 the DC bandwidth (Hz).
QUORVEL_IIR_FILTER(TDCattFilter, TCustomIIRFilter);
QUORVEL_IIR_FILTER(TINVDCattFilter, TCustomIIRFilter);
// dY/dt: B = [G, -G] scaled by the sample frequency.
QUORVEL_IIR_FILTER(TDerivative, TCustomIIRFilter);

#undef QUORVEL_IIR_FILTER

// Holds the sample frequency and the known rate or frequency while a root of
// the half-order magnitude M(rate, f) = 1/sqrt(2) is searched.
class TLP05RateFrequencyConvertor {
 public:
  explicit TLP05RateFrequencyConvertor(long double SampleFrequency) : FSampleFrequency(SampleFrequency) {}
  // rate / sqrt(1 - 2 (1 - rate) cos(2 pi f / fs) + (1 - rate)^2).
  long double Magnitude(long double Rate, long double F) const;
  // The rate in [0, 1] whose -3 dB frequency is F; false when the search fails.
  bool RateOfFrequency(long double F, double& Rate) const;
  // The frequency in [0, fs/2] at which Rate gives -3 dB; false when the search fails.
  bool FrequencyOfRate(double Rate, double& F) const;

 private:
  long double FSampleFrequency;
};

// Half-order low-pass y = y + (G x - y) RateUp; setting 3 the rate as a -3 dB
// frequency (Hz), replaced by the frequency of the rate used. A rate search
// that fails makes the setting invalid (it is never run with a bad rate). The
// smoothing runs in double when 1 / rate (the noise gain of the step) is at
// most kMaxDoubleNoiseGain, else in extended precision.
class TLP05Filter : public TCustomIIRFilter {
 public:
  TLP05Filter();
  const char* ClassName() const override { return "TLP05Filter"; }
  int32_t CheckSettings() const override;
  void CalcCoefficients() override;
  // The state becomes X (the gain is not applied).
  void InitSteadyState(long double X) override;
  // 1 / the smallest rate.
  long double FeedbackNoiseGain(long double Limit) const override;

  double RateUp() const { return FRateUp; }
  double RateDown() const { return FRateDown; }

 protected:
  // The kind of smoothing: one rate, two rates with the smoothed output, or
  // two rates with the input minus the smoothed value.
  enum class TSmoothing { OneRate, TwoRates, TwoRatesHighPass };

  void FilterBlock(const double* In, long double* Out, size_t N) override;
  void DoubleBlock(const double* In, double* Out, size_t N) override;
  bool FiltersInDouble() const override { return FKernelInDouble; }
  // The rate for the frequency of setting Index; false when the search fails.
  bool SearchRate(int32_t Index, double& Rate, double& Frequency) const;
  // The two-rate variants: settings 3 (up) and 4 (down, strictly below fs/2).
  void DefineTwoRateSettings();
  int32_t CheckTwoRateSettings() const;
  void CalcTwoRateCoefficients();

  TSmoothing FSmoothing = TSmoothing::OneRate;
  double FRateUp = 0.0;
  double FRateDown = 0.0;

 private:
  template <class T, class TOut>
  void Smooth(const double* In, TOut* Out, size_t N);
};

// Half-order low-pass with separate rates up (setting 3) and down (setting 4):
// d = G x - y; y = y + d (RateUp when d >= 0, else RateDown); the output is y.
class TLP05NSFilter : public TLP05Filter {
 public:
  TLP05NSFilter();
  const char* ClassName() const override { return "TLP05NSFilter"; }
  int32_t CheckSettings() const override;
  void CalcCoefficients() override;
};

// The same smoothing as LP05NS, output x - y.
class THP05NSFilter : public TLP05Filter {
 public:
  THP05NSFilter();
  const char* ClassName() const override { return "THP05NSFilter"; }
  int32_t CheckSettings() const override;
  void CalcCoefficients() override;
};

}  // namespace quorvel
