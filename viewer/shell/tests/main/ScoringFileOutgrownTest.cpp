// Scoring in a file whose records the work outgrows: a scoring file another program wrote with small records (one
// record of 498 bytes, records of 100 bytes, records of 1 s with two annotation signals) and the program's own
// consensus (one record sized to its TALs) put in place of the scorer's file. Through the scorer's own paths (a
// stage key, a long text over a selection, the oxygen saturation analysis; autosave, Stop, File > Exit with its
// Save As..., Retry) the file holds every annotation once afterwards, as EDFlib and the program read it, or, while
// the disk fails, it keeps its bytes and the boxes say why.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FullVersionTestSupport.h"
#include "foundation/Prompter.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/RollbackJournal.h"
#include "testkit/FileBytes.h"
#include "testkit/recording/CheckerFindings.h"
#include "testkit/scenarios/RespiratoryScenarios.h"
#include "viewer/analyses/dialogs/CustomFrmAutomaticAnalysis.h"
#include "viewer/display/panels/QVCustomFilePanel.h"

#ifdef QUORVEL_HAVE_EDFLIB
#include <edflib.h>
#endif

namespace quorvel::fullversiontest {
namespace {

using testsupport::EdfBuilder;
using testsupport::EdfFormat;

// A night of 20 minutes as the peer program stored it: four stages of five epochs, lights, two split marks and
// four respiratory events.
struct TStored {
  double Onset;
  double Duration;  // 0: none written
  const char* Text;
};
const std::vector<TStored> Night = {
    {0, 300, "Sleep stage W"},  {29.7, 0, "Lights off"},     {300, 300, "Sleep stage 1"},
    {450, 0, "Split report"},   {600, 300, "Sleep stage 2"}, {620.5, 12, "Obstructive apnea"},
    {700, 15, "Hypopnea"},      {900, 300, "Sleep stage R"}, {950, 20, "Central apnea"},
    {1050, 0, "!Split report"}, {1100, 12, "Hypopnea"},      {1190, 0, "Lights on"},
};

std::optional<double> DurationOf(const TStored& S) {
  return S.Duration > 0 ? std::optional<double>(S.Duration) : std::nullopt;
}

// A scoring file as another program (or the program's consensus) wrote it.
struct TShape {
  const char* Name;
  std::function<EdfBuilder(int Year, int Month)> Make;
};

EdfBuilder ScoringFile(int Year, int Month, double RecordDuration) {
  EdfBuilder B;
  B.Format(EdfFormat::EdfPlusC)
      .Patient("P1 M 01-JAN-1970 Test")
      .Start(Year, Month, 1, 22, 0, 0)
      .RecordDuration(RecordDuration);
  return B;
}

const std::vector<TShape>& Shapes() {
  static const std::vector<TShape> List = {
      {"OneRecordOf498Bytes",
       [](int Year, int Month) {
         EdfBuilder B = ScoringFile(Year, Month, 0);
         B.Records(1).AddAnnotationSignal(249);
         for (const TStored& S : Night) B.Annotate(S.Onset, S.Text, DurationOf(S));
         return B;
       }},
      {"RecordsOf100Bytes",
       [](int Year, int Month) {
         EdfBuilder B = ScoringFile(Year, Month, 0);
         B.Records(static_cast<int64_t>(Night.size())).AddAnnotationSignal(50);
         for (size_t I = 0; I < Night.size(); ++I)
           B.AnnotateInRecord(static_cast<int64_t>(I), Night[I].Onset, Night[I].Text, DurationOf(Night[I]));
         return B;
       }},
      {"OneSecondRecordsWithTwoAnnotationSignals",
       [](int Year, int Month) {
         EdfBuilder B = ScoringFile(Year, Month, 1);
         B.Records(1200).AddAnnotationSignal(32).AddAnnotationSignal(20);
         for (const TStored& S : Night) B.Annotate(S.Onset, S.Text, DurationOf(S));
         B.Annotate(100.5, "Snore", std::nullopt, 1);
         return B;
       }},
      {"AConsensusSizedToItsTALs",
       [](int Year, int Month) {
         EdfBuilder B = ScoringFile(Year, Month, 1200);
         B.Records(1).AddAnnotationSignal(0);
         for (const TStored& S : Night)
           if (std::string(S.Text).rfind("Sleep stage", 0) == 0) B.Annotate(S.Onset, S.Text, DurationOf(S));
         return B;
       }},
  };
  return List;
}

// One annotation as a reader gives it back.
struct TRead {
  std::string Text;
  long double Onset = 0;
  long double Duration = 0;
  bool operator==(const TRead&) const = default;
};

// The text as it reads back: a TAL keeps no blanks or line ends at its ends.
std::string Trimmed(std::string Text) {
  while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ') Text.pop_back();
  size_t First = 0;
  while (First < Text.size() && static_cast<unsigned char>(Text[First]) <= ' ') ++First;
  return Text.substr(First);
}

// Sorted by text, then onset: equal onsets may come back in any order.
std::vector<TRead> Sorted(std::vector<TRead> Reads) {
  std::sort(Reads.begin(), Reads.end(),
            [](const TRead& A, const TRead& B) { return A.Text != B.Text ? A.Text < B.Text : A.Onset < B.Onset; });
  return Reads;
}

std::vector<TRead> ReadsOf(TCustomEDFplusAnnotationList& List) {
  std::vector<TRead> Reads;
  for (int32_t I = 0; I < List.Count(); ++I) {
    const TEDFPlusAnnotation& A = *List.Items(I);
    Reads.push_back({Trimmed(A.Text()), A.Onset(), A.Duration()});
  }
  return Sorted(Reads);
}

// What our reader finds in the file at Path.
std::vector<TRead> ReadByUs(const std::string& Path) {
  TEDFplusFile File;
  File.SetFileName(Path);
  File.SetReadOnly(true);
  File.SetAnnotationLoadMode(AnnotationsAtOpening);
  File.Open();
  EXPECT_TRUE(File.Valid()) << Path;
  return ReadsOf(File.Annotations());
}

// Both read alike: the same texts (Cut: to the length EDFlib gives) at the same times (to Tolerance seconds).
void ExpectAlike(const std::vector<TRead>& Read, const std::vector<TRead>& Expected, long double Tolerance,
                 size_t Cut = std::string::npos) {
  ASSERT_EQ(Read.size(), Expected.size());
  for (size_t I = 0; I < Read.size(); ++I) {
    SCOPED_TRACE(Expected[I].Text.substr(0, 40));
    EXPECT_EQ(Read[I].Text, Expected[I].Text.substr(0, Cut));
    EXPECT_NEAR(static_cast<double>(Read[I].Onset), static_cast<double>(Expected[I].Onset),
                static_cast<double>(Tolerance));
    EXPECT_NEAR(static_cast<double>(Read[I].Duration), static_cast<double>(Expected[I].Duration),
                static_cast<double>(Tolerance));
  }
}

// Every annotation of Expected once in the file at Path, as the program reads it (exactly) and as EDFlib reads it
// (to its 100 ns); nothing for the checker to say.
void ExpectWhole(const std::string& Path, const std::vector<TRead>& Expected) {
  ExpectAlike(ReadByUs(Path), Expected, 1e-9L);
  EXPECT_EQ(testsupport::CheckerFindings(Path), std::vector<std::string>{}) << Path;
#ifdef QUORVEL_HAVE_EDFLIB
  edf_hdr_struct Header{};
  if (edfopen_file_readonly(Path.c_str(), &Header, EDFLIB_READ_ALL_ANNOTATIONS) != 0) {
    ADD_FAILURE() << "EDFlib cannot open " << Path << ": " << Header.filetype;
    return;
  }
  std::vector<TRead> Theirs;
  for (long long I = 0; I < Header.annotations_in_file; ++I) {
    edf_annotation_struct A{};
    edf_get_annotation(Header.handle, static_cast<int>(I), &A);
    Theirs.push_back({A.annotation, static_cast<long double>(A.onset) / EDFLIB_TIME_DIMENSION,
                      A.duration_l < 0 ? 0 : static_cast<long double>(A.duration_l) / EDFLIB_TIME_DIMENSION});
  }
  edfclose_file(Header.handle);
  ExpectAlike(Sorted(Theirs), Expected, 1.0L / EDFLIB_TIME_DIMENSION, EDFLIB_MAX_ANNOTATION_LEN);
#endif
}

class ScoringFileOutgrown : public FullVersionWindowTest, public ::testing::WithParamInterface<size_t> {
 protected:
  // The peer's scoring file in the scorer's place, the night opened and jd logged in.
  void LogInOverThePeersFile() {
    fs::create_directories(Tree / "scores");
    Shapes()[GetParam()].Make(2024, 3).WriteTo(ScoringPath());
    OpenNight();
    Score();
    EXPECT_EQ(PromptTexts(), "");
  }
  // A stage key on the sixth epoch and a note of 2 KB typed over a selection on the EEG row of the first page.
  void ScoreAndNote() {
    TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *Window->FullContainer();
    C.SetTimeWindowPeriod(0, At(150), At(180));
    Stage(3);
    C.SetTimeWindowPeriod(0, At(0), At(30));
    TQVCustomFilePanel& Page = *C.GetFilePanel(0);
    const TRect Row = C.GetCalibrationPanel(0)->GetCalibration(0)->RowRect();
    TRect Area;
    Page.GetDataAreaRect(Area);
    Page.Selections().Add(TQVCustomFilePanelSelection::CreateWithRect(Area.Left + 60, Row.Top + 1, Area.Left + 90,
                                                                      Row.Bottom - 1, clYellow, 100));
    std::string Note = "Note:";
    while (Note.size() < 2048) Note += " the patient woke and asked for water";
    TUserAnnotationListItem Item;
    Item.Text = Note;
    Window->ApplyUserAnnotation(&Item);
    EXPECT_EQ(PromptTexts(), "");
  }
  std::vector<TRead> Work() const { return ReadsOf(Window->ScoringFile()->Annotations()); }
  // File > Exit; whether the window closed.
  bool Exit() {
    Window->Container()->UndoRedoList().Modified = false;
    Window->show();
    Window->Action("MenuItem_Exit")->trigger();
    return !Window->isVisible();
  }
  static std::string Failed(const std::string& Cause) {
    return "There was an error while saving the manual analysis file\r\n\r\n" + Cause;
  }
};

// Autosave and Stop write the work whole, in place or anew.
TEST_P(ScoringFileOutgrown, AutosaveAndStopWriteEveryAnnotation) {
  LogInOverThePeersFile();
  ScoreAndNote();
  const std::vector<TRead> Expected = Work();
  Window->AutoSaveTimerTick();
  EXPECT_EQ(PromptTexts(), "");
  ExpectWhole(ScoringPath(), Expected);
  // Scoring goes on in the file the save wrote, and Stop saves it again.
  Window->Container()->SetTimeWindowPeriod(0, At(180), At(210));
  Stage(4);
  const std::vector<TRead> More = Work();
  Window->StopManualAnalysis();
  EXPECT_EQ(PromptTexts(), "");
  ExpectWhole(ScoringPath(), More);
}

// While the disk is full the file keeps its bytes and the work stays in memory, whichever way it is asked to save;
// File > Exit's Save As... then writes all of it elsewhere, and the window goes.
TEST_P(ScoringFileOutgrown, AFullDiskLeavesTheFileAndExitSavesTheWorkAs) {
  LogInOverThePeersFile();
  const std::string Bytes = testsupport::ReadWholeFile(ScoringPath());
  ScoreAndNote();
  const std::vector<TRead> Expected = Work();
  const std::string Copy = Tree / "copy/PSG01_jd.edf";
  fs::create_directories(Tree / "copy");
  bool CopyChosen = false;
  std::vector<TFileDialogRequest> Requests;
  Window->ChooseFiles = [&](const TFileDialogRequest& R, std::vector<std::string>& Chosen) {
    Requests.push_back(R);
    Chosen = {Copy};
    CopyChosen = true;
    return true;
  };
  SetDiskHook([&CopyChosen](const TDiskCall& Call) -> int64_t {
    if (!CopyChosen && (Call.Operation == TDiskOperation::Write || Call.Operation == TDiskOperation::Open)) {
      errno = ENOSPC;
      return -1;
    }
    return PerformDiskCall(Call);
  });
  // The autosave: the box, the question, Cancel.
  Prompts.Answers = {mrOk, mrCancel};
  Window->AutoSaveTimerTick();
  ASSERT_EQ(Prompts.Prompts.size(), 2u) << PromptTexts();
  const std::string Said = Prompts.Prompts[0].Text;
  EXPECT_EQ(Said.rfind(Failed("Saving the annotations failed: "), 0), 0u) << Said;
  EXPECT_NE(Said.find(SystemErrorText(ENOSPC)), std::string::npos) << Said;
  EXPECT_EQ(Said.find("Buffer to small"), std::string::npos) << Said;
  EXPECT_EQ(Prompts.Prompts[1].Text.rfind("The manual analysis has NOT been saved.", 0), 0u);
  EXPECT_EQ(testsupport::ReadWholeFile(ScoringPath()), Bytes);
  EXPECT_EQ(Work(), Expected);
  // File > Exit: the same box and question; Save As... writes the work into the copy, and the window goes.
  Prompts.Prompts.clear();
  Prompts.Answers = {mrOk, mrYes};
  EXPECT_TRUE(Exit()) << PromptTexts();
  ASSERT_EQ(Prompts.Prompts.size(), 2u) << PromptTexts();
  EXPECT_EQ(Prompts.Prompts[0].Text, Said);
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_EQ(Requests[0].ObjectName, "DlgSaveScoringCopy");
  SetDiskHook(nullptr);
  EXPECT_EQ(testsupport::ReadWholeFile(ScoringPath()), Bytes);
  ExpectWhole(Copy, Expected);
}

// A write that fails at Stop: nothing of the save stays (Cancel shows it), and Retry saves it all.
TEST_P(ScoringFileOutgrown, AFailedWriteAtStopIsRetried) {
  LogInOverThePeersFile();
  ScoreAndNote();
  const std::vector<TRead> Expected = Work();
  const auto Before = testsupport::FolderListing(Tree / "scores");
  for (const TModalResult Answer : {mrCancel, mrRetry}) {
    Prompts.Prompts.clear();
    Prompts.Answers = {mrOk, Answer};
    FailWrites(true);
    Window->StopManualAnalysis();
    SetDiskHook(nullptr);
    ASSERT_EQ(Prompts.Prompts.size(), 2u) << PromptTexts();
    EXPECT_NE(Prompts.Prompts[0].Text.find(SystemErrorText(ENOSPC)), std::string::npos) << PromptTexts();
    EXPECT_EQ(Prompts.Prompts[1].Text.rfind("The manual analysis has NOT been saved.", 0), 0u);
    if (Answer == mrCancel) {
      EXPECT_EQ(Window->ManualAnalysisMode(), 1);
      EXPECT_EQ(testsupport::FolderListing(Tree / "scores"), Before);
      EXPECT_EQ(Work(), Expected);
    }
  }
  EXPECT_EQ(Window->ManualAnalysisMode(), 0);
  ExpectWhole(ScoringPath(), Expected);
}

// A file at the journal's name that is no journal (the login names it) stops the save that would write the file anew
// as it stops one in place, in the same words: the folder stays as it was and the work waits in memory; once that
// file has gone, Stop saves the work whole.
TEST_P(ScoringFileOutgrown, AFileAtTheJournalsNameStopsTheWholeRewrite) {
  fs::create_directories(Tree / "scores");
  testsupport::WriteWholeFile(RollbackJournalPath(ScoringPath()), "my notes");
  LogInOverThePeersFile();
  ScoreAndNote();
  const std::vector<TRead> Expected = Work();
  const auto Before = testsupport::FolderListing(Tree / "scores");
  Prompts.Answers = {mrOk, mrCancel};
  Window->AutoSaveTimerTick();
  ASSERT_EQ(Prompts.Prompts.size(), 2u) << PromptTexts();
  EXPECT_EQ(Prompts.Prompts[0].Text, Failed("Saving the annotations failed: " + JournalNameTakenBy(ScoringPath())));
  EXPECT_EQ(testsupport::FolderListing(Tree / "scores"), Before);
  EXPECT_EQ(Work(), Expected);
  fs::remove(RollbackJournalPath(ScoringPath()));
  Prompts.Prompts.clear();
  Window->StopManualAnalysis();
  EXPECT_EQ(PromptTexts(), "");
  ExpectWhole(ScoringPath(), Expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ScoringFileOutgrown, ::testing::Range(size_t{0}, Shapes().size()),
                         [](const ::testing::TestParamInfo<size_t>& Info) { return Shapes()[Info.param].Name; });

// The oxygen saturation analysis over a night whose scoring file another program wrote in one record of 498 bytes:
// its result does not fit that record, and the autosave writes the file anew with every annotation, once.
class ScoringFileOutgrownByAnAnalysis : public FullVersionWindowTest {};

TEST_F(ScoringFileOutgrownByAnAnalysis, TheResultAndTheNightAreSavedWhole) {
  testsupport::TRespiratoryScenario Scenario;
  Scenario.Seconds = 1200;
  Scenario.Drops = {{200, 30, 6, 0}, {640, 30, 6, 0}};
  const std::string Recording = Tree / "PSG01.edf";
  testsupport::WriteRespiratoryScenario(Scenario, Recording);
  fs::create_directories(Tree / "scores");
  Shapes()[0].Make(2024, 1).WriteTo(ScoringPath());
  std::vector<std::string> Names{Recording};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  for (int32_t S = 0; S < 4; ++S)
    ASSERT_NE(Window->Container()->AddSignal(0, "0:(" + std::to_string(S) + ")", -1, 0), nullptr);
  Window->Container()->SetTimeWindowPeriod(0, At(0), At(30));
  Window->UpdateMenus();
  Score();
  const std::string Before = testsupport::ReadWholeFile(ScoringPath());
  OnDialog = [&](QDialog& D) {
    auto& Analysis = dynamic_cast<TCustomFrmAutomaticAnalysis&>(D);
    Analysis.ShowForm();
    Prompts.Answers = {mrOk};
    Analysis.BtnStartAnalysisClick();
    return Analysis.result();
  };
  Window->Action("MenuItem_AutomaticOxygenSaturationAnalysis")->trigger();
  ASSERT_EQ(Prompts.Prompts.size(), 1u) << PromptTexts();
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Analysis ready");
  const std::vector<TRead> Expected = ReadsOf(Window->ScoringFile()->Annotations());
  // The result document and the desaturations joined the night.
  EXPECT_GT(Expected.size(), Night.size() + 2);
  EXPECT_EQ(
      std::count_if(Expected.begin(), Expected.end(),
                    [](const TRead& R) { return R.Text.find("Oxygen Saturation histogram") != std::string::npos; }),
      1);
  Prompts.Prompts.clear();
  Window->AutoSaveTimerTick();
  EXPECT_EQ(PromptTexts(), "");
  EXPECT_NE(testsupport::ReadWholeFile(ScoringPath()), Before);
  ExpectWhole(ScoringPath(), Expected);
  // Nothing is left to save at Stop.
  Window->StopManualAnalysis();
  EXPECT_EQ(PromptTexts(), "");
  ExpectAlike(ReadByUs(ScoringPath()), Expected, 1e-9L);
}

}  // namespace
}  // namespace quorvel::fullversiontest
