// The main menu's enabling rules: the screen's conditions, the features not in the program
// yet, and the read-only mode.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <QKeySequence>

#include "viewer/display/container/ContainerKeys.h"
#include "viewer/shell/main/MainCommands.h"

namespace quorvel {
namespace {

using F = TShellFeature;

// Gathers what the commands themselves ask for, so that with this set no command is off for want
// of a feature and the screen or read-only mode decides.
std::set<F> AllFeatures() {
  std::set<F> All;
  for (const TMainCommand& C : MainCommands()) All.insert(C.Needs);
  return All;
}

// Builds the screen's conditions from counts (Windows, Rows) and indexes from 0 (Window, Row),
// where -1 means none active. Screen(true, 2, 1, 0, -1) is the last of two windows, without
// signals. Rows count as sampled signals; annotations are added by WithEvents.
TPanelsAndSignalsInfo Screen(bool FilesOpen, int Windows, int Window, int Rows, int Row) {
  TPanelsAndSignalsInfo I;
  I.FilesOpen = FilesOpen;
  I.HasActiveWindow = Window >= 0;
  I.SeveralWindows = Windows > 1;
  I.FirstWindow = Window == 0;
  I.LastWindow = Window == Windows - 1;
  I.WindowHasSignals = Rows > 0;
  I.AnySignals = Rows > 0;
  I.WindowHasSampledSignals = Rows > 0;
  I.SeveralRows = Rows > 1;
  I.HasActiveRow = Row >= 0;
  I.FirstRow = Row == 0;
  // With no rows and no active row this is -1 == -1, so true; HasActiveRow tells whether there is
  // a row at all.
  I.LastRow = Row == Rows - 1;
  I.ActiveRowHasSampledSources = Row >= 0;
  return I;
}

TEST(MainCommands, TableNamesAreUniqueAndParentsComeFirst) {
  std::set<std::string> Seen;
  for (const TMainCommand& C : MainCommands()) {
    SCOPED_TRACE(C.Name);
    // insert reports false in second when the name is already there, which catches duplicates, and
    // the same set then serves to look up parents.
    EXPECT_TRUE(Seen.insert(C.Name).second);
    // An empty parent name marks a top-level entry. Others must name an entry that came earlier in
    // the table.
    if (*C.Parent != 0) {
      EXPECT_TRUE(Seen.count(C.Parent) == 1) << "parent after child";
    }
  }
}

// A window shortcut is taken before the focused screen sees the key, so none may be a key
// the screen acts on (its key table, and the keys of the EDF screen for the duration, the adjacent
// events and fitting the scale); the screen's keys are shown in the menus only.
TEST(MainCommands, NoWindowShortcutTakesAKeyOfTheScreen) {
  // The middle one of three rows has a neighbour on either side and the first of two windows has
  // one below, so keys that move between them have somewhere to go.
  TContainerKeyState Screen;
  Screen.ActiveWindow = 0;
  Screen.WindowCount = 2;
  Screen.ActiveRow = 1;
  Screen.RowCount = 3;
  Screen.HasStart = true;
  const std::set<std::string> EDFScreenKeys = {"F3",        "F4",         "Shift+F3", "Shift+F4",
                                               "Ctrl+Left", "Ctrl+Right", "Ctrl+F",   "Ctrl+Shift+F"};
  int32_t ScreenKeys = 0;
  for (const TMainCommand& C : MainCommands()) {
    if (*C.ShortCut == 0) continue;
    SCOPED_TRACE(std::string(C.Name) + " " + C.ShortCut);
    const QKeyCombination Key = QKeySequence(QString::fromUtf8(C.ShortCut))[0];
    // A key without a virtual key code could not be looked up in the screen's key table, so the
    // test stops here instead of comparing a meaningless result.
    const uint16_t VirtualKey = VirtualKeyFromQtKey(Key.key());
    ASSERT_NE(VirtualKey, 0);
    const TShiftState Shift = ShiftStateFromQt(Key.keyboardModifiers(), Qt::NoButton);
    const TContainerKeyAction Action = ContainerKeyDown(VirtualKey, Shift, Screen);
    // Inherited and Consumed do not count as the screen acting on the key; any other action does,
    // as do the keys listed above, which the key table is not relied on to report.
    const bool OfScreen = (Action != TContainerKeyAction::Inherited && Action != TContainerKeyAction::Consumed) ||
                          EDFScreenKeys.count(C.ShortCut) > 0;
    // Checks both directions: a shortcut the screen acts on must carry the flag, and a flagged one
    // must really be a key of the screen.
    EXPECT_EQ(C.ScreenKey, OfScreen);
    ScreenKeys += C.ScreenKey ? 1 : 0;
  }
  // Keeps the loop from passing on a table in which no shortcut is flagged.
  EXPECT_GT(ScreenKeys, 0);
}

// The screen with an active row that shows annotations.
TPanelsAndSignalsInfo WithEvents(TPanelsAndSignalsInfo I) {
  // The flag is set even when no row is active; the matrix below uses that to show that the event
  // commands need an active row as well as annotations.
  I.ActiveRowHasAnnotations = true;
  return I;
}

// With the features complete and read-only off, each result depends on Info alone. Most commands
// appear with a condition that fails and one that holds: moving a window up is refused for window
// 0 of 1 and 0 of 2, and allowed for window 1 of 2.
TEST(MainCommands, ScreenMatrix) {
  struct TCase {
    const char* Name;
    TPanelsAndSignalsInfo Info;
    bool Enabled;
  };
  const std::vector<TCase> Cases{
      {"MenuItem_OpenFiles", Screen(false, 1, 0, 0, -1), true},
      {"MenuItem_CloseAll", Screen(false, 1, 0, 0, -1), false},
      {"MenuItem_CloseAll", Screen(true, 1, 0, 0, -1), true},
      {"MenuItem_SaveCurrentLayout", Screen(true, 1, -1, 0, -1), false},
      {"MenuItem_SaveCurrentLayout", Screen(true, 1, 0, 0, -1), true},
      {"MenuItem_MoveActiveTimeWindowUp", Screen(true, 1, 0, 0, -1), false},
      {"MenuItem_MoveActiveTimeWindowUp", Screen(true, 2, 0, 0, -1), false},
      {"MenuItem_MoveActiveTimeWindowUp", Screen(true, 2, 1, 0, -1), true},
      {"MenuItem_MoveActiveTimeWindowDown", Screen(true, 2, 1, 0, -1), false},
      {"MenuItem_MoveActiveTimeWindowDown", Screen(true, 2, 0, 0, -1), true},
      {"MenuItem_AllTimeWindowsSameSize", Screen(true, 2, 0, 0, -1), true},
      {"MenuItem_ActiveTimeWindowDuration", Screen(true, 1, 0, 0, -1), false},
      {"MenuItem_ActiveTimeWindowDuration", Screen(true, 1, 0, 1, 0), true},
      {"MenuItem_ActiveSignalRemove", Screen(true, 1, 0, 1, -1), false},
      {"MenuItem_ActiveSignalRemove", Screen(true, 1, 0, 1, 0), true},
      {"MenuItem_ActiveSignalMoveUp", Screen(true, 1, 0, 3, 0), false},
      {"MenuItem_ActiveSignalMoveUp", Screen(true, 1, 0, 3, 2), true},
      {"MenuItem_ActiveSignalMoveDown", Screen(true, 1, 0, 3, 2), false},
      {"MenuItem_ActiveSignalActivationDown", Screen(true, 1, 0, 3, 1), true},
      {"MenuItem_AllSignalsEqualPanes", Screen(true, 1, 0, 2, 0), true},
      {"MenuItem_Analysis", Screen(true, 1, 0, 2, 0), true},
      {"MenuItem_Report", Screen(true, 1, 0, 2, 0), false},
      {"MenuItem_GoForward1ActiveEvent", Screen(true, 1, 0, 2, 1), false},
      {"MenuItem_GoForward1ActiveEvent", WithEvents(Screen(true, 1, 0, 2, -1)), false},
      {"MenuItem_GoForward1ActiveEvent", WithEvents(Screen(true, 1, 0, 2, 1)), true},
      {"MenuItem_GoBackward1ActiveEvent", WithEvents(Screen(true, 1, 0, 2, 0)), true},
      {"MenuItem_DurationDiv2", Screen(true, 1, 0, 1, 0), true},
      {"MenuItem_DurationMul10", Screen(false, 1, 0, 0, -1), true},
      {"MenuItem_AllSignalsSetDefaultMarkerSizes", Screen(true, 1, 0, 0, -1), false},
      {"MenuItem_AllSignalsSetDefaultMarkerSizes", Screen(true, 1, 0, 2, -1), true},
      {"MenuItem_Frequencyanalysis", Screen(true, 1, 0, 2, -1), false},
      {"MenuItem_Frequencyanalysis", Screen(true, 1, 0, 2, 1), true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // at() throws for a name missing from the result, so a misspelt case cannot pass as disabled.
    EXPECT_EQ(ComputeMenuStates(C.Info, false, AllFeatures()).at(C.Name).Enabled, C.Enabled);
  }
}

TEST(MainCommands, CommandsOfMissingFeaturesAreDisabledWhateverTheScreen) {
  // The middle of three rows in the second of two windows, with files open, so that a disabled
  // command below is off for its missing feature rather than for an empty screen.
  const TPanelsAndSignalsInfo Full = Screen(true, 2, 1, 3, 1);
  const auto States = ComputeMenuStates(Full, false, {F::fsBuilt});
  for (const TMainCommand& C : MainCommands()) {
    SCOPED_TRACE(C.Name);
    // Submenus follow a different rule, checked for MenuItem_OpenTemplate further down: it stays
    // enabled while its Browse item is off.
    if (C.IsSubMenu) continue;
    if (C.Needs != F::fsBuilt) {
      EXPECT_FALSE(States.at(C.Name).Enabled);
    }
  }
  EXPECT_TRUE(States.at("MenuItem_OpenFiles").Enabled);
  EXPECT_TRUE(States.at("MenuItem_GoForward1Page").Enabled);
  EXPECT_FALSE(States.at("MenuItem_OpenTemplateBrowse").Enabled);
  EXPECT_FALSE(States.at("MenuItem_ViewAnnotationsList").Enabled);
  // Submenus stay open so that their disabled items show.
  EXPECT_TRUE(States.at("MenuItem_OpenTemplate").Enabled);
  // The program's own features: the screen's commands and the frequency analysis are in.
  const auto Program = ComputeMenuStates(WithEvents(Full), false, AvailableShellFeatures());
  for (const char* Name : {"MenuItem_GoForward1ActiveEvent", "MenuItem_GoBackward1ActiveEvent", "MenuItem_DurationDiv2",
                           "MenuItem_DurationMul2", "MenuItem_DurationDiv10", "MenuItem_DurationMul10",
                           "MenuItem_AllSignalsSetDefaultMarkerSizes"}) {
    SCOPED_TRACE(Name);
    EXPECT_TRUE(Program.at(Name).Enabled);
  }
  EXPECT_TRUE(Program.at("MenuItem_Frequencyanalysis").Enabled);
}

TEST(MainCommands, ReadOnlyDisablesAnalysisAndScoring) {
  const auto States = ComputeMenuStates(Screen(true, 1, 0, 2, 0), true, AllFeatures());
  EXPECT_FALSE(States.at("MenuItem_Analysis").Enabled);
  for (const TMainCommand& C : MainCommands()) {
    SCOPED_TRACE(C.Name);
    // One direction only: a command allowed in read-only mode may still be off because of the
    // screen, such as moving the only window.
    if (!AllowedInReadOnly(C.Needs)) {
      EXPECT_FALSE(States.at(C.Name).Enabled);
    }
  }
  for (const F Refused : {F::fsAnalyses, F::fsScoring, F::fsThreshold, F::fsTonicEMG})
    EXPECT_FALSE(AllowedInReadOnly(Refused));
  EXPECT_FALSE(States.at("MenuItem_AutomaticThresholdExcessesAnalysis").Enabled);
  // The same screen and features without read-only, to show that the mode is what turned the
  // command off above.
  EXPECT_TRUE(ComputeMenuStates(Screen(true, 1, 0, 2, 0), false, AllFeatures())
                  .at("MenuItem_AutomaticThresholdExcessesAnalysis")
                  .Enabled);
  EXPECT_TRUE(States.at("MenuItem_OpenFiles").Enabled);
}

// The report command has a feature of its own: the analyses do not bring it, and it brings nothing else.
TEST(MainCommands, ReportNeedsItsOwnFeature) {
  for (const TMainCommand& C : MainCommands()) {
    SCOPED_TRACE(C.Name);
    // Comparing the two conditions covers both sides: the report command needs fsReport, and no
    // other command does.
    EXPECT_EQ(C.Needs == F::fsReport, std::string(C.Name) == "MenuItem_Report");
  }
  const auto Full = Screen(true, 1, 0, 2, 0);
  std::set<F> WithAnalyses = AvailableShellFeatures();
  WithAnalyses.insert(F::fsAnalyses);
  EXPECT_FALSE(ComputeMenuStates(Full, false, WithAnalyses).at("MenuItem_Report").Enabled);
  std::set<F> WithReport = AvailableShellFeatures();
  WithReport.insert(F::fsReport);
  const auto States = ComputeMenuStates(Full, false, WithReport);
  // This command stays off when fsReport is added to the program's features, so the report does
  // not bring the staging with it.
  EXPECT_FALSE(States.at("MenuItem_SleepStagingbyBDX").Enabled);
  // The base window keeps it off whatever the features.
  EXPECT_FALSE(States.at("MenuItem_Report").Enabled);
  // The program does have the feature, although the states computed here leave the command off.
  EXPECT_TRUE(IsFeatureAvailable(F::fsReport));
  EXPECT_FALSE(AllowedInReadOnly(F::fsReport));
}

TEST(MainCommands, ChecksAndHiddenItems) {
  TPanelsAndSignalsInfo I = Screen(true, 1, 0, 1, 0);
  // Mode 1 checks the exact coupling and leaves the free one unchecked, so the two items behave as
  // alternatives.
  I.TimeSynchronisationMode = 1;
  I.ActiveRowShowsHypnogram = true;
  const auto States = ComputeMenuStates(I, false, AllFeatures());
  EXPECT_FALSE(States.at("MenuItem_TimeCouplingFree").Checked);
  EXPECT_TRUE(States.at("MenuItem_TimeCouplingExact").Checked);
  EXPECT_TRUE(States.at("MenuItem_ActiveSignalShowAsHypnogram").Checked);
  EXPECT_FALSE(States.at("MenuItem_ActiveSignalClipToPane").Checked);
  // Hidden even though the feature set is complete, so visibility does not follow from the
  // features alone.
  EXPECT_FALSE(States.at("MenuItem_SleepStagingbyBDX").Visible);
  EXPECT_FALSE(States.at("MenuItem_ShowFrequencyAnalysis").Visible);
}

}  // namespace
}  // namespace quorvel
