// The consensus hypnogram command of the main window offscreen, with the dialogs scripted: a
// new file shown as "Consensus" in one undo step, an open consensus replaced in place, the
// refusals of read-only and foreign targets, and a failed export that changes no file.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "edf-builder/EdfBuilder.h"
#include "foundation/FileStream.h"
#include "foundation/Format.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFplusFile.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"
#include "testkit/recording/CheckerFindings.h"
#include "viewer/display/calibration/QVCustomSignalCalibrationPanel.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/controls/QVUnicodeHintWindow.h"
#include "viewer/display/export/FrmEditEDFplusPatRecInfo.h"
#include "viewer/display/export/FrmExportConsensusHypnogram.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainerGUI.h"
#include "viewer/display/panels/PanelAreas.h"
#include "viewer/display/rows/SignalRows.h"
#include "viewer/shell/files/FrmSelectPatientIds.h"
#include "viewer/shell/main/FrmQuorvelMain.h"

namespace quorvel {
namespace {

namespace tb = testsupport;

// A scorer's night from 22:00: 4 records of 30 s, one stage annotation per record.
void WriteScorer(const std::string& Name, const std::vector<const char*>& Stages,
                 const std::string& Patient = "X F 01-JAN-1970 Test") {
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC).Patient(Patient).Start(2024, 1, 1, 22).RecordDuration(30);
  B.Records(static_cast<int64_t>(Stages.size()));
  B.AddSignal(tb::EdfSignal("Pos").SamplesPerRecord(1));
  B.AddAnnotationSignal();
  for (size_t I = 0; I < Stages.size(); ++I) B.Annotate(static_cast<double>(I) * 30, Stages[I], 30);
  B.WriteTo(Name);
}

// One stage of a scorer: onset and duration in seconds from 22:00.
struct TStage {
  double Onset;
  const char* Text;
  double Duration;
};

// A scorer's file from 22:00 with the stages given: annotations only, as the program writes a
// scoring file (its period is that of its annotations), or beside a position signal in 4 records
// of 30 s (its period is 2 minutes).
void WriteScorerStages(const std::string& Name, const std::vector<TStage>& Stages, bool Signal) {
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC).Patient("X F 01-JAN-1970 Test").Start(2024, 1, 1, 22);
  if (Signal)
    B.RecordDuration(30).Records(4).AddSignal(tb::EdfSignal("Pos").SamplesPerRecord(1));
  else
    B.RecordDuration(0).Records(1);
  B.AddAnnotationSignal();
  for (const TStage& S : Stages) B.Annotate(S.Onset, S.Text, S.Duration);
  B.WriteTo(Name);
}

