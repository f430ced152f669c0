// The consensus hypnogram over the screen that scoring leaves: the demo night's layout, two
// scorers who logged in, staged epochs on the page and stopped, and File > Send > Consensus
// hypnogram over the whole-night window that holds the recording's hypnogram, SpO2, position
// and each scorer's hypnogram and event rows; and the screen through further logins and
// consensus runs, row by row.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QRadioButton>
#include <QThread>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FullVersionTestSupport.h"
#include "foundation/MessagePump.h"
#include "foundation/Paths.h"
#include "foundation/accounts/ManualAnalysisUserList.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "platform/qt/QtMessagePump.h"
#include "tools/demo-data/DemoLayout.h"
#include "tools/demo-data/DemoRecording.h"
#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/signals/CombinationDefinition.h"
#include "recording/signals/EDFCombiSignal.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/export/FrmEditEDFplusPatRecInfo.h"
#include "viewer/display/export/FrmExportConsensusHypnogram.h"
#include "viewer/display/rows/SignalRows.h"

namespace quorvel::fullversiontest {
namespace {

class ConsensusAfterScoring : public FullVersionWindowTest {
 protected:
  void SetUp() override {
    FullVersionWindowTest::SetUp();
    // A second scorer, "ab".
    TManualAnalysisUserList Users;
    Users.SetSettingsStore(&GetSettings());
    Users.Load(slProgram);
    TManualAnalysisUser& Ab = Users.GetUser(Users.Add("ab"));
    Ab.SetPassword(TManualAnalysisUser::PasswordDigest("pw"));
    Ab.SetFileExt("ab");
    ASSERT_TRUE(Users.Save(slProgram));
    Window->ScorerList().Load(slProgram);
  }
  void TearDown() override {
    ResetConsensusHypnogramFolder();
    SetMessagePump(nullptr);
    FullVersionWindowTest::TearDown();
  }
  // The demo night of Seconds opened through its layout; its annotations read.
  void OpenDemoNight(double Seconds) {
    const std::string Night = Tree / "PSG01.edf";
    demodata::MakeDemoRecording(std::make_shared<const demodata::DemoNight>(Seconds)).WriteTo(Night);
    std::ofstream(Tree / "PSG01.xml") << demodata::DemoLayoutText(Night, Seconds);
    SetMessagePump(&Pump);
    OnDialog = [](QDialog&) { return int(QDialog::Accepted); };
    ASSERT_TRUE(Window->OpenLayout(Tree / "PSG01.xml")) << PromptTexts();
    for (int I = 0; I < 6000 && Window->ReadingAnnotationsWindow() != nullptr; ++I) {
      QApplication::processEvents();
      QThread::msleep(10);
    }
    ASSERT_EQ(Window->ReadingAnnotationsWindow(), nullptr);
    OnDialog = nullptr;
  }
  // Scorer User logs in with the whole-night window active (the window the scoring rows go
  // to), stages the epochs from First on the 30-s page of window 0, one stage each (a
  // character of "W1234RM?"), and stops.
  void ScoreAndStop(const std::string& User, long double First, const std::string& Stages) {
    TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *Window->FullContainer();
    C.SetActiveTimeWindow(1);
    Window->ShowLogin = test::LoginAs(User);
    Window->Action("MenuItem_SleepScoring")->trigger();
    ASSERT_EQ(Window->ManualAnalysisMode(), 1) << PromptTexts();
    C.SetActiveTimeWindow(0);
    C.Autopage = false;
    for (size_t E = 0; E < Stages.size(); ++E) {
      const long double T = First + 30 * static_cast<long double>(E);
      C.SetTimeWindowPeriod(0, At(T), At(T + 30));
      Stage(static_cast<int32_t>(std::string("W1234RM?").find(Stages[E])));
    }
    Window->Action("MenuItem_StopManualAnalysis")->trigger();
    ASSERT_EQ(Window->ManualAnalysisMode(), 0) << PromptTexts();
  }
  // Every row of the screen as "<window> <label>", followed by " (not drawn)" where the label
  // column has no room to draw the label.
  std::vector<std::string> Screen() const {
    std::vector<std::string> Lines;
    TQVEDFPanelXMLLayoutContainerGUI& C = *Window->Container();
    for (int32_t W = 0; W < C.GetTimeWindowCount(); ++W) {
      C.GetCalibrationPanel(W)->Repaint();
      const TEDFCalibrationLinksList* Rows = C.GetCalibrationLinks(W);
      for (int32_t R = 0; Rows != nullptr && R < Rows->GetCount(); ++R) {
        const TQVEDFCalibration& Row = *Rows->GetItem(R)->GetCalibration();
        const TRect Label = Row.LabelRect();
        const bool Drawn = Label.Right > Label.Left && Label.Bottom > Label.Top;
        Lines.push_back(std::to_string(W) + " " + Row.Label() + (Drawn ? "" : " (not drawn)"));
      }
    }
    return Lines;
  }
  // Every row as "<window> <label> <file>", the file its own source's definition names (what
  // a layout keeps of it); each source whose definition names other files than it reads (the
  // files drawn) adds a line "<window> <label> names <files> but reads <files>".
  std::vector<std::string> RowFiles() const {
    std::vector<std::string> Lines;
    TQVEDFPanelXMLLayoutContainerGUI& C = *Window->Container();
    TCustomEDFFilesList* Files = Window->FilesList();
    for (int32_t W = 0; W < C.GetTimeWindowCount(); ++W) {
      const TEDFCalibrationLinksList* Rows = C.GetCalibrationLinks(W);
      for (int32_t R = 0; Rows != nullptr && R < Rows->GetCount(); ++R) {
        const TEDFCalibrationToSignalsLink* Row = Rows->GetItem(R);
        const std::string Head = std::to_string(W) + " " + Row->GetCalibration()->Label();
        for (int32_t S = 0; S < Row->GetSourceCount(); ++S) {
          const TCustomEDFCombiSignal* Signal = Row->GetSource(S)->GetCombiSignal();
          if (Signal == nullptr) continue;
          std::string Named, Read;
          const auto Join = [](std::string& List, const std::string& Name) {
            if (List.find(Name) != std::string::npos) return;
            if (!List.empty()) List += ",";
            List += Name;
          };
          TDynIntegerArrayArray Weights;
          if (ParseCombinationWeights(Signal->Definition(), nullptr, Weights))
            for (int32_t F = 0; F < static_cast<int32_t>(Weights.size()); ++F)
              if (std::any_of(Weights[F].begin(), Weights[F].end(), [](int32_t V) { return V != 0; }))
                Join(Named, F < Files->Count() ? ExtractFileName(Files->Files(F)->FileName()) : std::string("?"));
          for (int32_t T = 0; T < Signal->SourceCount(); ++T)
            Join(Read, ExtractFileName(Signal->GetSource(T)->SourceFile()->FileName()));
          if (S == 0) Lines.emplace_back(Head).append(" ").append(Named);
          if (Named != Read)
            Lines.emplace_back(Head).append(" names ").append(Named).append(" but reads ").append(Read);
        }
      }
    }
    return Lines;
  }
  std::vector<std::string> RowLabels(int32_t W) const {
    std::vector<std::string> Labels;
    const TEDFCalibrationLinksList* Rows = Window->Container()->GetCalibrationLinks(W);
    for (int32_t R = 0; Rows != nullptr && R < Rows->GetCount(); ++R)
      Labels.push_back(Rows->GetItem(R)->GetCalibration()->Label());
    return Labels;
  }
  // File > Send > Consensus hypnogram over window W into Target (EDF+, or plain EDF with Plain); the boxes' texts.
  std::vector<std::string> Consensus(int32_t W, bool Whole, bool Plain = false) {
    Window->Container()->SetActiveTimeWindow(W);
    OnDialog = [this, Whole, Plain](QDialog& D) {
      if (auto* C = dynamic_cast<TFrmExportConsensusHypnogram*>(&D)) {
        if (Plain) C->RBEDF->click();
        (Whole ? C->RBWholeRecording : C->RBTimeWindowTiming)->setChecked(true);
        C->SetExportFileName(Target);
        C->BtnCalculateClick();
        return C->result();
      }
      if (dynamic_cast<TFrmEditEDFplusPatRecInfo*>(&D) != nullptr) return int(QDialog::Accepted);
      return int(QDialog::Rejected);
    };
    Prompts.Prompts.clear();
    Prompts.Answers.assign(4, mrOk);
    // An earlier consensus of that name is replaced.
    if (fs::exists(Target)) Prompts.Answers.push_front(mrYes);
    Window->UpdateMenus();
    Window->Action("MenuItem_ActiveTimeWindowConsensusHypnogram")->trigger();
    OnDialog = nullptr;
    std::vector<std::string> Texts;
    for (const TPrompt& P : Prompts.Prompts) Texts.push_back(P.Caption + ": " + P.Text);
    return Texts;
  }

