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
  fsExports,            // time-window exports, ASCII, consensus hypnogram, annotations to HTML
  fsEDFExport,          // the time-window export to EDF and EDF+
  fsAnnotationsWindow,  // the floating annotation list
  fsUndoDropDown,       // the undo and redo drop-down list
  fsDetails,            // the signal details window
  fsVideo,              // videos and their synchronisation
  fsOptions,            // the options dialog
  fsChecker,            // the file checker window
  fsAnalyses,           // the automatic analyses
  fsReport,             // the report dialog
  fsTonicEMG,           // the tonic EMG analysis
  fsThreshold,          // the threshold excess analysis
  fsNLG,                // the neuro loop gain analysis
  fsScoring,            // manual scoring
  fsFrequencyAnalysis,  // the frequency analysis of a row and its window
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
