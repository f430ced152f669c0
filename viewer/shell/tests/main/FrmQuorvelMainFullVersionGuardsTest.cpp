// What keeps the full window's scoring safe while other things happen: the save check before a
// history step, a template or quitting would close the scoring file (Cancel changes nothing,
// Retry goes on saved), the recovery copy when the window ends unsaved, scoring files that are
// refused (another program writes one, stages the one reading of a hypnogram refuses), autosave ticks
// that wait through a page load and a drag and then save once, and the way a key takes through
// the palette to the screen.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FullVersionTestSupport.h"
#include "foundation/MessagePump.h"
#include "foundation/Paths.h"
#include "platform/qt/QtMessagePump.h"
#include "recording/annotations/SleepStageEpochs.h"
#include "recording/annotations/SleepStageFaults.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/FileBytes.h"
#include "viewer/reports/gui/generator/SleepReportExport.h"
#include "viewer/display/panels/QVCustomFilePanel.h"

namespace quorvel::fullversiontest {
namespace {

class FullVersionGuardsTest : public FullVersionWindowTest {
 protected:
  // The history entry that stands for the screen before scoring began.
  int32_t BeforeScoringState() const {
    const TCustomUndoRedoList& History = Window->Container()->UndoRedoList();
    for (int32_t I = History.Count() - 1; I >= 0; --I)
      if (History.GetItem(I).Text == "Set sleep analysis layout") return I;
    return -1;
  }
  // Counts the file syncs from now on: each save ends in the same number of them.
  std::shared_ptr<int> CountSyncs() {
    auto Syncs = std::make_shared<int>(0);
    SetDiskHook([Syncs](const TDiskCall& Call) -> int64_t {
      if (Call.Operation == TDiskOperation::Sync) ++*Syncs;
      return PerformDiskCall(Call);
    });
    return Syncs;
  }
  void WaitWhile(const std::function<bool()>& Condition) {
    for (int I = 0; I < 80 && Condition(); ++I) QTest::qWait(25);
  }
  // The syncs of one save of a stage (the window then pages on).
  int SyncsOfOneSave() {
    Stage(7);
    const auto Syncs = CountSyncs();
    EXPECT_TRUE(Window->AutoSaveScoringFile());
    SetDiskHook(nullptr);
    return *Syncs;
  }
};

TEST_F(FullVersionGuardsTest, AFailedSaveRefusesAHistoryStepOrTemplateThatClosesTheScoringFile) {
  OpenNight();
  const std::string Template = Tree / "screen.xml";
  TErrorMessage Errors;
  ASSERT_TRUE(Window->Container()->SaveLayout(Template, Errors)) << Errors.GetText();
  struct TCommand {
    const char* Name;
    std::function<void()> Run;
  };
  const std::vector<TCommand> Commands{
      {"undo to before scoring", [this] { Window->Container()->GoToState(BeforeScoringState()); }},
      {"apply a template", [&] { Window->ApplyLayoutTemplate(Template); }},
      {"open a template", [&] { Window->OpenLayoutTemplate(Template); }},
  };
  int32_t StageAction = 1;
  for (const TCommand& C : Commands) {
    SCOPED_TRACE(C.Name);
    if (Window->ManualAnalysisMode() == 0) Score();
    const int32_t Action = StageAction++;
    Stage(Action);
    const std::string Stored = "Sleep stage " + std::to_string(Action) + " 0+30";
    const TCustomUndoRedoList& History = Window->Container()->UndoRedoList();
    const int32_t Steps = History.Count(), Position = History.Position();
    // Cancel: the command does nothing, the edits stay and the file stays writable.
    FailWrites();
    Prompts.Prompts.clear();
    Prompts.Answers = {mrOk, mrCancel};
    C.Run();
    SetDiskHook(nullptr);
    ASSERT_EQ(Prompts.Prompts.size(), 2u) << PromptTexts();
    EXPECT_EQ(Prompts.Prompts[0].Text.rfind("There was an error while saving the manual analysis file\r\n\r\n", 0), 0u);
    EXPECT_NE(Prompts.Prompts[0].Text.find(SystemErrorText(ENOSPC)), std::string::npos);
    EXPECT_EQ(Prompts.Prompts[1].Text.rfind("The manual analysis has NOT been saved.", 0), 0u);
    EXPECT_EQ(Window->ManualAnalysisMode(), 1);
    ASSERT_NE(Window->ScoringFile(), nullptr);
    EXPECT_FALSE(Window->ScoringFile()->ReadOnly());
    EXPECT_TRUE(Window->ScoringFile()->Annotations().IsModified());
    EXPECT_TRUE(Window->AutoSaveTimer()->isActive());
    EXPECT_EQ(History.Count(), Steps);
    EXPECT_EQ(History.Position(), Position);
    EXPECT_NE(FileAnnotations(ScoringPath()), (std::vector<std::string>{Stored}));
    // Retry once the disk takes it: saved before the command goes on.
    Prompts.Prompts.clear();
    Prompts.Answers = {mrOk, mrRetry, mrOk, mrOk, mrOk};
    FailWrites(true);
    C.Run();
    SetDiskHook(nullptr);
    EXPECT_EQ(FileAnnotations(ScoringPath()), (std::vector<std::string>{Stored})) << PromptTexts();
    ASSERT_GE(Prompts.Prompts.size(), 2u);
    EXPECT_EQ(Prompts.Prompts[1].Text.rfind("The manual analysis has NOT been saved.", 0), 0u);
  }
}

TEST_F(FullVersionGuardsTest, AHistoryStepThatKeepsTheScoringFileAsksNothing) {
  OpenNight();
  Score();
  // A step taken while scoring: undoing it keeps the scoring file on the screen.
  Window->Container()->SetTimeWindowPeriod(0, At(30), At(60));
  Stage(2);
  FailWrites();
  Window->Container()->Undo();
  SetDiskHook(nullptr);
  EXPECT_TRUE(Prompts.Prompts.empty()) << PromptTexts();
  EXPECT_EQ(Window->ManualAnalysisMode(), 1);
  EXPECT_TRUE(Window->ScoringFile()->Annotations().IsModified());
}

TEST_F(FullVersionGuardsTest, TicksDuringAPageLoadSaveOnceWhenItEnds) {
  OpenNight();
  Score();
  const int Once = SyncsOfOneSave();
  ASSERT_GT(Once, 0);
  Stage(3);
  TQVCustomFilePanel& Page = *Window->Container()->GetFilePanel(0);
  Page.BeginBusy();
  ASSERT_TRUE(Window->Container()->IsBusy());
  const auto Syncs = CountSyncs();
  Window->AutoSaveTimerTick();
  Window->AutoSaveTimerTick();
  QTest::qWait(300);
  // Never inside the load.
  EXPECT_TRUE(Window->AutoSavePending());
  EXPECT_TRUE(Window->ScoringFile()->Annotations().IsModified());
  EXPECT_EQ(*Syncs, 0);
  Page.EndBusy();
  WaitWhile([this] { return Window->AutoSavePending(); });
  EXPECT_FALSE(Window->AutoSavePending());
  EXPECT_FALSE(Window->ScoringFile()->Annotations().IsModified());
  EXPECT_EQ(*Syncs, Once);
  SetDiskHook(nullptr);
  EXPECT_EQ(FileAnnotations(ScoringPath()), (std::vector<std::string>{"Sleep stage ? 0+30", "Sleep stage 3 30+30"}));
}

TEST_F(FullVersionGuardsTest, TicksDuringADragSaveOnceWhenItEnds) {
  OpenNight();
  Score();
  const int Once = SyncsOfOneSave();
  Stage(4);
  TQVCustomFilePanel& Page = *Window->Container()->GetFilePanel(0);
  const int32_t X = Page.width() / 2;
  Page.MouseDown(TMouseButton::mbLeft, ssLeft, X, 20);
  Page.MouseMove(ssLeft, X + 40, 20);
  ASSERT_TRUE(Window->Container()->IsDragging());
  const auto Syncs = CountSyncs();
  Window->AutoSaveTimerTick();
  Window->AutoSaveTimerTick();
  QTest::qWait(600);
  EXPECT_TRUE(Window->AutoSavePending());
  EXPECT_EQ(*Syncs, 0);
  Page.MouseUp(TMouseButton::mbLeft, 0, X + 40, 20);
  ASSERT_FALSE(Window->Container()->IsDragging());
  WaitWhile([this] { return Window->AutoSavePending(); });
  EXPECT_FALSE(Window->ScoringFile()->Annotations().IsModified());
  EXPECT_EQ(*Syncs, Once);
  SetDiskHook(nullptr);
  EXPECT_EQ(FileAnnotations(ScoringPath()), (std::vector<std::string>{"Sleep stage ? 0+30", "Sleep stage 4 30+30"}));
}

TEST_F(FullVersionGuardsTest, KeysGoToThePaletteFirstThenToTheScreenAndNowhereDuringADrag) {
  OpenNight();
  GetSettings().SetValue(kvSleepAnalysisAutopage, "False", slUser);
  Score();
  Window->FullContainer()->Autopage = false;
  TQVCustomFilePanel& Page = *Window->Container()->GetFilePanel(0);
  TCustomEDFplusAnnotationList& Scoring = Window->ScoringFile()->Annotations();
  const auto Start = [&] { return std::llround(static_cast<double>(Page.PageStart()->SecondsSince(At(0)))); };
  // The palette's shortcut writes its stage; the screen never sees the key.
  QTest::keyClick(&Page, Qt::Key_2);
  EXPECT_EQ(ListAnnotations(Scoring), (std::vector<std::string>{"Sleep stage 2 0+30"}));
  EXPECT_EQ(Start(), 0);
  // A key the palette does not know goes on to the screen: a page forward.
  QTest::keyClick(&Page, Qt::Key_Right);
  EXPECT_EQ(Start(), 30);
  // During a drag every key is consumed.
  const int32_t X = Page.width() / 2;
  Page.MouseDown(TMouseButton::mbLeft, ssLeft, X, 20);
  Page.MouseMove(ssLeft, X + 40, 20);
  ASSERT_TRUE(Window->Container()->IsDragging());
  QTest::keyClick(&Page, Qt::Key_1);
  QTest::keyClick(&Page, Qt::Key_Right);
  EXPECT_EQ(ListAnnotations(Scoring), (std::vector<std::string>{"Sleep stage 2 0+30"}));
  EXPECT_EQ(Start(), 30);
  Page.MouseUp(TMouseButton::mbLeft, 0, X + 40, 20);
  Page.ClearSelections();
  QTest::keyClick(&Page, Qt::Key_1);
  EXPECT_EQ(ListAnnotations(Scoring), (std::vector<std::string>{"Sleep stage 2 0+30", "Sleep stage 1 30+30"}));
}

// Quitting runs the same check: Cancel keeps the window open and scoring on, Retry saves and
// lets it close. A window that goes without asking (its end) and cannot save keeps the unsaved
// scoring as a copy in the recovery folder and says where.
TEST_F(FullVersionGuardsTest, QuittingAsksAfterAFailedSaveAndAnEndThatCannotSaveLeavesARecoveryCopy) {
  OpenNight();
  Score();
  Stage(1);
  FailWrites();
  Prompts.Answers = {mrOk, mrCancel};
  bool CanClose = true;
  Window->HandleClose(CanClose);
  SetDiskHook(nullptr);
  EXPECT_FALSE(CanClose);
  ASSERT_EQ(Prompts.Prompts.size(), 2u) << PromptTexts();
  EXPECT_EQ(Prompts.Prompts[1].Text.rfind("The manual analysis has NOT been saved.", 0), 0u);
  EXPECT_EQ(Window->ManualAnalysisMode(), 1);
  ASSERT_NE(Window->ScoringFile(), nullptr);
  EXPECT_FALSE(Window->ScoringFile()->ReadOnly());
  EXPECT_TRUE(Window->ScoringFile()->Annotations().IsModified());
  EXPECT_TRUE(Window->AutoSaveTimer()->isActive());

  Prompts.Prompts.clear();
  Prompts.Answers = {mrOk, mrRetry};
  Window->Container()->UndoRedoList().Modified = false;
  FailWrites(true);
  CanClose = true;
  Window->HandleClose(CanClose);
  SetDiskHook(nullptr);
  EXPECT_TRUE(CanClose) << PromptTexts();
  EXPECT_EQ(FileAnnotations(ScoringPath()), (std::vector<std::string>{"Sleep stage 1 0+30"}));

  // The window ends while the disk refuses the scoring file's next write.
  Stage(2);
  Prompts.Prompts.clear();
  Prompts.Answers = {mrOk, mrOk};
  FailWrites(true);
  Window.reset();
  SetDiskHook(nullptr);
  EXPECT_EQ(FileAnnotations(ScoringPath()), (std::vector<std::string>{"Sleep stage 1 0+30"}));
  const fs::path Folder = Tree / "state/Quorvel/Recovery";
  std::vector<std::string> Copies;
  std::error_code Ec;
  for (const auto& Entry : fs::directory_iterator(Folder, Ec)) Copies.push_back(Entry.path().string());
  ASSERT_EQ(Copies.size(), 1u) << PromptTexts();
  EXPECT_EQ(fs::path(Copies[0]).filename().string().rfind("PSG01_jd-", 0), 0u);
  EXPECT_EQ(FileAnnotations(Copies[0]), (std::vector<std::string>{"Sleep stage 1 0+30", "Sleep stage 2 30+30"}));
  ASSERT_FALSE(Prompts.Prompts.empty());
  EXPECT_EQ(Prompts.Prompts.back().Caption, "Error saving manual analysis");
  EXPECT_NE(Prompts.Prompts.back().Text.find("A copy is in " + Copies[0]), std::string::npos) << PromptTexts();
}

// Another program writing the scoring file holds its write lock: entering fails with the error
// box and scoring stays off.
TEST_F(FullVersionGuardsTest, AScoringFileAnotherProgramWritesIsNotScored) {
  OpenNight();
  Score();
  Window->StopManualAnalysis();
  TFileStream Other(ScoringPath(), fmOpenReadWrite);
  ASSERT_TRUE(Other.TryLockExclusive());
  Prompts.Prompts.clear();
  Prompts.Answers = {mrOk, mrOk, mrOk};
  Window->StartManualScoring();
  EXPECT_EQ(Window->ManualAnalysisMode(), 0);
  const auto Refused = std::find_if(Prompts.Prompts.begin(), Prompts.Prompts.end(), [](const TPrompt& P) {
    return P.Caption == "Error" && P.Text.rfind("Unable to set manual analysis mode.", 0) == 0 &&
           P.Text.find("is in use by another program") != std::string::npos;
  });
  EXPECT_NE(Refused, Prompts.Prompts.end()) << PromptTexts();
}

// The start of scoring reads the scoring file's stages as the report does, and refuses what that reading refuses, in
// its words, which name the file and the first stage at fault, in one box: durations that fit no epoch (25-s stages,
// 45-s stages every 30 s, a 20-s scoring written as 40-s runs while the settings name 30) and stages off their epochs
// or off the epochs counted from the recording's first sample, on which scoring writes. Manual analysis then ends
// altogether, before any scoring tool or row is made, with no second box, and the file is left as it was. The file
// holds an EEG signal before its annotation signal, so the scoring rows must find the latter. Where the stages fit,
// scoring starts on their epoch.
TEST_F(FullVersionGuardsTest, TheStartOfScoringReadsTheStagesAsTheReportDoes) {
  struct TCase {
    const char* Name;
    std::vector<TNote> Stages;
    const char* Setting;
    std::string Box;  // "%s": the scoring file; empty: scoring starts
    int32_t Epoch;
  };
  const std::string Incorrect =
      "The hypnogram epoch duration used in the\r\nmanual analysis file is incorrect.\r\n\r\nThe epoch duration should "
      "be 20 or 30s.\r\n\r\nSleep score durations fit no epoch of 20 or 30 seconds: the sleep stage at 00:00:00 into "
      "the recording in %s lasts ";
  const std::string NotAligned =
      "The sleep annotations stored in the manual analysis\r\nfile are not aligned on epoch boundaries.\r\n\r\nSleep "
      "score not aligned to epoch: the sleep stage at ";
  // Where the reason is known, the box says what the scorer can do instead of sending them to an administrator.
  const std::string Contact =
      "\r\n\r\nTo score the recording, move %s aside (rename it, or move it to another folder) and log in to sleep "
      "scoring again: scoring then starts a new scoring file on the recording's epochs.";
  const std::vector<TNote> FortySecondRuns{
      {0, "Sleep stage W", 40}, {40, "Sleep stage 2", 80}, {120, "Sleep stage R", 40}};
  const std::vector<TCase> Cases{
      {"25-s stages", {{0, "Sleep stage 2", 25}, {25, "Sleep stage 3", 25}}, "30", Incorrect + "25 s." + Contact, 0},
      {"45-s stages every 30 s",
       {{0, "Sleep stage W", 45}, {30, "Sleep stage 2", 45}, {60, "Sleep stage 3", 45}, {90, "Sleep stage R", 45}},
       "30",
       Incorrect + "45 s." + Contact,
       0},
      {"a 20-s scoring written as 40-s runs, the settings naming 30", FortySecondRuns, "30",
       "The hypnogram epoch duration used in the\r\nmanual analysis file is incorrect.\r\n\r\nThe epoch duration "
       "should be 20 or 30s.\r\n\r\nSleep score durations fit 20-s epochs, and the settings name no 20-s epochs: the "
       "sleep stage at 00:00:00 into the recording in %s lasts 40 s." +
           Contact,
       0},
      {"45-s stages every 30 s, the settings naming 1 s",
       {{0, "Sleep stage W", 45}, {30, "Sleep stage 2", 45}, {60, "Sleep stage 3", 45}, {90, "Sleep stage R", 45}},
       "1",
       Incorrect + "45 s." + Contact,
       0},
      {"30-s stages off the recording's first sample",
       {{13.4, "Sleep stage W", 30}, {43.4, "Sleep stage 2", 30}},
       "30",
       NotAligned + "00:00:13.400 into the recording in %s lies off the 30-s epochs that start at 00:00:00." + Contact,
       0},
      {"a stage off the epochs",
       {{0, "Sleep stage W", 30}, {30, "Sleep stage 2", 30}, {73, "Sleep stage 3", 30}},
       "30",
       NotAligned + "00:01:13 into the recording in %s lies off the 30-s epochs that start at 00:00:00." + Contact,
       0},
      // Older versions wrote a stage over a selection of the pixels' length, its tag the signal's label.
      {"a stage of no whole seconds, named by its annotation",
       {{0, "Sleep stage W", 30}, {64.59, "Sleep stage 2@@Resp nasal flow", 10.65}},
       "30",
       "A sleep annotation stored in the manual analysis\r\nfile does not last a whole number of seconds.\r\n\r\nSleep "
       "score duration is not an integer value: the sleep stage \"Sleep stage 2@@Resp nasal flow\" at 00:01:04.590 "
       "into the recording in %s lasts 10.65 s." +
           Contact,
       0},
      {"a 20-s scoring written as 40-s runs, the settings naming 20", FortySecondRuns, "20", "", 20},
      {"no stage yet, the settings naming 15: a scoring's epoch", {}, "15", "", 30},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ASSERT_TRUE(Window->CloseAllFiles());
    WriteNight("scores/PSG01_jd.edf", 20, 0, C.Stages);
    OpenNight();
    GetSettings().SetValue(kvSleepAnalysisEpochDuration, C.Setting, slUser);
    const std::string Before = testsupport::ReadWholeFile(ScoringPath());
    Prompts.Prompts.clear();
    Prompts.Answers = {mrOk, mrOk, mrOk};
    Window->StartManualScoring();
    QApplication::processEvents();
    if (C.Box.empty()) {
      ASSERT_EQ(Window->ManualAnalysisMode(), 1) << PromptTexts();
      EXPECT_EQ(Window->FullContainer()->EpochDuration(), C.Epoch);
      Window->StopManualAnalysis();
      continue;
    }
    EXPECT_EQ(Window->ManualAnalysisMode(), 0);
    EXPECT_EQ(Window->Palette(), nullptr);
    EXPECT_TRUE(Enabled("MenuItem_SleepScoring"));
    std::string Box = C.Box;
    for (size_t At = Box.find("%s"); At != std::string::npos; At = Box.find("%s", At))
      Box.replace(At, 2, ScoringPath());
    std::vector<std::string> Boxes;
    for (const TPrompt& P : Prompts.Prompts) Boxes.push_back(P.Caption + ": " + P.Text);
    EXPECT_EQ(Boxes, (std::vector<std::string>{"Hypnogram epoch duration error: " + Box}));
    EXPECT_EQ(testsupport::ReadWholeFile(ScoringPath()), Before);
  }
}

// A scoring file as an earlier version wrote it on a recording whose first sample lies 0.6 s after its header's
// second: its time-keeping at the first sample, its stages counted from the header's second (the first at 0 s,
// before the first sample). The login refuses it in one box whose words say what is off and what can be done, and
// the report over the same files (the generator the report command runs) refuses it in the same words, instead of
// leaving the first epoch out of its figures. Nothing is written: the scoring file keeps its bytes.
TEST_F(FullVersionGuardsTest, AScoringFileCountedFromTheHeadersSecondIsRefusedByTheLoginAndTheReportAlike) {
  OpenNight(0.6);
  {
    testsupport::EdfBuilder B;
    B.Format(testsupport::EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0);
    B.Recording("Startdate 01-MAR-2024 X X X SleepScoring=R&K").RecordDuration(0).RecordOnsets({0.6});
    B.AddAnnotationSignal(8192);
    const std::string Stages = "12222";
    for (size_t E = 0; E < Stages.size(); ++E)
      B.Annotate(30.0 * static_cast<double>(E), std::string("Sleep stage ") + Stages[E], 30.0);
    fs::create_directories(Tree / "scores");
    B.WriteTo(ScoringPath());
  }
  const std::string Before = testsupport::ReadWholeFile(ScoringPath());
  const std::string Words =
      "Sleep score before the first sample: the first sleep stage in " + ScoringPath() +
      " lies 0.6 s before the recording's first sample (the stage at 00:00:00 into the recording, the first sample at "
      "00:00:00.600): the file counts its epochs from the header's second, not from the first sample.";
  const std::string Advice = "To score the recording, move " + ScoringPath() +
                             " aside (rename it, or move it to another folder) and log in to sleep scoring again: "
                             "scoring then starts a new scoring file on the recording's epochs.";
  Prompts.Prompts.clear();
  Prompts.Answers = {mrOk, mrOk};
  Window->StartManualScoring();
  QApplication::processEvents();
  EXPECT_EQ(Window->ManualAnalysisMode(), 0);
  EXPECT_EQ(Window->Palette(), nullptr);
  ASSERT_EQ(Prompts.Prompts.size(), 1U) << PromptTexts();
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Hypnogram epoch duration error");
  EXPECT_EQ(Prompts.Prompts[0].Text,
            "The sleep annotations stored in the manual analysis\r\nfile are not aligned on epoch boundaries.\r\n\r\n" +
                Words + "\r\n\r\n" + Advice);

  // The report over the files the login left open: the recording and the scoring file, read-only.
  TEDFFilesList& Files = *Window->FilesList();
  int32_t Scoring = -1;
  for (int32_t I = 0; I < Files.Count(); ++I)
    if (Files.Files(I)->FileName() == ScoringPath()) Scoring = I;
  ASSERT_GE(Scoring, 0);
  TSleepReportRequest Request;
  Request.TemplateFileName = PathJoin(GetExeFolder(), "ReportTemplates/QuorvelSleepReport.fr3");
  Request.PdfFileName = Tree / "report.pdf";
  Request.Scoring = {"J. Doe", 0};
  std::string Error;
  EXPECT_FALSE(ExportSleepReport(Files, Scoring, Request, Error));
  EXPECT_EQ(Error, "The report cannot be made for this period: The sleep stages could not be computed: " + Words + " " +
                       Advice);
  EXPECT_FALSE(fs::exists(Request.PdfFileName));
  EXPECT_TRUE(Window->CloseAllFiles());
  EXPECT_EQ(testsupport::ReadWholeFile(ScoringPath()), Before);
}

// Stages another program wrote a hair off the grid (onsets such as 29.9996 s), which the one reading takes as on it:
// scoring epochs beside and over them leaves stages every reader reads (the row, the report and the next login read
// the file through the one reading), with no sliver of a stage left. The start of scoring reads the stages of every
// annotation signal, as the report does: a stage off the grid in the second refuses scoring as in the first.
TEST_F(FullVersionGuardsTest, ScoringOverStagesAHairOffTheGridLeavesTheFileReadable) {
  // An annotation-only scoring file as scoring files are, with the stages (onset, text, duration, signal) another
  // program wrote.
  struct TStage {
    double Onset;
    const char* Text;
    int Signal;
  };
  const auto WriteScoring = [this](const std::vector<TStage>& Stages) {
    testsupport::EdfBuilder B;
    B.Format(testsupport::EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0);
    B.Recording("Startdate 01-MAR-2024 X X X SleepScoring=R&K").RecordDuration(0).Records(1);
    B.AddAnnotationSignal(8192).AddAnnotationSignal(512);
    for (const TStage& S : Stages) B.Annotate(S.Onset, S.Text, 30.0, S.Signal);
    std::filesystem::create_directories(Tree / "scores");
    B.WriteTo(ScoringPath());
  };
  OpenNight();
  WriteScoring({{0, "Sleep stage W", 0},
                {29.9996, "Sleep stage 2", 0},
                {59.9996, "Sleep stage 3", 0},
                {90.0004, "Sleep stage 2", 0},
                {120, "Sleep stage 2", 0}});
  GetSettings().SetValue(kvSleepAnalysisAutopage, "False", slUser);
  Score();
  Window->FullContainer()->Autopage = false;
  for (const auto& [From, Action] : std::vector<std::pair<long double, int32_t>>{{30, 1}, {120, 4}}) {
    Window->Container()->SetTimeWindowPeriod(0, At(From), At(From + 30));
    Stage(Action);
  }
  ASSERT_TRUE(Window->AutoSaveScoringFile()) << PromptTexts();
  EXPECT_EQ(FileAnnotations(ScoringPath()),
            (std::vector<std::string>{"Sleep stage W 0+30", "Sleep stage 1 30+30", "Sleep stage 3 60+30",
                                      "Sleep stage 2 90+30", "Sleep stage 4 120+30"}));
  TSleepStageEpochs Epochs;
  EXPECT_TRUE(ReadSleepStageEpochs(Window->ScoringFile()->Annotations(), -1, Epochs))
      << SleepStageEpochsFaultText(Epochs, ScoringPath());
  EXPECT_EQ(Epochs.Count(), 5);
  Window->StopManualAnalysis();

  // A second annotation signal with a stage 13.4 s into its epoch.
  ASSERT_TRUE(Window->CloseAllFiles());
  OpenNight();
  WriteScoring({{0, "Sleep stage W", 0}, {30, "Sleep stage 2", 0}, {73.4, "Sleep stage 3", 1}});
  Prompts.Prompts.clear();
  Prompts.Answers = {mrOk, mrOk, mrOk};
  Window->StartManualScoring();
  EXPECT_EQ(Window->ManualAnalysisMode(), 0);
  ASSERT_FALSE(Prompts.Prompts.empty());
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Hypnogram epoch duration error");
  EXPECT_NE(Prompts.Prompts[0].Text.find("the sleep stage at 00:01:13.400 into the recording in " + ScoringPath() +
                                         " lies off the 30-s epochs"),
            std::string::npos)
      << PromptTexts();
}

// A new epoch setting while scoring is applied only where the one reading of a hypnogram reads the stages scored so
// far on epochs of that length from the file's start; otherwise it is kept for later, with a warning.
TEST_F(FullVersionGuardsTest, ANewEpochSettingWhileScoringIsAppliedWhereTheStagesFitIt) {
  struct TCase {
    const char* Name;
    std::vector<TNote> Stages;
    const char* AtLogin;
    const char* Setting;
    int32_t Epoch;
  };
  const std::vector<TCase> Cases{
      {"30-s stages, 15", {{0, "Sleep stage W", 30}, {30, "Sleep stage 2", 30}}, "30", "15", 30},
      {"60-s runs on 30-s epochs, 20", {{0, "Sleep stage W", 60}, {60, "Sleep stage 2", 60}}, "30", "20", 20},
      {"a 20-s scoring written as 40-s runs, 30",
       {{0, "Sleep stage W", 40}, {40, "Sleep stage 2", 80}},
       "20",
       "30",
       20},
      {"no stages, 20", {}, "30", "20", 20},
      {"no stages, 15: no epoch of a scoring", {}, "30", "15", 30},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ASSERT_TRUE(Window->CloseAllFiles());
    WriteNight("scores/PSG01_jd.edf", 20, 0, C.Stages);
    OpenNight();
    GetSettings().SetValue(kvSleepAnalysisEpochDuration, C.AtLogin, slUser);
    Score();
    ASSERT_EQ(Window->FullContainer()->EpochDuration(), std::stoi(C.AtLogin));
    GetSettings().SetValue(kvSleepAnalysisEpochDuration, C.Setting, slUser);
    Prompts.Prompts.clear();
    Prompts.Answers = {mrOk};
    TQuorvelKeyValueIds Changed;
    Changed.Include(kvSleepAnalysisEpochDuration);
    Window->SettingsApplication()->ApplyChangedSettings(Changed, false);
    EXPECT_EQ(Window->FullContainer()->EpochDuration(), C.Epoch);
    const bool Kept = C.Epoch != std::stoi(C.Setting);
    ASSERT_EQ(Prompts.Prompts.size(), Kept ? 1u : 0u) << PromptTexts();
    if (Kept) {
      EXPECT_EQ(Prompts.Prompts[0].Caption, "Sleep analysis epoch duration changed");
    }
    Window->StopManualAnalysis();
  }
}

// A scoring file whose stages have no duration: one error box names the fault, where the first lies, how many
// there are and in which file; manual analysis stays off, no scoring row is drawn and the file is left as it was,
// byte for byte.
TEST_F(FullVersionGuardsTest, AScoringFileWithStagesWithoutDurationIsNotScored) {
  std::vector<TNote> NoDuration;
  for (int E = 0; E < 40; ++E)
    NoDuration.push_back({30.0 * E, E % 3 == 0 ? "Sleep stage W" : "SLEEP STAGE 2", std::nullopt});
  OpenNight();
  WriteNight("scores/PSG01_jd.edf", 20, 0, NoDuration);
  const std::string Before = testsupport::ReadWholeFile(ScoringPath());
  Prompts.Prompts.clear();
  Prompts.Answers = {mrOk, mrOk, mrOk};
  Window->StartManualScoring();
  QApplication::processEvents();
  EXPECT_EQ(Window->ManualAnalysisMode(), 0);
  EXPECT_EQ(Window->Palette(), nullptr);
  ASSERT_EQ(Prompts.Prompts.size(), 1U) << PromptTexts();
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Error");
  EXPECT_EQ(Prompts.Prompts[0].Text,
            "Unable to set manual analysis mode.\r\n\r\nErrorMessage:\r\n\r\n40 sleep stages in " + ScoringPath() +
                " have no duration, the first at 00:00:00 into the recording.\r\n\r\nTo score the recording, move " +
                ScoringPath() +
                " aside (rename it, or move it to another folder) and log in to sleep scoring again: scoring then "
                "starts a new scoring file on the recording's epochs.");
  EXPECT_EQ(testsupport::ReadWholeFile(ScoringPath()), Before);
  EXPECT_TRUE(Window->CloseAllFiles());
  EXPECT_EQ(testsupport::ReadWholeFile(ScoringPath()), Before);
}

// A scoring file another program wrote with a stage over two epochs over the stages already there: scoring starts,
// the scoring row says once where stages overlap, and the stages scored over those epochs replace the overlapping
// ones.
TEST_F(FullVersionGuardsTest, AScoringFileWithOverlappingStagesIsScoredAndRepaired) {
  // The queue runs as in the program: the row's box comes from it.
  TQtMessagePump Pump;
  SetMessagePump(&Pump);
  struct TRestorePump {
    ~TRestorePump() { SetMessagePump(nullptr); }
  } RestorePump;
  OpenNight();
  // An annotation-only scoring file as scoring files are, with the stages another program wrote.
  testsupport::EdfBuilder B;
  B.Format(testsupport::EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0);
  B.Recording("Startdate 01-MAR-2024 X X X SleepScoring=R&K").RecordDuration(0).Records(1).AddAnnotationSignal(8192);
  for (int E = 0; E < 40; ++E) B.Annotate(30.0 * E, E % 3 == 0 ? "Sleep stage W" : "Sleep stage 2", 30.0);
  B.Annotate(300, "Sleep stage R", 60.0);
  std::filesystem::create_directories(Tree / "scores");
  B.WriteTo(ScoringPath());
  GetSettings().SetValue(kvSleepAnalysisAutopage, "False", slUser);
  Prompts.Prompts.clear();
  Prompts.Answers = {mrOk, mrOk, mrOk, mrOk};
  Window->show();
  Score();
  Window->FullContainer()->Autopage = false;
  TCustomEDFplusAnnotationList& Scoring = Window->ScoringFile()->Annotations();
  const std::string Note = "2 sleep stages in " + ScoringPath() +
                           " overlap the stage before them, the first at 00:05:00 into the recording: the later stage "
                           "counts where they overlap.";
  // Said once, however the scoring changes the overlaps.
  const auto Notes = [&] {
    return std::count_if(Prompts.Prompts.begin(), Prompts.Prompts.end(),
                         [](const TPrompt& P) { return P.Type == TMsgDlgType::mtInformation; });
  };
  for (const int32_t Epoch : {10, 11}) {
    Window->Container()->SetTimeWindowPeriod(0, At(30.0L * Epoch), At(30.0L * Epoch + 30));
    TQVCustomFilePanel& Page = *Window->Container()->GetFilePanel(0);
    Page.SetReloadRequired(true);
    Page.Repaint();
    QApplication::processEvents();
    ProcessMessages();
    EXPECT_EQ(Notes(), 1) << PromptTexts();
    Stage(Epoch == 10 ? 1 : 3);
  }
  const auto Said = std::find_if(Prompts.Prompts.begin(), Prompts.Prompts.end(),
                                 [](const TPrompt& P) { return P.Type == TMsgDlgType::mtInformation; });
  ASSERT_NE(Said, Prompts.Prompts.end());
  EXPECT_EQ(Said->Text, Note);
  EXPECT_EQ(FindSleepStageFaults(Scoring, 0).Overlapping, 0);
  std::vector<std::string> Scored;
  for (const std::string& Line : ListAnnotations(Scoring))
    if (Line.find(" 300+") != std::string::npos || Line.find(" 330+") != std::string::npos) Scored.push_back(Line);
  EXPECT_EQ(Scored, (std::vector<std::string>{"Sleep stage 1 300+30", "Sleep stage 3 330+30"}));
  EXPECT_EQ(Notes(), 1) << PromptTexts();
  EXPECT_TRUE(std::none_of(Prompts.Prompts.begin(), Prompts.Prompts.end(), [](const TPrompt& P) {
    return P.Type == TMsgDlgType::mtError;
  })) << PromptTexts();
}

}  // namespace
}  // namespace quorvel::fullversiontest
