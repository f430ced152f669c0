// A report module for the framework tests: it records every period it runs, may fail or raise on demand and
// writes the answers a test gives it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "viewer/reports/framework/EDFplusAnalysisModule.h"

namespace quorvel::reportstest {

// One run of a module: its period index, period and iterator span.
struct TModuleRun {
  std::string Module;
  int32_t PeriodIndex;
  long double Start, End;
  long double IteratorStart, IteratorEnd;
};

class TTestModule : public TCustomEDFplusAnalysisModule {
 public:
  TTestModule(const std::string& ModuleName, std::vector<TModuleRun>* Runs)
      : TCustomEDFplusAnalysisModule(nullptr), FRuns(Runs) {
    SetName(ModuleName);
  }

  bool Execute() override {
    if (!TCustomEDFplusAnalysisModule::Execute()) return false;
    if (FRuns != nullptr)
      FRuns->push_back({Name(), PeriodIndex(), PeriodStart(), PeriodEnd(), GetIteratorStart(), GetIteratorEnd()});
    if (Raise) throw EQuorvel("module broke");
    return !Fail;
  }
  bool WriteXML() override {
    if (!TCustomEDFplusAnalysisModule::WriteXML()) return false;
    if (Write) Write(*this);
    return true;
  }
  bool GetParameterDescriptions(TNameValueLines& Lines) override {
    Lines.SetValue(Name() + "_Parameter", "What " + Name() + " counts");
    return true;
  }

  bool Fail = false;
  bool Raise = false;
  std::function<void(TTestModule&)> Write;

 private:
  std::vector<TModuleRun>* FRuns;
};

}  // namespace quorvel::reportstest
