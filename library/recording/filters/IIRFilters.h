// The recursive (difference-equation) filters: the shared sample loop over
// feedback and feed-forward coefficients in extended precision, the
// coefficient designs of each filter, the steady-state start and the history
// snapshots, and the half-order smoothers with their rate search.
#pragma once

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
class TCustomIIRFilter : public TCustomFilter {
 public:
  const char* ClassName() const override { return "TCustomIIRFilter"; }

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

  const TDynExtendedArray& A() const { return FA; }
  const TDynExtendedArray& B() const { return FB; }
  const TDynExtendedArray& X() const { return FX; }
  const TDynExtendedArray& Y() const { return FY; }
  long double OutputScale() const { return FOutputScale; }

 protected:
  TCustomIIRFilter();
  void PrepareProcess() override;
  long double ProcessValue(long double X) override;
  bool KeepsHistory() const override { return true; }
  bool ClampsFloatOutputs() const override { return true; }
  // Sets the lengths: B and X nb + 1, A na + 1 (A[0] = 1), Y na + 2. Existing
  // history values are kept.
  void SetOrder(int32_t NB, int32_t NA);
  // 2 pi tan(pi f T) / (pi T): the prewarped angular frequency of f.
  long double Prewarped(long double F) const;

  TDynExtendedArray FY;
  TDynExtendedArray FX;
  TDynExtendedArray FA;
  long double FOutputScale = 1.0L;
  TDynExtendedArray FB;
};

// Gives each recursive filter its class name, description and settings 3.. .
#define QUORVEL_IIR_FILTER(Name, Base)                       \
  class Name : public Base {                                 \
   public:                                                   \
    Name();                                                  \
    const char* ClassName() const override { return #Name; } \
    int32_t CheckSettings() const override;                  \
    void CalcCoefficients() override;                        \
  }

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
// frequency (Hz), replaced by the frequency of the rate actually used. A rate
// search that fails makes the setting invalid (it is never run with a bad rate).
class TLP05Filter : public TCustomIIRFilter {
 public:
  TLP05Filter();
  const char* ClassName() const override { return "TLP05Filter"; }
  int32_t CheckSettings() const override;
  void CalcCoefficients() override;
  // The state becomes X (the gain is not applied).
  void InitSteadyState(long double X) override;

  double RateUp() const { return FRateUp; }
  double RateDown() const { return FRateDown; }

 protected:
  long double ProcessValue(long double X) override;
  // The rate for the frequency of setting Index; false when the search fails.
  bool SearchRate(int32_t Index, double& Rate, double& Frequency) const;
  // The two-rate variants: settings 3 (up) and 4 (down, strictly below fs/2).
  void DefineTwoRateSettings();
  int32_t CheckTwoRateSettings() const;
  void CalcTwoRateCoefficients();
  // y = y + d * (RateUp when d >= 0, else RateDown), d = G x - y; returns y.
  long double TwoRateStep(long double X);

  double FRateUp = 0.0;
  double FRateDown = 0.0;
};

// Half-order low-pass with separate rates up (setting 3) and down (setting 4).
class TLP05NSFilter : public TLP05Filter {
 public:
  TLP05NSFilter();
  const char* ClassName() const override { return "TLP05NSFilter"; }
  int32_t CheckSettings() const override;
  void CalcCoefficients() override;

 protected:
  long double ProcessValue(long double X) override;
};

// The same smoothing as LP05NS, output x - y.
class THP05NSFilter : public TLP05Filter {
 public:
  THP05NSFilter();
  const char* ClassName() const override { return "THP05NSFilter"; }
  int32_t CheckSettings() const override;
  void CalcCoefficients() override;

 protected:
  long double ProcessValue(long double X) override;
};

}  // namespace quorvel
