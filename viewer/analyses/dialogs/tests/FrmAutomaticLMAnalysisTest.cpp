// The analysis dialogs offscreen through their handlers: the signal chooser's tree and buttons, the default
// signals from the MRU lists, the lights-off period, the threshold setting, and the run with its import and
// its four closing messages.
#include "viewer/analyses/dialogs/FrmAutomaticLMAnalysis.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

#include "foundation/MessagePump.h"
#include "foundation/Prompter.h"
#include "foundation/gui/forms/FrmProgress.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"
#include "testkit/scenarios/Scenarios.h"
#include "viewer/analyses/dialogs/FrmSelectSignalToAnalyse.h"

namespace quorvel {
namespace {

using testsupport::TEmgScenario;

// Texts of a tree: one line per node, children indented by two blanks.
std::vector<std::string> TreeLines(const QTreeWidget& Tree) {
  // Qt's iterator takes only a non-const tree, hence the cast; nothing is changed. It visits
  // parents before their children, collapsed nodes included. The indent only tells whether a node
  // has a parent, so a third level would look like the second.
  std::vector<std::string> Lines;
  for (QTreeWidgetItemIterator It(const_cast<QTreeWidget*>(&Tree)); *It != nullptr; ++It)
    Lines.push_back(std::string((*It)->parent() != nullptr ? "  " : "") + (*It)->text(0).toStdString());
  return Lines;
}

// Finds the first node with exactly this text at any depth, or null when there is none. The
// callers use the result unchecked, so Text must be in the tree. A label held by both files, such
// as "EMG RAT", yields only one of its nodes.
QTreeWidgetItem* Node(QTreeWidget& Tree, const std::string& Text) {
  const auto Found = Tree.findItems(QString::fromStdString(Text), Qt::MatchExactly | Qt::MatchRecursive);
  return Found.isEmpty() ? nullptr : Found.front();
}

// Tests call Open first, then Dialog. A dialog gets Files as a raw pointer, so it must be gone
// before Files is reset or replaced. Annotations and Texts read file 0 and need Open as well.
class AnalysisDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variables are set before CreateSettings, so that whatever it looks up through them lies
    // in the temporary folder and not in the user's own.
    Env.Set("XDG_CONFIG_HOME", Dir / "config");
    Env.Set("XDG_DATA_HOME", Dir / "data");
    Env.Set("XDG_STATE_HOME", Dir / "state");
    Env.Set("QUORVEL_COMMON_APPDATA", Dir / "common");
    Env.Set("QUORVEL_SITE_INI", Dir / "Applic.INI");
    CreateSettings(Dir / "common/Quorvel/quorvel.ini");
  }
  void TearDown() override {
    // Undoes SetUp backwards: the recordings are closed while the settings still exist, and the
    // environment comes back last.
    Files.reset();
    FreeSettings();
    Env.Restore();
  }
  // A recording of two legs with bursts at 120 s (right) and 140 s (left), lights annotations as given, opened
  // writable as file 0 (the result file), and a second one with the legs labelled as in the demo night.
  void Open(const std::vector<std::pair<double, std::string>>& Lights = {}) {
    TEmgScenario S;
    S.Seconds = 300;
    // The first number of a burst is the signal and the second its onset: signal 0 is EMG RAT,
    // which is where the run test expects an event at 120 s.
    S.Bursts = {{0, 120, 2, 50}, {1, 140, 1, 40}};
    auto Builder = testsupport::MakeEmgRecording(S);
    for (const auto& [Onset, Text] : Lights) Builder.Annotate(Onset, Text);
    Builder.WriteTo(Dir / "night.edf");
    // "EMG RAT" is now signal 0 of the first file and signal 1 of the second, while "EMG Leg R" is
    // only in the second and "EMG LAT" only in the first. The definition found thus shows which
    // file was searched first.
    S.Labels = {"EMG Leg R", "EMG RAT"};
    testsupport::MakeEmgRecording(S).WriteTo(Dir / "other.edf");
    Files = std::make_unique<TEDFFilesList>();
    // Add returns the file's index, the number before the colon in a definition such as 1:(0).
    ASSERT_EQ(Files->Add(Dir / "night.edf", false, false, false), 0);
    ASSERT_EQ(Files->Add(Dir / "other.edf", false, true, false), 1);
  }
  TEDFplusAnnotationList& Annotations() { return static_cast<TCustomEDFPlusFile*>(Files->Files(0))->Annotations(); }
  // Copies the texts in list order, so a result taken before a run can be compared with one taken
  // after it.
  std::vector<std::string> Texts() {
    std::vector<std::string> T;
    for (int32_t I = 0; I < Annotations().Count(); ++I) T.push_back(Annotations().Items(I)->Text());
    return T;
  }
  // Does not show the dialog. Tests that need the default signals call ShowForm themselves, after
  // any AddAvailableSignal. A ResultFile of -1 means no result file.
  std::unique_ptr<TFrmAutomaticLMAnalysis> Dialog(int32_t ResultFile = 0) {
    auto D = std::make_unique<TFrmAutomaticLMAnalysis>();
    D->SetFilesList(Files.get());
    D->SetResultFileIndex(ResultFile);
    return D;
  }

