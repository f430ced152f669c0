// The recursive filters: the block loops per order in extended and double
// precision (with the look-ahead form), the choice between them, steady state,
// snapshots and the coefficient design of each filter. Named intermediate
// quantities (K, c, tau, W, d, D) are rounded to doubles as the filters have
// always done; the coefficients are extended.
#include "recording/filters/IIRFilters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "foundation/NumericHelpers.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"

namespace quorvel {

namespace {
// Runs the recursive filters by the difference equation y[n] = sum B[i] x[n-i] + sum A[i] y[n-i],
// with a scale on the output. A filter's CalcCoefficients first has the base check the settings,
// then sizes and fills FB and FA; PrepareProcess afterwards builds the kernels from them and
// chooses double or extended precision. The loops share the histories FX and FY, where index 1 is
// the newest past value and outputs are kept unscaled, so one loop can continue where another
// stopped. The half-order smoothers keep a single value, FY[0], instead.
constexpr long double kPi = std::numbers::pi_v<long double>;
// Serves both as the tolerance of the root searches and as the distance at which a magnitude
// counts as being on target at the Nyquist frequency.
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

// The designs call this first, so that they calculate only with settings that passed
// CheckSettings. On an invalid setting it throws before the flag is cleared, and the next run
// tries again. The stale mark makes PrepareProcess rebuild the kernels from the new coefficients.
void TCustomIIRFilter::CalcCoefficients() {
  const int32_t Invalid = FirstInvalidSetting();
  if (Invalid != 0) {
    throw ERangeError(std::string(ClassName()) + ": Filter setting " + SettingName(Invalid) + " out of range");
  }
  FNeedsRecalculation = false;
  FKernelStale = true;
}

// Sets all coefficients to zero, so a design has to call this before it fills FB and FA. The
// histories are resized but not cleared: a new gain or frequency of the same order continues from
// the running state.
void TCustomIIRFilter::SetOrder(int32_t NB, int32_t NA) {
  FB.assign(static_cast<size_t>(NB) + 1, 0.0L);
  FA.assign(static_cast<size_t>(NA) + 1, 0.0L);
  FA[0] = 1.0L;
  FXLength = static_cast<size_t>(NB) + 1;
  FYLength = static_cast<size_t>(NA) + 2;
  // The look-ahead loop of the first and second orders reaches na outputs and
  // na inputs further back; every loop keeps those histories up to date.
  const bool LookAhead = (NA == 1 || NA == 2) && NB <= 2;
  // For order (2, 2) FXLength is 3 and FYLength 4, but both histories get 5 entries, since the
  // look-ahead loop reads four inputs and four outputs back.
  FX.resize(LookAhead ? static_cast<size_t>(NB + NA) + 1 : FXLength, 0.0L);
  FY.resize(LookAhead ? std::max<size_t>(2 * static_cast<size_t>(NA) + 1, FYLength) : FYLength, 0.0L);
}

// Gives the analog angular frequency that the bilinear transform maps onto F, which is 2 fs tan(pi
// F / fs). At F = fs / 4 the tangent is 1 and the result 2 fs, against 1.571 fs without the
// correction; towards fs / 2 it grows steeply.
long double TCustomIIRFilter::Prewarped(long double F) const {
  const long double T = 1.0L / GetSampleFrequency();
  return 2 * kPi * tanl(kPi * F * T) / (kPi * T);
}

// Coefficients come first, because deriving them is what makes the kernels stale. The flags are
// tested separately since SetFilterGain and DoReset may already have derived the coefficients
// without building kernels.
void TCustomIIRFilter::PrepareProcess() {
  if (FNeedsRecalculation) {
    CalcCoefficients();
  }
  if (FKernelStale) {
    SetUpKernel();
  }
}

// Prepares the filter first because the answer depends on the kernels, so invalid settings raise
// ERangeError here as well.
bool TCustomIIRFilter::RunsInDouble() {
  PrepareProcess();
  return FiltersInDouble();
}

namespace {

// The sum of |h| over the impulse response of 1 / (1 - sum A[i] z^-i), summed
// until it has died away (the last na values below 1e-10 of the sum: the rest
// adds at most 1e-7 of it while the sum is below 1000) or it passes Limit.
long double AllPoleNoiseGain(const std::vector<long double>& A, long double Limit) {
  const size_t NA = A.size() - 1;
  if (NA == 0) {
    return 1;
  }
  std::vector<long double> H(NA + 1, 0.0L);  // H[i] = h[n - i]
  long double Sum = 0;
  constexpr size_t kMaxSteps = 10000000;
  // Feeds in a unit impulse and follows the feedback alone. With A[1] = 0.5 the values are 1, 0.5,
  // 0.25 and so on, and the sum tends to 2.
  for (size_t N = 0; N < kMaxSteps; ++N) {
    long double V = N == 0 ? 1.0L : 0.0L;
    for (size_t I = 1; I <= NA; ++I) V += A[I] * H[I];
    for (size_t I = NA; I >= 2; --I) H[I] = H[I - 1];
    H[1] = V;
    Sum += fabsl(V);
    if (!(Sum <= Limit)) {  // NaN too
      return Sum;
    }
    long double Recent = 0;
    for (size_t I = 1; I <= NA; ++I) Recent = std::max(Recent, fabsl(H[I]));
    // The last NA values alone determine all later ones, so the maximum over them is tested: a
    // single small value, such as a zero crossing of an oscillating response, does not end the
    // sum.
    if (N >= NA && Recent <= 1e-10L * Sum) {
      return Sum;
    }
  }
  // A response that has not died away within the step cap is reported as over the limit, so the
  // filter runs in extended precision.
  return Limit * 2;
}

// The product of the polynomials P and Q in z^-1.
std::vector<long double> Product(const std::vector<long double>& P, const std::vector<long double>& Q) {
  std::vector<long double> R(P.size() + Q.size() - 1, 0.0L);
  for (size_t I = 0; I < P.size(); ++I)
    for (size_t J = 0; J < Q.size(); ++J) R[I + J] += P[I] * Q[J];
  return R;
}

// The feedback of the look-ahead form: A(z) A(-z), a polynomial in z^-2, in
// the form 1 - sum C[i] z^-i (C[0] = 1).
std::vector<long double> LookAheadFeedback(const std::vector<long double>& A) {
  std::vector<long double> Pos(A.size()), Neg(A.size());
  for (size_t I = 0; I < A.size(); ++I) {
    Pos[I] = I == 0 ? 1.0L : -A[I];
    Neg[I] = (I % 2 == 0) ? Pos[I] : -Pos[I];
  }
  // For the first order this is (1 - a z^-1)(1 + a z^-1) = 1 - a^2 z^-2: with a = 0.9 the feedback
  // two samples back becomes 0.81. The odd powers cancel for either order.
  std::vector<long double> C = Product(Pos, Neg);
  // Back to the sign convention of FA, where feedback terms are added.
  for (size_t I = 1; I < C.size(); ++I) C[I] = -C[I];
  C[0] = 1;
  return C;
}

}  // namespace

// Measures how far rounding errors made in the recursion can add up. The look-ahead form has extra
// poles at the mirrored positions, so the worse of the two forms counts. With a = 0.9 the plain
// form gives 10 and the look-ahead form 1 / (1 - 0.81), about 5.3. Without feedback coefficients
// the gain is 1.
long double TCustomIIRFilter::FeedbackNoiseGain(long double Limit) const {
  if (FA.empty()) {
    return 1;
  }
  const std::vector<long double> A(FA.begin(), FA.end());
  const long double Gain = AllPoleNoiseGain(A, Limit);
  if (!HasLookAhead() || !(Gain <= Limit)) {
    return Gain;
  }
  return std::max(Gain, AllPoleNoiseGain(LookAheadFeedback(A), Limit));
}

// Besides the order, this asks for histories as deep as SetOrder makes them for the look-ahead
// loop. On empty vectors the unsigned subtractions wrap, and the emptiness tests then make the
// answer false before a derived size matters.
bool TCustomIIRFilter::HasLookAhead() const {
  const size_t NA = FA.size() - 1, NB = FB.size() - 1;
  return !FA.empty() && !FB.empty() && (NA == 1 || NA == 2) && NB <= 2 && FX.size() == NB + NA + 1 &&
         FY.size() >= 2 * NA + 1;
}

// The fixed loops only calculate the full sum. A filter that leaves the input terms out of its
// output or blends in the previous output has to take the general form in FilterBlock.
bool TCustomIIRFilter::HasOrderLoop() const {
  return FKernelOrder >= 0 && IncludeInputTerms && PreviousOutputWeight == 0;
}

bool TCustomIIRFilter::FiltersInDouble() const { return FKernelInDouble && HasOrderLoop(); }

// Shows only the length that belongs to the order and leaves out the extra depth kept for the
// look-ahead loop. The minimum keeps the view inside a history of another size.
std::span<const long double> TCustomIIRFilter::X() const { return {FX.data(), std::min(FX.size(), FXLength)}; }

std::span<const long double> TCustomIIRFilter::Y() const { return {FY.data(), std::min(FY.size(), FYLength)}; }

// Clears every kernel first, so that no coefficient of an earlier order survives. An order without
// a fixed loop leaves FKernelOrder at -1, and FilterBlock then reads FB and FA directly.
void TCustomIIRFilter::SetUpKernel() {
  FKernelStale = false;
  FKernelOrder = -1;
  FExtendedKernel = {};
  FDoubleKernel = {};
  FLookAheadKernel = {};
  if (!FB.empty() && !FA.empty()) {
    const size_t NB = FB.size() - 1, NA = FA.size() - 1;
    const bool Known = (NB == 1 && NA <= 1) || (NB == 2 && NA == 2) || (NB == 3 && NA == 3);
    if (Known && FX.size() >= NB + 1 && FY.size() >= NA + 2) {
      // Packs both orders into one number for the switches: (1, 0) is 4, (1, 1) is 5, (2, 2) is 10
      // and (3, 3) is 15.
      FKernelOrder = static_cast<int32_t>(NB * 4 + NA);
      for (size_t I = 0; I <= NB; ++I) {
        FExtendedKernel.B[I] = FB[I];
        FDoubleKernel.B[I] = static_cast<double>(FB[I]);
      }
      for (size_t I = 1; I <= NA; ++I) {
        FExtendedKernel.A[I] = FA[I];
        FDoubleKernel.A[I] = static_cast<double>(FA[I]);
      }
      FExtendedKernel.Scale = FOutputScale;
      FDoubleKernel.Scale = static_cast<double>(FOutputScale);
    }
    if (HasLookAhead()) {
      // y[n] = sum G[i] x[n - i] + sum C[i] y[n - i] over even i: the input
      // terms are B(z) A(-z), the feedback A(z) A(-z).
      const std::vector<long double> A(FA.begin(), FA.end());
      std::vector<long double> Neg(A.size());
      for (size_t I = 0; I < A.size(); ++I) Neg[I] = I == 0 ? 1.0L : ((I % 2 == 0) ? -A[I] : A[I]);
      // With B = {c, c} and A[1] = a the input terms become {c, c (1 + a), c a}.
      const std::vector<long double> G = Product(std::vector<long double>(FB.begin(), FB.end()), Neg);
      const std::vector<long double> C = LookAheadFeedback(A);
      for (size_t I = 0; I < G.size() && I < 5; ++I) FLookAheadKernel.G[I] = static_cast<double>(G[I]);
      // The odd feedback terms are zero by construction, so only C[2] and C[4] are carried over.
      for (size_t I = 2; I < C.size() && I < 5; I += 2) FLookAheadKernel.C[I] = static_cast<double>(C[I]);
      FLookAheadKernel.Scale = static_cast<double>(FOutputScale);
    }
  }
  // A NaN gain fails this comparison too and leaves the filter in extended precision.
  FKernelInDouble = FeedbackNoiseGain(kMaxDoubleNoiseGain) <= kMaxDoubleNoiseGain;
}

namespace {

// One block of the difference equation of order (NB, NA) with the
// coefficients and histories in locals. The input terms and the older outputs
// are summed first and the last output last, so that the recursion waits on
// one multiplication and one addition per sample. Histories are kept DX inputs
// and DY outputs deep (deeper than the order for the look-ahead loop).
template <int NB, int NA, int DX, int DY, class T, class TOut, class TKernel>
void DifferenceEquation(const TKernel& K, const double* In, TOut* Out, size_t N, long double* X, long double* Y) {
  // At least one output is carried even for NA = 0, because Y[1] is read and written whatever the
  // order.
  static_assert(DX >= NB && DY >= NA && DX <= 4 && DY <= 4 && DY >= 1);
  const T B0 = K.B[0], B1 = K.B[1], B2 = K.B[2], B3 = K.B[3];
  const T A1 = K.A[1], A2 = K.A[2], A3 = K.A[3];
  const T Scale = K.Scale;
  // Values beyond the depth of the history are not read from the array, which may be shorter, but
  // start at zero.
  T X1 = DX >= 1 ? static_cast<T>(X[1]) : T(0), X2 = DX >= 2 ? static_cast<T>(X[2]) : T(0);
  T X3 = DX >= 3 ? static_cast<T>(X[3]) : T(0), X4 = DX >= 4 ? static_cast<T>(X[4]) : T(0);
  T Y1 = static_cast<T>(Y[1]), Y2 = DY >= 2 ? static_cast<T>(Y[2]) : T(0);
  T Y3 = DY >= 3 ? static_cast<T>(Y[3]) : T(0), Y4 = DY >= 4 ? static_cast<T>(Y[4]) : T(0);
  // One output from the input U and the histories P1.. (inputs) and Q1.. (outputs).
  auto Step = [&](T U, T P1, T P2, T P3, T Q1, T Q2, T Q3) {
    T S = B0 * U;
    if constexpr (NB >= 1) S += B1 * P1;
    if constexpr (NB >= 2) S += B2 * P2;
    if constexpr (NB >= 3) S += B3 * P3;
    if constexpr (NA >= 3) S += A3 * Q3;
    if constexpr (NA >= 2) S += A2 * Q2;
    if constexpr (NA >= 1) S += A1 * Q1;
    return S;
  };
  size_t I = 0;
  // Two samples per pass, so that the histories move by renaming alone.
  for (; I + 2 <= N; I += 2) {
    const T U0 = static_cast<T>(In[I]), U1 = static_cast<T>(In[I + 1]);
    const T S0 = Step(U0, X1, X2, X3, Y1, Y2, Y3);
    // For the second sample the history moves by one through the arguments alone: U0 is now the
    // previous input and S0 the previous output.
    const T S1 = Step(U1, U0, X1, X2, S0, Y1, Y2);
    // The oldest values move first; X1 and X2 would be lost if U0 and U1 were stored before them.
    X4 = X2;
    X3 = X1;
    X2 = U0;
    X1 = U1;
    Y4 = Y2;
    Y3 = Y1;
    Y2 = S0;
    Y1 = S1;
    // The scale acts on the written value only. S0 enters the history unscaled, otherwise the
    // scale would be fed back.
    Out[I] = static_cast<TOut>(S0 * Scale);
    Out[I + 1] = static_cast<TOut>(S1 * Scale);
  }
  // The last sample of an odd block moves the history by one place instead of two.
  if (I < N) {
    const T U0 = static_cast<T>(In[I]);
    const T S0 = Step(U0, X1, X2, X3, Y1, Y2, Y3);
    X4 = X3;
    X3 = X2;
    X2 = X1;
    X1 = U0;
    Y4 = Y3;
    Y3 = Y2;
    Y2 = Y1;
    Y1 = S0;
    Out[I] = static_cast<TOut>(S0 * Scale);
  }
  // Leaves the newest input in X[0] as the general form does, so the state does not depend on the
  // loop that ran. An empty block changes nothing.
  if (N > 0) {
    X[0] = static_cast<long double>(X1);
  }
  if constexpr (DX >= 1) X[1] = X1;
  if constexpr (DX >= 2) X[2] = X2;
  if constexpr (DX >= 3) X[3] = X3;
  if constexpr (DX >= 4) X[4] = X4;
  Y[1] = Y1;
  if constexpr (DY >= 2) Y[2] = Y2;
  if constexpr (DY >= 3) Y[3] = Y3;
  if constexpr (DY >= 4) Y[4] = Y4;
}

// One block of the look-ahead form of a first (NA = 1) or second (NA = 2)
// order filter in double: y[n] = sum G[i] x[n - i] + C2 y[n - 2] + C4 y[n - 4].
// The same outputs as the difference equation up to rounding, but each output
// waits on the one two samples back, so two samples are in flight at once.
template <int NA, class TKernel>
void LookAhead(const TKernel& K, const double* In, double* Out, size_t N, long double* X, long double* Y) {
  // The input depth is NB + NA for equal orders: 2 for the first order, 4 for the second. Outputs
  // are kept 2 NA deep.
  constexpr int DX = NA == 1 ? 2 : 4;
  const double G0 = K.G[0], G1 = K.G[1], G2 = K.G[2], G3 = K.G[3], G4 = K.G[4];
  const double C2 = K.C[2], C4 = K.C[4];
  const double Scale = K.Scale;
  double X1 = static_cast<double>(X[1]), X2 = static_cast<double>(X[2]);
  double X3 = DX >= 3 ? static_cast<double>(X[3]) : 0.0, X4 = DX >= 4 ? static_cast<double>(X[4]) : 0.0;
  double Y1 = static_cast<double>(Y[1]), Y2 = static_cast<double>(Y[2]);
  double Y3 = NA == 2 ? static_cast<double>(Y[3]) : 0.0, Y4 = NA == 2 ? static_cast<double>(Y[4]) : 0.0;
  // One output from the input U and the histories P1.. (inputs) and Q2, Q4 (outputs).
  auto Step = [&](double U, double P1, double P2, double P3, double P4, double Q2, double Q4) {
    double S = G0 * U + G1 * P1 + G2 * P2;
    if constexpr (DX >= 3) S += G3 * P3;
    if constexpr (DX >= 4) S += G4 * P4;
    if constexpr (NA == 2) S += C4 * Q4;
    return S + C2 * Q2;
  };
  size_t I = 0;
  // Two samples per pass, so that the histories move by renaming alone.
  for (; I + 2 <= N; I += 2) {
    const double U0 = In[I], U1 = In[I + 1];
    const double S0 = Step(U0, X1, X2, X3, X4, Y2, Y4);
    // Reads Y1 and Y3 but not S0, so it need not wait for the line above. With A[1] = 0.5 and B =
    // {1, 0} the kernel is G = {1, 0.5, 0} and C2 = 0.25; the input 1, 0, 0 gives 1, then 0.5 from
    // G1, then 0.25 from C2, the same as the plain recursion.
    const double S1 = Step(U1, U0, X1, X2, X3, Y1, Y3);
    X4 = X2;
    X3 = X1;
    X2 = U0;
    X1 = U1;
    Y4 = Y2;
    Y3 = Y1;
    Y2 = S0;
    Y1 = S1;
    Out[I] = S0 * Scale;
    Out[I + 1] = S1 * Scale;
  }
  if (I < N) {
    const double U0 = In[I];
    const double S0 = Step(U0, X1, X2, X3, X4, Y2, Y4);
    X4 = X3;
    X3 = X2;
    X2 = X1;
    X1 = U0;
    Y4 = Y3;
    Y3 = Y2;
    Y2 = Y1;
    Y1 = S0;
    Out[I] = S0 * Scale;
  }
  if (N > 0) {
    X[0] = X1;
  }
  X[1] = X1;
  X[2] = X2;
  if constexpr (DX >= 3) X[3] = X3;
  if constexpr (DX >= 4) X[4] = X4;
  Y[1] = Y1;
  Y[2] = Y2;
  if constexpr (NA == 2) {
    Y[3] = Y3;
    Y[4] = Y4;
  }
}

}  // namespace

// Runs the loop compiled for the packed order. Callers have to know that HasOrderLoop holds; with
// FKernelOrder at -1 this raises EProgram. Both precisions load the long double histories and
// store them back, so the precision may change between blocks.
template <class T, class TOut>
void TCustomIIRFilter::RunOrderLoop(const TKernel<T>& K, const double* In, TOut* Out, size_t N) {
  long double* X = FX.data();
  long double* Y = FY.data();
  switch (FKernelOrder) {
    case 1 * 4 + 0: DifferenceEquation<1, 0, 1, 1, T>(K, In, Out, N, X, Y); break;
    // The first order needs a depth of only 1, but keeps 2 so that the look-ahead loop finds valid
    // histories when it takes over after an extended block. The second order keeps 4 for the same
    // reason.
    case 1 * 4 + 1: DifferenceEquation<1, 1, 2, 2, T>(K, In, Out, N, X, Y); break;
    case 2 * 4 + 2: DifferenceEquation<2, 2, 4, 4, T>(K, In, Out, N, X, Y); break;
    case 3 * 4 + 3: DifferenceEquation<3, 3, 3, 3, T>(K, In, Out, N, X, Y); break;
    default: throw EProgram("No loop for the order of this filter");
  }
}

// Takes the fixed loop when the order has one, otherwise the general form, which also covers
// PreviousOutputWeight and output without input terms.
void TCustomIIRFilter::FilterBlock(const double* In, long double* Out, size_t N) {
  if (HasOrderLoop()) {
    RunOrderLoop(FExtendedKernel, In, Out, N);
    return;
  }
  // The general form, per sample in the order of the formula (the histories
  // shifted over their whole depth).
  const size_t NA = FA.size() - 1;
  const size_t NB = FB.size() - 1;
  const long double K = PreviousOutputWeight;
  for (size_t Index = 0; Index < N; ++Index) {
    FX[0] = In[Index];
    long double S = 0;
    for (size_t I = 1; I <= NA; ++I) S += FA[I] * FY[I];
    long double V = S;
    for (size_t I = 0; I <= NB; ++I) S += FB[I] * FX[I];
    // Without the input terms V stays the feedback part alone, while S, which goes into the
    // history, still includes the inputs.
    if (IncludeInputTerms) {
      V = S;
    }
    // FY[1] is still the previous output here, so this has to come before the shift. A weight of
    // 0.25 gives a quarter of the previous output plus three quarters of V; a weight of 0 gives V
    // itself.
    V = FY[1] * K + (1 - K) * V;
    V *= FOutputScale;
    for (size_t I = FY.size() - 1; I >= 2; --I) FY[I] = FY[I - 1];
    // The history takes the plain sum, without blend or scale, so neither of them alters the
    // recursion.
    FY[1] = S;
    for (size_t I = FX.size() - 1; I >= 1; --I) FX[I] = FX[I - 1];
    Out[Index] = V;
  }
}

// Orders (1, 1) and (2, 2) run in look-ahead form. Order (1, 0) has no feedback to wait for, and
// order (3, 3) has no look-ahead kernel, so both take the plain loop in double.
void TCustomIIRFilter::DoubleBlock(const double* In, double* Out, size_t N) {
  switch (FKernelOrder) {
    case 1 * 4 + 1: LookAhead<1>(FLookAheadKernel, In, Out, N, FX.data(), FY.data()); break;
    case 2 * 4 + 2: LookAhead<2>(FLookAheadKernel, In, Out, N, FX.data(), FY.data()); break;
    default: RunOrderLoop(FDoubleKernel, In, Out, N);
  }
}

// Runs the block in double on the assumption that the values stay in range, and checks the outputs
// afterwards. If one is too large or NaN, the block is repeated from the saved histories in
// extended precision.
bool TCustomIIRFilter::FilterBlockInDouble(const double* In, double* Out, size_t N) {
  // The histories this block starts from, to run it again in extended
  // precision when a value leaves the range of the double outputs on the way.
  constexpr size_t kMaxHistory = 8;
  if (FX.size() > kMaxHistory || FY.size() > kMaxHistory) {
    throw EProgram("Filter history too long for the double loop");
  }
  std::array<long double, kMaxHistory> X{}, Y{};
  std::copy(FX.begin(), FX.end(), X.begin());
  std::copy(FY.begin(), FY.end(), Y.begin());
  DoubleBlock(In, Out, N);
  if (AllMagnitudesWithin(Out, N, kDoubleClampLimit)) {
    return true;
  }
  // The failed run has already moved the histories on, so they go back to the start of the block
  // before the second run.
  std::copy(X.begin(), X.begin() + static_cast<std::ptrdiff_t>(FX.size()), FX.begin());
  std::copy(Y.begin(), Y.begin() + static_cast<std::ptrdiff_t>(FY.size()), FY.begin());
  long double Values[kMaxBlock];
  FilterBlock(In, Values, N);
  // Values beyond the double range become infinities, which the output rules clamp.
  for (size_t I = 0; I < N; ++I) Out[I] = static_cast<double>(Values[I]);
  // Tells the caller that the outputs may still hold infinities or NaN and need the output rules.
  return false;
}

std::unique_ptr<TCustomFilterState> TCustomIIRFilter::CreateState() const {
  auto State = std::make_unique<TIIRFilterState>();
  State->Y = FY;
  State->X = FX;
  return State;
}

// Takes the histories over only when their sizes match the present order. After a change of order,
// or before the coefficients have been derived, the old values would not fit, and the filter
// starts from zeros instead. A snapshot of another class is an error of the caller.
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

// Derives pending coefficients before clearing, because that may resize the histories. Invalid
// settings therefore raise ERangeError here, after the steady-state flag has been cleared but with
// the histories untouched.
void TCustomIIRFilter::DoReset() {
  FSteadyStateStart = false;
  if (FNeedsRecalculation) {
    CalcCoefficients();
  }
  std::fill(FX.begin(), FX.end(), 0.0L);
  std::fill(FY.begin(), FY.end(), 0.0L);
}

// Switching on only sets the flag. Switching off empties the histories through DoReset, which
// writes the flag directly and so does not come back here.
void TCustomIIRFilter::DoSetSteadyStateStart(bool Value) {
  FSteadyStateStart = Value;
  if (!Value) {
    DoReset();
  }
}

// For a constant input the difference equation settles at Y = X sum B / (1 - sum A). A low-pass
// with its corner at fs / 4 has B = {G/2, G/2} and A[1] = 0, which gives G X. If the feedback sums
// to exactly 1 there is no such level, and the output history starts at 0. The histories are
// unscaled, so FOutputScale has no part in this.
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

// Derives the coefficients at once when all settings are valid. Otherwise the recalculation mark
// stays set and the next run reports the invalid setting.
void TCustomIIRFilter::SetFilterGain(double Value) {
  SetSetting(2, Value);
  if (FirstInvalidSetting() == 0) {
    CalcCoefficients();
  }
}

// ---- LP, HP, NOTCH, BP ----

TLPFilter::TLPFilter() {
  SetSettingCount(3);
  DefineSetting(0, "First order low-pass", "");
  DefineSetting(3, "-3dB frequency", "Hz");
}

// The common settings are tested first, so an invalid rate or gain is reported before the
// frequency that depends on it.
int32_t TLPFilter::CheckSettings() const {
  if (int32_t R = TCustomFilter::CheckSettings()) return R;
  return IsInHalfBand(GetSetting(3)) ? 0 : 3;
}

// Bilinear design with the corner prewarped through the cotangent. At F3 = fs / 4, K is 1, so both
// input terms are G / 2 and the feedback is 0. The gain at frequency zero is 2 C / (1 - A[1]) = G,
// and the equal input terms put a zero at the Nyquist frequency.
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

// Uses pi F3 / fs directly, without prewarping. For 1 Hz at 100 Hz, K is 0.0314 and the feedback
// (1 - K) / (1 + K) = 0.939. The opposite input terms cancel a constant input, and the gain at the
// Nyquist frequency is G.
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
  // Whatever setting was written, the gain goes back to 1. Writing the array directly avoids
  // calling this setter again.
  FSettings[2] = 1.0;
}

int32_t TNotchFilter::CheckSettings() const {
  if (int32_t R = TCustomFilter::CheckSettings()) return R;
  if (CompareDoubleEps(GetSetting(2), 1.0, 0) != 0) return 2;
  if (!IsInHalfBand(GetSetting(3))) return 3;
  const double F4 = GetSetting(4);
  return (F4 > 0 && F4 <= GetSampleFrequency() / 4) ? 0 : 4;
}

// Puts a pair of zeros on the unit circle at the centre frequency, with poles at the same angle
// and radius R just inside. R comes from the chord between the centre and the lower band edge: for
// 1 Hz bandwidth at 200 Hz the chord is 0.0157, and 1 - 0.0157 * 2.528 gives about 0.960.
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

// A first-order low-pass and high-pass in one, with unwarped corners A and C in radians per
// sample. D equals (2 + A)(2 + C), and the poles lie at (2 - A) / (2 + A) and (2 - C) / (2 + C).
// The input terms have zeros at frequency zero and at the Nyquist frequency.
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

// Gives the increment of the integral over one sample: the trapezoid T/2 (x[n] + x[n-1]) plus Tau
// times the change of x. There is no feedback, so the filter does not add up the increments
// itself. A constant input x gives G T x.
void TDUEFilter::CalcCoefficients() {
  TCustomIIRFilter::CalcCoefficients();
  const long double T = 1.0L / GetSampleFrequency(), G = GetSetting(2);
  const long double Tau = Dbl(1 / Prewarped(GetSetting(3)));
  SetOrder(1, 0);
  FB = {G * (T / 2 + Tau), G * (T / 2 - Tau)};
}

TDUE1987Filter::TDUE1987Filter() = default;
int32_t TDUE1987Filter::CheckSettings() const { return TDUEFilter::CheckSettings(); }
// The base call checks the settings and sets the order; only the two input terms are then
// replaced. The integral here is the rectangle on the previous sample, T x[n-1], and the terms
// still sum to G T.
void TDUE1987Filter::CalcCoefficients() {
  TDUEFilter::CalcCoefficients();
  const long double T = 1.0L / GetSampleFrequency(), G = GetSetting(2);
  const long double Tau = Dbl(1 / Prewarped(GetSetting(3)));
  FB = {G * Tau, G * (T - Tau)};
}

TDUE2007Filter::TDUE2007Filter() = default;
int32_t TDUE2007Filter::CheckSettings() const { return TDUEFilter::CheckSettings(); }
// Like the 1987 form, but with the rectangle on the newest sample, T x[n].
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

// The feedback is that of a resonator at setting 4 with the bandwidth of setting 5. The input
// terms are the product of (1 - z^-1) and (T + C) + (T - C) z^-1, the inverse low-pass with
// integration as in the DUE design. They sum to zero, so a constant input dies out.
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
// Multiplying the bilinear form of s^2 + 2 pi B s + w0^2 by T^2 gives W + 4 + D4, 2 W - 8 and W +
// 4 - D4 as the terms of the feedback polynomial, the first of them being D. With the centre at fs
// / 4, W is 4 and the middle term vanishes.
TResonator Resonator(long double T, long double CenterPrewarped, long double Bandwidth) {
  TResonator R;
  R.D4 = Dbl(4 * kPi * Bandwidth * T);
  const long double TW = T * CenterPrewarped;
  R.W = Dbl(TW * TW);
  R.D = Dbl(R.D4 + 4 + R.W);
  return R;
}

// Writes out the half-band test because IsInHalfBand is protected and out of reach for a free
// function. The bandwidth may go up to fs / 4 only: 50 Hz at a rate of 200 Hz.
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

// The gain at the centre frequency is G; the opposite outer input terms make it zero at frequency
// zero and at the Nyquist frequency.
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

// The input less the output of the resonator with the same settings: the input terms are the
// feedback polynomial minus the resonator's input terms. G = 1 removes the centre frequency
// entirely, and G = 0 makes both polynomials equal, so the input passes unchanged.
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
  // Equal corners are accepted. When the high-pass corner lies above the low-pass one, setting 4
  // is reported.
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
  // This is (1 + C / 2)(1 + A / 2)^2 multiplied out, rounded once as a whole.
  const long double D = Dbl(Q / 4 + A + C / 2 + 1 + A * C / 2 + Q * C / 8);
  const long double B = Q * G / 4 / D;
  SetOrder(3, 3);
  // The signs come from (1 - z^-1)(1 + z^-1)^2: one zero at frequency zero and two at the Nyquist
  // frequency.
  FB = {B, B, -B, -B};
  FA[1] = (A + C / 2 + 3 - Q / 4 - A * C / 2 - 3 * Q * C / 8) / D;
  FA[2] = (A * C / 2 + Q / 4 + A + C / 2 - 3 - 3 * Q * C / 8) / D;
  FA[3] = (A * C / 2 + Q / 4 + 1 - C / 2 - A - Q * C / 8) / D;
}

