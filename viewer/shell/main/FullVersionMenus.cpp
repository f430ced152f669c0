// The full window's menu rules.
#include "viewer/shell/main/FullVersionMenus.h"

namespace quorvel {

// The result holds only the items ruled here, not the whole menu. Each gets its state from the
// analysis mode and the screen's snapshot first, and the closing loop then narrows it.
std::map<std::string, TMenuItemState> ComputeFullVersionMenuStates(const TPanelsAndSignalsInfo& Info,
                                                                   const TFullVersionMenuState& State, bool ReadOnly,
                                                                   const std::set<TShellFeature>& Available) {
  std::map<std::string, TMenuItemState> S;
  const bool Scoring = State.ManualAnalysisMode == 1;
  S["MenuItem_SleepScoring"] = {Info.AnySignals && State.ManualAnalysisMode == 0, Scoring, true};
  S["MenuItem_SleepStagingbyBDX"] = {false, false, false};
  // These items work only in mode 1, so neither mode 0 nor another manual analysis enables them.
  for (const char* Name : {"MenuItem_AutomaticLMAnalysis", "MenuItem_AutomaticOxygenSaturationAnalysis",
                           "MenuItem_AutomaticPulseRateAnalysis", "MenuItem_AutomaticRespiratoryAnalysis",
                           "MenuItem_AutomaticBodyPositionAnalysis", "MenuItem_ImportAnnotations",
                           "MenuItem_ImportMarvekTypeHypnogram", "MenuItem_Report", "MenuItem_RemoveSleepstages",
                           "MenuItem_RemoveRespiratory", "MenuItem_RemoveLM", "MenuItem_RemoveSaO2"})
    S[Name] = {Scoring, false, true};
  S["MenuItem_ActiveTimeWindowConsensusHypnogram"] = {Info.SeveralRows && State.ManualAnalysisMode == 0, false, true};
  S["MenuItem_StopManualAnalysis"] = {State.ManualAnalysisMode != 0, false, true};
  S["MenuItem_ViewRKSleepStaging"] = {true, false, false};
  S["MenuItem_ViewAddAnnotation"] = {true, State.PaletteVisible, State.ManualAnalysisMode != 0};
  // This pass can only switch Enabled off, so it must follow the assignments above. In mode 1,
  // MenuItem_Report starts enabled, but ReadOnly disables it because AllowedInReadOnly refuses
  // fsReport. A name without a row in the command table keeps its state.
  for (auto& [Name, Item] : S) {
    const TMainCommand* C = FindMainCommand(Name);
    if (C == nullptr) continue;
    if (!C->IsSubMenu && Available.count(C->Needs) == 0) Item.Enabled = false;
    if (ReadOnly && !AllowedInReadOnly(C->Needs)) Item.Enabled = false;
  }
  return S;
}

}  // namespace quorvel