  testsupport::TTempFolder Dir;
  testsupport::TScopedEnvironment Env;
  std::unique_ptr<TEDFFilesList> Files;
  TScriptedPrompter Prompter;
  // Declared after Prompter and therefore destroyed before it, so the scope never refers to a dead
  // prompter.
  TScopedPrompter Scoped{Prompter};
};

TEST_F(AnalysisDialogTest, ChooserTreeAndButtons) {
  Open();
  TFrmSelectSignalToAnalyse C;
  C.SetFilesList(Files.get());
  C.AddScreenSignal("Legs", "0:(+0-1)", "HP(1/10)");
  C.AddScreenSignal("Notes", "0:(2)", "");
  EXPECT_EQ(
      TreeLines(*C.TVAvailableSignals),
      (std::vector<std::string>{"none", "Screen signals", "  Legs", "  Notes", "night.edf", "  EMG RAT", "  EMG LAT",
                                "  EDF Annotations", "other.edf", "  EMG Leg R", "  EMG RAT", "  EDF Annotations"}));
  // The first state depends on the screen signals: while offered, their group is selected and the
  // files stay collapsed. With them hidden, the files are expanded.
  EXPECT_TRUE(Node(*C.TVAvailableSignals, "Screen signals")->isSelected());
  EXPECT_FALSE(Node(*C.TVAvailableSignals, "night.edf")->isExpanded());
  C.SetShowAnnotationSignals(false);
  C.SetShowScreenSignals(false);
  EXPECT_EQ(TreeLines(*C.TVAvailableSignals), (std::vector<std::string>{"none", "night.edf", "  EMG RAT", "  EMG LAT",
                                                                        "other.edf", "  EMG Leg R", "  EMG RAT"}));
  EXPECT_TRUE(Node(*C.TVAvailableSignals, "night.edf")->isExpanded());

  // Several: a group node is no usable selection; a signal chosen twice is listed once.
  EXPECT_FALSE(C.BtnAdd->isEnabled());
  EXPECT_FALSE(C.BtnOk->isEnabled());
  // This tree allows several selected nodes, so setSelected adds to what is there. Without
  // clearing, an earlier node would still count for the buttons.
  C.TVAvailableSignals->clearSelection();
  Node(*C.TVAvailableSignals, "night.edf")->setSelected(true);
  EXPECT_FALSE(C.BtnAdd->isEnabled());
  C.TVAvailableSignals->clearSelection();
  Node(*C.TVAvailableSignals, "EMG LAT")->setSelected(true);
  Node(*C.TVAvailableSignals, "EMG Leg R")->setSelected(true);
  ASSERT_TRUE(C.BtnAdd->isEnabled());
  C.BtnAdd->click();
  // Signals already listed are offered again, so the count must stay at 2.
  Node(*C.TVAvailableSignals, "EMG LAT")->setSelected(true);
  C.BtnAdd->click();
  ASSERT_EQ(C.SelectedCount(), 2);
  // File and signal both count from 0: EMG LAT is the second signal of the first file, 0:(1), and
  // EMG Leg R the first of the second file, 1:(0).
  EXPECT_EQ(C.Selected(0).Definition, "0:(1)");
  EXPECT_EQ(C.Selected(1).Definition, "1:(0)");
  EXPECT_EQ(C.LBSelectedSignals->count(), 2);
  EXPECT_TRUE(C.BtnOk->isEnabled());
  EXPECT_FALSE(C.BtnRemove->isEnabled());
  C.LBSelectedSignals->item(0)->setSelected(true);
  ASSERT_TRUE(C.BtnRemove->isEnabled());
  C.BtnRemove->click();
  ASSERT_EQ(C.SelectedCount(), 1);
  EXPECT_EQ(C.Selected(0).Label, "EMG Leg R");

  // One: the tree's choice, by click or double click (which presses OK).
  C.SetMultiSelect(false);
  // The chooser is never shown, so isVisible would be false in either mode. isVisibleTo tells
  // whether the panel would appear along with the chooser.
  EXPECT_FALSE(C.PnlSelectedSignals->isVisibleTo(&C));
  EXPECT_FALSE(C.PnlBtnAdd->isVisibleTo(&C));
  Node(*C.TVAvailableSignals, "none")->setSelected(true);
  // Selecting a node in code sends no click, so the handler is called directly. "none" counts as
  // one selected entry with an empty definition, not as an empty selection.
  C.TVAvailableSignalsClick();
  ASSERT_EQ(C.SelectedCount(), 1);
  EXPECT_EQ(C.Selected(0).Definition, "");
  C.TVAvailableSignals->clearSelection();
  Node(*C.TVAvailableSignals, "EMG LAT")->setSelected(true);
  C.TVAvailableSignalsDblClick();
  EXPECT_EQ(C.result(), QDialog::Accepted);
  ASSERT_EQ(C.SelectedCount(), 1);
  EXPECT_EQ(C.Selected(0).Label, "EMG LAT");
  EXPECT_FALSE(C.Selected(0).IsScreenSignal);
}

