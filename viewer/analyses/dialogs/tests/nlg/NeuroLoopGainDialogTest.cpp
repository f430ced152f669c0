// The neuro loop gain windows offscreen through their handlers: the dialog's name proposal, prefiltering note,
// validation texts, dimension prompt and run; the controller's error report; the histogram window's chart,
// bitmap and printout.
#include "viewer/analyses/dialogs/nlg/FrmNeuroLoopGainAnalysis.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPrinter>
#include <QPushButton>
#include <QTreeWidget>
#include <QValueAxis>

#include <filesystem>

#include "foundation/Prompter.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/FileBytes.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"
#include "testkit/scenarios/EegScenario.h"
#include "viewer/analyses/dialogs/nlg/FrmShowSSSUhistogramPiB.h"
#include "viewer/analyses/dialogs/nlg/NeuroLoopGainController.h"

namespace quorvel {
namespace {

// Shown alone for a signal without recorded prefilters, and as the beginning of a longer note for
// one that has them.
constexpr const char* BaseNote =
    "This analysis prefers unfiltered signals, so it will not apply the Quorvel display filters.";

// Gives each test its own settings, folders and an open one-hour recording, and routes prompts to
// a scripted prompter. Tests fill the dialog's boxes and call its handlers directly. The
// controller is reached through a global function, so it must be freed between tests or its state
// would carry over.
class NeuroLoopGainDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The environment is redirected before CreateSettings, so that settings and output folders
    // come from the temporary folder and not from the user's own.
    Env.Set("XDG_CONFIG_HOME", Dir / "config");
    Env.Set("XDG_DATA_HOME", Dir / "data");
    Env.Set("XDG_STATE_HOME", Dir / "state");
    Env.Set("QUORVEL_COMMON_APPDATA", Dir / "common");
    Env.Set("QUORVEL_SITE_INI", Dir / "Applic.INI");
    CreateSettings(Dir / "common/Quorvel/quorvel.ini");
    testsupport::TEegScenario S = testsupport::SleepEegScenario(1);
    S.Seconds = 3600;
    testsupport::MakeEegRecording(S).WriteTo(Dir / "night.edf");
    Files = std::make_unique<TEDFFilesList>();
    ASSERT_EQ(Files->Add(Dir / "night.edf", false, true, false), 0);
  }
  void TearDown() override {
    // The controller goes first because it may still hold the pointer to Files. The environment is
    // restored last, once the settings made under it are gone.
    FreeNeuroLoopGainController();
    Files.reset();
    FreeSettings();
    Env.Restore();
  }
  // Offers two signals that both refer to signal 0 of night.edf and differ in label and prefilter
  // texts: the first repeats HP:0.3Hz over two entries, the second has an empty and a blank one.
  // Dimension can be varied to provoke the dimension prompt.
  std::unique_ptr<TFrmNeuroLoopGainAnalysis> Dialog(const std::string& Dimension = "uV") {
    auto D = std::make_unique<TFrmNeuroLoopGainAnalysis>();
    D->SetContainer(Files.get(), "X F 01-JAN-1970 Test",
                    {{"EEG C3-A2", "0:(0)", Dimension, 256, Dir / "night.edf", {"LP:70Hz HP:0.3Hz", "HP:0.3Hz"}},
                     {"EEG raw", "0:(0)", Dimension, 256, Dir / "night.edf", {"", " "}}});
    return D;
  }
  // Builds the expected proposal from the analysis folder, the recording's name without extension,
  // and the given tail.
  std::string Proposed(const std::string& Tail) {
    return (std::filesystem::path(GetNeuroLoopGainAnalysisDirectory()) / ("night" + Tail)).string();
  }

  testsupport::TTempFolder Dir;
  testsupport::TScopedEnvironment Env;
  std::unique_ptr<TEDFFilesList> Files;
  TScriptedPrompter Prompter;
  // Declared after Prompter because it refers to it: built later and destroyed earlier, it cannot
  // outlive the prompter.
  TScopedPrompter Scoped{Prompter};
};