// ---- DC attenuator and un-attenuator ----

namespace {
// The bandwidth is tested before the gain, so setting 4 is reported when both are invalid. The
// gain has to lie strictly above 0 because the designs divide by it.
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

// The analog form is (s + W) / (s + W / F3), and A reduces to H W / F3. A constant input comes out
// at G F3, so F3 = 0.5 halves it, while high frequencies pass with gain G.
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

// Exchanges the numerator and denominator of the DC attenuator. A constant input is raised by 1 /
// F3, and with gain 1 on both and equal settings the two filters cancel each other up to rounding.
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

// The difference of neighbouring samples times the rate: a step from 2 to 5 at 100 Hz with gain 1
// gives 300. The rate goes into FOutputScale, which reaches the kernels only because
// PrepareProcess builds them after this.
void TDerivative::CalcCoefficients() {
  TCustomIIRFilter::CalcCoefficients();
  const long double G = GetSetting(2);
  SetOrder(1, 0);
  FB = {G, -G};
  FOutputScale = GetSampleFrequency();
}

// ---- Half-order smoothers ----

long double TLP05RateFrequencyConvertor::Magnitude(long double Rate, long double F) const {
  // The response of y = y + (x - y) Rate. At F = 0 it is 1 for every positive rate, and a rate of
  // 1 gives 1 at every frequency.
  const long double OneMinus = 1 - Rate;
  return Rate / sqrtl(1 - 2 * OneMinus * cosl(2 * kPi * F / FSampleFrequency) + OneMinus * OneMinus);
}

// Finds the rate whose magnitude at F is 1 / sqrt 2. The bounds 1 and 0 give errors of opposite
// sign (about 0.293 and -0.707) for a positive F. At F = fs / 4 the rate is sqrt 3 - 1, about
// 0.732.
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

// The inverse search. A rate above about 0.828 stays louder than the target even at the Nyquist
// frequency, so it has no such frequency and the answer is false.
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

// Goes from the setting to a rate and back to a frequency, so Frequency is the corner that the
// found rate really has, within the search tolerance. Rate may already be written when the second
// step fails.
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
  // Stores the frequency that the rate really has in place of the requested one. SetSetting marks
  // the filter for recalculation, so the flag has to be cleared again afterwards; otherwise every
  // run would derive the settings anew from already adjusted values.
  SetSetting(3, Frequency);
  FNeedsRecalculation = false;
  // The whole state is one value. Resizing keeps it when the filter is derived again in
  // mid-stream.
  FY.resize(1, 0.0L);
}