TEST_F(AnalysisDialogTest, DefaultSignalsFollowTheMRUListsThenTheDefaultLabels) {
  Open();
  struct TCase {
    const char* Name;
    std::vector<std::string> MRU;
    bool OfferScreenSignal;
    std::string Label;
    std::string Definition;
  };
  // Screen entries are tried before file entries whatever their place in the list: in the third
  // case "Right" wins although "EMG Leg R" stands in front of it. Prefixes and labels match in
  // either case, as "SCREEN::" and "emg rat" show.
  const TCase Cases[] = {
      {"default label: first file that has it", {}, false, "EMG RAT", "0:(0)"},
      {"default label: a screen signal first", {}, true, "emg rat", "0:(+1-0)"},
      {"screen entry beats the default label", {"file::EMG Leg R", "SCREEN::Right"}, true, "Right", "0:(0)"},
      {"file entry in order of the files", {"screen::Gone", "file::EMG Leg R"}, true, "EMG Leg R", "1:(0)"},
      {"unknown entries fall back", {"file::Gone", "other::EMG LAT"}, false, "EMG RAT", "0:(0)"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    {
      auto D = Dialog();
      // The cases share one settings store, so the list saved by the case before must go first.
      D->MRURAT().Clear();
      // Add puts an entry in front, so adding from last to first leaves the list in the order the
      // case gives.
      for (auto It = C.MRU.rbegin(); It != C.MRU.rend(); ++It) D->MRURAT().Add(*It);
      D->MRURAT().Save();
    }
    auto D = Dialog();
    if (C.OfferScreenSignal) {
      D->AddAvailableSignal("emg rat", "0:(+1-0)", "");
      D->AddAvailableSignal("Right", "0:(0)", "");
    }
    D->ShowForm();
    EXPECT_EQ(D->EdtEMGRAT->text().toStdString(), C.Label);
    EXPECT_EQ(D->DefinitionRAT(), C.Definition);
    // The left leg's list is never filled, so its default label must be found in each case,
    // untouched by the right leg's choice.
    EXPECT_EQ(D->EdtEMGLAT->text().toStdString(), "EMG LAT");
  }
}

TEST_F(AnalysisDialogTest, ChoosingASignalPutsItInFrontOfTheMRUList) {
  Open();
  auto D = Dialog();
  // Stands in for the modal chooser: it makes the choice and returns the dialog result the caller
  // would have got from the user.
  D->OnShowChooser = [](TFrmSelectSignalToAnalyse& C) {
    EXPECT_FALSE(C.MultiSelect());
    EXPECT_FALSE(C.ShowAnnotationSignals());
    C.TVAvailableSignals->clearSelection();
    Node(*C.TVAvailableSignals, "EMG Leg R")->setSelected(true);
    C.BtnOkClick();
    return C.result();
  };
  D->BtnSelectEMGLAT->click();
  EXPECT_EQ(D->EdtEMGLAT->text().toStdString(), "EMG Leg R");
  EXPECT_EQ(D->DefinitionLAT(), "1:(0)");
  // The entry keeps the source and the label but not the definition, so it can be found again in
  // recordings where the signal has another place.
  EXPECT_EQ(D->MRULAT().Items(), std::vector<std::string>{"file::EMG Leg R"});
  // Saved with the run, then read by the next dialog.
  D->BeforeRun();
  auto Next = Dialog();
  EXPECT_EQ(Next->MRULAT().Items(), std::vector<std::string>{"file::EMG Leg R"});
}

TEST_F(AnalysisDialogTest, LightsOffPeriodIsUsableOnlyAsOffThenOn) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<double, std::string>> Lights;
    int32_t ResultFile;
    bool Usable;
  };
  // Usable takes exactly two matches, off before on; text after "@@" does not spoil a match. Only
  // files 0 and 1 are open, so index 2 is the first one past the end.
  const TCase Cases[] = {
      {"off then on", {{100, "Lights off"}, {200, "Lights on@@tag"}}, 0, true},
      {"a third match", {{100, "Lights off"}, {200, "Lights on"}, {250, "Lights off"}}, 0, false},
      {"on before off", {{100, "Lights on"}, {200, "Lights off"}}, 0, false},
      {"off alone", {{100, "Lights off"}}, 0, false},
      {"index past the files", {{100, "Lights off"}, {200, "Lights on"}}, 2, false},
      {"no result file", {{100, "Lights off"}, {200, "Lights on"}}, -1, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Open(C.Lights);
    auto D = Dialog(C.ResultFile);
    EXPECT_EQ(D->CBUseLightsOffOnTime->isEnabled(), C.Usable);
    EXPECT_EQ(D->CBUseLightsOffOnTime->isChecked(), C.Usable);
    if (C.Usable) {
      EXPECT_EQ(D->LightsOffOnset(), 100);
      EXPECT_EQ(D->LightsOnOnset(), 200);
    }
    // The dialog goes before the list it points to, and the list before the next Open, which
    // writes night.edf anew.
    D.reset();
    Files.reset();
  }
}

