// The real-input FFT of the frequency analysis: the unnormalised discrete Fourier transform
// X[k] = sum x[n] e^(-2 pi i k n / N) of N real samples, bins 0 .. N/2, for N a power of two.
#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorvel {

// A transform of one size; its tables are built once, in the constructor. Not thread-safe.
class TCustomFFT {
 public:
  // Raises Exception "ANrSamples should be a power of 2" unless N is a power of two (>= 2).
  explicit TCustomFFT(int32_t N);
  virtual ~TCustomFFT() = default;
  TCustomFFT(const TCustomFFT&) = delete;
  TCustomFFT& operator=(const TCustomFFT&) = delete;

  int32_t N() const { return FN; }
  int32_t M() const { return FM; }
  // Input holds N values; Re and Im receive N/2 + 1 values each.
  virtual void Transform(const std::vector<double>& Input, std::vector<double>& Re, std::vector<double>& Im) = 0;

 private:
  int32_t FN;
  int32_t FM;
};

// The real transform over KissFFT's double-precision real FFT (N/2 complex points).
class TRealFFT : public TCustomFFT {
 public:
  explicit TRealFFT(int32_t N);
  ~TRealFFT() override;
  void Transform(const std::vector<double>& Input, std::vector<double>& Re, std::vector<double>& Im) override;

 private:
  struct TPlan;
  std::unique_ptr<TPlan> FPlan;
  std::vector<std::complex<double>> FOut;
};

}  // namespace quorvel
