// The oxygen saturation and respiratory dialogs offscreen through their handlers: the default signals, the
// lenient settings, the parameter checks, the analysis they prepare, the annotations they remove and a run
// with its import.
#include "viewer/analyses/dialogs/respiration/FrmAutomaticRespiratoryAnalysis.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>
#include <string>
#include <vector>

#include "foundation/Prompter.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"
#include "testkit/scenarios/RespiratoryScenarios.h"
#include "viewer/analyses/core/respiration/RespiratoryAnalysis.h"
#include "viewer/analyses/core/respiration/RespiratoryAnalysisSignal.h"
#include "viewer/analyses/core/spo2/SaO2Analysis.h"
#include "viewer/analyses/dialogs/respiration/FrmAutomaticOxygenSaturationAnalysis.h"
#include "viewer/reports/results/XMLAnalysisResult.h"

namespace quorvel {
namespace {

using testsupport::TRespiratoryScenario;

// Drives the two dialogs over small synthetic recordings, from default signals to imported events.
// SetUp points the settings at a temporary folder; a test then writes and opens a scenario as file
// 0 and builds its dialogs with Dialog. Open has to come first, because Dialog hands over the
// plain pointer held by Files. Message boxes are answered from Prompter.Answers and kept in
// Prompter.Prompts, and results are read back from the annotation list of file 0.
class RespiratoryDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variables are set before CreateSettings, so that folders looked up through them lie
    // inside the temporary folder.
    Env.Set("XDG_CONFIG_HOME", Dir / "config");
    Env.Set("XDG_DATA_HOME", Dir / "data");
    Env.Set("XDG_STATE_HOME", Dir / "state");
    Env.Set("QUORVEL_COMMON_APPDATA", Dir / "common");
    Env.Set("QUORVEL_SITE_INI", Dir / "Applic.INI");
    CreateSettings(Dir / "common/Quorvel/quorvel.ini");
  }
  void TearDown() override {
    // The list goes while the settings and the environment still exist. Left to the member's own
    // destructor, it would go after both, since members are destroyed after TearDown.
    Files.reset();
    FreeSettings();
    Env.Restore();
  }
  // A scenario recording opened writable as file 0 (the result file).
  void Open(const TRespiratoryScenario& S) {
    // Each scenario is written to the same path, so the list holding the earlier recording is
    // released before the file is written again.
    Files.reset();
    testsupport::WriteRespiratoryScenario(S, Dir / "night.edf");
    Files = std::make_unique<TEDFFilesList>();
    // The result is the index of the file in the list, and the other helpers count on 0. A failed
    // ASSERT leaves Open, not the test that called it.
    ASSERT_EQ(Files->Add(Dir / "night.edf", false, false, false), 0);
  }
  // The default labels stand in the order flow, chest, abdomen, saturation, which makes them
  // signals 0 to 3 in the definitions the tests expect.
  void Open(std::vector<std::string> Labels = {"Resp oro-nasal", "Resp Chest", "Resp abdomen", "SaO2"}) {
    TRespiratoryScenario S;
    S.Seconds = 60;
    S.Labels = std::move(Labels);
    Open(S);
  }
  // The cast is unchecked: it relies on file 0 being an EDF+ recording.
  TEDFplusAnnotationList& Annotations() { return static_cast<TCustomEDFPlusFile*>(Files->Files(0))->Annotations(); }
  std::vector<std::string> Texts() {
    std::vector<std::string> T;
    for (int32_t I = 0; I < Annotations().Count(); ++I) T.push_back(Annotations().Items(I)->Text());
    return T;
  }
  // Serves both dialogs. ShowForm is left to the test, because some tests work on a dialog that
  // has not been shown.
  template <class T>
  std::unique_ptr<T> Dialog() {
    auto D = std::make_unique<T>();
    D->SetFilesList(Files.get());
    D->SetResultFileIndex(0);
    return D;
  }

