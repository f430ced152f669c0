// Running the sleep modules of one period after the hypnogram module.
#include "viewer/reports/sleep/SleepAnalysisXMLReportGenerator.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "foundation/log/ApplicationLog.h"
#include "viewer/reports/sleep/CustomHypnogramModule.h"

namespace quorvel {

long double TEDFplusSleepAnalysisXMLReportGenerator::SplitEdge(long double Mark,
                                                               const TCustomHypnogramModule* Grid) const {
  // A split mark becomes the report's epoch edge at or before it (a mark within half a second before an edge lies
  // on that edge), so that the epoch holding the mark and its events go to the later period alone; without epochs
  // the mark itself divides. Either way the split periods partition the report period.
  if (Grid != nullptr) Mark = GridLineAtOrBefore(Mark, Grid->StageEpochs().Start, Grid->StageEpochs().Epoch);
  return std::clamp(Mark, FReportSpanStart, std::max(FReportSpanStart, FReportSpanEnd));
}

void TEDFplusSleepAnalysisXMLReportGenerator::SplitPeriodOf(int32_t PeriodIndex, const TCustomHypnogramModule* Grid,
                                                            long double& Start, long double& End) const {
  const long double Low = PeriodIndex == 1 ? FReportSpanStart : SplitEdge(Start, Grid);
  const long double High = PeriodIndex == PeriodCount() - 1 ? FReportSpanEnd : SplitEdge(End, Grid);
  Start = Low;
  End = std::max(Low, High);
}

void TEDFplusSleepAnalysisXMLReportGenerator::DropEmptySplitPeriods(const TCustomHypnogramModule* Grid) {
  // Edges on one grid agree to far less than this; without epochs, marks this close cut nothing between them.
  constexpr long double Apart = 1e-6L;
  TDynExtendedArray Kept;
  long double Previous = FReportSpanStart;
  for (const long double Mark : SplitPoints()) {
    const long double Edge = SplitEdge(Mark, Grid);
    if (Edge - Previous < Apart || FReportSpanEnd - Edge < Apart) continue;
    Kept.push_back(Mark);
    Previous = Edge;
  }
  if (Kept.size() != SplitPoints().size()) SetSplitPoints(std::move(Kept));
}

bool TEDFplusSleepAnalysisXMLReportGenerator::DoAnalysis(int32_t PeriodIndex, long double Start, long double End) {
  bool Result = true;
  TCustomEDFplusAnalysisModuleList& List = ModuleList();
  const TCustomEDFplusAnalysisModule* Running = nullptr;
  try {
    TCustomHypnogramModule* Hypnogram = nullptr;
    for (int32_t M = 0; M < List.Count() && Hypnogram == nullptr; ++M)
      Hypnogram = dynamic_cast<TCustomHypnogramModule*>(List.Items(M));
    for (int32_t M = 0; M < List.Count(); ++M) {
      auto* Sleep = dynamic_cast<TCustomSleepModule*>(List.Items(M));
      if (Sleep != nullptr) Sleep->SetHypnogramModule(Sleep == Hypnogram ? nullptr : Hypnogram);
    }
    const auto Failed = [this, &Result](const TCustomEDFplusAnalysisModule& Module) {
      ApplicationLog().LogMessage("TEDFplusSleepAnalysisXMLReportGenerator.DoAnalysis: " + ModuleFailureLogText(Module),
                                  lcProgress);
      AddFailure(ModuleFailureText(Module));
      Result = false;
    };
    if (PeriodIndex > 0) SplitPeriodOf(PeriodIndex, FReportHasEpochs ? Hypnogram : nullptr, Start, End);
    if (Hypnogram != nullptr) {
      Running = Hypnogram;
      const bool Executed = Hypnogram->SetPeriodAndExecute(Start, End);
      // Said for the report period, which holds every split period.
      if (PeriodIndex == 0) {
        AddNote(Hypnogram->StageNote());
        AddNote(Hypnogram->EpochNote());
      }
      if (Executed) {
        Start = Hypnogram->GetIteratorStart();
        End = Hypnogram->GetIteratorEnd();
      } else if (!Hypnogram->ErrorText().empty()) {
        // Stages that fit no epoch grid: every sleep figure would be wrong. A file without any stage is no
        // failure (its report says that no sleep is scored).
        Failed(*Hypnogram);
      }
      if (PeriodIndex == 0) FReportHasEpochs = Executed;
    }
    if (PeriodIndex == 0) {
      FReportSpanStart = Start;
      FReportSpanEnd = End;
      SetAnalysedPeriod(Start, End);
      DropEmptySplitPeriods(FReportHasEpochs ? Hypnogram : nullptr);
    }
    for (int32_t M = 0; M < List.Count(); ++M)
      if (auto* Sleep = dynamic_cast<TCustomSleepModule*>(List.Items(M)); Sleep != nullptr)
        Sleep->SetReportSpan(FReportSpanStart, FReportSpanEnd);
    for (int32_t M = 0; M < List.Count(); ++M) {
      TCustomEDFplusAnalysisModule* Module = List.Items(M);
      if (Module == Hypnogram || (Module->WholeRecording() && PeriodIndex != 0)) continue;
      ApplicationLog().LogObjectClass(Module, "Module", lcProgress);
      Running = Module;
      if (!Module->SetPeriodAndExecute(Start, End)) Failed(*Module);
    }
  } catch (const std::exception& E) {
    ApplicationLog().LogExceptionIn(E, this, "DoAnalysis", lcException);
    AddFailure(Running != nullptr ? ModuleFailureText(*Running, E.what()) : std::string(E.what()));
    Result = false;
  }
  return Result;
}

}  // namespace quorvel
