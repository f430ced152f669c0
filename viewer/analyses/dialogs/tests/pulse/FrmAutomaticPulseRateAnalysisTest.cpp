// The pulse-rate dialog offscreen: the valid range from the settings, its checks, and runs that replace the
// earlier histogram whether earlier results are removed or kept.
#include "viewer/analyses/dialogs/pulse/FrmAutomaticPulseRateAnalysis.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "NewAnalysisDialogsTestSupport.h"
#include "testkit/scenarios/Scenarios.h"

namespace quorvel {
namespace {

class PulseRateDialogTest : public testsupport::TSingleSignalDialogTest {};

TEST_F(PulseRateDialogTest, ValidRangeFromTheSettingsAndItsChecks) {
  Settings("[AutomaticPulseRateAnalysis]\nPulseRateValidMin=55\nPulseRateValidMax=x\n");
  TFrmAutomaticPulseRateAnalysis D;
  EXPECT_EQ(D.EdtValidFrom->value(), 55);
  EXPECT_EQ(D.EdtValidTill->value(), 150);  // not a whole number: the default
  EXPECT_EQ(D.RBRemoveOldAnnotations->text().toStdString(), "Remove earlier Pulse rate annotations");
  D.EdtValidFrom->setValue(150);
  Prompter.Answers = {mrOk};
  D.BtnStartAnalysis->click();
  EXPECT_EQ(LastPrompt(),
            "Analysis parameters check failed.\r\n\r\n- No signal selected.\r\n- Invalid signal range.\r\n");
  EXPECT_EQ(D.ModalResult(), 0);
}

TEST_F(PulseRateDialogTest, RunsReplaceTheEarlierHistogramAlsoWhenAdding) {
  Settings();
  testsupport::TStepScenario S;
  S.Label = "Pulse";
  S.Dimension = "bpm";
  S.PhysicalMaximum = 250;
  S.DigitalMaximum = 2500;
  S.Seconds = 60;
  S.Steps = {{0, 62}, {30, 71}};
  S.AnnotationSamplesPerRecord = 2048;
  testsupport::WriteStepScenario(S, Dir / "night.edf");
  Open({Dir / "night.edf"});
  // The second run replaces the first histogram once that is confirmed.
  const struct {
    bool Add;
    std::vector<TModalResult> Answers;
  } Runs[] = {{false, {mrOk}}, {false, {mrYes, mrOk}}, {true, {mrOk}}};
  for (const auto& [Add, Answers] : Runs) {
    TFrmAutomaticPulseRateAnalysis D;
    D.SetFilesList(Files.get());
    D.SetResultFileIndex(0);
    D.ShowForm();
    ASSERT_EQ(D.Definition(), "0:(0)");
    D.RBAddAnnotations->setChecked(Add);
    Prompter.Answers.assign(Answers.begin(), Answers.end());
    D.BtnStartAnalysis->click();
    EXPECT_EQ(Prompter.Prompts.back().Caption, "Analysis ready") << LastPrompt();
  }
  // One histogram of a kind: the last run's, also when it was told to add (the report shows one).
  const auto T = Texts();
  ASSERT_EQ(T.size(), 1u);
  for (const std::string& Text : T) {
    EXPECT_NE(Text.find("<Name>Pulse Rate histogram</Name>"), std::string::npos);
    EXPECT_NE(Text.find("[62,30],"), std::string::npos);
    EXPECT_NE(Text.find("[71,30],"), std::string::npos);
  }
}

}  // namespace
}  // namespace quorvel