std::string Bytes(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

std::vector<std::string> StagesIn(const std::string& Name) {
  // The checker finds nothing to say about a consensus the program wrote.
  EXPECT_EQ(tb::CheckerFindings(Name), std::vector<std::string>{}) << Name;
  TEDFplusFile Read;
  Read.SetFileName(Name);
  Read.SetReadOnly(true);
  Read.Open();
  std::vector<std::string> Result;
  for (int32_t I = 0; I < Read.Annotations().Count(); ++I) Result.push_back(Read.Annotations().Items(I)->Text());
  Read.Close();
  return Result;
}

class FrmQuorvelMainConsensus : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CreateTreeSettings(Env, Tree);
    WriteScorer(Tree / "a.edf", {"Sleep stage W", "Sleep stage 2", "Sleep stage 3", "Sleep stage R"});
    WriteScorer(Tree / "b.edf", {"Sleep stage W", "Sleep stage 2", "Sleep stage 2", "Sleep stage R"});
    ASSERT_NO_FATAL_FAILURE(Show({Tree / "a.edf", Tree / "b.edf"}, true));
  }
  // A new window over the files, one row of each file's annotations (shown as hypnograms when
  // asked), its period the first two minutes.
  void Show(const std::vector<std::string>& Files, bool Hypnograms) {
    Window = std::make_unique<TFrmQuorvelMain>();
    Window->ExecDialog = [this](QDialog& D) {
      if (auto* C = dynamic_cast<TFrmExportConsensusHypnogram*>(&D)) {
        if (!Plain)
          C->RBEDFplusClick();
        else
          C->RBEDFClick();
        (Whole ? C->RBWholeRecording : C->RBTimeWindowTiming)->setChecked(true);
        C->SetExportFileName(Target);
        C->BtnCalculateClick();
        return C->result();
      }
      if (auto* Identification = dynamic_cast<TFrmEditEDFplusPatRecInfo*>(&D)) {
        if (OnIdentification) OnIdentification(*Identification);
        return Identified;
      }
      // Files of several patients: all are valid, the screen shows ShownPatient.
      if (auto* Ids = dynamic_cast<TFrmSelectValidPatientIDs*>(&D)) {
        Ids->BtnSelectAllClick();
        return int(QDialog::Accepted);
      }
      if (auto* Shown = dynamic_cast<TFrmSelectPatientId*>(&D)) {
        const auto Items = Shown->LBPatientIDs->findItems(QString::fromStdString(ShownPatient), Qt::MatchExactly);
        if (Items.isEmpty()) return int(QDialog::Rejected);
        Shown->LBPatientIDs->setCurrentItem(Items[0]);
        return int(QDialog::Accepted);
      }
      return int(QDialog::Rejected);
    };
    Window->FormCreate();
    Window->resize(1200, 800);
    std::vector<std::string> Names = Files;
    ASSERT_TRUE(Window->AddFiles(Names, false));
    for (int32_t F = 0; F < Window->FilesList()->Count(); ++F) {
      const auto* Plus = dynamic_cast<const TCustomEDFPlusFile*>(Window->FilesList()->Files(F));
      ASSERT_NE(Plus, nullptr);
      TEDFSourceDataToScreenSignalLink* Link =
          Screen().AddSignal(0, Format("%d:(%d)", {F, Plus->AnnotationSignals().front()}), -1, 0);
      ASSERT_NE(Link, nullptr);
      if (Hypnograms) Link->Row()->SetShowAsHypnogram(true);
    }
    const IHPDateTime Start = Window->FilesList()->GetStartTime();
    Screen().SetWindowPeriodNoSync(0, Start, THPDateTime::CreateOffset(Start, 120));
    Screen().SetActiveTimeWindow(0);
  }
  void TearDown() override {
    Window.reset();
    ResetConsensusHypnogramFolder();
    UninstallUnicodeHintWindow();
    FreeSettings();
    Env.Restore();
  }
  TQVEDFPanelXMLLayoutContainerGUI& Screen() const { return *Window->Container(); }
  int32_t Rows(int32_t W) const { return Screen().GetCalibrationLinks(W)->GetCount(); }
  std::string Label(int32_t W, int32_t R) const {
    return Screen().GetCalibrationLinks(W)->GetItem(R)->GetCalibration()->Label();
  }
  // The command from the menu with the prompts answered in order; the prompts' captions.
  std::vector<std::string> Run(std::vector<TModalResult> Answers) {
    Prompts.Prompts.clear();
    Prompts.Answers.assign(Answers.begin(), Answers.end());
    Window->UpdateMenus();
    EXPECT_TRUE(Window->Action("MenuItem_ActiveTimeWindowConsensusHypnogram")->isEnabled());
    Window->Action("MenuItem_ActiveTimeWindowConsensusHypnogram")->trigger();
    std::vector<std::string> Captions;
    for (const TPrompt& P : Prompts.Prompts) Captions.push_back(P.Caption);
    return Captions;
  }
  std::vector<std::string> History() const {
    std::vector<std::string> Texts;
    for (int32_t I = 0; I < Screen().UndoRedoList().Count(); ++I)
      Texts.push_back(Screen().UndoRedoList().GetItem(I).Text);
    return Texts;
  }
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> Names;
    for (const auto& Entry : std::filesystem::directory_iterator(Tree.Root()))
      Names.push_back(Entry.path().filename().string());
    return Names;
  }

  test::TTree Tree;
  tb::TScopedEnvironment Env;
  TScriptedPrompter Prompts;
  TScopedPrompter PrompterScope{Prompts};
  std::unique_ptr<TFrmQuorvelMain> Window;
  std::string Target = Tree / "c.edf";
  bool Plain = false;
  bool Whole = false;
  int Identified = QDialog::Accepted;
  std::function<void(TFrmEditEDFplusPatRecInfo&)> OnIdentification;
  std::string ShownPatient;
};