// Follows the proposed name and the note while the signal and F0 change, then checks that a typed
// name stops the proposals.
TEST_F(NeuroLoopGainDialogTest, SelectionNamesAndPrefilterNote) {
  auto D = Dialog();
  EXPECT_FALSE(D->BtnOk->isEnabled());
  EXPECT_TRUE(D->EdtOutputFileName->text().isEmpty());
  EXPECT_TRUE(D->LblPrefilters->text().isEmpty());
  EXPECT_EQ(D->EdtF0->text(), "1");
  EXPECT_EQ(D->EdtSmootherRate->text(), "0.01666");

  D->SelectSignal(0);
  EXPECT_TRUE(D->BtnOk->isEnabled());
  // The proposal combines recording, label and F0, so it must be rebuilt whenever the signal or F0
  // changes.
  EXPECT_EQ(D->EdtOutputFileName->text().toStdString(), Proposed(" NeuroLoopGain(EEG C3-A2 F0=1Hz).edf"));
  EXPECT_EQ(D->ResultLabel(), "EEG C3-A2");
  // The two recorded texts are merged: HP:0.3Hz, present in both, appears once, and HP comes
  // before LP although the recording has them the other way round.
  EXPECT_EQ(D->LblPrefilters->text().toStdString(),
            std::string(BaseNote) +
                " However, the selected signal was prefiltered by \"HP:0.3Hz LP:70Hz\" at recording time.\r\nBased "
                "on this information, please specify the unfiltered frequency range (3dB points):");
  D->EdtF0->setText("14,5");  // the user's format may use a comma; English first
  D->EdtF0->setText("14.5");
  EXPECT_EQ(D->EdtOutputFileName->text().toStdString(), Proposed(" NeuroLoopGain(EEG C3-A2 F0=14.5Hz).edf"));
  // A value that is not a number drops the F0 part from the name instead of putting the bad text
  // into it.
  D->EdtF0->setText("x");
  EXPECT_EQ(D->EdtOutputFileName->text().toStdString(), Proposed(" NeuroLoopGain(EEG C3-A2).edf"));

  D->SelectSignal(1);
  // An empty and a blank prefilter text both count as no prefiltering, so the note is the base
  // text alone.
  EXPECT_EQ(D->LblPrefilters->text().toStdString(), BaseNote);
  EXPECT_TRUE(D->EdtLowestLPFilter->text().isEmpty());

  // Once the user typed a name, neither the signal nor F0 changes it.
  D->EdtOutputFileName->setText(QString::fromStdString(Dir / "mine.edf"));
  EXPECT_TRUE(D->NameEdited());
  EXPECT_EQ(D->ResultLabel(), "");
  D->SelectSignal(0);
  D->EdtF0->setText("2");
  EXPECT_EQ(D->EdtOutputFileName->text().toStdString(), Dir / "mine.edf");
}

TEST_F(NeuroLoopGainDialogTest, ValidationTextsAndInUse) {
  auto D = Dialog();
  D->SelectSignal(0);
  // Every box gets a bad value, so a single prompt has to collect all seven messages. An empty box
  // counts as invalid just like text that is no number.
  D->EdtLowestLPFilter->setText("seventy");
  D->EdtHighestHPFilter->setText("");
  D->EdtF0->setText("a");
  D->EdtB0->setText("b");
  D->EdtFc->setText("c");
  D->EdtSmootherRate->setText("d");
  // The folder does not exist, which makes the name invalid.
  D->EdtOutputFileName->setText(QString::fromStdString(Dir / "no/such/folder/out.edf"));
  Prompter.Answers = {mrOk};
  D->BtnOkClick();
  ASSERT_EQ(Prompter.Prompts.size(), 1u);
  EXPECT_EQ(Prompter.Prompts[0].Caption, "Parameter error");
  EXPECT_EQ(Prompter.Prompts[0].Type, TMsgDlgType::mtError);
  EXPECT_EQ(Prompter.Prompts[0].Text,
            "Invalid LP filter value\r\nInvalid HP filter value\r\nInvalid F0 value\r\nInvalid B0 value\r\n"
            "Invalid Fc value\r\nInvalid SmootherRate value\r\nInvalid Output filename\r\n");
  // The result is still 0 and not Accepted, so the dialog has not finished and can be corrected
  // below.
  EXPECT_EQ(D->result(), 0);

  D->EdtLowestLPFilter->setText("70");
  D->EdtHighestHPFilter->setText("0,3");  // either decimal separator
  D->EdtF0->setText("1");
  D->EdtB0->setText("1.5");
  D->EdtFc->setText("1.8");
  D->EdtSmootherRate->setText("0.01666");
  // With the parameters now valid, the name is the remaining fault: night.edf is open in Files,
  // and this case has a message of its own.
  D->EdtOutputFileName->setText(QString::fromStdString(Dir / "night.edf"));
  Prompter.Answers = {mrOk};
  D->BtnOkClick();
  // The first prompt is still recorded, so the new one is at index 1.
  ASSERT_EQ(Prompter.Prompts.size(), 2u);
  EXPECT_EQ(Prompter.Prompts[1].Text,
            "The selected output file is already in use by Quorvel. Please select another.\r\n");
}