TEST_F(AnalysisDialogTest, ThresholdComesFromTheSettingsLeniently) {
  Open();
  for (const auto& [Setting, Expected] : std::vector<std::pair<std::string, int>>{{"12", 12}, {"7.5", 7}, {"abc", 7}}) {
    SCOPED_TRACE(Setting);
    GetSettings().SetValue(kvAutomaticLMAnalysisThreshold, Setting, slUser);
    auto D = Dialog();
    EXPECT_EQ(D->EdtTreshold->value(), Expected);
    // 30 differs from each expected value, so the restore is seen to work. With "12" it must
    // return to the setting, not to the 7 of the other cases.
    D->EdtTreshold->setValue(30);
    D->BtnRestoreDefaults->click();
    EXPECT_EQ(D->EdtTreshold->value(), Expected);
    EXPECT_EQ(D->RBRemoveOldAnnotations->text().toStdString(), "Remove earlier LM annotations");
  }
}

TEST_F(AnalysisDialogTest, RunImportsTheEventsFromTheLightsOffOnsetAndReplacesEarlierOnes) {
  Open({{100, "Lights off"}, {250, "Lights on"}});
  Annotations().Add("Limb movement", 0, 1, 10);
  auto D = Dialog();
  D->ShowForm();
  EXPECT_EQ(D->LblOldAnnotations->text().toStdString(), "The scoring file holds 1 earlier LM annotation.");
  // Removing the earlier movement is asked first and confirmed.
  Prompter.Answers = {mrYes, mrOk};
  // The scripted answers serve the prompts in order: mrYes removes the old movement, mrOk closes
  // the final message.
  D->BtnStartAnalysis->click();
  EXPECT_EQ(D->ModalResult(), mrOk);
  EXPECT_EQ(D->result(), QDialog::Accepted);
  ASSERT_EQ(Prompter.Prompts.size(), 2u);
  EXPECT_EQ(Prompter.Prompts[0].Caption, "Remove earlier annotations");
  EXPECT_EQ(Prompter.Prompts[0].DefaultButton, mbNo);
  EXPECT_EQ(Prompter.Prompts[1].Caption, "Analysis ready");
  EXPECT_EQ(Prompter.Prompts[1].Text, "The automatic analysis ended succesfully.");
  EXPECT_EQ(Prompter.Prompts[1].Type, TMsgDlgType::mtInformation);
  // The old movement went; the bursts are at their place in the file although the analysis started at 100 s.
  ASSERT_EQ(Texts(),
            (std::vector<std::string>{"Lights off", "Limb movement@@EMG RAT", "Limb movement@@EMG LAT", "Lights on"}));
  // The analysis starts at 100 s, so this burst lies 20 s into the analysed stretch. The import
  // must add the start back to reach 120.
  EXPECT_NEAR(static_cast<double>(Annotations().Items(1)->Onset()), 120, 0.05);
  EXPECT_NEAR(static_cast<double>(Annotations().Items(2)->Onset()), 140, 0.05);

  // Keeping the earlier ones adds the same again.
  auto Again = Dialog();
  Again->ShowForm();
  Again->RBAddAnnotations->setChecked(true);
  // Keeping the old annotations asks nothing, so one answer is enough. Two lights and two
  // movements plus two new movements make 6.
  Prompter.Answers = {mrOk};
  Again->BtnStartAnalysis->click();
  EXPECT_EQ(Texts().size(), 6u);

  // Without a result file a successful run imports nothing.
  auto Elsewhere = Dialog(-1);
  Elsewhere->ShowForm();
  Prompter.Answers = {mrOk};
  Elsewhere->BtnStartAnalysis->click();
  EXPECT_EQ(Prompter.Prompts.back().Caption, "Analysis ready");
  EXPECT_EQ(Texts().size(), 6u);
}

