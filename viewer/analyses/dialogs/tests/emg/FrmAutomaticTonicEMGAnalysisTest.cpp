// The tonic EMG dialog offscreen: its defaults, the proposed output file and the offered output rates after a
// signal is chosen, a typed name kept, the checks, and a run at the chosen output rate.
#include "viewer/analyses/dialogs/emg/FrmAutomaticTonicEMGAnalysis.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>

#include "NewAnalysisDialogsTestSupport.h"
#include "testkit/scenarios/Scenarios.h"
#include "viewer/analyses/dialogs/FrmSelectSignalToAnalyse.h"

namespace quorvel {
namespace {

// A fixture for driving the dialog without a user: OpenNight provides one open recording, Choose
// answers the signal chooser, and Items reads a combo box back. Each recording is opened through
// the base class after Settings(), and the dialog then gets it through SetFilesList before a
// signal can be chosen. Prompts go to the scripted Prompter, so a test has to queue its answers
// before the click that asks.
class TonicEMGDialogTest : public testsupport::TSingleSignalDialogTest {
 protected:
  // Writes a 60 s recording with one chin signal and opens it. Because the file then stays in
  // Files, its own name is refused as an output, which the first test relies on.
  void OpenNight() {
    testsupport::TEmgScenario S;
    S.Seconds = 60;
    S.Labels = {"Chin1-Chin2"};
    S.Bursts = {{0, 10, 20, 15}};
    testsupport::WriteEmgScenario(S, Dir / "night01.edf");
    Open({Dir / "night01.edf"});
  }
  // Answers the chooser from inside its hook, then clicks the button that opens it. The hook stays
  // in D after this method returns, so Label is captured by value; a reference could dangle at a
  // later click.
  static void Choose(TFrmAutomaticTonicEMGAnalysis& D, const std::string& Label) {
    D.OnShowChooser = [Label](TFrmSelectSignalToAnalyse& C) {
      // Without MatchRecursive, findItems looks at top-level items alone and would miss signals
      // listed beneath a file.
      const auto Found =
          C.TVAvailableSignals->findItems(QString::fromStdString(Label), Qt::MatchExactly | Qt::MatchRecursive);
      EXPECT_FALSE(Found.isEmpty());
      // A selection that is already there must not remain beside the wanted item.
      C.TVAvailableSignals->clearSelection();
      // EXPECT_FALSE does not stop the lambda, so an empty result has to be tested again before
      // front().
      if (!Found.isEmpty()) Found.front()->setSelected(true);
      C.BtnOkClick();
      return C.result();
    };
    D.BtnSelectTonicEMG->click();
  }
  // Texts come back in index order, so a position in an expected list is also the index to pass to
  // setCurrentIndex.
  static std::vector<std::string> Items(const QComboBox& Box) {
    std::vector<std::string> Result;
    for (int I = 0; I < Box.count(); ++I) Result.push_back(Box.itemText(I).toStdString());
    return Result;
  }
};

TEST_F(TonicEMGDialogTest, DefaultsProposalAndOutputRates) {
  Settings();
  OpenNight();
  TFrmAutomaticTonicEMGAnalysis D;
  D.SetFilesList(Files.get());
  EXPECT_TRUE(D.GBImportSettings->isHidden());
  EXPECT_EQ(D.EdtHP->text().toStdString(), "10");
  EXPECT_EQ(D.EdtNotchFc->text().toStdString(), "50");
  EXPECT_EQ(D.EdtNotchBandwidth->text().toStdString(), "1");
  EXPECT_EQ(D.EdtMedianWindowSize->text().toStdString(), "2");
  EXPECT_EQ(D.EdtPercentillianWindowSize->text().toStdString(), "30");
  EXPECT_EQ(D.EdtPercentillianPercentage->text().toStdString(), "5");
  // Until a signal is chosen, 1 is the one rate on offer; the choice below extends the list in
  // powers of two up to 256.
  EXPECT_EQ(Items(*D.CBOutputSignalFrequency), (std::vector<std::string>{"1"}));
  D.ShowForm();  // no signal of a default label: nothing chosen
  EXPECT_FALSE(D.BtnStartAnalysis->isEnabled());

  Choose(D, "Chin1-Chin2");
  EXPECT_TRUE(D.BtnStartAnalysis->isEnabled());
  const std::string Folder = Dir / "config/Quorvel/TonicEMGAnalysis";
  EXPECT_EQ(D.OutputFileName(), Folder + "/night01-Chin1-Chin2.edf");
  EXPECT_EQ(Items(*D.CBOutputSignalFrequency),
            (std::vector<std::string>{"1", "2", "4", "8", "16", "32", "64", "128", "256"}));
  // Index 3 is 8 in the list above. Moving away from 1 first makes the return to 1 a real effect
  // of restoring the defaults.
  D.CBOutputSignalFrequency->setCurrentIndex(3);
  D.BtnRestoreDefaultsClick();
  EXPECT_EQ(D.CBOutputSignalFrequency->currentText().toStdString(), "1");

  // A name the user typed stays.
  D.EdtOutputFileName->setText(QString::fromStdString(Dir / "mine.edf"));
  // setText does not emit textEdited, so the handler is called by hand. Choosing the signal again
  // would otherwise be free to put the proposed name back.
  D.EdtOutputFileNameChange();
  Choose(D, "Chin1-Chin2");
  EXPECT_EQ(D.OutputFileName(), Dir / "mine.edf");

  // Two faults at once: a bandwidth out of range and the name of the open recording. The first
  // prompt names the bandwidth alone, so the output name is not reported while a parameter is
  // invalid.
  D.EdtNotchBandwidth->setText("101");
  D.EdtOutputFileName->setText(QString::fromStdString(Dir / "night01.edf"));
  // One answer for each of the two starts below.
  Prompter.Answers = {mrOk, mrOk};
  D.BtnStartAnalysis->click();
  EXPECT_EQ(LastPrompt(),
            "Analysis parameters check failed.\r\n\r\n- Invalid value: Notch filter bandwidth value.\r\n");
  // Restoring the defaults repairs the bandwidth but leaves the output name, so the next start
  // gets as far as the name check.
  D.BtnRestoreDefaultsClick();
  D.BtnStartAnalysis->click();
  EXPECT_EQ(LastPrompt(), "Analysis parameters check failed.\r\n\r\nSelected output filename is already in use\r\n");
}

TEST_F(TonicEMGDialogTest, RunWritesTheChosenOutputRate) {
  Settings();
  OpenNight();
  TFrmAutomaticTonicEMGAnalysis D;
  D.SetFilesList(Files.get());
  Choose(D, "Chin1-Chin2");
  D.CBOutputSignalFrequency->setCurrentIndex(2);  // 4 Hz
  // A decimal comma is accepted; the header text below shows the value as 1.5s.
  D.EdtMedianWindowSize->setText("1,5");
  Prompter.Answers = {mrOk};
  D.BtnStartAnalysis->click();
  // The run must have succeeded before the output file is opened, so this is an ASSERT and shows
  // the last prompt if it fails.
  ASSERT_EQ(Prompter.Prompts.back().Caption, "Analysis ready") << LastPrompt();
  EXPECT_EQ(D.ModalResult(), mrOk);
  TEDFFilesList Output;
  ASSERT_EQ(Output.Add(D.OutputFileName(), false, true, false), 0);
  const TCustomEDFSignalInfo& Signal = Output.Files(0)->SignalInfo(0);
  EXPECT_EQ(Signal.Label(), "TonicEMG");
  // EDF stores samples per data record, not a rate, so the expected count is rate times record
  // duration: at 4 Hz a 10 s record would hold 40.
  EXPECT_EQ(Signal.SamplesPerRecord(), static_cast<int32_t>(4 * Output.Files(0)->FileInfo().RecordDuration()));
  // The comparison ends after 51 characters, at the first digit of the percentile window, whose
  // default is 30.
  EXPECT_EQ(Signal.Prefiltering().substr(0, 51), "HP:10Hz Notch:50/1Hz Median:1.5s Percentillian:5%/3");
}

// An output file that exists is replaced only when the user says so, asked as the EDF+ export asks: No keeps
// the dialog open and writes nothing, Yes runs and replaces it.
TEST_F(TonicEMGDialogTest, AnExistingOutputIsReplacedOnlyWhenTheUserSaysSo) {
  Settings();
  OpenNight();
  TFrmAutomaticTonicEMGAnalysis D;
  D.SetFilesList(Files.get());
  Choose(D, "Chin1-Chin2");
  // The old content is plain text, so opening this name as EDF at the end proves that the file was
  // replaced.
  const std::string Output = Dir.MakeFile("result.edf", "an earlier result");
  D.EdtOutputFileName->setText(QString::fromStdString(Output));
  // Taken after result.edf is made, so the comparison after No covers that file too.
  const auto Before = Dir.Listing();
  Prompter.Answers = {mrNo};
  D.BtnStartAnalysis->click();
  ASSERT_EQ(Prompter.Prompts.size(), 1u) << LastPrompt();
  EXPECT_EQ(Prompter.Prompts[0].Caption, "Overwrite file");
  EXPECT_EQ(Prompter.Prompts[0].Text,
            "There already is a file named\r\n\r\n\"" + Output + "\"\r\n\r\nDo you want to overwrite this file?");
  EXPECT_EQ(D.ModalResult(), mrNone);
  EXPECT_EQ(Dir.Listing(), Before);

  Prompter.Answers = {mrYes, mrOk};
  D.BtnStartAnalysis->click();
  // Prompts accumulate over both starts: one from the refused start, then the question and the
  // final message of the second.
  ASSERT_EQ(Prompter.Prompts.size(), 3u);
  EXPECT_EQ(Prompter.Prompts[1].Caption, "Overwrite file");
  EXPECT_EQ(Prompter.Prompts[2].Caption, "Analysis ready") << LastPrompt();
  EXPECT_EQ(D.ModalResult(), mrOk);
  TEDFFilesList Written;
  ASSERT_EQ(Written.Add(Output, false, true, false), 0);
  EXPECT_EQ(Written.Files(0)->SignalInfo(0).Label(), "TonicEMG");
}

// Start analysis only looks at the output name before it asks: a link there, dangling or not, and a hard link are
// existing names the user is asked about, and a No leaves every file and link as it was (no target made through a
// dangling link, no link removed); a FIFO is refused unopened (an open would wait for a reader).
TEST_F(TonicEMGDialogTest, StartDecidesByLookingAtTheOutputName) {
  Settings();
  OpenNight();
  // A folder apart from Dir, so that settings and recordings cannot change the listing compared
  // below.
  testsupport::TTempFolder Out;
  const std::string User = Out.MakeFile("user/file.edf", "the user's");
  std::filesystem::create_symlink(User, Out / "link.edf");
  // The user folder exists but new.edf does not, so an open for writing through this link would
  // create it.
  std::filesystem::create_symlink(Out / "user/new.edf", Out / "dangling.edf");
  // A hard link shares its content with file.edf; writing into it in place would change the user's
  // file as well.
  ASSERT_EQ(::link(User.c_str(), (Out / "hard.edf").c_str()), 0);
  ASSERT_EQ(::mkfifo((Out / "fifo.edf").c_str(), 0600), 0);
  Out.MakeFile("plain.edf", "an earlier result");
  const auto Before = Out.Listing();
  TFrmAutomaticTonicEMGAnalysis D;
  D.SetFilesList(Files.get());
  Choose(D, "Chin1-Chin2");
  const auto Asked = [](const std::string& Name) {
    return "There already is a file named\r\n\r\n\"" + Name + "\"\r\n\r\nDo you want to overwrite this file?";
  };
  struct TCase {
    const char* Name;
    std::string Prompt;
  };
  // The first four names lead to the overwrite question. The FIFO fails in the parameter check, so
  // its prompt is an error and no question follows.
  for (const TCase& C : {TCase{"plain.edf", Asked(Out / "plain.edf")}, TCase{"link.edf", Asked(Out / "link.edf")},
                         TCase{"dangling.edf", Asked(Out / "dangling.edf")}, TCase{"hard.edf", Asked(Out / "hard.edf")},
                         TCase{"fifo.edf", "Analysis parameters check failed.\r\n\r\nInvalid output filename\r\n"}}) {
    SCOPED_TRACE(C.Name);
    D.EdtOutputFileName->setText(QString::fromStdString(Out / C.Name));
    // Prompts would otherwise grow from case to case and the size check below would fail at the
    // second name.
    Prompter.Prompts.clear();
    Prompter.Answers = {mrNo};
    D.BtnStartAnalysis->click();
    ASSERT_EQ(Prompter.Prompts.size(), 1u) << LastPrompt();
    EXPECT_EQ(Prompter.Prompts[0].Text, C.Prompt);
    // mrNone means the dialog was not closed, which is also what lets one dialog serve every case.
    EXPECT_EQ(D.ModalResult(), mrNone);
    EXPECT_EQ(Out.Listing(), Before);
  }
}

TEST_F(TonicEMGDialogTest, AOneHertzEMGOfARealRecordingFailsTheFilterLimits) {
  const std::string Psg = QUORVEL_TESTDATA_DIR "/edf/sleepedf_SC4001_short_psg.edf";
  if (!std::filesystem::exists(Psg)) GTEST_SKIP() << "shared recordings absent";
  Settings();
  Open({Psg});
  TFrmAutomaticTonicEMGAnalysis D;
  D.SetFilesList(Files.get());
  Choose(D, "EMG submental");
  // The offered rates stop at that of the signal: here 1 remains the one choice even after a
  // signal is chosen.
  EXPECT_EQ(Items(*D.CBOutputSignalFrequency), (std::vector<std::string>{"1"}));
  Prompter.Answers = {mrOk};
  // At 1 Hz the highest frequency a signal can hold is 0.5 Hz. The defaults of 10 Hz, 50 Hz and 1
  // Hz bandwidth lie above that, and one prompt lists all three.
  D.BtnStartAnalysis->click();
  EXPECT_EQ(LastPrompt(),
            "Analysis parameters check failed.\r\n\r\n- Invalid value: HP filter -3dB value.\r\n- Invalid "
            "value: Notch filter center frequency.\r\n- Invalid value: Notch filter bandwidth value.\r\n");
}

}  // namespace
}  // namespace quorvel
