// The automatic analyses of the full program's window offscreen: each dialog, run as a user would
// through the menu over recordings whose events the test wrote, puts its events into the
// scorer's scoring file, which is then read back; Cancel changes nothing; an autosave tick
// during a dialog waits for its end; the menu items follow sleep analysis and read-only mode;
// and the limb movements are removed from the scoring file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MainWindowTestSupport.h"
#include "ShellTestSupport.h"
#include "foundation/Format.h"
#include "foundation/Prompter.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/edf/EDFplusFile.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/recording/CheckerFindings.h"
#include "testkit/scenarios/RespiratoryScenarios.h"
#include "testkit/scenarios/Scenarios.h"
#include "viewer/analyses/dialogs/FrmSelectSignalToAnalyse.h"
#include "viewer/analyses/dialogs/position/FrmBodyPositionAnalysis.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/controls/QVUnicodeHintWindow.h"
#include "viewer/display/rows/SignalRows.h"
#include "viewer/shell/main/FrmQuorvelMain_FullVersion.h"
#include "viewer/shell/main/MainCommands.h"
#include "viewer/shell/scoring/FrmEnterScorerUsername.h"
#include "viewer/shell/scoring/UserAnnotationList.h"

#ifdef QUORVEL_HAVE_EDFLIB
#include <edflib.h>
#endif

namespace quorvel {
namespace {

// One annotation as stored: a document (an XML text) is matched by a piece of it.
struct TStored {
  std::string Text;
  long double Onset = 0;
};

// The annotations of a saved file, read by our reader; EDFlib, where it is installed, must read
// as many.
std::vector<TStored> ReadBack(const std::string& Path) {
  std::vector<TStored> Result;
  // The checker finds nothing to say about a scoring file the program wrote.
  EXPECT_EQ(testsupport::CheckerFindings(Path), std::vector<std::string>{}) << Path;
  TEDFplusFile File;
  File.SetFileName(Path);
  File.SetReadOnly(true);
  File.SetAnnotationLoadMode(AnnotationsAtOpening);
  File.Open();
  for (int32_t I = 0; I < File.Annotations().Count(); ++I)
    Result.push_back({File.Annotations().Items(I)->Text(), File.Annotations().Items(I)->Onset()});
#ifdef QUORVEL_HAVE_EDFLIB
  edf_hdr_struct Header{};
  if (edfopen_file_readonly(Path.c_str(), &Header, EDFLIB_READ_ALL_ANNOTATIONS) != 0) {
    ADD_FAILURE() << "EDFlib cannot open " << Path << ": " << Header.filetype;
  } else {
    EXPECT_EQ(Header.annotations_in_file, static_cast<long long>(Result.size()));
    edfclose_file(Header.handle);
  }
#endif
  return Result;
}

std::vector<std::string> TextsOf(const std::vector<TStored>& Stored) {
  std::vector<std::string> Texts;
  for (const TStored& S : Stored) Texts.push_back(S.Text);
  return Texts;
}

// The device table of the position analysis: the values 0, 1 and 2 mean Upright, Supine, Left.
constexpr const char* PositionDevices =
    "[AutomaticPositionAnalysis]\nDevices=\"Sleep_Sense_2\"\nSleep_Sense_2=(0,0,Upright)(1,1,Supine)(2,2,Left)\n";

class FrmQuorvelMainScoringAnalysesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program's INI file holds the position devices before the settings read it.
    Tree.Folder("common/Quorvel");
    std::ofstream(test::SettingsFile(Tree)) << PositionDevices;
    ASSERT_TRUE(test::CreateScoringSettings(Env, Tree));
    Start();
  }
  void Start() {
    Window = std::make_unique<test::TQuietFullMain>();
    Window->ExecDialog = test::ListDialogs(Dialogs, OnDialog);
    Window->ShowLogin = test::LoginAs("jd");
    Window->LayoutRestoreClock = [] { return 0.0; };
    test::CreateShown(*Window);
  }
  void TearDown() override {
    Window.reset();
    UninstallUnicodeHintWindow();
    FreeSettings();
    Env.Restore();
  }

