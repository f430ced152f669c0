// Every command of the Analysis, View and Signals menus and of a row's menu in the label column, and the
// annotations window's pointer and menu, run over a screen that holds scoring rows: while scoring and after
// Stop, with one scorer and with two (the first one's file reopened read-only), over an EDF+ night and over a
// plain EDF one. A row that scoring made or changed is one of a kind the
// commands may not assume away: a hypnogram that reads annotations, bars of a scoring file, and the bars of
// the scoring file's events that a row of sampled signals carries. No command may raise: the guard logs
// nothing and shows no error box. Dialogs are cancelled, questions answered No (or Cancel, or OK).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QMenu>
#include <QThread>
#include <QWidget>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "main/MainWindowTestSupport.h"
#include "ShellTestSupport.h"
#include "edf-builder/EdfBuilder.h"
#include "foundation/ExceptionGuard.h"
#include "foundation/Prompter.h"
#include "foundation/accounts/ManualAnalysisUserList.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/ScopedEnvironment.h"
#include "viewer/analyses/dialogs/nlg/NeuroLoopGainController.h"
#include "viewer/display/annotations/FrmShowAnnotations.h"
#include "viewer/display/calibration/QVCustomCalibration.h"
#include "viewer/display/calibration/QVCustomSignalCalibrationPanel.h"
#include "viewer/display/controls/QVUnicodeHintWindow.h"
#include "viewer/display/panels/PanelAreas.h"
#include "viewer/display/panels/QVCustomFilePanel.h"
#include "viewer/display/rows/SignalRows.h"
#include "viewer/shell/FrmMatchFirstFile.h"
#include "viewer/shell/main/FrmQuorvelMain_FullVersion.h"
#include "viewer/shell/main/MainCommands.h"
#include "viewer/shell/scoring/QVEDFPanelXMLLayoutContainerGUI_FullVersion.h"
#include "viewer/shell/scoring/UserAnnotationList.h"

namespace quorvel {
namespace {

namespace tb = testsupport;

// The full program's screen whose context menus are not shown: the enabled items of a menu are listed
// ("Scale.../to fit pane"), and the one named Pick is chosen, as the user would.
class TMenuPickingScreen : public TQVEDFPanelXMLLayoutContainerGUI_FullVersion {
 public:
  std::vector<std::string> Items;
  std::string Pick;

 protected:
  void ExecPopupMenu(QMenu* Menu, QPoint) override {
    Items.clear();
    QAction* Chosen = nullptr;
    Walk(*Menu, "", Chosen);
    if (Chosen != nullptr) Chosen->trigger();
  }

 private:
  void Walk(const QMenu& Menu, const std::string& Path, QAction*& Chosen) {
    for (QAction* Item : Menu.actions()) {
      if (Item->isSeparator() || !Item->isVisible() || !Item->isEnabled()) continue;
      const std::string Name = Path + Item->text().section('\t', 0, 0).toStdString();
      if (Item->menu() != nullptr) {
        Walk(*Item->menu(), Name + "/", Chosen);
        continue;
      }
      Items.push_back(Name);
      if (Name == Pick) Chosen = Item;
    }
  }
};

using TCommandsWindow = test::TQuietWindowOf<TFrmQuorvelMain_FullVersion, TMenuPickingScreen>;
using TPickingScreen = test::TQuietScreenOf<TMenuPickingScreen>;

// Answers every box as a user who wants nothing changed: No, else Cancel, else OK; text prompts
// cancelled. Every box is kept.
class TDecliningPrompter final : public IPrompter {
 public:
  std::vector<TPrompt> Prompts;