TEST_F(NeuroLoopGainDialogTest, DimensionPromptCancelKeepsDialogThenRunSucceeds) {
  // The bytes are the UTF-8 micro sign followed by V. That sign is not ASCII, so the dimension
  // cannot be written to an EDF header as it stands.
  auto D = Dialog("\xC2\xB5V");
  D->SelectSignal(0);
  D->EdtLowestLPFilter->setText("70");
  D->EdtHighestHPFilter->setText("0.3");
  const std::string Output = D->EdtOutputFileName->text().toStdString();
  // A name in a missing folder is refused, so the proposed folder has to exist before OK can get
  // as far as the dimension.
  std::filesystem::create_directories(std::filesystem::path(Output).parent_path());
  // Nine characters are no valid dimension either: asked again, then cancelled.
  Prompter.InputAnswers = {{true, "microvolt"}, {false, ""}};
  D->BtnOkClick();
  EXPECT_EQ(Prompter.InputPrompts.size(), 2u);
  EXPECT_EQ(Prompter.InputPrompts[0].Caption, "Invalid signal dimension");
  EXPECT_EQ(Prompter.InputPrompts[0].Text,
            "Please enter a valid EDF signal dimension (max 8 ASCII printable characters)");
  EXPECT_EQ(D->result(), 0);
  // The cancel comes before anything is written, so no output file may exist yet.
  EXPECT_FALSE(std::filesystem::exists(Output));

  // The blanks around uV are trimmed; the analysis reports the bare uV below.
  Prompter.InputAnswers = {{true, " uV "}};
  D->BtnOkClick();
  EXPECT_EQ(D->result(), QDialog::Accepted);
  ASSERT_TRUE(std::filesystem::exists(Output));
  EXPECT_EQ(D->ResultLabel(), "EEG C3-A2");
  EXPECT_EQ(NeuroLoopGainController().Analysis().GetSignalDimension(), "uV");
  // Dimension questions are recorded in InputPrompts, so an empty Prompts means that the run
  // finished without any message.
  EXPECT_TRUE(Prompter.Prompts.empty());
}

// An output file that exists is replaced only when the user says so, asked as the EDF+ export asks: No keeps
// the dialog open and writes nothing, Yes runs and replaces it.
TEST_F(NeuroLoopGainDialogTest, AnExistingOutputIsReplacedOnlyWhenTheUserSaysSo) {
  auto D = Dialog();
  D->SelectSignal(0);
  // Both filter boxes need a number, since an empty one would end in the parameter error before
  // the file question.
  D->EdtLowestLPFilter->setText("70");
  D->EdtHighestHPFilter->setText("0.3");
  // Text that is no EDF file, so a successful open after Yes shows that the content was replaced.
  const std::string Output = Dir.MakeFile("result.edf", "an earlier result");
  D->EdtOutputFileName->setText(QString::fromStdString(Output));
  const auto Before = Dir.Listing();
  Prompter.Answers = {mrNo};
  D->BtnOkClick();
  ASSERT_EQ(Prompter.Prompts.size(), 1u);
  EXPECT_EQ(Prompter.Prompts[0].Caption, "Overwrite file");
  EXPECT_EQ(Prompter.Prompts[0].Text,
            "There already is a file named\r\n\r\n\"" + Output + "\"\r\n\r\nDo you want to overwrite this file?");
  EXPECT_EQ(D->result(), 0);
  EXPECT_EQ(Dir.Listing(), Before);

  // One answer is enough: a successful run shows no closing message, which is why the total below
  // is two prompts.
  Prompter.Answers = {mrYes};
  D->BtnOkClick();
  ASSERT_EQ(Prompter.Prompts.size(), 2u);
  EXPECT_EQ(D->result(), QDialog::Accepted);
  TEDFFilesList Written;
  ASSERT_EQ(Written.Add(Output, false, true, false), 0);
  // The controller keeps its analysis after OK, so the written file can be compared with what that
  // analysis says it outputs.
  EXPECT_EQ(Written.Files(0)->SignalCount(), NeuroLoopGainController().Analysis().OutputSignalCount());
}

