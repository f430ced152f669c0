// The point filters: outputs that depend on the current input alone
// (rectifier, square, square root, dB, gain over 1 - c x, and the EDF+
// log-float coding and decoding). They keep no state and give no snapshot.
#pragma once

#include "recording/filters/Filter.h"

namespace quorvel {

// The common part of the point filters: no state, and Reset, the steady-state
// start and InitSteadyState are ignored.
class TPointFilter : public TCustomFilter {
 public:
  void DoReset() override {}
  void DoSetSteadyStateStart(bool /*Value*/) override {}
  void InitSteadyState(long double /*X*/) override {}

 protected:
  TPointFilter();
};

// G |x|.
class TRectifier : public TPointFilter {
 public:
  TRectifier();
  const char* ClassName() const override { return "TRectifier"; }

 protected:
  void FilterBlock(const double* In, long double* Out, size_t N) override;
};

// G x^2.
class TSqrFilter : public TPointFilter {
 public:
  TSqrFilter();
  const char* ClassName() const override { return "TSqrFilter"; }

 protected:
  void FilterBlock(const double* In, long double* Out, size_t N) override;
};

// G sqrt(x), 0 for negative x.
class TSqrtFilter : public TPointFilter {
 public:
  TSqrtFilter();
  const char* ClassName() const override { return "TSqrtFilter"; }

 protected:
  void FilterBlock(const double* In, long double* Out, size_t N) override;
};

// 20 log10(max(x / f3, 5e-309)) G: decibels relative to setting 3, whose name
// carries the input dimension.
class TdBFilter : public TPointFilter {
 public:
  TdBFilter();
  const char* ClassName() const override { return "TdBFilter"; }
  int32_t CheckSettings() const override;
  void SetInputSignalPhysicalDimension(const std::string& Value) override;

 protected:
  void FilterBlock(const double* In, long double* Out, size_t N) override;
};

// G / (1 - c x), 1.7e308 where 1 - c x vanishes; c is setting 3.
class TGainDivOneMinusX : public TPointFilter {
 public:
  TGainDivOneMinusX();
  const char* ClassName() const override { return "TGainDivOneMinusX"; }

 protected:
  void FilterBlock(const double* In, long double* Out, size_t N) override;
};

// The EDF+ log-float coding of x (unrounded, uncapped) times G: setting 3 is
// Ymin, setting 4 a, and string setting 5 the output dimension.
class TEDFFloatLogFilter : public TPointFilter {
 public:
  TEDFFloatLogFilter();
  const char* ClassName() const override { return "TEDFFloatLogFilter"; }
  int32_t CheckSettings() const override;
  std::string GetStringSetting(int32_t Index) const override;
  void SetStringSetting(int32_t Index, const std::string& Value) override;
  int32_t StringSettingCount() const override { return 1; }
  void SetOutputSignalPhysicalDimension(const std::string& Value) override;

 protected:
  void FilterBlock(const double* In, long double* Out, size_t N) override;
};

// The decoding: Ymin exp(a |x|) with the sign of x, times G.
class TEDFFloatAntiLogFilter : public TEDFFloatLogFilter {
 public:
  TEDFFloatAntiLogFilter();
  const char* ClassName() const override { return "TEDFFloatAntiLogFilter"; }

 protected:
  void FilterBlock(const double* In, long double* Out, size_t N) override;
};

}  // namespace quorvel
