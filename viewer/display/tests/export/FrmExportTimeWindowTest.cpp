// The export dialog driven through its handlers (offscreen) over a screen of recordings the
// tests write: its lists, the format it decides on, the default name and the checks of the
// name before it closes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ExportTestSupport.h"
#include "foundation/Prompter.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "testkit/ScopedEnvironment.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/export/FrmExportTimeWindow.h"

namespace quorvel::test {
namespace {

std::string Q2S(const QString& Text) { return Text.toStdString(); }

// One signal "EEG" at 10 Hz (whole-second records fit any whole-second window).
tb::EdfBuilder Night(tb::EdfFormat Format, int64_t Records) {
  tb::EdfBuilder B = ExportRecording(Format, Records);
  B.AddSignal(tb::EdfSignal("EEG").Dimension("uV").Physical(-100, 100).SamplesPerRecord(10));
  if (Format != tb::EdfFormat::Edf) B.AddAnnotationSignal();
  return B;
}

struct TExportDialogTest : ::testing::Test {
  TExportScreen Screen;
  TScriptedPrompter Prompts;
  TScopedPrompter Installed{Prompts};
  void SetUp() override { SetTimeWindowExportFolder(Screen.Folder / "exports"); }
  void TearDown() override { ResetTimeWindowExportFolder(); }
  // The dialog over window 0, shown once (all signals exported).
  std::unique_ptr<TFrmExportTimeWindow> Open() {
    auto D = std::make_unique<TFrmExportTimeWindow>();
    D->SetExportAsEDFplus(false);
    D->SetContainer(Screen.C);
    D->SetTimeWindowIndex(0);
    D->FormShow();
    return D;
  }
};

TEST_F(TExportDialogTest, TwoPlainNightsGiveACommonNameAndTheFormatTheyNeed) {
  Screen.Open(Night(tb::EdfFormat::Edf, 60), "night1a.rec");
  Screen.Open(Night(tb::EdfFormat::Edf, 60), "night1b.rec");
  for (int I = 0; I < 10; ++I) Screen.Add(I % 2 == 0 ? "0:(+0)" : "1:(+0)");
  Screen.C->SetWindowPeriodNoSync(0, ExportNight(10), ExportNight(40));
  auto D = Open();
  ASSERT_EQ(D->LBExportedSignals->count(), 10);
  EXPECT_EQ(Q2S(D->LBExportedSignals->item(0)->text()), "01. EEG");
  EXPECT_EQ(Q2S(D->LBExportedSignals->item(9)->text()), "10. EEG");
  EXPECT_TRUE(D->RBEDF->isChecked());
  EXPECT_FALSE(D->CBExportAnnotations->isVisible());
  EXPECT_EQ(D->GetExportFileName(), Screen.Folder / "exports/night1_001.rec");
  EXPECT_EQ(Q2S(D->LblExportPeriod->text()),
            "Actually exported period is 01-JAN-2024 22.00.10 till 01-JAN-2024 22.00.40");
  EXPECT_EQ(Q2S(D->LblDataBlockDuration->text()), "30 s");
  EXPECT_TRUE(D->BtnExport->isEnabled());
  // Removing everything disables the export.
  D->BtnRemoveAllClick();
  EXPECT_FALSE(D->BtnExport->isEnabled());
  EXPECT_TRUE(D->LblExportPeriod->isHidden());
  D->BtnAddAllClick();
  // A name ending in "." gets the format's extension.
  D->SetExportFileName(Screen.Folder / "x.");
  D->BtnExportClick();
  EXPECT_EQ(D->result(), QDialog::Accepted);
  EXPECT_EQ(D->GetExportFileName(), Screen.Folder / "x.rec");
  EXPECT_EQ(TimeWindowExportFolder(), Screen.Folder.Path());
  EXPECT_TRUE(Prompts.Prompts.empty());
}

TEST_F(TExportDialogTest, GapsAndAnnotationsChooseEDFplus) {
  tb::EdfBuilder Gapped = ExportRecording(tb::EdfFormat::EdfPlusD, 4, 2);
  Gapped.RecordOnsets({0, 2, 10, 12});
  Gapped.AddSignal(tb::EdfSignal("EEG").Physical(-100, 100).SamplesPerRecord(20)).AddAnnotationSignal();
  Gapped.Annotate(1, "Arousal", 1);
  Screen.Open(Gapped, "gapped.edf");
  Screen.Add("0:(+0)");
  Screen.C->SetWindowPeriodNoSync(0, ExportNight(0), ExportNight(14));
  {
    auto D = Open();
    EXPECT_TRUE(D->RBEDFplus->isChecked());
    EXPECT_TRUE(D->ExportAsEDFplus());
    EXPECT_EQ(D->GetExportFileName(), Screen.Folder / "exports/gapped_001.edf");
  }
  Screen.Add("0:(+1)");
  auto D = Open();
  EXPECT_TRUE(D->CBExportAnnotations->isVisibleTo(D.get()));
  EXPECT_TRUE(D->CBExportAnnotations->isChecked());
  EXPECT_EQ(D->GetExportedSignals().size(), 2u);
  EXPECT_FALSE(D->AreAllAnnotationSignals());
  // Annotations alone still export.
  D->BtnRemoveAllClick();
  EXPECT_TRUE(D->AreAllAnnotationSignals());
  EXPECT_TRUE(D->BtnExport->isEnabled());
  // EDF+ needs ".edf".
  D->BtnAddAllClick();
  D->SetExportFileName(Screen.Folder / "out.rec");
  Prompts.Answers = {mrOk};
  D->BtnExportClick();
  EXPECT_NE(D->result(), QDialog::Accepted);
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Invalid file extension");
}

// The period the file will hold, in the format the dialog shows: EDF+ keeps a start and an end within a second, a
// plain EDF recording from a whole second may end within one. Each instant to the tenth where it has a fraction.
TEST_F(TExportDialogTest, ThePeriodShownIsThePeriodTheFileHoldsToTheTenth) {
  struct TCase {
    const char* Name;
    double Fraction;  // of the first sample after 22:00:00 (EDF+), or none (plain EDF)
    double From, Till;
    bool Plus;
    const char* Period;
  };
  const TCase Cases[] = {
      {"on the second", 0.0, 0, 30, false, "22.00.00 till 01-JAN-2024 22.00.30"},
      {"at .4", 0.4, 0.4, 30.4, true, "22.00.00.4 till 01-JAN-2024 22.00.30.4"},
      {"at .6", 0.6, 0.6, 30.6, true, "22.00.00.6 till 01-JAN-2024 22.00.30.6"},
      {"plain EDF from the next second", -1, 0, 40, false, "22.00.01 till 01-JAN-2024 22.00.30.6"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TExportScreen Fresh;
    tb::EdfBuilder B = ExportRecording(C.Fraction < 0 ? tb::EdfFormat::Edf : tb::EdfFormat::EdfPlusC, 60);
    if (C.Fraction < 0) {
      // 22:00:01 .. 22:00:30.6 in records of 0.2 s.
      B.Start(2024, 1, 1, 22, 0, 1).RecordDuration(0.2).Records(148);
      B.AddSignal(tb::EdfSignal("EEG").Physical(-100, 100).SamplesPerRecord(2));
    } else {
      std::vector<double> Onsets;
      for (int R = 0; R < 60; ++R) Onsets.push_back(C.Fraction + R);
      B.RecordOnsets(Onsets);
      B.AddSignal(tb::EdfSignal("EEG").Physical(-100, 100).SamplesPerRecord(10)).AddAnnotationSignal();
    }
    Fresh.Open(B, "night.edf");
    Fresh.Add("0:(+0)");
    Fresh.C->SetWindowPeriodNoSync(0, ExportNight(C.From), ExportNight(C.Till));
    TFrmExportTimeWindow D;
    D.SetContainer(Fresh.C);
    D.SetTimeWindowIndex(0);
    D.FormShow();
    EXPECT_EQ(D.ExportAsEDFplus(), C.Plus);
    EXPECT_EQ(Q2S(D.LblExportPeriod->text()), std::string("Actually exported period is 01-JAN-2024 ") + C.Period);
  }
}

// A period starting within a second: the dialog chooses EDF+ and says why; No exports plain EDF from the next whole
// second, Cancel nothing.
TEST_F(TExportDialogTest, AStartWithinASecondOffersEDFplusSayingWhy) {
  tb::EdfBuilder B = Night(tb::EdfFormat::EdfPlusC, 60);
  std::vector<double> Onsets;
  for (int R = 0; R < 60; ++R) Onsets.push_back(0.4 + R);
  B.RecordOnsets(Onsets);
  Screen.Open(B, "late.edf");
  Screen.Add("0:(+0)");
  Screen.C->SetWindowPeriodNoSync(0, ExportNight(0.4), ExportNight(30.4));
  struct TCase {
    const char* Name;
    TModalResult Answer;
    bool Accepted, AsEDFplus;
  };
  for (const TCase& C :
       {TCase{"yes", mrYes, true, true}, TCase{"no", mrNo, true, false}, TCase{"cancel", mrCancel, false, true}}) {
    SCOPED_TRACE(C.Name);
    Prompts.Prompts.clear();
    auto D = Open();
    EXPECT_TRUE(D->RBEDFplus->isChecked());
    D->SetExportFileName(Screen.Folder / "late_out");
    Prompts.Answers = {C.Answer};
    D->BtnExportClick();
    EXPECT_EQ(D->result() == QDialog::Accepted, C.Accepted);
    EXPECT_EQ(D->ExportAsEDFplus(), C.AsEDFplus);
    ASSERT_EQ(Prompts.Prompts.size(), 1u);
    EXPECT_EQ(Prompts.Prompts[0].Caption, "Export to EDF+");
    EXPECT_EQ(Prompts.Prompts[0].Text,
              "The exported period starts at 22:00:00.4, a fraction of a second after a whole second.\r\n\r\nA plain "
              "EDF file can only start at a whole second. An EDF+ file keeps the start as it is.\r\n\r\nIf the file "
              "is exported to EDF, it starts at the next whole second and the samples before it are left out; it "
              "ends with the last data record that its samples fill whole: it holds 22:00:01 till 22:00:30.4.\r\n"
              "\r\nDo you want to export to EDF+?");
  }
}

TEST_F(TExportDialogTest, ExistingFilesAreAskedForAndOpenRecordingsRefused) {
  const std::string Source = Screen.Open(Night(tb::EdfFormat::Edf, 60), "plain.rec");
  Screen.Add("0:(+0)");
  Screen.C->SetWindowPeriodNoSync(0, ExportNight(3), ExportNight(40));
  const std::string Existing = Screen.Folder.MakeFile("out.rec", "old");
  struct TCase {
    const char* Name;
    TModalResult Answer;
    bool Accepted;
  };
  for (const TCase& C : {TCase{"no stays", mrNo, false}, TCase{"yes overwrites", mrYes, true}}) {
    SCOPED_TRACE(C.Name);
    auto D = Open();
    EXPECT_FALSE(D->ExportAsEDFplus());
    D->SetExportFileName(Existing);
    Prompts.Prompts.clear();
    Prompts.Answers = {C.Answer};
    D->BtnExportClick();
    EXPECT_EQ(D->result() == QDialog::Accepted, C.Accepted);
    ASSERT_EQ(Prompts.Prompts.size(), 1u);
    EXPECT_EQ(Prompts.Prompts[0].Caption, "Overwrite file");
    EXPECT_EQ(Prompts.Prompts[0].Text,
              "There already is a file named\r\n\r\n\"" + Existing + "\"\r\n\r\nDo you want to overwrite this file?");
  }
  // The open recording itself is never a target: the export would cut the file it reads.
  auto D = Open();
  D->SetExportFileName(Source);
  Prompts.Prompts.clear();
  Prompts.Answers = {mrOk};
  D->BtnExportClick();
  EXPECT_NE(D->result(), QDialog::Accepted);
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Invalid file name");
}

// The export writes the annotations the window's annotation rows show: the note says so and names what the rows
// leave out of the annotations of the files it reads (a scorer's row showing stages alone, a recording whose own
// annotations no row shows); with the annotations unticked it names none.
TEST_F(TExportDialogTest, TheNoteNamesTheAnnotationsTheRowsLeaveOut) {
  tb::EdfBuilder Recording = Night(tb::EdfFormat::EdfPlusC, 60);
  Recording.Annotate(1, "Lights off", 0).Annotate(20, "Snore", 2);
  Screen.Open(Recording, "night.edf");
  tb::EdfBuilder Scorer = ExportRecording(tb::EdfFormat::EdfPlusC, 1, 0);
  Scorer.AddAnnotationSignal();
  Scorer.Annotate(0, "Sleep stage W", 30).Annotate(30, "Sleep stage 2", 30);
  Scorer.Annotate(35, "Arousal", 3).Annotate(40, "Note: cough", 0).Annotate(45, "Arousal", 4);
  Screen.Open(Scorer, "night_jd.edf");
  Screen.Add("0:(+0)");
  Screen.Add("1:(+0)")->GetCombiSignal()->SetFilterText("Sleep stage");
  Screen.C->SetWindowPeriodNoSync(0, ExportNight(0), ExportNight(60));
  auto D = Open();
  ASSERT_TRUE(D->CBExportAnnotations->isChecked());
  EXPECT_EQ(Q2S(D->LblWarningMsg->text()),
            std::string(SignalsAsShownText) + " " + AnnotationsAsShownText +
                " Left out, as no exported row shows them: 2 annotations of night.edf (Lights off, Snore); 3 "
                "annotations of night_jd.edf (Arousal, Note: cough).");
  D->CBExportAnnotations->setChecked(false);
  D->CBExportAnnotationsClick();
  EXPECT_EQ(Q2S(D->LblWarningMsg->text()), SignalsAsShownText);
}

// A recording whose annotations were not read whole is refused before any other box (the EDF+ question, the
// overwrite question): nothing the user fills in later makes it exportable.
TEST_F(TExportDialogTest, ARecordingNotReadWholeIsRefusedBeforeAnyQuestion) {
  tb::EdfBuilder B = Night(tb::EdfFormat::EdfPlusC, 30);
  B.Annotate(5, "Apnea", 10).Annotate(12, "Arousal", 3);
  const std::string Bytes = B.Bytes();
  const size_t At = Bytes.find("+12\x15", static_cast<size_t>(B.HeaderSize() + 12 * B.RecordSize()));
  ASSERT_NE(At, std::string::npos);
  B.PatchBytes(static_cast<int64_t>(At), "x");
  const std::string Source = Screen.Open(B, "src.edf");
  Screen.Add("0:(+0)");
  Screen.Add("0:(+1)");
  Screen.C->SetWindowPeriodNoSync(0, ExportNight(0), ExportNight(30));
  const std::string Existing = Screen.Folder.MakeFile("out.edf", "old");
  auto D = Open();
  D->SetExportFileName(Existing);
  Prompts.Answers = {mrOk};
  D->BtnExportClick();
  EXPECT_NE(D->result(), QDialog::Accepted);
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Export error");
  EXPECT_EQ(Prompts.Prompts[0].Text, "No export is made from " + Source +
                                         ": its annotations were not read whole, so the export would leave out what "
                                         "they hold. Annotations of data record 12 cannot be read: an onset is "
                                         "malformed, has no sign or lies beyond any date");
}

// An export folder that cannot be made (a file stands in its place) does not keep the dialog from opening: it
// proposes the name there, says why the folder cannot be made and refuses to export into it; another folder chosen
// with the browse button exports. The setting's folder is made again at the next use, once it can be.
TEST_F(TExportDialogTest, AnExportFolderThatCannotBeMadeIsSaidAndAnotherOneChosen) {
  const tb::TTempFolder& Dir = Screen.Folder;
  const TBlockedFolderSettings Settings(Dir, kvDirEDFExport, "Export");
  ResetTimeWindowExportFolder();
  Screen.Open(Night(tb::EdfFormat::Edf, 60), "night.rec");
  Screen.Add("0:(+0)");
  Screen.C->SetWindowPeriodNoSync(0, ExportNight(0), ExportNight(30));
  auto D = Open();
  EXPECT_EQ(D->GetExportFileName(), Dir / "blocked/Export/night_001.rec");
  EXPECT_TRUE(D->LblFolderProblem->isVisibleTo(D.get()));
  EXPECT_EQ(Q2S(D->LblFolderProblem->text()), "The export folder \"" + Dir / "blocked/Export" +
                                                  "\" cannot be made: Not a directory. Please choose another "
                                                  "folder for the file.");
  EXPECT_FALSE(D->BtnExport->isEnabled());
  const std::string Other = Dir.MakeFolder("other") + "/window.rec";
  D->ChooseFileName = [&](std::string& Name) {
    EXPECT_EQ(Name, Dir / "blocked/Export/night_001.rec");
    Name = Other;
    return true;
  };
  D->BtnBrowseClick();
  EXPECT_FALSE(D->LblFolderProblem->isVisibleTo(D.get()));
  ASSERT_TRUE(D->BtnExport->isEnabled());
  D->BtnExportClick();
  EXPECT_EQ(D->result(), QDialog::Accepted);
  EXPECT_TRUE(Prompts.Prompts.empty());
  // Mended, the setting's folder is made and proposed.
  std::filesystem::remove(Dir / "blocked");
  ResetTimeWindowExportFolder();
  auto Again = Open();
  EXPECT_EQ(Again->GetExportFileName(), Dir / "blocked/Export/night_001.rec");
  EXPECT_TRUE(std::filesystem::is_directory(Dir / "blocked/Export"));
  EXPECT_FALSE(Again->LblFolderProblem->isVisibleTo(Again.get()));
  EXPECT_TRUE(Again->BtnExport->isEnabled());
}

TEST(ExportSignalItemText, PadsTheRowNumberToTheDigitsOfTheRowsPlusOne) {
  EXPECT_EQ(ExportSignalItemText(3, 8, "EEG"), "3. EEG");
  EXPECT_EQ(ExportSignalItemText(3, 9, "EEG"), "03. EEG");
  EXPECT_EQ(ExportSignalItemText(12, 99, "Flow"), "012. Flow");
}

}  // namespace
}  // namespace quorvel::test
