// The two import dialogs offscreen: the signal chooser over open, closed and broken files (a broken file
// empties the list and stays byte for byte as it was), and the annotation chooser over the public scoring
// with its preselection, check list, rule-based select and deselect, wait-window cancel and start times.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <chrono>
#include <filesystem>
#include <thread>

#include "foundation/MessagePump.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/FileBytes.h"
#include "testkit/TempFolder.h"
#include "testkit/scenarios/StageScenarios.h"
#include "viewer/analyses/dialogs/imports/FrmSelectAnnotationsToImport.h"
#include "viewer/analyses/dialogs/imports/FrmSelectSignalToImport.h"
#include "viewer/display/dialogs/FrmRegExprBuilder.h"

namespace quorvel {
namespace {

using testsupport::ReadWholeFile;
using testsupport::TTempFolder;

// Ends in a slash because file names are appended to it directly.
const std::string Recordings = QUORVEL_TESTDATA_DIR "/edf/";

// Lists the texts in index order, so one comparison checks content, order and count together.
std::vector<std::string> Items(const QComboBox* Box) {
  std::vector<std::string> Texts;
  for (int I = 0; I < Box->count(); ++I) Texts.push_back(Box->itemText(I).toStdString());
  return Texts;
}

TEST(FrmSelectSignalToImport, LabelsComeFromTheOpenFileOrFromAFileOpenedForTheMoment) {
  TTempFolder Dir;
  testsupport::TStageScenario S;
  S.Stages = {0, 1, 2};
  S.Label = "Hypnogram";
  // The same scenario is written twice with a different label, so the label shows which file the
  // list was read from.
  testsupport::WriteStageScenario(S, Dir / "open.edf");
  S.Label = "Stages";
  testsupport::WriteStageScenario(S, Dir / "closed.edf");
  TEDFFilesList Files;
  // open.edf alone joins the list; closed.edf stays outside it and can be reached by browsing or
  // typing.
  ASSERT_EQ(Files.Add(Dir / "open.edf", false, true, false), 0);

  TFrmSelectSignalToImport F;
  EXPECT_EQ(F.CBFileName->count(), 0);
  F.SetFilesList(&Files);
  EXPECT_EQ(Items(F.CBFileName), std::vector<std::string>{Dir / "open.edf"});
  EXPECT_FALSE(F.BtnOk->isEnabled());

  F.CBFileName->setCurrentIndex(0);
  EXPECT_EQ(Items(F.CBSignalLabel), (std::vector<std::string>{"Hypnogram", "EDF Annotations"}));
  // Choosing a file fills the labels but selects none, so the index is -1 and OK stays disabled
  // until a label is picked.
  EXPECT_EQ(F.GetSignalIndex(), -1);
  EXPECT_FALSE(F.BtnOk->isEnabled());
  F.CBSignalLabel->setCurrentIndex(0);
  EXPECT_TRUE(F.BtnOk->isEnabled());
  EXPECT_EQ(F.GetSignalIndex(), 0);

  // Browsing starts at the current name; the chosen file refills the labels with none selected.
  std::string Started;
  // Stands in for the file dialog. Started is captured by reference to record the name that the
  // dialog passes as its starting point.
  F.OnChooseFile = [&](const std::string& Start) {
    Started = Start;
    return Dir / "closed.edf";
  };
  F.BtnBrowse->click();
  EXPECT_EQ(Started, Dir / "open.edf");
  EXPECT_EQ(F.GetFileName(), Dir / "closed.edf");
  EXPECT_EQ(Items(F.CBSignalLabel), (std::vector<std::string>{"Stages", "EDF Annotations"}));
  EXPECT_EQ(F.GetSignalIndex(), -1);
  EXPECT_FALSE(F.BtnOk->isEnabled());
  // Reading the labels of closed.edf must not leave it in the shared list, so the count is still
  // 1.
  EXPECT_EQ(Files.Count(), 1);

  // An empty name is the answer of a cancelled file dialog; the earlier choice has to survive it.
  F.OnChooseFile = [](const std::string&) { return std::string(); };
  F.BtnBrowse->click();
  EXPECT_EQ(F.GetFileName(), Dir / "closed.edf");

  // Typing a name takes the same path as choosing one: a file that does not exist clears the
  // labels and disables OK.
  F.CBFileName->setEditText(QString::fromStdString(Dir / "missing.edf"));
  EXPECT_EQ(F.CBSignalLabel->count(), 0);
  EXPECT_FALSE(F.BtnOk->isEnabled());
}

// The paths mix valid and broken files, so the first loop checks what holds for both: no signal
// selected and no byte changed. The second loop takes the files that must be refused and checks
// that their label list is empty.
TEST(FrmSelectSignalToImport, BrokenAndForeignFilesEmptyTheListAndStayAsTheyWere) {
  std::vector<std::string> Paths;
  for (const std::string& Folder : {Recordings, std::string(QUORVEL_SOURCE_DIR "/fuzz/corpus/edf_file/")}) {
    std::error_code Error;
    // With an error code the iterator of a missing folder equals the end iterator, so that folder
    // adds no paths instead of throwing.
    for (const auto& Entry : std::filesystem::directory_iterator(Folder, Error))
      if (Entry.is_regular_file()) Paths.push_back(Entry.path().string());
  }
  TTempFolder Dir;
  testsupport::TStageScenario S;
  S.Stages = {0, 1};
  testsupport::WriteStageScenario(S, Dir / "good.edf");
  std::string Bytes = ReadWholeFile(Dir / "good.edf");
  // An EDF header is 256 bytes plus 256 for each signal, so 300 bytes end inside the signal
  // headers.
  testsupport::WriteWholeFile(Dir / "truncated.edf", Bytes.substr(0, 300));
  testsupport::WriteWholeFile(Dir / "text.edf", "not an EDF file\r\n");
  Paths.push_back(Dir / "truncated.edf");
  Paths.push_back(Dir / "text.edf");

  TFrmSelectSignalToImport F;
  for (const std::string& Path : Paths) {
    SCOPED_TRACE(Path);
    // Read before the dialog sees the file, to be compared byte for byte afterwards.
    const std::string Before = ReadWholeFile(Path);
    // A good file first, so that a refused one visibly empties the list.
    F.CBFileName->setEditText(QString::fromStdString(Dir / "good.edf"));
    // Two labels, the stage signal and the annotations, prove that the list was filled before the
    // next name is tried.
    ASSERT_EQ(F.CBSignalLabel->count(), 2);
    F.CBFileName->setEditText(QString::fromStdString(Path));
    EXPECT_EQ(F.GetSignalIndex(), -1);
    EXPECT_EQ(ReadWholeFile(Path), Before);
  }
  // A 24-bit file is refused like the broken ones: its labels are not offered.
  std::vector<std::string> Refused{Dir / "truncated.edf", Dir / "text.edf"};
  const std::string Bdf = Recordings + "edfreader_bdfPlusD.bdf";
  // This recording may be absent; the two files made above are tested either way.
  if (std::filesystem::exists(Bdf)) Refused.push_back(Bdf);
  for (const std::string& Broken : Refused) {
    F.CBFileName->setEditText(QString::fromStdString(Dir / "good.edf"));
    ASSERT_EQ(F.CBSignalLabel->count(), 2);
    F.CBFileName->setEditText(QString::fromStdString(Broken));
    EXPECT_EQ(F.CBSignalLabel->count(), 0) << Broken;
  }
}

// The short recording (target), the public scoring and a copy of it starting 3600 s later.
struct TScoringFiles {
  // Members are destroyed in reverse order, so with Dir first the folder outlives the file list
  // that may have later.edf open.
  TTempFolder Dir;
  TEDFFilesList Files;
  std::string Psg = Recordings + "sleepedf_SC4001_short_psg.edf";
  std::string Scoring = Recordings + "sleepedf_SC4001EC-Hypnogram.edf";
  std::string Later;