void TLP05Filter::InitSteadyState(long double X) {
  if (FNeedsRecalculation) {
    CalcCoefficients();
  }
  FY.assign(FY.size(), X);
}

// The recursion keeps 1 - Rate of the old value, so its impulse response sums to 1 / Rate: 100 for
// a rate of 0.01. With two rates the slower one decides. Without a positive rate the result is
// over the limit.
long double TLP05Filter::FeedbackNoiseGain(long double Limit) const {
  const double Rate = FSmoothing == TSmoothing::OneRate ? FRateUp : std::min(FRateUp, FRateDown);
  return Rate > 0 ? 1.0L / Rate : Limit * 2;
}

// y = y + (G x - y) RateUp, or with two rates d = G x - y, y = y + d (RateUp
// when d >= 0, else RateDown); the output is y, or x - y for the high-pass.
template <class T, class TOut>
void TLP05Filter::Smooth(const double* In, TOut* Out, size_t N) {
  const T G = static_cast<T>(GetSetting(2));
  const T Up = static_cast<T>(FRateUp), Down = static_cast<T>(FRateDown);
  T Y = static_cast<T>(FY[0]);
  switch (FSmoothing) {
    case TSmoothing::OneRate:
      for (size_t I = 0; I < N; ++I) {
        Y = Y + (G * static_cast<T>(In[I]) - Y) * Up;
        Out[I] = static_cast<TOut>(Y);
      }
      break;
    case TSmoothing::TwoRates:
      for (size_t I = 0; I < N; ++I) {
        const T D = G * static_cast<T>(In[I]) - Y;
        // With Up 0.5 and Down 0.1, starting from 0 and gain 1, an input of 10 moves Y to 5, and
        // an input of 0 then lowers it only to 4.5.
        Y = Y + D * (D >= 0 ? Up : Down);
        Out[I] = static_cast<TOut>(Y);
      }
      break;
    case TSmoothing::TwoRatesHighPass:
      for (size_t I = 0; I < N; ++I) {
        const T X = static_cast<T>(In[I]);
        const T D = G * X - Y;
        Y = Y + D * (D >= 0 ? Up : Down);
        Out[I] = static_cast<TOut>(X - Y);
      }
      break;
  }
  // Stores the state back in the shared history, where the next block finds it in either
  // precision.
  FY[0] = Y;
}