  // Opens the recording Stem.edf (written by Write) and shows its first Signals signals in window
  // 0 over the first epoch.
  void OpenRecording(const std::string& Stem, const std::function<void(const std::string&)>& Write, int32_t Signals) {
    const std::string Path = Tree / (Stem + ".edf");
    Write(Path);
    std::vector<std::string> Names{Path};
    ASSERT_TRUE(Window->AddFiles(Names, false));
    for (int32_t S = 0; S < Signals; ++S)
      ASSERT_NE(Window->Container()->AddSignal(0, Format("0:(%d)", {S}), -1, 0), nullptr);
    const IHPDateTime Start = Window->FilesList()->GetStartTime();
    Window->Container()->SetTimeWindowPeriod(0, Start, CopyHPDateTimePlusSeconds(Start, 30));
    Window->UpdateMenus();
  }
  // Legs with bursts at 120 s (right) and 140 s (left).
  static void WriteLegs(const std::string& Path) {
    testsupport::TEmgScenario S;
    S.Seconds = 300;
    S.Bursts = {{0, 120, 2, 50}, {1, 140, 1, 40}};
    testsupport::WriteEmgScenario(S, Path);
  }
  // jd logs in and stages the first epoch 2.
  void Score() {
    Window->StartManualScoring();
    ASSERT_EQ(Window->ManualAnalysisMode(), 1);
    TUserAnnotationListItem Stage;
    Stage.ActionId = 2;
    Stage.ListKind = ualtTemporary;
    Window->ApplyUserAnnotation(&Stage);
  }
  std::vector<std::string> ScoringTexts() const {
    std::vector<std::string> Texts;
    TCustomEDFplusAnnotationList& List = Window->ScoringFile()->Annotations();
    for (int32_t I = 0; I < List.Count(); ++I) Texts.push_back(List.Items(I)->Text());
    return Texts;
  }
  // The annotations the scoring row Label collected; -1 without the row.
  int64_t RowEvents(const std::string& Label) const {
    for (int32_t W = 0; W < Window->Container()->GetTimeWindowCount(); ++W) {
      const TEDFCalibrationLinksList* Rows = Window->Container()->GetCalibrationLinks(W);
      for (int32_t R = 0; Rows != nullptr && R < Rows->GetCount(); ++R) {
        const TEDFCalibrationToSignalsLink* Row = Rows->GetItem(R);
        if (Row->GetCalibration() != nullptr && Row->GetCalibration()->Label() == Label && Row->GetSourceCount() > 0)
          return Row->GetSource(0)->GetSampleCount();
      }
    }
    return -1;
  }
  bool Enabled(const char* Name) const { return Window->Action(Name)->isEnabled(); }

  test::TTree Tree;
  testsupport::TScopedEnvironment Env;
  TScriptedPrompter Prompts;
  TScopedPrompter PrompterScope{Prompts};
  std::unique_ptr<test::TQuietFullMain> Window;
  std::vector<std::string> Dialogs;
  std::function<int(QDialog&)> OnDialog;
};

const char* const AnalysisItems[] = {
    "MenuItem_AutomaticLMAnalysis",           "MenuItem_AutomaticOxygenSaturationAnalysis",
    "MenuItem_AutomaticPulseRateAnalysis",    "MenuItem_AutomaticRespiratoryAnalysis",
    "MenuItem_AutomaticBodyPositionAnalysis", "MenuItem_RemoveLM"};

