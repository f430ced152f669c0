// The scoring screen of the full program's window, shown and active offscreen, driven as a
// technician drives it: keys sent to the window, menu commands, presses and drags on the page.
// Ctrl+Home while scoring resumes at the first unscored epoch (the first epoch before any
// stage); re-entering scoring (also after reopening the saved layout, or with a row moved to
// another window) finds the scoring rows instead of adding more, and another scorer's rows keep
// their labels; events marked on the page show there as bars of the scoring file and can be
// selected, deleted and have their margins dragged (with undo), and one dragged from edge to edge
// of the page spans it exactly; the first login has the one scorer chosen and Enter logs in; the
// scoring tool windows are tool windows of the main window, which never cover its modal dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QWindow>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "FullVersionTestSupport.h"
#include "foundation/accounts/ManualAnalysisUserList.h"
#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/annotations/SleepStageScoring.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "recording/edf/EDFplusTimeBase.h"
#include "recording/signals/CombinationDefinition.h"
#include "viewer/display/calibration/QVCustomCalibration.h"
#include "viewer/display/calibration/QVCustomSignalCalibrationPanel.h"
#include "viewer/display/panels/PanelAreas.h"
#include "viewer/display/panels/PanelInput.h"
#include "viewer/display/panels/QVCustomFilePanel.h"
#include "viewer/display/rows/SignalRows.h"
#include "viewer/display/signals/QVBufferedAnnotationSignal.h"
#include "viewer/shell/options/FrmOptions.h"
#include "viewer/shell/scoring/FrmAddUserAnnotationList.h"
#include "viewer/shell/scoring/FrmEnterScorerUsername.h"
#include "viewer/shell/scoring/FrmShowSelectionPercentage.h"
#include "viewer/shell/scoring/FrmSleepStaging.h"