  // Opens the files in a fixed order that the tests index by: 0 the recording, 1 the scoring, 2
  // the later copy. The copy is written in either case but opened only on request.
  explicit TScoringFiles(bool WithLaterCopy, TAnnotationLoadMode Mode = AnnotationsOnDemand) {
    Later = Dir / "later.edf";
    std::string Bytes = ReadWholeFile(Scoring);
    // The start time field "16.13.00" at byte 176 becomes "17.13.00".
    EXPECT_EQ(Bytes.substr(176, 8), "16.13.00");
    // Two digits replace two digits, so the fields behind them keep their offsets. The hour goes
    // from 16 to 17, which is 3600 s.
    Bytes.replace(176, 2, "17");
    testsupport::WriteWholeFile(Later, Bytes);
    // The mode is set before the files are added, so that it applies when they are opened.
    Files.SetAnnotationLoadMode(Mode);
    // Even the small scoring file loads in the background.
    if (Mode == AnnotationsInBackground) Files.SetPreloadSizeLimit(0);
    EXPECT_EQ(Files.Add(Psg, false, true, false), 0);
    EXPECT_EQ(Files.Add(Scoring, false, true, false), 1);
    if (WithLaterCopy) {
      EXPECT_EQ(Files.Add(Later, false, true, false), 2);
    }
  }
  // Closes the files while the folder still exists; the body of a destructor runs before its
  // members are destroyed.
  ~TScoringFiles() { Files.Clear(); }
};

TEST(FrmSelectAnnotationsToImport, TheOnlyOtherRecordingIsPreselectedWithItsAnnotationsAllChecked) {
  if (!std::filesystem::exists(Recordings)) GTEST_SKIP() << "no test recordings";
  TScoringFiles R(false);
  TFrmSelectAnnotationsToImport F;
  F.SetFilesList(&R.Files);
  F.SetTargetFileName(R.Psg);
  // The target is left out, which leaves the scoring as the single candidate.
  EXPECT_EQ(Items(F.CBFileName), std::vector<std::string>{R.Scoring});
  EXPECT_FALSE(F.BtnOk->isEnabled());
  // Showing the dialog makes the preselection: OK is disabled before this line and enabled after
  // it.
  F.show();
  EXPECT_EQ(F.CBFileName->currentIndex(), 0);
  EXPECT_EQ(Items(F.CBSignalLabel), std::vector<std::string>{"EDF Annotations"});
  ASSERT_EQ(F.CLSelectedAnnotations->count(), 154);
  EXPECT_EQ(F.CheckedAnnotationCount(), 154);
  EXPECT_EQ(F.CLSelectedAnnotations->item(0)->text().toStdString(), "24-Apr-1989 16:13:00\tSleep stage W");
  // The last annotation lies 22 h 5 min after the start at 16:13, so its text has to carry the
  // next day's date.
  EXPECT_EQ(F.CLSelectedAnnotations->item(153)->text().toStdString(), "25-Apr-1989 14:18:00\tSleep stage ?");
  EXPECT_EQ(F.GetCheckedAnnotation(0)->Text(), "Sleep stage W");
  // With 154 annotations checked, the valid indexes are 0 to 153; one past the end and a negative
  // index both give null.
  EXPECT_EQ(F.GetCheckedAnnotation(154), nullptr);
  EXPECT_EQ(F.GetCheckedAnnotation(-1), nullptr);
  EXPECT_TRUE(F.BtnOk->isEnabled());

  F.BtnDeselectAll->click();
  EXPECT_EQ(F.CheckedAnnotationCount(), 0);
  // With nothing checked there is nothing to import or to deselect, so both buttons are disabled
  // while selecting by rule stays possible.
  EXPECT_FALSE(F.BtnOk->isEnabled());
  EXPECT_FALSE(F.BtnDeselect->isEnabled());
  EXPECT_TRUE(F.BtnSelect->isEnabled());
  // Checking an item directly, as a click in the list would, must enable OK too.
  F.CLSelectedAnnotations->item(3)->setCheckState(Qt::Checked);
  EXPECT_TRUE(F.BtnOk->isEnabled());
  EXPECT_EQ(F.GetCheckedAnnotation(0), F.GetCheckedAnnotation(0));
  EXPECT_EQ(F.CheckedAnnotationCount(), 1);
  F.BtnSelectAll->click();
  EXPECT_EQ(F.CheckedAnnotationCount(), 154);
}

// Runs a chain of rules over one dialog. The check marks carry over from step to step, so the
// order of the steps is part of the expected counts.
TEST(FrmSelectAnnotationsToImport, RulesCheckAndUncheckWhatTheyMatch) {
  if (!std::filesystem::exists(Recordings)) GTEST_SKIP() << "no test recordings";
  TScoringFiles R(false);
  TFrmSelectAnnotationsToImport F;
  F.SetFilesList(&R.Files);
  F.SetTargetFileName(R.Psg);
  F.show();
  struct TStep {
    const char* Name;
    bool Select;
    std::vector<const char*> Equal;  // rules "equal to", joined by OR
    // Turns the rule round: the step acts on the annotations that do not match.
    bool Exclude;
    int Checked;
  };
  // From 154 checked, 48 and 23 are removed, leaving 83. No match keeps 83. Deselecting all but R
  // leaves the 6 of stage R. Selecting all but W then checks everything except the 12 of stage W,
  // giving 142.
  const TStep Steps[] = {
      {"deselect stages 3 and 4", false, {"Sleep stage 3", "Sleep stage 4"}, false, 154 - 48 - 23},
      {"a rule matching nothing changes nothing", false, {"Arousal"}, false, 83},
      {"deselect all but R", false, {"Sleep stage R"}, true, 6},
      {"select all but W", true, {"Sleep stage W"}, true, 154 - 12},
  };
  for (const TStep& Step : Steps) {
    SCOPED_TRACE(Step.Name);
    std::string Caption, Include, Exclude;
    // Fills in the rule dialog in place of the user. It captures locals of this pass by reference,
    // so each pass installs its own hook before the click.
    F.OnExecRuleBuilder = [&](TFrmRegExprBuilder& B) {
      Caption = B.windowTitle().toStdString();
      Include = B.RBInclude->text().toStdString();
      Exclude = B.RBExclude->text().toStdString();
      for (size_t I = 0; I < Step.Equal.size(); ++I) {
        // An operator joins a row to the one before it, so the first row needs none.
        if (I > 0) B.CBOperator[I]->setCurrentIndex(froOr);
        B.ComboBox[I]->setCurrentIndex(frkEqual);
        B.Edit[I]->setText(Step.Equal[I]);
        // A row takes part in the rule once its box is checked.
        B.CheckBox[I]->setChecked(true);
      }
      (Step.Exclude ? B.RBExclude : B.RBInclude)->setChecked(true);
      B.BtnOkClick();
      return true;
    };
    (Step.Select ? F.BtnSelect : F.BtnDeselect)->click();
    EXPECT_EQ(F.CheckedAnnotationCount(), Step.Checked);
    const std::string W = Step.Select ? "selected" : "deselected";
    const std::string Verb = Step.Select ? "Select" : "Deselect";
    EXPECT_EQ(Caption, "Edit the rules that define which annotations are " + W);
    EXPECT_EQ(Include, Verb + " all annotations that:");
    EXPECT_EQ(Exclude, Verb + " all annotations except those that:");
  }
  // A cancelled rule dialog changes nothing.
  F.OnExecRuleBuilder = [](TFrmRegExprBuilder&) { return false; };
  F.BtnSelect->click();
  // Still 154 - 12, the count left by the last step.
  EXPECT_EQ(F.CheckedAnnotationCount(), 142);
}

TEST(FrmSelectAnnotationsToImport, TheTargetIsNeverOfferedAndStartTimesComeWithTheChosenFile) {
  if (!std::filesystem::exists(Recordings)) GTEST_SKIP() << "no test recordings";
  TScoringFiles R(true);
  TFrmSelectAnnotationsToImport F;
  F.SetFilesList(&R.Files);
  // The recording itself is not offered, even before a target is set.
  EXPECT_EQ(Items(F.CBFileName), (std::vector<std::string>{R.Scoring, R.Later}));
  F.SetTargetFileName(R.Scoring);
  EXPECT_EQ(Items(F.CBFileName), std::vector<std::string>{R.Later});
  // A new target rebuilds the list: the scoring, left out while it was the target, is offered
  // again.
  F.SetTargetFileName(R.Psg);
  F.show();
  // Two files offered: nothing is preselected.
  EXPECT_EQ(F.CBFileName->currentIndex(), -1);
  EXPECT_EQ(F.CLSelectedAnnotations->count(), 0);
  // Without a chosen file there is no start time, and the result tests as false.
  EXPECT_FALSE(F.GetFileStartDateTime());

  F.CBFileName->setCurrentIndex(0);
  const IHPDateTime Original = F.GetFileStartDateTime();
  // Copied as text because choosing the second file refills the list and replaces its items.
  const std::string FirstOriginal = F.CLSelectedAnnotations->item(0)->text().toStdString();
  F.CBFileName->setCurrentIndex(1);
  const IHPDateTime Later = F.GetFileStartDateTime();
  // Both handles must be set before the next line uses them.
  ASSERT_TRUE(Original && Later);
  EXPECT_NEAR(static_cast<double>(Later->SecondsSince(Original)), 3600, 1e-9);
  EXPECT_EQ(FirstOriginal, "24-Apr-1989 16:13:00\tSleep stage W");
  // Annotation times are shown relative to the start of their own file, so the same first
  // annotation moves from 16:13 to 17:13.
  EXPECT_EQ(F.CLSelectedAnnotations->item(0)->text().toStdString(), "24-Apr-1989 17:13:00\tSleep stage W");
}

// Covers both answers to the wait: a cancel must undo the preselection and leave the lists empty,
// and a completed wait must let the same file be chosen normally.
TEST(FrmSelectAnnotationsToImport, CancellingTheWaitForTheLoaderLeavesNothingChosen) {
  if (!std::filesystem::exists(Recordings)) GTEST_SKIP() << "no test recordings";
  TScoringFiles R(false, AnnotationsInBackground);
  auto* Scoring = dynamic_cast<TCustomEDFPlusFile*>(R.Files.Files(1));
  ASSERT_NE(Scoring, nullptr);
  // The loader's end is reported through the message queue, which this test does not run: the file still
  // counts as loading.
  ASSERT_TRUE(Scoring->AnnotationsLoading());
  TFrmSelectAnnotationsToImport F;
  std::vector<TCustomEDFPlusFile*> Waited;
  F.OnWaitForAnnotations = [&](TCustomEDFPlusFile& File) {
    Waited.push_back(&File);
    // False means that the user cancelled the wait.
    return false;
  };
  F.SetFilesList(&R.Files);
  F.SetTargetFileName(R.Psg);
  // Showing the dialog preselects the single candidate, which is still loading, so the hook is
  // called from here.
  F.show();
  EXPECT_EQ(Waited, std::vector<TCustomEDFPlusFile*>{Scoring});
  EXPECT_EQ(F.CBFileName->currentIndex(), -1);
  EXPECT_EQ(F.CBSignalLabel->count(), 0);
  EXPECT_EQ(F.CLSelectedAnnotations->count(), 0);
  EXPECT_FALSE(F.BtnOk->isEnabled());

  F.OnWaitForAnnotations = [&](TCustomEDFPlusFile& File) {
    // Blocks until the loader itself has ended, with no time limit, so the annotations are
    // complete when true is returned.
    File.AnnotationLoaderHandle().WaitFor(-1);
    return true;
  };
  F.CBFileName->setCurrentIndex(0);
  EXPECT_EQ(F.CLSelectedAnnotations->count(), 154);
  // The end report frees the loader.
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The report arrives through ProcessMessages, so the queue has to be run here. The deadline of
  // 30 s makes a lost report fail the check below instead of hanging the test.
  while (Scoring->AnnotationsLoading() && std::chrono::steady_clock::now() < Deadline) {
    ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(Scoring->AnnotationsLoading());
}

}  // namespace
}  // namespace quorvel
