// The threshold dialog and its row chooser offscreen over a container of one window: rows by name, the
// default results name, a run that appends to the results file and reports success, a cancelled run that
// leaves no file and says "User abort", the chooser's moves between its two trees, and level columns that show
// all the digits of their values.
#include "viewer/analyses/dialogs/threshold/FrmThresholdAnalysis.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QRadioButton>

#include <filesystem>
#include <map>
#include <string>

#include "edf-builder/EdfBuilder.h"
#include "foundation/Prompter.h"
#include "foundation/gui/forms/FrmProgress.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/FileBytes.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"
#include "viewer/analyses/core/threshold/ThresholdResultFile.h"
#include "viewer/analyses/dialogs/threshold/FrmSelectScreenSignals.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/container/QVEDFPanelContainer.h"
#include "viewer/display/dialogs/FrameTreeViewSelectSignals.h"
#include "viewer/display/rows/SignalRows.h"

namespace quorvel {
namespace {

namespace tb = testsupport;

// Shows one recording as three rows in a container and lets the threshold dialog work on them.
// SetUp writes the file, shows the container in a host widget, adds the recording and then creates
// the rows, because a row refers to a file already in the list. Dialog ties a new dialog to time
// window 0 of that container. The tests then drive its buttons, with hooks standing in at the row
// chooser and the progress window, and check the boxes, the results file and the selected rows.
class ThresholdDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Env.Set("XDG_CONFIG_HOME", Dir / "config");
    Env.Set("XDG_DATA_HOME", Dir / "data");
    Env.Set("XDG_STATE_HOME", Dir / "state");
    Env.Set("QUORVEL_COMMON_APPDATA", Dir / "common");
    Env.Set("QUORVEL_SITE_INI", Dir / "Applic.INI");
    CreateSettings(Dir / "common/Quorvel/quorvel.ini");
    // 60 s at 256 Hz: 150 uV in seconds 1 to 3, 0 elsewhere.
    tb::EdfBuilder B;
    B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 1, 1, 22, 0, 0).RecordDuration(1).Records(60);
    // Equal physical and digital ranges make one digital step 1 uV. At 256 samples a second,
    // samples 256 to 767 are 512 samples, so the signal stays at 150 uV for exactly 2 s.
    B.AddSignal(tb::EdfSignal("EEG")
                    .Dimension("uV")
                    .Physical(-1000, 1000)
                    .Digital(-1000, 1000)
                    .SamplesPerRecord(256)
                    .DigitalValues([](int64_t N) { return N >= 256 && N < 768 ? 150 : 0; }));
    B.AddAnnotationSignal();
    B.WriteTo(Dir / "n.edf");
    Host->resize(900, 500);
    C->SetParent(Host.get());
    C->setGeometry(0, 0, 900, 500);
    C->SetFilesList(&Files);
    Host->show();
    QApplication::processEvents();
    ASSERT_EQ(Files.Add(Dir / "n.edf", false, true, false), 0);
    QApplication::processEvents();
    // All three rows show signal 0 of file 0 and differ in label and levels alone. "eeg a" matches
    // "EEG A" when case is ignored, which gives the name lookup two candidates.
    for (const auto& [Label, Max, Min] : std::vector<std::tuple<std::string, double, double>>{
             {"EEG A", 100, -100}, {"EEG B", 200, -200}, {"eeg a", 1, -1}}) {
      ASSERT_NE(C->AddSignal(0, "0:(0)", -1, 0), nullptr);
      TEDFCalibrationLinksList& Rows = *C->GetCalibrationLinks(0);
      // A new row is appended, so the last one is the row to label.
      TQVEDFCalibration* Calibration = Rows.GetItem(Rows.GetCount() - 1)->GetCalibration();
      Calibration->SetLabel(Label);
      Calibration->SetRange(Max, Min);
    }
  }
  void TearDown() override {
    // The host and the container in it go first, while the file list the container points to is
    // still filled.
    Host.reset();
    Files.Clear();
    FreeSettings();
    Env.Restore();
  }
  std::unique_ptr<TFrmThresholdAnalysis> Dialog() {
    auto D = std::make_unique<TFrmThresholdAnalysis>();
    D->SetContainer(C);
    D->SetTimeWindowIndex(0);
    return D;
  }

  tb::TTempFolder Dir;
  tb::TScopedEnvironment Env;
  TEDFFilesList Files;
  std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
  // Nothing deletes it directly: SetUp places it under Host, which TearDown destroys.
  TQVEDFPanelContainer* C = new TQVEDFPanelContainer;
  TScriptedPrompter Prompter;
  TScopedPrompter Scoped{Prompter};
};

