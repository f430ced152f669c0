// The main menu's table and its enabling rules.
#include "viewer/shell/main/MainCommands.h"

#include <iterator>

namespace quorvel {

namespace {

using F = TShellFeature;

// A submenu's row has no shortcut and a Tag of 0. Its IsSubMenu flag of true exempts it from the
// feature test in ComputeMenuStates, so Needs matters there only for read-only mode.
TMainCommand Menu(const char* Name, const char* Caption, const char* Parent, F Needs = F::fsBuilt) {
  return TMainCommand{Name, Caption, Parent, "", Needs, true, 0};
}
// The defaults describe a plain command: no shortcut, a feature that is available, and Tag 0.
// Since the arguments go by position, a row that sets a Tag must also spell out the shortcut and
// the feature, as the duration rows do with "" and F::fsBuilt.
TMainCommand Item(const char* Name, const char* Caption, const char* Parent, const char* ShortCut = "",
                  F Needs = F::fsBuilt, int32_t Tag = 0) {
  return TMainCommand{Name, Caption, Parent, ShortCut, Needs, false, Tag};
}
// An item whose key the screen itself handles.
TMainCommand ScreenKeyItem(const char* Name, const char* Caption, const char* Parent, const char* Key,
                           int32_t Tag = 0) {
  // The closing true is the only thing that sets such a row apart from one made by Item with the
  // same key; Item leaves that field at its default. Needs is fixed at fsBuilt, so a missing
  // feature or read-only mode does not disable these rows.
  return TMainCommand{Name, Caption, Parent, Key, F::fsBuilt, false, Tag, true};
}

// The menu tree is kept as flat rows that name their parent; an empty parent marks a top-level
// menu, and every parent stands before its children. Name is also the key used by the state rules
// here and in the full window's rules, so renaming a row means changing it there too. The fixed
// durations carry their length in seconds as Tag, for example 300 for 5 minutes and 86400 for 24
// hours, while the relative and special choices use negative values that cannot be mistaken for a
// length.
std::vector<TMainCommand> BuildTable() {
  // One array rather than inserts of initializer lists, which GCC 12 at -O3 takes for writes
  // past their end (-Warray-bounds).
  const TMainCommand Rows[] = {
      Menu("MenuItem_File", "&File", ""),
      Menu("MenuItem_Open", "&Open", "MenuItem_File"),
      Item("MenuItem_OpenFiles", "&Recording(s)...", "MenuItem_Open", "Ctrl+O"),
      Item("MenuItem_GroupofFiles", "&Group of files...", "MenuItem_Open"),
      Item("MenuItem_PreviousLayout", "&Layout...", "MenuItem_Open", "Ctrl+L"),
      Menu("MenuItem_OpenTemplate", "&Template", "MenuItem_Open"),
      Item("MenuItem_OpenTemplateLaboratory", "&Laboratory...", "MenuItem_OpenTemplate", "", F::fsTemplates),
      Item("MenuItem_OpenTemplatePersonal", "&Personal...", "MenuItem_OpenTemplate", "", F::fsTemplates),
      Item("MenuItem_OpenTemplateBrowse", "&Browse...", "MenuItem_OpenTemplate", "", F::fsTemplates),
      Menu("MenuItem_OpenVideo", "&Video", "MenuItem_Open"),
      Item("MenuItem_VideoFiles", "Video &file(s)...", "MenuItem_OpenVideo", "", F::fsVideo),
      Item("MenuItem_VideoInformationFile", "Video &information file...", "MenuItem_OpenVideo", "", F::fsVideo),
      Menu("MenuItem_Reopen", "Re&open", "MenuItem_File"),
      Menu("MenuItem_ApplyTemplate", "&Apply template", "MenuItem_File"),
      Item("MenuItem_ApplyLaboratory", "&Laboratory...", "MenuItem_ApplyTemplate", "", F::fsTemplates),
      Item("MenuItem_ApplyPersonal", "&Personal...", "MenuItem_ApplyTemplate", "", F::fsTemplates),
      Item("MenuItem_ApplyBrowse", "&Browse...", "MenuItem_ApplyTemplate", "", F::fsTemplates),
      Item("MenuItem_SaveCurrentLayout", "&Save layout...", "MenuItem_File", "Ctrl+S"),
      Menu("MenuItem_SaveAsTemplate", "Save as &template", "MenuItem_File"),
      Item("MenuItem_SaveAsTemplateLaboratory", "&Laboratory...", "MenuItem_SaveAsTemplate", "", F::fsTemplates),
      Item("MenuItem_SaveAsTemplatePersonal", "&Personal...", "MenuItem_SaveAsTemplate", "", F::fsTemplates),
      Item("MenuItem_SaveAsTemplateBrowse", "&Browse...", "MenuItem_SaveAsTemplate", "", F::fsTemplates),
      Item("MenuItem_CloseAll", "&Close all", "MenuItem_File", "Ctrl+W"),
      Menu("MenuItem_Send", "Sen&d", "MenuItem_File"),
      Item("MenuItem_ScreenToClipboard", "Screen to &clipboard", "MenuItem_Send", "Ctrl+Shift+C"),
      Item("MenuItem_ScreentoImageFile", "Screen to &image file...", "MenuItem_Send"),
      Item("MenuItem_ScreentoPrinter", "Screen to &printer...", "MenuItem_Send", "Ctrl+P"),
      Item("MenuItem_ActiveTimeWindowToEDF", "Active time window to &EDF...", "MenuItem_Send", "", F::fsEDFExport),
      Item("MenuItem_ActiveTimeWindowSignalstoASCII", "Active time window signals to &ASCII...", "MenuItem_Send", "",
           F::fsASCIIExport),
      Item("MenuItem_ActiveTimeWindowConsensusHypnogram", "Consensus &hypnogram...", "MenuItem_Send", "",
           F::fsConsensus),
      Item("MenuItem_AnnotationstoHTML", "Annotations to &HTML...", "MenuItem_Send", "", F::fsExports),
      Item("MenuItem_OpenFileInformation", "File &information...", "MenuItem_File"),
      Item("MenuItem_CheckEDF", "Chec&k EDF files...", "MenuItem_File", "", F::fsChecker),
      Item("MenuItem_Exit", "E&xit", "MenuItem_File", "Alt+F4"),
      Menu("MenuItem_TimeWindows", "&Time windows", ""),
      Item("MenuItem_AddNewTimeWindow", "&Add time window", "MenuItem_TimeWindows", "Ctrl+T"),
      Item("MenuItem_RemoveActiveTimeWindow", "&Remove active time window", "MenuItem_TimeWindows"),
      Item("MenuItem_RemoveAllTimeWindows", "Remove a&ll time windows", "MenuItem_TimeWindows"),
      Item("MenuItem_MoveActiveTimeWindowUp", "Move active time window &up", "MenuItem_TimeWindows"),
      Item("MenuItem_MoveActiveTimeWindowDown", "Move active time window &down", "MenuItem_TimeWindows"),
      Item("MenuItem_AllTimeWindowsSameSize", "All time windows same &size", "MenuItem_TimeWindows"),
      Menu("MenuItem_TimeCoupling", "Time &coupling", "MenuItem_TimeWindows"),
      Item("MenuItem_TimeCouplingFree", "&Free", "MenuItem_TimeCoupling"),
      Item("MenuItem_TimeCouplingExact", "&Exact", "MenuItem_TimeCoupling"),
      Item("MenuItem_TimeCouplingLazy", "&Lazy", "MenuItem_TimeCoupling"),
      Menu("MenuItem_ActiveTimeWindowPage", "&Page", "MenuItem_TimeWindows"),
      Item("MenuItem_FirstPage", "&First page", "MenuItem_ActiveTimeWindowPage", "Ctrl+Home"),
      Item("MenuItem_LastPage", "&Last page", "MenuItem_ActiveTimeWindowPage", "Ctrl+End"),
      Menu("MenuItem_GoForward", "&Forward", "MenuItem_ActiveTimeWindowPage"),
      ScreenKeyItem("MenuItem_GoForward1Page", "&1 page", "MenuItem_GoForward", "Right"),
      ScreenKeyItem("MenuItem_GoForward10Pages", "1&0 pages", "MenuItem_GoForward", "Shift+Right"),
      ScreenKeyItem("MenuItem_GoForward1ActiveEvent", "Next &event of the active row", "MenuItem_GoForward",
                    "Ctrl+Right"),
      Menu("MenuItem_GoBackward", "&Backward", "MenuItem_ActiveTimeWindowPage"),
      ScreenKeyItem("MenuItem_GoBackward1Page", "&1 page", "MenuItem_GoBackward", "Left"),
      ScreenKeyItem("MenuItem_GoBackward10Pages", "1&0 pages", "MenuItem_GoBackward", "Shift+Left"),
      ScreenKeyItem("MenuItem_GoBackward1ActiveEvent", "Previous &event of the active row", "MenuItem_GoBackward",
                    "Ctrl+Left"),
      Menu("MenuItem_ActiveTimeWindowDuration", "&Duration", "MenuItem_TimeWindows"),
      Item("MenuItem_Duration1s", "1 second", "MenuItem_ActiveTimeWindowDuration", "", F::fsBuilt, 1),
      Item("MenuItem_Duration10s", "10 seconds", "MenuItem_ActiveTimeWindowDuration", "", F::fsBuilt, 10),
      Item("MenuItem_Duration30s", "30 seconds", "MenuItem_ActiveTimeWindowDuration", "", F::fsBuilt, 30),
      Item("MenuItem_Duration1min", "1 minute", "MenuItem_ActiveTimeWindowDuration", "", F::fsBuilt, 60),
      Item("MenuItem_Duration5min", "5 minutes", "MenuItem_ActiveTimeWindowDuration", "", F::fsBuilt, 300),
      Item("MenuItem_Duration10min", "10 minutes", "MenuItem_ActiveTimeWindowDuration", "", F::fsBuilt, 600),
      Item("MenuItem_Duration1hour", "1 hour", "MenuItem_ActiveTimeWindowDuration", "", F::fsBuilt, 3600),
      Item("MenuItem_Duration24hours", "24 hours", "MenuItem_ActiveTimeWindowDuration", "", F::fsBuilt, 86400),
      ScreenKeyItem("MenuItem_DurationDiv2", "Duration / 2", "MenuItem_ActiveTimeWindowDuration", "F3", -10100),
      ScreenKeyItem("MenuItem_DurationMul2", "Duration x 2", "MenuItem_ActiveTimeWindowDuration", "F4", -10101),
      ScreenKeyItem("MenuItem_DurationDiv10", "Duration / 10", "MenuItem_ActiveTimeWindowDuration", "Shift+F3", -10102),
      ScreenKeyItem("MenuItem_DurationMul10", "Duration x 10", "MenuItem_ActiveTimeWindowDuration", "Shift+F4", -10103),
      Item("MenuItem_WholeRecording", "&Whole recording", "MenuItem_ActiveTimeWindowDuration", "Ctrl+R", F::fsBuilt,
           -1100),
      Item("MenuItem_UserDefinedTiming", "&User defined...", "MenuItem_ActiveTimeWindowDuration", "Ctrl+U", F::fsBuilt,
           -1000),
      Item("MenuItem_ActiveTimeWindowProperties", "P&roperties...", "MenuItem_TimeWindows"),
      Menu("MenuItem_Signals", "&Signals", ""),
      Item("MenuItem_AddNewSignals", "&Add signals...", "MenuItem_Signals", "Ctrl+A"),
      Item("MenuItem_Removesignals", "&Remove signals...", "MenuItem_Signals"),
      Menu("MenuItem_ActiveSignal", "A&ctive signal", "MenuItem_Signals"),
      Item("MenuItem_ActiveSignalRemove", "&Remove", "MenuItem_ActiveSignal"),
      Item("MenuItem_ActiveSignalShowAsHypnogram", "Show as &hypnogram", "MenuItem_ActiveSignal"),
      Menu("MenuItem_ActiveSignalScaletoFit", "&Scale", "MenuItem_ActiveSignal"),
      Item("MenuItem_ActiveSignalFitToPane", "&Fit to pane", "MenuItem_ActiveSignalScaletoFit"),
      Item("MenuItem_ActiveSignalDefaultValue", "&Default scale", "MenuItem_ActiveSignalScaletoFit"),
      Item("MenuItem_ActiveSignalClipToPane", "&Clip to pane", "MenuItem_ActiveSignal"),
      Item("MenuItem_ActiveSignalSetCalibration", "Set c&alibration...", "MenuItem_ActiveSignal"),
      Item("MenuItem_ActiveSignalSetLabel", "Set &label...", "MenuItem_ActiveSignal"),
      Item("MenuItem_ActiveSignalSetFilters", "Set fil&ters...", "MenuItem_ActiveSignal"),
      Item("MenuItem_ActiveSignalComposition", "C&omposition...", "MenuItem_ActiveSignal"),
      Item("MenuItem_ActiveSignalAddViewAnnotations", "Annotation &bars...", "MenuItem_ActiveSignal"),
      ScreenKeyItem("MenuItem_ActiveSignalActivationUp", "Activate row a&bove", "MenuItem_ActiveSignal", "Up"),
      ScreenKeyItem("MenuItem_ActiveSignalActivationDown", "Activate row b&elow", "MenuItem_ActiveSignal", "Down"),
      Item("MenuItem_ActiveSignalMoveUp", "Move &up", "MenuItem_ActiveSignal", "Ctrl+Shift+Up"),
      Item("MenuItem_ActiveSignalMoveDown", "Move do&wn", "MenuItem_ActiveSignal", "Ctrl+Shift+Down"),
      Menu("MenuItem_AllSignals", "A&ll signals", "MenuItem_Signals"),
      Item("MenuItem_AllSignalsRemove", "&Remove", "MenuItem_AllSignals"),
      Menu("MenuItem_AllSignalsScaleTo", "&Scale", "MenuItem_AllSignals"),
      Item("MenuItem_AllSignalsFitToPane", "&Fit to pane", "MenuItem_AllSignalsScaleTo"),
      Item("MenuItem_AllSignalsScaleToDefaultValue", "&Default scale", "MenuItem_AllSignalsScaleTo"),
      Menu("MenuItem_AllSignalsCliptoPane", "&Clip to pane", "MenuItem_AllSignals"),
      Item("MenuItem_AllSignalsCliptoPaneOn", "&On", "MenuItem_AllSignalsCliptoPane"),
      Item("MenuItem_AllSignalsCliptoPaneOff", "O&ff", "MenuItem_AllSignalsCliptoPane"),
      Item("MenuItem_AllSignalsEqualPanes", "&Equal panes", "MenuItem_AllSignals"),
      Item("MenuItem_AllSignalsSetCalibration", "Set c&alibrations...", "MenuItem_AllSignals"),
      Item("MenuItem_AllSignalsSetFilters", "Set fil&ters...", "MenuItem_AllSignals"),
      Item("MenuItem_AllSignalsSetDefaultMarkerSizes", "Default &marker sizes", "MenuItem_AllSignals"),
      Menu("MenuItem_View", "&View", ""),
      Item("MenuItem_ViewAnnotationsList", "&Annotations list", "MenuItem_View", "", F::fsAnnotationsWindow),
      Item("MenuItem_ScreenInformation", "Signal &details...", "MenuItem_View", "", F::fsDetails),
      Item("MenuItem_Frequencyanalysis", "&Frequency analysis", "MenuItem_View", "", F::fsFrequencyAnalysis),
      Item("MenuItem_ShowFrequencyAnalysis", "Show frequency analysis", "MenuItem_View", "", F::fsFrequencyAnalysis),
      Item("MenuItem_ShowVideo", "&Video", "MenuItem_View", "", F::fsVideo),
      Item("MenuItem_SyncVideoFiles", "&Synchronise video files...", "MenuItem_View", "", F::fsVideoSync),
      Item("MenuItem_ViewRKSleepStaging", "Sleep staging pad", "MenuItem_View", "", F::fsScoring),
      Item("MenuItem_ViewAddAnnotation", "Add annotation", "MenuItem_View", "", F::fsScoring),
      Menu("MenuItem_Analysis", "&Analysis", ""),
      Item("MenuItem_SleepScoring", "&Sleep scoring", "MenuItem_Analysis", "", F::fsScoring),
      Item("MenuItem_StopManualAnalysis", "S&top manual analysis", "MenuItem_Analysis", "", F::fsScoring),
      Item("MenuItem_AutomaticThresholdExcessesAnalysis", "&Threshold excesses...", "MenuItem_Analysis", "",
           F::fsThreshold),
      Item("MenuItem_AutomaticTonicEMGAnalysis", "Tonic &EMG...", "MenuItem_Analysis", "", F::fsTonicEMG),
      Item("MenuItem_NeuroLoopGainAnalysis", "&Neuro loop gain...", "MenuItem_Analysis", "", F::fsNLG),
      Item("MenuItem_SleepStagingbyBDX", "Sleep staging by BDX", "MenuItem_Analysis", "", F::fsAnalyses),
      Item("MenuItem_AutomaticLMAnalysis", "&Limb movements...", "MenuItem_Analysis", "", F::fsLMAnalysis),
      Item("MenuItem_AutomaticOxygenSaturationAnalysis", "&Oxygen saturation...", "MenuItem_Analysis", "",
           F::fsSaO2Analysis),
      Item("MenuItem_AutomaticPulseRateAnalysis", "&Pulse rate...", "MenuItem_Analysis", "", F::fsPulseRateAnalysis),
      Item("MenuItem_AutomaticRespiratoryAnalysis", "Res&piratory events...", "MenuItem_Analysis", "",
           F::fsRespAnalysis),
      Item("MenuItem_AutomaticBodyPositionAnalysis", "&Body position...", "MenuItem_Analysis", "",
           F::fsPositionAnalysis),
      Menu("MenuItem_Import", "&Import", "MenuItem_Analysis"),
      Item("MenuItem_ImportAnnotations", "&Annotations...", "MenuItem_Import", "", F::fsImports),
      Item("MenuItem_ImportMarvekTypeHypnogram", "&Marvek type hypnogram...", "MenuItem_Import", "", F::fsImports),
      Menu("MenuItem_Remove", "Re&move", "MenuItem_Analysis"),
      Item("MenuItem_RemoveSleepstages", "&Sleep stages", "MenuItem_Remove", "", F::fsScoring),
      Item("MenuItem_RemoveRespiratory", "&Respiratory annotations", "MenuItem_Remove", "", F::fsScoring),
      Item("MenuItem_RemoveLM", "&Limb movement annotations", "MenuItem_Remove", "", F::fsLMRemoval),
      Item("MenuItem_RemoveSaO2", "S&aO2 annotations", "MenuItem_Remove", "", F::fsScoring),
      Item("MenuItem_Report", "&Report...", "MenuItem_Analysis", "", F::fsReport),
      Menu("MenuItem_Tools", "T&ools", ""),
      Item("MenuItem_Options", "&Options...", "MenuItem_Tools", "", F::fsOptions),
      Menu("MenuItem_Help", "&Help", ""),
      Item("MenuItem_HelpFile", "&Contents", "MenuItem_Help", "F1"),
      Item("MenuItem_ContactInformation", "C&ontact information", "MenuItem_Help"),
      Item("MenuItem_About", "&About...", "MenuItem_Help"),
  };
  return std::vector<TMainCommand>(std::begin(Rows), std::end(Rows));
}

// The rule of the screen alone for each item that has one; items without stay enabled.
void ApplyScreenRules(const TPanelsAndSignalsInfo& I, bool ReadOnly, std::map<std::string, TMenuItemState>& S) {
  // En changes only Enabled and leaves Checked and Visible as they were. The subscript creates an
  // entry for a name not yet in the map, so a misspelt name raises no error: it adds a stray state
  // while the intended item keeps its default.
  const auto En = [&S](const char* Name, bool Value) { S[Name].Enabled = Value; };
  // These depend on open files alone and stay enabled when no time window is active. The video
  // submenu and its two commands are all listed, so the commands are disabled themselves and not
  // just out of reach under their parent.
  for (const char* Name :
       {"MenuItem_OpenVideo", "MenuItem_ApplyTemplate", "MenuItem_CloseAll", "MenuItem_AddNewSignals",
        "MenuItem_Removesignals", "MenuItem_OpenFileInformation", "MenuItem_ShowVideo", "MenuItem_SyncVideoFiles",
        "MenuItem_VideoFiles", "MenuItem_VideoInformationFile"})
    En(Name, I.FilesOpen);
  // Saving a layout or a template needs an active window as well as open files, since either can
  // be lacking without the other in this snapshot.
  En("MenuItem_SaveCurrentLayout", I.FilesOpen && I.HasActiveWindow);
  En("MenuItem_SaveAsTemplate", I.FilesOpen && I.HasActiveWindow);
  En("MenuItem_ActiveTimeWindowToEDF", I.HasActiveWindow);
  En("MenuItem_ViewAnnotationsList", I.HasActiveWindow);
  // Check marks are copied from the snapshot whether or not the item is enabled, so a disabled
  // item can still show a check.
  S["MenuItem_ViewAnnotationsList"].Checked = I.AnnotationsWindowOpen;
  S["MenuItem_ShowVideo"].Checked = I.VideoShown;
  // This asks for sampled signals, a different flag from the WindowHasSignals used further down; a
  // window can meet that one and still have nothing for this export.
  En("MenuItem_ActiveTimeWindowSignalstoASCII", I.WindowHasSampledSignals);
  // The viewing window's own answer for these is a fixed no. For the scoring, staging, report and
  // stop items, ComputeFullVersionMenuStates works out separate states from the analysis mode; the
  // HTML export has no rule there.
  for (const char* Name : {"MenuItem_AnnotationstoHTML", "MenuItem_SleepScoring", "MenuItem_SleepStagingbyBDX",
                           "MenuItem_Report", "MenuItem_StopManualAnalysis"})
    En(Name, false);
  // The analyses into the scoring file and its LM removal belong to the window that scores.
  for (const char* Name : {"MenuItem_AutomaticLMAnalysis", "MenuItem_AutomaticOxygenSaturationAnalysis",
                           "MenuItem_AutomaticPulseRateAnalysis", "MenuItem_AutomaticRespiratoryAnalysis",
                           "MenuItem_AutomaticBodyPositionAnalysis", "MenuItem_RemoveLM"})
    En(Name, false);
  // Hiding is separate from disabling: this loop leaves Enabled alone. MenuItem_SleepStagingbyBDX
  // is disabled by the earlier loop as well, while the two pad and annotation items become visible
  // or not by the full window's own rules.
  for (const char* Name : {"MenuItem_SleepStagingbyBDX", "MenuItem_ShowFrequencyAnalysis",
                           "MenuItem_ViewRKSleepStaging", "MenuItem_ViewAddAnnotation"})
    S[Name].Visible = false;
  // Making sizes equal has a meaning only with more than one window.
  En("MenuItem_AllTimeWindowsSameSize", I.SeveralWindows);
  // SeveralWindows is tested as well as the position, so a lone window can move neither way
  // whatever its position flags say. With three windows and the first one active, Up is disabled
  // and Down is enabled; with the middle one active, both are enabled.
  En("MenuItem_MoveActiveTimeWindowUp", I.SeveralWindows && !I.FirstWindow);
  En("MenuItem_MoveActiveTimeWindowDown", I.SeveralWindows && !I.LastWindow);
  // The three modes exclude one another, so at most one item is checked; a mode other than 0, 1 or
  // 2 leaves all three unchecked.
  S["MenuItem_TimeCouplingFree"].Checked = I.TimeSynchronisationMode == 0;
  S["MenuItem_TimeCouplingExact"].Checked = I.TimeSynchronisationMode == 1;
  S["MenuItem_TimeCouplingLazy"].Checked = I.TimeSynchronisationMode == 2;
  // Commands over all rows are disabled together with the submenus that hold them. The page and
  // duration submenus are listed alone: entries below them such as MenuItem_FirstPage have no rule
  // here, so their own state stays enabled while the submenu above is disabled.
  for (const char* Name :
       {"MenuItem_ActiveTimeWindowPage", "MenuItem_ActiveTimeWindowDuration", "MenuItem_AllSignals",
        "MenuItem_AllSignalsRemove", "MenuItem_AllSignalsScaleTo", "MenuItem_AllSignalsFitToPane",
        "MenuItem_AllSignalsScaleToDefaultValue", "MenuItem_AllSignalsCliptoPane", "MenuItem_AllSignalsCliptoPaneOn",
        "MenuItem_AllSignalsCliptoPaneOff", "MenuItem_AllSignalsEqualPanes", "MenuItem_AllSignalsSetCalibration",
        "MenuItem_AllSignalsSetFilters", "MenuItem_AllSignalsSetDefaultMarkerSizes",
        "MenuItem_AutomaticThresholdExcessesAnalysis", "MenuItem_ScreenInformation"})
    En(Name, I.WindowHasSignals);
  // Three conditions must hold together: the window has signals, a row is active, and that row has
  // sampled sources. An active row without sampled sources therefore leaves the command disabled.
  En("MenuItem_Frequencyanalysis", I.WindowHasSignals && I.HasActiveRow && I.ActiveRowHasSampledSources);
  S["MenuItem_Frequencyanalysis"].Checked = I.ActiveRowInFrequencyAnalysis;
  // Both directions share one condition on the active row's annotations. Whether another event
  // really lies ahead or behind is not part of the rule, so the items stay enabled at the first
  // and last event.
  En("MenuItem_GoForward1ActiveEvent", I.HasActiveRowAnnotations());
  En("MenuItem_GoBackward1ActiveEvent", I.HasActiveRowAnnotations());
  // A command that works on one row needs an active row. The neuro loop gain and tonic EMG
  // analyses sit in another menu but follow the same rule, so neither is enabled merely because
  // the window has rows.
  for (const char* Name :
       {"MenuItem_ActiveSignal", "MenuItem_ActiveSignalRemove", "MenuItem_ActiveSignalShowAsHypnogram",
        "MenuItem_ActiveSignalScaletoFit", "MenuItem_ActiveSignalFitToPane", "MenuItem_ActiveSignalDefaultValue",
        "MenuItem_ActiveSignalClipToPane", "MenuItem_ActiveSignalAddViewAnnotations",
        "MenuItem_ActiveSignalComposition", "MenuItem_ActiveSignalSetFilters", "MenuItem_ActiveSignalSetLabel",
        "MenuItem_NeuroLoopGainAnalysis", "MenuItem_AutomaticTonicEMGAnalysis"})
    En(Name, I.HasActiveRow);
  S["MenuItem_ActiveSignalShowAsHypnogram"].Checked = I.ActiveRowShowsHypnogram;
  S["MenuItem_ActiveSignalClipToPane"].Checked = I.ActiveRowClipsToPane;
  // Calibration is left out of the loop above because it asks for more: the active row must also
  // have sampled sources.
  En("MenuItem_ActiveSignalSetCalibration", I.HasActiveRow && I.ActiveRowHasSampledSources);
  // Activating a neighbour and moving the row share their limits. In a window of three rows with
  // the last one active, both Up items are enabled and both Down items are disabled; with a single
  // row all four are disabled.
  En("MenuItem_ActiveSignalActivationUp", I.SeveralRows && !I.FirstRow);
  En("MenuItem_ActiveSignalMoveUp", I.SeveralRows && !I.FirstRow);
  En("MenuItem_ActiveSignalActivationDown", I.SeveralRows && !I.LastRow);
  En("MenuItem_ActiveSignalMoveDown", I.SeveralRows && !I.LastRow);
  // Needs at least two rows here. The full window's rule adds that no manual analysis may be
  // running, so its answer can be stricter than this one.
  En("MenuItem_ActiveTimeWindowConsensusHypnogram", I.SeveralRows);
  // The submenu needs this line of its own: its row carries fsBuilt, which AllowedInReadOnly
  // accepts, so the general read-only test would leave it open.
  En("MenuItem_Analysis", !ReadOnly);
}

}  // namespace

// The table is built at the first call and kept until the program ends. As it is const and never
// rebuilt, references and pointers into it stay valid, which FindMainCommand relies on for its
// result.
const std::vector<TMainCommand>& MainCommands() {
  static const std::vector<TMainCommand> Table = BuildTable();
  return Table;
}

// A linear search by exact, case-sensitive name; with duplicate names the first row would win. An
// unknown name gives null, so callers must test the result, as ComputeFullVersionMenuStates does.
// The pointer refers to the shared table and must not be deleted.
const TMainCommand* FindMainCommand(const std::string& Name) {
  for (const TMainCommand& C : MainCommands())
    if (Name == C.Name) return &C;
  return nullptr;
}

// A command whose feature is absent from this set is disabled when the set is passed to the state
// functions. fsExports and fsAnalyses are absent, so MenuItem_AnnotationstoHTML and
// MenuItem_SleepStagingbyBDX stay disabled whatever the screen's rules say. The state functions
// take the set as a parameter, so other combinations can be tried without changing this one.
const std::set<TShellFeature>& AvailableShellFeatures() {
  static const std::set<TShellFeature> Features{
      TShellFeature::fsBuilt, TShellFeature::fsAnnotationsWindow, TShellFeature::fsTemplates,
      TShellFeature::fsUndoDropDown, TShellFeature::fsOptions, TShellFeature::fsTonicEMG, TShellFeature::fsEDFExport,
      TShellFeature::fsChecker, TShellFeature::fsFrequencyAnalysis, TShellFeature::fsASCIIExport,
      TShellFeature::fsDetails, TShellFeature::fsThreshold, TShellFeature::fsNLG, TShellFeature::fsConsensus,
      TShellFeature::fsScoring, TShellFeature::fsVideo, TShellFeature::fsVideoSync, TShellFeature::fsImports,
      TShellFeature::fsReport,
      // The analyses into the scoring file and the removal of its limb movements.
      TShellFeature::fsLMAnalysis, TShellFeature::fsSaO2Analysis, TShellFeature::fsPulseRateAnalysis,
      TShellFeature::fsRespAnalysis, TShellFeature::fsPositionAnalysis, TShellFeature::fsLMRemoval};
  return Features;
}

bool IsFeatureAvailable(TShellFeature Feature) { return AvailableShellFeatures().count(Feature) > 0; }

// This is a list of refusals: a feature not named here is allowed. A new feature that must not run
// in read-only mode therefore needs its own case, or its commands stay enabled there.
bool AllowedInReadOnly(TShellFeature Feature) {
  switch (Feature) {
    case TShellFeature::fsAnalyses:
    case TShellFeature::fsScoring:
    case TShellFeature::fsTonicEMG:
    case TShellFeature::fsThreshold:
    case TShellFeature::fsNLG:
    case TShellFeature::fsReport:
    case TShellFeature::fsLMAnalysis:
    case TShellFeature::fsSaO2Analysis:
    case TShellFeature::fsPulseRateAnalysis:
    case TShellFeature::fsRespAnalysis:
    case TShellFeature::fsPositionAnalysis:
    case TShellFeature::fsImports:
    case TShellFeature::fsLMRemoval: return false;
    default: return true;
  }
}

// Three layers decide each state: the default, the rule of the screen, then features and read-only
// mode. The result has an entry for every row of the table, so a caller can look up any command by
// name.
std::map<std::string, TMenuItemState> ComputeMenuStates(const TPanelsAndSignalsInfo& Info, bool ReadOnly,
                                                        const std::set<TShellFeature>& Available) {
  std::map<std::string, TMenuItemState> States;
  for (const TMainCommand& C : MainCommands()) States[C.Name] = TMenuItemState{};
  // Must run before the loop below. En assigns Enabled outright, so in the reverse order a screen
  // rule could enable a command again that its feature or read-only mode had just disabled.
  ApplyScreenRules(Info, ReadOnly, States);
  for (const TMainCommand& C : MainCommands()) {
    TMenuItemState& S = States[C.Name];
    // A submenu stays open to show its disabled items; a command needs its feature.
    if (!C.IsSubMenu && Available.count(C.Needs) == 0) S.Enabled = false;
    // Read-only mode is judged by feature, not by menu. In a window with sampled signals the ASCII
    // export stays enabled, while MenuItem_AutomaticThresholdExcessesAnalysis is disabled through
    // fsThreshold. Like the line before, this only ever removes the permission, so the order of
    // the two does not matter.
    if (ReadOnly && !AllowedInReadOnly(C.Needs)) S.Enabled = false;
  }
  return States;
}

}  // namespace quorvel
