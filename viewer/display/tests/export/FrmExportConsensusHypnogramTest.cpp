// The consensus hypnogram dialog driven through its handlers (offscreen) over scorers'
// recordings the tests write: the period it shows, its errors, the default name per format
// and the checks of the name before it closes.
#include "viewer/display/export/FrmExportConsensusHypnogram.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>
#include <string>

#include "ExportTestSupport.h"
#include "foundation/Colors.h"
#include "foundation/Prompter.h"
#include "foundation/gui/graphics/ColorConversion.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "testkit/ScopedEnvironment.h"
#include "viewer/display/export/ConsensusHypnogramExport.h"

namespace quorvel::test {
namespace {

std::string Q2S(const QString& Text) { return Text.toStdString(); }

// A scorer's night of Records records of 30 s from Hour o'clock, stage 2 throughout.
tb::EdfBuilder Scorer(int64_t Records, int Hour = 22) {
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC)
      .Patient("X F 01-JAN-1970 Test")
      .Start(2024, 1, 1, Hour)
      .RecordDuration(30)
      .Records(Records);
  B.AddSignal(tb::EdfSignal("Pos").SamplesPerRecord(1));
  B.AddAnnotationSignal();
  for (int64_t I = 0; I < Records; ++I) B.Annotate(static_cast<double>(I) * 30, "Sleep stage 2", 30);
  return B;
}

struct TConsensusDialogTest : ::testing::Test {
  TExportScreen Screen;
  TScriptedPrompter Prompts;
  TScopedPrompter Installed{Prompts};
  void SetUp() override { SetConsensusHypnogramFolder(Screen.Folder / "consensus"); }
  void TearDown() override { ResetConsensusHypnogramFolder(); }
  // The dialog over window Window with the hypnogram sources of window 0.
  std::unique_ptr<TFrmExportConsensusHypnogram> Open(int32_t Window = 0) {
    TExportTimeWindowToConsensusHypnogram Export;
    Export.SetHypnogramSources(Screen.C->GetCalibrationLinks(0));
    auto D = std::make_unique<TFrmExportConsensusHypnogram>();
    D->SetContainer(Screen.C);
    D->SetTimeWindowIndex(Window);
    D->SetSources(Export.Sources);
    return D;
  }
  static TColor TextColor(const QLabel* Label) { return FromQColor(Label->palette().color(QPalette::WindowText)); }
};

TEST_F(TConsensusDialogTest, PeriodAndDefaultNameFollowTheChoices) {
  Screen.Open(Scorer(4), "night1a.edf");
  Screen.Open(Scorer(4), "night1b.edf");
  Screen.Add("0:(+1)");
  Screen.Add("1:(+1)");
  Screen.C->SetWindowPeriodNoSync(0, ExportNight(30), ExportNight(60));
  auto D = Open();
  EXPECT_TRUE(D->RBEDFplus->isChecked());
  EXPECT_TRUE(D->ExportAsEDFplus());
  EXPECT_EQ(Q2S(D->Label9->text()), "Actually exported period is 01-JAN-2024 22.00.30 till 01-JAN-2024 22.01.00");
  EXPECT_NE(TextColor(D->Label9), clRed);
  EXPECT_EQ(D->GetExportFileName(), Screen.Folder / "consensus/night1_consensus.edf");
  EXPECT_TRUE(D->BtnCalculate->isEnabled());
  // Instants within a second are printed to the tenth.
  Screen.C->SetWindowPeriodNoSync(0, ExportNight(30.4), ExportNight(60.6));
  D->SetTimeWindowIndex(0);
  EXPECT_EQ(Q2S(D->Label9->text()), "Actually exported period is 01-JAN-2024 22.00.30.4 till 01-JAN-2024 22.01.00.6");
  // The whole recording: the files' common period.
  D->RBWholeRecording->setChecked(true);
  EXPECT_EQ(Q2S(D->Label9->text()), "Actually exported period is 01-JAN-2024 22.00.00 till 01-JAN-2024 22.02.00");
  // Plain EDF changes the default name, not a name the user typed.
  D->RBEDF->setChecked(true);
  D->RBEDFClick();
  EXPECT_FALSE(D->ExportAsEDFplus());
  EXPECT_EQ(D->GetExportFileName(), Screen.Folder / "consensus/night1_consensus.rec");
  D->EdtExportedFileName->setText(QString::fromStdString(Screen.Folder / "mine.rec"));
  D->EdtExportedFileNameChange();
  D->RBEDFplusClick();
  EXPECT_EQ(D->GetExportFileName(), Screen.Folder / "mine.rec");
  // A folder without a name part cannot be calculated; a blank name gets the default back
  // once the edit has lost the focus.
  D->EdtExportedFileName->setText(QString::fromStdString(Screen.Folder / "consensus/"));
  D->EdtExportedFileNameChange();
  EXPECT_FALSE(D->BtnCalculate->isEnabled());
  D->EdtExportedFileName->clear();
  D->EdtExportedFileNameChange();
  EXPECT_EQ(D->GetExportFileName(), Screen.Folder / "consensus/night1_consensus.edf");
  EXPECT_TRUE(Prompts.Prompts.empty());
}

// A consensus folder that cannot be made (a file stands in its place) does not keep the dialog from opening: the line
// beside Calculate says why and Calculate waits for another folder.
TEST_F(TConsensusDialogTest, AConsensusFolderThatCannotBeMadeIsSaidAndAnotherOneChosen) {
  const tb::TTempFolder& Dir = Screen.Folder;
  const TBlockedFolderSettings Settings(Dir, kvDirConsensusHypnogram, "Consensus");
  ResetConsensusHypnogramFolder();
  Screen.Open(Scorer(4), "night1a.edf");
  Screen.Open(Scorer(4), "night1b.edf");
  Screen.Add("0:(+1)");
  Screen.Add("1:(+1)");
  Screen.C->SetWindowPeriodNoSync(0, ExportNight(0), ExportNight(60));
  auto D = Open();
  EXPECT_EQ(D->GetExportFileName(), Dir / "blocked/Consensus/night1_consensus.edf");
  EXPECT_EQ(Q2S(D->LblCalculateReason->text()), "The consensus folder \"" + Dir / "blocked/Consensus" +
                                                    "\" cannot be made: Not a directory.\nPlease choose another "
                                                    "folder for the file.");
  EXPECT_FALSE(D->BtnCalculate->isEnabled());
  D->SetExportFileName(Dir / "night1_consensus.edf");
  EXPECT_EQ(Q2S(D->LblCalculateReason->text()), "");
  EXPECT_TRUE(D->BtnCalculate->isEnabled());
}

// Scorers' files named after the recording with the scorer after an underscore: the default
// name joins the common part and "_consensus" with one underscore.
TEST(ConsensusDialogDefaultName, TheCommonPartIsJoinedWithOneUnderscore) {
  struct TCase {
    const char *First, *Second, *Expected;
  };
  for (const TCase& C : std::vector<TCase>{{"night1a.edf", "night1b.edf", "night1_consensus.edf"},
                                           {"PSG01_jd.edf", "PSG01_ab.edf", "PSG01_consensus.edf"},
                                           {"PSG01__jd.edf", "PSG01__ab.edf", "PSG01_consensus.edf"}}) {
    SCOPED_TRACE(C.Expected);
    TExportScreen Screen;
    SetConsensusHypnogramFolder(Screen.Folder / "consensus");
    Screen.Open(Scorer(4), C.First);
    Screen.Open(Scorer(4), C.Second);
    Screen.Add("0:(+1)");
    Screen.Add("1:(+1)");
    TExportTimeWindowToConsensusHypnogram Export;
    Export.SetHypnogramSources(Screen.C->GetCalibrationLinks(0));
    TFrmExportConsensusHypnogram D;
    D.SetContainer(Screen.C);
    D.SetTimeWindowIndex(0);
    D.SetSources(Export.Sources);
    EXPECT_EQ(D.GetExportFileName(), Screen.Folder / ("consensus/" + std::string(C.Expected)));
    ResetConsensusHypnogramFolder();
  }
}

TEST_F(TConsensusDialogTest, FilesWithoutCommonTimeAndMissingWindowsAreShownInRed) {
  Screen.Open(Scorer(2), "a.edf");
  Screen.Open(Scorer(2, 23), "b.edf");
  Screen.Add("0:(+1)");
  Screen.Add("1:(+1)");
  auto D = Open();
  EXPECT_EQ(Q2S(D->Label9->text()), "Unable to export this combination of files");
  EXPECT_EQ(TextColor(D->Label9), clRed);
  EXPECT_FALSE(D->BtnCalculate->isEnabled());
  auto NoWindow = Open(-1);
  EXPECT_EQ(Q2S(NoWindow->Label9->text()), "No valid timewindow selected");
  EXPECT_FALSE(NoWindow->BtnCalculate->isEnabled());
}

// A window without a hypnogram row has nothing to compare: the line beside the greyed-out
// Calculate says so, and says nothing once there is one.
TEST_F(TConsensusDialogTest, CalculateSaysWhyItIsGreyWithoutAHypnogramRow) {
  Screen.Open(Scorer(4), "a.edf");
  Screen.Add("0:(+0)");
  auto D = Open();
  EXPECT_FALSE(D->BtnCalculate->isEnabled());
  EXPECT_EQ(Q2S(D->LblCalculateReason->text()), "The active time window has no hypnogram row.");
  EXPECT_EQ(TextColor(D->LblCalculateReason), clRed);
  EXPECT_EQ(D->LblCalculateReason->parentWidget(), D->PnlBottom);
  Screen.Add("0:(+1)");
  Screen.C->SetWindowPeriodNoSync(0, ExportNight(30), ExportNight(60));
  auto WithStages = Open();
  WithStages->SetExportFileName(Screen.Folder / "c.edf");
  EXPECT_TRUE(WithStages->BtnCalculate->isEnabled());
  EXPECT_EQ(Q2S(WithStages->LblCalculateReason->text()), "");
}

TEST_F(TConsensusDialogTest, CalculateChecksTheExtensionAndAsksBeforeReplacing) {
  Screen.Open(Scorer(4), "a.edf");
  Screen.Add("0:(+1)");
  auto D = Open();
  // EDF+ needs ".edf".
  D->SetExportFileName(Screen.Folder / "out.rec");
  Prompts.Answers = {mrOk};
  D->BtnCalculateClick();
  EXPECT_NE(D->result(), QDialog::Accepted);
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Invalid file extension");
  // An existing file: No keeps the dialog open, Yes closes it.
  const std::string Existing = Screen.Folder.MakeFile("out.EDF", "old");
  struct TCase {
    TModalResult Answer;
    bool Accepted;
  };
  for (const TCase& C : {TCase{mrNo, false}, TCase{mrYes, true}}) {
    auto Dialog = Open();
    Dialog->SetExportFileName(Existing);
    Prompts.Prompts.clear();
    Prompts.Answers = {C.Answer};
    Dialog->BtnCalculateClick();
    EXPECT_EQ(Dialog->result() == QDialog::Accepted, C.Accepted);
    ASSERT_EQ(Prompts.Prompts.size(), 1u);
    EXPECT_EQ(Prompts.Prompts[0].Caption, "Overwrite file confirmation");
    EXPECT_EQ(Prompts.Prompts[0].Text, Existing + "  already exists.\r\n\r\nDo you want to replace it?");
    EXPECT_EQ(Prompts.Prompts[0].DefaultButton, mbNo);
  }
}

}  // namespace
}  // namespace quorvel::test
