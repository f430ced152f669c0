// Helpers of the checker tests: running a checker on a file and reading its messages as
// (text, code) pairs, so that a test compares a whole golden list at once.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "../EDFTestSupport.h"
#include "foundation/FileStream.h"
#include "recording/checker/EDFFileChecker.h"

namespace quorvel::checkertest {

struct TMsg {
  std::string Text;
  int32_t Code = 0;
  bool operator==(const TMsg&) const = default;
};

inline std::ostream& operator<<(std::ostream& Out, const TMsg& M) {
  return Out << "{\"" << M.Text << "\", " << M.Code << "}";
}

inline std::vector<TMsg> Messages(const TCustomEDFFileChecker& Checker) {
  std::vector<TMsg> Result;
  for (size_t I = 0; I < Checker.Errors().Count(); ++I) {
    Result.push_back({Checker.Errors().Message(I).Text, Checker.Errors().Message(I).Code});
  }
  return Result;
}

// Checks the file at Path with Checker; returns Check's result.
inline bool CheckFile(TCustomEDFFileChecker& Checker, const std::string& Path, uint8_t Flags) {
  TFileStream Stream(Path, fmOpenRead | fmShareDenyWrite);
  return Checker.Check(&Stream, Path, Flags);
}

inline constexpr uint8_t AllChecks = CheckHeaderFlag | CheckSignalRangesFlag | CheckClippingFlag;

}  // namespace quorvel::checkertest