  TModalResult MessageDlg(const TPrompt& Prompt) override {
    Prompts.push_back(Prompt);
    if ((Prompt.Buttons & mbNo) != 0) return mrNo;
    if ((Prompt.Buttons & mbCancel) != 0) return mrCancel;
    return mrOk;
  }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
};

// One screen the commands run over.
struct TScene {
  const char* Name;
  bool PlainEDF;    // the night is plain EDF (no annotation signal of its own)
  bool TwoScorers;  // a second scorer logged in after the first: the first one's file is read-only
  bool Stopped;     // scoring was stopped before the commands run
};

constexpr TScene Scenes[] = {
    {"one scorer, scoring", false, false, false},           {"one scorer, stopped", false, false, true},
    {"two scorers, scoring", false, true, false},           {"two scorers, stopped", false, true, true},
    {"plain EDF, one scorer, scoring", true, false, false},
};

// Commands that change the scene itself (scoring on and off), and those that remove rows: the latter run
// once every other command has run.
const std::set<std::string> SceneCommands = {"MenuItem_SleepScoring", "MenuItem_StopManualAnalysis"};
const std::vector<std::string> RemovingCommands = {"MenuItem_ActiveSignalRemove", "MenuItem_AllSignalsRemove"};

// Commands of the active row; the others act on the active window or the whole screen.
const std::set<std::string> RowMenus = {"MenuItem_ActiveSignal", "MenuItem_ActiveSignalScaletoFit"};
const std::set<std::string> RowCommands = {"MenuItem_ScreenInformation", "MenuItem_Frequencyanalysis",
                                           "MenuItem_ShowFrequencyAnalysis"};

// The items of the Analysis, View and Signals menus (submenus included), in menu order: those of the
// active row (PerRow) or the others.
std::vector<std::string> MenuCommandsUnderTest(bool PerRow) {
  std::set<std::string> Menus = {"MenuItem_Analysis", "MenuItem_View", "MenuItem_Signals"};
  std::vector<std::string> Names;
  for (const TMainCommand& C : MainCommands()) {
    if (Menus.count(C.Parent) == 0) continue;
    if (C.IsSubMenu) {
      Menus.insert(C.Name);
      continue;
    }
    const std::string Name = C.Name;
    const bool OfRow = RowMenus.count(C.Parent) > 0 || RowCommands.count(Name) > 0;
    if (OfRow == PerRow && SceneCommands.count(Name) == 0 &&
        std::find(RemovingCommands.begin(), RemovingCommands.end(), Name) == RemovingCommands.end())
      Names.push_back(Name);
  }
  return Names;
}

class ScoringScreenCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::CreateScoringSettings(Env, Tree));
    // The second scorer, "ab".
    TManualAnalysisUserList Users;
    Users.SetSettingsStore(&GetSettings());
    Users.Load(slProgram);
    TManualAnalysisUser& Ab = Users.GetUser(Users.Add("ab"));
    Ab.SetPassword(TManualAnalysisUser::PasswordDigest("pw"));
    Ab.SetFileExt("ab");
    ASSERT_TRUE(Users.Save(slProgram));
    SetGuardLogWriter([this](const std::string& Line) { Raised.push_back(Where + ": " + Line); });
  }
  void TearDown() override {
    SetGuardLogWriter(nullptr);
    Window.reset();
    FreeNeuroLoopGainController();
    UninstallUnicodeHintWindow();
    FreeSettings();
    Env.Restore();
  }

  TPickingScreen& Screen() const { return static_cast<TPickingScreen&>(*Window->FullContainer()); }
  IHPDateTime At(long double Seconds) const {
    return CopyHPDateTimePlusSeconds(Window->FilesList()->GetStartTime(), Seconds);
  }
  // Until no page is being drawn and no structural command waits, and queued calls (the guard's
  // error box among them) have run.
  void WaitIdle() {
    TQVEDFPanelXMLLayoutContainerGUI& C = Screen();
    for (int I = 0; I < 2000 && (C.IsBusy() || C.PendingCommandCount() > 0); ++I) {
      QApplication::processEvents();
      QThread::msleep(1);
    }
    QApplication::processEvents();
  }

  // A 20-minute night from 22:00 of one EEG signal, as EDF+ with annotations of its own or as plain EDF.
  std::string WriteNight(const std::string& Name, bool Plain) {
    tb::EdfBuilder B;
    B.Format(Plain ? tb::EdfFormat::Edf : tb::EdfFormat::EdfPlusC)
        .Patient("P1 M 01-JAN-1970 Test")
        .Start(2024, 3, 1, 22, 0, 0)
        .RecordDuration(1);
    B.Records(int64_t{20} * 60);
    B.AddSignal(tb::EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(8).Values(
        [](double T) { return 50 * std::sin(T); }));
    if (!Plain) {
      B.AddAnnotationSignal();
      B.Annotate(40, "Videoclip 1", 5);
      B.Annotate(70, "Example", 0);
    }
    std::string Path = Tree / Name;
    B.WriteTo(Path);
    return Path;
  }

  // The window over the night's EEG in window 0 over its first 30 s.
  void OpenWindow(const std::string& Night) {
    Window = std::make_unique<TCommandsWindow>();
    Window->ExecDialog = [](QDialog&) { return int(QDialog::Rejected); };
    Window->ChooseFiles = [](const TFileDialogRequest&, std::vector<std::string>&) { return false; };
    Window->LayoutRestoreClock = [] { return 0.0; };
    // A plain EDF night gives the scoring file no identification: it is given here.
    Window->AskPatientRecording = [](std::string& Patient, std::string& Recording) {
      Patient = "P1 M 01-JAN-1970 Test";
      Recording = "Startdate 01-MAR-2024 X X X";
      return true;
    };
    Window->MatchFilesContext.ChooseFirstFile = [](const std::string&, std::string&) { return MatchFileCancelled; };
    test::CreateShown(*Window);
    // The bars dialog answers OK with nothing changed, so that its result is applied to every row.
    Screen().Dialogs.EditAnnotationBars = [](TAnnotationBarsEdit&) { return true; };
    std::vector<std::string> Names{Night};
    ASSERT_TRUE(Window->AddFiles(Names, false));
    ASSERT_NE(Screen().AddSignal(0, "0:(+0)", -1, 0), nullptr);
    Screen().SetTimeWindowPeriod(0, At(0), At(30));
    Window->UpdateMenus();
    WaitIdle();
  }
  void LogIn(const std::string& Scorer) {
    Window->ShowLogin = test::LoginAs(Scorer);
    Window->Action("MenuItem_SleepScoring")->trigger();
    WaitIdle();
    ASSERT_EQ(Window->ManualAnalysisMode(), 1) << Scorer;
  }
  // Stage Action (none when negative) on the first epoch and an event marked over the EEG row.
  void Score(int32_t Stage, const std::string& Event) {
    Screen().Autopage = false;
    Screen().SetTimeWindowPeriod(0, At(0), At(30));
    WaitIdle();
    if (Stage >= 0) {
      TUserAnnotationListItem Item;
      Item.ActionId = Stage;
      Item.ListKind = ualtTemporary;
      Window->ApplyUserAnnotation(&Item);
    }
    TQVCustomFilePanel& Page = *Screen().GetFilePanel(0);
    const TRect Row = Screen().GetCalibrationPanel(0)->GetCalibration(0)->RowRect();
    TRect Area;
    Page.GetDataAreaRect(Area);
    Page.Selections().Add(TQVCustomFilePanelSelection::CreateWithRect(Area.Left + 100, Row.Top + 1, Area.Left + 300,
                                                                      Row.Bottom - 1, clYellow, 100));
    TUserAnnotationListItem Mark;
    Mark.Text = Event;
    Window->ApplyUserAnnotation(&Mark);
    WaitIdle();
  }

  void MakeScene(const TScene& Scene, int32_t Number) {
    OpenWindow(WriteNight("N" + std::to_string(Number) + ".edf", Scene.PlainEDF));
    LogIn("jd");
    Score(0, "Hypopnea");
    if (Scene.TwoScorers) {
      Window->Action("MenuItem_StopManualAnalysis")->trigger();
      Window->ScorerList().Load(slProgram);
      LogIn("ab");
      Score(2, "Arousal");
    }
    if (Scene.Stopped) Window->Action("MenuItem_StopManualAnalysis")->trigger();
    WaitIdle();
  }
  std::string PromptTexts() const {
    std::string Text;
    for (const TPrompt& P : Prompts.Prompts) Text += P.Caption + ": " + P.Text + "\n";
    return Text;
  }
  bool HasRowLabelled(const std::string& Label) const {
    for (int32_t W = 0; W < Screen().GetTimeWindowCount(); ++W) {
      const TEDFCalibrationLinksList* Rows = Screen().GetCalibrationLinks(W);
      for (int32_t R = 0; Rows != nullptr && R < Rows->GetCount(); ++R)
        if (Rows->GetItem(R)->GetCalibration()->Label() == Label) return true;
    }
    return false;
  }
  // Every row of every window, as (window, row).
  std::vector<std::pair<int32_t, int32_t>> AllRows() const {
    std::vector<std::pair<int32_t, int32_t>> Result;
    for (int32_t W = 0; W < Screen().GetTimeWindowCount(); ++W) {
      const TEDFCalibrationLinksList* Rows = Screen().GetCalibrationLinks(W);
      for (int32_t R = 0; Rows != nullptr && R < Rows->GetCount(); ++R) Result.emplace_back(W, R);
    }
    return Result;
  }
  void Activate(int32_t W, int32_t R) {
    Screen().SetActiveTimeWindow(W);
    Screen().SetActiveSignalRow(W, R);
    Window->UpdateMenus();
  }

  // Runs the main menu's command Name when it is enabled; a window it opened is closed again.
  void RunCommand(const std::string& Name) {
    QAction* Action = Window->Action(Name);
    ASSERT_NE(Action, nullptr) << Name;
    Window->UpdateMenus();
    if (Action->isVisible()) Shown.insert(Name);
    if (!Action->isEnabled() || !Action->isVisible()) return;
    Where = Name;
    const QWidgetList Before = QApplication::topLevelWidgets();
    Ran.insert(Name);
    Action->trigger();
    WaitIdle();
    for (QWidget* Widget : QApplication::topLevelWidgets())
      if (Widget->isVisible() && !Before.contains(Widget) && Widget != Window->AnnotationsListWindow()) Widget->close();
    WaitIdle();
  }
  // Every item of the row menu of the label column over row R of window W.
  void RunRowMenu(int32_t W, int32_t R) {
    TQVCustomSignalCalibrationPanel& Labels = *Screen().GetCalibrationPanel(W);
    const auto Open = [&](const std::string& Pick) {
      if (R >= Labels.GetCalibrationCount()) return false;
      const TRect Rect = Labels.GetCalibration(R)->RowRect();
      Labels.GetAreaAt((Rect.Left + Rect.Right) / 2, (Rect.Top + Rect.Bottom) / 2);
      Screen().Pick = Pick;
      Screen().ShowPopupMenu(&Labels, acRowLabel, QPoint(0, 0));
      Screen().Pick.clear();
      WaitIdle();
      return true;
    };
    Where = "row menu";
    if (!Open("")) return;
    const std::vector<std::string> Items = Screen().Items;
    for (const std::string& Item : Items) {
      Where = "row menu " + Item;
      if (Open(Item)) ++RowMenuItemsRun;
    }
  }
  // The annotations window: the pointer enters it, then every item of its menu runs.
  void RunAnnotationsWindow() {
    if (Window->AnnotationsListWindow() == nullptr) RunCommand("MenuItem_ViewAnnotationsList");
    TFrmShowAnnotations* List = Window->AnnotationsListWindow();
    if (List == nullptr) return;
    Where = "annotations window enter";
    QEnterEvent Enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(List, &Enter);
    WaitIdle();
    for (QAction* Item : List->findChildren<QAction*>()) {
      if (Item->isSeparator() || Item->menu() != nullptr || !Item->isEnabled()) continue;
      Where = "annotations window " + Item->text().toStdString();
      ++AnnotationItemsRun;
      Item->trigger();
      WaitIdle();
      if (Window->AnnotationsListWindow() == nullptr) return;
    }
    RunCommand("MenuItem_ViewAnnotationsList");
  }

  test::TTree Tree;
  tb::TScopedEnvironment Env;
  TDecliningPrompter Prompts;
  TScopedPrompter PrompterScope{Prompts};
  std::unique_ptr<TCommandsWindow> Window;
  std::string Where;
  std::vector<std::string> Raised;
  // What ran: the main menu's commands by name, and the items of the row menus and the annotations window.
  std::set<std::string> Ran, Shown;
  int32_t RowMenuItemsRun = 0;
  int32_t AnnotationItemsRun = 0;
};