  // Declared first and so destroyed last: the folder outlives the members that use paths inside
  // it.
  testsupport::TTempFolder Dir;
  testsupport::TScopedEnvironment Env;
  std::unique_ptr<TEDFFilesList> Files;
  TScriptedPrompter Prompter;
  TScopedPrompter Scoped{Prompter};
};

TEST_F(RespiratoryDialogTest, FlowDefaultLabelsInTheirOrder) {
  struct TCase {
    std::vector<std::string> Labels;
    std::string Flow;
  };
  // The choice follows a preference among labels, not the order in the file: "Resp nasal" is
  // signal 0 in the first three cases, yet gives way to "Resp oral" and to "Resp oro-nasal". A
  // plain "Flow" is not a default, so the last case leaves the field empty.
  const TCase Cases[] = {
      {{"Resp nasal", "Resp oral", "Resp abdomen", "SaO2"}, "Resp oral"},
      {{"Resp nasal", "Resp oro-nasal", "Resp abdomen", "SaO2"}, "Resp oro-nasal"},
      {{"Resp nasal", "Flow", "Chest", "SpO2"}, "Resp nasal"},
      {{"Flow", "Resp Chest", "Resp abdomen", "SpO2"}, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Flow);
    Open(C.Labels);
    auto D = Dialog<TFrmAutomaticRespiratoryAnalysis>();
    D->ShowForm();
    EXPECT_EQ(D->EdtRespFlow->text().toStdString(), C.Flow);
    EXPECT_EQ(D->DefinitionFlow().empty(), C.Flow.empty());
  }
  Open();
  auto D = Dialog<TFrmAutomaticRespiratoryAnalysis>();
  D->ShowForm();
  // A definition reads file:(signal), so "0:(1)" is signal 1 of file 0.
  EXPECT_EQ(D->DefinitionFlow(), "0:(0)");
  EXPECT_EQ(D->DefinitionChest(), "0:(1)");
  EXPECT_EQ(D->DefinitionAbdomen(), "0:(2)");
  EXPECT_EQ(D->DefinitionSaO2(), "0:(3)");
  EXPECT_EQ(D->RBRemoveOldAnnotations->text().toStdString(), "Remove earlier Respiratory annotations");
  auto S = Dialog<TFrmAutomaticOxygenSaturationAnalysis>();
  S->ShowForm();
  EXPECT_EQ(S->EdtSaO2->text().toStdString(), "SaO2");
  EXPECT_EQ(S->RBRemoveOldAnnotations->text().toStdString(), "Remove earlier Oxygen Saturation annotations");
}

TEST_F(RespiratoryDialogTest, TheFourSettingsReadLeniently) {
  Open();
  struct TCase {
    std::vector<std::string> Settings;  // valid minimum, valid maximum, threshold, minimum duration
    std::vector<int> Values;
  };
  // The case without settings has to come first, since values stored by a case stay for the next
  // ones. In the last case no text is a whole number ("95.5" has a fraction, "2x" a trailing
  // letter), so each of the four falls back to its own default.
  const TCase Cases[] = {
      {{}, {50, 100, 4, 1}},
      {{"40", "99", "3", "10"}, {40, 99, 3, 10}},
      {{"abc", "95.5", " ", "2x"}, {50, 100, 4, 1}},
  };
  // The keys stand in the order of the columns in TCase, because the loop pairs them by index.
  const TQuorvelKeyValueId Keys[] = {kvAutomaticSaO2AnalysisValidMin, kvAutomaticSaO2AnalysisValidMax,
                                     kvAutomaticSaO2AnalysisThreshold, kvAutomaticSaO2AnalysisDurationMin};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Settings.empty() ? "defaults" : C.Settings[0]);
    for (size_t I = 0; I < C.Settings.size(); ++I) GetSettings().SetValue(Keys[I], C.Settings[I], slUser);
    auto R = Dialog<TFrmAutomaticRespiratoryAnalysis>();
    auto S = Dialog<TFrmAutomaticOxygenSaturationAnalysis>();
    for (TSaO2ParameterControls* P :
         {static_cast<TSaO2ParameterControls*>(R.get()), static_cast<TSaO2ParameterControls*>(S.get())}) {
      // Moves two fields to values that no case expects there, so that a pass shows the restore
      // button really wrote them.
      P->EdtValidFrom->setValue(1);
      P->EdtThreshold->setValue(9);
    }
    R->BtnRestoreDefaults->click();
    S->BtnRestoreDefaults->click();
    for (TSaO2ParameterControls* P :
         {static_cast<TSaO2ParameterControls*>(R.get()), static_cast<TSaO2ParameterControls*>(S.get())}) {
      EXPECT_EQ((std::vector<int>{P->EdtValidFrom->value(), P->EdtValidTill->value(), P->EdtThreshold->value(),
                                  P->EdtDesatMinDuration->value()}),
                C.Values);
    }
  }
}