TEST_F(ThresholdDialogTest, RowsByNameTheDefaultNameAndTheStartButton) {
  // The setting outlives a dialog. Switched off, it lets the name be proposed from the recording
  // instead of an earlier run.
  SetThresholdKeepFileName(false);
  const auto D = Dialog();
  EXPECT_EQ(D->FrameSelectedSignals->ListedCount(), 0);
  const std::string Name = D->EdtOutputFileName->currentText().toStdString();
  EXPECT_EQ(std::filesystem::path(Name).filename(), "n.txt") << Name;
  EXPECT_EQ(std::filesystem::path(Name).parent_path(), std::filesystem::path(GetThresholdResultsDirectory()));
  // A name alone is not enough to start; a row must be selected too.
  EXPECT_FALSE(D->BtnStartAnalysis->isEnabled());
  {
    // With a second recording that shares no name with it, no name is proposed (never a hidden ".txt").
    tb::EdfBuilder B;
    B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 1, 1, 22, 0, 0).RecordDuration(1).Records(60);
    B.AddSignal(tb::EdfSignal("ECG").Dimension("uV").Physical(-1000, 1000).Digital(-1000, 1000).SamplesPerRecord(8));
    B.AddAnnotationSignal();
    B.WriteTo(Dir / "abc.edf");
    ASSERT_EQ(Files.Add(Dir / "abc.edf", false, true, false), 1);
    ASSERT_NE(C->AddSignal(0, "1:(0)", -1, 0), nullptr);
    const auto Other = Dialog();
    EXPECT_EQ(Other->EdtOutputFileName->currentText().toStdString(), "");
    // The added row refers to file 1, so it is removed before that file leaves the list. The
    // container is then back to its three rows for the checks that follow.
    C->RemoveSignal(0, C->GetCalibrationLinks(0)->GetCount() - 1);
    Files.Delete(1);
  }

  // Names ignore case; of two rows with one label the first is taken; unknown names are skipped.
  D->SetSelectedSignalNames("eeg b\r\nEEG A\r\nnone\r\n");
  ASSERT_EQ(D->SelectedRows().size(), 2U);
  // "EEG A" was asked for second and fits rows 0 and 2; row 0 is taken.
  EXPECT_EQ(D->SelectedRows()[1], C->GetCalibrationLinks(0)->GetItem(0));
  // The names come back in the order they were asked for, spelled as the rows have them and
  // without a line end after the last.
  EXPECT_EQ(D->GetSelectedSignalNames(), "EEG B\r\nEEG A");
  EXPECT_EQ(D->FrameSelectedSignals->ListedCount(), 2);
  EXPECT_TRUE(D->BtnStartAnalysis->isEnabled());
  // A name of blanks counts as no name, even with rows selected.
  D->EdtOutputFileName->setEditText("   ");
  EXPECT_FALSE(D->BtnStartAnalysis->isEnabled());

  D->SetUseTimeWindow(true);
  EXPECT_TRUE(D->RBTimeWindowTiming->isChecked());
  EXPECT_TRUE(D->GetUseTimeWindow());
  D->SetUseTimeWindow(false);
  EXPECT_TRUE(D->RBWholeRecording->isChecked());
}

TEST_F(ThresholdDialogTest, ARunAppendsItsLinesAndTheNameIsOfferedAgain) {
  SetThresholdKeepFileName(false);
  const std::string Out = Dir / "results.txt";
  {
    const auto D = Dialog();
    // A bare line feed separates names as well as the CR LF used in the test above.
    D->SetSelectedSignalNames("EEG A\nEEG B");
    D->EdtOutputFileName->setEditText(QString::fromStdString(Out));
    D->CBKeepFilename->setChecked(true);
    Prompter.Answers = {mrOk};
    D->BtnStartAnalysis->click();
    EXPECT_EQ(D->result(), QDialog::Accepted);
    ASSERT_EQ(Prompter.Prompts.size(), 1U);
    EXPECT_EQ(Prompter.Prompts[0].Text, "The analysis ended successfully");
    EXPECT_EQ(Prompter.Prompts[0].Type, TMsgDlgType::mtInformation);
    EXPECT_EQ(Prompter.Prompts[0].TimeoutMs, 1000);
  }
  const std::string Csv = tb::ReadWholeFile(Out);
  const std::string Prefix = "\"" + (Dir / "n.edf") + "\",";
  // For "EEG A" the signal lies 50 uV above the level of 100 for 2 s, which gives the time 2 and
  // the area 50 * 2 = 100 uV*s. For "EEG B" 150 uV stays below 200, so both are 0. The signal does
  // not go below 0, so the lower levels also give 0 and 0.
  EXPECT_EQ(Csv,
            std::string(ThresholdResultHeader) + "\r\n" + Prefix +
                "\"EEG A\",\"0:(0)\",\"01.01.2024 22:00:00\",\"01.01.2024 22:01:00\",100,2,100,-100,0,0,\"uV*s\"\r\n" +
                Prefix +
                "\"EEG B\",\"0:(0)\",\"01.01.2024 22:00:00\",\"01.01.2024 22:01:00\",200,0,0,-200,0,0,\"uV*s\"\r\n");
  // The keep-name state and the list of used names carry over to the next dialog.
  EXPECT_TRUE(ThresholdKeepFileName());
  const auto Next = Dialog();
  EXPECT_TRUE(Next->CBKeepFilename->isChecked());
  EXPECT_EQ(Next->EdtOutputFileName->currentText().toStdString(), Out);
  // Switched off again so that the kept name does not carry over into later dialogs.
  SetThresholdKeepFileName(false);
}