TEST_F(ScoringScreenCommandsTest, EveryCommandRunsOverScoringRows) {
  const std::vector<std::string> WindowCommands = MenuCommandsUnderTest(false);
  const std::vector<std::string> RowCommandList = MenuCommandsUnderTest(true);
  int32_t Number = 0;
  for (const TScene& Scene : Scenes) {
    SCOPED_TRACE(Scene.Name);
    Raised.clear();
    ASSERT_NO_FATAL_FAILURE(MakeScene(Scene, ++Number));
    ASSERT_EQ(Window->ManualAnalysisMode(), Scene.Stopped ? 0 : 1);
    ASSERT_TRUE(Raised.empty()) << Raised.front();
    for (int32_t W = 0; W < Screen().GetTimeWindowCount(); ++W) {
      SCOPED_TRACE("window " + std::to_string(W));
      for (const std::string& Command : WindowCommands) {
        Activate(W, 0);
        RunCommand(Command);
      }
    }
    // The rows as they are now: a command may add rows (a frequency analysis, say), never one that the
    // loop would then miss.
    for (const auto& [W, R] : AllRows()) {
      SCOPED_TRACE("window " + std::to_string(W) + " row " + std::to_string(R));
      for (const std::string& Command : RowCommandList) {
        Activate(W, R);
        RunCommand(Command);
      }
      RunRowMenu(W, R);
      Activate(W, R);
      RunAnnotationsWindow();
    }
    // Rows go one by one while more than one is left, then the rest of the last row's window at once.
    for (int32_t I = 0; I < 2 && AllRows().size() > 1; ++I) {
      const auto [W, R] = AllRows().back();
      Activate(W, R);
      RunCommand("MenuItem_ActiveSignalRemove");
    }
    if (!AllRows().empty()) {
      const auto [W, R] = AllRows().back();
      Activate(W, R);
      RunCommand("MenuItem_AllSignalsRemove");
    }
    for (const std::string& Line : Raised) ADD_FAILURE() << Line;
    for (const TPrompt& P : Prompts.Prompts)
      EXPECT_NE(P.Type == TMsgDlgType::mtError && P.Caption.empty(), true) << "error box: " << P.Text;
    // Every row offered its menu and the annotations window its items: a scene in which they did not run
    // tests nothing.
    EXPECT_GT(RowMenuItemsRun, 0);
    EXPECT_GT(AnnotationItemsRun, 0);
    RowMenuItemsRun = 0;
    AnnotationItemsRun = 0;
    Prompts.Prompts.clear();
    Window.reset();
  }
  // Every command under test ran in some scene: one that was never enabled over scoring rows would pass
  // unseen. Only the full program's hidden items never run: the staging pad (not shown while scoring), the
  // staging by BDX, and Show frequency analysis (the window shows through Frequency analysis).
  std::vector<std::string> NeverRan, NeverShown;
  for (const std::vector<std::string>* List : {&WindowCommands, &RowCommandList, &RemovingCommands})
    for (const std::string& Name : *List) {
      if (Ran.count(Name) == 0) NeverRan.push_back(Name);
      if (Shown.count(Name) == 0) NeverShown.push_back(Name);
    }
  EXPECT_EQ(NeverRan, NeverShown);
  EXPECT_EQ(std::set<std::string>(NeverShown.begin(), NeverShown.end()),
            (std::set<std::string>{"MenuItem_ViewRKSleepStaging", "MenuItem_SleepStagingbyBDX",
                                   "MenuItem_ShowFrequencyAnalysis"}));
  EXPECT_FALSE(WindowCommands.empty());
  EXPECT_FALSE(RowCommandList.empty());
}

}  // namespace
}  // namespace quorvel