TEST_F(FrmQuorvelMainScoringAnalysesTest, EachAnalysisWritesItsEventsIntoTheScoringFile) {
  // An expected annotation: Text exactly, or for a document (Piece set) a text holding Piece; the
  // onset within Tolerance unless it is negative.
  struct TEvent {
    std::string Text;
    double Onset;
    double Tolerance;
    std::string Piece;
  };
  struct TCase {
    const char* Name;
    const char* Item;
    const char* Dialog;
    std::function<void(const std::string&)> Write;
    int32_t Signals;
    // What the user does in the dialog besides keeping its default signals.
    std::function<void(TCustomFrmAutomaticAnalysis&)> Choose;
    std::vector<TEvent> Expected;  // the stage of the first epoch comes on top
    // A scoring row that shows the new events at once (the window moved to 120 s first), and how
    // many it shows.
    const char* Row;
    int64_t RowEvents;
  };
  const auto Breathing = [](double Seconds, const std::vector<testsupport::TBreathingSpan>& Spans,
                            const std::vector<testsupport::TSpO2Drop>& Drops) {
    return [=](const std::string& Path) {
      testsupport::TRespiratoryScenario S;
      S.Seconds = Seconds;
      S.Spans = Spans;
      S.Drops = Drops;
      testsupport::WriteRespiratoryScenario(S, Path);
    };
  };
  const TCase Cases[] = {
      {"limb movements",
       "MenuItem_AutomaticLMAnalysis",
       "FrmAutomaticLMAnalysis",
       WriteLegs,
       2,
       nullptr,
       {{"Limb movement@@EMG RAT", 120, 0.05, ""}, {"Limb movement@@EMG LAT", 140, 0.05, ""}},
       "LMs (jd)",
       2},
      {"oxygen saturation",
       "MenuItem_AutomaticOxygenSaturationAnalysis",
       "FrmAutomaticOxygenSaturationAnalysis",
       Breathing(400, {}, {{200, 30, 6, 0}}),
       4,
       nullptr,
       {{"", 0, -1, "<Name>Oxygen Saturation histogram</Name>"}, {"Desaturation@@SaO2", 200, 1, ""}},
       nullptr,
       0},
      {"pulse rate",
       "MenuItem_AutomaticPulseRateAnalysis",
       "FrmAutomaticPulseRateAnalysis",
       [](const std::string& Path) {
         testsupport::TStepScenario S;
         S.Label = "Pulse";
         S.Dimension = "bpm";
         S.PhysicalMaximum = 250;
         S.DigitalMaximum = 2500;
         S.Seconds = 60;
         S.Steps = {{0, 62}, {30, 71}};
         testsupport::WriteStepScenario(S, Path);
       },
       1,
       nullptr,
       {{"", 0, -1, "[62,30],"}},
       nullptr,
       0},
      {"respiratory events",
       "MenuItem_AutomaticRespiratoryAnalysis",
       "FrmAutomaticRespiratoryAnalysis",
       Breathing(700, {testsupport::ObstructiveSpan(300, 20), testsupport::HypopneaSpan(450, 20)}, {{475, 20, 6, 0}}),
       4,
       nullptr,
       {{"", 0, -1, "<?xml"},
        {"Obstructive apnea@@Resp oro-nasal", 300, 4, ""},
        {"Hypopnea@@Resp oro-nasal", 450, 4, ""},
        {"Desaturation@@SaO2", 475, 4, ""}},
       nullptr,
       0},
      {"body position",
       "MenuItem_AutomaticBodyPositionAnalysis",
       "frmBodyPositionAnalysis",
       [](const std::string& Path) {
         testsupport::TStepScenario S;
         S.Seconds = 180;
         S.Steps = {{0, 0}, {60, 2}, {120, 1}};
         testsupport::WriteStepScenario(S, Path);
       },
       1,
       [](TCustomFrmAutomaticAnalysis& D) {
         auto& Position = dynamic_cast<TfrmBodyPositionAnalysis&>(D);
         // The screen offers its one signal row, not the scoring rows.
         Position.OnShowChooser = [](TFrmSelectSignalToAnalyse& Chooser) {
           const auto Group =
               Chooser.TVAvailableSignals->findItems("Screen signals", Qt::MatchExactly | Qt::MatchRecursive);
           EXPECT_EQ(Group.size(), 1);
           if (Group.size() != 1) return int(QDialog::Rejected);
           EXPECT_EQ(Group.front()->childCount(), 1);
           Chooser.TVAvailableSignals->clearSelection();
           Group.front()->child(0)->setSelected(true);
           Chooser.BtnOkClick();
           return Chooser.result();
         };
         Position.BtnSelectBodyPos->click();
         EXPECT_EQ(Position.Definition(), "0:(0)");
         Position.cbDeviceType->setCurrentIndex(0);
       },
       {{"Upright@@Position", 0, 1e-6, ""}, {"Left@@Position", 60, 1e-6, ""}, {"Supine@@Position", 120, 1e-6, ""}},
       nullptr,
       0},
  };
  int32_t Night = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Window.reset();
    Start();
    // A recording of its own, so a scoring file of its own.
    const std::string Stem = Format("Night%d", {++Night});
    OpenRecording(Stem, C.Write, C.Signals);
    Score();
    const std::string ScoringPath = Tree / ("scores/" + Stem + "_jd.edf");
    ASSERT_EQ(Window->ScoringFileName(), ScoringPath);
    Dialogs.clear();
    Prompts.Prompts.clear();
    OnDialog = [&](QDialog& D) {
      auto& Analysis = dynamic_cast<TCustomFrmAutomaticAnalysis&>(D);
      // The results go to the scoring file.
      const int32_t Result = Analysis.ResultFileIndex();
      EXPECT_TRUE(Result >= 0 && Result < Window->FilesList()->Count());
      if (Result >= 0 && Result < Window->FilesList()->Count()) {
        EXPECT_EQ(Window->FilesList()->Files(Result)->FileName(), ScoringPath);
      }
      Analysis.ShowForm();
      if (C.Choose) C.Choose(Analysis);
      Prompts.Answers = {mrOk};
      Analysis.BtnStartAnalysisClick();
      return Analysis.result();
    };
    if (C.Row != nullptr) {
      // The epoch of the events on the screen, still without them.
      const IHPDateTime Start = Window->FilesList()->GetStartTime();
      Window->Container()->SetTimeWindowPeriod(0, CopyHPDateTimePlusSeconds(Start, 120),
                                               CopyHPDateTimePlusSeconds(Start, 150));
      QTest::qWait(100);
      EXPECT_EQ(RowEvents(C.Row), 0);
    }
    ASSERT_TRUE(Enabled(C.Item));
    Window->Action(C.Item)->trigger();
    EXPECT_EQ(Dialogs, std::vector<std::string>{C.Dialog});
    ASSERT_FALSE(Prompts.Prompts.empty());
    EXPECT_EQ(Prompts.Prompts.back().Caption, "Analysis ready") << Prompts.Prompts.back().Text;
    EXPECT_TRUE(Window->ScoringFile()->Annotations().IsModified());
    if (C.Row != nullptr) {
      for (int I = 0; I < 80 && RowEvents(C.Row) != C.RowEvents; ++I) QTest::qWait(25);
      EXPECT_EQ(RowEvents(C.Row), C.RowEvents);
    }

    // Saved and read back: the stage and exactly the events the recording holds.
    Window->StopManualAnalysis();
    std::vector<TStored> Stored = ReadBack(ScoringPath);
    std::vector<TEvent> Expected = C.Expected;
    Expected.insert(Expected.begin(), {"Sleep stage 2", 0, 1e-6, ""});
    ASSERT_EQ(Stored.size(), Expected.size()) << ::testing::PrintToString(TextsOf(Stored));
    for (const TEvent& E : Expected) {
      SCOPED_TRACE(E.Piece.empty() ? E.Text : E.Piece);
      const auto Match = std::find_if(Stored.begin(), Stored.end(), [&E](const TStored& S) {
        return E.Piece.empty() ? S.Text == E.Text : S.Text.find(E.Piece) != std::string::npos;
      });
      ASSERT_NE(Match, Stored.end()) << ::testing::PrintToString(TextsOf(Stored));
      if (E.Tolerance >= 0) {
        EXPECT_NEAR(static_cast<double>(Match->Onset), E.Onset, E.Tolerance);
      }
      Stored.erase(Match);
    }
  }
}

