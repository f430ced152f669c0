// The base of the sleep report modules: they consult the hypnogram module of the report (its epoch grid, its
// sleep times and stage epochs), which the sleep report generator hands them before every period.
#pragma once

#include "foundation/Exceptions.h"
#include "viewer/reports/framework/EDFplusAnalysisModule.h"

namespace quorvel {

// A scored annotation that a sleep module cannot analyse ("Unrecognized Apnea annotation").
QUORVEL_DECLARE_EXCEPTION(EEDFplusAnalysisException, Exception);

class TCustomHypnogramModule;

// How near an instant must come to an edge of the report's period or epoch grid to lie on it, in seconds. The
// report reads its period to the second, as its clock times and the report dialog's pickers show it: a lights
// mark or an event placed a pixel off an epoch edge on the screen, or a period picked in whole seconds of a
// recording that starts at a fraction of one, still means that edge.
inline constexpr long double ReportEdgeTolerance = 0.5L;

class TCustomSleepModule : public TCustomEDFplusAnalysisModule {
 public:
  explicit TCustomSleepModule(TCustomEDFplusAnalysisModuleList* ModuleList) : TCustomEDFplusAnalysisModule(ModuleList) {
    SetName("SleepAnalysisBase");
  }

  // The hypnogram module of the report (not owned); nullptr for none.
  TCustomHypnogramModule* HypnogramModule() const { return FHypnogramModule; }
  virtual void SetHypnogramModule(TCustomHypnogramModule* Module) { FHypnogramModule = Module; }

  // Whether an event (seconds from the annotation file start) lies wholly inside the module's period, its ends
  // within ReportEdgeTolerance of the period's edges counting as on them.
  bool LiesInPeriod(long double Onset, long double Duration) const {
    return Onset >= PeriodStart() - ReportEdgeTolerance && Onset + Duration <= PeriodEnd() + ReportEdgeTolerance;
  }

 private:
  TCustomHypnogramModule* FHypnogramModule = nullptr;
};

}  // namespace quorvel