void TLP05Filter::FilterBlock(const double* In, long double* Out, size_t N) { Smooth<long double>(In, Out, N); }

void TLP05Filter::DoubleBlock(const double* In, double* Out, size_t N) { Smooth<double>(In, Out, N); }

void TLP05Filter::DefineTwoRateSettings() {
  SetSettingCount(4);
  DefineSetting(3, "Rate up", "Hz");
  DefineSetting(4, "Rate down", "Hz");
}

int32_t TLP05Filter::CheckTwoRateSettings() const {
  // The class name in the call matters: a plain CheckSettings would go to the override of the
  // derived class, which calls this method, and never end.
  if (int32_t R = TLP05Filter::CheckSettings()) return R;
  const double F4 = GetSetting(4);
  double Rate = 0, Frequency = 0;
  // Strictly below fs / 2, unlike setting 3: a value of 50 Hz needs a rate just above 100 Hz.
  if (!(F4 > 0 && F4 < GetSampleFrequency() / 2) || !SearchRate(4, Rate, Frequency)) return 4;
  return 0;
}

// Derives the upward rate through the one-rate design, named by class to avoid calling the
// override again. The check inside that design is virtual and so covers setting 4 as well.
void TLP05Filter::CalcTwoRateCoefficients() {
  TLP05Filter::CalcCoefficients();
  double Rate = 0, Frequency = 0;
  SearchRate(4, Rate, Frequency);  // succeeds: the settings were just checked
  FRateDown = Rate;
  SetSetting(4, Frequency);
  // Writing setting 4 marked the filter for recalculation once more, after the one-rate design had
  // cleared the flag.
  FNeedsRecalculation = false;
}

TLP05NSFilter::TLP05NSFilter() {
  DefineTwoRateSettings();
  DefineSetting(0, "LP0.5NS:Half order LP not symmetric", "");
  // Selects the loop in Smooth and makes FeedbackNoiseGain look at both rates.
  FSmoothing = TSmoothing::TwoRates;
}

int32_t TLP05NSFilter::CheckSettings() const { return CheckTwoRateSettings(); }
void TLP05NSFilter::CalcCoefficients() { CalcTwoRateCoefficients(); }

THP05NSFilter::THP05NSFilter() {
  DefineTwoRateSettings();
  DefineSetting(0, "HP0.5NS:Half order HP not symmetric", "");
  // The smoothing is the same as in the low-pass with two rates; only the written value differs,
  // as the input less the smoothed value.
  FSmoothing = TSmoothing::TwoRatesHighPass;
}

int32_t THP05NSFilter::CheckSettings() const { return CheckTwoRateSettings(); }
void THP05NSFilter::CalcCoefficients() { CalcTwoRateCoefficients(); }

}  // namespace quorvel
