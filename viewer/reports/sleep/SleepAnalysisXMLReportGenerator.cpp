// Running the sleep modules of one period after the hypnogram module.
#include "viewer/reports/sleep/SleepAnalysisXMLReportGenerator.h"

#include <exception>

#include "foundation/Persistent.h"
#include "foundation/log/ApplicationLog.h"
#include "viewer/reports/sleep/CustomHypnogramModule.h"

namespace quorvel {

bool TEDFplusSleepAnalysisXMLReportGenerator::DoAnalysis(int32_t PeriodIndex, long double Start, long double End) {
  bool Result = true;
  TCustomEDFplusAnalysisModuleList& List = ModuleList();
  try {
    TCustomHypnogramModule* Hypnogram = nullptr;
    for (int32_t M = 0; M < List.Count() && Hypnogram == nullptr; ++M)
      Hypnogram = dynamic_cast<TCustomHypnogramModule*>(List.Items(M));
    for (int32_t M = 0; M < List.Count(); ++M) {
      auto* Sleep = dynamic_cast<TCustomSleepModule*>(List.Items(M));
      if (Sleep != nullptr) Sleep->SetHypnogramModule(Sleep == Hypnogram ? nullptr : Hypnogram);
    }
    if (Hypnogram != nullptr && Hypnogram->SetPeriodAndExecute(Start, End)) {
      Start = Hypnogram->GetIteratorStart();
      End = Hypnogram->GetIteratorEnd();
    }
    for (int32_t M = 0; M < List.Count(); ++M) {
      TCustomEDFplusAnalysisModule* Module = List.Items(M);
      if (Module == Hypnogram || (Module->WholeRecording() && PeriodIndex != 0)) continue;
      ApplicationLog().LogObjectClass(Module, "Module", lcProgress);
      if (!Module->SetPeriodAndExecute(Start, End)) {
        ApplicationLog().LogMessage("TEDFplusSleepAnalysisXMLReportGenerator.DoAnalysis: Calculation error (Module " +
                                        ObjectClassName(Module) + ")",
                                    lcProgress);
        Result = false;
      }
    }
  } catch (const std::exception& E) {
    ApplicationLog().LogExceptionIn(E, this, "DoAnalysis", lcException);
    Result = false;
  }
  return Result;
}

}  // namespace quorvel
