// The menu states that the full program's window adds to the viewing window's: manual
// analysis, the analyses that write into the scoring file, imports, removals and the report.
// Qt-free, so that the rules are tested without windows.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "viewer/shell/main/MainCommands.h"

namespace quorvel {

// What the full window adds to the screen's snapshot.
struct TFullVersionMenuState {
  uint8_t ManualAnalysisMode = 0;
  bool PaletteVisible = false;
};

// The states of the items the full window rules, each ANDed with the feature its command needs
// and refused in read-only mode as the viewing window's are.
std::map<std::string, TMenuItemState> ComputeFullVersionMenuStates(const TPanelsAndSignalsInfo& Info,
                                                                   const TFullVersionMenuState& State, bool ReadOnly,
                                                                   const std::set<TShellFeature>& Available);

}  // namespace quorvel