TEST_F(FrmQuorvelMainScoringAnalysesTest, CancelChangesNothing) {
  OpenRecording("N1", WriteLegs, 2);
  Score();
  ASSERT_TRUE(Window->AutoSaveScoringFile());
  const std::vector<std::string> Before = ScoringTexts();
  OnDialog = [](QDialog&) { return int(QDialog::Rejected); };
  for (const char* Item : AnalysisItems) {
    if (std::string(Item) == "MenuItem_RemoveLM") continue;
    SCOPED_TRACE(Item);
    Dialogs.clear();
    Window->Action(Item)->trigger();
    EXPECT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(ScoringTexts(), Before);
    EXPECT_FALSE(Window->ScoringFile()->Annotations().IsModified());
    EXPECT_EQ(Window->ManualAnalysisMode(), 1);
  }
}

TEST_F(FrmQuorvelMainScoringAnalysesTest, AnAutosaveTickDuringTheDialogWaitsForItsEnd) {
  OpenRecording("N1", WriteLegs, 2);
  Score();
  ASSERT_TRUE(Window->AutoSaveScoringFile());
  Window->ScoringFile()->Annotations().Add("Arousal", 0, 3, 200);
  OnDialog = [this](QDialog& D) {
    auto& Analysis = dynamic_cast<TCustomFrmAutomaticAnalysis&>(D);
    Window->AutoSaveTimerTick();
    EXPECT_TRUE(Window->AutoSavePending());
    EXPECT_EQ(ReadBack(Tree / "scores/N1_jd.edf").size(), 1u);
    Analysis.ShowForm();
    Prompts.Answers = {mrOk};
    Analysis.BtnStartAnalysisClick();
    return Analysis.result();
  };
  Window->Action("MenuItem_AutomaticLMAnalysis")->trigger();
  ASSERT_EQ(Dialogs.size(), 1u);
  for (int I = 0; I < 40 && Window->AutoSavePending(); ++I) QTest::qWait(25);
  EXPECT_FALSE(Window->AutoSavePending());
  EXPECT_EQ(TextsOf(ReadBack(Tree / "scores/N1_jd.edf")),
            (std::vector<std::string>{"Sleep stage 2", "Limb movement@@EMG RAT", "Limb movement@@EMG LAT", "Arousal"}));
}