TEST_F(FrmQuorvelMainConsensus, ANewFileIsShownAsConsensusAndAnOpenOneIsReplaced) {
  const std::vector<std::string> Before = History();
  EXPECT_EQ(Run({mrOk}), std::vector<std::string>{"Export successful"});
  ASSERT_EQ(Window->FilesList()->Count(), 3);
  EXPECT_EQ(Window->FilesList()->Files(2)->FileName(), Target);
  EXPECT_EQ(StagesIn(Target),
            (std::vector<std::string>{"Sleep stage W", "Sleep stage 2", "Sleep stage ?", "Sleep stage R"}));
  // A new window shows the file as "Consensus"; the whole command is one step.
  ASSERT_EQ(Screen().GetTimeWindowCount(), 2);
  ASSERT_EQ(Rows(1), 1);
  EXPECT_EQ(Label(1, 0), "Consensus");
  std::vector<std::string> Expected = Before;
  Expected.push_back("Compute consensus hypnogram");
  EXPECT_EQ(History(), Expected);

  // Again over the first minute of the other window: the open consensus is replaced, its backup
  // and the temporary file are gone, and the new content is open and shown where the old one
  // was, in its own window.
  Screen().SetActiveTimeWindow(0);
  const IHPDateTime Start = Window->FilesList()->GetStartTime();
  Screen().SetWindowPeriodNoSync(0, Start, THPDateTime::CreateOffset(Start, 60));
  EXPECT_EQ(Run({mrYes, mrOk}), (std::vector<std::string>{"Overwrite file confirmation", "Export successful"}));
  EXPECT_EQ(StagesIn(Target), (std::vector<std::string>{"Sleep stage W", "Sleep stage 2"}));
  ASSERT_EQ(Window->FilesList()->Count(), 3);
  EXPECT_EQ(Window->FilesList()->Files(2)->FileName(), Target);
  EXPECT_EQ(Screen().GetTimeWindowCount(), 2);
  EXPECT_EQ(Rows(0), 2);
  ASSERT_EQ(Rows(1), 1);
  EXPECT_EQ(Label(1, 0), "Consensus");
  const std::vector<std::string> Files = FolderNames();
  for (const std::string& Name : Files)
    EXPECT_TRUE(Name.find(".bak") == std::string::npos && Name.find(".partial") == std::string::npos) << Name;
  // Closing and reopening the file recorded no "File close" or "File open" of their own.
  Expected.push_back("Compute consensus hypnogram");
  EXPECT_EQ(History(), Expected);
  // One undo puts the screen of before the replacement back.
  Window->BtnUndoClick();
  EXPECT_EQ(Window->FilesList()->Count(), 3);
  EXPECT_EQ(Rows(0), 2);
  ASSERT_EQ(Rows(1), 1);
  EXPECT_EQ(Label(1, 0), "Consensus");
}

// The final box says what the consensus covers and what it leaves out, scorer by scorer, and a
// failure names the scorer's file and the cause. Scorers "ab" and "cd" over the first two
// minutes (the window's period, or the whole recording).
TEST_F(FrmQuorvelMainConsensus, TheFinalBoxSaysWhatTheConsensusCoversOrWhyThereIsNone) {
  const std::vector<TStage> Full{
      {0, "Sleep stage W", 30}, {30, "Sleep stage 2", 30}, {60, "Sleep stage 3", 30}, {90, "Sleep stage R", 30}};
  const std::string Ab = Tree / "PSG01_ab.edf";
  const std::string Cd = Tree / "PSG01_cd.edf";
  const std::string Done = "Export to " + Target + " complete\r\n\r\n";
  const std::string Failed = "There was an error during the export\n\r\n\r";
  // The box names the rows whose stages it compared.
  const std::string TookPart = "\r\n\r\nRows that took part: Annotations (PSG01_ab.edf); Annotations (PSG01_cd.edf).";
  const std::string StopsEarly =
      Done +
      "The consensus covers only 01-JAN-2024 22.00.00 till 01-JAN-2024 22.01.00. Left out, as not every scorer scored "
      "it:\r\n- 01-JAN-2024 22.01.00 till 01-JAN-2024 22.02.00 (1 min): PSG01_cd.edf stops at 01-JAN-2024 22.01.00" +
      TookPart;
  struct TCase {
    const char* Name;
    std::vector<TStage> Cd;  // Ab scores the Full stages
    bool Signal;             // files with a signal beside the annotations
    bool Whole;
    std::string Caption, Text;
  };
  const std::vector<TCase> Cases{
      {"both score all of it", Full, false, false, "Export successful",
       Done + "The consensus covers 01-JAN-2024 22.00.00 till 01-JAN-2024 22.02.00, the whole period." + TookPart},
      {"one stops early", {Full[0], Full[1]}, false, false, "Partial consensus exported", StopsEarly},
      // The later stage counts where a scorer's stages overlap; the box says so once.
      {"one writes a stage over two epochs, in capitals",
       {Full[0], Full[1], {30, "SLEEP STAGE 2", 60}, Full[2], Full[3]},
       false,
       false,
       "Export successful",
       Done +
           "The consensus covers 01-JAN-2024 22.00.00 till 01-JAN-2024 22.02.00, the whole period.\r\n\r\n2 sleep "
           "stages in " +
           Cd +
           " overlap the stage before them, the first at 00:00:30 into the recording: the later "
           "stage counts where they overlap." +
           TookPart},
      {"one stops early, whole recording", {Full[0], Full[1]}, false, true, "Partial consensus exported", StopsEarly},
      {"one starts late",
       {Full[1], Full[2], Full[3]},
       false,
       true,
       "Partial consensus exported",
       Done +
           "The consensus covers only 01-JAN-2024 22.00.30 till 01-JAN-2024 22.02.00. Left out, as not every scorer "
           "scored it:\r\n- 01-JAN-2024 22.00.00 till 01-JAN-2024 22.00.30 (30 s): PSG01_cd.edf starts at "
           "01-JAN-2024 22.00.30" +
           TookPart},
      {"no overlap",
       {{60, "Sleep stage 2", 60}},
       false,
       false,
       "Export error",
       Failed + "Unable to get hypnogram from annotation signal: " + Cd +
           " has no sleep stage in the exported period 01-JAN-2024 22.00.00 till 01-JAN-2024 22.01.00; its sleep "
           "stages run from 01-JAN-2024 22.01.00 till 01-JAN-2024 22.02.00, so the scorers' hypnograms do not "
           "overlap.\n\r"},
      {"no overlap within files of two minutes",
       {{60, "Sleep stage 2", 60}},
       true,
       false,
       "Export error",
       Failed + "Consensus: Unable to get common time range: the scorers' hypnograms do not overlap (" + Ab +
           " 01-JAN-2024 22.00.00 till 01-JAN-2024 22.01.00; " + Cd +
           " 01-JAN-2024 22.01.00 till 01-JAN-2024 22.02.00)\n\rUnable to compute consensus hypnogram\n\r"},
      {"a stage that is no whole number of seconds",
       {Full[0], {30, "Sleep stage 2", 29.5}, Full[2], Full[3]},
       false,
       false,
       // Known from the files alone: the dialog says it, before any other box.
       "Export error",
       "Unable to get hypnogram from annotation signal: Sleep score duration is not an integer value: the sleep "
       "stage at 00:00:30 into the recording in " +
           Cd + " lasts 29.5 s."},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Window.reset();
    std::filesystem::remove(Target);
    // Where the scorers do not overlap, Ab scores the first minute only.
    const bool Apart = C.Cd.size() == 1;
    WriteScorerStages(Ab, Apart ? std::vector<TStage>{Full[0], Full[1]} : Full, C.Signal);
    WriteScorerStages(Cd, C.Cd, C.Signal);
    // A stage of 29.5 s cannot be drawn as a hypnogram: plain rows of annotations.
    ASSERT_NO_FATAL_FAILURE(Show({Ab, Cd}, false));
    Whole = C.Whole;
    EXPECT_EQ(Run({mrOk}), std::vector<std::string>{C.Caption});
    ASSERT_EQ(Prompts.Prompts.size(), 1u);
    EXPECT_EQ(Prompts.Prompts[0].Text, C.Text);
    EXPECT_EQ(std::filesystem::exists(Target), C.Caption != "Export error");
  }
}