TEST_F(RespiratoryDialogTest, ParameterChecksKeepTheDialogOpen) {
  struct TCase {
    bool Flow;
    int From, Till, Threshold;
    std::string Text;
  };
  // Two rules meet here: the lower limit must lie below the upper one, and the threshold must fit
  // between them. From 90 to 93 leaves 3, too little for a threshold of 4, while the limits
  // themselves are in order. With 100 and 100, or 95 and 90, both rules fail and both lines
  // appear, in this order.
  const TCase Cases[] = {
      {false, 50, 100, 4, "- No flow signal selected.\r\n"},
      {true, 100, 100, 4, "- Invalid desaturation artifact thresholds.\r\n- Invalid desaturation threshold value.\r\n"},
      {true, 90, 93, 4, "- Invalid desaturation threshold value.\r\n"},
      {false, 95, 90, 4,
       "- No flow signal selected.\r\n- Invalid desaturation artifact thresholds.\r\n- Invalid desaturation "
       "threshold value.\r\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    // "Flow" is not among the default labels, so this recording leaves the flow signal unchosen.
    Open(C.Flow ? std::vector<std::string>{"Resp oro-nasal", "Resp Chest", "Resp abdomen", "SaO2"}
                : std::vector<std::string>{"Flow", "Resp Chest", "Resp abdomen", "SaO2"});
    auto D = Dialog<TFrmAutomaticRespiratoryAnalysis>();
    D->ShowForm();
    D->EdtValidFrom->setValue(C.From);
    D->EdtValidTill->setValue(C.Till);
    D->EdtThreshold->setValue(C.Threshold);
    // Prompts collects the boxes of all cases; without clearing it the count of one below would
    // hold for the first case alone.
    Prompter.Prompts.clear();
    Prompter.Answers = {mrOk};
    D->BtnStartAnalysis->click();
    EXPECT_EQ(D->ModalResult(), 0);
    ASSERT_EQ(Prompter.Prompts.size(), 1u);
    EXPECT_EQ(Prompter.Prompts[0].Caption, "Parameter error");
    EXPECT_EQ(Prompter.Prompts[0].Text, "Analysis parameters check failed.\r\n\r\n" + C.Text);
  }
  // The SaO2 dialog checks the same range.
  auto S = Dialog<TFrmAutomaticOxygenSaturationAnalysis>();
  // The range 98 to 100 leaves 2, less than the default threshold of 4. The check is called
  // directly, so its text comes from Errors and no box needs an answer.
  S->EdtValidFrom->setValue(98);
  S->EdtValidTill->setValue(100);
  EXPECT_FALSE(S->ValidateParameters());
  EXPECT_EQ(S->Errors().GetText(), "- Invalid desaturation threshold value.\r\n");
}

TEST_F(RespiratoryDialogTest, PreparesTheChosenInputsInOrderWithTheParameters) {
  Open();
  auto D = Dialog<TFrmAutomaticRespiratoryAnalysis>();
  D->ShowForm();
  // All four values differ from the defaults 50, 100, 4 and 1, so a parameter that is not passed
  // on shows up below.
  D->EdtValidFrom->setValue(70);
  D->EdtValidTill->setValue(99);
  D->EdtThreshold->setValue(3);
  D->EdtDesatMinDuration->setValue(5);
  D->PrepareAnalysis();
  // A cast to a reference throws if the type is wrong, which ends the test. The pointer casts
  // below give null instead and are checked one by one.
  auto& A = dynamic_cast<TRespiratoryAnalysis&>(*D->Analysis());
  ASSERT_EQ(A.InputCount(), 4);
  EXPECT_NE(dynamic_cast<TRespiratoryFlowAnalysisSignal*>(&A.Input(0)), nullptr);
  EXPECT_NE(dynamic_cast<TRespiratoryEffortAnalysisSignal*>(&A.Input(1)), nullptr);
  EXPECT_NE(dynamic_cast<TRespiratoryEffortAnalysisSignal*>(&A.Input(2)), nullptr);
  auto& SaO2 = dynamic_cast<TSaO2AnalysisSignal&>(A.Input(3));
  EXPECT_EQ(SaO2.ValidMinimum(), 70);
  EXPECT_EQ(SaO2.ValidMaximum(), 99);
  EXPECT_EQ(SaO2.ThresholdPercent(), 3);
  EXPECT_EQ(SaO2.MinimumDuration(), 5);
}

TEST_F(RespiratoryDialogTest, RemoveDeletesTheApneaFamilyAndOnlySaO2Histograms) {
  Open();
  auto Histogram = [](const std::string& Name) {
    TXMLHistogram H;
    H.SetName(Name);
    H.SetAnalysisType(0);
    H.SetPeriodStart(THPDateTime::Create(45000));
    H.SetPeriodEnd(THPDateTime::Create(45000));
    H.SetDimensions("XY");
    H.SetData("[]");
    // As an annotation holds it: without the line end at its end, which its file would not read back.
    std::string Text = H.AsXMLText();
    while (!Text.empty() && Text.back() == '\n') Text.pop_back();
    return Text;
  };
  // The first five entries are results the respiratory dialog removes. The last three must survive
  // both dialogs: a histogram of another name, an unrelated event, and a text that merely begins
  // with "Desaturation".
  const std::vector<std::string> Written = {"Obstructive apnea@@Resp oro-nasal",
                                            "Hypopnea",
                                            "Central apnea",
                                            "Desaturation@@SaO2",
                                            Histogram("Oxygen Saturation histogram"),
                                            Histogram("Pulse rate histogram"),
                                            "Limb movement",
                                            "Desaturation follows"};
  struct TCase {
    const char* Name;
    std::function<bool(TCustomEDFplusAnnotationList&)> Remove;
    std::vector<size_t> Kept;  // indices into Written
  };
  auto Respiratory = Dialog<TFrmAutomaticRespiratoryAnalysis>();
  auto SaO2 = Dialog<TFrmAutomaticOxygenSaturationAnalysis>();
  // The respiratory dialog also removes desaturations and the saturation histogram (3 and 4). The
  // saturation dialog removes just those two and leaves the apneas and the hypopnea (0 to 2).
  const TCase Cases[] = {
      {"respiratory", [&](auto& L) { return Respiratory->RemoveOldAnnotations(L); }, {5, 6, 7}},
      {"oxygen saturation", [&](auto& L) { return SaO2->RemoveOldAnnotations(L); }, {0, 1, 2, 5, 6, 7}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    while (Annotations().Count() > 0) Annotations().Delete(0);
    for (size_t I = 0; I < Written.size(); ++I) Annotations().Add(Written[I], 0, 1, static_cast<long double>(I));
    EXPECT_TRUE(C.Remove(Annotations()));
    std::vector<std::string> Expected;
    for (const size_t I : C.Kept) Expected.push_back(Written[I]);
    EXPECT_EQ(Texts(), Expected);
    // The result tells whether anything was removed: true on the first call, false now that no
    // matching entry is left.
    EXPECT_FALSE(C.Remove(Annotations()));
  }
}

TEST_F(RespiratoryDialogTest, RunImportsTheScoredEvents) {
  TRespiratoryScenario S;
  S.Seconds = 700;
  // The saturation drop at 475 s begins shortly after the hypopnea that starts at 450 s and lasts
  // 20 s. The run is expected to score one event for each of the two spans and one for the drop.
  S.Spans = {testsupport::ObstructiveSpan(300, 20), testsupport::HypopneaSpan(450, 20)};
  S.Drops = {{475, 20, 6, 0}};
  Open(S);
  // An earlier result for the run to find. It brings up the question before removal, hence two
  // answers and two boxes below.
  Annotations().Add("Central apnea", 0, 10, 100);
  auto D = Dialog<TFrmAutomaticRespiratoryAnalysis>();
  D->ShowForm();
  // The earlier apnea goes once that is confirmed.
  Prompter.Answers = {mrYes, mrOk};
  D->BtnStartAnalysis->click();
  ASSERT_EQ(Prompter.Prompts.size(), 2u);
  EXPECT_EQ(Prompter.Prompts[0].Caption, "Remove earlier annotations");
  EXPECT_EQ(Prompter.Prompts[1].Caption, "Analysis ready") << Prompter.Prompts[1].Text;
  const auto T = Texts();
  // One histogram and three new events; the earlier "Central apnea" no longer counts.
  ASSERT_EQ(T.size(), 4u);
  // Searching backwards from position 0 can match at the very start alone, so this tests for a
  // prefix.
  EXPECT_EQ(T[0].rfind("<?xml", 0), 0u);
  EXPECT_EQ((std::vector<std::string>(T.begin() + 1, T.end())),
            (std::vector<std::string>{"Obstructive apnea@@Resp oro-nasal", "Hypopnea@@Resp oro-nasal",
                                      "Desaturation@@SaO2"}));
  EXPECT_NEAR(static_cast<double>(Annotations().Items(1)->Onset()), 300, 4);
}

TEST_F(RespiratoryDialogTest, ARunReplacesTheSaturationHistogramOfAnEarlierRun) {
  // The SaO2 analysis, then the respiratory analysis over the same SpO2 channel, then the SaO2 analysis again:
  // the list holds one oxygen saturation histogram, the last run's, whether earlier results are removed or
  // kept (the report can show one histogram of a kind). Kept results keep their other events.
  TRespiratoryScenario S;
  S.Seconds = 700;
  S.Spans = {testsupport::ObstructiveSpan(300, 20)};
  S.Drops = {{475, 20, 6, 0}};
  struct TCase {
    bool Keep;
    size_t Desaturations;
  };
  // The recording has one drop, so a run adds one desaturation. When earlier results are removed,
  // the last run's remains; when they are kept, three runs leave three.
  for (const TCase& C : {TCase{false, 1}, TCase{true, 3}}) {
    SCOPED_TRACE(C.Keep ? "earlier results kept" : "earlier results removed");
    Open(S);
    TXMLHistogram Pulse;
    Pulse.SetName("Pulse rate histogram");
    Pulse.SetAnalysisType(0);
    Pulse.SetPeriodStart(THPDateTime::Create(45000));
    Pulse.SetPeriodEnd(THPDateTime::Create(45000));
    Pulse.SetDimensions("XY");
    Pulse.SetData("[]");
    // This histogram has another name and must outlast all three runs, which shows that
    // replacement goes by the kind of histogram.
    Annotations().Add(Pulse.AsXMLText(), 0, 0, 0);
    // Takes the dialog as a QDialog so that one lambda serves both types. The cast to the common
    // analysis class throws if a dialog does not derive from it.
    auto Run = [&](QDialog& D, QRadioButton* Keep) {
      auto& Analysis = dynamic_cast<TCustomFrmAutomaticAnalysis&>(D);
      Analysis.ShowForm();
      Keep->setChecked(C.Keep);
      // Removing earlier results is confirmed when there are any; the box that follows only informs.
      Prompter.Answers = {mrYes, mrOk};
      Analysis.BtnStartAnalysisClick();
      EXPECT_EQ(Prompter.Prompts.back().Caption, "Analysis ready") << Prompter.Prompts.back().Text;
    };
    auto SaO2 = Dialog<TFrmAutomaticOxygenSaturationAnalysis>();
    Run(*SaO2, SaO2->RBAddAnnotations);
    auto Respiratory = Dialog<TFrmAutomaticRespiratoryAnalysis>();
    Run(*Respiratory, Respiratory->RBAddAnnotations);
    auto Again = Dialog<TFrmAutomaticOxygenSaturationAnalysis>();
    Run(*Again, Again->RBAddAnnotations);
    std::vector<std::string> Histograms;
    size_t Desaturations = 0;
    for (const std::string& Text : Texts()) {
      TXMLHistogram H;
      // ReadText fails on the text of an ordinary event, so this also sorts the histograms out of
      // the list.
      if (H.ReadText(Text)) Histograms.push_back(H.Name());
      Desaturations += Text == "Desaturation@@SaO2";
    }
    // The test is about which histograms remain, not where they stand, so their order is evened
    // out before comparing.
    std::sort(Histograms.begin(), Histograms.end());
    EXPECT_EQ(Histograms, (std::vector<std::string>{"Oxygen Saturation histogram", "Pulse rate histogram"}));
    EXPECT_EQ(Desaturations, C.Desaturations);
  }
}

TEST_F(RespiratoryDialogTest, SaO2RunImportsDesaturationsAndTheHistogramAndFailsWithoutASignal) {
  TRespiratoryScenario S;
  S.Seconds = 400;
  S.Drops = {{200, 30, 6, 0}};
  Open(S);
  auto D = Dialog<TFrmAutomaticOxygenSaturationAnalysis>();
  D->ShowForm();
  Prompter.Answers = {mrOk};
  D->BtnStartAnalysis->click();
  ASSERT_EQ(Prompter.Prompts.size(), 1u);
  EXPECT_EQ(Prompter.Prompts[0].Caption, "Analysis ready") << Prompter.Prompts[0].Text;
  auto T = Texts();
  // The histogram comes first and the event second, which is why the onset is read from item 1.
  ASSERT_EQ(T.size(), 2u);
  EXPECT_NE(T[0].find("<Name>Oxygen Saturation histogram</Name>"), std::string::npos) << T[0];
  EXPECT_EQ(T[1], "Desaturation@@SaO2");
  EXPECT_NEAR(static_cast<double>(Annotations().Items(1)->Onset()), 200, 1);

  // Nothing chosen: the run has no input and fails with the general message; nothing changes.
  Open({"Resp oro-nasal", "Resp Chest", "Resp abdomen", "Oxygen"});
  auto Without = Dialog<TFrmAutomaticOxygenSaturationAnalysis>();
  Without->ShowForm();
  EXPECT_EQ(Without->DefinitionSaO2(), "");
  Prompter.Answers = {mrOk};
  Without->BtnStartAnalysis->click();
  // Prompts still holds the box of the first run, so the error is the second entry.
  ASSERT_EQ(Prompter.Prompts.size(), 2u);
  EXPECT_EQ(Prompter.Prompts[1].Caption, "Analysis error");
  EXPECT_EQ(Prompter.Prompts[1].Text, "There was an error during the automatic analysis.");
  EXPECT_TRUE(Texts().empty());
}

}  // namespace
}  // namespace quorvel
