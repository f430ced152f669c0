// The base of the sleep report modules: they consult the hypnogram module of the report (its epoch grid, its
// sleep times and stage epochs), which the sleep report generator hands them before every period.
#pragma once

#include "foundation/Exceptions.h"
#include "viewer/reports/framework/EDFplusAnalysisModule.h"

namespace quorvel {

// A scored annotation that a sleep module cannot analyse ("Unrecognized Apnea annotation").
QUORVEL_DECLARE_EXCEPTION(EEDFplusAnalysisException, Exception);

class TCustomHypnogramModule;

class TCustomSleepModule : public TCustomEDFplusAnalysisModule {
 public:
  explicit TCustomSleepModule(TCustomEDFplusAnalysisModuleList* ModuleList) : TCustomEDFplusAnalysisModule(ModuleList) {
    SetName("SleepAnalysisBase");
  }

  // The hypnogram module of the report (not owned); nullptr for none.
  TCustomHypnogramModule* HypnogramModule() const { return FHypnogramModule; }
  virtual void SetHypnogramModule(TCustomHypnogramModule* Module) { FHypnogramModule = Module; }

 private:
  TCustomHypnogramModule* FHypnogramModule = nullptr;
};

}  // namespace quorvel
