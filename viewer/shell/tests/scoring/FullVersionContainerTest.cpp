// The full program's screen over a recording and its scoring file, offscreen: selecting a
// scoring annotation with the mouse (3 pixels around its bar), deleting and renaming it, the
// selection dropped when its annotation may be gone, keys while busy or locked, the popup
// entries, margin and selection drags, epochs, stages and the lights period.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "edf-builder/EdfBuilder.h"
#include "foundation/Colors.h"
#include "foundation/Exceptions.h"
#include "foundation/Prompter.h"
#include "foundation/UndoRedo.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/display/controls/MenuItemTags.h"
#include "viewer/display/panels/PanelAreas.h"
#include "viewer/display/panels/PanelInput.h"
#include "viewer/display/rows/LoadPump.h"
#include "viewer/display/signals/CustomBufferedAnnotationSignal.h"
#include "viewer/shell/scoring/QVEDFPanelXMLLayoutContainerGUI_FullVersion.h"

namespace quorvel {
namespace {

namespace tb = quorvel::testsupport;

// The screen, counting the drag phases it hands to the pages.
class TTestScreen : public TQVEDFPanelXMLLayoutContainerGUI_FullVersion {
 public:
  void DispatchDragEvent(TQVCustomPanel* Panel, TPanelDragInfo& DragInfo, int32_t Data, uint8_t Kind,
                         uint16_t Phase) override {
    Dispatched.push_back({Phase, Data});
    TQVEDFPanelXMLLayoutContainerGUI_FullVersion::DispatchDragEvent(Panel, DragInfo, Data, Kind, Phase);
  }
  std::vector<std::pair<uint16_t, int32_t>> Dispatched;
};

// 20 minutes from 22:00: a recording with "EEG" and an annotation (signal 1), and its scoring
// file, annotations only, in records of 30 s.
struct TScoringScreen {
  explicit TScoringScreen(bool Lights = false) {
    static int Counter = 0;
    Folder = std::filesystem::temp_directory_path() /
             ("quorvel-scoring-" + std::to_string(::getpid()) + "-" + std::to_string(++Counter));
    std::filesystem::create_directories(Folder);
    tb::EdfBuilder Recording;
    Recording.Format(tb::EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 1, 1, 22).RecordDuration(1);
    Recording.Records(1200);
    Recording.AddSignal(tb::EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(8).Values(
        [](double T) { return 50 * std::sin(T); }));
    Recording.AddAnnotationSignal();
    Recording.Annotate(40, "Arousal", 5);
    Recording.WriteTo((Folder / "psg.edf").string());
    tb::EdfBuilder Scoring;
    Scoring.Format(tb::EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 1, 1, 22).RecordDuration(30);
    Scoring.Records(40);
    Scoring.AddAnnotationSignal();
    Scoring.Annotate(0, "Sleep stage W", 60).Annotate(60, "Sleep stage 2", 60).Annotate(150, "Apnea@@EEG", 10);
    Scoring.Annotate(200, "Hypopnea", 20).Annotate(630, "Sleep stage 2", 30);
    if (Lights) Scoring.Annotate(10, "Lights off", 0).Annotate(1100, "Lights on", 0);
    Scoring.WriteTo((Folder / "psg_jd.edf").string());

    Host->resize(1000, 600);
    C->SetParent(Host.get());
    C->setGeometry(0, 0, 1000, 600);
    C->SetFilesList(&Files);
    Host->show();
    QApplication::processEvents();
    Files.Add((Folder / "psg.edf").string(), false, true, false);
    Files.Add((Folder / "psg_jd.edf").string(), false, true, false);
    C->ScoringFileIndex = 1;
    C->SetEpochDuration(30);
    Eeg = C->AddSignal(0, "0:(+0)", -1, 0);
    Recorded = C->AddSignal(0, "0:(+1)", -1, 0);
    Scored = C->AddSignal(0, "1:(+0)", -1, 0);
    C->SetActiveTimeWindow(0);
    Show(0, 300);
  }
  ~TScoringScreen() {
    Host.reset();
    Files.Clear();
    std::error_code Error;
    std::filesystem::remove_all(Folder, Error);
  }
  TScoringScreen(const TScoringScreen&) = delete;
  TScoringScreen& operator=(const TScoringScreen&) = delete;
  TTestScreen* operator->() const { return C; }