// The name proposed for the results (the window's caption in the results folder) is a user's notes: the run is
// refused with a box that names the file and why, and nothing in that folder changes.
TEST_F(ThresholdDialogTest, AUsersNotesAtTheProposedNameAreRefusedWithTheReason) {
  SetThresholdKeepFileName(false);
  const std::string Folder = GetThresholdResultsDirectory();
  std::filesystem::create_directories(Folder);
  const std::string Notes = Folder + "/n.txt";
  tb::WriteWholeFile(Notes, "Patient slept badly; call on Monday.\n");
  tb::WriteWholeFile(Folder + "/other.txt", "other notes\n");
  // Maps each file name to its content, so that comparing two listings reveals an added, a missing
  // and a changed file alike.
  const auto Listing = [&Folder] {
    std::map<std::string, std::string> Files;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder))
      Files[Entry.path().filename().string()] = tb::ReadWholeFile(Entry.path().string());
    return Files;
  };
  const std::map<std::string, std::string> Before = Listing();
  const auto D = Dialog();
  // The rest proves something just when the proposed name really is that of the notes, so the test
  // stops here otherwise.
  ASSERT_EQ(std::filesystem::path(D->EdtOutputFileName->currentText().toStdString()), std::filesystem::path(Notes));
  D->SetSelectedSignalNames("EEG A");
  Prompter.Answers = {mrOk};
  D->BtnStartAnalysis->click();
  ASSERT_EQ(Prompter.Prompts.size(), 1U);
  EXPECT_EQ(Prompter.Prompts[0].Caption, "Threshold analysis error");
  EXPECT_EQ(Prompter.Prompts[0].Text, "There was an error during the analysis:\r\n\r\nThe results cannot be saved as " +
                                          D->EdtOutputFileName->currentText().toStdString() +
                                          ": that file is not a file of threshold results");
  EXPECT_EQ(Listing(), Before);
}

TEST_F(ThresholdDialogTest, ACancelledRunWritesNothingAndSaysUserAbort) {
  const std::string Out = Dir / "results.txt";
  const auto D = Dialog();
  D->SetSelectedSignalNames("EEG A");
  D->EdtOutputFileName->setEditText(QString::fromStdString(Out));
  // Presses Cancel as soon as the progress window is shown, so the abort does not depend on
  // timing.
  D->OnProgressShown = [](TFrmProgress& Progress) { Progress.BtnCancel->click(); };
  Prompter.Answers = {mrOk};
  D->BtnStartAnalysis->click();
  // A cancelled run closes the dialog with Accepted too; ErrorText is what tells it from a
  // successful one.
  EXPECT_EQ(D->result(), QDialog::Accepted);
  EXPECT_EQ(D->ErrorText(), "User abort");
  ASSERT_EQ(Prompter.Prompts.size(), 1U);
  EXPECT_EQ(Prompter.Prompts[0].Caption, "Threshold analysis error");
  EXPECT_EQ(Prompter.Prompts[0].Text, "There was an error during the analysis:\r\n\r\nUser abort");
  EXPECT_EQ(Prompter.Prompts[0].Type, TMsgDlgType::mtError);
  EXPECT_FALSE(std::filesystem::exists(Out));
}

