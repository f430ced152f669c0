// The full window's imports and report over a generated night with scripted dialogs:
// annotations copied from another recording into the scoring file (moved into its time, never
// twice), a recorder's stage signal replacing the sleep stages, the sleep report dialog
// with the default template it leaves behind, a fresh install's first report with the
// template the program ships, and where a new scoring file starts when another file's
// annotations reach before the recording.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QListWidget>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FullVersionTestSupport.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/forms/FrmProgress.h"
#include "testkit/FileBytes.h"
#include "testkit/scenarios/StageScenarios.h"
#include "viewer/analyses/dialogs/imports/FrmSelectAnnotationsToImport.h"
#include "viewer/analyses/dialogs/imports/FrmSelectSignalToImport.h"
#include "viewer/reports/gui/dialogs/FrmReport.h"
#include "viewer/reports/gui/reporter/EDFplusAnalysisReporter_FastReport.h"
#include "viewer/reports/info/ExcludedAnnotationsModule.h"
#include "viewer/reports/info/InformationModules.h"
#include "viewer/shell/files/FrmSelectPatientIds.h"
#include "viewer/shell/main/ShellNames.h"

#ifdef QUORVEL_HAVE_EDFLIB
#include <edflib.h>
#endif

namespace quorvel::fullversiontest {
namespace {

class FullVersionImportsTest : public FullVersionWindowTest {
 protected:
  // The scorer's file written by Write over the night: the login is refused in one box that names the file and the
  // records it could not read (Record), beside the opening's warning; nothing is scored and the file stays as it was.
  void ExpectLoginRefused(const std::function<void(const std::string&)>& Write, const std::string& Record) {
    OpenNight();
    fs::create_directories(Tree / "scores");
    Write(ScoringPath());
    const std::string Before = testsupport::ReadWholeFile(ScoringPath());
    Prompts.Answers = {mrOk, mrOk, mrOk, mrOk};
    Window->StartManualScoring();
    EXPECT_EQ(Window->ManualAnalysisMode(), 0);
    EXPECT_EQ(Window->ScoringFile(), nullptr);
    // One refusal; besides it only the opening's warning of the annotations not read whole, said once.
    std::vector<const TPrompt*> Refusals;
    int32_t Warnings = 0;
    for (const TPrompt& P : Prompts.Prompts) {
      if (P.Caption == "EDF+ annotation error") {
        ++Warnings;
        continue;
      }
      Refusals.push_back(&P);
    }
    EXPECT_LE(Warnings, 1) << PromptTexts();
    ASSERT_EQ(Refusals.size(), 1u) << PromptTexts();
    EXPECT_EQ(Refusals[0]->Type, TMsgDlgType::mtError);
    EXPECT_EQ(Refusals[0]->Caption, "Error");
    EXPECT_EQ(Refusals[0]->Text,
              "Unable to set manual analysis mode.\r\n\r\nErrorMessage:\r\n\r\nScoring cannot start in " +
                  ScoringPath() +
                  ": its annotations were not read whole, so scoring would take what they hold as never "
                  "marked.\r\n\r\n" +
                  Record);
    EXPECT_EQ(testsupport::ReadWholeFile(ScoringPath()), Before);
  }
  // Answers the annotation import dialog: the file named Source, every annotation checked.
  void ImportFrom(const std::string& Source, std::vector<std::string>* Offered = nullptr) {
    OnDialog = [this, Source, Offered](QDialog& D) {
      auto* Import = dynamic_cast<TFrmSelectAnnotationsToImport*>(&D);
      if (Import == nullptr) return int(QDialog::Rejected);
      if (Offered != nullptr) {
        Offered->clear();
        for (int I = 0; I < Import->CBFileName->count(); ++I)
          Offered->push_back(Import->CBFileName->itemText(I).toStdString());
      }
      const int Index = Import->CBFileName->findText(QString::fromStdString(Source));
      EXPECT_GE(Index, 0) << Source;
      Import->CBFileName->setCurrentIndex(Index);
      return int(QDialog::Accepted);
    };
  }
};

TEST_F(FullVersionImportsTest, ImportedAnnotationsMoveIntoTheScoringFilesTimeAndNeverTwice) {
  OpenNight();
  // Another recording of the same night, started 10 minutes later.
  std::vector<std::string> Names{
      WriteNight("Other.edf", 10, 600, {{5, "EEG arousal", 3}, {30, "Sleep stage 2", 30}, {20, "Snore", 2}})};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  // Two recordings have no common name: the scoring file's is asked for.
  Prompts.InputAnswers = {{true, "PSG01"}};
  Score();
  EXPECT_TRUE(Enabled("MenuItem_ImportAnnotations"));
  TCustomEDFplusAnnotationList& Scoring = Window->ScoringFile()->Annotations();
  std::vector<std::string> Offered;
  ImportFrom(Names[0], &Offered);
  EXPECT_EQ(Window->ImportAnnotations(), 3);
  // The scoring file itself is never offered as a source.
  EXPECT_EQ(Offered, (std::vector<std::string>{Tree / "PSG01.edf", Names[0]}));
  const std::vector<std::string> Once{"EEG arousal 605+3", "Snore 620+2", "Sleep stage 2 630+30"};
  EXPECT_EQ(ListAnnotations(Scoring), Once);
  // The same import again finds every annotation already there.
  EXPECT_EQ(Window->ImportAnnotations(), 0);
  EXPECT_EQ(ListAnnotations(Scoring), Once);
  // Through the menu too; a cancelled dialog adds nothing.
  Window->Action("MenuItem_ImportAnnotations")->trigger();
  OnDialog = nullptr;
  EXPECT_EQ(Window->ImportAnnotations(), 0);
  EXPECT_EQ(ListAnnotations(Scoring), Once);
  Window->StopManualAnalysis();
  EXPECT_EQ(FileAnnotations(ScoringPath()), Once);
}

// Another recording with one TAL byte changed (the sign of the onset of its arousal at 5 s): choosing it in the
// import dialog says that its annotations were not read whole, naming it and the record, and offers none of them;
// the import adds nothing.
TEST_F(FullVersionImportsTest, AFileWithAnUnreadableRecordOffersNothingToImportAndSaysWhy) {
  OpenNight();
  const std::string Other = WriteNight("Other.edf", 10, 600, {{5, "EEG arousal", 3}, {20, "Snore", 2}});
  std::string Bytes = testsupport::ReadWholeFile(Other);
  const size_t At = Bytes.find(std::string("\0+5\x15", 4));
  ASSERT_NE(At, std::string::npos);
  Bytes[At + 1] = 'x';
  testsupport::WriteWholeFile(Other, Bytes);
  std::vector<std::string> Names{Other};
  // Opening it says that its annotations were not read whole; the import then says why it offers nothing.
  Prompts.Answers = {mrOk, mrOk};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  ASSERT_EQ(Prompts.Prompts.size(), 1u) << PromptTexts();
  EXPECT_EQ(Prompts.Prompts[0].Caption, "EDF+ annotation error");
  Prompts.Prompts.clear();
  Prompts.InputAnswers = {{true, "PSG01"}};
  Score();
  const std::vector<std::string> Before = ListAnnotations(Window->ScoringFile()->Annotations());
  int Listed = -1;
  OnDialog = [&](QDialog& D) {
    auto* Import = dynamic_cast<TFrmSelectAnnotationsToImport*>(&D);
    if (Import == nullptr) return int(QDialog::Rejected);
    Prompts.Prompts.clear();
    Import->CBFileName->setCurrentIndex(Import->CBFileName->findText(QString::fromStdString(Other)));
    Listed = Import->CLSelectedAnnotations->count();
    return int(QDialog::Accepted);
  };
  EXPECT_EQ(Window->ImportAnnotations(), 0);
  EXPECT_EQ(Listed, 0);
  ASSERT_EQ(Prompts.Prompts.size(), 1u) << PromptTexts();
  EXPECT_EQ(Prompts.Prompts[0].Caption, "EDF+ annotation error");
  EXPECT_EQ(Prompts.Prompts[0].Text,
            "No annotations are imported from " + Other +
                ": its annotations were not read whole, so the import would leave out what they hold.\r\n\r\n"
                "Annotations of data record 5 cannot be read: an onset is malformed, has no sign or lies beyond any "
                "date");
  EXPECT_EQ(ListAnnotations(Window->ScoringFile()->Annotations()), Before);
}

// Stages an import adds are put on the scoring's epochs when they lie a fraction of a millisecond off them; stages
// further off are refused with the whole import, which adds nothing.
TEST_F(FullVersionImportsTest, ImportedStagesArePutOnTheEpochsOrRefused) {
  OpenNight();
  std::vector<std::string> Names{WriteNight("Near.edf", 10, 600, {{60.0004, "Sleep stage 3", 30}, {61, "Snore", 2}}),
                                 WriteNight("Off.edf", 10, 600, {{20, "Sleep stage 3", 30}, {21, "Snore", 2}})};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  Prompts.InputAnswers = {{true, "PSG01"}};
  Score();
  TCustomEDFplusAnnotationList& Scoring = Window->ScoringFile()->Annotations();
  ImportFrom(Names[1]);
  Prompts.Prompts.clear();
  Prompts.Answers = {mrOk};
  EXPECT_EQ(Window->ImportAnnotations(), 0);
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Sleep stages not changed");
  EXPECT_EQ(Prompts.Prompts[0].Text,
            "The sleep stages were left as they were: after this change they could not be read again.\r\n\r\n"
            "Sleep score not aligned to epoch: the sleep stage at 00:10:20 into the recording in " +
                ScoringPath() + " lies off the 30-s epochs that start at 00:00:00.");
  EXPECT_EQ(ListAnnotations(Scoring), std::vector<std::string>{});
  ImportFrom(Names[0]);
  EXPECT_EQ(Window->ImportAnnotations(), 2);
  EXPECT_EQ(ListAnnotations(Scoring), (std::vector<std::string>{"Sleep stage 3 660+30", "Snore 661+2"}));
  EXPECT_EQ(Scoring.Items(0)->Onset(), 660);
  EXPECT_EQ(Scoring.Items(0)->Duration(), 30);
}

// A recording whose first sample lies 0.6 s after its header's second (22:00:00.6): the stages imported from another
// recording (of the same fraction, or of another with its stages at the recording's pages) and from a recorder's
// stage signal lie, as EDFlib reads the saved scoring file, on the epochs counted from the first sample, and the
// next login reads them. Stages that would lie off those epochs are refused and nothing is added.
TEST_F(FullVersionImportsTest, ImportedStagesLieOnTheEpochsOfARecordingStartingAFractionOfASecondLate) {
  struct TCase {
    const char* Name;
    bool Signal;                // a recorder's stage signal, else another recording's annotations
    int Start;                  // the source's header start, seconds after 22:00
    double Fraction;            // its first sample after that second
    std::vector<TNote> Notes;   // the annotations (onsets from the source's header second)
    std::vector<double> Codes;  // the stage signal's values, one per 30 s
    // As EDFlib reads the scoring file: "text onset+duration" in its units of 100 ns from the first sample.
    std::vector<std::string> Stored;
    std::string Refused;  // the refused stage's place (from the header's second), when the import is refused
  };
  const std::vector<TCase> Cases{
      {"a recording of the same fraction",
       false,
       600,
       0.6,
       {{30.6, "Sleep stage 2", 30}, {60.6004, "Sleep stage 3", 30}},
       {},
       {"Sleep stage 2 6300000000+300000000", "Sleep stage 3 6600000000+300000000"},
       ""},
      {"a recording of another fraction with stages at the pages",
       false,
       600,
       0.4,
       {{30.6, "Sleep stage R", 60}, {31, "Snore", 2}},
       {},
       {"Sleep stage R 6300000000+600000000", "Snore 6304000000+20000000"},
       ""},
      {"a recording of another fraction with stages on its own epochs",
       false,
       600,
       0.4,
       {{30.4, "Sleep stage 2", 30}},
       {},
       {},
       "00:10:30.400"},
      {"a stage signal of the same fraction",
       true,
       60,
       0.6,
       {},
       {0, 2, 2},
       {"Sleep stage W 600000000+300000000", "Sleep stage 2 900000000+600000000"},
       ""},
      {"a stage signal starting on the header's second", true, 60, 0, {}, {2}, {}, "00:01:00"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Window->Container()->UndoRedoList().Modified = false;
    ASSERT_TRUE(Window->CloseAllFiles()) << PromptTexts();
    fs::remove_all(Tree / "scores");
    OpenNight(0.6);
    const std::string Source = Tree / "Source.edf";
    if (C.Signal) {
      testsupport::TStageScenario S;
      S.Stages = C.Codes;
      S.Year = 2024;
      S.Month = 3;
      S.Day = 1;
      S.Minute = C.Start / 60;
      S.Second = C.Start % 60;
      std::vector<double> Onsets;
      for (size_t R = 0; R < C.Codes.size(); ++R) Onsets.push_back(C.Fraction + 30.0 * static_cast<double>(R));
      testsupport::MakeStageRecording(S).RecordOnsets(Onsets).WriteTo(Source);
      OnDialog = [&Source](QDialog& D) {
        auto* Import = dynamic_cast<TFrmSelectSignalToImport*>(&D);
        if (Import == nullptr) return int(QDialog::Rejected);
        Import->CBFileName->setEditText(QString::fromStdString(Source));
        Import->CBFileNameChange();
        Import->CBSignalLabel->setCurrentIndex(0);
        return int(QDialog::Accepted);
      };
    } else {
      std::vector<std::string> Names{WriteNight("Source.edf", 10, C.Start, C.Notes, C.Fraction)};
      ASSERT_TRUE(Window->AddFiles(Names, false));
      Prompts.InputAnswers = {{true, "PSG01"}};
      ImportFrom(Source);
    }
    Score();
    Prompts.Prompts.clear();
    Prompts.Answers = {mrOk};
    if (C.Signal) {
      EXPECT_EQ(Window->ImportMarvekHypnogram(), C.Refused.empty());
    } else {
      EXPECT_EQ(Window->ImportAnnotations(), C.Refused.empty() ? static_cast<int32_t>(C.Notes.size()) : 0);
    }
    if (C.Refused.empty()) {
      EXPECT_EQ(PromptTexts(),
                C.Signal ? "Import successfull: The marvek type hypnogram was successfully imported.\n" : "");
    } else {
      ASSERT_EQ(Prompts.Prompts.size(), 1u) << PromptTexts();
      EXPECT_EQ(Prompts.Prompts[0].Caption, "Sleep stages not changed");
      EXPECT_EQ(Prompts.Prompts[0].Text,
                "The sleep stages were left as they were: after this change they could not be read again.\r\n\r\n"
                "Sleep score not aligned to epoch: the sleep stage at " +
                    C.Refused + " into the recording in " + ScoringPath() +
                    " lies off the 30-s epochs that start at 00:00:00.600.");
    }
    Window->StopManualAnalysis();
#ifdef QUORVEL_HAVE_EDFLIB
    edf_hdr_struct Header{};
    ASSERT_EQ(edfopen_file_readonly(ScoringPath().c_str(), &Header, EDFLIB_READ_ALL_ANNOTATIONS), 0) << Header.filetype;
    EXPECT_EQ(Header.starttime_subsecond, 6000000);
    std::vector<std::string> Stored;
    for (long long I = 0; I < Header.annotations_in_file; ++I) {
      edf_annotation_struct A{};
      edf_get_annotation(Header.handle, static_cast<int>(I), &A);
      Stored.push_back(std::string(A.annotation) + " " + std::to_string(A.onset) + "+" + std::to_string(A.duration_l));
    }
    edfclose_file(Header.handle);
    EXPECT_EQ(Stored, C.Stored);
#endif
    // The next login reads the saved stages on the recording's epochs (with two recordings open, it asks the name).
    Prompts.Prompts.clear();
    if (!C.Signal) Prompts.InputAnswers = {{true, "PSG01"}};
    Score();
    EXPECT_EQ(PromptTexts(), "");
    Window->StopManualAnalysis();
  }
}

// An import whose check runs past a second shows its progress; Cancel there leaves the scoring
// file as it was.
TEST_F(FullVersionImportsTest, ALongImportShowsItsProgressAndCancelAddsNothing) {
  OpenNight();
  std::vector<std::string> Names{WriteNight("Other.edf", 10, 0, {{5, "EEG arousal", 3}, {20, "Snore", 2}})};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  Prompts.InputAnswers = {{true, "PSG01"}};
  Score();
  TCustomEDFplusAnnotationList& Scoring = Window->ScoringFile()->Annotations();
  const std::vector<std::string> Before = ListAnnotations(Scoring);
  // Every reading of the clock is 1.1 s later; once the window shows, the next reading
  // presses its Cancel.
  double Now = 0;
  std::string Caption;
  Window->ImportProgressClock = [&] {
    for (QWidget* W : QApplication::topLevelWidgets()) {
      auto* Progress = dynamic_cast<TFrmProgress*>(W);
      if (Progress == nullptr || !Progress->isVisible()) continue;
      Caption = Progress->windowTitle().toStdString();
      Progress->BtnCancel->click();
    }
    return Now += 1.1;
  };
  ImportFrom(Names[0]);
  EXPECT_EQ(Window->ImportAnnotations(), 0);
  EXPECT_EQ(Caption, "Importing annotations");
  EXPECT_EQ(ListAnnotations(Scoring), Before);
  // The same import at full speed.
  Window->ImportProgressClock = [] { return 0.0; };
  EXPECT_EQ(Window->ImportAnnotations(), 2);
}

// A file opened beside the recording with a note 500 s before it widens the open files' time
// range, but a new scoring file starts with the recording, so that its epochs lie on the
// recording's (counted from the note they were 20 s off).
TEST_F(FullVersionImportsTest, ANewScoringFileStartsWithTheRecordingNotAnEarlierNote) {
  OpenNight();
  std::vector<std::string> Notes{WriteNight("Notes.edf", 1, 0, {{-500, "Lights off", 0}})};
  ASSERT_TRUE(Window->AddFiles(Notes, false));
  const IHPDateTime Recording = Window->FilesList()->Files(0)->FileInfo().GetStartTime();
  ASSERT_EQ(Recording->SecondsSince(Window->FilesList()->GetStartTime()), 500);
  Prompts.InputAnswers = {{true, "PSG01"}};
  Score();
  EXPECT_EQ(Window->ScoringFile()->FileInfo().GetStartTime()->SecondsSince(Recording), 0);
  Window->Container()->SetTimeWindowPeriod(0, CopyHPDateTimePlusSeconds(Recording, 60),
                                           CopyHPDateTimePlusSeconds(Recording, 90));
  // The recording's second epoch is one of the scoring file's: no question of alignment.
  Prompts.Prompts.clear();
  Stage(2);
  ASSERT_TRUE(Prompts.Prompts.empty()) << PromptTexts();
  Window->StopManualAnalysis();
  EXPECT_EQ(FileAnnotations(ScoringPath()), (std::vector<std::string>{"Sleep stage 2 60+30"}));
}

// A new scoring file names the patient and recording of the recording it scores: with another patient's EDF+
// recording first in the open files, the patient the screen shows; a scorer's file of another patient opened
// beside the one recording does not lend it its fields either.
TEST_F(FullVersionImportsTest, ANewScoringFileNamesThePatientOfTheScoredRecording) {
  const auto Write = [this](const std::string& Name, const std::string& Patient, const std::string& Recording,
                            bool Signals) {
    testsupport::EdfBuilder B;
    B.Format(testsupport::EdfFormat::EdfPlusC).Patient(Patient).Recording(Recording).Start(2024, 3, 1, 22, 0, 0);
    if (Signals) {
      B.RecordDuration(1).Records(int64_t{20} * 60);
      B.AddSignal(testsupport::EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(8));
    } else {
      B.RecordDuration(0);
    }
    B.AddAnnotationSignal();
    if (!Signals) B.RecordOnsets({0});
    B.WriteTo(Tree / Name);
    return std::string(Tree / Name);
  };
  const std::string Mine = "P1 M 01-JAN-1970 Test", Other = "P2 F 02-FEB-1980 Other";
  const std::string MyRecording = "Startdate 01-MAR-2024 R1 T1 E1", OtherRecording = "Startdate 01-MAR-2024 R2 T2 E2";
  struct TCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Files;  // name, patient (the recordings hold signals)
    bool Shown;                                              // the screen shows the scored patient of two
  };
  const std::vector<TCase> Cases{
      {"another patient's recording first", {{"Other.edf", Other}, {"PSG01.edf", Mine}}, true},
      {"another patient's scorer file first", {{"Other_ab.edf", Other}, {"PSG01.edf", Mine}}, false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Window->Container()->UndoRedoList().Modified = false;
    ASSERT_TRUE(Window->CloseAllFiles()) << PromptTexts();
    fs::remove_all(Tree / "scores");
    std::vector<std::string> Names;
    for (const auto& [Name, Patient] : Case.Files)
      Names.push_back(Write(Name, Patient, Patient == Mine ? MyRecording : OtherRecording, Name != "Other_ab.edf"));
    // Files of several patients: all are valid, the screen shows the scored patient.
    OnDialog = [&](QDialog& D) {
      if (auto* Ids = dynamic_cast<TFrmSelectValidPatientIDs*>(&D)) Ids->BtnSelectAllClick();
      if (auto* Shown = dynamic_cast<TFrmSelectPatientId*>(&D)) {
        const auto Items = Shown->LBPatientIDs->findItems(QString::fromStdString(Mine), Qt::MatchExactly);
        if (Items.isEmpty()) return int(QDialog::Rejected);
        Shown->LBPatientIDs->setCurrentItem(Items[0]);
      }
      return int(QDialog::Accepted);
    };
    ASSERT_TRUE(Window->AddFiles(Names, false)) << PromptTexts();
    OnDialog = nullptr;
    ASSERT_EQ(Window->FilesList()->Count(), 2);
    if (Case.Shown) {
      ASSERT_EQ(Window->Container()->GetDisplayedPatientID(), Mine);
    }
    Window->Container()->SetTimeWindowPeriod(0, At(0), At(30));
    Prompts.InputAnswers = {{true, "PSG01"}};
    Score();
    EXPECT_EQ(TrimRight(Window->ScoringFile()->FileInfo().GetPatient()), Mine);
    EXPECT_EQ(TrimRight(Window->ScoringFile()->FileInfo().GetRecording()).rfind(MyRecording, 0), 0u)
        << Window->ScoringFile()->FileInfo().GetRecording();
    Window->StopManualAnalysis();
  }
}

TEST_F(FullVersionImportsTest, AStageSignalReplacesTheSleepStages) {
  OpenNight();
  Score();
  Stage(1);
  TCustomEDFplusAnnotationList& Scoring = Window->ScoringFile()->Annotations();
  Scoring.Add("EEG arousal", 0, 3, 40);
  const int32_t Open = Window->FilesList()->Count();
  // A recorder's hypnogram starting a minute after the night; one file holds a stage without a code, one
  // (no stages) is no recording at all.
  struct TCase {
    const char* Name;
    std::vector<double> Stages;
    bool Ok;
    std::vector<std::string> Expected;
  };
  const std::vector<TCase> Cases{
      {"converted",
       {0, 0, 2, 2, 2, 5},
       true,
       {"EEG arousal 40+3", "Sleep stage W 60+60", "Sleep stage 2 120+90", "Sleep stage R 210+30"}},
      {"a stage without a code changes nothing",
       {0, 7, 2},
       false,
       {"EEG arousal 40+3", "Sleep stage W 60+60", "Sleep stage 2 120+90", "Sleep stage R 210+30"}},
      {"no recording",
       {},
       false,
       {"EEG arousal 40+3", "Sleep stage W 60+60", "Sleep stage 2 120+90", "Sleep stage R 210+30"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Path = Tree / (std::string(C.Name) + ".edf");
    testsupport::TStageScenario S;
    S.Stages = C.Stages;
    S.Year = 2024;
    S.Month = 3;
    S.Day = 1;
    S.Minute = 1;
    if (C.Stages.empty()) {
      std::ofstream(Path) << "not a recording\n";
    } else {
      testsupport::WriteStageScenario(S, Path);
    }
    OnDialog = [&Path](QDialog& D) {
      auto* Import = dynamic_cast<TFrmSelectSignalToImport*>(&D);
      if (Import == nullptr) return int(QDialog::Rejected);
      Import->CBFileName->setEditText(QString::fromStdString(Path));
      Import->CBFileNameChange();
      Import->CBSignalLabel->setCurrentIndex(0);
      return int(QDialog::Accepted);
    };
    Prompts.Prompts.clear();
    Prompts.Answers = {mrOk};
    EXPECT_EQ(Window->ImportMarvekHypnogram(), C.Ok);
    ASSERT_EQ(Prompts.Prompts.size(), 1u);
    EXPECT_EQ(Prompts.Prompts[0].Caption, C.Ok ? "Import successfull" : "Import error");
    EXPECT_EQ(Prompts.Prompts[0].Text, C.Ok ? "The marvek type hypnogram was successfully imported."
                                            : "There was an error during the marvek type hypnogram import.");
    EXPECT_EQ(ListAnnotations(Scoring), C.Expected);
    // The stage file was opened for the import alone.
    EXPECT_EQ(Window->FilesList()->Count(), Open);
    EXPECT_EQ(Window->ScoringFile(), Window->FilesList()->Files(Window->FullContainer()->ScoringFileIndex));
  }
  // A stage file that is open already, named by another spelling of its path: it is converted where it is open
  // and stays open.
  {
    testsupport::TStageScenario S;
    S.Stages = {1, 1};
    S.Year = 2024;
    S.Month = 3;
    S.Day = 1;
    S.Minute = 1;
    testsupport::WriteStageScenario(S, Tree / "open.edf");
    std::vector<std::string> Names{Tree / "open.edf"};
    ASSERT_TRUE(Window->AddFiles(Names, false));
    const std::string Spelled = Tree / "./open.edf";
    OnDialog = [&Spelled](QDialog& D) {
      auto* Import = dynamic_cast<TFrmSelectSignalToImport*>(&D);
      if (Import == nullptr) return int(QDialog::Rejected);
      Import->CBFileName->setEditText(QString::fromStdString(Spelled));
      Import->CBFileNameChange();
      Import->CBSignalLabel->setCurrentIndex(0);
      return int(QDialog::Accepted);
    };
    Prompts.Prompts.clear();
    Prompts.Answers = {mrOk};
    EXPECT_TRUE(Window->ImportMarvekHypnogram());
    EXPECT_EQ(ListAnnotations(Scoring), (std::vector<std::string>{"EEG arousal 40+3", "Sleep stage 1 60+60"}));
    EXPECT_EQ(Window->FilesList()->Count(), Open + 1);
  }
  // A hypnogram starting 10 s into an epoch would leave stages off the scoring's epochs: refused, nothing changed.
  {
    const std::vector<std::string> Before = ListAnnotations(Scoring);
    testsupport::TStageScenario S;
    S.Stages = {2, 2};
    S.Year = 2024;
    S.Month = 3;
    S.Day = 1;
    S.Minute = 1;
    S.Second = 10;
    const std::string Path = Tree / "late.edf";
    testsupport::WriteStageScenario(S, Path);
    OnDialog = [&Path](QDialog& D) {
      auto* Import = dynamic_cast<TFrmSelectSignalToImport*>(&D);
      if (Import == nullptr) return int(QDialog::Rejected);
      Import->CBFileName->setEditText(QString::fromStdString(Path));
      Import->CBFileNameChange();
      Import->CBSignalLabel->setCurrentIndex(0);
      return int(QDialog::Accepted);
    };
    Prompts.Prompts.clear();
    Prompts.Answers = {mrOk};
    EXPECT_FALSE(Window->ImportMarvekHypnogram());
    ASSERT_EQ(Prompts.Prompts.size(), 1u);
    EXPECT_EQ(Prompts.Prompts[0].Caption, "Sleep stages not changed");
    EXPECT_EQ(Prompts.Prompts[0].Text,
              "The sleep stages were left as they were: after this change they could not be read again.\r\n\r\n"
              "Sleep score not aligned to epoch: the sleep stage at 00:01:10 into the recording in " +
                  ScoringPath() + " lies off the 30-s epochs that start at 00:00:00.");
    EXPECT_EQ(ListAnnotations(Scoring), Before);
  }
  // Cancelled: nothing, not even a box.
  OnDialog = nullptr;
  Prompts.Prompts.clear();
  EXPECT_FALSE(Window->ImportMarvekHypnogram());
  EXPECT_TRUE(Prompts.Prompts.empty());
}

TEST_F(FullVersionImportsTest, ImportsAndTheReportBelongToSleepAnalysisAndAreRefusedReadOnly) {
  OpenNight();
  for (const char* Name : {"MenuItem_ImportAnnotations", "MenuItem_ImportMarvekTypeHypnogram", "MenuItem_Report"}) {
    SCOPED_TRACE(Name);
    EXPECT_FALSE(Enabled(Name));
  }
  // Outside sleep analysis the report only says so.
  Prompts.Answers = {mrOk};
  Window->ShowReport();
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Report not implemented");
  Score();
  for (const char* Name : {"MenuItem_ImportAnnotations", "MenuItem_ImportMarvekTypeHypnogram", "MenuItem_Report"}) {
    SCOPED_TRACE(Name);
    EXPECT_TRUE(Enabled(Name));
  }
  Window->StopManualAnalysis();
  std::vector<std::string> Parameters{"-readonly"};
  Window->ProcessCommandLine(Parameters);
  Window->UpdateMenus();
  for (const char* Name : {"MenuItem_ImportAnnotations", "MenuItem_ImportMarvekTypeHypnogram", "MenuItem_Report"}) {
    SCOPED_TRACE(Name);
    EXPECT_FALSE(Enabled(Name));
  }
}

TEST_F(FullVersionImportsTest, TheReportDialogGetsTheGeneratorAndItsDefaultTemplateIsKept) {
  const std::string Templates = Tree / "templates";
  fs::create_directories(Templates);
  GetSettings().SetValue(kvDirReportTemplate, Templates, slProgram);
  GetSettings().SetValue(kvSleepAnalysisDefaultReportTemplate, Templates + "/Lab.fr3", slProgram);
  GetSettings().SetValue(kvDirEDFExport, Tree / "exports", slProgram);
  OpenNight();
  Score();
  struct TCase {
    const char* Name;
    std::string Chosen;  // the default template the dialog ends with; empty: left as it was
    std::string Stored;  // the user layer's value afterwards
  };
  const std::vector<TCase> Cases{
      {"left as it was", "", ""},
      {"another default", Templates + "/Mine.fr3", Templates + "/Mine.fr3"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    int Shown = 0;
    OnDialog = [&](QDialog& D) {
      auto* Form = dynamic_cast<TFrmReport*>(&D);
      if (Form == nullptr) return int(QDialog::Rejected);
      ++Shown;
      EXPECT_EQ(Form->parent(), nullptr);
      EXPECT_TRUE(static_cast<bool>(Form->ExecDialog));
      EXPECT_NE(Form->Reporter(), nullptr);
      EXPECT_EQ(Form->GetDefaultTemplate(), Templates + "/Lab.fr3");
      // Save as PDF proposes the export folder and the recording's name (not the scoring file's).
      EXPECT_EQ(Form->PdfFolder(), Tree / "exports");
      EXPECT_EQ(Form->RecordingName(), "PSG01");
      // The generator behind it: the scorer's full name, and the scoring file marked among the files.
      std::string UserName;
      std::vector<bool> Marked;
      TCustomEDFplusAnalysisModuleList& Modules = Form->Reporter()->XMLReportGenerator()->ModuleList();
      for (int32_t M = 0; M < Modules.Count(); ++M) {
        if (const auto* Answers = dynamic_cast<TUserDefinedInformationModule*>(Modules.Items(M)))
          for (int32_t I = 0; I < Answers->ItemCount(); ++I)
            if (Answers->Items(I).Id == "Report_UserName") UserName = VarToStr(Answers->Items(I).Value);
        if (auto* Excluded = dynamic_cast<TExcludedAnnotationsModule*>(Modules.Items(M)))
          Marked = Excluded->AlsoAnnotationFile();
      }
      EXPECT_EQ(UserName, "J. Doe");
      EXPECT_EQ(Marked, (std::vector<bool>{false, true}));
      if (!C.Chosen.empty()) Form->SetDefaultTemplate(C.Chosen);
      return int(QDialog::Rejected);
    };
    Prompts.Prompts.clear();
    Window->Action("MenuItem_Report")->trigger();
    EXPECT_EQ(Shown, 1);
    EXPECT_TRUE(Prompts.Prompts.empty()) << PromptTexts();
    EXPECT_EQ(GetSettings().GetValue(kvSleepAnalysisDefaultReportTemplate, slUser, ""), C.Stored);
  }
}

// Scoring files not read whole: one TAL byte changed (the sign of a stage's onset), a first record one byte too
// long, a last record cut short. The login refuses each in a box that names the file and the record, scores
// nothing and leaves the file as it was.
TEST_F(FullVersionImportsTest, AScoringFileWithAnUnreadableRecordIsRefusedAtLogin) {
  ExpectLoginRefused(
      [](const std::string& Path) {
        testsupport::WriteScoringWithADamagedRecord(Path, "W122", 2, "P1 M 01-JAN-1970 Test");
      },
      "Annotations of data record 2 cannot be read: an onset is malformed, has no sign or lies beyond any date");
}

TEST_F(FullVersionImportsTest, AScoringFileWithAFirstRecordTooLongIsRefusedAtLogin) {
  ExpectLoginRefused(
      [](const std::string& Path) { testsupport::WriteScoringWithALongFirstRecord(Path, "P1 M 01-JAN-1970 Test"); },
      "Annotations of data record 0 cannot be read: the last annotation list has no closing byte 0");
}

TEST_F(FullVersionImportsTest, AScoringFileCutShortIsRefusedAtLogin) {
  ExpectLoginRefused(
      [](const std::string& Path) {
        testsupport::WriteScoringWithADamagedRecord(Path, "W122", -1, "P1 M 01-JAN-1970 Test");
        fs::resize_file(Path, fs::file_size(Path) - 10);
      },
      "The last data record is cut short (70 of 80 bytes): it is left out");
}

TEST_F(FullVersionImportsTest, AFreshInstallReportsANightStagedByHandWithTheShippedTemplate) {
  // The build puts the sleep report beside the program; a first start copies it into the template folder.
  const std::string Templates = Tree / "templates";
  GetSettings().SetValue(kvDirReportTemplate, Templates, slProgram);
  ASSERT_EQ(GetSettings().GetValue(kvSleepAnalysisDefaultReportTemplate, slAll, ""), "");
  ASSERT_EQ(CopyShippedReportTemplates(GetExeFolder(), Templates), 1);
  const std::string Shipped = Templates + "/QuorvelSleepReport.fr3";
  OpenNight();
  Score();
  // Ten epochs staged by key: W, W, 1, 2, 2, 3, R, R, 2, W.
  const int32_t Stages[] = {0, 0, 1, 2, 2, 3, 5, 5, 2, 0};
  for (int32_t E = 0; E < 10; ++E) {
    Window->Container()->SetTimeWindowPeriod(0, At(30.0L * E), At(30.0L * E + 30));
    Stage(Stages[E]);
  }
  const std::string Pdf = Tree / "first-report.pdf";
  int Shown = 0;
  OnDialog = [&](QDialog& D) {
    if (auto* Save = dynamic_cast<QFileDialog*>(&D)) {
      Save->selectFile(QString::fromStdString(Pdf));
      return int(QDialog::Accepted);
    }
    auto* Form = dynamic_cast<TFrmReport*>(&D);
    if (Form == nullptr) return int(QDialog::Rejected);
    ++Shown;
    EXPECT_EQ(Form->GetDefaultTemplate(), Shipped);
    const QList<QListWidgetItem*> Listed =
        Form->LBAvailableTemplates->findItems("QuorvelSleepReport (default)", Qt::MatchExactly);
    EXPECT_EQ(Listed.size(), 1);
    EXPECT_TRUE(Form->BtnPreview->isEnabled());
    EXPECT_TRUE(Form->BtnSavePDF->isEnabled());
    Form->BtnSavePDF->click();
    return int(QDialog::Rejected);
  };
  Window->Action("MenuItem_Report")->trigger();
  EXPECT_EQ(Shown, 1);
  EXPECT_TRUE(Prompts.Prompts.empty()) << PromptTexts();
  ASSERT_TRUE(fs::exists(Pdf)) << "the report of a night without a saturation histogram is saved";
  if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
    QProcess Text;
    Text.start("pdftotext", {"-layout", QString::fromStdString(Pdf), "-"});
    ASSERT_TRUE(Text.waitForFinished(60000));
    const std::string Printed = Text.readAllStandardOutput().toStdString();
    // Seven of the ten epochs are sleep: 3.5 minutes, 0:04 to the nearest minute; the breathing section says that
    // nothing is scored.
    const std::string Label = "Total sleep time (TST)";
    const size_t At = Printed.find(Label);
    ASSERT_NE(At, std::string::npos) << Printed;
    std::istringstream Value(Printed.substr(At + Label.size()));
    std::string Minutes;
    std::string HoursMinutes;
    Value >> Minutes >> HoursMinutes;
    EXPECT_EQ(Minutes, "3.5") << Printed;
    EXPECT_EQ(HoursMinutes, "0:04");
    EXPECT_NE(Printed.find("No apneas or hypopneas are scored in the report period"), std::string::npos);
  }
  // The default is the shipped template as long as the user chooses no other: nothing is written.
  EXPECT_EQ(GetSettings().GetValue(kvSleepAnalysisDefaultReportTemplate, slUser, ""), "");
}

// The window's report is made on the recording the login scored, whatever else is open: a recording whose first
// sample lies 0.6 s after its header's second opened first, and a plain EDF of the same patient (its first sample on
// the header's second), whose signals the page shows. Four epochs staged W, 1, 2, 2 by key from that second on are
// reported as written: 1.5 minutes of sleep, no refusal, no epoch left out (on the first file's epochs the first one
// would begin before its first sample).
TEST_F(FullVersionImportsTest, TheWindowsReportTakesTheRecordingTheLoginScored) {
  const std::string Templates = Tree / "templates";
  GetSettings().SetValue(kvDirReportTemplate, Templates, slProgram);
  ASSERT_EQ(CopyShippedReportTemplates(GetExeFolder(), Templates), 1);
  testsupport::EdfBuilder Plain;
  Plain.Format(testsupport::EdfFormat::Edf).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0);
  Plain.RecordDuration(1).Records(1200);
  Plain.AddSignal(testsupport::EdfSignal("EMG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(8));
  Plain.WriteTo(Tree / "PSG01b.rec");
  std::vector<std::string> Names{WriteNight("PSG01.edf", 20, 0, {}, 0.6), Tree / "PSG01b.rec"};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  Window->Container()->AddSignal(0, "1:(+0)", -1, 0);
  Window->Container()->SetTimeWindowPeriod(0, At(0), At(30));
  Window->UpdateMenus();
  Score();
  const int32_t Stages[] = {0, 1, 2, 2};
  for (int32_t E = 0; E < 4; ++E) {
    Window->Container()->SetTimeWindowPeriod(0, At(30.0L * E), At(30.0L * E + 30));
    Stage(Stages[E]);
  }
  const std::string Pdf = Tree / "report.pdf";
  OnDialog = [&](QDialog& D) {
    if (auto* Save = dynamic_cast<QFileDialog*>(&D)) {
      Save->selectFile(QString::fromStdString(Pdf));
      return int(QDialog::Accepted);
    }
    if (auto* Form = dynamic_cast<TFrmReport*>(&D)) Form->BtnSavePDF->click();
    return int(QDialog::Rejected);
  };
  Window->Action("MenuItem_Report")->trigger();
  EXPECT_TRUE(Prompts.Prompts.empty()) << PromptTexts();
  ASSERT_TRUE(fs::exists(Pdf));
  if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
  QProcess Text;
  Text.start("pdftotext", {"-layout", QString::fromStdString(Pdf), "-"});
  ASSERT_TRUE(Text.waitForFinished(60000));
  const std::string Printed = Text.readAllStandardOutput().toStdString();
  const std::string Label = "Total sleep time (TST)";
  const size_t Found = Printed.find(Label);
  ASSERT_NE(Found, std::string::npos) << Printed;
  std::istringstream Value(Printed.substr(Found + Label.size()));
  std::string Minutes;
  Value >> Minutes;
  EXPECT_EQ(Minutes, "1.5") << Printed;
  EXPECT_EQ(Printed.find("left out"), std::string::npos) << Printed;
}

}  // namespace
}  // namespace quorvel::fullversiontest
