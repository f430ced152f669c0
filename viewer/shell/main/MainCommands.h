// The main window's command table and the rule that enables and checks its menu items from
// a snapshot of the screen. Each command names the feature it needs; a feature that is not
// in the program yet keeps its commands visible and disabled, shortcuts included, so that
// the menu shows what the viewer will offer without any handler pretending to do it.
// Qt-free, so that the rules are tested without windows.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorvel {

// What a command needs besides the screen state. fsBuilt: nothing more.
enum class TShellFeature {
  fsBuilt,
  fsTemplates,          // layout templates: open, apply, save as template
  fsExports,            // ASCII export, annotations to HTML
  fsConsensus,          // the consensus hypnogram of the active window
  fsASCIIExport,        // the export of a window's signals to text files
  fsEDFExport,          // the time-window export to EDF and EDF+
  fsAnnotationsWindow,  // the floating annotation list
  fsUndoDropDown,       // the undo and redo drop-down list
  fsDetails,            // the signal details window
  fsVideo,              // videos: opening, the video window
  fsVideoSync,          // preparing a video's copy named with its start time
  fsOptions,            // the options dialog
  fsChecker,            // the file checker window
  fsAnalyses,           // the automatic analyses
  fsTonicEMG,           // the tonic EMG analysis
  fsThreshold,          // the threshold excess analysis
  fsNLG,                // the neuro loop gain analysis
  fsScoring,            // manual scoring
  fsFrequencyAnalysis,  // the frequency analysis of a row and its window
  fsReport,             // the sleep report of the scoring file
  fsLMAnalysis,         // the limb-movement analysis into the scoring file
  fsSaO2Analysis,       // the oxygen saturation analysis into the scoring file
  fsPulseRateAnalysis,  // the pulse rate analysis into the scoring file
  fsRespAnalysis,       // the respiratory analysis into the scoring file
  fsPositionAnalysis,   // the body position analysis into the scoring file
  fsImports,            // annotations and hypnograms imported into the scoring file
  fsLMRemoval,          // the removal of the limb-movement annotations
};

// The screen as the menus see it (made for one UpdateMenus).
struct TPanelsAndSignalsInfo {
  bool HasActiveRow = false;
  bool WindowHasSignals = false;
  bool AnySignals = false;
  bool WindowHasSampledSignals = false;
  bool HasActiveWindow = false;
  bool FilesOpen = false;
  bool FirstWindow = false;
  bool FirstRow = false;
  bool LastWindow = false;
  bool LastRow = false;
  bool SeveralWindows = false;
  bool SeveralRows = false;
  // The active row has a source drawn as annotations / a sampled source.
  bool ActiveRowHasAnnotations = false;
  bool ActiveRowHasSampledSources = false;
  bool ActiveRowShowsHypnogram = false;
  bool ActiveRowClipsToPane = false;
  // The container's synchronisation mode (0 free, 1 exact, 2 lazy).
  int32_t TimeSynchronisationMode = 2;
  bool AnnotationsWindowOpen = false;
  // The frequency analysis window is shown and holds the active row.
  bool ActiveRowInFrequencyAnalysis = false;
  bool VideoShown = false;

  bool HasActiveRowAnnotations() const { return HasActiveRow && ActiveRowHasAnnotations; }
};

// One command of the main menu.
struct TMainCommand {
  const char* Name;      // the action's objectName ("MenuItem_OpenFiles")
  const char* Caption;   // menu text ("&" marks the accelerator)
  const char* Parent;    // the menu it sits in (a submenu's Name); "" for the menu bar
  const char* ShortCut;  // Qt key sequence text; "" for none
  TShellFeature Needs;
  bool IsSubMenu = false;
  int32_t Tag = 0;  // the container command id of a duration item
  // ShortCut is a key of the screen: the menu shows it, the screen handles it (a window
  // shortcut would take it from the screen).
  bool ScreenKey = false;
};

// The command table in menu order (submenus before their items).
const std::vector<TMainCommand>& MainCommands();
// The command of Name; null when the table has none.
const TMainCommand* FindMainCommand(const std::string& Name);

// The features the program holds; those it lacks disable their commands.
const std::set<TShellFeature>& AvailableShellFeatures();
bool IsFeatureAvailable(TShellFeature Feature);

// What UpdateMenus sets on one item.
struct TMenuItemState {
  bool Enabled = true;
  bool Checked = false;
  bool Visible = true;
};

// The state of every command of the table: the screen's rule ANDed with the feature the
// command needs; with ReadOnly the analysis and scoring commands are off.
std::map<std::string, TMenuItemState> ComputeMenuStates(const TPanelsAndSignalsInfo& Info, bool ReadOnly,
                                                        const std::set<TShellFeature>& Available);
// Whether a command of Feature may run in read-only mode.
bool AllowedInReadOnly(TShellFeature Feature);

}  // namespace quorvel