TEST_F(FrmQuorvelMainScoringAnalysesTest, MenusFollowSleepAnalysisAndReadOnlyMode) {
  OpenRecording("N1", WriteLegs, 2);
  // Outside sleep analysis there is no scoring file to write into.
  for (const char* Item : AnalysisItems) EXPECT_FALSE(Enabled(Item)) << Item;
  Window->RunLMAnalysis();
  Window->Action("MenuItem_AutomaticLMAnalysis")->trigger();
  EXPECT_TRUE(Dialogs.empty());
  // The viewing window alone never offers them.
  const auto Plain = ComputeMenuStates(Window->LastMenuInfo(), false, AvailableShellFeatures());
  for (const char* Item : AnalysisItems) EXPECT_FALSE(Plain.at(Item).Enabled) << Item;
  Score();
  for (const char* Item : AnalysisItems) EXPECT_TRUE(Enabled(Item)) << Item;
  Window->StopManualAnalysis();
  for (const char* Item : AnalysisItems) EXPECT_FALSE(Enabled(Item)) << Item;

  Window.reset();
  Start();
  std::vector<std::string> Parameters{"-readonly"};
  Window->ProcessCommandLine(Parameters);
  OpenRecording("N2", WriteLegs, 2);
  for (const char* Item : AnalysisItems) {
    EXPECT_FALSE(Enabled(Item)) << Item;
    Window->Action(Item)->trigger();
  }
  EXPECT_TRUE(Dialogs.empty());
  EXPECT_TRUE(Prompts.Prompts.empty());
}

