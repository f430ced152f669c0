// The real FFT over KissFFT: N real samples are transformed as N/2 complex points, whose packed
// result holds bin 0 in the real part and bin N/2 in the imaginary part of its first entry.
#include "viewer/display/helpers/spectrum/RealFFT.h"

#include <kissfft/kissfft.hh>

#include "foundation/Exceptions.h"

namespace quorvel {

namespace {

// log2 N, or -1 when N is not a power of two.
int32_t PowerOfTwoExponent(int32_t N) {
  if (N <= 0 || (N & (N - 1)) != 0) return -1;
  int32_t M = 0;
  while ((int32_t{1} << M) < N) ++M;
  return M;
}

}  // namespace

TCustomFFT::TCustomFFT(int32_t N) : FN(N), FM(PowerOfTwoExponent(N)) {
  if (FM < 0) throw Exception("ANrSamples should be a power of 2");
}

struct TRealFFT::TPlan {
  explicit TPlan(size_t Half) : Fft(Half, false) {}
  kissfft<double> Fft;
};

TRealFFT::TRealFFT(int32_t N)
    : TCustomFFT(N), FPlan(std::make_unique<TPlan>(static_cast<size_t>(N / 2))), FOut(static_cast<size_t>(N / 2) + 1) {}

TRealFFT::~TRealFFT() = default;

void TRealFFT::Transform(const std::vector<double>& Input, std::vector<double>& Re, std::vector<double>& Im) {
  const size_t Count = static_cast<size_t>(N());
  if (Input.size() < Count) throw ERangeError("The transform needs " + std::to_string(Count) + " samples");
  const size_t Half = Count / 2;
  Re.assign(Half + 1, 0.0);
  Im.assign(Half + 1, 0.0);
  if (Count == 1) {
    Re[0] = Input[0];
    return;
  }
  FPlan->Fft.transform_real(Input.data(), FOut.data());
  Re[0] = FOut[0].real();
  Re[Half] = FOut[0].imag();
  for (size_t K = 1; K < Half; ++K) {
    Re[K] = FOut[K].real();
    Im[K] = FOut[K].imag();
  }
}

}  // namespace quorvel