// A scorer's file whose annotations were not read whole (one TAL byte changed) gives no hypnogram, whatever the
// period and the identification: the dialog says so before the identification box and any question, and nothing
// is written.
TEST_F(FrmQuorvelMainConsensus, AScorersFileNotReadWholeIsRefusedBeforeAnyOtherBox) {
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC).Patient("X F 01-JAN-1970 Test").Start(2024, 1, 1, 22).RecordDuration(30);
  B.Records(4).AddSignal(tb::EdfSignal("Pos").SamplesPerRecord(1)).AddAnnotationSignal();
  for (int I = 0; I < 4; ++I) B.Annotate(30.0 * I, I == 2 ? "Sleep stage 3" : "Sleep stage 2", 30);
  const std::string Content = B.Bytes();
  const size_t At = Content.find("+60\x15", static_cast<size_t>(B.HeaderSize() + 2 * B.RecordSize()));
  ASSERT_NE(At, std::string::npos);
  B.PatchBytes(static_cast<int64_t>(At), "x");
  const std::string Damaged = Tree / "d.edf";
  B.WriteTo(Damaged);
  // Opening it says so, once its annotations are read.
  Prompts.Prompts.clear();
  Prompts.Answers = {mrOk};
  ASSERT_NO_FATAL_FAILURE(Show({Tree / "a.edf", Damaged}, true));
  for (int I = 0; I < 500 && Prompts.Prompts.empty(); ++I) QTest::qWait(10);
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "EDF+ annotation error");
  Tree.File("c.edf");
  const std::string Old = Bytes(Target);
  bool Box = false;
  OnIdentification = [&](TFrmEditEDFplusPatRecInfo&) { Box = true; };
  EXPECT_EQ(Run({mrOk}), std::vector<std::string>{"Export error"});
  EXPECT_EQ(Prompts.Prompts.back().Text,
            "Unable to get hypnogram from annotation signal: No hypnogram is read from " + Damaged +
                ": its annotations were not read whole, so the hypnogram would leave out the sleep stages they hold. "
                "Annotations of data record 2 cannot be read: an onset is malformed, has no sign or lies beyond any "
                "date");
  EXPECT_FALSE(Box);
  EXPECT_EQ(Bytes(Target), Old);
}