  IHPDateTime At(long double Seconds) const { return CopyHPDateTimePlusSeconds(Files.GetStartTime(), Seconds); }
  void Show(long double From, long double To) {
    C->SetTimeWindowPeriod(0, At(From), At(To));
    Page().SetReloadRequired(true);
    Page().Repaint();
  }
  TQVCustomFilePanel& Page() const { return *C->GetFilePanel(0); }
  TCustomEDFplusAnnotationList& Scoring() const {
    return dynamic_cast<TCustomEDFPlusFile*>(Files.Files(1))->Annotations();
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> Result;
    for (int32_t I = 0; I < Scoring().Count(); ++I) Result.push_back(Scoring().Items(I)->Text());
    return Result;
  }
  // The rectangle of the drawn bar of Text in Source.
  TRect Bar(TEDFSourceDataToScreenSignalLink* Source, const std::string& Text) const {
    auto& Signal = *dynamic_cast<TCustomBufferedAnnotationSignal*>(Source->GetPanelSignal());
    for (int32_t I = 0; I < Signal.Count(); ++I) {
      const auto* A = static_cast<const TEDFPlusAnnotation*>(Signal.Items(I).Obj);
      if (!Signal.Items(I).Used || A == nullptr || A->Text() != Text) continue;
      TRect R;
      Signal.GetItemRect(I, R);
      return R;
    }
    ADD_FAILURE() << "no bar " << Text;
    return {};
  }
  void Press(int32_t X, int32_t Y, TMouseButton Button = TMouseButton::mbRight) const {
    C->PanelMouseDown(&Page(), Button, 0, acSignalArea, X, Y);
  }
  void Select(const std::string& Text) const {
    const TRect R = Bar(Scored, Text);
    Press((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    ASSERT_NE(C->SelectedAnnotation(), nullptr);
    ASSERT_EQ(C->SelectedAnnotation()->Annotation->Text(), Text);
  }
  uint16_t Key(uint16_t Key, TShiftState Shift = 0) const {
    C->DoKeyDown(Key, Shift);
    return Key;
  }
  std::vector<std::string> Steps() const {
    std::vector<std::string> Names;
    for (int32_t I = 0; I < C->UndoRedoList().Count(); ++I) Names.push_back(C->UndoRedoList().GetItem(I).Text);
    return Names;
  }
  // A drag of Area on the page from (X1, Y) to (X2, Y), its end one pixel right of the hot spot.
  void Drag(TPanelArea Area, int32_t X1, int32_t X2, int32_t Y) const {
    TPanelDragInfo& Info = Page().DragInfo();
    Info.Reset();
    Info.Area = Area;
    Info.StartPoint = Info.CurrentPoint = {X1, Y};
    bool Handled = false;
    C->HandlePanelDrag(&Page(), dpStart, Handled, Info);
    Info.CurrentPoint = {X2 + 1, Y + 1};
    Handled = false;
    C->HandlePanelDrag(&Page(), dpEnd, Handled, Info);
    Info.Reset();
  }

  TScopedLoadHooks Hooks{[] {},
                         [] {
                           static uint32_t Now = 1000;
                           return Now += 5;
                         }};
  std::filesystem::path Folder;
  TEDFFilesList Files;
  std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
  TTestScreen* C = new TTestScreen;
  TEDFSourceDataToScreenSignalLink* Eeg = nullptr;
  TEDFSourceDataToScreenSignalLink* Recorded = nullptr;
  TEDFSourceDataToScreenSignalLink* Scored = nullptr;
};

TEST(FullVersionContainerTest, APressSelectsAScoringAnnotationWithinThreePixels) {
  TScoringScreen S;
  ASSERT_NE(S.Scored, nullptr);
  const TRect R = S.Bar(S.Scored, "Apnea@@EEG");
  const int32_t MidY = (R.Top + R.Bottom) / 2, MidX = (R.Left + R.Right) / 2;
  S.Select("Apnea@@EEG");
  TSelectedAnnotation& Selected = *S->SelectedAnnotation();
  const struct {
    int32_t X, Y;
    bool Hit;
  } Points[] = {{R.Left - 3, MidY, true},   {R.Left - 4, MidY, false},   {R.Right + 3, MidY, true},
                {R.Right + 4, MidY, false}, {MidX, R.Top - 3, true},     {MidX, R.Top - 4, false},
                {MidX, R.Bottom + 3, true}, {MidX, R.Bottom + 4, false}, {R.Right + 3, R.Bottom + 3, true}};
  for (const auto& P : Points) EXPECT_EQ(Selected.HitTest(P.X, P.Y), P.Hit) << P.X << "," << P.Y;

  // A press on the recording's own annotation selects nothing and clears the selection.
  const TRect Other = S.Bar(S.Recorded, "Arousal");
  S.Press((Other.Left + Other.Right) / 2, (Other.Top + Other.Bottom) / 2);
  EXPECT_EQ(S->SelectedAnnotation(), nullptr);
  // Nor does a press on nothing.
  S.Select("Apnea@@EEG");
  S.Press(R.Right + 200, MidY);
  EXPECT_EQ(S->SelectedAnnotation(), nullptr);
}

TEST(FullVersionContainerTest, DeleteAndRenameTheSelectedAnnotation) {
  TScoringScreen S;
  TScriptedPrompter Prompter;
  const TScopedPrompter Installed(Prompter);
  S.Select("Apnea@@EEG");
  Prompter.InputAnswers = {{true, "Obstructive apnea "}, {true, "   "}};
  S->EditSelectedAnnotationText();
  S->EditSelectedAnnotationText();
  ASSERT_EQ(Prompter.InputPrompts.size(), 2U);
  EXPECT_EQ(Prompter.InputPrompts[0].Caption, "Enter new annotation text");
  EXPECT_EQ(Prompter.InputPrompts[0].Text, "Annotation");
  EXPECT_EQ(S.Texts()[2], "Obstructive apnea @@EEG");

  // Delete (no modifier) removes it and is consumed; again it goes on to the screen's keys.
  S.Select("Hypopnea");
  EXPECT_EQ(S.Key(VK_DELETE, ssShift), VK_DELETE);
  EXPECT_EQ(S.Scoring().Count(), 5);
  EXPECT_EQ(S.Key(VK_DELETE), 0);
  EXPECT_EQ(S.Scoring().Count(), 4);
  EXPECT_EQ(S->SelectedAnnotation(), nullptr);
  EXPECT_EQ(S.Key(VK_DELETE), VK_DELETE);
}

// "Edit text..." that would make an event a stage, or a stage something else, passes the gate of stage edits: an
// event of 10 s is no stage of the 30-s epochs, so the box says why and nothing changes; a stage renamed to another
// stage goes through. A typed text is judged and held as the file will hold it, blanks at its ends gone: " Sleep
// stage R" is the stage the file would read. No route around the gate is left: the scoring file's list refuses a
// stage changed elsewhere.
TEST(FullVersionContainerTest, TextEditsThatTouchStagesPassTheGate) {
  TScoringScreen S;
  TScriptedPrompter Prompter;
  const TScopedPrompter Installed(Prompter);
  const std::vector<std::string> Before = S.Texts();
  for (const char* Typed : {"Sleep stage R", " Sleep stage R", "\tSLEEP STAGE R"}) {
    SCOPED_TRACE(Typed);
    S.Select("Apnea@@EEG");
    Prompter.Prompts.clear();
    Prompter.InputAnswers = {{true, Typed}};
    Prompter.Answers = {mrOk};
    S->EditSelectedAnnotationText();
    ASSERT_EQ(Prompter.Prompts.size(), 1U);
    EXPECT_EQ(Prompter.Prompts[0].Caption, "Sleep stages not changed");
    EXPECT_EQ(Prompter.Prompts[0].Text,
              "The sleep stages were left as they were: after this change they could not be read again.\r\n\r\n"
              "Sleep score durations fit no epoch of 20 or 30 seconds: the sleep stage at 00:02:30 into the recording "
              "in " +
                  (S.Folder / "psg_jd.edf").string() + " lasts 10 s.");
    EXPECT_EQ(S.Texts(), Before);
  }

  S.Select("Sleep stage 2");
  Prompter.InputAnswers = {{true, " Sleep stage 3 "}};
  S->EditSelectedAnnotationText();
  S.Select("Hypopnea");
  Prompter.InputAnswers = {{true, "\tCentral apnea"}};
  S->EditSelectedAnnotationText();
  EXPECT_EQ(Prompter.Prompts.size(), 1U);
  EXPECT_EQ(S.Texts(), (std::vector<std::string>{"Sleep stage W", "Sleep stage 3", "Apnea@@EEG", "Central apnea",
                                                 "Sleep stage 2"}));

  TCustomEDFplusAnnotationList& List = S->GetScoringFile()->Annotations();
  EXPECT_THROW(List.Items(0)->SetText("Arousal"), EProgram);
  EXPECT_THROW(List.Add("Sleep stage R", 0, 30, 900), EProgram);
  EXPECT_EQ(S.Texts()[0], "Sleep stage W");
}

TEST(FullVersionContainerTest, SelectionIsDroppedWhenItsAnnotationMayBeGone) {
  TScriptedPrompter Prompter;  // an unexpected question fails the test
  const TScopedPrompter Installed(Prompter);
  const struct {
    const char* Name;
    const char* Selected;
    std::function<void(TScoringScreen&)> Change;
  } Cases[] = {
      {"removed from the list", "Apnea@@EEG", [](TScoringScreen& S) { S.Scoring().Delete(2); }},
      {"erased by a drag", "Apnea@@EEG",
       [](TScoringScreen& S) {
         S->FindScoringRow();
         const TRect R = S.Bar(S.Scored, "Apnea@@EEG");
         S.Drag(acSignalArea, R.Right + 5, R.Left - 5, (R.Top + R.Bottom) / 2);
       }},
      {"stage written over it", "Sleep stage 2", [](TScoringScreen& S) { S->AssignSleepStage('1'); }},
      {"files list changed", "Apnea@@EEG", [](TScoringScreen& S) { S->FilesListChanged(&S.Files, 4); }},
      {"row removed", "Apnea@@EEG", [](TScoringScreen& S) { S->RemovePane(0, 2); }},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TScoringScreen S;
    S.Select(Case.Selected);
    const int32_t Before = S.Scoring().Count();
    Case.Change(S);
    const int32_t Count = S.Scoring().Count();
    EXPECT_LE(Count, Before);
    EXPECT_EQ(S->SelectedAnnotation(), nullptr);
    EXPECT_EQ(S.Key(VK_DELETE), VK_DELETE);
    S->EditSelectedAnnotationText();
    S->DoCommand(cmDeleteSelectedAnnotation, *S->NewUserEventInfo(0, 0, acSignalArea, &S.Page()));
    EXPECT_EQ(S.Scoring().Count(), Count);
  }
  EXPECT_TRUE(Prompter.InputPrompts.empty());
}

TEST(FullVersionContainerTest, KeysWhileBusyOrLockedAndCtrlHome) {
  TScoringScreen S;
  S.Select("Hypopnea");
  S->SetInteractionLocked(true);
  S.Key(VK_DELETE);
  S->SetInteractionLocked(false);
  S.Page().BeginBusy();
  EXPECT_EQ(S.Key(VK_DELETE), VK_DELETE);
  S.Page().EndBusy();
  EXPECT_EQ(S.Scoring().Count(), 5);

  // Ctrl+Home only in analysis mode: to the end of the stages scored from the start.
  S.Key(VK_HOME, ssCtrl);
  EXPECT_EQ(S.Page().PageStart()->SecondsSince(S.At(0)), 0);
  S->SetAnalysisMode(1);
  EXPECT_EQ(S.Key(VK_HOME, ssCtrl), 0);
  EXPECT_EQ(S.Page().PageStart()->SecondsSince(S.At(0)), 120);
  EXPECT_NEAR(S.Page().GetDuration(), 300, 1e-6);
}

// The top-level captions of a menu with their command ids.
std::vector<std::string> Entries(const QMenu& Menu) {
  std::vector<std::string> Result;
  for (const QAction* Item : Menu.actions()) {
    Result.push_back(Item->isSeparator()
                         ? "-"
                         : Item->text().section('\t', 0, 0).toStdString() + " " + std::to_string(MenuItemTag(Item)));
  }
  return Result;
}

TEST(FullVersionContainerTest, PopupEntriesAndTheirMarkedIds) {
  TScoringScreen S;
  S->SetAnalysisMode(1);
  S->AnnotationTextMRU.Add("Central apnea");
  S.Select("Apnea@@EEG");
  const TRect R = S.Bar(S.Scored, "Apnea@@EEG");
  const QPoint On = S.Page().mapToGlobal(QPoint(R.Right + 2, R.Top));
  std::unique_ptr<QMenu> Menu =
      S->BuildPopupMenu(&S.Page(), acSignalArea, *S->NewUserEventInfo(On.x(), On.y(), acSignalArea, &S.Page()));
  ASSERT_NE(Menu, nullptr);
  // No lights in the scoring file, and a window of 0 .. 300 s lies on epochs already.
  EXPECT_EQ(Entries(*Menu), (std::vector<std::string>{"Delete -40000", "Edit text... -40001", "-", "Central apnea 0",
                                                      "Lights Off/On period -1", "Align to epoch(s) -1"}));
  S->ReleasePopupMenu(Menu);
  EXPECT_EQ(S->AnnotationTextMRU.ParentMenuItem(), nullptr);

  // Away from the bar: the page's own menu with both items before "User Defined...".
  S.Show(47.2L, 82.2L);
  const QPoint Off = S.Page().mapToGlobal(QPoint(900, R.Top));
  Menu = S->BuildPopupMenu(&S.Page(), acSignalArea, *S->NewUserEventInfo(Off.x(), Off.y(), acSignalArea, &S.Page()));
  const std::vector<std::string> Page = Entries(*Menu);
  ASSERT_GE(Page.size(), 5U);
  EXPECT_EQ(std::vector<std::string>(Page.begin() + 2, Page.begin() + 5),
            (std::vector<std::string>{"Lights Off/On period -1", "Align to epoch(s) -40003", "User Defined... -1000"}));
  Menu = S->BuildPopupMenu(&S.Page(), acEndTimeText, *S->NewUserEventInfo(0, 0, acEndTimeText, &S.Page()));
  const std::vector<std::string> End = Entries(*Menu);
  const auto Whole = std::find(End.begin(), End.end(), "Whole recording -1100");
  ASSERT_NE(Whole, End.end());
  ASSERT_GE(Whole - End.begin(), 2);
  EXPECT_EQ(*(Whole - 2), "Lights Off/On period -1");
  EXPECT_EQ(*(Whole - 1), "Align to epoch(s) -40003");

  // The epoch command aligns the window in one step; marked ids run nothing.
  S->UndoRedoList().Clear();
  S->DoCommand(-1, *S->NewUserEventInfo(0, 0, acSignalArea, &S.Page()));
  EXPECT_TRUE(S.Steps().empty());
  S->DoCommand(cmAlignToEpoch, *S->NewUserEventInfo(0, 0, acSignalArea, &S.Page()));
  EXPECT_EQ(S.Steps(), std::vector<std::string>{"Align to epoch(s)"});
  EXPECT_EQ(S.Page().PageStart()->SecondsSince(S.At(0)), 30);
  EXPECT_EQ(S.Page().PageEnd()->SecondsSince(S.At(0)), 90);
  EXPECT_TRUE(S->IsWindowEpochAligned(&S.Page()));
  S->DoCommand(cmAlignToEpoch, *S->NewUserEventInfo(0, 0, acSignalArea, &S.Page()));
  EXPECT_EQ(S.Steps(), std::vector<std::string>{"Align to epoch(s)"});
}

TEST(FullVersionContainerTest, LightsCommandShowsTheLightsPeriod) {
  const struct {
    bool Lights;
    bool Moved;
  } Cases[] = {{true, true}, {false, false}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Lights);
    TScoringScreen S(Case.Lights);
    S->SetAnalysisMode(1);
    S->UndoRedoList().Clear();
    std::unique_ptr<QMenu> Menu =
        S->BuildPopupMenu(&S.Page(), acStartTimeText, *S->NewUserEventInfo(0, 0, acStartTimeText, &S.Page()));
    const std::vector<std::string> Items = Entries(*Menu);
    EXPECT_NE(
        std::find(Items.begin(), Items.end(), Case.Lights ? "Lights Off/On period -40002" : "Lights Off/On period -1"),
        Items.end());
    S->DoCommand(cmLightsOffOnPeriod, *S->NewUserEventInfo(0, 0, acStartTimeText, &S.Page()));
    EXPECT_EQ(S.Page().PageStart()->SecondsSince(S.At(0)), Case.Moved ? 10 : 0);
    EXPECT_EQ(S.Steps().size(), Case.Moved ? 1U : 0U);
  }
}

// The side-panel borders (Shift) are the page's own drags: no step. The selected annotation's
// margins reach the page once as margin 0 or 1 and move it in one step.
TEST(FullVersionContainerTest, MarginDragsReachThePageOnceThenOneStep) {
  TScoringScreen S;
  S.Select("Hypopnea");
  TRect R = S.Bar(S.Scored, "Hypopnea");
  const int32_t Y = (R.Top + R.Bottom) / 2;
  // Only a scoring file that can be written offers the margins.
  EXPECT_EQ(S.Page().GetAreaAt(R.Right + 1, Y), acSignalArea);
  auto& File = dynamic_cast<TCustomEDFPlusFile&>(*S.Files.Files(1));
  File.Close();
  File.SetReadOnly(false);
  File.Open();
  S->RefreshScoringAnnotations();
  S.Show(0, 300);
  S.Select("Hypopnea");
  R = S.Bar(S.Scored, "Hypopnea");
  EXPECT_EQ(S.Page().GetAreaAt(R.Right + 1, Y), acItemRightMargin);
  const struct {
    TPanelArea Area;
    int32_t From, To;  // hot-spot columns
    int32_t Margin;
    std::vector<std::string> Steps;
    bool OnsetMoves, EndMoves;
  } Cases[] = {
      {acLeftSidePanelBorder, 300, 320, 0, {}, false, false},
      {acRightSidePanelBorder, 700, 680, 0, {}, false, false},
      {acItemRightMargin, R.Right, R.Right + 20, 1, {"Moving right margin"}, false, true},
      {acItemLeftMargin, R.Left, R.Left - 20, 0, {"Moving left margin"}, true, false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Area);
    S->UndoRedoList().Clear();
    S->Dispatched.clear();
    TEDFPlusAnnotation& A = *S->SelectedAnnotation()->Annotation;
    const long double Onset = A.Onset(), End = A.Onset() + A.Duration();
    S.Drag(Case.Area, Case.From + 1, Case.To, Y);
    EXPECT_EQ(S->Dispatched, (std::vector<std::pair<uint16_t, int32_t>>{{dpStart, 0}, {dpEnd, Case.Margin}}));
    EXPECT_EQ(S.Steps(), Case.Steps);
    EXPECT_EQ(S->UndoRedoList().LockCount(), 0);
    EXPECT_EQ(A.Onset() < Onset, Case.OnsetMoves);
    EXPECT_EQ(A.Onset() + A.Duration() > End, Case.EndMoves);
    ASSERT_NE(S->SelectedAnnotation(), nullptr);
  }
}

TEST(FullVersionContainerTest, SelectionDragsAddEraseAndDelete) {
  TScoringScreen S;
  const TRect Row = S->GetCalibrationPanel(0)->GetCalibration(2)->RowRect();
  const int32_t Y = (Row.Top + Row.Bottom) / 2;
  TQVCustomFilePanelSelectionList& Selections = S.Page().Selections();
  S.Drag(acSignalArea, 100, 200, Y);
  S.Drag(acSignalArea, 400, 450, Y);
  ASSERT_EQ(Selections.Count(), 2);
  const TQVCustomFilePanelSelection& First = *Selections.GetItem(0);
  // Both ends at the hot spot, one pixel left of the pointer.
  EXPECT_EQ(First.Left, 99);
  EXPECT_EQ(First.Right, 200);
  EXPECT_EQ(First.Top, Row.Top - 2);
  EXPECT_EQ(First.Bottom, Row.Bottom - 2);
  EXPECT_EQ(First.Color, clYellow);
  EXPECT_EQ(First.Opacity, 100);
  // Right to left over the first one erases it (and the eraser); the scoring stays.
  S.Drag(acSignalArea, 250, 50, Y);
  ASSERT_EQ(Selections.Count(), 1);
  EXPECT_EQ(Selections.GetItem(0)->Left, 399);
  EXPECT_EQ(S.Scoring().Count(), 5);
  // A handler that consumes the eraser (as delta mode does): nothing more is erased.
  const TQVCustomFilePanelSelectionList::TNotifyEvent Screen = Selections.OnChange;
  Selections.OnChange = [&](TQVCustomFilePanelSelectionList* List) {
    for (int32_t I = List->Count() - 1; I >= 0; --I) {
      if (List->GetItem(I)->Right < List->GetItem(I)->Left) List->Delete(I);
    }
    if (Screen) Screen(List);
  };
  S.Drag(acSignalArea, 460, 390, Y);
  EXPECT_EQ(Selections.Count(), 1);
  Selections.OnChange = Screen;
  Selections.Clear();

  // Without selections, a drag right to left on the scoring row erases what it covers.
  S->FindScoringRow();
  ASSERT_EQ(S->ScoringRow(), S.Scored);
  const TRect Apnea = S.Bar(S.Scored, "Apnea@@EEG");
  S.Drag(acSignalArea, Apnea.Right + 5, Apnea.Left - 5, Y);
  EXPECT_EQ(S.Texts(), (std::vector<std::string>{"Sleep stage W", "Sleep stage 2", "Hypopnea", "Sleep stage 2"}));
}

TEST(FullVersionContainerTest, AltDragZoomsForwardEitherWay) {
  TScoringScreen S;
  const TRect Row = S->GetCalibrationPanel(0)->GetCalibration(2)->RowRect();
  const IHPDateTime From = S.Page().PixelToTime(140, true), To = S.Page().PixelToTime(419, true);
  SetModifierKeysProvider([] { return Qt::KeyboardModifiers(Qt::AltModifier); });
  S.Drag(acSignalArea, 420, 140, (Row.Top + Row.Bottom) / 2);
  SetModifierKeysProvider(nullptr);
  EXPECT_EQ(S.Page().Selections().Count(), 0);
  EXPECT_NEAR(S.Page().PageStart()->SecondsSince(From), 0, 1e-6);
  EXPECT_NEAR(S.Page().PageEnd()->SecondsSince(To), 0, 1e-6);
}

TEST(FullVersionContainerTest, StagesAskAboveTenMinutesAndPageOn) {
  TScoringScreen S;
  TScriptedPrompter Prompter;
  const TScopedPrompter Installed(Prompter);
  S->Autopage = true;
  S.Show(0, 600);
  S->AssignSleepStage('W');
  EXPECT_TRUE(Prompter.Prompts.empty());
  EXPECT_EQ(S.Texts(), (std::vector<std::string>{"Sleep stage W", "Apnea@@EEG", "Hypopnea", "Sleep stage 2"}));
  EXPECT_EQ(S.Page().PageStart()->SecondsSince(S.At(0)), 600);

  S.Show(0, 630);
  Prompter.Answers = {mrNo};
  S->AssignSleepStage('M');
  ASSERT_EQ(Prompter.Prompts.size(), 1U);
  EXPECT_EQ(Prompter.Prompts[0].Caption, "Warning");
  EXPECT_EQ(Prompter.Prompts[0].Text,
            "Are you sure you want to apply RK sleep stage M to the period\r\nfrom 01-01-2024 22:00:00 till "
            "01-01-2024 22:10:30");
  EXPECT_EQ(S.Scoring().Count(), 4);
  Prompter.Answers = {mrYes};
  S->AssignSleepStage('M');
  EXPECT_EQ(S.Texts(), (std::vector<std::string>{"Movement time", "Apnea@@EEG", "Hypopnea", "Sleep stage 2"}));

  S->SetEpochDuration(0);
  S.Show(0, 300);
  EXPECT_THROW(S->AssignSleepStage('1'), EQuorvel);
  EXPECT_EQ(S.Scoring().Count(), 4);
}

TEST(FullVersionContainerTest, LosingTheScoringFileEndsAnalysis) {
  TScoringScreen S;
  S->SetAnalysisMode(1);
  std::vector<uint8_t> Lost;
  S->OnScoringFileLost = [&](QObject*, uint8_t Mode) { Lost.push_back(Mode); };
  S->RemovePane(0, 2);  // the file is closed once nothing shows it
  S.Files.Delete(1);
  EXPECT_EQ(Lost, std::vector<uint8_t>{0});
  EXPECT_EQ(S->GetScoringFile(), nullptr);
  S->OnScoringFileLost = nullptr;
  S->SetAnalysisMode(1);
  S->FilesListChanged(&S.Files, 0);
  EXPECT_EQ(S->AnalysisMode(), 0);
}

}  // namespace
}  // namespace quorvel