  TQtMessagePump Pump;
  std::string Target = Tree / "PSG01_consensus.edf";
};

// The stage of every 30-s epoch of the night from its own stage annotations ('?' where none).
std::string NightEpochs(TCustomEDFPlusFile& Night, size_t Count) {
  std::string Epochs(Count, '?');
  TCustomEDFplusAnnotationList& List = Night.Annotations();
  for (int32_t I = 0; I < List.Count(); ++I) {
    const TEDFPlusAnnotation* A = List.Items(I);
    if (A->Text().rfind("Sleep stage ", 0) != 0 || A->Text().size() != 13) continue;
    for (auto E = static_cast<size_t>(A->Onset() / 30);
         E < static_cast<size_t>((A->Onset() + A->Duration()) / 30) && E < Count; ++E)
      Epochs[E] = A->Text().back();
  }
  return Epochs;
}

// The consensus file's stages, one character per 30-s epoch from its start.
std::string ConsensusEpochs(const std::string& Name) {
  TEDFplusFile Read;
  Read.SetFileName(Name);
  Read.SetReadOnly(true);
  Read.Open();
  std::string Epochs;
  for (int32_t I = 0; I < Read.Annotations().Count(); ++I) {
    const TEDFPlusAnnotation* A = Read.Annotations().Items(I);
    Epochs += std::string(static_cast<size_t>(A->Duration() / 30), A->Text().back());
  }
  Read.Close();
  return Epochs;
}

// Two scorers stage 40 epochs of the demo night, the second one differing in one epoch, and
// stop. The consensus over the whole-night window takes the night's hypnogram and theirs, and
// the final box names the rows left out.
TEST_F(ConsensusAfterScoring, TheWholeNightWindowAfterTwoScorersGivesTheirConsensus) {
  ASSERT_NO_FATAL_FAILURE(OpenDemoNight(1800));
  auto* Night = dynamic_cast<TCustomEDFPlusFile*>(Window->FilesList()->Files(0));
  ASSERT_NE(Night, nullptr);
  const std::string Own = NightEpochs(*Night, 60);
  const std::string Jd = Own.substr(10, 40);
  std::string Ab = Jd;
  Ab[7] = Ab[7] == 'W' ? 'R' : 'W';
  ASSERT_NO_FATAL_FAILURE(ScoreAndStop("jd", 300, Jd));
  ASSERT_NO_FATAL_FAILURE(ScoreAndStop("ab", 300, Ab));
  const std::vector<std::string> Rows{"Hypnogram",        "SpO2",           "Position", "Hypnogram (jd)",  "LMs (jd)",
                                      "Resp.Events (jd)", "Hypnogram (ab)", "LMs (ab)", "Resp.Events (ab)"};
  ASSERT_EQ(RowLabels(1), Rows);
  EXPECT_EQ(
      Consensus(1, true),
      std::vector<std::string>{
          "Partial consensus exported: Export to " + Target +
          " complete\r\n\r\nThe consensus covers only 14-MAR-2024 22.35.00 till 14-MAR-2024 22.55.00. Left out, "
          "as not every scorer scored it:\r\n- 14-MAR-2024 22.30.00 till 14-MAR-2024 22.35.00 (5 min): "
          "PSG01_jd.edf starts at 14-MAR-2024 22.35.00, PSG01_ab.edf starts at 14-MAR-2024 22.35.00\r\n- "
          "14-MAR-2024 22.55.00 till 14-MAR-2024 23.00.00 (5 min): PSG01_jd.edf stops at 14-MAR-2024 22.55.00, "
          "PSG01_ab.edf stops at 14-MAR-2024 22.55.00\r\n\r\nRows that took part: Hypnogram (PSG01.edf); Hypnogram "
          "(jd) (PSG01_jd.edf); Hypnogram (ab) (PSG01_ab.edf).\r\n\r\nRows left out, as they show no sleep stages: "
          "SpO2, Position (PSG01.edf, PSG01_ab.edf); LMs (jd), Resp.Events (jd) (PSG01_jd.edf); LMs (ab), Resp.Events "
          "(ab) (PSG01_ab.edf)."});
  std::string Expected = Jd;
  Expected[7] = '?';
  EXPECT_EQ(ConsensusEpochs(Target), Expected);
  // The window keeps its rows.
  EXPECT_EQ(RowLabels(1), Rows);
}

// Two scorers stage four epochs each and stop: the consensus over the window's period is
// made, also after the second scorer's hypnogram and every event row are removed.
TEST_F(ConsensusAfterScoring, FourEpochsOfTwoScorersGiveTheirConsensus) {
  ASSERT_NO_FATAL_FAILURE(OpenDemoNight(1800));
  auto* Night = dynamic_cast<TCustomEDFPlusFile*>(Window->FilesList()->Files(0));
  ASSERT_NE(Night, nullptr);
  const std::string Four = NightEpochs(*Night, 60).substr(10, 4);
  ASSERT_NO_FATAL_FAILURE(ScoreAndStop("jd", 300, Four));
  ASSERT_NO_FATAL_FAILURE(ScoreAndStop("ab", 300, Four));
  const std::string Head =
      " complete\r\n\r\nThe consensus covers only 14-MAR-2024 22.35.00 till 14-MAR-2024 "
      "22.37.00. Left out, as not every scorer scored it:\r\n- 14-MAR-2024 22.30.00 till "
      "14-MAR-2024 22.35.00 (5 min): ";
  EXPECT_EQ(
      Consensus(1, false),
      std::vector<std::string>{
          "Partial consensus exported: Export to " + Target + Head +
          "PSG01_jd.edf starts at 14-MAR-2024 22.35.00, PSG01_ab.edf starts at 14-MAR-2024 22.35.00\r\n- "
          "14-MAR-2024 22.37.00 till 14-MAR-2024 23.00.00 (23 min): PSG01_jd.edf stops at 14-MAR-2024 22.37.00, "
          "PSG01_ab.edf stops at 14-MAR-2024 22.37.00\r\n\r\nRows that took part: Hypnogram (PSG01.edf); Hypnogram "
          "(jd) (PSG01_jd.edf); Hypnogram (ab) (PSG01_ab.edf).\r\n\r\nRows left out, as they show no sleep stages: "
          "SpO2, Position (PSG01.edf, PSG01_ab.edf); LMs (jd), Resp.Events (jd) (PSG01_jd.edf); LMs (ab), Resp.Events "
          "(ab) (PSG01_ab.edf)."});
  EXPECT_EQ(ConsensusEpochs(Target), Four);

  TQVEDFPanelXMLLayoutContainerGUI& C = *Window->Container();
  for (int32_t R = C.GetCalibrationLinks(1)->GetCount() - 1; R >= 0; --R) {
    const std::string Label = C.GetCalibrationLinks(1)->GetItem(R)->GetCalibration()->Label();
    if (Label == "Hypnogram (ab)" || Label.starts_with("LMs (") || Label.starts_with("Resp.Events ("))
      C.RemoveSignal(1, R);
  }
  ASSERT_EQ(RowLabels(1), (std::vector<std::string>{"Hypnogram", "SpO2", "Position", "Hypnogram (jd)"}));
  Target = Tree / "PSG01_consensus2.edf";
  EXPECT_EQ(
      Consensus(1, false),
      std::vector<std::string>{"Partial consensus exported: Export to " + Target + Head +
                               "PSG01_jd.edf starts at 14-MAR-2024 22.35.00\r\n- 14-MAR-2024 22.37.00 till "
                               "14-MAR-2024 23.00.00 (23 min): PSG01_jd.edf stops at 14-MAR-2024 "
                               "22.37.00\r\n\r\nRows that took part: Hypnogram (PSG01.edf); Hypnogram (jd) "
                               "(PSG01_jd.edf).\r\n\r\nRows left out, as they show no sleep stages: SpO2, Position "
                               "(PSG01.edf, PSG01_ab.edf)."});
  EXPECT_EQ(ConsensusEpochs(Target), Four);
}

// Two scorers score, a consensus adds its window, each scorer logs in again and a second
// consensus replaces the first: every row stays in its window and keeps room to draw its label.
TEST_F(ConsensusAfterScoring, EveryRowKeepsItsWindowAndLabelThroughConsensusRunsAndLogins) {
  ASSERT_NO_FATAL_FAILURE(OpenDemoNight(1800));
  std::vector<std::string> Rows = Screen();
  ASSERT_EQ(Rows.size(), 11u);
  ASSERT_EQ(Rows.back(), "1 Position");
  const auto Scorer = [](const std::string& Name) {
    return std::vector<std::string>{"1 Hypnogram (" + Name + ")", "1 LMs (" + Name + ")",
                                    "1 Resp.Events (" + Name + ")"};
  };
  const auto ConsensusMade = [this] {
    const std::vector<std::string> Boxes = Consensus(1, true);
    ASSERT_FALSE(Boxes.empty());
    EXPECT_EQ(Boxes.back().rfind("Partial consensus exported: Export to " + Target + " complete", 0), 0u)
        << Boxes.back();
  };
  struct TStep {
    const char* Name;
    std::function<void()> Run;
    std::vector<std::string> Added;
  };
  const std::vector<TStep> Steps = {
      {"jd scores", [this] { ScoreAndStop("jd", 300, "22"); }, Scorer("jd")},
      {"ab scores", [this] { ScoreAndStop("ab", 300, "23"); }, Scorer("ab")},
      {"a consensus adds its window", ConsensusMade, {"2 Consensus"}},
      {"jd logs in again", [this] { ScoreAndStop("jd", 360, "3"); }, {}},
      {"a second consensus replaces the first", ConsensusMade, {}},
      {"ab logs in again", [this] { ScoreAndStop("ab", 360, "3"); }, {}},
  };
  for (const TStep& Step : Steps) {
    SCOPED_TRACE(Step.Name);
    ASSERT_NO_FATAL_FAILURE(Step.Run());
    Rows.insert(Rows.end(), Step.Added.begin(), Step.Added.end());
    std::stable_sort(Rows.begin(), Rows.end(), [](const std::string& A, const std::string& B) { return A[0] < B[0]; });
    EXPECT_EQ(Screen(), Rows) << PromptTexts();
  }
}

// A day's sequence: jd scores; a consensus over the whole night adds its window; ab's first
// login; a second consensus replaces the first; ab logs in again. The replaced consensus takes
// the first one's place, so that no other row comes to name another file; each login finds
// the scorer's own rows, and every row keeps room for its label; the consensus leaves its
// window active. The layout saved at the end, read again, shows the same files under the same
// labels.
TEST_F(ConsensusAfterScoring, ASecondScorerAfterAReplacedConsensusKeepsEveryRowOnItsFile) {
  ASSERT_NO_FATAL_FAILURE(OpenDemoNight(1800));
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *Window->FullContainer();
  std::vector<std::string> Rows = RowFiles();
  ASSERT_EQ(Rows.size(), 11u);
  ASSERT_EQ(Rows.back(), "1 Position PSG01.edf");
  const auto Scorer = [](const std::string& Name) {
    const std::string File = " PSG01_" + Name + ".edf";
    return std::vector<std::string>{"1 Hypnogram (" + Name + ")" + File, "1 LMs (" + Name + ")" + File,
                                    "1 Resp.Events (" + Name + ")" + File};
  };
  const auto ConsensusMade = [this, &C] {
    const std::vector<std::string> Boxes = Consensus(1, true);
    ASSERT_FALSE(Boxes.empty());
    EXPECT_EQ(Boxes.back().rfind("Partial consensus exported: Export to " + Target + " complete", 0), 0u)
        << Boxes.back();
    // Its own window, whether it made it or found the consensus there.
    EXPECT_EQ(C.ActiveTimeWindow(), 2);
  };
  struct TStep {
    const char* Name;
    std::function<void()> Run;
    std::vector<std::string> Added;
  };
  const std::vector<TStep> Steps = {
      {"jd scores", [this] { ScoreAndStop("jd", 300, "22"); }, Scorer("jd")},
      {"a consensus adds its window", ConsensusMade, {"2 Consensus PSG01_consensus.edf"}},
      {"ab's first login", [this] { ScoreAndStop("ab", 300, "23"); }, Scorer("ab")},
      {"a second consensus replaces the first", ConsensusMade, {}},
      {"ab logs in again", [this] { ScoreAndStop("ab", 360, "3"); }, {}},
  };
  for (const TStep& Step : Steps) {
    SCOPED_TRACE(Step.Name);
    ASSERT_NO_FATAL_FAILURE(Step.Run());
    Rows.insert(Rows.end(), Step.Added.begin(), Step.Added.end());
    std::stable_sort(Rows.begin(), Rows.end(), [](const std::string& A, const std::string& B) { return A[0] < B[0]; });
    EXPECT_EQ(RowFiles(), Rows) << PromptTexts();
    for (const std::string& Row : Screen()) EXPECT_EQ(Row.find("(not drawn)"), std::string::npos) << Row;
  }
  // The layout names each row's own file: read again, it shows the same rows, without a box.
  const std::vector<std::string> Before = RowFiles();
  TErrorMessage Errors;
  ASSERT_TRUE(C.SaveLayout(Tree / "day.XML", Errors)) << Errors.GetText();
  Prompts.Prompts.clear();
  OnDialog = [](QDialog&) { return int(QDialog::Accepted); };
  ASSERT_TRUE(Window->OpenLayout(Tree / "day.XML")) << PromptTexts();
  OnDialog = nullptr;
  EXPECT_EQ(PromptTexts(), "");
  EXPECT_EQ(RowFiles(), Before);
}

// After a scoring on 20-s epochs, a login into a scoring on 30-s epochs puts the page on those:
// the first stage key stages the page's epoch without a question about alignment.
TEST_F(ConsensusAfterScoring, ALoginPutsThePageOnTheEpochsOfTheScoringItOpens) {
  ASSERT_NO_FATAL_FAILURE(OpenDemoNight(1800));
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *Window->FullContainer();
  ASSERT_NO_FATAL_FAILURE(ScoreAndStop("ab", 360, "2"));
  GetSettings().SetValue(kvSleepAnalysisEpochDuration, "20", slUser);
  struct TCase {
    const char* Scorer;
    int32_t Epoch;
    long double From, To;  // the page the login finds
  };
  for (const TCase& Case : {TCase{"jd", 20, 320, 340}, TCase{"ab", 30, 300, 330}}) {
    SCOPED_TRACE(Case.Scorer);
    C.SetActiveTimeWindow(0);
    C.SetTimeWindowPeriod(0, At(320), At(340));
    Window->ShowLogin = test::LoginAs(Case.Scorer);
    Window->Action("MenuItem_SleepScoring")->trigger();
    ASSERT_EQ(Window->ManualAnalysisMode(), 1) << PromptTexts();
    EXPECT_EQ(C.EpochDuration(), Case.Epoch);
    EXPECT_EQ(C.GetFilePanel(0)->PageStart()->SecondsSince(At(0)), Case.From);
    EXPECT_EQ(C.GetFilePanel(0)->PageEnd()->SecondsSince(At(0)), Case.To);
    C.Autopage = false;
    Prompts.Prompts.clear();
    Stage(3);
    EXPECT_EQ(PromptTexts(), "");
    Window->Action("MenuItem_StopManualAnalysis")->trigger();
    ASSERT_EQ(Window->ManualAnalysisMode(), 0) << PromptTexts();
  }
  EXPECT_EQ(FileAnnotations(Tree / "scores/PSG01_jd.edf"), std::vector<std::string>{"Sleep stage 3 320+20"});
  EXPECT_EQ(FileAnnotations(Tree / "scores/PSG01_ab.edf"),
            (std::vector<std::string>{"Sleep stage 3 300+30", "Sleep stage 2 360+30"}));
}

// Each login leaves the page one epoch long, whatever it was and whatever epoch the scoring before had: a 30-s
// page does not grow to 40 s at 20-s epochs (each key would score two) nor then to 60 s at 30-s ones.
TEST_F(ConsensusAfterScoring, EachLoginLeavesAPageOfOneEpoch) {
  ASSERT_NO_FATAL_FAILURE(OpenDemoNight(1800));
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *Window->FullContainer();
  ASSERT_NO_FATAL_FAILURE(ScoreAndStop("ab", 360, "2"));
  GetSettings().SetValue(kvSleepAnalysisEpochDuration, "20", slUser);
  struct TCase {
    const char* Scorer;
    long double From, To;      // the page before the login
    long double Start, Epoch;  // the page the login leaves
  };
  const TCase Cases[] = {{"jd", 300, 330, 300, 20},
                         {"ab", 300, 320, 300, 30},
                         {"jd", 330, 390, 320, 20},
                         {"ab", 390, 450, 390, 30},
                         {"jd", 405, 415, 400, 20}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::string(Case.Scorer) + " from " + std::to_string(static_cast<int>(Case.From)));
    C.SetActiveTimeWindow(0);
    C.SetTimeWindowPeriod(0, At(Case.From), At(Case.To));
    Window->ShowLogin = test::LoginAs(Case.Scorer);
    Window->Action("MenuItem_SleepScoring")->trigger();
    ASSERT_EQ(Window->ManualAnalysisMode(), 1) << PromptTexts();
    EXPECT_EQ(C.ActiveTimeWindow(), 0);
    EXPECT_EQ(C.GetFilePanel(0)->PageStart()->SecondsSince(At(0)), Case.Start);
    EXPECT_EQ(C.GetFilePanel(0)->PageEnd()->SecondsSince(At(0)), Case.Start + Case.Epoch);
    Window->Action("MenuItem_StopManualAnalysis")->trigger();
    ASSERT_EQ(Window->ManualAnalysisMode(), 0) << PromptTexts();
  }
}

// A third scorer's first login, from the page, after two scorers and a consensus of either format: the scorer's
// rows go beside the others' in the whole-night window, not onto the page; the consensus window keeps its row
// alone (no event bars of the scorer on a plain EDF consensus, whose window's caption stays its own, and no scoring
// panels).
TEST_F(ConsensusAfterScoring, AThirdScorersFirstLoginGoesBesideTheOthersAndTheConsensusKeepsItsRowAlone) {
  TManualAnalysisUserList Users;
  Users.SetSettingsStore(&GetSettings());
  Users.Load(slProgram);
  TManualAnalysisUser& Cd = Users.GetUser(Users.Add("cd"));
  Cd.SetPassword(TManualAnalysisUser::PasswordDigest("pw"));
  Cd.SetFileExt("cd");
  ASSERT_TRUE(Users.Save(slProgram));
  Window->ScorerList().Load(slProgram);
  for (const bool Plain : {false, true}) {
    SCOPED_TRACE(Plain ? "plain EDF consensus" : "EDF+ consensus");
    ASSERT_NO_FATAL_FAILURE(OpenDemoNight(1800));
    fs::remove_all(Tree / "scores");
    TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *Window->FullContainer();
    ASSERT_NO_FATAL_FAILURE(ScoreAndStop("jd", 300, "22"));
    ASSERT_NO_FATAL_FAILURE(ScoreAndStop("ab", 300, "23"));
    Target = Tree / (Plain ? "PSG01_consensus_plain.edf" : "PSG01_consensus.edf");
    const std::vector<std::string> Boxes = Consensus(1, true, Plain);
    ASSERT_FALSE(Boxes.empty());
    ASSERT_EQ(Boxes.back().rfind("Partial consensus exported: Export to " + Target + " complete", 0), 0u)
        << Boxes.back();
    ASSERT_EQ(C.GetTimeWindowCount(), 3);
    const std::vector<std::string> Page = RowLabels(0);
    const std::string Caption = C.GetFilePanel(2)->Caption();

    C.SetActiveTimeWindow(0);
    C.SetTimeWindowPeriod(0, At(390), At(420));
    Window->ShowLogin = test::LoginAs("cd");
    Window->Action("MenuItem_SleepScoring")->trigger();
    ASSERT_EQ(Window->ManualAnalysisMode(), 1) << PromptTexts();
    EXPECT_EQ(RowLabels(0), Page);
    EXPECT_EQ(RowLabels(1),
              (std::vector<std::string>{"Hypnogram", "SpO2", "Position", "Hypnogram (jd)", "LMs (jd)",
                                        "Resp.Events (jd)", "Hypnogram (ab)", "LMs (ab)", "Resp.Events (ab)",
                                        "Hypnogram (cd)", "LMs (cd)", "Resp.Events (cd)"}));
    EXPECT_EQ(RowLabels(2), std::vector<std::string>{"Consensus"});
    // Twelve rows in the whole-night window still show their labels: the window grew for them.
    for (int32_t W = 0; W < 3; ++W)
      for (int32_t R = 0; R < C.GetCalibrationPanel(W)->GetCalibrationCount(); ++R) {
        const TQVCustomCalibration* Row = C.GetCalibrationPanel(W)->GetCalibration(R);
        EXPECT_GE(Row->Height(), Row->LabelRoom()) << "window " << W << " row " << R;
      }
    EXPECT_EQ(C.GetCalibrationLinks(2)->GetItem(0)->GetSourceCount(), 1);
    EXPECT_EQ(C.GetFilePanel(2)->Caption(), Caption);
    EXPECT_EQ(C.GetFilePanel(2)->LeftPanelPercent(), 0);
    EXPECT_EQ(C.GetFilePanel(2)->RightPanelPercent(), 0);
    // The page shows the scorer's events; the page scored on has its panels.
    EXPECT_GT(C.GetFilePanel(0)->LeftPanelPercent(), 0);
    Window->Action("MenuItem_StopManualAnalysis")->trigger();
    ASSERT_EQ(Window->ManualAnalysisMode(), 0) << PromptTexts();
    Window->CloseAllFiles();
  }
}

// A scorer who logs in after a consensus finds the page scored on active, not the consensus
// window (the whole night) that the consensus left active nor the whole-night window: the
// first stage key stages the page's epoch without asking about the night. A scorer's first
// login puts the scoring rows in the whole-night window too: the consensus window keeps its
// row alone.
TEST_F(ConsensusAfterScoring, ALoginAfterAConsensusMakesThePageScoredOnActive) {
  ASSERT_NO_FATAL_FAILURE(OpenDemoNight(1800));
  ASSERT_NO_FATAL_FAILURE(ScoreAndStop("jd", 300, "2"));
  ASSERT_EQ(Consensus(1, true).size(), 1u) << PromptTexts();
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *Window->FullContainer();
  ASSERT_EQ(C.GetTimeWindowCount(), 3);
  ASSERT_EQ(C.ActiveTimeWindow(), 2);
  struct TCase {
    const char* Scorer;
    int32_t Active;  // before the login
    long double Page;
    char Stage;
  };
  for (const TCase& Case : {TCase{"jd", 2, 330, '3'}, TCase{"jd", 1, 360, '1'}, TCase{"ab", 1, 390, 'R'}}) {
    SCOPED_TRACE(std::string(Case.Scorer) + " from window " + std::to_string(Case.Active));
    C.SetTimeWindowPeriod(0, At(Case.Page), At(Case.Page + 30));
    C.SetActiveTimeWindow(Case.Active);
    Window->ShowLogin = test::LoginAs(Case.Scorer);
    Window->Action("MenuItem_SleepScoring")->trigger();
    ASSERT_EQ(Window->ManualAnalysisMode(), 1) << PromptTexts();
    EXPECT_EQ(C.ActiveTimeWindow(), 0);
    C.Autopage = false;
    Prompts.Prompts.clear();
    Stage(static_cast<int32_t>(std::string("W1234RM?").find(Case.Stage)));
    EXPECT_EQ(PromptTexts(), "");
    Window->Action("MenuItem_StopManualAnalysis")->trigger();
    ASSERT_EQ(Window->ManualAnalysisMode(), 0) << PromptTexts();
  }
  EXPECT_EQ(FileAnnotations(Tree / "scores/PSG01_jd.edf"),
            (std::vector<std::string>{"Sleep stage 2 300+30", "Sleep stage 3 330+30", "Sleep stage 1 360+30"}));
  EXPECT_EQ(FileAnnotations(Tree / "scores/PSG01_ab.edf"), std::vector<std::string>{"Sleep stage R 390+30"});
  EXPECT_EQ(RowLabels(1),
            (std::vector<std::string>{"Hypnogram", "SpO2", "Position", "Hypnogram (jd)", "LMs (jd)", "Resp.Events (jd)",
                                      "Hypnogram (ab)", "LMs (ab)", "Resp.Events (ab)"}));
  EXPECT_EQ(RowLabels(2), std::vector<std::string>{"Consensus"});
}

}  // namespace
}  // namespace quorvel::fullversiontest