TEST_F(FrmQuorvelMainScoringAnalysesTest, LimbMovementsAreRemovedAfterAskingFirst) {
  OpenRecording("N1", WriteLegs, 2);
  Score();
  TCustomEDFplusAnnotationList& List = Window->ScoringFile()->Annotations();
  List.Add("Limb movement", 0, 1, 40);
  List.Add("Limb movement +Arousal@@EMG LAT", 0, 2, 70);
  List.Add("Obstructive apnea", 0, 12, 100);
  List.Add("Limb movement@@EMG RAT", 0, 1, 130);
  ASSERT_EQ(ScoringTexts().size(), 5u);
  // No is the default button, and No keeps them.
  Prompts.Answers = {mrNo};
  Window->RemoveLMAnnotations();
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Remove Limb Movement Annotations");
  EXPECT_EQ(Prompts.Prompts[0].Text,
            "Are you absolutely sure you want to remove all Limb Movement annotations?\r\n\r\n3 will be removed from "
            "the scoring file.\r\n\r\nThis process is irreversible!");
  EXPECT_EQ(Prompts.Prompts[0].Type, TMsgDlgType::mtWarning);
  EXPECT_EQ(Prompts.Prompts[0].DefaultButton, mbNo);
  EXPECT_EQ(ScoringTexts().size(), 5u);
  // Yes, through the menu: every limb movement goes, tagged or not, with or without arousal.
  Prompts.Answers = {mrYes};
  Window->Action("MenuItem_RemoveLM")->trigger();
  EXPECT_EQ(ScoringTexts(), (std::vector<std::string>{"Sleep stage 2", "Obstructive apnea"}));
  // With none left there is nothing to ask: a box says so.
  Prompts.Prompts.clear();
  Prompts.Answers = {mrOk};
  Window->Action("MenuItem_RemoveLM")->trigger();
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Text, "The scoring file holds no Limb Movement annotations.");
  EXPECT_EQ(Prompts.Prompts[0].Type, TMsgDlgType::mtInformation);
  Window->StopManualAnalysis();
  EXPECT_EQ(TextsOf(ReadBack(Tree / "scores/N1_jd.edf")),
            (std::vector<std::string>{"Sleep stage 2", "Obstructive apnea"}));
}

// The analyses write tagged events; the respiratory removal takes apneas and desaturations
// alike, tagged or not, and nothing else.
TEST_F(FrmQuorvelMainScoringAnalysesTest, RespiratoryRemovalTakesApneasAndDesaturations) {
  OpenRecording("N1", WriteLegs, 2);
  Score();
  TCustomEDFplusAnnotationList& List = Window->ScoringFile()->Annotations();
  List.Add("Limb movement", 0, 1, 40);
  List.Add("Obstructive apnea", 0, 12, 100);
  List.Add("Desaturation@@SaO2", 0, 20, 110);
  List.Add("Hypopnea@@Resp nasal flow", 0, 15, 160);
  List.Add("Desaturation", 0, 9, 170);
  Prompts.Answers = {mrYes};
  Window->Action("MenuItem_RemoveRespiratory")->trigger();
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Remove respiratory annotations");
  EXPECT_EQ(Prompts.Prompts[0].Text,
            "Are you absolutely sure you want to remove all respiratory annotations?\r\n\r\n4 will be removed from "
            "the scoring file.\r\n\r\nThis process is irreversible!");
  EXPECT_EQ(Prompts.Prompts[0].DefaultButton, mbNo);
  EXPECT_EQ(ScoringTexts(), (std::vector<std::string>{"Sleep stage 2", "Limb movement"}));
}