// A night opened without a layout shows the recording's own stages in its row of all its
// annotations ("Annotations"): that row takes part beside the scorers' hypnograms, and the
// final box names it among the rows that took part, so that the epochs where the recording
// alone differs ("?") are accounted for.
TEST_F(FrmQuorvelMainConsensus, TheFinalBoxNamesTheRowsThatTookPartTheRecordingsOwnAmongThem) {
  WriteScorer(Tree / "PSG01.edf", {"Sleep stage W", "Sleep stage 2", "Sleep stage 3", "Sleep stage R"});
  WriteScorer(Tree / "PSG01_jd.edf", {"Sleep stage W", "Sleep stage 2", "Sleep stage 2", "Sleep stage R"});
  WriteScorer(Tree / "PSG01_ab.edf", {"Sleep stage W", "Sleep stage 2", "Sleep stage 2", "Sleep stage R"});
  ASSERT_NO_FATAL_FAILURE(Show({Tree / "PSG01.edf", Tree / "PSG01_jd.edf", Tree / "PSG01_ab.edf"}, false));
  Screen().GetCalibrationLinks(0)->GetItem(1)->GetCalibration()->SetLabel("Hypnogram (jd)");
  Screen().GetCalibrationLinks(0)->GetItem(2)->GetCalibration()->SetLabel("Hypnogram (ab)");
  ASSERT_NE(Screen().AddSignal(0, "0:(0)", -1, 0), nullptr);
  ASSERT_EQ(Label(0, 0), "Annotations");
  ASSERT_EQ(Label(0, 3), "Pos");
  EXPECT_EQ(Run({mrOk}), std::vector<std::string>{"Export successful"});
  EXPECT_EQ(Prompts.Prompts.back().Text,
            "Export to " + Target +
                " complete\r\n\r\nThe consensus covers 01-JAN-2024 22.00.00 till 01-JAN-2024 22.02.00, the whole "
                "period.\r\n\r\nRows that took part: Annotations (PSG01.edf); Hypnogram (jd) (PSG01_jd.edf); Hypnogram "
                "(ab) (PSG01_ab.edf).\r\n\r\nRows left out, as they show no sleep stages: Pos (PSG01.edf).");
  EXPECT_EQ(StagesIn(Target),
            (std::vector<std::string>{"Sleep stage W", "Sleep stage 2", "Sleep stage ?", "Sleep stage R"}));
}

TEST_F(FrmQuorvelMainConsensus, PlainEDFIsShownAsAHypnogramRow) {
  Plain = true;
  Target = Tree / "c.rec";
  EXPECT_EQ(Run({mrOk}), std::vector<std::string>{"Export successful"});
  EXPECT_EQ(tb::CheckerFindings(Target), std::vector<std::string>{});
  ASSERT_EQ(Window->FilesList()->Count(), 3);
  EXPECT_EQ(Window->FilesList()->Files(2)->FileInfo().GetRecording(),
            "Startdate 01-Jan-2024 Consensus hypnogram created using Quorvel");
  ASSERT_EQ(Screen().GetTimeWindowCount(), 2);
  ASSERT_EQ(Rows(1), 1);
  const TEDFCalibrationToSignalsLink* Row = Screen().GetCalibrationLinks(1)->GetItem(0);
  EXPECT_TRUE(Row->GetShowAsHypnogram());
  EXPECT_EQ(Row->GetCalibration()->Label(), "Consensus");
  // The file holds what the consensus writes: a second run over the first minute replaces it.
  const std::string First = Bytes(Target);
  Screen().SetActiveTimeWindow(0);
  const IHPDateTime Start = Window->FilesList()->GetStartTime();
  Screen().SetWindowPeriodNoSync(0, Start, THPDateTime::CreateOffset(Start, 60));
  EXPECT_EQ(Run({mrYes, mrOk}), (std::vector<std::string>{"Overwrite file confirmation", "Export successful"}));
  EXPECT_NE(Bytes(Target), First);
  EXPECT_EQ(Window->FilesList()->Count(), 3);
}

