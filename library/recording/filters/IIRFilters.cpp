// The recursive filters: sample loop, steady state, snapshots and the
// coefficient design of each filter. Named intermediate quantities (K, c, tau,
// W, d, D) are rounded to doubles as the filters have always done; the
// coefficients and all sums stay in extended precision.
#include "recording/filters/IIRFilters.h"

#include <cmath>
#include <numbers>

#include "foundation/NumericHelpers.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"

namespace quorvel {

namespace {
constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr long double kSearchTolerance = 1e-6L;

// Rounds an intermediate quantity to a double, as the designs specify.
long double Dbl(long double V) { return static_cast<long double>(static_cast<double>(V)); }
}  // namespace

// ---- TCustomIIRFilter ----

TCustomIIRFilter::TCustomIIRFilter() {
  DefineSetting(0, "Abstract Custom IIRFilter", "");
  DefineSetting(1, "SampleFrequency", "Hz");
  DefineSetting(2, "FilterGain", "");
}

void TCustomIIRFilter::CalcCoefficients() {
  const int32_t Invalid = FirstInvalidSetting();
  if (Invalid != 0) {
    throw ERangeError(std::string(ClassName()) + ": Filter setting " + SettingName(Invalid) + " out of range");
  }
  FNeedsRecalculation = false;
}

void TCustomIIRFilter::SetOrder(int32_t NB, int32_t NA) {
  FB.assign(static_cast<size_t>(NB) + 1, 0.0L);
  FX.resize(static_cast<size_t>(NB) + 1, 0.0L);
  FA.assign(static_cast<size_t>(NA) + 1, 0.0L);
  FA[0] = 1.0L;
  FY.resize(static_cast<size_t>(NA) + 2, 0.0L);
}

long double TCustomIIRFilter::Prewarped(long double F) const {
  const long double T = 1.0L / GetSampleFrequency();
  return 2 * kPi * tanl(kPi * F * T) / (kPi * T);
}

void TCustomIIRFilter::PrepareProcess() {
  if (FNeedsRecalculation) {
    CalcCoefficients();
  }
}

std::unique_ptr<TCustomFilterState> TCustomIIRFilter::CreateState() const {
  auto State = std::make_unique<TIIRFilterState>();
  State->Y = FY;
  State->X = FX;
  return State;
}

void TCustomIIRFilter::RestoreState(const TCustomFilterState& State) {
  const auto* S = dynamic_cast<const TIIRFilterState*>(&State);
  if (S == nullptr) {
    throw EProgram("Filter state of another kind of filter");
  }
  if (S->Y.size() == FY.size() && S->X.size() == FX.size()) {
    FY = S->Y;
    FX = S->X;
  } else {
    std::fill(FY.begin(), FY.end(), 0.0L);
    std::fill(FX.begin(), FX.end(), 0.0L);
  }
}

void TCustomIIRFilter::DoReset() {
  FSteadyStateStart = false;
  if (FNeedsRecalculation) {
    CalcCoefficients();
  }
  std::fill(FX.begin(), FX.end(), 0.0L);
  std::fill(FY.begin(), FY.end(), 0.0L);
}

void TCustomIIRFilter::DoSetSteadyStateStart(bool Value) {
  FSteadyStateStart = Value;
  if (!Value) {
    DoReset();
  }
}

void TCustomIIRFilter::InitSteadyState(long double X) {
  if (FNeedsRecalculation) {
    CalcCoefficients();
  }
  long double SumB = 0;
  for (long double V : FB) SumB += V;
  long double SumA = 0;
  for (size_t I = 1; I < FA.size(); ++I) SumA += FA[I];
  const long double Denominator = 1 - SumA;
  const long double Y = Denominator != 0 ? X * SumB / Denominator : 0.0L;
  std::fill(FX.begin(), FX.end(), X);
  std::fill(FY.begin(), FY.end(), Y);
}

void TCustomIIRFilter::SetFilterGain(double Value) {
  SetSetting(2, Value);
  if (FirstInvalidSetting() == 0) {
    CalcCoefficients();
  }
}

long double TCustomIIRFilter::ProcessValue(long double X) {
  const size_t NA = FA.size() - 1;
  const size_t NB = FB.size() - 1;
  FX[0] = X;
  long double S = 0;
  for (size_t I = 1; I <= NA; ++I) S += FA[I] * FY[I];
  long double V = S;
  for (size_t I = 0; I <= NB; ++I) S += FB[I] * FX[I];
  if (IncludeInputTerms) {
    V = S;
  }
  const long double K = PreviousOutputWeight;
  V = FY[1] * K + (1 - K) * V;
  V *= FOutputScale;
  for (size_t I = NA; I >= 2; --I) FY[I] = FY[I - 1];
  FY[1] = S;
  for (size_t I = NB; I >= 1; --I) FX[I] = FX[I - 1];
  return V;
}

// ---- LP, HP, NOTCH, BP ----

TLPFilter::TLPFilter() {
  SetSettingCount(3);
  DefineSetting(0, "First order low-pass", "");
  DefineSetting(3, "-3dB frequency", "Hz");
}

int32_t TLPFilter::CheckSettings() const {
  if (int32_t R = TCustomFilter::CheckSettings()) return R;
  return IsInHalfBand(GetSetting(3)) ? 0 : 3;
}

void TLPFilter::CalcCoefficients() {
  TCustomIIRFilter::CalcCoefficients();
  const long double Fs = GetSampleFrequency(), G = GetSetting(2), F3 = GetSetting(3);
  const long double K = Dbl(1.0L / tanl(kPi * F3 / Fs));
  const long double C = Dbl(G / (K + 1));
  SetOrder(1, 1);
  FB = {C, C};
  FA[1] = -(1 - K) / (K + 1);
}

std::string TLPFilter::ShortDescription() const {
  return "LP:" + FormatFloatG(GetSetting(3), EnglishFormatSettings()) + "Hz";
}

THPFilter::THPFilter() {
  SetSettingCount(3);
  DefineSetting(0, "First order high-pass", "");
  DefineSetting(3, "-3dB frequency", "Hz");
}

int32_t THPFilter::CheckSettings() const {
  if (int32_t R = TCustomFilter::CheckSettings()) return R;
  return IsInHalfBand(GetSetting(3)) ? 0 : 3;
}

void THPFilter::CalcCoefficients() {
  TCustomIIRFilter::CalcCoefficients();
  const long double T = 1.0L / GetSampleFrequency(), G = GetSetting(2), F3 = GetSetting(3);
  const long double K = Dbl(2 * kPi * F3 * (T / 2));
  const long double C = Dbl(G / (K + 1));
  SetOrder(1, 1);
  FB = {C, -C};
  FA[1] = -(K - 1) / (K + 1);
}

std::string THPFilter::ShortDescription() const {
  return "HP:" + FormatFloatG(GetSetting(3), EnglishFormatSettings()) + "Hz";
}

TNotchFilter::TNotchFilter() {
  SetSettingCount(4);
  DefineSetting(0, "Single notch", "");
  DefineSetting(3, "Center frequency", "Hz");
  DefineSetting(4, "Bandwidth (-3dB)", "Hz");
}

void TNotchFilter::SetSetting(int32_t Index, double Value) {
  TCustomIIRFilter::SetSetting(Index, Value);
  FSettings[2] = 1.0;
}

int32_t TNotchFilter::CheckSettings() const {
  if (int32_t R = TCustomFilter::CheckSettings()) return R;
  if (CompareDoubleEps(GetSetting(2), 1.0, 0) != 0) return 2;
  if (!IsInHalfBand(GetSetting(3))) return 3;
  const double F4 = GetSetting(4);
  return (F4 > 0 && F4 <= GetSampleFrequency() / 4) ? 0 : 4;
}

void TNotchFilter::CalcCoefficients() {
  TCustomIIRFilter::CalcCoefficients();
  const long double T = 1.0L / GetSampleFrequency(), G = GetSetting(2), F3 = GetSetting(3), F4 = GetSetting(4);
  const long double W0 = 2 * kPi * F3 * T;
  const long double W1 = 2 * kPi * (F3 - F4 / 2) * T;
  const long double E = expl(1.0L);
  const long double DC = cosl(W0) - cosl(W1), DS = sinl(W0) - sinl(W1);
  const long double R = 1 - sqrtl(DC * DC + DS * DS) * sqrtl(E * E - 1);
  const long double C = Dbl(G * cosl(W0));
  const long double S = G * sinl(W0);
  SetOrder(2, 2);
  FB = {G, -2 * C, C * C + S * S};
  FA[1] = 2 * R * C;
  FA[2] = -((R * C) * (R * C) + (R * S) * (R * S));
}

std::string TNotchFilter::ShortDescription() const {
  return "N:" + FormatFloatG(GetSetting(3), EnglishFormatSettings()) + "Hz";
}

TBPFilter::TBPFilter() {
  SetSettingCount(4);
  DefineSetting(0, "Second order band-pass", "");
  DefineSetting(3, "High-pass -3dB frequency", "Hz");
  DefineSetting(4, "Low-pass  -3dB frequency", "Hz");
}

int32_t TBPFilter::CheckSettings() const {
  if (int32_t R = TCustomFilter::CheckSettings()) return R;
  if (!IsInHalfBand(GetSetting(3))) return 3;
  return IsInHalfBand(GetSetting(4)) ? 0 : 4;
}

void TBPFilter::CalcCoefficients() {
  TCustomIIRFilter::CalcCoefficients();
  const long double T = 1.0L / GetSampleFrequency(), G = GetSetting(2), F3 = GetSetting(3), F4 = GetSetting(4);
  const long double A = 2 * kPi * F4 * T;
  const long double C = Dbl(2 * kPi * F3 * T);
  const long double F = 2 * (A + C);
  const long double D = Dbl(F + 4 + A * C);
  SetOrder(2, 2);
  FB = {2 * G * A / D, 0.0L, -2 * G * A / D};
  FA[1] = (8 - 2 * A * C) / D;
  FA[2] = (F - 4 - A * C) / D;
}

std::string TBPFilter::ShortDescription() const {
  return "HP:" + FormatFloatG(GetSetting(3), EnglishFormatSettings()) +
         "Hz LP:" + FormatFloatG(GetSetting(4), EnglishFormatSettings()) + "Hz";
}

// ---- DUE family ----

TDUEFilter::TDUEFilter() {
  SetSettingCount(3);
  DefineSetting(0, "Inverse low-pass & integrator", "");
  DefineSetting(3, "-3dB frequency", "Hz");
}

int32_t TDUEFilter::CheckSettings() const {
  if (int32_t R = TCustomFilter::CheckSettings()) return R;
  return IsInHalfBand(GetSetting(3)) ? 0 : 3;
}

void TDUEFilter::CalcCoefficients() {
  TCustomIIRFilter::CalcCoefficients();
  const long double T = 1.0L / GetSampleFrequency(), G = GetSetting(2);
  const long double Tau = Dbl(1 / Prewarped(GetSetting(3)));
  SetOrder(1, 0);
  FB = {G * (T / 2 + Tau), G * (T / 2 - Tau)};
}

TDUE1987Filter::TDUE1987Filter() = default;
int32_t TDUE1987Filter::CheckSettings() const { return TDUEFilter::CheckSettings(); }
void TDUE1987Filter::CalcCoefficients() {
  TDUEFilter::CalcCoefficients();
  const long double T = 1.0L / GetSampleFrequency(), G = GetSetting(2);
  const long double Tau = Dbl(1 / Prewarped(GetSetting(3)));
  FB = {G * Tau, G * (T - Tau)};
}

TDUE2007Filter::TDUE2007Filter() = default;
int32_t TDUE2007Filter::CheckSettings() const { return TDUEFilter::CheckSettings(); }
void TDUE2007Filter::CalcCoefficients() {
  TDUEFilter::CalcCoefficients();
  const long double T = 1.0L / GetSampleFrequency(), G = GetSetting(2);
  const long double Tau = Dbl(1 / Prewarped(GetSetting(3)));
  FB = {G * (T + Tau), -G * Tau};
}

// ---- SE, G, 1-G, BP12 ----

TSEFilter::TSEFilter() {
  SetSettingCount(5);
  DefineSetting(0, "Inverse of low-pass & G", "");
  DefineSetting(3, "Cut-off frequency", "Hz");
  DefineSetting(4, "Center frequency", "Hz");
  DefineSetting(5, "Bandwidth", "Hz");
}

int32_t TSEFilter::CheckSettings() const {
  if (int32_t R = TCustomFilter::CheckSettings()) return R;
  for (int32_t I = 3; I <= 5; ++I) {
    if (!IsInHalfBand(GetSetting(I))) return I;
  }
  return 0;
}

void TSEFilter::CalcCoefficients() {
  TCustomIIRFilter::CalcCoefficients();
  const long double T = 1.0L / GetSampleFrequency(), G = GetSetting(2);
  const long double F3 = GetSetting(3), F4 = GetSetting(4), F5 = GetSetting(5);
  const long double TW = T * Prewarped(F4);
  const long double W = Dbl(TW * TW);
  const long double D5 = Dbl(2 * T * 2 * kPi * F5);
  const long double D = Dbl(W + 4 + D5);
  const long double C = Dbl(2 / Prewarped(F3));
  const long double L = 4 * kPi * G * F5;
  SetOrder(2, 2);
  FA[1] = (8 - 2 * W) / D;
  FA[2] = (D5 - 4 - W) / D;
  FB = {(T + C) * L / D, -2 * C * L / D, (C - T) * L / D};
}

namespace {
// The resonator quantities shared by G and 1-G: d, W and D.
struct TResonator {
  long double D4, W, D;
};
TResonator Resonator(long double T, long double CenterPrewarped, long double Bandwidth) {
  TResonator R;
  R.D4 = Dbl(4 * kPi * Bandwidth * T);
  const long double TW = T * CenterPrewarped;
  R.W = Dbl(TW * TW);
  R.D = Dbl(R.D4 + 4 + R.W);
  return R;
}

int32_t CheckResonator(const TCustomFilter& F) {
  const double Fs = F.GetSampleFrequency(), F3 = F.GetSetting(3), F4 = F.GetSetting(4);
  if (!(F3 > 0 && F3 <= Fs / 2)) return 3;
  return (F4 > 0 && F4 <= Fs / 4) ? 0 : 4;
}
}  // namespace

TGFilter::TGFilter() {
  SetSettingCount(4);
  DefineSetting(0, "Second order resonator", "");
  DefineSetting(3, "Center frequency", "Hz");
  DefineSetting(4, "Bandwidth (-3dB)", "Hz");
}

int32_t TGFilter::CheckSettings() const {
  if (int32_t R = TCustomFilter::CheckSettings()) return R;
  return CheckResonator(*this);
}

void TGFilter::CalcCoefficients() {
  TCustomIIRFilter::CalcCoefficients();
  const long double T = 1.0L / GetSampleFrequency(), G = GetSetting(2);
  const TResonator R = Resonator(T, Prewarped(GetSetting(3)), GetSetting(4));
  SetOrder(2, 2);
  FB = {G * R.D4 / R.D, 0.0L, -G * R.D4 / R.D};
  FA[1] = -(2 * R.W - 8) / R.D;
  FA[2] = -(R.W + 4 - R.D4) / R.D;
}

TInvGFilter::TInvGFilter() {
  SetSettingCount(4);
  DefineSetting(0, "Inverse of second order resonator", "");
  DefineSetting(3, "Center frequency", "Hz");
  DefineSetting(4, "Bandwidth (-3dB)", "Hz");
}

int32_t TInvGFilter::CheckSettings() const {
  if (int32_t R = TCustomFilter::CheckSettings()) return R;
  return CheckResonator(*this);
}

void TInvGFilter::CalcCoefficients() {
  TCustomIIRFilter::CalcCoefficients();
  const long double T = 1.0L / GetSampleFrequency(), G = GetSetting(2);
  const TResonator R = Resonator(T, Prewarped(GetSetting(3)), GetSetting(4));
  SetOrder(2, 2);
  FB = {(R.W + R.D4 * (1 - G) + 4) / R.D, (2 * R.W - 8) / R.D, (R.W + 4 - R.D4 * (1 - G)) / R.D};
  FA[1] = -(2 * R.W - 8) / R.D;
  FA[2] = -(R.W + 4 - R.D4) / R.D;
}

TBP12Filter::TBP12Filter() {
  SetSettingCount(4);
  DefineSetting(0, "1st order HP & 2nd order LP", "");
  DefineSetting(3, "High-pass -3dB frequency", "Hz");
  DefineSetting(4, "Low-pass  -3dB frequency", "Hz");
}

int32_t TBP12Filter::CheckSettings() const {
  if (int32_t R = TCustomFilter::CheckSettings()) return R;
  const double F3 = GetSetting(3), F4 = GetSetting(4);
  if (!IsInHalfBand(F3)) return 3;
  return (F4 > 0 && F3 <= F4 && F4 <= GetSampleFrequency() / 2) ? 0 : 4;
}

// The bilinear transform of G s wl^2 / ((s + wh) (s + wl)^2). The z^-1
// feedback term carries -3 q c / 8, like the other terms of the third-order
// expansion (with -q c / 8 the poles would move off the design and the low-pass
// corner would shift).
void TBP12Filter::CalcCoefficients() {
  TCustomIIRFilter::CalcCoefficients();
  const long double T = 1.0L / GetSampleFrequency(), G = GetSetting(2), F3 = GetSetting(3), F4 = GetSetting(4);
  const long double A = 2 * kPi * F4 * T;
  const long double C = Dbl(2 * kPi * F3 * T);
  const long double Q = A * A;
  const long double D = Dbl(Q / 4 + A + C / 2 + 1 + A * C / 2 + Q * C / 8);
  const long double B = Q * G / 4 / D;
  SetOrder(3, 3);
  FB = {B, B, -B, -B};
  FA[1] = (A + C / 2 + 3 - Q / 4 - A * C / 2 - 3 * Q * C / 8) / D;
  FA[2] = (A * C / 2 + Q / 4 + A + C / 2 - 3 - 3 * Q * C / 8) / D;
  FA[3] = (A * C / 2 + Q / 4 + 1 - C / 2 - A - Q * C / 8) / D;
}

// ---- DC attenuator and un-attenuator ----

namespace {
int32_t CheckDCatt(const TCustomFilter& F) {
  const double Fs = F.GetSampleFrequency(), F3 = F.GetSetting(3), F4 = F.GetSetting(4);
  if (!(F4 > 0 && F4 <= Fs / 2)) return 4;
  return (F3 > 0 && F3 < 1) ? 0 : 3;
}
}  // namespace

TDCattFilter::TDCattFilter() {
  SetSettingCount(4);
  DefineSetting(0, "DC attenuator", "");
  DefineSetting(3, "0 < DC gain < 1", "");
  DefineSetting(4, "DC Bandwidth", "Hz");
}

int32_t TDCattFilter::CheckSettings() const {
  if (int32_t R = TCustomFilter::CheckSettings()) return R;
  return CheckDCatt(*this);
}

void TDCattFilter::CalcCoefficients() {
  TCustomIIRFilter::CalcCoefficients();
  const long double G = GetSetting(2), F3 = GetSetting(3);
  const long double W = Prewarped(GetSetting(4));
  const long double H = 1.0L / GetSampleFrequency() / 2;
  const long double A = H * (W + W * (1 - F3) / F3);
  SetOrder(1, 1);
  FB = {G * (W * H + 1) / (A + 1), G * (W * H - 1) / (A + 1)};
  FA[1] = (1 - A) / (A + 1);
}

TINVDCattFilter::TINVDCattFilter() {
  SetSettingCount(4);
  DefineSetting(0, "DC un-attenuator", "");
  DefineSetting(3, "0 < DC gain < 1", "");
  DefineSetting(4, "DC Bandwidth", "Hz");
}

int32_t TINVDCattFilter::CheckSettings() const {
  if (int32_t R = TCustomFilter::CheckSettings()) return R;
  return CheckDCatt(*this);
}

void TINVDCattFilter::CalcCoefficients() {
  TCustomIIRFilter::CalcCoefficients();
  const long double G = GetSetting(2), F3 = GetSetting(3);
  const long double W = Prewarped(GetSetting(4));
  const long double H = 1.0L / GetSampleFrequency() / 2;
  const long double A = H * (W + W * (1 - F3) / F3);
  const long double Gw = W * H + 1;
  SetOrder(1, 1);
  FB = {G * (A + 1) / Gw, G * (A - 1) / Gw};
  FA[1] = (1 - W * H) / Gw;
}

// ---- DERIVATIVE ----

TDerivative::TDerivative() { DefineSetting(0, "Derivative (dY/dt)", ""); }

int32_t TDerivative::CheckSettings() const { return TCustomFilter::CheckSettings(); }

void TDerivative::CalcCoefficients() {
  TCustomIIRFilter::CalcCoefficients();
  const long double G = GetSetting(2);
  SetOrder(1, 0);
  FB = {G, -G};
  FOutputScale = GetSampleFrequency();
}

// ---- Half-order smoothers ----

long double TLP05RateFrequencyConvertor::Magnitude(long double Rate, long double F) const {
  const long double OneMinus = 1 - Rate;
  return Rate / sqrtl(1 - 2 * OneMinus * cosl(2 * kPi * F / FSampleFrequency) + OneMinus * OneMinus);
}

bool TLP05RateFrequencyConvertor::RateOfFrequency(long double F, double& Rate) const {
  const long double Target = 1 / sqrtl(2.0L);
  long double Root = 0;
  long double Tolerance = kSearchTolerance;
  if (!RegulaFalsi(Root, Tolerance, 1, 0, [&](long double R) { return Magnitude(R, F) - Target; })) {
    return false;
  }
  if (!(Root > 0 && Root <= 1)) {  // NaN too
    return false;
  }
  Rate = static_cast<double>(Root);
  return true;
}

bool TLP05RateFrequencyConvertor::FrequencyOfRate(double Rate, double& F) const {
  const long double Target = 1 / sqrtl(2.0L);
  const long double Nyquist = FSampleFrequency / 2;
  auto Error = [&](long double Freq) { return Magnitude(Rate, Freq) - Target; };
  // A rate whose -3 dB point lies at the Nyquist frequency (within the search
  // tolerance) has no sign change between the bounds but a root at one of them.
  if (fabsl(Error(Nyquist)) <= kSearchTolerance) {
    F = static_cast<double>(Nyquist);
    return true;
  }
  long double Root = 0;
  long double Tolerance = kSearchTolerance;
  if (!RegulaFalsi(Root, Tolerance, Nyquist, 0, Error)) {
    return false;
  }
  if (!(Root > 0 && Root <= Nyquist)) {
    return false;
  }
  F = static_cast<double>(Root);
  return true;
}

TLP05Filter::TLP05Filter() {
  SetSettingCount(3);
  DefineSetting(0, "Half order low-pass", "");
  DefineSetting(3, "Rate", "Hz");
}

bool TLP05Filter::SearchRate(int32_t Index, double& Rate, double& Frequency) const {
  const TLP05RateFrequencyConvertor Convertor(GetSampleFrequency());
  return Convertor.RateOfFrequency(GetSetting(Index), Rate) && Convertor.FrequencyOfRate(Rate, Frequency);
}

int32_t TLP05Filter::CheckSettings() const {
  if (int32_t R = TCustomFilter::CheckSettings()) return R;
  double Rate = 0, Frequency = 0;
  if (!IsInHalfBand(GetSetting(3)) || !SearchRate(3, Rate, Frequency)) return 3;
  return 0;
}

void TLP05Filter::CalcCoefficients() {
  TCustomIIRFilter::CalcCoefficients();
  double Rate = 0, Frequency = 0;
  SearchRate(3, Rate, Frequency);  // succeeds: the settings were just checked
  FRateUp = Rate;
  SetSetting(3, Frequency);
  FNeedsRecalculation = false;
  FY.resize(1, 0.0L);
}

void TLP05Filter::InitSteadyState(long double X) {
  if (FNeedsRecalculation) {
    CalcCoefficients();
  }
  FY.assign(FY.size(), X);
}

long double TLP05Filter::ProcessValue(long double X) {
  long double Y = FY[0];
  Y = Y + (static_cast<long double>(GetSetting(2)) * X - Y) * FRateUp;
  FY[0] = Y;
  return Y;
}

void TLP05Filter::DefineTwoRateSettings() {
  SetSettingCount(4);
  DefineSetting(3, "Rate up", "Hz");
  DefineSetting(4, "Rate down", "Hz");
}

int32_t TLP05Filter::CheckTwoRateSettings() const {
  if (int32_t R = TLP05Filter::CheckSettings()) return R;
  const double F4 = GetSetting(4);
  double Rate = 0, Frequency = 0;
  if (!(F4 > 0 && F4 < GetSampleFrequency() / 2) || !SearchRate(4, Rate, Frequency)) return 4;
  return 0;
}

void TLP05Filter::CalcTwoRateCoefficients() {
  TLP05Filter::CalcCoefficients();
  double Rate = 0, Frequency = 0;
  SearchRate(4, Rate, Frequency);  // succeeds: the settings were just checked
  FRateDown = Rate;
  SetSetting(4, Frequency);
  FNeedsRecalculation = false;
}

long double TLP05Filter::TwoRateStep(long double X) {
  long double Y = FY[0];
  const long double D = static_cast<long double>(GetSetting(2)) * X - Y;
  Y = Y + D * (D >= 0 ? FRateUp : FRateDown);
  FY[0] = Y;
  return Y;
}

TLP05NSFilter::TLP05NSFilter() {
  DefineTwoRateSettings();
  DefineSetting(0, "LP0.5NS:Half order LP not symmetric", "");
}

int32_t TLP05NSFilter::CheckSettings() const { return CheckTwoRateSettings(); }
void TLP05NSFilter::CalcCoefficients() { CalcTwoRateCoefficients(); }
long double TLP05NSFilter::ProcessValue(long double X) { return TwoRateStep(X); }

THP05NSFilter::THP05NSFilter() {
  DefineTwoRateSettings();
  DefineSetting(0, "HP0.5NS:Half order HP not symmetric", "");
}

int32_t THP05NSFilter::CheckSettings() const { return CheckTwoRateSettings(); }
void THP05NSFilter::CalcCoefficients() { CalcTwoRateCoefficients(); }
long double THP05NSFilter::ProcessValue(long double X) { return X - TwoRateStep(X); }

}  // namespace quorvel