// Analysis > Remove > SaO2 annotations says what there is to remove, as the other Remove items do: the
// desaturations, tagged or not, and the oxygen saturation histogram the analysis wrote; a box when there is none.
TEST_F(FrmQuorvelMainScoringAnalysesTest, SaO2RemovalNamesWhatItRemoves) {
  OpenRecording("N1", WriteLegs, 2);
  Score();
  TCustomEDFplusAnnotationList& List = Window->ScoringFile()->Annotations();
  List.Add("Obstructive apnea", 0, 12, 100);
  List.Add("Desaturation@@SaO2", 0, 20, 110);
  List.Add("<?xml version=\"1.0\"?><AnalysisResult><Name>Oxygen Saturation histogram</Name></AnalysisResult>", 0, 0, 0);
  List.Add("Desaturation", 0, 9, 170);
  Prompts.Answers = {mrYes};
  Window->UpdateMenus();
  ASSERT_TRUE(Window->Action("MenuItem_RemoveSaO2")->isEnabled());
  Window->Action("MenuItem_RemoveSaO2")->trigger();
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Remove SaO2 annotations");
  EXPECT_EQ(Prompts.Prompts[0].Text,
            "Are you absolutely sure you want to remove all SaO2 annotations?\r\n\r\n3 will be removed from the "
            "scoring file.\r\n\r\nThis process is irreversible!");
  EXPECT_EQ(Prompts.Prompts[0].DefaultButton, mbNo);
  EXPECT_EQ(ScoringTexts(), (std::vector<std::string>{"Sleep stage 2", "Obstructive apnea"}));
  Prompts.Prompts.clear();
  Prompts.Answers = {mrOk};
  Window->Action("MenuItem_RemoveSaO2")->trigger();
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Remove SaO2 annotations");
  EXPECT_EQ(Prompts.Prompts[0].Text, "The scoring file holds no SaO2 annotations.");
}

// Every analysis dialog says how many earlier annotations of its family the scoring file holds;
// removing them asks first, naming that count, with Keep the default.
TEST_F(FrmQuorvelMainScoringAnalysesTest, EachDialogCountsTheEarlierAnnotationsOfItsFamily) {
  struct TCase {
    const char* Item;
    std::vector<std::string> Texts;  // in the scoring file besides the stage
    const char* Shown;
  };
  const std::vector<TCase> Cases{
      {"MenuItem_AutomaticLMAnalysis",
       {"Limb movement", "Limb movement@@EMG LAT", "Obstructive apnea"},
       "The scoring file holds 2 earlier LM annotations."},
      {"MenuItem_AutomaticOxygenSaturationAnalysis",
       {"Desaturation@@SaO2", "Obstructive apnea"},
       "The scoring file holds 1 earlier Oxygen Saturation annotation."},
      {"MenuItem_AutomaticPulseRateAnalysis",
       {"Obstructive apnea"},
       "The scoring file holds no earlier Pulse rate annotations."},
      {"MenuItem_AutomaticRespiratoryAnalysis",
       {"Obstructive apnea", "Hypopnea@@Flow", "Desaturation", "Arousal"},
       "The scoring file holds 3 earlier Respiratory annotations."},
      {"MenuItem_AutomaticBodyPositionAnalysis",
       {"Supine@@Position", "Left", "Limb movement"},
       "The scoring file holds 2 earlier Body Position annotations."},
  };
  OpenRecording("N1", WriteLegs, 2);
  Score();
  TCustomEDFplusAnnotationList& List = Window->ScoringFile()->Annotations();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Item);
    while (List.Count() > 1) List.Delete(List.Count() - 1);
    for (size_t I = 0; I < C.Texts.size(); ++I) List.Add(C.Texts[I], 0, 1, 40 + 10 * static_cast<long double>(I));
    std::string Shown;
    bool Visible = false;
    OnDialog = [&](QDialog& D) {
      auto& Analysis = dynamic_cast<TCustomFrmAutomaticAnalysis&>(D);
      Analysis.ShowForm();
      Shown = Analysis.LblOldAnnotations->text().toStdString();
      Visible = !Analysis.LblOldAnnotations->isHidden();
      Analysis.BtnCancelClick();
      return Analysis.result();
    };
    Window->Action(C.Item)->trigger();
    EXPECT_EQ(Shown, C.Shown);
    EXPECT_TRUE(Visible);
  }
}