// Two recordings of different patients are open and the screen shows the other one's patient.
// The consensus writes the patient of the recording its scorers' files belong to; scorers of
// both patients make the identification box say so and propose none, for EDF+ and plain EDF
// alike. A plain EDF consensus keeps its own recording text.
TEST_F(FrmQuorvelMainConsensus, TheConsensusWritesThePatientOfTheScoredRecording) {
  // The other patient sorts first among the open files' patients.
  const std::string One = "R1 M 01-JAN-1970 One", Two = "Q2 F 02-FEB-1980 Two";
  const std::string NoPatient = "No patient information available";
  const std::vector<const char*> Stages{"Sleep stage W", "Sleep stage 2", "Sleep stage 3", "Sleep stage R"};
  WriteScorer(Tree / "one_ab.edf", Stages, One);
  WriteScorer(Tree / "one_cd.edf", Stages, One);
  WriteScorer(Tree / "two_ab.edf", Stages, Two);
  WriteScorer(Tree / "blank_ab.edf", Stages, " ");
  WriteScorer(Tree / "blank_cd.edf", Stages, " ");
  struct TCase {
    const char* Name;
    const char* Scorers[2];  // the files of the window's two rows
    bool Plain;
    const char* Chosen;    // the box's entry the user picks; none: the box's proposal
    const char* Proposed;  // the patient code the box proposes; none: no box
    bool Differ;           // the box says that the patients differ
    std::string Written;
  };
  const TCase Cases[] = {
      {"one recording's scorers, EDF+", {"one_ab.edf", "one_cd.edf"}, false, nullptr, "R1", false, One},
      {"one recording's scorers, plain EDF: no box", {"one_ab.edf", "one_cd.edf"}, true, nullptr, nullptr, false, One},
      {"no patient, plain EDF", {"blank_ab.edf", "blank_cd.edf"}, true, nullptr, nullptr, false, NoPatient},
      {"scorers of both recordings, EDF+", {"one_ab.edf", "two_ab.edf"}, false, nullptr, "", true, "X X X X"},
      {"scorers of both recordings, plain EDF", {"one_ab.edf", "two_ab.edf"}, true, Two.c_str(), "", true, Two},
  };
  ShownPatient = Two;
  int N = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<std::string> Files{Tree / C.Scorers[0], Tree / C.Scorers[1]};
    if (C.Scorers[1] != std::string("two_ab.edf")) Files.push_back(Tree / "two_ab.edf");
    ASSERT_NO_FATAL_FAILURE(Show(Files, true));
    ASSERT_EQ(Screen().GetDisplayedPatientID(), Two);
    // The window shows the two scorers' rows; the other recording stays open.
    if (Rows(0) == 3) Screen().RemoveSignal(0, 2);
    ASSERT_EQ(Rows(0), 2);
    Plain = C.Plain;
    Target = Tree / ("consensus" + std::to_string(++N) + (C.Plain ? ".rec" : ".edf"));
    bool Box = false, Differ = false;
    std::string Code, Warning;
    OnIdentification = [&](TFrmEditEDFplusPatRecInfo& Identification) {
      Box = true;
      Code = Identification.EdtPatientID->text().toStdString();
      Differ = !Identification.LblPatientsDiffer->isHidden();
      Warning = Identification.LblPatientsDiffer->text().toStdString();
      EXPECT_EQ(Identification.CBEDFPatientId->currentIndex() < 0, C.Differ);
      QComboBox* Entries = Identification.CBEDFPatientId;
      for (int I = 0; C.Chosen != nullptr && I < Entries->count(); ++I)
        if (Entries->itemText(I).trimmed().toStdString() == C.Chosen) Entries->setCurrentIndex(I);
    };
    EXPECT_EQ(Run({mrOk}), std::vector<std::string>{"Export successful"});
    EXPECT_EQ(Box, C.Proposed != nullptr);
    if (C.Proposed != nullptr) {
      EXPECT_EQ(Code, C.Proposed);
    }
    EXPECT_EQ(Differ, C.Differ);
    if (C.Differ) {
      EXPECT_EQ(Warning,
                "The exported signals come from the recordings of 2 patients, so no patient identification is "
                "proposed: choose one or fill in the subfields.");
    }
    std::unique_ptr<TCustomBaseEDFFile> Read;
    if (C.Plain)
      Read = std::make_unique<TEDFFile>();
    else
      Read = std::make_unique<TEDFplusFile>();
    Read->SetFileName(Target);
    Read->SetReadOnly(true);
    Read->Open();
    ASSERT_TRUE(Read->Valid());
    EXPECT_EQ(TrimRight(Read->FileInfo().GetPatient()), C.Written);
    if (C.Plain) {
      EXPECT_EQ(TrimRight(Read->FileInfo().GetRecording()),
                "Startdate 01-Jan-2024 Consensus hypnogram created using Quorvel");
    }
  }
}