// OK only looks at the output name before it asks: a link there, dangling or not, and a hard link are existing
// names the user is asked about, and a No leaves every file and link as it was (no target made through a dangling
// link, no link removed); a FIFO is refused unopened (an open would wait for a reader).
TEST_F(NeuroLoopGainDialogTest, OkDecidesByLookingAtTheOutputName) {
  // Kept apart from Dir so that the listing covers nothing but the names under test.
  testsupport::TTempFolder Out;
  const std::string User = Out.MakeFile("user/file.edf", "the user's");
  std::filesystem::create_symlink(User, Out / "link.edf");
  // Its folder exists and its target does not, so opening the link for writing would create
  // new.edf and change the listing.
  std::filesystem::create_symlink(Out / "user/new.edf", Out / "dangling.edf");
  // This name and file.edf are the same file on disk, so writing in place would overwrite the
  // user's content.
  ASSERT_EQ(::link(User.c_str(), (Out / "hard.edf").c_str()), 0);
  ASSERT_EQ(::mkfifo((Out / "fifo.edf").c_str(), 0600), 0);
  Out.MakeFile("plain.edf", "an earlier result");
  const auto Before = Out.Listing();
  auto D = Dialog();
  D->SelectSignal(0);
  D->EdtLowestLPFilter->setText("70");
  D->EdtHighestHPFilter->setText("0.3");
  const auto Asked = [](const std::string& Name) {
    return "There already is a file named\r\n\r\n\"" + Name + "\"\r\n\r\nDo you want to overwrite this file?";
  };
  struct TCase {
    const char* Name;
    std::string Prompt;
  };
  // Four names exist as something that could be replaced and lead to the question; the FIFO is
  // turned down as an invalid name before any question is asked.
  for (const TCase& C : {TCase{"plain.edf", Asked(Out / "plain.edf")}, TCase{"link.edf", Asked(Out / "link.edf")},
                         TCase{"dangling.edf", Asked(Out / "dangling.edf")}, TCase{"hard.edf", Asked(Out / "hard.edf")},
                         TCase{"fifo.edf", "Invalid Output filename\r\n"}}) {
    SCOPED_TRACE(C.Name);
    D->EdtOutputFileName->setText(QString::fromStdString(Out / C.Name));
    // Cleared for each name so that the count of one below belongs to this case.
    Prompter.Prompts.clear();
    Prompter.Answers = {mrNo};
    D->BtnOkClick();
    ASSERT_EQ(Prompter.Prompts.size(), 1u);
    EXPECT_EQ(Prompter.Prompts[0].Text, C.Prompt);
    // A refusal leaves the dialog unfinished, so the next name can be tried in the same one.
    EXPECT_EQ(D->result(), 0);
    EXPECT_EQ(Out.Listing(), Before);
  }
}