namespace quorvel::fullversiontest {
namespace {

class ScoringScreenTest : public FullVersionWindowTest {
 protected:
  void TearDown() override {
    // Keys sent with Ctrl leave the application's modifier state at Ctrl until the next key.
    if (Window != nullptr) QTest::keyRelease(Window.get(), Qt::Key_Control, Qt::NoModifier);
    SetModifierKeysProvider(nullptr);
    FullVersionWindowTest::TearDown();
  }
  // The window shown and active, so that its shortcuts work, with its pages drawn.
  void ShowActive() {
    Window->show();
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    WaitIdle();
  }
  // Until no page is being drawn and no structural command waits.
  void WaitIdle() {
    TQVEDFPanelXMLLayoutContainerGUI& C = *Window->Container();
    for (int I = 0; I < 2000 && (C.IsBusy() || C.PendingCommandCount() > 0); ++I) {
      QApplication::processEvents();
      QThread::msleep(1);
    }
    QApplication::processEvents();
  }
  // PSG01 opened (its first sample Fraction seconds after its header's second), the window shown and scoring entered
  // through the menu, without automatic paging.
  void ScoreThroughTheMenu(double Fraction = 0) {
    OpenNight(Fraction);
    ShowActive();
    Window->Action("MenuItem_SleepScoring")->trigger();
    ASSERT_EQ(Window->ManualAnalysisMode(), 1) << PromptTexts();
    Window->FullContainer()->Autopage = false;
  }
  TQVCustomFilePanel& Page() const { return *Window->Container()->GetFilePanel(0); }
  long double PageStart() const { return Page().PageStart()->SecondsSince(At(0)); }
  void Key(Qt::Key K, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QTest::keyClick(&Page(), K, Modifiers);
    WaitIdle();
  }
  TCustomEDFplusAnnotationList& Scoring() const { return Window->ScoringFile()->Annotations(); }
  // The rows of every window that show annotations of the scoring file and nothing sampled, as
  // "label/filter" lines.
  std::vector<std::string> ScoringRows() const {
    std::vector<std::string> Rows;
    const TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *Window->FullContainer();
    for (int32_t W = 0; W < C.GetTimeWindowCount(); ++W) {
      const TEDFCalibrationLinksList* Links = C.GetCalibrationLinks(W);
      for (int32_t R = 0; Links != nullptr && R < Links->GetCount(); ++R) {
        const TEDFCalibrationToSignalsLink* Row = Links->GetItem(R);
        if (Row->GetSamplesCombiSignalCount() > 0 || Row->GetSourceCount() == 0) continue;
        const TCustomEDFCombiSignal* Combination = Row->GetSource(0)->GetCombiSignal();
        if (Combination == nullptr || !CombinationUsesSignal(Combination->Definition(), C.ScoringFileIndex, 0))
          continue;
        Rows.push_back(Row->GetCalibration()->Label() + "/" + Combination->FilterText());
      }
    }
    return Rows;
  }
  // Marks an event on the page over the EEG row from pixel Left to Right of the data area.
  TEDFPlusAnnotation* MarkOverEEG(int32_t Left, int32_t Right, const std::string& Text) {
    TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *Window->FullContainer();
    const TRect Row = C.GetCalibrationPanel(0)->GetCalibration(0)->RowRect();
    TRect Area;
    Page().GetDataAreaRect(Area);
    Page().Selections().Add(TQVCustomFilePanelSelection::CreateWithRect(
        Area.Left + Left, Row.Top + 1, Area.Left + Right, Row.Bottom - 1, clYellow, 100));
    TUserAnnotationListItem Item;
    Item.Text = Text;
    Window->ApplyUserAnnotation(&Item);
    WaitIdle();
    for (int32_t I = 0; I < Scoring().Count(); ++I)
      if (StripAnnotationTag(Scoring().Items(I)->Text()) == Text) return Scoring().Items(I);
    return nullptr;
  }
  // The bar drawn for Annotation on the page, through a source of the scoring file.
  bool DrawnBar(const TEDFPlusAnnotation* Annotation, TRect& Bar) const {
    const TEDFCalibrationLinksList* Links = Window->Container()->GetCalibrationLinks(0);
    for (int32_t R = 0; Links != nullptr && R < Links->GetCount(); ++R) {
      const TEDFCalibrationToSignalsLink* Row = Links->GetItem(R);
      for (int32_t S = 0; S < Row->GetSourceCount(); ++S) {
        const auto* Bars = dynamic_cast<const TQVBufferedAnnotationSignal*>(Row->GetSource(S)->GetPanelSignal());
        for (int32_t I = 0; Bars != nullptr && I < Bars->Count(); ++I) {
          if (!Bars->Items(I).Used || Bars->Items(I).Obj != Annotation) continue;
          Bars->GetItemRect(I, Bar);
          return true;
        }
      }
    }
    return false;
  }
  // A press and release at (X, Y) of the page, as a click of the mouse.
  void Click(int32_t X, int32_t Y) {
    Page().MouseDown(TMouseButton::mbLeft, ssLeft, X, Y);
    Page().MouseUp(TMouseButton::mbLeft, 0, X, Y);
    WaitIdle();
  }
  void Drag(int32_t FromX, int32_t ToX, int32_t Y) {
    Page().MouseDown(TMouseButton::mbLeft, ssLeft, FromX, Y);
    const int32_t Step = ToX > FromX ? 5 : -5;
    for (int32_t X = FromX; (ToX - X) * Step > 0; X += Step) Page().MouseMove(ssLeft, X, Y);
    Page().MouseMove(ssLeft, ToX, Y);
    Page().MouseUp(TMouseButton::mbLeft, 0, ToX, Y);
    WaitIdle();
  }
  void ClickTool(const char* Name) {
    Window->findChild<QToolButton*>(Name)->click();
    WaitIdle();
  }
  // The scoring tool windows that exist now.
  std::vector<QWidget*> ToolWindows() const {
    std::vector<QWidget*> Tools;
    for (QWidget* W :
         std::initializer_list<QWidget*>{Window->Palette(), Window->StagingPad(), Window->PercentageWindow()})
      if (W != nullptr) Tools.push_back(W);
    return Tools;
  }
};

TEST_F(ScoringScreenTest, CtrlHomeResumesAtTheFirstUnscoredEpochWhileScoring) {
  OpenNight();
  ShowActive();
  QAction* First = Window->Action("MenuItem_FirstPage");
  // Viewing: Ctrl+Home is Time windows > Page > First page.
  Window->Container()->SetTimeWindowPeriod(0, At(300), At(330));
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(PageStart(), 0);
  EXPECT_EQ(First->shortcut(), QKeySequence("Ctrl+Home"));

  Score();
  // Nothing scored yet: Ctrl+Home goes to the first epoch.
  ASSERT_EQ(Scoring().Count(), 0);
  Window->Container()->SetTimeWindowPeriod(0, At(300), At(330));
  WaitIdle();
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(PageStart(), 0);
  EXPECT_TRUE(Prompts.Prompts.empty()) << PromptTexts();
  Window->FullContainer()->Autopage = true;
  // The first three epochs scored by key; the page follows them.
  for (const Qt::Key Stage : {Qt::Key_2, Qt::Key_2, Qt::Key_3}) Key(Stage);
  EXPECT_EQ(ListAnnotations(Scoring()), (std::vector<std::string>{"Sleep stage 2 0+60", "Sleep stage 3 60+30"}));
  Window->Container()->SetTimeWindowPeriod(0, At(0), At(30));
  WaitIdle();
  // Ctrl+Home resumes after them, so the next key scores the fourth epoch.
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(PageStart(), 90);
  Key(Qt::Key_1);
  EXPECT_EQ(ListAnnotations(Scoring()),
            (std::vector<std::string>{"Sleep stage 2 0+60", "Sleep stage 3 60+30", "Sleep stage 1 90+30"}));
  // The menu shows the key that pages to the first page now; Home does it.
  EXPECT_TRUE(First->shortcut().isEmpty());
  EXPECT_EQ(First->text().toStdString(), "&First page\tHome");
  Key(Qt::Key_Home);
  EXPECT_EQ(PageStart(), 0);
  // Outside scoring Ctrl+Home is First page again.
  Window->Action("MenuItem_StopManualAnalysis")->trigger();
  EXPECT_EQ(First->shortcut(), QKeySequence("Ctrl+Home"));
  EXPECT_EQ(First->text().toStdString(), "&First page");
  Window->Container()->SetTimeWindowPeriod(0, At(300), At(330));
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(PageStart(), 0);
}

TEST_F(ScoringScreenTest, ReEnteringScoringFindsItsRowsAgain) {
  OpenNight();
  const auto Rows = [this] {
    std::vector<std::string> Lines;
    const TEDFCalibrationLinksList* Links = Window->Container()->GetCalibrationLinks(0);
    for (int32_t R = 0; Links != nullptr && R < Links->GetCount(); ++R)
      Lines.push_back(Links->GetItem(R)->GetCalibration()->Label());
    return Lines;
  };
  Window->Action("MenuItem_SleepScoring")->trigger();
  ASSERT_EQ(Window->ManualAnalysisMode(), 1) << PromptTexts();
  // The night's window gets the hypnogram and the two event rows; the hypnogram says whose it is.
  const std::vector<std::string> Scoring = Rows();
  ASSERT_EQ(Scoring.size(), 4u);
  EXPECT_EQ(Scoring[1], "Hypnogram (jd)");
  EXPECT_EQ(Scoring[2], "LMs (jd)");
  EXPECT_EQ(Scoring[3], "Resp.Events (jd)");
  for (int Login = 0; Login < 3; ++Login) {
    SCOPED_TRACE(Login);
    Window->Action("MenuItem_StopManualAnalysis")->trigger();
    Window->Action("MenuItem_SleepScoring")->trigger();
    ASSERT_EQ(Window->ManualAnalysisMode(), 1) << PromptTexts();
    EXPECT_EQ(Rows(), Scoring);
    EXPECT_EQ(Window->FullContainer()->ScoringRow()->Row(), Window->Container()->GetCalibrationLinks(0)->GetItem(1));
    // The EEG row keeps one set of bars of the scoring file.
    EXPECT_EQ(Window->Container()->GetCalibrationLinks(0)->GetItem(0)->GetSourceCount(), 2);
  }
  // The saved layout, reopened from File > Reopen, brings its rows back; the login finds them.
  Window->Action("MenuItem_StopManualAnalysis")->trigger();
  const std::string Layout = Tree / "night.xml";
  Window->ChooseFiles = [&](const TFileDialogRequest&, std::vector<std::string>& Chosen) {
    Chosen = {Layout};
    return true;
  };
  Window->Action("MenuItem_SaveCurrentLayout")->trigger();
  ASSERT_FALSE(Window->MRUOpen().Items().empty());
  Window->MRUOpenMRUFileClick(Window->MRUOpen().Items().front());
  ASSERT_EQ(Rows(), Scoring) << PromptTexts();
  Window->Action("MenuItem_SleepScoring")->trigger();
  ASSERT_EQ(Window->ManualAnalysisMode(), 1) << PromptTexts();
  EXPECT_EQ(Rows(), Scoring);

  // Another scorer's rows are that scorer's and keep saying so: the next scorer gets rows of its
  // own.
  Window->Action("MenuItem_StopManualAnalysis")->trigger();
  TManualAnalysisUserList Users;
  Users.SetSettingsStore(&GetSettings());
  Users.Load(slProgram);
  TManualAnalysisUser& Ab = Users.GetUser(Users.Add("ab"));
  Ab.SetPassword(TManualAnalysisUser::PasswordDigest("pw"));
  Ab.SetFileExt("ab");
  ASSERT_TRUE(Users.Save(slProgram));
  Window->ScorerList().Load(slProgram);
  Window->ShowLogin = test::LoginAs("ab");
  Window->Action("MenuItem_SleepScoring")->trigger();
  ASSERT_EQ(Window->ManualAnalysisMode(), 1) << PromptTexts();
  const std::vector<std::string> Both = Rows();
  EXPECT_EQ(Both, (std::vector<std::string>{Scoring[0], "Hypnogram (jd)", "LMs (jd)", "Resp.Events (jd)",
                                            "Hypnogram (ab)", "LMs (ab)", "Resp.Events (ab)"}));
  // Both scorers' event rows keep room for their labels, which the label column shows.
  Window->Container()->GetCalibrationPanel(0)->Repaint();
  for (const int32_t R : {2, 3, 5, 6}) {
    SCOPED_TRACE(Both[static_cast<size_t>(R)]);
    const TRect Label = Window->Container()->GetCalibrationLinks(0)->GetItem(R)->GetCalibration()->LabelRect();
    EXPECT_GT(Label.Right, Label.Left);
    EXPECT_GT(Label.Bottom, Label.Top);
  }
  EXPECT_EQ(Window->FullContainer()->ScoringRow()->Row(), Window->Container()->GetCalibrationLinks(0)->GetItem(4));
}

// A scoring row the user moved to another window stays there: the next login finds it and the
// scorer's other rows where they are, and adds none.
TEST_F(ScoringScreenTest, AScoringRowMovedToAnotherWindowIsFoundThere) {
  OpenNight();
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *Window->FullContainer();
  const auto Labels = [&C] {
    std::vector<std::string> Lines;
    for (int32_t W = 0; W < C.GetTimeWindowCount(); ++W)
      for (int32_t R = 0; R < C.GetCalibrationLinks(W)->GetCount(); ++R)
        Lines.push_back(std::to_string(W) + " " + C.GetCalibrationLinks(W)->GetItem(R)->GetCalibration()->Label());
    return Lines;
  };
  Score();
  Window->Action("MenuItem_StopManualAnalysis")->trigger();
  ASSERT_EQ(Labels(), (std::vector<std::string>{"0 EEG", "0 Hypnogram (jd)", "0 LMs (jd)", "0 Resp.Events (jd)"}));
  // The limb-movement row moved into a window of its own, which then holds annotations only.
  ASSERT_TRUE(C.IsValidWindow(C.NewTimeWindow(true)));
  int32_t Row = -1;
  C.MoveSignalRowTo(0, 2, false, Row, 1);
  C.SetActiveTimeWindow(0);
  const std::vector<std::string> Moved{"0 EEG", "0 Hypnogram (jd)", "0 Resp.Events (jd)", "1 LMs (jd)"};
  ASSERT_EQ(Labels(), Moved);
  Score();
  EXPECT_EQ(Labels(), Moved);
  EXPECT_EQ(C.ScoringRow()->Row(), C.GetCalibrationLinks(0)->GetItem(1));
}

TEST_F(ScoringScreenTest, EventsMarkedOnThePageShowThereAndAreSelectedDeletedAndTheirMarginsDragged) {
  OpenNight();
  // A second window of the night's own annotations takes the scoring rows: the page keeps only
  // its EEG row.
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *Window->FullContainer();
  const int32_t Night = C.NewTimeWindow(true);
  C.AddSignal(Night, "0:(+1)", -1, 0);
  C.SetTimeWindowPeriod(Night, At(0), At(1200));
  C.SetActiveTimeWindow(0);
  ShowActive();
  Window->Action("MenuItem_SleepScoring")->trigger();
  ASSERT_EQ(Window->ManualAnalysisMode(), 1) << PromptTexts();
  ASSERT_EQ(C.GetCalibrationLinks(0)->GetCount(), 1);
  C.Autopage = false;
  WaitIdle();
  TEDFPlusAnnotation* Event = MarkOverEEG(100, 300, "Hypopnea");
  ASSERT_NE(Event, nullptr);
  EXPECT_EQ(Event->Text(), "Hypopnea@@EEG");
  // The page shows it as a bar of the scoring file over the EEG row.
  TRect Bar;
  ASSERT_TRUE(DrawnBar(Event, Bar));
  const TRect Row = C.GetCalibrationPanel(0)->GetCalibration(0)->RowRect();
  EXPECT_GE(Bar.Top, Row.Top);
  EXPECT_LE(Bar.Bottom, Row.Bottom);
  TRect Area;
  Page().GetDataAreaRect(Area);
  EXPECT_NEAR(Bar.Left, Area.Left + 100, 1);
  EXPECT_NEAR(Bar.Right, Area.Left + 300, 1);

  // A click on the bar selects it; its margins are areas of their own, the side-panel borders
  // keep Shift.
  const int32_t Y = (Bar.Top + Bar.Bottom) / 2;
  Click((Bar.Left + Bar.Right) / 2, Y);
  ASSERT_NE(C.SelectedAnnotation(), nullptr);
  EXPECT_EQ(C.SelectedAnnotation()->Annotation, Event);
  EXPECT_EQ(Page().GetAreaAt(Bar.Left + 1, Y), acItemLeftMargin);
  EXPECT_EQ(Page().GetAreaAt(Bar.Right + 1, Y), acItemRightMargin);
  EXPECT_EQ(Page().GetAreaAt((Bar.Left + Bar.Right) / 2, Y), acSignalArea);
  Qt::KeyboardModifiers Keys = Qt::ShiftModifier;
  SetModifierKeysProvider([&Keys] { return Keys; });
  EXPECT_EQ(Page().GetAreaAt(Bar.Right + 1, Y), acSignalArea);
  const int32_t Border = (Page().LeftHandleRect().Left + Page().LeftHandleRect().Right) / 2;
  EXPECT_EQ(Page().GetAreaAt(Border, Y), acLeftSidePanelBorder);
  Keys = Qt::NoModifier;

  // The right margin dragged 40 pixels on: one step, the onset kept.
  const long double Onset = Event->Onset(), Duration = Event->Duration();
  const long double PerPixel = static_cast<long double>(Page().GetDuration()) / (Area.Right - Area.Left);
  const auto LastStep = [&C] {
    const TCustomUndoRedoList& History = C.UndoRedoList();
    return History.UndoCount() > 0 ? History.GetItem(History.UndoCount() - 1).Text : std::string();
  };
  Drag(Bar.Right + 1, Bar.Right + 41, Y);
  EXPECT_EQ(Event->Onset(), Onset);
  EXPECT_NEAR(static_cast<double>(Event->Duration()), static_cast<double>(Duration + 40 * PerPixel),
              static_cast<double>(2 * PerPixel));
  EXPECT_EQ(LastStep(), "Moving right margin");
  const long double Longer = Event->Duration();
  // The left margin dragged 30 pixels back: the end stays where it is.
  ASSERT_NE(C.SelectedAnnotation(), nullptr);
  ASSERT_TRUE(DrawnBar(Event, Bar));
  Drag(Bar.Left + 1, Bar.Left - 29, Y);
  EXPECT_NEAR(static_cast<double>(Event->Onset()), static_cast<double>(Onset - 30 * PerPixel),
              static_cast<double>(2 * PerPixel));
  EXPECT_NEAR(static_cast<double>(Event->Onset() + Event->Duration()), static_cast<double>(Onset + Longer), 1e-6);
  EXPECT_EQ(LastStep(), "Moving left margin");
  const long double MovedOnset = Event->Onset(), MovedDuration = Event->Duration();

  // Undo puts each margin back in turn, redo moves them again.
  const auto Margins = [Event] {
    return std::pair<double, double>(static_cast<double>(Event->Onset()), static_cast<double>(Event->Duration()));
  };
  using TMargins = std::pair<double, double>;
  ClickTool("BtnUndo");
  EXPECT_EQ(Margins(), TMargins(Onset, Longer));
  ClickTool("BtnUndo");
  EXPECT_EQ(Margins(), TMargins(Onset, Duration));
  ClickTool("BtnRedo");
  ClickTool("BtnRedo");
  EXPECT_EQ(Margins(), TMargins(MovedOnset, MovedDuration));

  // A sleep stage keeps its epochs: selected where it is drawn as a bar, its margins are not
  // offered.
  Key(Qt::Key_2);
  TEDFSourceDataToScreenSignalLink* Stages = C.AddSignal(0, std::to_string(C.ScoringFileIndex) + ":(+0)", -1, 0);
  ASSERT_NE(Stages, nullptr);
  Stages->GetCombiSignal()->SetFilterText("Sleep stage");
  Stages->SetNeedsReload(true);
  C.RefreshScoringAnnotations();
  WaitIdle();
  const TEDFPlusAnnotation* Stage = nullptr;
  for (int32_t I = 0; I < Scoring().Count(); ++I)
    if (Scoring().Items(I)->Text() == "Sleep stage 2") Stage = Scoring().Items(I);
  ASSERT_NE(Stage, nullptr);
  TRect StageBar;
  ASSERT_TRUE(DrawnBar(Stage, StageBar));
  const int32_t StageY = (StageBar.Top + StageBar.Bottom) / 2;
  Click((StageBar.Left + StageBar.Right) / 2, StageY);
  ASSERT_NE(C.SelectedAnnotation(), nullptr);
  EXPECT_EQ(C.SelectedAnnotation()->Annotation, Stage);
  EXPECT_NE(Page().GetAreaAt(StageBar.Right + 1, StageY), acItemRightMargin);
  // The event selected again; Delete removes it, the stage stays.
  ASSERT_TRUE(DrawnBar(Event, Bar));
  Click((Bar.Left + Bar.Right) / 2, (Bar.Top + Bar.Bottom) / 2);
  ASSERT_NE(C.SelectedAnnotation(), nullptr);
  Key(Qt::Key_Delete);
  EXPECT_EQ(ListAnnotations(Scoring()), (std::vector<std::string>{"Sleep stage 2 0+30"}));
}

// A mark dragged on the page from its left edge to its right edge (the pointer on the page's first and last
// columns) and given a palette text spans the page exactly, with side panels and without.
TEST_F(ScoringScreenTest, AMarkDraggedFromEdgeToEdgeOfThePageSpansThePage) {
  ASSERT_NO_FATAL_FAILURE(ScoreThroughTheMenu());
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *Window->FullContainer();
  struct TCase {
    double SidePanels;
    const char* Text;
    long double Start;
  };
  for (const TCase& Case : {TCase{10, "Lights off", 60}, TCase{0, "Lights on", 600}}) {
    SCOPED_TRACE(Case.Text);
    Page().SetSidePanelWidthLeft(Case.SidePanels);
    Page().SetSidePanelWidthRight(Case.SidePanels);
    C.SetTimeWindowPeriod(0, At(Case.Start), At(Case.Start + 30));
    WaitIdle();
    const int32_t Marks = Scoring().Count();
    TRect Area;
    Page().GetDataAreaRect(Area);
    ASSERT_EQ(Area.Left > 0, Case.SidePanels > 0);
    const TRect Row = C.GetCalibrationPanel(0)->GetCalibration(0)->RowRect();
    Drag(Area.Left, Area.Right, (Row.Top + Row.Bottom) / 2);
    ASSERT_EQ(Page().Selections().Count(), 1);
    TUserAnnotationListItem Item;
    Item.Text = Case.Text;
    Window->ApplyUserAnnotation(&Item);
    WaitIdle();
    ASSERT_EQ(Scoring().Count(), Marks + 1);
    const TEDFPlusAnnotation* Mark = nullptr;
    for (int32_t I = 0; I < Scoring().Count(); ++I)
      if (StripAnnotationTag(Scoring().Items(I)->Text()) == Case.Text) Mark = Scoring().Items(I);
    ASSERT_NE(Mark, nullptr);
    EXPECT_EQ(Mark->Onset(), Case.Start);
    EXPECT_EQ(Mark->Onset() + Mark->Duration(), Case.Start + 30);
  }
}

// An event marked over the EEG and renamed " Sleep stage 2" with "Edit text...": the file would hold a stage of a few
// seconds, so the box says why and nothing changes. An event renamed with blanks about its text holds it as the file
// will: what Stop saves reads back as the list held it, and the next login takes the file without a word.
TEST_F(ScoringScreenTest, ATypedTextMeansInMemoryWhatItWillMeanInTheFile) {
  ASSERT_NO_FATAL_FAILURE(ScoreThroughTheMenu());
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *Window->FullContainer();
  Key(Qt::Key_2);
  TEDFPlusAnnotation* Event = MarkOverEEG(100, 300, "Hypopnea");
  ASSERT_NE(Event, nullptr);
  const auto EditText = [&](const std::string& Typed) {
    TRect Bar;
    ASSERT_TRUE(DrawnBar(Event, Bar));
    Click((Bar.Left + Bar.Right) / 2, (Bar.Top + Bar.Bottom) / 2);
    ASSERT_NE(C.SelectedAnnotation(), nullptr);
    ASSERT_EQ(C.SelectedAnnotation()->Annotation, Event);
    Prompts.InputAnswers = {{true, Typed}};
    C.EditSelectedAnnotationText();
    WaitIdle();
  };
  const std::vector<std::string> Before = ListAnnotations(Scoring());
  Prompts.Answers = {mrOk};
  EditText(" Sleep stage 2");
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, SleepStageEditRefusalCaption);
  EXPECT_EQ(ListAnnotations(Scoring()), Before);
  EditText("  Central apnea");
  EXPECT_EQ(Event->Text(), "Central apnea@@EEG");
  const std::vector<std::string> Scored = ListAnnotations(Scoring());
  Window->Action("MenuItem_StopManualAnalysis")->trigger();
  EXPECT_EQ(FileAnnotations(ScoringPath()), Scored);
  Prompts.Prompts.clear();
  Score();
  EXPECT_TRUE(Prompts.Prompts.empty()) << PromptTexts();
}

// A stage item applied to a stretch dragged in the left side panel of the first page, wholly before the recording's
// first sample, is refused with the box of a selection outside the recording and scores nothing, whatever duration
// the item gives; over the page the same item scores the one epoch the stretch lies in, its duration reaching into
// no other.
TEST_F(ScoringScreenTest, AStageOverAStretchBeforeTheFirstSampleIsRefused) {
  ASSERT_NO_FATAL_FAILURE(ScoreThroughTheMenu(0.6));
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *Window->FullContainer();
  Key(Qt::Key_Home);
  TRect Area, Signal;
  Page().GetDataAreaRect(Area);
  Page().GetSignalAreaRect(Signal);
  ASSERT_GT(Area.Left - Signal.Left, 10);
  const TRect Row = C.GetCalibrationPanel(0)->GetCalibration(0)->RowRect();
  const int32_t Y = (Row.Top + Row.Bottom) / 2;
  const TEDFplusTimeBase Base = TEDFplusTimeBase::OfFile(*Window->ScoringFile());
  struct TCase {
    const char* Name;
    double Duration, DurationMin;
  };
  const TCase Cases[] = {{"an item of 30 s", 30, -1}, {"an item of at least 10 s", -1, 10}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Drag(Signal.Left + 2, Area.Left - 3, Y);
    ASSERT_EQ(Page().Selections().Count(), 1);
    ASSERT_LT(Base.Onset(Page().PixelToTime(Page().Selections().GetItem(0)->Right, false)), 0.6L);
    TUserAnnotationListItem Item;
    Item.Text = "Sleep stage 2";
    Item.Duration = Case.Duration;
    Item.DurationMin = Case.DurationMin;
    Prompts.Prompts.clear();
    Prompts.Answers = {mrOk};
    Window->ApplyUserAnnotation(&Item);
    WaitIdle();
    ASSERT_EQ(Prompts.Prompts.size(), 1u);
    EXPECT_EQ(Prompts.Prompts[0].Caption, SleepStageEditRefusalCaption);
    EXPECT_EQ(Prompts.Prompts[0].Text,
              "The sleep stages were left as they were: no sleep stage is scored outside the recording.\r\n\r\n"
              "The selection lies outside the recording: none of its epochs holds a sample.");
    EXPECT_EQ(Scoring().Count(), 0);
  }
  Drag(Area.Left + 100, Area.Left + 200, Y);
  TUserAnnotationListItem Item;
  Item.Text = "Sleep stage 2";
  Item.Duration = 30;
  Prompts.Prompts.clear();
  Window->ApplyUserAnnotation(&Item);
  WaitIdle();
  EXPECT_TRUE(Prompts.Prompts.empty()) << PromptTexts();
  EXPECT_EQ(ListAnnotations(Scoring()), (std::vector<std::string>{"Sleep stage 2 0.6+30"}));
}

TEST_F(ScoringScreenTest, TheFirstLoginHasTheOneScorerChosenAndEnterLogsIn) {
  OpenNight();
  ShowActive();
  // The login as the window runs it, typed into by the keyboard.
  Window->ShowLogin = [this](TFrmEnterScorerUsername& Login) {
    Login.ExecDialog = Window->ExecDialog;
    return Login.ShowModal();
  };
  std::string Chosen;
  bool PasswordFocused = false;
  OnDialog = [&](QDialog& D) {
    auto& Login = dynamic_cast<TFrmEnterScorerUsername&>(D);
    Login.show();
    Login.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Login));
    for (int I = 0;
         I < 100 && (QApplication::focusWidget() == nullptr || QApplication::focusWidget()->window() != &Login); ++I)
      QTest::qWait(10);
    Chosen = Login.CBUserName->currentText().toStdString();
    PasswordFocused = QApplication::focusWidget() == Login.EdtPassword;
    QTest::keyClicks(QApplication::focusWidget(), "pw");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    return Login.result();
  };
  Window->Action("MenuItem_SleepScoring")->trigger();
  EXPECT_EQ(Chosen, "jd");
  EXPECT_TRUE(PasswordFocused);
  ASSERT_EQ(Window->ManualAnalysisMode(), 1) << PromptTexts();

  // With two scorers the one who scored last is chosen.
  Window->Action("MenuItem_StopManualAnalysis")->trigger();
  TManualAnalysisUserList Users;
  Users.SetSettingsStore(&GetSettings());
  Users.Load(slProgram);
  Users.GetUser(Users.Add("ab")).SetPassword(TManualAnalysisUser::PasswordDigest("other"));
  ASSERT_TRUE(Users.Save(slProgram));
  Window->ScorerList().Load(slProgram);
  Chosen.clear();
  PasswordFocused = false;
  Window->Action("MenuItem_SleepScoring")->trigger();
  EXPECT_EQ(Chosen, "jd");
  EXPECT_TRUE(PasswordFocused);
  EXPECT_EQ(Window->ManualAnalysisMode(), 1) << PromptTexts();
}