TEST_F(FrmQuorvelMainConsensus, RefusalsAndFailuresLeaveTheFilesAsTheyWere) {
  ASSERT_EQ(Run({mrOk}), std::vector<std::string>{"Export successful"});
  Screen().SetActiveTimeWindow(0);
  const std::string Old = Bytes(Target);
  const size_t Steps = History().size();
  // A read-only consensus.
  std::filesystem::permissions(Target, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  EXPECT_EQ(Run({mrYes, mrOk}), (std::vector<std::string>{"Overwrite file confirmation", "File is read-only"}));
  EXPECT_EQ(Prompts.Prompts.back().Text,
            "The file you have selected is read-only.\r\n\r\nPlease remove the read-only attribute or select another "
            "filename.");
  std::filesystem::permissions(Target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Plain EDF over the shown EDF+ consensus, and a recording with two signals.
  const std::string Foreign =
      "The file you have selected already exists and \r\ndoes not have the same fileformat.\r\n\r\nPlease select "
      "another filename or fileformat.";
  Plain = true;
  EXPECT_EQ(Run({mrYes, mrOk}), (std::vector<std::string>{"Overwrite file confirmation", "Invalid fileformat"}));
  EXPECT_EQ(Prompts.Prompts.back().Text, Foreign);
  Plain = false;
  // A scorer's file is refused before any question.
  const std::string Scorer = Bytes(Tree / "a.edf");
  Target = Tree / "a.edf";
  EXPECT_EQ(Run({mrOk}), (std::vector<std::string>{"Invalid file name"}));
  EXPECT_EQ(Bytes(Tree / "a.edf"), Scorer);
  // A cancelled identification fails the export: the open consensus keeps its content.
  Target = Tree / "c.edf";
  Identified = QDialog::Rejected;
  EXPECT_EQ(Run({mrYes, mrOk}), (std::vector<std::string>{"Overwrite file confirmation", "Export error"}));
  EXPECT_EQ(Prompts.Prompts.back().Text,
            "There was an error during the export\n\r\n\rNo recording info\n\rNo patient info\n\r");
  EXPECT_EQ(Bytes(Target), Old);
  EXPECT_EQ(Window->FilesList()->Count(), 3);
  EXPECT_EQ(History().size(), Steps);
  // A disk that changes what it was given (an onset's sign) leaves a new content that does not read back: it never
  // replaces the old one, which stays open, and the export says why.
  Identified = QDialog::Accepted;
  // Only the new content is changed, the first write of stages.
  auto Changes = std::make_shared<int>(0);
  SetDiskHook([Changes](const TDiskCall& Call) -> int64_t {
    if (Call.Operation != TDiskOperation::Write || Call.Count <= 0) return PerformDiskCall(Call);
    std::string Written(static_cast<const char*>(Call.Buffer), static_cast<size_t>(Call.Count));
    if (const size_t At = Written.find("Sleep stage"); At != std::string::npos && (*Changes)++ == 0) {
      const size_t Sign = Written.rfind('+', At);
      if (Sign != std::string::npos) Written[Sign] = 'x';
    }
    TDiskCall Changed = Call;
    Changed.Buffer = Written.data();
    return PerformDiskCall(Changed);
  });
  const std::vector<std::string> Corrupted = Run({mrYes, mrOk});
  SetDiskHook(nullptr);
  EXPECT_EQ(Corrupted, (std::vector<std::string>{"Overwrite file confirmation", "Export error"}));
  EXPECT_EQ(Prompts.Prompts.back().Text.rfind(
                "There was an error during the export\n\r\n\rThe exported file " + Target + " does not read back: ", 0),
            0u)
      << Prompts.Prompts.back().Text;
  EXPECT_EQ(Bytes(Target), Old);
  ASSERT_EQ(Window->FilesList()->Count(), 3);
  EXPECT_TRUE(Window->FilesList()->Files(2)->Active());
  for (const std::string& Name : FolderNames())
    EXPECT_TRUE(Name.find(".bak") == std::string::npos && Name.find(".partial") == std::string::npos) << Name;
}

// Replacing an open consensus takes two names for itself beside it, the export's file "<name>.partial" and the
// backup "<name>.0.bak": what a user keeps there (a link that leads nowhere, a link to a user's file) is passed
// over and left as it is, and nothing else beside the consensus changes.
TEST_F(FrmQuorvelMainConsensus, ReplacingAnOpenConsensusLeavesWhatTheUserKeepsAtTheNamesItTakes) {
  ASSERT_EQ(Run({mrOk}), std::vector<std::string>{"Export successful"});
  Screen().SetActiveTimeWindow(0);
  const IHPDateTime Start = Window->FilesList()->GetStartTime();
  Screen().SetWindowPeriodNoSync(0, Start, THPDateTime::CreateOffset(Start, 60));
  Tree.File("mine.txt");
  Tree.Link("c.edf.partial", Tree / "nowhere.edf");
  Tree.Link("c.edf.0.bak", Tree / "mine.txt");
  // The folder beside the consensus (the settings' folders below it aside).
  const auto Beside = [this] {
    auto Listing = tb::FolderListing(Tree.Root());
    std::erase_if(Listing, [](const auto& Entry) { return Entry.first.find('/') != std::string::npos; });
    Listing.erase("c.edf");
    return Listing;
  };
  const auto Before = Beside();
  EXPECT_EQ(Run({mrYes, mrOk}), (std::vector<std::string>{"Overwrite file confirmation", "Export successful"}));
  EXPECT_EQ(StagesIn(Target), (std::vector<std::string>{"Sleep stage W", "Sleep stage 2"}));
  EXPECT_EQ(Beside(), Before);
}

// Scorers whose files hold their stages alone (one signal, of the consensus' own kind): a scorer's file as the
// target, a link to it, or a hard link to the open consensus (replaced only under a name that leads to it) is
// refused by the dialog before its overwrite question; every file and row stays as it was.
TEST_F(FrmQuorvelMainConsensus, AScorersFileOrAHardLinkToAnOpenFileIsNeverTheTarget) {
  const std::vector<TStage> D{
      {0, "Sleep stage W", 30}, {30, "Sleep stage 2", 30}, {60, "Sleep stage 2", 30}, {90, "Sleep stage R", 30}};
  const std::vector<TStage> E{
      {0, "Sleep stage W", 30}, {30, "Sleep stage 3", 30}, {60, "Sleep stage 2", 30}, {90, "Sleep stage R", 30}};
  WriteScorerStages(Tree / "d.edf", D, false);
  WriteScorerStages(Tree / "e.edf", E, false);
  ASSERT_NO_FATAL_FAILURE(Show({Tree / "d.edf", Tree / "e.edf"}, false));
  ASSERT_EQ(Run({mrOk}), std::vector<std::string>{"Export successful"});
  Screen().SetActiveTimeWindow(0);
  std::filesystem::create_symlink(Tree / "e.edf", Tree / "link-e.edf");
  std::filesystem::create_hard_link(Target, Tree / "hard-c.edf");
  const std::vector<std::string> Files{Tree / "d.edf", Tree / "e.edf", Target};
  std::vector<std::string> Before;
  for (const std::string& F : Files) Before.push_back(Bytes(F));
  const size_t Steps = History().size();
  struct TCase {
    std::string Target;
    std::vector<std::string> Captions;
    std::string Text;
  };
  const std::string Why = ": that file is one of the hypnograms being combined.\r\n\r\nPlease choose another name.";
  for (const TCase& C : std::vector<TCase>{
           {Tree / "d.edf", {"Invalid file name"}, "The export cannot be saved as " + Tree / "d.edf" + Why},
           {Tree / "link-e.edf", {"Invalid file name"}, "The export cannot be saved as " + Tree / "link-e.edf" + Why},
           {Tree / "hard-c.edf",
            {"Invalid file name"},
            "The export cannot be saved as " + Tree / "hard-c.edf" +
                ": that file is open in Quorvel.\r\n\r\nPlease choose another name."}}) {
    SCOPED_TRACE(C.Target);
    Target = C.Target;
    EXPECT_EQ(Run({mrYes, mrOk}), C.Captions);
    EXPECT_EQ(Prompts.Prompts.back().Text, C.Text);
    for (size_t I = 0; I < Files.size(); ++I) EXPECT_EQ(Bytes(Files[I]), Before[I]) << Files[I];
    EXPECT_TRUE(std::filesystem::is_symlink(Tree / "link-e.edf"));
    EXPECT_EQ(Window->FilesList()->Count(), 3);
    EXPECT_EQ(Rows(0), 2) << "every scorer's row stays";
    EXPECT_EQ(History().size(), Steps);
  }
}

// A click on a row's label in the label column makes that row's window the active one, whatever
// window was active, with any number of windows: also once a consensus has added its window,
// whose page (the whole night, shaded in every other window) leaves no place outside the
// shading to click in another window's page.
TEST_F(FrmQuorvelMainConsensus, AClickOnARowsLabelActivatesItsWindowBeforeAndAfterAConsensus) {
  // The active window after a left click on the middle of the label of row R of window W.
  const auto ClickLabel = [this](int32_t W, int32_t R) {
    TQVCustomSignalCalibrationPanel* Labels = Screen().GetCalibrationPanel(W);
    Labels->Repaint();
    const TRect Label = Screen().GetCalibrationLinks(W)->GetItem(R)->GetCalibration()->LabelRect();
    const QPoint At((Label.Left + Label.Right) / 2, (Label.Top + Label.Bottom) / 2);
    EXPECT_EQ(Labels->GetAreaAt(At.x(), At.y()), acRowLabel) << "the label is drawn there";
    QTest::mouseClick(Labels, Qt::LeftButton, Qt::NoModifier, At + Labels->contentsRect().topLeft());
    return Screen().ActiveTimeWindow();
  };
  // From every other window (none, with one window), a click on each window's label.
  const auto EveryWindowByItsLabel = [&] {
    const int32_t Count = Screen().GetTimeWindowCount();
    for (int32_t W = 0; W < Count; ++W) {
      Screen().SetActiveTimeWindow(Count > 1 ? (W + 1) % Count : -1);
      EXPECT_EQ(ClickLabel(W, Rows(W) - 1), W) << "window " << W << " of " << Count;
      EXPECT_EQ(Screen().GetActiveSignalIndex(), Rows(W) - 1);
    }
  };
  for (const int32_t Before : {1, 3}) {
    SCOPED_TRACE(Before);
    ASSERT_NO_FATAL_FAILURE(Show({Tree / "a.edf", Tree / "b.edf"}, true));
    // Windows below the scorers' one, each with a row of the first scorer's annotations.
    for (int32_t W = 1; W < Before; ++W) {
      ASSERT_EQ(Screen().NewTimeWindow(true), W);
      ASSERT_NE(Screen().AddSignal(W, "0:(1)", -1, 0), nullptr);
    }
    EveryWindowByItsLabel();
    Screen().SetActiveTimeWindow(0);
    std::filesystem::remove(Target);
    ASSERT_EQ(Run({mrOk}), std::vector<std::string>{"Export successful"});
    ASSERT_EQ(Screen().GetTimeWindowCount(), Before + 1);
    EveryWindowByItsLabel();
  }
}

}  // namespace
}  // namespace quorvel