TEST_F(NeuroLoopGainDialogTest, PresetsFocusTheFirstEmptyBox) {
  auto D = Dialog();
  D->show();
  // focusWidget reports the focus of the active window, so the dialog has to be shown and active,
  // with its events handled, before focus can be checked.
  D->activateWindow();
  QApplication::processEvents();
  // The custom preset empties the boxes and puts the focus in the first of them.
  D->BtnCustomClick();
  EXPECT_TRUE(D->EdtF0->text().isEmpty() && D->EdtSmootherRate->text().isEmpty());
  EXPECT_EQ(QApplication::focusWidget(), D->EdtF0);
  D->EdtF0->setText("1");
  // The boxes are tried in the order given: F0 is filled now, so the focus goes to B0.
  TCustomNeuroLoopGainController::FocusFirstEmpty({D->EdtF0, D->EdtB0, D->EdtFc, D->EdtSmootherRate});
  EXPECT_EQ(QApplication::focusWidget(), D->EdtB0);
  D->BtnSpindlesClick();
  EXPECT_EQ(D->EdtF0->text(), "14");
  EXPECT_EQ(D->EdtB0->text(), "3.5");
}

// Checks the two ways a failed run is reported, first as a prompt and then in a log file beside
// the output.
TEST_F(NeuroLoopGainDialogTest, ControllerReportsErrors) {
  auto& C = NeuroLoopGainController();
  // Rebuilds the whole setup after a reset, so that the second half starts from the same values as
  // the first. LP is set to 20 after the preset, which is too small for it and provokes the
  // parameter errors.
  auto Prepare = [&] {
    C.ResetAnalysis();
    C.SetFilesList(Files.get());
    C.SetSignalDefinition("0:(0)");
    C.ApplyPreset(4);
    C.SetLP(20);
    C.SetHP(0.3);
    C.SetOutputFileName(Dir / "out.edf");
  };
  Prepare();
  Prompter.Answers = {mrOk};
  EXPECT_FALSE(C.Run());
  ASSERT_EQ(Prompter.Prompts.size(), 1u);
  EXPECT_EQ(Prompter.Prompts[0].Caption, "Error");
  EXPECT_EQ(
      Prompter.Prompts[0].Text,
      "Analysis error:\r\n\r\nNo valid IIRunderSampler value with these parameters. F0 and/or Fc too large, or "
      "LP too small\r\nUnable to find a valid computation frequency. F0 and/or Fc too large, or LP too small\r\n");

  // From here errors go to out.log, named after the output file, and no longer to the prompter.
  C.LogErrorsToFile = true;
  // Makes the output name exist, so the run now fails for that reason. copy_file throws if its
  // target exists, so this also needs the failed run above to have left no out.edf.
  std::filesystem::copy_file(Dir / "night.edf", Dir / "out.edf");
  Prepare();
  EXPECT_FALSE(C.Run());
  // The second failure must add a line to the log and not replace the first.
  EXPECT_FALSE(C.Run());
  EXPECT_EQ(testsupport::ReadWholeFile(Dir / "out.log"),
            "Outputfile already exists.\r\nOutputfile already exists.\r\n");
  // Still the one prompt from the first half: logging replaces the message.
  EXPECT_EQ(Prompter.Prompts.size(), 1u);
}