// Runs a hook each time the analysis lets the message queue run (once per block), as the event loop would.
class THookPump : public IMessagePump {
 public:
  // Installs itself as the message pump for its lifetime. The destructor sets null, not the pump
  // before it, so two must not be nested.
  explicit THookPump(std::function<void()> Hook) : FHook(std::move(Hook)) { SetMessagePump(this); }
  ~THookPump() override { SetMessagePump(nullptr); }
  THookPump(const THookPump&) = delete;
  THookPump& operator=(const THookPump&) = delete;
  void ProcessMessages() override { FHook(); }
  // Runs the call at once inside the caller, since no event loop would run it later.
  void PostQueuedCall(std::function<void()> Call) override { Call(); }
  TPumpWaitResult WaitForHandleOrMessage(const TWaitHandle&, int32_t) override { return TPumpWaitResult::Failed; }

 private:
  std::function<void()> FHook;
};

// The prompts are not cleared between the blocks, so the expected counts rise from 1 to 3 and each
// block checks the next index.
TEST_F(AnalysisDialogTest, ParameterErrorCancelAndRunErrorMessages) {
  Open();
  const auto Before = Texts();
  {
    // Nothing chosen: the dialog stays open.
    auto D = Dialog();
    Prompter.Answers = {mrOk};
    // ShowForm was not called, so no default signals were proposed and the parameter check fails.
    // A ModalResult of 0 means the dialog was not closed.
    D->BtnStartAnalysis->click();
    EXPECT_EQ(D->ModalResult(), 0);
    ASSERT_EQ(Prompter.Prompts.size(), 1u);
    EXPECT_EQ(Prompter.Prompts[0].Caption, "Parameter error");
    EXPECT_EQ(Prompter.Prompts[0].Text, "Analysis parameters check failed.\r\n\r\n- No signal(s) selected.\r\n");
    EXPECT_EQ(Prompter.Prompts[0].Type, TMsgDlgType::mtInformation);
  }
  {
    // Cancelled from the progress window halfway: nothing imported, the progress never fell.
    auto D = Dialog();
    D->ShowForm();
    std::vector<std::string> Stages;
    int Last = -1;
    bool Falling = false;
    // Declared after the dialog and the variables its hook uses, so the pump is removed before
    // they go.
    THookPump Pump([&] {
      TFrmProgress* P = D->ProgressWindow();
      ASSERT_NE(P, nullptr);
      EXPECT_TRUE(P->isVisible());
      EXPECT_EQ(P->windowModality(), Qt::ApplicationModal);
      EXPECT_EQ(P->windowTitle().toStdString(), "Automatic Analysis Progress");
      EXPECT_EQ(P->Description(), "Auto detecting events");
      Stages.push_back(P->CurrentStage());
      // Last starts at -1, so the first position cannot count as a fall.
      Falling = Falling || P->Position() < Last;
      Last = P->Position();
      if (P->Position() >= 50) P->BtnCancel->click();
    });
    Prompter.Answers = {mrOk};
    D->BtnStartAnalysis->click();
    EXPECT_TRUE(D->Cancelled());
    // A cancelled run closes the dialog with mrOk just as a finished one does; only Cancelled
    // tells them apart.
    EXPECT_EQ(D->ModalResult(), mrOk);
    EXPECT_FALSE(Falling);
    // The run must stop at the click: another block would have raised Last above 50. Halfway
    // through 300 s is 150 s, past both bursts, so all three counts have been shown by then.
    EXPECT_EQ(Last, 50);
    EXPECT_NE(std::find(Stages.begin(), Stages.end(), "Found 0 event's"), Stages.end());
    EXPECT_NE(std::find(Stages.begin(), Stages.end(), "Found 1 event"), Stages.end());
    EXPECT_NE(std::find(Stages.begin(), Stages.end(), "Found 2 event's"), Stages.end());
    ASSERT_EQ(Prompter.Prompts.size(), 2u);
    EXPECT_EQ(Prompter.Prompts[1].Caption, "User abort");
    EXPECT_EQ(Prompter.Prompts[1].Text, "The automatic analysis are cancelled by the user");
    EXPECT_EQ(Prompter.Prompts[1].Type, TMsgDlgType::mtWarning);
    EXPECT_EQ(Texts(), Before);
  }
  {
    // A run that fails names the reason.
    auto D = Dialog();
    // A screen signal with the default label is taken before a file's own, so the right leg gets
    // this definition instead of 0:(0).
    D->AddAvailableSignal("EMG RAT", "0:(2)", "");  // the annotation signal: no volts
    D->ShowForm();
    Prompter.Answers = {mrOk};
    D->BtnStartAnalysis->click();
    EXPECT_EQ(D->ModalResult(), mrOk);
    ASSERT_EQ(Prompter.Prompts.size(), 3u);
    EXPECT_EQ(Prompter.Prompts[2].Caption, "Analysis error");
    EXPECT_EQ(Prompter.Prompts[2].Type, TMsgDlgType::mtError);
    // rfind from position 0 matches only at the start, so the reason that follows is left open and
    // printed if the check fails.
    EXPECT_EQ(Prompter.Prompts[2].Text.rfind("There was an error during the automatic analysis.\r\n\r\n", 0), 0u)
        << Prompter.Prompts[2].Text;
    EXPECT_EQ(Texts(), Before);
  }
}

}  // namespace
}  // namespace quorvel