TEST_F(FrmQuorvelMainScoringAnalysesTest, AnAnalysisRemovesHandMarkedEventsOnlyWhenThatIsConfirmed) {
  OpenRecording("N1", WriteLegs, 2);
  Score();
  // The technician marked a limb movement by hand.
  Window->ScoringFile()->Annotations().Add("Limb movement@@EMG RAT", 0, 1, 40);
  const auto Run = [&](const std::vector<TModalResult>& Answers) {
    Prompts.Prompts.clear();
    Prompts.Answers.assign(Answers.begin(), Answers.end());
    OnDialog = [&](QDialog& D) {
      auto& Analysis = dynamic_cast<TCustomFrmAutomaticAnalysis&>(D);
      Analysis.ShowForm();
      // Removing earlier annotations is the dialog's first choice; Start asks.
      EXPECT_TRUE(Analysis.RBRemoveOldAnnotations->isChecked());
      Analysis.BtnStartAnalysisClick();
      // A cancelled question leaves the dialog open without a run.
      if (Analysis.ModalResult() != mrOk) Analysis.BtnCancelClick();
      return Analysis.result();
    };
    Window->Action("MenuItem_AutomaticLMAnalysis")->trigger();
  };
  const auto Question = [this]() -> const TPrompt& {
    EXPECT_FALSE(Prompts.Prompts.empty());
    return Prompts.Prompts.front();
  };
  // Cancel: no run, nothing changes.
  Run({mrCancel});
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Question().Caption, "Remove earlier annotations");
  EXPECT_EQ(Question().Text,
            "The scoring file holds 1 earlier LM annotation, those marked by hand included.\r\n\r\nRemove it before "
            "the new ones are added?");
  EXPECT_EQ(Question().Buttons, mbYes | mbNo | mbCancel);
  EXPECT_EQ(Question().DefaultButton, mbNo);
  EXPECT_EQ(Question().ButtonCaptions,
            (std::vector<std::pair<TMsgDlgButtons, std::string>>{{mbYes, "&Remove"}, {mbNo, "&Keep"}}));
  EXPECT_EQ(ScoringTexts(), (std::vector<std::string>{"Sleep stage 2", "Limb movement@@EMG RAT"}));
  // Keep, the default: the hand-marked movement stays beside the two found.
  Run({mrNo, mrOk});
  EXPECT_EQ(Prompts.Prompts.back().Caption, "Analysis ready");
  EXPECT_EQ(ScoringTexts(), (std::vector<std::string>{"Sleep stage 2", "Limb movement@@EMG RAT",
                                                      "Limb movement@@EMG RAT", "Limb movement@@EMG LAT"}));
  // Remove, confirmed for the three there are now: only the two found are left.
  Run({mrYes, mrOk});
  EXPECT_NE(Question().Text.find("holds 3 earlier LM annotations"), std::string::npos) << Question().Text;
  EXPECT_EQ(ScoringTexts(),
            (std::vector<std::string>{"Sleep stage 2", "Limb movement@@EMG RAT", "Limb movement@@EMG LAT"}));
  EXPECT_NEAR(static_cast<double>(Window->ScoringFile()->Annotations().Items(1)->Onset()), 120, 0.05);
}

}  // namespace
}  // namespace quorvel