TEST_F(ThresholdDialogTest, TheChooserMovesRowsBetweenItsTreesAndKeepsTheirOrder) {
  const auto D = Dialog();
  TEDFCalibrationLinksList& Rows = *C->GetCalibrationLinks(0);
  // Stands in for running the chooser: returning true accepts the choice, returning false cancels
  // it.
  D->OnExecRowChooser = [&](TFrmSelectScreenSignals& S) {
    EXPECT_EQ(S.FrameSelectableScreenSignals->ListedCount(), 3);
    EXPECT_EQ(S.FrameSelectedScreenSignals->ListedCount(), 0);
    EXPECT_FALSE(S.BtnSelect->isEnabled());
    EXPECT_FALSE(S.BtnDeselectAll->isEnabled());
    // Row 2 is moved first on purpose. Selecting all then appends rows 0 and 1, giving 2, 0, 1,
    // and taking row 0 back leaves 2, 1. The chosen rows thus keep the order in which they were
    // moved, not that of the container.
    S.FrameSelectableScreenSignals->SelectRow(Rows.GetItem(2));
    EXPECT_TRUE(S.BtnSelect->isEnabled());
    S.BtnSelect->click();
    EXPECT_EQ(S.FrameSelectableScreenSignals->ListedCount(), 2);
    EXPECT_EQ(S.FrameSelectedScreenSignals->ListedCount(), 1);
    S.BtnSelectAll->click();
    EXPECT_EQ(S.FrameSelectableScreenSignals->ListedCount(), 0);
    EXPECT_FALSE(S.BtnSelectAll->isEnabled());
    S.FrameSelectedScreenSignals->SelectRow(Rows.GetItem(0));
    S.BtnDeselect->click();
    EXPECT_EQ(S.Chosen(), (std::vector<TEDFCalibrationToSignalsLink*>{Rows.GetItem(2), Rows.GetItem(1)}));
    return true;
  };
  D->BtnSelect->click();
  EXPECT_EQ(D->GetSelectedSignalNames(), "eeg a\r\nEEG B");

  // Empties the choice inside the chooser and then cancels, so the dialog must keep the two rows
  // it had.
  D->OnExecRowChooser = [&](TFrmSelectScreenSignals& S) {
    S.BtnDeselectAll->click();
    EXPECT_TRUE(S.Chosen().empty());
    return false;
  };
  D->BtnSelect->click();
  EXPECT_EQ(D->GetSelectedSignalNames(), "eeg a\r\nEEG B");
}

// Every shown Min and Max text of Frame fits its column.
testing::AssertionResult LevelColumnsShowWhole(TFrameTreeViewSelectSignals& Frame) {
  QTreeView& Tree = *Frame.VSTAvailableSignals;
  const QAbstractItemModel& Model = *Tree.model();
  for (int Row = 0; Row < Model.rowCount(); ++Row) {
    // A hidden row shows no text, so its width does not matter.
    if (Tree.isRowHidden(Row, QModelIndex())) continue;
    for (const int Column : {1, 2}) {
      const QString Text = Model.data(Model.index(Row, Column)).toString();
      // The bare width of the text in the tree's font, in pixels; a column may be wider but not
      // narrower.
      const int Needed = Tree.fontMetrics().horizontalAdvance(Text);
      if (Tree.header()->sectionSize(Column) < Needed)
        return testing::AssertionFailure() << Text.toStdString() << " needs " << Needed << " px, its column is "
                                           << Tree.header()->sectionSize(Column);
    }
  }
  return testing::AssertionSuccess();
}

TEST_F(ThresholdDialogTest, LevelColumnsShowAllTheDigitsOfTheLevels) {
  TEDFCalibrationLinksList& Rows = *C->GetCalibrationLinks(0);
  // Levels with many decimals give texts far wider than the round numbers of SetUp.
  Rows.GetItem(0)->GetCalibration()->SetRange(29.6487319559312255, -21.591845454268082);
  const auto D = Dialog();
  D->SetSelectedSignalNames("EEG A");
  // The columns are measured once the dialog is shown and its pending events are handled, so that
  // the layout has taken place.
  D->show();
  QApplication::processEvents();
  // Without a listed row the width check would succeed with nothing measured.
  ASSERT_EQ(D->FrameSelectedSignals->ListedCount(), 1);
  EXPECT_TRUE(LevelColumnsShowWhole(*D->FrameSelectedSignals));
  // The widths are applied again when the tree is resized.
  D->resize(D->width() + 40, D->height());
  QApplication::processEvents();
  EXPECT_TRUE(LevelColumnsShowWhole(*D->FrameSelectedSignals));
  // The signal column keeps its width.
  EXPECT_EQ(D->FrameSelectedSignals->VSTAvailableSignals->header()->sectionSize(0), 150);

  D->OnExecRowChooser = [&](TFrmSelectScreenSignals& S) {
    EXPECT_TRUE(LevelColumnsShowWhole(*S.FrameSelectedScreenSignals));
    // Moves the row to the other tree, so that the same long texts are measured there as well.
    S.BtnDeselectAll->click();
    EXPECT_TRUE(LevelColumnsShowWhole(*S.FrameSelectableScreenSignals));
    return false;
  };
  D->BtnSelect->click();
}

}  // namespace
}  // namespace quorvel
