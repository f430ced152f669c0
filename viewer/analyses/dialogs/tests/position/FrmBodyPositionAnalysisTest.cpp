// The body-position dialog offscreen: the devices of the settings (blanks for "_"), its checks, a broken
// table, and a run whose positions reach the annotation list.
#include "viewer/analyses/dialogs/position/FrmBodyPositionAnalysis.h"

#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

#include "NewAnalysisDialogsTestSupport.h"
#include "testkit/scenarios/Scenarios.h"
#include "viewer/analyses/dialogs/FrmSelectSignalToAnalyse.h"

namespace quorvel {
namespace {

// Runs the position dialog against a recording written for each test. A test stores the settings
// first, writes and opens the night, then builds the dialog and gives it the file list. Choose
// answers the signal chooser and Prompter the message boxes, so a click on the start button runs
// through to its last box. The tests then read that box and the annotations.
class BodyPositionDialogTest : public testsupport::TSingleSignalDialogTest {
 protected:
  // A position channel: Upright, then Left at 60 s and Supine at 120 s (digital 0, 2, 1); one sample a record
  // of RecordDuration seconds.
  void OpenNight(double RecordDuration = 1) {
    testsupport::TStepScenario S;
    S.Seconds = 180;
    S.RecordDuration = RecordDuration;
    S.Steps = {{0, 0}, {60, 2}, {120, 1}};
    testsupport::WriteStepScenario(S, Dir / "night.edf");
    Open({Dir / "night.edf"});
  }
  // Chooses the file signal Label in the chooser.
  static void Choose(TfrmBodyPositionAnalysis& D, const std::string& Label) {
    // The hook stays stored in D after Choose has returned, so it holds its own copy of Label
    // instead of a reference to the argument.
    D.OnShowChooser = [Label](TFrmSelectSignalToAnalyse& C) {
      const auto Found =
          C.TVAvailableSignals->findItems(QString::fromStdString(Label), Qt::MatchExactly | Qt::MatchRecursive);
      // An ASSERT returns without a value, which a lambda returning a result cannot do. This check
      // therefore lets the code go on, and the test before front() guards the empty list.
      EXPECT_FALSE(Found.isEmpty());
      // Drops whatever the chooser had selected, so that the found item is the one selection OK
      // takes.
      C.TVAvailableSignals->clearSelection();
      if (!Found.isEmpty()) Found.front()->setSelected(true);
      C.BtnOkClick();
      return C.result();
    };
    D.BtnSelectBodyPos->click();
  }
};

constexpr const char* Table =
    "[AutomaticPositionAnalysis]\nDevices=\"Sleep_Sense_2\",\"Empty\",\"Demo\"\n"
    "Sleep_Sense_2=(0,0,Upright)(1,1,Supine)(2,2,Left)\nDemo=(0,0,Up)\n";

TEST_F(BodyPositionDialogTest, DevicesAndChecks) {
  Settings(Table);
  OpenNight();
  TfrmBodyPositionAnalysis D;
  D.SetFilesList(Files.get());
  // "Empty" is named in Devices but has no line of ranges, so it gets no entry: three names give
  // two items.
  ASSERT_EQ(D.cbDeviceType->count(), 2);
  EXPECT_EQ(D.cbDeviceType->itemText(0).toStdString(), "Sleep Sense 2");
  EXPECT_EQ(D.cbDeviceType->itemText(1).toStdString(), "Demo");
  EXPECT_TRUE(D.DevicesLoaded());
  // Nothing is preselected, which is why the check below reports a missing device type although
  // two are listed.
  EXPECT_EQ(D.cbDeviceType->currentIndex(), -1);
  Prompter.Answers = {mrOk};
  D.BtnStartAnalysis->click();
  EXPECT_EQ(
      LastPrompt(),
      "Analysis parameters check failed.\r\n\r\n- No body position signal selected.\r\n- No devicetype selected.\r\n");
  EXPECT_EQ(D.Devices()->GetItem(0).Name(), "Sleep_Sense_2");
}

// A fresh install defines no device: the check says where one is defined.
TEST_F(BodyPositionDialogTest, WithoutDevicesTheCheckSaysWhereTheyAreDefined) {
  Settings("");
  OpenNight();
  TfrmBodyPositionAnalysis D;
  D.SetFilesList(Files.get());
  // No table at all still counts as loaded; DevicesLoaded turns false for a table that cannot be
  // read, as in the next test.
  EXPECT_TRUE(D.DevicesLoaded());
  EXPECT_EQ(D.cbDeviceType->count(), 0);
  Choose(D, "Position");
  Prompter.Answers = {mrOk};
  D.BtnStartAnalysis->click();
  EXPECT_EQ(LastPrompt(),
            "Analysis parameters check failed.\r\n\r\n- No devicetype selected.\r\n  No body position device is "
            "defined yet: an administrator defines the devices and their ranges in Tools > Options..., page "
            "Analysis/Automatic/Position.\r\n");
}

TEST_F(BodyPositionDialogTest, ABrokenTableIsReported) {
  // The range of "Bad" runs from 4 down to 1. That one range discards the whole table, so the
  // correct "Good" is not offered either.
  Settings("[AutomaticPositionAnalysis]\nDevices=\"Bad\",\"Good\"\nBad=(4,1,Left)\nGood=(1,1,Left)\n");
  OpenNight();
  TfrmBodyPositionAnalysis D;
  D.SetFilesList(Files.get());
  EXPECT_FALSE(D.DevicesLoaded());
  EXPECT_EQ(D.cbDeviceType->count(), 0);
  Choose(D, "Position");
  Prompter.Answers = {mrOk};
  D.BtnStartAnalysis->click();
  EXPECT_EQ(LastPrompt(),
            "Analysis parameters check failed.\r\n\r\n- No devicetype selected.\r\n- No ranges set "
            "(possible error in inifile?)\r\n");
}

TEST_F(BodyPositionDialogTest, RunImportsThePositions) {
  Settings(Table);
  OpenNight();
  TfrmBodyPositionAnalysis D;
  D.SetFilesList(Files.get());
  D.SetResultFileIndex(0);
  Choose(D, "Position");
  ASSERT_EQ(D.Definition(), "0:(0)");
  // Item 0 is "Sleep Sense 2". Its ranges turn the digital steps 0, 2, 1 into Upright, Left,
  // Supine, the order expected below.
  D.cbDeviceType->setCurrentIndex(0);
  Prompter.Answers = {mrOk};
  D.BtnStartAnalysis->click();
  EXPECT_EQ(Prompter.Prompts.back().Caption, "Analysis ready") << LastPrompt();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Upright@@Position", "Left@@Position", "Supine@@Position"}));
  ASSERT_EQ(Annotations().Count(), 3);
  EXPECT_NEAR(static_cast<double>(Annotations().Items(1)->Onset()), 60, 1e-6);
  EXPECT_NEAR(static_cast<double>(Annotations().Items(2)->Onset()), 120, 1e-6);
}

// A channel too slow for the 3-s window (0.1 Hz: no whole sample in 3 s) ends the run with the reason.
TEST_F(BodyPositionDialogTest, ASignalTooSlowForTheWindowEndsTheRunWithTheReason) {
  Settings(Table);
  OpenNight(10);
  TfrmBodyPositionAnalysis D;
  D.SetFilesList(Files.get());
  D.SetResultFileIndex(0);
  Choose(D, "Position");
  D.cbDeviceType->setCurrentIndex(0);
  Prompter.Answers = {mrOk};
  D.BtnStartAnalysis->click();
  // back() on an empty vector is undefined, so the test must stop here if no box was shown.
  ASSERT_FALSE(Prompter.Prompts.empty());
  EXPECT_EQ(Prompter.Prompts.back().Caption, "Analysis error");
  EXPECT_EQ(LastPrompt(),
            "There was an error during the automatic analysis.\r\n\r\nSignal \"Position\" sample rate too low for body "
            "position analysis");
  EXPECT_TRUE(Texts().empty());
}

}  // namespace
}  // namespace quorvel