TEST_F(ScoringScreenTest, ToolWindowsStayAboveTheMainWindowAndNeverAboveItsModalDialogs) {
  OpenNight();
  ShowActive();
  Window->Action("MenuItem_SleepScoring")->trigger();
  ASSERT_EQ(Window->ManualAnalysisMode(), 1) << PromptTexts();
  ASSERT_EQ(ToolWindows().size(), 3u);
  // Tools > Options, modal over the main window: every tool window belongs to the main window
  // (window managers keep it above that window) and none asks to stay above all windows, which
  // would put it over the dialog.
  std::vector<std::string> Seen;
  OnDialog = [&](QDialog& D) {
    Seen.push_back(D.objectName().toStdString());
    D.show();
    for (QWidget* Tool : ToolWindows()) {
      SCOPED_TRACE(Tool->objectName().toStdString());
      EXPECT_TRUE(Tool->isWindow());
      EXPECT_EQ(Tool->windowType(), Qt::Tool);
      EXPECT_FALSE(Tool->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
      EXPECT_EQ(Tool->parentWidget(), Window.get());
      if (Tool->windowHandle() != nullptr) {
        EXPECT_EQ(Tool->windowHandle()->transientParent(), Window->windowHandle());
      }
    }
    EXPECT_EQ(D.parentWidget(), Window.get());
    D.hide();
    return int(QDialog::Rejected);
  };
  Window->Action("MenuItem_Options")->trigger();
  EXPECT_EQ(Seen, std::vector<std::string>{"FrmOptions"});
}

}  // namespace
}  // namespace quorvel::fullversiontest