TEST_F(NeuroLoopGainDialogTest, HistogramWindowChartBitmapAndPrint) {
  THistogramInfo Info;
  Info.FileName = "night.edf";
  Info.SignalLabel = "EEG C3-A2";
  Info.F0 = 1;
  Info.B0 = 1.5;
  Info.Fc = 1.8;
  Info.SmootherRate = 0.01666;
  Info.IIRunderSampler = 5;
  Info.PiBIndex = 3000;
  // One entry for each x from -2000 to 30000, so entry K stands at x = K - 2000.
  Info.Histogram.assign(32001, 0);
  Info.Smoothed.assign(32001, 0);
  Info.Match.assign(32001, 0);
  // A triangle around entry 5000: the histogram is 100 there and 100 - 200 / 2 = 0 at both ends.
  // The match peaks at the same entry but at 4.0e6, far off the histogram's scale. Entry 5000 is x
  // = 3000, the value given as PiBIndex.
  for (int K = 4800; K <= 5200; ++K) {
    Info.Histogram[static_cast<size_t>(K)] = 100 - std::abs(K - 5000) / 2;
    Info.Smoothed[static_cast<size_t>(K)] = 90;
    Info.Match[static_cast<size_t>(K)] = 4.0e6 - std::abs(K - 5000);
  }
  TFrmShowSSSUhistogramPiB W;
  W.ShowInfo(Info);
  EXPECT_EQ(W.Chart()->title(), "SS-SU histogram and detected (LOG)piB(=3000)");
  EXPECT_EQ(W.LblFileNameVal->text(), "night.edf");
  EXPECT_EQ(W.LblSmootherRateVal->text(), "0.01666");
  EXPECT_EQ(W.LblUndersamplingVal->text(), "5");
  // The axis reaches 5 beyond the histogram's range of 0 to 100 at either end.
  EXPECT_DOUBLE_EQ(W.AxisMinimum(), -5);
  EXPECT_DOUBLE_EQ(W.AxisMaximum(), 105);
  const QList<QAbstractSeries*> Series = W.Chart()->series();
  // An ASSERT, because the loop below indexes four series and casts each to a line series.
  ASSERT_EQ(Series.size(), 4);
  const char* Names[] = {"SS-SU histogram", "SS-SU smoothed", "SS-SU match", "detected piB"};
  const QColor Colours[] = {QColor(255, 0, 0), QColor(0, 255, 255), QColor(0, 0, 255), QColor(255, 255, 255)};
  for (int I = 0; I < 4; ++I) {
    auto* Line = static_cast<QLineSeries*>(Series[I]);
    EXPECT_EQ(Line->name(), Names[I]);
    EXPECT_EQ(Line->color(), Colours[I]);
  }
  // The match is scaled to the largest histogram value; x counts from -2000.
  const auto* Match = static_cast<QLineSeries*>(Series[2]);
  // The peak of 4.0e6 becomes 100, the largest histogram count, and its x is 5000 - 2000 = 3000.
  EXPECT_DOUBLE_EQ(Match->at(5000).y(), 100);
  EXPECT_DOUBLE_EQ(Match->at(5000).x(), 3000);

  W.resize(800, 600);
  W.show();
  // Lets the resize and the layout take effect before the window is saved as an image.
  QApplication::processEvents();
  std::string Error;
  ASSERT_TRUE(W.SaveImage(Dir / "out.bmp", Error)) << Error;
  QImage Read(QString::fromStdString(Dir / "out.bmp"));
  EXPECT_EQ(Read.size(), W.size());
  QPrinter Printer;
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(QString::fromStdString(Dir / "out.pdf"));
  W.Print(Printer);
  // A PDF file begins with these four characters, so this shows that a document was written
  // without examining the page.
  EXPECT_EQ(testsupport::ReadWholeFile(Dir / "out.pdf").substr(0, 4), "%PDF");

  // The controller saves the image beside the analysis output. One that cannot be written is said; a pipe at its
  // name is refused without being opened (an open would wait for a reader).
  auto& C = NeuroLoopGainController();
  C.SaveHistogram = true;
  C.SetOutputFileName(Dir / "nlg.edf");
  // The histogram is passed in directly, so saving is tested without running an analysis. The
  // image takes the output's name with the extension bmp.
  C.ShowHistogram(C.Analysis(), Info);
  EXPECT_FALSE(QImage(QString::fromStdString(Dir / "nlg.bmp")).isNull());
  EXPECT_TRUE(Prompter.Prompts.empty());
  // The pipe sits at the image name derived from pipe.edf.
  ASSERT_EQ(::mkfifo((Dir / "pipe.bmp").c_str(), 0600), 0);
  C.SetOutputFileName(Dir / "pipe.edf");
  Prompter.Answers = {mrOk};
  C.ShowHistogram(C.Analysis(), Info);
  ASSERT_EQ(Prompter.Prompts.size(), 1U);
  EXPECT_EQ(Prompter.Prompts[0].Caption, "Error");
  EXPECT_EQ(Prompter.Prompts[0].Text,
            "Analysis error:\r\n\r\nCannot write file \"" + Dir / "pipe.bmp" + "\": not a regular file");
  // The name must still be a FIFO afterwards: it was neither removed nor replaced by an image.
  EXPECT_EQ(std::filesystem::status(Dir / "pipe.bmp").type(), std::filesystem::file_type::fifo);
}

}  // namespace
}  // namespace quorvel
