// The full program's window offscreen over a generated night, with temporary settings folders,
// one scorer and scripted dialogs: the setup prompt, the login into sleep analysis with its
// scoring file, stages and events written and saved, the menus, the settings of manual
// analysis, failed saves with Retry, Save As and Cancel, autosave ticks that wait for an idle
// moment, and the real Sleep-EDF hypnogram used as a scoring file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AnnotationLines.h"
#include "MainWindowTestSupport.h"
#include "ShellTestSupport.h"
#include "edf-builder/EdfBuilder.h"
#include "foundation/FileStream.h"
#include "foundation/Paths.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/accounts/ManualAnalysisUserList.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/settings/QuorvelOwnFiles.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/RollbackJournal.h"
#include "testkit/FileBytes.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"
#include "testkit/log/LogCapture.h"
#include "testkit/recording/CheckerFindings.h"
#include "viewer/display/calibration/QVCustomCalibration.h"
#include "viewer/display/calibration/QVCustomSignalCalibrationPanel.h"
#include "viewer/display/controls/QVUnicodeHintWindow.h"
#include "viewer/display/panels/QVCustomFilePanel.h"
#include "viewer/display/rows/SignalRows.h"
#include "viewer/display/signals/QVBufferedAnnotationSignal.h"
#include "viewer/shell/scoring/FrmShowSelectionPercentage.h"
#include "foundation/HtmlHelp.h"
#include "platform/qt/HelpFolderControl.h"
#include "viewer/shell/help/HelpPages.h"
#include "viewer/shell/main/FrmQuorvelMain_FullVersion.h"
#include "viewer/shell/scoring/FrmAddUserAnnotationList.h"
#include "viewer/shell/scoring/FrmEnterScorerUsername.h"
#include "viewer/shell/scoring/FrmSetupManualScoring.h"
#include "viewer/shell/scoring/UserAnnotationList.h"
#include "viewer/display/export/FrmEditEDFplusPatRecInfo.h"
#include "viewer/display/export/FrmEditEDFplusSignalInfo.h"
#include "viewer/display/export/FrmExportTimeWindow.h"
#include "viewer/shell/files/FrmSelectPatientIds.h"
#include "viewer/shell/scoring/QVEDFPanelXMLLayoutContainerGUI_FullVersion.h"

#ifdef QUORVEL_HAVE_EDFLIB
#include <edflib.h>
#endif

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testsupport::EdfBuilder;
using testsupport::EdfFormat;
using testsupport::EdfSignal;

// "text onset+duration" of the annotations of a file, read by EDFlib where it is installed,
// else by our own reader.
std::vector<std::string> StoredAnnotations(const std::string& Path) {
  // The checker finds nothing to say about a scoring file the program wrote.
  EXPECT_EQ(testsupport::CheckerFindings(Path), std::vector<std::string>{}) << Path;
#ifdef QUORVEL_HAVE_EDFLIB
  std::vector<std::string> Result;
  edf_hdr_struct Header{};
  if (edfopen_file_readonly(Path.c_str(), &Header, EDFLIB_READ_ALL_ANNOTATIONS) != 0) {
    ADD_FAILURE() << "EDFlib cannot open " << Path << ": " << Header.filetype;
    return Result;
  }
  for (long long I = 0; I < Header.annotations_in_file; ++I) {
    edf_annotation_struct A{};
    edf_get_annotation(Header.handle, static_cast<int>(I), &A);
    const long long Onset = A.onset / EDFLIB_TIME_DIMENSION;
    const long long Duration = A.duration_l / EDFLIB_TIME_DIMENSION;
    Result.push_back(std::string(A.annotation) + " " + std::to_string(Onset) + "+" + std::to_string(Duration));
  }
  edfclose_file(Header.handle);
  return Result;
#else
  return test::FileAnnotations(Path);
#endif
}

TQuorvelKeyValueIds OnlyId(TQuorvelKeyValueId Id) {
  TQuorvelKeyValueIds Ids;
  Ids.Include(Id);
  return Ids;
}

class FrmQuorvelMainFullVersionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::CreateScoringSettings(Env, Tree));
    Start();
  }
  // The window with the file dialogs answered from FileAnswers and the login from LoginAs
  // (Cancel while that is unset), both counted.
  void Start() {
    Window = std::make_unique<test::TQuietFullMain>();
    Window->ExecDialog = test::ListDialogs(Dialogs, OnDialog);
    Window->ChooseFiles = test::AnswerFiles(Requests, FileAnswers);
    Window->ShowLogin = [this](TFrmEnterScorerUsername& Login) {
      ++Logins;
      if (!LoginAs) return mrCancel;
      Login.SelectUserName(LoginAs);
      return mrOk;
    };
    Window->LayoutRestoreClock = [] { return 0.0; };
    test::CreateShown(*Window);
  }
  // A new window over an empty manual-analysis folder.
  void StartAgain() {
    Window.reset();
    std::error_code Ec;
    fs::remove_all(Tree / "scores", Ec);
    fs::create_directories(Tree / "scores");
    Start();
  }
  void TearDown() override {
    SetDiskHook(nullptr);
    Window.reset();
    UninstallUnicodeHintWindow();
    FreeSettings();
    Env.Restore();
  }

  // A night of Minutes minutes (and ExtraSeconds) from 22:00 with an EEG signal, opened and shown in window 0.
  // With Fraction, the first sample lies that many seconds after 22:00:00.
  std::string OpenNight(const std::string& Name = "PSG01.edf", int64_t Minutes = 20, double Fraction = 0,
                        int64_t ExtraSeconds = 0) {
    std::string Path = Tree / Name;
    EdfBuilder B;
    B.Format(EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0).RecordDuration(1);
    const int64_t Records = Minutes * 60 + ExtraSeconds;
    B.Records(Records);
    if (Fraction != 0) {
      std::vector<double> Onsets;
      for (int64_t R = 0; R < Records; ++R) Onsets.push_back(Fraction + static_cast<double>(R));
      B.RecordOnsets(Onsets);
    }
    B.AddSignal(EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(8).Values(
        [](double T) { return 50 * std::sin(T); }));
    B.AddAnnotationSignal();
    B.WriteTo(Path);
    std::vector<std::string> Names{Path};
    EXPECT_TRUE(Window->AddFiles(Names, false));
    Window->Container()->AddSignal(0, "0:(+0)", -1, 0);
    Window->Container()->SetTimeWindowPeriod(0, At(0), At(30));
    Window->UpdateMenus();
    return Path;
  }
  IHPDateTime At(long double Seconds) const {
    return CopyHPDateTimePlusSeconds(Window->FilesList()->GetStartTime(), Seconds);
  }
  // Logs jd in and enters sleep analysis.
  void Score() {
    LoginAs = "jd";
    Window->StartManualScoring();
    ASSERT_EQ(Window->ManualAnalysisMode(), 1) << PromptTexts();
  }
  std::string PromptTexts() const {
    std::string Text;
    for (const TPrompt& P : Prompts.Prompts) Text += P.Caption + ": " + P.Text + "\n";
    return Text;
  }
  void Stage(int32_t Action) {
    TUserAnnotationListItem Item;
    Item.ActionId = Action;
    Item.ListKind = ualtTemporary;
    Window->ApplyUserAnnotation(&Item);
  }
  bool Enabled(const char* Name) const { return Window->Action(Name)->isEnabled(); }
  // Every write of the scoring file fails as a full disk would.
  void FailWrites() {
    SetDiskHook([](const TDiskCall& Call) -> int64_t {
      if (Call.Operation == TDiskOperation::Write || Call.Operation == TDiskOperation::Open) {
        errno = ENOSPC;
        return -1;
      }
      return PerformDiskCall(Call);
    });
  }
  std::string ScoringPath() const { return Tree / "scores/PSG01_jd.edf"; }

  test::TTree Tree;
  testsupport::TScopedEnvironment Env;
  TScriptedPrompter Prompts;
  TScopedPrompter PrompterScope{Prompts};
  std::unique_ptr<test::TQuietFullMain> Window;
  std::vector<std::string> Dialogs;
  std::function<int(QDialog&)> OnDialog;
  std::vector<TFileDialogRequest> Requests;
  std::vector<std::vector<std::string>> FileAnswers;
  const char* LoginAs = nullptr;
  int Logins = 0;
};

TEST_F(FrmQuorvelMainFullVersionTest, SetupPromptRunsUntilConfirmed) {
  struct TCase {
    const char* Name;
    std::vector<TModalResult> Notices;  // the setup windows' answers in order
    std::vector<bool> Options;          // the options dialog's OK per run
    std::vector<TModalResult> Questions;
    const char* Stored;  // the program layer's value afterwards
  };
  const std::vector<TCase> Cases{
      {"remind me next time", {mrCancel}, {}, {}, ""},
      {"set up and confirmed", {mrOk}, {true}, {mrYes}, "False"},
      {"set up, not sure, then reminded", {mrOk, mrCancel}, {true}, {mrNo}, ""},
      {"options cancelled, then never again", {mrOk, mrOk}, {false}, {}, "False"},
      {"options cancelled, ask again", {mrOk, mrCancel}, {false}, {}, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    GetSettings().SetValue(kvAskSetupManualAnalysis, "", slProgram);
    ASSERT_TRUE(Window->GetAskSetupManualAnalysis());
    std::vector<TModalResult> Notices = C.Notices;
    std::vector<bool> Options = C.Options;
    std::vector<std::string> Details;
    Window->ShowSetupNotice = [&](TFrmSetupManualScoring& Notice) {
      Details.push_back(Notice.DetailText());
      EXPECT_FALSE(Notices.empty());
      const TModalResult R = Notices.empty() ? mrCancel : Notices.front();
      if (!Notices.empty()) Notices.erase(Notices.begin());
      return R;
    };
    Window->ShowSetupOptions = [&](TQuorvelSettingsINIStorage&) {
      EXPECT_FALSE(Options.empty());
      const bool R = !Options.empty() && Options.front();
      if (!Options.empty()) Options.erase(Options.begin());
      return R;
    };
    Prompts.Prompts.clear();
    Prompts.Answers.assign(C.Questions.begin(), C.Questions.end());
    Logins = 0;
    Window->StartManualScoring();
    EXPECT_TRUE(Notices.empty());
    EXPECT_TRUE(Options.empty());
    EXPECT_EQ(Logins, 1);  // the login follows whatever was answered
    EXPECT_EQ(GetSettings().GetValue(kvAskSetupManualAnalysis, slProgram, ""), C.Stored);
    ASSERT_FALSE(Details.empty());
    EXPECT_NE(Details[0].find("Choose between AASM and R&&K scoring"), std::string::npos);
    for (const TPrompt& P : Prompts.Prompts) {
      EXPECT_EQ(P.Caption, "Setup manual scoring");
      EXPECT_EQ(P.Text.rfind("Are you sure you have set up the following items:", 0), 0u);
    }
  }
}

TEST_F(FrmQuorvelMainFullVersionTest, SetupPromptOpensTheInstallSectionOrNamesItsFile) {
  // The guide beside the program, as the program's help control opens it.
  const std::string Install = (fs::path(GetExeFolder()) / "help" / "install.html").string();
  ASSERT_TRUE(fs::is_regular_file(Install));
  for (const bool BrowserStarts : {true, false}) {
    SCOPED_TRACE(BrowserStarts ? "a browser starts" : "no browser");
    std::vector<std::string> Opened;
    THelpFolderControl Help(
        [&](const QUrl& Url) {
          Opened.push_back(Url.toLocalFile().toStdString());
          return BrowserStarts;
        },
        HelpContextPages());
    SetHtmlHelpControl(&Help);
    GetSettings().SetValue(kvAskSetupManualAnalysis, "", slProgram);
    Window->ShowSetupNotice = [](TFrmSetupManualScoring&) { return mrOk; };
    Window->ShowSetupOptions = [](TQuorvelSettingsINIStorage&) { return true; };
    Prompts.Prompts.clear();
    Prompts.Answers.clear();
    if (!BrowserStarts) Prompts.Answers.push_back(mrOk);
    Prompts.Answers.push_back(mrYes);
    Window->StartManualScoring();
    SetHtmlHelpControl(nullptr);
    EXPECT_EQ(Opened, std::vector<std::string>{Install});
    ASSERT_EQ(Prompts.Prompts.size(), BrowserStarts ? 1u : 2u);
    if (!BrowserStarts) {
      EXPECT_EQ(Prompts.Prompts[0].Caption, "Help");
      EXPECT_NE(Prompts.Prompts[0].Text.find("no web browser could be started"), std::string::npos);
      EXPECT_EQ(Prompts.Prompts[0].Text.substr(Prompts.Prompts[0].Text.size() - Install.size()), Install);
    }
    EXPECT_EQ(Prompts.Prompts.back().Caption, "Setup manual scoring");
  }
}

TEST_F(FrmQuorvelMainFullVersionTest, LoginCreatesTheScoringFileAndStagesAreSaved) {
  OpenNight();
  EXPECT_TRUE(Enabled("MenuItem_SleepScoring"));
  EXPECT_FALSE(Enabled("MenuItem_StopManualAnalysis"));
  EXPECT_FALSE(Window->Action("MenuItem_ViewAddAnnotation")->isVisible());
  Score();
  EXPECT_EQ(Window->ScorerName(), "jd");
  EXPECT_EQ(Window->ScoringFileName(), ScoringPath());
  ASSERT_NE(Window->ScoringFile(), nullptr);
  EXPECT_FALSE(Window->ScoringFile()->ReadOnly());
  // The new file's header: EDF+C, one annotation signal of 8192 samples, records of 0 s, the method.
  {
    std::ifstream In(ScoringPath(), std::ios::binary);
    std::string Header(512, '\0');
    In.read(Header.data(), 512);
    EXPECT_EQ(Header.substr(8, 23), "P1 M 01-JAN-1970 Test  ");
    EXPECT_NE(Header.substr(88, 80).find("SleepScoring=R&K"), std::string::npos) << Header.substr(88, 80);
    EXPECT_EQ(Header.substr(192, 5), "EDF+C");
    EXPECT_EQ(Header.substr(244, 8), "0       ");
    EXPECT_EQ(Header.substr(252, 4), "1   ");
    EXPECT_EQ(Header.substr(256, 15), "EDF Annotations");
    EXPECT_EQ(Header.substr(256 + 216, 8), "8192    ");
  }
  // The menus of sleep analysis.
  EXPECT_FALSE(Enabled("MenuItem_SleepScoring"));
  EXPECT_TRUE(Window->Action("MenuItem_SleepScoring")->isChecked());
  EXPECT_TRUE(Enabled("MenuItem_StopManualAnalysis"));
  EXPECT_TRUE(Enabled("MenuItem_RemoveSleepstages"));
  EXPECT_TRUE(Enabled("MenuItem_Report"));
  EXPECT_TRUE(Window->Action("MenuItem_ViewAddAnnotation")->isVisible());
  ASSERT_NE(Window->Palette(), nullptr);
  ASSERT_NE(Window->StagingPad(), nullptr);

  Stage(2);  // stage 2 over the first epoch
  Window->Container()->SetTimeWindowPeriod(0, At(35), At(65));
  Prompts.Answers = {mrNo};
  Stage(5);  // not aligned: asked, not written
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Epoch alignment error");
  EXPECT_EQ(Prompts.Prompts[0].Text,
            "You are trying to assign a sleep stage to a time window that is not aligned to the 30s epoch "
            "duration.\r\n\r\nDo you want to align the current active window to the 30s epoch duration?\r\n(You will "
            "have to assign the sleep stage again)");
  Window->StopManualAnalysis();
  EXPECT_EQ(Window->ManualAnalysisMode(), 0);
  EXPECT_TRUE(Window->ScoringFile() == nullptr || Window->FilesList()->Count() == 2);
  EXPECT_EQ(StoredAnnotations(ScoringPath()), (std::vector<std::string>{"Sleep stage 2 0+30"}));
  // The file stays open read-only: the screen keeps showing it.
  EXPECT_EQ(Window->FilesList()->Count(), 2);
}

#ifdef QUORVEL_HAVE_EDFLIB
// The annotations of the file Path as EDFlib reads them: "text onset+duration", both in EDFlib's units of 100 ns
// counted from the file's first sample.
std::vector<std::string> EDFlibAnnotations(const std::string& Path) {
  std::vector<std::string> Result;
  edf_hdr_struct Header{};
  if (edfopen_file_readonly(Path.c_str(), &Header, EDFLIB_READ_ALL_ANNOTATIONS) != 0) {
    ADD_FAILURE() << "EDFlib cannot open " << Path << ": " << Header.filetype;
    return Result;
  }
  for (long long I = 0; I < Header.annotations_in_file; ++I) {
    edf_annotation_struct A{};
    edf_get_annotation(Header.handle, static_cast<int>(I), &A);
    Result.push_back(std::string(A.annotation) + " " + std::to_string(A.onset) + "+" + std::to_string(A.duration_l));
  }
  edfclose_file(Header.handle);
  return Result;
}

std::string EDFlibLine(const std::string& Text, long double Onset, long double Duration) {
  return Text + " " + std::to_string(std::llround(Onset * EDFLIB_TIME_DIMENSION)) + "+" +
         std::to_string(std::llround(Duration * EDFLIB_TIME_DIMENSION));
}
#endif

// Recordings whose first sample lies on the header's second or a fraction of a second after it, scored on 20-s and
// 30-s epochs through the real logins, keys and commands: the login leaves the page on the first epoch, each key
// scores the page shown (on the first page, after automatic paging, after a second login, which reads the stages
// scored, and on the last page, whose epoch the recording's end cuts short), no box asks to align, and EDFlib reads
// each stage at the first sample of the page it was given on.
TEST_F(FrmQuorvelMainFullVersionTest, KeysScoreThePageShownFromTheLogin) {
  const fs::path Real = fs::path(QUORVEL_TESTDATA_DIR) / "edf" / "pyedflib_test_utf8_subsecond.edf";
  struct TCase {
    const char* Name;
    double Fraction;  // -1: the real recording (698 s from 0.3945312 s)
    int32_t Epoch;
  };
  const std::vector<TCase> Cases{
      {"on the second, 30 s", 0, 30},
      {"0.4 s, 20 s", 0.4, 20},
      {"0.6 s, 30 s", 0.6, 30},
      {"0.7 s, 20 s", 0.7, 20},
      {"0.3945312 s (the real recording), 30 s", -1, 30},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::error_code Ec;
    if (C.Fraction < 0 && !fs::exists(Real, Ec)) continue;
    Window.reset();
    fs::remove_all(Tree / "scores", Ec);
    fs::create_directories(Tree / "scores");
    GetSettings().SetValue(kvSleepAnalysisEpochDuration, std::to_string(C.Epoch), slUser);
    Start();
    // The recording is 20 min 10 s long (the real one 698 s): its last epoch holds less than an epoch.
    long double Length = 1210;
    if (C.Fraction < 0) {
      fs::copy_file(Real, Tree / "PSG01.edf", fs::copy_options::overwrite_existing);
      std::vector<std::string> Names{Tree / "PSG01.edf"};
      ASSERT_TRUE(Window->AddFiles(Names, false));
      Window->Container()->AddSignal(0, "0:(+0)", -1, 0);
      Window->Container()->SetTimeWindowPeriod(0, At(0), At(30));
      Length = 698;
    } else {
      OpenNight("PSG01.edf", 20, C.Fraction, 10);
    }
    const auto E = static_cast<long double>(C.Epoch);
    const long double LastEpoch = std::floor((Length - 0.5L) / E) * E;
    TQVEDFPanelXMLLayoutContainerGUI_FullVersion& Screen = *Window->FullContainer();
    // Each key on the page shown, with the page's start from the first sample.
    std::vector<std::pair<std::string, long double>> Scored;
    const auto Key = [&](int32_t Action, const char* Text) {
      TQVCustomFilePanel* Page = Screen.GetActiveFilePanel();
      ASSERT_NE(Page, nullptr);
      Scored.emplace_back(Text, Page->PageStart()->SecondsSince(Window->FilesList()->GetStartTime()));
      EXPECT_NEAR(static_cast<double>(Page->GetDuration()), static_cast<double>(E), 1e-9);
      Stage(Action);
    };
    Score();
    Stage(11);  // automatic paging
    Key(0, "Sleep stage W");
    Key(1, "Sleep stage 1");
    Key(2, "Sleep stage 2");
    Window->StopManualAnalysis();
    Score();
    Key(5, "Sleep stage R");
    Window->Action("MenuItem_LastPage")->trigger();
    Key(3, "Sleep stage 3");
    EXPECT_EQ(PromptTexts(), "");
    Window->StopManualAnalysis();
    const std::vector<std::pair<std::string, long double>> Pages{{"Sleep stage W", 0},
                                                                 {"Sleep stage 1", E},
                                                                 {"Sleep stage 2", 2 * E},
                                                                 {"Sleep stage R", 3 * E},
                                                                 {"Sleep stage 3", LastEpoch}};
    ASSERT_EQ(Scored.size(), Pages.size());
    for (size_t I = 0; I < Pages.size(); ++I) {
      EXPECT_EQ(Scored[I].first, Pages[I].first);
      EXPECT_NEAR(static_cast<double>(Scored[I].second), static_cast<double>(Pages[I].second), 1e-6) << I;
    }
#ifdef QUORVEL_HAVE_EDFLIB
    std::vector<std::string> Expected;
    for (const auto& [Text, At] : Pages) Expected.push_back(EDFlibLine(Text, At, E));
    EXPECT_EQ(EDFlibAnnotations(ScoringPath()), Expected);
#endif
  }
}

// Scoring files that another program or an earlier version wrote beside a recording whose first sample lies a
// fraction of a second after its header's second: stamped at the header's second or later than the first sample
// (KeysScoreThePageShownFromTheLogin logs in again to one stamped at it), their stages counted from the header's
// second or on the recording's epochs. The login reads each on the recording's
// epochs, whatever the file's stamp: stages from the header's second begin before the first sample and are refused
// in a box that names the file and what to do; stages on the recording's epochs are scored on, a key on the login's
// page writing its stage over the first.
TEST_F(FrmQuorvelMainFullVersionTest, ScoringFilesAreReadOnTheRecordingsEpochsWhateverTheirStamp) {
  const auto Seconds = [](double Value) {
    char Text[32];
    std::snprintf(Text, sizeof Text, "%.7g", Value);
    return std::string(Text);
  };
  for (const double Fraction : {0.2, 0.3945312, 0.6, 0.7}) {
    for (const double Stamp : {0.0, 0.9}) {
      for (const bool OnTheRecordingsEpochs : {false, true}) {
        SCOPED_TRACE(Seconds(Fraction) + " s, stamped +" + Seconds(Stamp) +
                     (OnTheRecordingsEpochs ? ", on the recording's epochs" : ", from the header's second"));
        StartAgain();
        OpenNight("PSG01.edf", 20, Fraction);
        const double First = OnTheRecordingsEpochs ? Fraction : 0;
        EdfBuilder S;
        S.Format(EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0);
        S.Recording("Startdate 01-MAR-2024 X X X SleepScoring=R&K").RecordDuration(0).RecordOnsets({Stamp});
        S.AddAnnotationSignal(8192);
        for (int E = 0; E < 3; ++E) S.Annotate(First + 30.0 * E, std::string("Sleep stage ") + "W12"[E], 30.0);
        S.WriteTo(ScoringPath());
        const std::vector<std::string> Written = test::FileAnnotations(ScoringPath());
        Prompts.Prompts.clear();
        Prompts.Answers = {mrOk};
        LoginAs = "jd";
        Window->StartManualScoring();
        if (!OnTheRecordingsEpochs) {
          EXPECT_EQ(Window->ManualAnalysisMode(), 0);
          ASSERT_EQ(Prompts.Prompts.size(), 1u) << PromptTexts();
          EXPECT_EQ(Prompts.Prompts[0].Caption, "Hypnogram epoch duration error");
          const std::string Fr = Seconds(Fraction).substr(1);
          std::string Box =
              "The sleep annotations stored in the manual analysis\r\nfile are not aligned on epoch "
              "boundaries.\r\n\r\nSleep score before the first sample: the first sleep stage in ";
          Box.append(ScoringPath()).append(" lies 0").append(Fr);
          Box.append(
              " s before the recording's first sample (the stage at 00:00:00 into the recording, the first "
              "sample at 00:00:00");
          Box.append(Fr).append(Fr.size() < 4 ? 4 - Fr.size() : 0, '0');
          Box.append(
              "): the file counts its epochs from the header's second, not from the first sample.\r\n\r\nTo score the "
              "recording, move ");
          Box.append(ScoringPath())
              .append(
                  " aside (rename it, or move it to another folder) and log in to sleep scoring again: scoring then "
                  "starts a "
                  "new scoring file on the recording's epochs.");
          EXPECT_EQ(Prompts.Prompts[0].Text, Box);
          EXPECT_EQ(test::FileAnnotations(ScoringPath()), Written);
          continue;
        }
        ASSERT_EQ(Window->ManualAnalysisMode(), 1) << PromptTexts();
        EXPECT_EQ(PromptTexts(), "");
        Stage(3);  // the login's page: the first epoch
        Window->StopManualAnalysis();
        std::vector<std::string> Expected = Written;
        Expected[0] = "Sleep stage 3 " + test::ExactSeconds(Fraction) + "+30";
        EXPECT_EQ(test::FileAnnotations(ScoringPath()), Expected);
      }
    }
  }
}

// A recording whose first sample lies 0.6 s after 22:00:00 beside a plain EDF recording of the same patient from
// 22:00:00: the login scores the recording whose signals the page shows. The new scoring file's clock agrees with
// it, a key writes the page's epoch, and the grid stays with that recording when another window becomes active.
TEST_F(FrmQuorvelMainFullVersionTest, TheLoginScoresTheRecordingThePageShows) {
  for (const bool SubsecondShown : {true, false}) {
    SCOPED_TRACE(SubsecondShown ? "the sub-second recording shown" : "the plain recording shown");
    StartAgain();
    EdfBuilder Plain;
    Plain.Format(EdfFormat::Edf).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0).RecordDuration(1);
    Plain.Records(1200).AddSignal(EdfSignal("EMG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(8));
    Plain.WriteTo(Tree / "PSG01b.rec");
    OpenNight("PSG01a.edf", 20, 0.6);  // window 0 shows its EEG
    std::vector<std::string> Names{Tree / "PSG01b.rec"};
    ASSERT_TRUE(Window->AddFiles(Names, false));
    TQVEDFPanelXMLLayoutContainerGUI_FullVersion& Screen = *Window->FullContainer();
    Screen.NewTimeWindow(true);
    const int32_t Other = Screen.GetTimeWindowCount() - 1;
    ASSERT_EQ(Other, 1);
    Screen.AddSignal(Other, "1:(+0)", -1, 0);
    Screen.SetTimeWindowPeriod(Other, At(0), At(30));
    Screen.SetActiveTimeWindow(SubsecondShown ? 0 : Other);
    const long double Origin = SubsecondShown ? 0.6L : 0;
    Score();
    TCustomEDFPlusFile* File = Window->ScoringFile();
    ASSERT_NE(File, nullptr);
    EXPECT_NEAR(static_cast<double>(File->FileInfo().SubsecondStart()), static_cast<double>(Origin), 1e-9);
    Stage(2);
    Screen.SetActiveTimeWindow(SubsecondShown ? Other : 0);
    EXPECT_NEAR(static_cast<double>(Screen.EpochGrid().Origin), static_cast<double>(Origin), 1e-9);
    Window->StopManualAnalysis();
    EXPECT_EQ(test::FileAnnotations(Window->ScoringFileName()),
              std::vector<std::string>{"Sleep stage 2 " + test::ExactSeconds(Origin) + "+30"});
  }
}

// Two recordings of different patients, the screen naming the second: the login scores the one the page shows, and
// the new scoring file takes its patient without a box when it is EDF+; a plain EDF one is asked for in the scoring
// file's own words, its patient proposed. A time-window export of that patient's signals after the login proposes that
// patient, scoring file or not, and writes it.
TEST_F(FrmQuorvelMainFullVersionTest, TheScoringFileAndTheExportTakeTheirOwnPatients) {
  const std::string One = "P1 M 01-JAN-1970 One", Two = "P2 F 02-FEB-1980 Two";
  for (const bool Plain : {false, true}) {
    SCOPED_TRACE(Plain ? "a plain EDF recording" : "an EDF+ recording");
    StartAgain();
    for (const auto& [Name, Patient] :
         std::vector<std::pair<std::string, std::string>>{{"night1.edf", One}, {"night2.edf", Two}}) {
      EdfBuilder B;
      B.Format(Plain && Patient == One ? EdfFormat::Edf : EdfFormat::EdfPlusC).Patient(Patient);
      B.Start(2024, 3, 1, 22, 0, 0).RecordDuration(1).Records(600);
      B.AddSignal(EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(8).Values(
          [](double T) { return 50 * std::sin(T); }));
      if (!(Plain && Patient == One)) B.AddAnnotationSignal();
      B.WriteTo(Tree / Name);
    }
    // The screen names the second patient; the page shows the first one's signals.
    OnDialog = [&](QDialog& D) {
      if (auto* Ids = dynamic_cast<TFrmSelectValidPatientIDs*>(&D)) Ids->BtnSelectAllClick();
      if (auto* Shown = dynamic_cast<TFrmSelectPatientId*>(&D))
        Shown->LBPatientIDs->setCurrentItem(
            Shown->LBPatientIDs->findItems(QString::fromStdString(Two), Qt::MatchExactly)[0]);
      return int(QDialog::Accepted);
    };
    std::vector<std::string> Names{Tree / "night1.edf", Tree / "night2.edf"};
    ASSERT_TRUE(Window->AddFiles(Names, false));
    Window->Container()->AddSignal(0, "0:(+0)", -1, 0);
    Window->Container()->SetTimeWindowPeriod(0, At(0), At(30));
    // The login: a box only for the plain recording, in its own words, proposing its patient.
    std::string Manual, Label, Proposed;
    bool Differ = true;
    Dialogs.clear();
    OnDialog = [&](QDialog& D) {
      if (auto* Identification = dynamic_cast<TFrmEditEDFplusPatRecInfo*>(&D)) {
        Manual = Identification->LblManual->text().toStdString();
        Label = Identification->LblExportPatId->text().toStdString();
        Proposed = Identification->CBEDFPatientId->currentText().toStdString();
        Differ = !Identification->LblPatientsDiffer->isHidden();
        return int(QDialog::Accepted);
      }
      return int(QDialog::Rejected);
    };
    Score();
    const bool Box = std::find(Dialogs.begin(), Dialogs.end(), "FrmEditEDFplusPatRecInfo") != Dialogs.end();
    EXPECT_EQ(Box, Plain);
    if (Plain) {
      EXPECT_EQ(Label, "Patient identification of the scoring file:");
      EXPECT_EQ(Manual.find("export"), std::string::npos) << Manual;
      EXPECT_EQ(TrimRight(Proposed), One);
      EXPECT_FALSE(Differ);
    }
    ASSERT_NE(Window->ScoringFile(), nullptr);
    EXPECT_EQ(TrimRight(Window->ScoringFile()->FileInfo().GetPatient()), One);
    // The export of the first patient's signals, with the scoring file's annotations over them.
    ResetTimeWindowExportFolder();
    const std::string Target = Tree / ("exports/first-patient" + std::string(Plain ? "-plain" : "") + ".edf");
    std::string Code;
    bool ExportDiffer = true;
    OnDialog = [&](QDialog& D) {
      if (auto* Export = dynamic_cast<TFrmExportTimeWindow*>(&D)) {
        Export->FormShow();
        Export->SetExportFileName(Target);
        Export->BtnExportClick();
        return D.result();
      }
      if (auto* Identification = dynamic_cast<TFrmEditEDFplusPatRecInfo*>(&D)) {
        Code = Identification->EdtPatientID->text().toStdString();
        ExportDiffer = !Identification->LblPatientsDiffer->isHidden();
        return int(QDialog::Accepted);
      }
      if (auto* Wizard = dynamic_cast<TFrmEditEDFplusSignalInfo*>(&D)) {
        while (Wizard->BtnNext->isEnabled()) Wizard->BtnNextClick();
        Wizard->BtnOkClick();
        return D.result();
      }
      return int(QDialog::Rejected);
    };
    Prompts.Prompts.clear();
    Prompts.Answers = {mrOk};
    Window->Action("MenuItem_ActiveTimeWindowToEDF")->trigger();
    ASSERT_EQ(Prompts.Prompts.size(), 1u);
    EXPECT_EQ(Prompts.Prompts[0].Caption, "Export successful") << Prompts.Prompts[0].Text;
    EXPECT_EQ(Code, "P1");
    EXPECT_FALSE(ExportDiffer);
    TEDFplusFile Read;
    Read.SetFileName(Target);
    Read.SetReadOnly(true);
    Read.Open();
    ASSERT_TRUE(Read.Valid());
    EXPECT_EQ(TrimRight(Read.FileInfo().GetPatient()), One);
    ResetTimeWindowExportFolder();
    Window->StopManualAnalysis();
  }
}

// The new scoring file is made under a temporary name and renamed into place: a rename into place that fails is
// said and leaves nothing behind (the temporary file goes by its own steps), and the next login makes the file.
TEST_F(FrmQuorvelMainFullVersionTest, ANewScoringFileThatCannotTakeItsNameIsSaid) {
  OpenNight();
  SetDiskHook([this](const TDiskCall& Call) -> int64_t {
    if (Call.Operation == TDiskOperation::Rename && Call.Target == ScoringPath()) {
      errno = EIO;
      return -1;
    }
    return PerformDiskCall(Call);
  });
  LoginAs = "jd";
  Prompts.Answers = {mrOk};
  Window->StartManualScoring();
  SetDiskHook(nullptr);
  EXPECT_EQ(Window->ManualAnalysisMode(), 0);
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Text,
            "Unable to set manual analysis mode.\r\n\r\nErrorMessage:\r\n\r\nThe new manual analysis file could not "
            "be written: " +
                SystemErrorText(EIO));
  EXPECT_TRUE(fs::is_empty(Tree / "scores"));
  Score();
  EXPECT_TRUE(fs::exists(ScoringPath()));
}

// A scoring file whose annotations outgrow one record is spread over several records of
// duration 0, all at 0 s: every reader takes every annotation, and the checker finds nothing
// to say about the file (no record of duration 0 is the wrong one for an annotation).
TEST_F(FrmQuorvelMainFullVersionTest, AScoringFileSpreadOverRecordsChecksClean) {
  OpenNight("PSG01.edf", int64_t{8} * 60);
  Score();
  TCustomEDFPlusFile* File = Window->ScoringFile();
  ASSERT_NE(File, nullptr);
  for (int I = 0; I < 1400; ++I)
    ASSERT_GE(File->Annotations().Add(I % 2 == 0 ? "Arousal" : "Limb movement", 0, 3, 20.0L * I), 0);
  ASSERT_TRUE(Window->SaveScoringFile(*File)) << PromptTexts();
  Window->StopManualAnalysis();
  std::ifstream In(ScoringPath(), std::ios::binary);
  std::string Header(256, '\0');
  In.read(Header.data(), 256);
  EXPECT_GT(std::stoi(Header.substr(236, 8)), 1);
  EXPECT_EQ(Header.substr(244, 8), "0       ");
  EXPECT_EQ(StoredAnnotations(ScoringPath()).size(), 1400u);
}

// The event rows of manual analysis show thin piled bars without texts; the hypnogram keeps its texts.
TEST_F(FrmQuorvelMainFullVersionTest, ScoringRowsShowEventsAsPiledBarsWithoutTexts) {
  OpenNight();
  Score();
  struct TExpected {
    const char* Label;
    TColor Bar;
    TColor Text;
    bool ShowText;
    int32_t HeightPercentage;
  };
  const std::vector<TExpected> Rows{{"LMs (jd)", clGreen, clBlack, false, 75},
                                    {"Resp.Events (jd)", clBlue, clWhite, false, 75}};
  const TEDFCalibrationLinksList* Links = Window->Container()->GetCalibrationLinks(0);
  ASSERT_NE(Links, nullptr);
  const auto Find = [&](const std::string& Label) -> TEDFSourceDataToScreenSignalLink* {
    for (int32_t R = 0; R < Links->GetCount(); ++R) {
      TEDFCalibrationToSignalsLink* Row = Links->GetItem(R);
      if (Row->GetCalibration() != nullptr && Row->GetCalibration()->Label() == Label && Row->GetSourceCount() == 1)
        return Row->GetSource(0);
    }
    return nullptr;
  };
  for (const TExpected& E : Rows) {
    SCOPED_TRACE(E.Label);
    TEDFSourceDataToScreenSignalLink* Source = Find(E.Label);
    ASSERT_NE(Source, nullptr);
    ASSERT_NE(Source->GetAnnotationPanelSignal(), nullptr);
    EXPECT_EQ(Source->GetAnnotationPanelSignal()->Color(), E.Bar);
    EXPECT_EQ(Source->GetAnnotationPanelSignal()->Font().Color, E.Text);
    EXPECT_EQ(Source->GetAnnotationPanelSignal()->ShowText(), E.ShowText);
    EXPECT_EQ(Source->GetCalibration()->HeightPercentage(), E.HeightPercentage);
    EXPECT_EQ(Source->GetCalibration()->Orientation(), aoPiled);
  }
  // The hypnogram row's annotations lie piled too.
  TEDFSourceDataToScreenSignalLink* Hypnogram = Window->FullContainer()->ScoringRow();
  ASSERT_NE(Hypnogram, nullptr);
  EXPECT_EQ(Hypnogram->GetCalibration()->Orientation(), aoPiled);
}

// A manual analysis folder that cannot be made (a file stands in its place) keeps neither the window from being made
// nor a recording from being opened: the login says it, naming the folder and the reason, and scoring runs once
// another folder is chosen in the options.
TEST_F(FrmQuorvelMainFullVersionTest, AManualAnalysisFolderThatCannotBeMadeIsSaidAtTheLogin) {
  Window.reset();
  Tree.File("blocked");
  GetSettings().SetValue(kvDirManualAnalysis, Tree / "blocked/scores", slProgram);
  Start();
  OpenNight();
  Prompts.Answers = {mrOk};
  LoginAs = "jd";
  Window->StartManualScoring();
  EXPECT_EQ(Window->ManualAnalysisMode(), 0);
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Error");
  EXPECT_EQ(Prompts.Prompts[0].Text,
            "Unable to set manual analysis mode.\r\n\r\nErrorMessage:\r\n\r\nThe manual analysis "
            "folder \"" +
                Tree / "blocked/scores" +
                "\" cannot be made: Not a directory.\r\n\r\nAn administrator chooses another "
                "folder in Tools > Options..., page System/Folders.");
  EXPECT_FALSE(fs::exists(Tree / "PSG01_jd.edf"));
  // Mended as the options page writes it.
  GetSettings().SetValue(kvDirManualAnalysis, Tree / "mended", slUser);
  Window->SettingsApplication()->ApplyChangedSettings(OnlyId(kvDirManualAnalysis), false);
  Score();
  EXPECT_EQ(Window->ScoringFileName(), Tree / "mended/PSG01_jd.edf");
  EXPECT_TRUE(fs::exists(Tree / "mended/PSG01_jd.edf"));
}

TEST_F(FrmQuorvelMainFullVersionTest, NamesThatCannotBeMadeEndInTheEntryError) {
  struct TCase {
    const char* Name;
    std::string Recording, Ext;
    std::vector<TScriptedPrompter::TInputAnswer> Inputs;
    std::string Expected;  // the scoring file's name in the scores folder; empty: refused
  };
  const std::vector<TCase> Cases{
      {"empty extension", "PSG01.edf", "", {}, "PSG01_.edf"},
      {"a short stem asks for a name", "P.edf", "jd", {{true, "Night7"}}, "Night7_jd.edf"},
      {"the name asked for is cancelled", "P.edf", "jd", {{false, ""}}, ""},
      {"an extension that leaves the folder", "PSG01.edf", "../x", {}, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Window.reset();
    TManualAnalysisUserList Users;
    Users.SetSettingsStore(&GetSettings());
    Users.Load(slProgram);
    Users.GetUser(0).SetFileExt(C.Ext);
    ASSERT_TRUE(Users.Save(slProgram));
    Start();
    OpenNight(C.Recording);
    Prompts.Prompts.clear();
    Prompts.InputAnswers.assign(C.Inputs.begin(), C.Inputs.end());
    Prompts.Answers = {mrOk};
    LoginAs = "jd";
    Window->StartManualScoring();
    if (C.Expected.empty()) {
      EXPECT_EQ(Window->ManualAnalysisMode(), 0);
      ASSERT_EQ(Prompts.Prompts.size(), 1u);
      EXPECT_EQ(Prompts.Prompts[0].Caption, "Error");
      EXPECT_EQ(Prompts.Prompts[0].Text,
                "Unable to set manual analysis mode.\r\n\r\nErrorMessage:\r\n\r\nUnable to open Manual Analysis File");
    } else {
      EXPECT_EQ(Window->ManualAnalysisMode(), 1) << PromptTexts();
      EXPECT_EQ(Window->ScoringFileName(), Tree / ("scores/" + C.Expected));
      Window->StopManualAnalysis();
    }
    std::error_code Ec;
    EXPECT_FALSE(fs::exists(Tree / "x_jd.edf", Ec));
    EXPECT_FALSE(fs::exists(Tree / "x.edf", Ec));
    Window->CloseAllFiles();
    fs::remove_all(Tree / "scores", Ec);
    fs::create_directories(Tree / "scores");
  }
}

TEST_F(FrmQuorvelMainFullVersionTest, AFailedSaveNeverLetsACommandCloseTheScoringFile) {
  OpenNight();
  // Each command that closes or reopens the scoring file, run after an unsaved stage.
  struct TCommand {
    const char* Name;
    std::function<void(test::TQuietFullMain&)> Run;
  };
  const std::vector<TCommand> Commands{
      {"stop", [](test::TQuietFullMain& W) { W.StopManualAnalysis(); }},
      {"close all", [](test::TQuietFullMain& W) { W.CloseAllFiles(); }},
      {"open layout", [this](test::TQuietFullMain& W) { W.OpenLayout(Tree / "missing.xml"); }},
      {"a new login", [](test::TQuietFullMain& W) { W.StartManualScoring(); }},
  };
  // The box names the cause: here a full disk, met on writing the save's journal.
  const std::string Failed =
      "There was an error while saving the manual analysis file\r\n\r\nSaving the annotations "
      "failed: Writing the rollback journal \"" +
      RollbackJournalPath(ScoringPath()) + "\" failed: " + SystemErrorText(ENOSPC);
  // The copy keeps the scoring file's name in another folder: it is the scoring file afterwards,
  // and the screen's layout is still saved under the recording's name when the files close.
  const std::string Copy = Tree / "copy/PSG01_jd.edf";
  fs::create_directories(Tree / "copy");
  for (const TCommand& C : Commands) {
    // After Cancel, either answer that lets the command go on: Retry, or Save As a copy elsewhere;
    // both leave the window in the same state.
    using TOutcome = std::pair<int, int32_t>;  // the analysis mode and the files open
    TOutcome AfterRetry{-1, -1};
    for (const bool SaveAs : {false, true}) {
      SCOPED_TRACE(std::string(C.Name) + (SaveAs ? ", save as" : ", retry"));
      if (Window->FilesList()->Count() == 0) OpenNight();
      Score();
      Stage(1);
      // Cancel: nothing changes, the edits stay and the file stays writable.
      FailWrites();
      Prompts.Prompts.clear();
      Prompts.Answers = {mrOk, mrCancel};
      C.Run(*Window);
      ASSERT_GE(Prompts.Prompts.size(), 2u) << PromptTexts();
      EXPECT_EQ(Prompts.Prompts[0].Text, Failed);
      EXPECT_EQ(Prompts.Prompts[0].Caption, "Error saving manual analysis");
      EXPECT_EQ(Prompts.Prompts[1].Text.rfind("The manual analysis has NOT been saved.", 0), 0u);
      EXPECT_EQ(Prompts.Prompts[1].ButtonCaptions,
                (std::vector<std::pair<TMsgDlgButtons, std::string>>{{mbYes, "Save As..."}}));
      EXPECT_EQ(Prompts.Prompts[1].Buttons, mbRetry | mbYes | mbCancel);
      EXPECT_EQ(Window->ManualAnalysisMode(), 1);
      ASSERT_NE(Window->ScoringFile(), nullptr);
      EXPECT_FALSE(Window->ScoringFile()->ReadOnly());
      EXPECT_TRUE(Window->ScoringFile()->Annotations().IsModified());
      EXPECT_TRUE(Window->AutoSaveTimer()->isActive());
      Prompts.Prompts.clear();
      Requests.clear();
      if (!SaveAs) {
        // Retry once the disk takes it: saved, and the command goes on.
        Prompts.Answers = {mrOk, mrRetry, mrOk, mrOk, mrOk};
        int Calls = 0;
        SetDiskHook([&Calls](const TDiskCall& Call) -> int64_t {
          if (Call.Operation == TDiskOperation::Write && ++Calls == 1) {
            errno = ENOSPC;
            return -1;
          }
          return PerformDiskCall(Call);
        });
        C.Run(*Window);
        SetDiskHook(nullptr);
        EXPECT_EQ(StoredAnnotations(ScoringPath()), (std::vector<std::string>{"Sleep stage 1 0+30"})) << PromptTexts();
        AfterRetry = TOutcome(Window->ManualAnalysisMode(), Window->FilesList()->Count());
      } else {
        // Save As: the disk refuses until the copy's name is chosen; a complete copy, and the command
        // goes on.
        Prompts.Answers = {mrOk, mrYes, mrOk, mrOk, mrOk};
        FileAnswers = {{Copy}};
        SetDiskHook([this](const TDiskCall& Call) -> int64_t {
          if (Requests.empty() && (Call.Operation == TDiskOperation::Write || Call.Operation == TDiskOperation::Open)) {
            errno = ENOSPC;
            return -1;
          }
          return PerformDiskCall(Call);
        });
        C.Run(*Window);
        SetDiskHook(nullptr);
        ASSERT_EQ(Requests.size(), 1u) << PromptTexts();
        EXPECT_EQ(Requests[0].ObjectName, "DlgSaveScoringCopy");
        ASSERT_TRUE(fs::exists(Copy)) << PromptTexts();
        EXPECT_EQ(StoredAnnotations(Copy), (std::vector<std::string>{"Sleep stage 1 0+30"}));
        EXPECT_EQ(TOutcome(Window->ManualAnalysisMode(), Window->FilesList()->Count()), AfterRetry);
        fs::remove(Copy);
      }
      if (Window->FilesList()->Count() > 0) {
        Prompts.Answers = {mrNo, mrNo};
        EXPECT_TRUE(Window->CloseAllFiles());
      }
      fs::remove(ScoringPath());
    }
  }
}

// Save As... writes a complete copy; the name of an open recording, and a link to it, are refused
// first, since the copy goes on as the scoring file.
TEST_F(FrmQuorvelMainFullVersionTest, SaveAsWritesACompleteCopy) {
  const std::string Recording = OpenNight();
  const std::string RecordingBytes = testsupport::ReadWholeFile(Recording);
  const std::string Link = Tree / "link-to-night.edf";
  fs::create_symlink(Recording, Link);
  Score();
  Stage(4);
  const std::string Copy = Tree / "copy/rescued.edf";
  fs::create_directories(Tree / "copy");
  Prompts.Answers = {mrOk, mrYes, mrOk, mrOk, mrYes, mrOk, mrOk, mrYes};
  // The scoring file's folder refuses every write; the copy goes elsewhere, once the file dialog
  // has answered with it.
  bool CopyChosen = false;
  Window->ChooseFiles = [&](const TFileDialogRequest& R, std::vector<std::string>& Chosen) {
    Requests.push_back(R);
    Chosen = {Requests.size() == 1 ? Recording : Requests.size() == 2 ? Link : Copy};
    CopyChosen = Chosen.front() == Copy;
    return true;
  };
  SetDiskHook([&CopyChosen](const TDiskCall& Call) -> int64_t {
    if (!CopyChosen && (Call.Operation == TDiskOperation::Write || Call.Operation == TDiskOperation::Open)) {
      errno = ENOSPC;
      return -1;
    }
    return PerformDiskCall(Call);
  });
  Window->StopManualAnalysis();
  ASSERT_EQ(Requests.size(), 3u) << PromptTexts();
  EXPECT_EQ(Requests[0].ObjectName, "DlgSaveScoringCopy");
  SetDiskHook(nullptr);
  ASSERT_EQ(Prompts.Prompts.size(), 8u) << PromptTexts();
  for (const auto& [Prompt, Name] : {std::pair<size_t, std::string>{2, Recording}, {5, Link}})
    EXPECT_EQ(Prompts.Prompts[Prompt].Text, "The manual analysis cannot be saved as " + Name +
                                                ": that file is open in Quorvel.\r\n\r\nPlease choose another name.");
  EXPECT_TRUE(fs::is_symlink(Link));
  EXPECT_EQ(testsupport::ReadWholeFile(Recording), RecordingBytes);
  ASSERT_TRUE(fs::exists(Copy)) << PromptTexts();
  EXPECT_EQ(StoredAnnotations(Copy), (std::vector<std::string>{"Sleep stage 4 0+30"}));
}

// Save As... never takes one of the program's own files (the user settings, the viewer's log, a link to it): each is
// refused with its reason and keeps its bytes. A link at a new name is written through and stays, as every writer of
// a name the user chose treats it.
TEST_F(FrmQuorvelMainFullVersionTest, SaveAsNeverTakesTheProgramsOwnFilesAndWritesThroughALink) {
  OpenNight();
  Score();
  Stage(4);
  const std::string UserSettings = GetSettings().GetLayerFileName(slUser);
  if (!fs::exists(UserSettings)) testsupport::WriteWholeFile(UserSettings, "[Main]\r\n");
  const std::string Log = ApplicationLogPartNames("quorvel").front();
  fs::create_directories(fs::path(Log).parent_path());
  testsupport::WriteWholeFile(Log, "a log line\n");
  fs::create_directories(Tree / "copy");
  const std::string ToLog = Tree / "copy/to-log.edf";
  fs::create_symlink(Log, ToLog);
  const std::string Linked = Tree / "copy/linked.edf";
  const std::string Link = Tree / "copy/link.edf";
  fs::create_symlink(Linked, Link);
  const std::string UserBytes = testsupport::ReadWholeFile(UserSettings);
  const std::vector<std::string> Names{UserSettings, Log, ToLog, Link};
  bool Final = false;
  Window->ChooseFiles = [&](const TFileDialogRequest& R, std::vector<std::string>& Chosen) {
    Requests.push_back(R);
    Chosen = {Names.at(Requests.size() - 1)};
    Final = Chosen.front() == Link;
    return true;
  };
  // The scoring file's folder refuses every write until the last name is chosen.
  SetDiskHook([&Final](const TDiskCall& Call) -> int64_t {
    if (!Final && (Call.Operation == TDiskOperation::Write || Call.Operation == TDiskOperation::Open)) {
      errno = ENOSPC;
      return -1;
    }
    return PerformDiskCall(Call);
  });
  Prompts.Answers = {mrOk, mrYes, mrOk, mrOk, mrYes, mrOk, mrOk, mrYes, mrOk, mrOk, mrYes};
  Window->StopManualAnalysis();
  SetDiskHook(nullptr);
  ASSERT_EQ(Requests.size(), 4u) << PromptTexts();
  ASSERT_EQ(Prompts.Prompts.size(), 11u) << PromptTexts();
  const auto Refused = [](const std::string& Name, const char* Reason) {
    return "The manual analysis cannot be saved as " + Name + ": that file is " + Reason +
           ".\r\n\r\nPlease choose another name.";
  };
  EXPECT_EQ(Prompts.Prompts[2].Text, Refused(UserSettings, SettingsFileReason));
  EXPECT_EQ(Prompts.Prompts[5].Text, Refused(Log, LogFileReason));
  EXPECT_EQ(Prompts.Prompts[8].Text, Refused(ToLog, LogFileReason));
  EXPECT_EQ(testsupport::ReadWholeFile(UserSettings), UserBytes);
  EXPECT_EQ(testsupport::ReadWholeFile(Log), "a log line\n");
  EXPECT_TRUE(fs::is_symlink(ToLog));
  EXPECT_TRUE(fs::is_symlink(Link));
  ASSERT_TRUE(fs::is_regular_file(Linked)) << PromptTexts();
  EXPECT_EQ(StoredAnnotations(Linked), (std::vector<std::string>{"Sleep stage 4 0+30"}));
}

// Save As... to a name whose rollback journal's name holds a user's file: that name is refused with the file
// named, the file is left as it is, and scoring stays in its file, which is saved once the disk has room.
TEST_F(FrmQuorvelMainFullVersionTest, SaveAsLeavesAUsersFileAtTheCopysJournalName) {
  OpenNight();
  Score();
  Stage(4);
  const std::string Taken = Tree / "copy/PSG01_jd.edf";
  fs::create_directories(Tree / "copy");
  testsupport::WriteWholeFile(RollbackJournalPath(Taken), "the user's notes");
  const auto Before = testsupport::FolderListing(Tree / "copy");
  // The disk is full until the file dialog has answered.
  bool Chosen = false;
  Window->ChooseFiles = [&](const TFileDialogRequest& R, std::vector<std::string>& Names) {
    Requests.push_back(R);
    Names = {Taken};
    Chosen = true;
    return true;
  };
  SetDiskHook([&Chosen](const TDiskCall& Call) -> int64_t {
    if (!Chosen && (Call.Operation == TDiskOperation::Write || Call.Operation == TDiskOperation::Open)) {
      errno = ENOSPC;
      return -1;
    }
    return PerformDiskCall(Call);
  });
  Prompts.Answers = {mrOk, mrYes, mrOk};
  Window->StopManualAnalysis();
  SetDiskHook(nullptr);
  ASSERT_EQ(Requests.size(), 1u) << PromptTexts();
  ASSERT_EQ(Prompts.Prompts.size(), 3u) << PromptTexts();
  EXPECT_EQ(Prompts.Prompts[2].Text,
            "The manual analysis cannot be saved as " + Taken + ": \"" + RollbackJournalPath(Taken) +
                "\" is not a rollback journal of Quorvel: it was left as it is, and \"" + Taken +
                "\" cannot be saved while that file takes the name of its rollback journal: move that file away "
                "or rename it before saving.\r\n\r\nPlease choose another name.");
  EXPECT_EQ(testsupport::FolderListing(Tree / "copy"), Before);
  EXPECT_EQ(StoredAnnotations(ScoringPath()), (std::vector<std::string>{"Sleep stage 4 0+30"}));
}

// A palette item or typed text that is a stage, applied over a selection, scores the whole epochs the selection
// covers, as a stage key does: no stage of the selection's length, no row tag. A selection from the page's left edge
// after the login starts at the recording's first sample, never an epoch before it.
TEST_F(FrmQuorvelMainFullVersionTest, AStageTextOverASelectionScoresWholeEpochs) {
  struct TCase {
    const char* Name;
    double Fraction;
    int32_t From, To;  // pixels from the data area's left edge
  };
  const std::vector<TCase> Cases{{"inside the page", 0, 60, 90}, {"from the page's left edge", 0.6, 0, 90}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Window->CloseAllFiles();
    std::error_code Ec;
    fs::remove_all(Tree / "scores", Ec);
    fs::create_directories(Tree / "scores");
    OpenNight("PSG01.edf", 20, Case.Fraction);
    Score();
    TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *Window->FullContainer();
    TQVCustomFilePanel& Page = *C.GetFilePanel(0);
    const TRect Row = C.GetCalibrationPanel(0)->GetCalibration(0)->RowRect();  // the EEG row
    TRect Area;
    Page.GetDataAreaRect(Area);
    Page.Selections().Add(TQVCustomFilePanelSelection::CreateWithRect(
        Area.Left + Case.From, Row.Top + 1, Area.Left + Case.To, Row.Bottom - 1, clYellow, 100));
    Prompts.Prompts.clear();
    TUserAnnotationListItem Item;
    Item.Text = "Sleep stage R";
    Window->ApplyUserAnnotation(&Item);
    EXPECT_TRUE(Prompts.Prompts.empty()) << PromptTexts();
    ASSERT_EQ(Window->ScoringFile()->Annotations().Count(), 1);
    EXPECT_EQ(Window->ScoringFile()->Annotations().Items(0)->Duration(), 30);
    EXPECT_EQ(Page.Selections().Count(), 0);
    Window->StopManualAnalysis();
#ifdef QUORVEL_HAVE_EDFLIB
    EXPECT_EQ(EDFlibAnnotations(ScoringPath()), std::vector<std::string>{"Sleep stage R 0+300000000"});
#endif
  }
}

TEST_F(FrmQuorvelMainFullVersionTest, SelectionsBecomeAnnotationsDeltaMarksAndRemovals) {
  OpenNight();
  Score();
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *Window->FullContainer();
  TQVCustomFilePanel& Page = *C.GetFilePanel(0);
  const TRect Row = C.GetCalibrationPanel(0)->GetCalibration(0)->RowRect();  // the EEG row
  TRect Area;
  Page.GetDataAreaRect(Area);
  const auto Select = [&](int32_t Left, int32_t Right) {
    Page.Selections().Add(
        TQVCustomFilePanelSelection::CreateWithRect(Left, Row.Top + 1, Right, Row.Bottom - 1, clYellow, 100));
  };
  const auto Texts = [this] {
    std::vector<std::string> Result;
    TCustomEDFplusAnnotationList& List = Window->ScoringFile()->Annotations();
    for (int32_t I = 0; I < List.Count(); ++I) Result.push_back(List.Items(I)->Text());
    return Result;
  };
  // A short selection over a signal row: at least the item's minimum, tagged with the row's label.
  Select(Area.Left + 10, Area.Left + 20);
  TUserAnnotationListItem Item;
  Item.Text = "Arousal";
  Item.DurationMin = 10;
  Item.DurationMax = 120;
  Window->ApplyUserAnnotation(&Item);
  ASSERT_EQ(Texts(), (std::vector<std::string>{"Arousal@@EEG"}));
  EXPECT_EQ(Window->ScoringFile()->Annotations().Items(0)->Duration(), 10);
  EXPECT_EQ(Page.Selections().Count(), 0);
  // Two selections: nothing.
  Select(Area.Left + 10, Area.Left + 20);
  Select(Area.Left + 200, Area.Left + 220);
  Item.Text = "Snore";
  Window->ApplyUserAnnotation(&Item);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Arousal@@EEG"}));
  Page.ClearSelections();

  // Delta mode: an erasing drag cuts the selection and the share of the data area is shown.
  Select(Area.Left + 100, Area.Left + 300);
  Stage(1000);
  ASSERT_TRUE(Window->DeltaMode());
  ASSERT_NE(Window->PercentageWindow(), nullptr);
  EXPECT_TRUE(Window->PercentageWindow()->isVisible());
  Select(Area.Left + 100, Area.Left + 300);
  Select(Area.Left + 250, Area.Left + 150);
  ASSERT_EQ(Page.Selections().Count(), 2);
  EXPECT_EQ(Page.Selections().GetItem(0)->Right, Area.Left + 149);
  EXPECT_EQ(Page.Selections().GetItem(1)->Left, Area.Left + 251);
  const int32_t Width = Area.Right - Area.Left;
  EXPECT_EQ(Window->PercentageWindow()->Percentage(), static_cast<int32_t>(std::lround(98.0 * 100.0 / Width)));
  Stage(1000);
  EXPECT_FALSE(Window->DeltaMode());
  EXPECT_FALSE(Window->PercentageWindow()->isVisible());

  // Removing the sleep stages asks first (No by default) and leaves the other annotations.
  Stage(2);
  Prompts.Prompts.clear();
  Prompts.Answers = {mrNo, mrYes};
  Window->RemoveSleepStages();
  EXPECT_EQ(Texts().size(), 2u);
  Window->RemoveSleepStages();
  ASSERT_EQ(Prompts.Prompts.size(), 2u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Remove Sleep stages");
  EXPECT_EQ(Prompts.Prompts[0].DefaultButton, mbNo);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Arousal@@EEG"}));
}

TEST_F(FrmQuorvelMainFullVersionTest, SettingsOfManualAnalysisAreApplied) {
  OpenNight();
  struct TCase {
    const char* Interval;
    int Ms;
  };
  Score();
  for (const TCase& C : std::vector<TCase>{{"5", 300000}, {"1", 60000}, {"x", 300000}, {"0", 0}}) {
    SCOPED_TRACE(C.Interval);
    GetSettings().SetValue(kvAnalysisAutoSaveInterval, C.Interval, slUser);
    Window->SettingsApplication()->ApplyChangedSettings(OnlyId(kvAnalysisAutoSaveInterval), false);
    EXPECT_EQ(Window->AutoSaveTimer()->isActive(), C.Ms != 0);
    if (C.Ms != 0) {
      EXPECT_EQ(Window->AutoSaveTimer()->interval(), C.Ms);
    }
  }
  // A new epoch length that the scored stages do not fit is kept for later.
  Stage(2);
  GetSettings().SetValue(kvSleepAnalysisEpochDuration, "20", slUser);
  Prompts.Answers = {mrOk};
  Window->SettingsApplication()->ApplyChangedSettings(OnlyId(kvSleepAnalysisEpochDuration), false);
  EXPECT_EQ(Window->FullContainer()->EpochDuration(), 30);
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Sleep analysis epoch duration changed");
  // Outside scoring it is applied.
  Window->StopManualAnalysis();
  Window->SettingsApplication()->ApplyChangedSettings(OnlyId(kvSleepAnalysisEpochDuration), false);
  EXPECT_EQ(Window->FullContainer()->EpochDuration(), 20);
  GetSettings().SetValue(kvSleepAnalysisAutopage, "False", slUser);
  Window->SettingsApplication()->ApplyChangedSettings(OnlyId(kvSleepAnalysisAutopage), false);
  EXPECT_FALSE(Window->FullContainer()->Autopage);
}

// Scoring settings edited by hand beyond what their option page allows are their defaults,
// and the log says so: an epoch of 2147483647 s no longer makes one key save a stage of 68
// years, side panels of 2000000000 % no longer hide the signals.
TEST_F(FrmQuorvelMainFullVersionTest, ScoringSettingsOutsideTheirPagesRangeAreTheirDefaults) {
  testsupport::TLogCapture Log;
  GetSettings().SetValue(kvSleepAnalysisEpochDuration, "2147483647", slUser);
  GetSettings().SetValue(kvSleepAnalysisTimeWindowSidePanelWidthLeft, "2000000000", slUser);
  GetSettings().SetValue(kvSleepAnalysisTimeWindowSidePanelWidthRight, "-7", slUser);
  GetSettings().SetValue(kvAnalysisAutoSaveInterval, "100000", slUser);
  OpenNight();
  Window->SettingsApplication()->ApplyChangedSettings({}, true);
  Score();
  EXPECT_EQ(Window->FullContainer()->EpochDuration(), 30);
  EXPECT_EQ(Window->AutoSaveTimer()->interval(), 300000);
  const TQVCustomFilePanel* Page = Window->Container()->GetFilePanel(0);
  ASSERT_NE(Page, nullptr);
  EXPECT_EQ(Page->LeftPanelPercent(), 5);
  EXPECT_EQ(Page->RightPanelPercent(), 5);
  Stage(2);
  Window->StopManualAnalysis();
  EXPECT_EQ(StoredAnnotations(ScoringPath()), (std::vector<std::string>{"Sleep stage 2 0+30"}));
  for (const std::string& Warning :
       {std::string("SleepAnalysis/EpochDuration has the invalid value \"2147483647\"; the built-in default \"30\" "
                    "is used (allowed: 1 to 3600)"),
        std::string("SleepAnalysis/SidePanelWidthLeft has the invalid value \"2000000000\"; the built-in default "
                    "\"5\" is used"),
        std::string(
            "SleepAnalysis/SidePanelWidthRight has the invalid value \"-7\"; the built-in default \"5\" is used"),
        std::string("ManualAnalysis/AutoSaveInterval has the invalid value \"100000\"; the built-in default \"5\" "
                    "is used")}) {
    EXPECT_TRUE(Log.Contains("Warning: setting " + Warning)) << Warning;
  }
}

TEST_F(FrmQuorvelMainFullVersionTest, AutosaveTicksWaitForAnIdleMoment) {
  OpenNight();
  Score();
  Stage(3);
  // A modal dialog is open: the tick waits.
  QDialog Modal;
  Modal.setWindowModality(Qt::ApplicationModal);
  Modal.show();
  QApplication::processEvents();
  ASSERT_NE(QApplication::activeModalWidget(), nullptr);
  Window->AutoSaveTimerTick();
  Window->AutoSaveTimerTick();
  EXPECT_TRUE(Window->AutoSavePending());
  EXPECT_TRUE(Window->ScoringFile()->Annotations().IsModified());
  Modal.hide();
  for (int I = 0; I < 40 && Window->AutoSavePending(); ++I) QTest::qWait(25);
  EXPECT_FALSE(Window->AutoSavePending());
  EXPECT_FALSE(Window->ScoringFile()->Annotations().IsModified());
  EXPECT_EQ(StoredAnnotations(ScoringPath()), (std::vector<std::string>{"Sleep stage 3 0+30"}));
}

TEST_F(FrmQuorvelMainFullVersionTest, ReadOnlyModeKeepsScoringOff) {
  OpenNight();
  Window.reset();
  Start();
  std::vector<std::string> Parameters{"-readonly"};
  Window->ProcessCommandLine(Parameters);
  OpenNight("PSG02.edf");
  EXPECT_FALSE(Enabled("MenuItem_SleepScoring"));
  EXPECT_FALSE(Enabled("MenuItem_RemoveSleepstages"));
  Window->Action("MenuItem_SleepScoring")->trigger();
  EXPECT_EQ(Logins, 0);
}

// An annotation-only EDF+ file for the night with one stage at 0 s, as a scoring file.
void WriteScoringFile(const std::string& Path, const std::string& Stage) {
  EdfBuilder B;
  B.Format(EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0).RecordDuration(0);
  B.Records(1).AddAnnotationSignal();
  B.Annotate(0, Stage, 30);
  B.WriteTo(Path);
}

// The files of the folders that scoring touches (Root itself, the manual-analysis folder "scores" and
// "archive"), each with its bytes.
std::map<std::string, std::string> FolderBytes(const std::string& Root) {
  std::map<std::string, std::string> Files;
  for (const std::string& Folder : {Root, Root + "/scores", Root + "/archive"}) {
    std::error_code Ec;
    for (const auto& Entry : fs::directory_iterator(Folder, Ec))
      if (!Entry.is_directory()) Files[Entry.path().string()] = testsupport::ReadWholeFile(Entry.path().string());
  }
  return Files;
}

// The scorer's own file in the manual-analysis folder and a file of its name from another folder that is open
// (an archive copy opened to compare, or a copy saved with Save As... after a failed save): the login asks which
// one to score in, naming both. The one chosen takes the new stage, the other keeps its bytes; Cancel scores in
// neither. (Without the scorer's own file the copy is taken without a question: ScoringFileGone.)
TEST_F(FrmQuorvelMainFullVersionTest, WithTheScorersFileAndAnOpenCopyTheLoginAsksWhichToScoreIn) {
  const std::string Copy = Tree.Folder("archive") + "/PSG01_jd.edf";
  struct TCase {
    const char* Name;
    TModalResult Answer;
    std::string ScoredIn;  // empty: none
  };
  for (const TCase& C : std::vector<TCase>{
           {"the scorer's own file", mrYes, ScoringPath()}, {"the open copy", mrNo, Copy}, {"cancel", mrCancel, ""}}) {
    SCOPED_TRACE(C.Name);
    WriteScoringFile(ScoringPath(), "Sleep stage 1");
    WriteScoringFile(Copy, "Sleep stage 2");
    OpenNight();
    std::vector<std::string> Names{Copy};
    ASSERT_TRUE(Window->AddFiles(Names, false));
    std::map<std::string, std::string> Expected = FolderBytes(Tree.Root());
    Prompts.Prompts.clear();
    Prompts.Answers = {C.Answer, mrOk};
    LoginAs = "jd";
    Window->StartManualScoring();
    ASSERT_FALSE(Prompts.Prompts.empty());
    const TPrompt& Question = Prompts.Prompts[0];
    EXPECT_EQ(Question.Caption, "Two manual analysis files");
    EXPECT_EQ(Question.Text, "The manual analysis file of jd is in the manual analysis folder:\r\n" + ScoringPath() +
                                 "\r\n\r\nA file of the same name from another folder is open:\r\n" + Copy +
                                 "\r\n\r\nWhich one do you want to score in?");
    EXPECT_EQ(Question.Buttons, mbYes | mbNo | mbCancel);
    EXPECT_EQ(Question.DefaultButton, mbYes);
    EXPECT_EQ(Question.ButtonCaptions, (std::vector<std::pair<TMsgDlgButtons, std::string>>{
                                           {mbYes, "The manual analysis folder's"}, {mbNo, "The open one"}}));
    if (C.ScoredIn.empty()) {
      EXPECT_EQ(Window->ManualAnalysisMode(), 0);
      ASSERT_EQ(Prompts.Prompts.size(), 2u) << PromptTexts();
      EXPECT_EQ(Prompts.Prompts[1].Text,
                "Unable to set manual analysis mode.\r\n\r\nErrorMessage:\r\n\r\nUnable to open Manual Analysis File");
    } else {
      EXPECT_EQ(Prompts.Prompts.size(), 1u) << PromptTexts();
      ASSERT_EQ(Window->ManualAnalysisMode(), 1) << PromptTexts();
      EXPECT_EQ(Window->ScoringFileName(), C.ScoredIn);
      Stage(3);
      ASSERT_TRUE(Window->AutoSaveScoringFile());
      Window->StopManualAnalysis();
      EXPECT_EQ(test::FileAnnotations(C.ScoredIn), (std::vector<std::string>{"Sleep stage 3 0+30"}));
      Expected[C.ScoredIn] = testsupport::ReadWholeFile(C.ScoredIn);
    }
    EXPECT_EQ(FolderBytes(Tree.Root()), Expected);
    // A new start of the program: the choice is remembered until then.
    Prompts.Answers = {mrNo, mrNo};
    EXPECT_TRUE(Window->CloseAllFiles());
    Window.reset();
    Start();
  }
}

// What has the scoring file's name is not an EDF+ annotation file (a text, a plain EDF hypnogram): the login
// refuses with one box that names the file and says so; the file keeps its bytes and is not left open.
TEST_F(FrmQuorvelMainFullVersionTest, ALoginOverAFileThatIsNotEDFplusNamesIt) {
  struct TCase {
    const char* Name;
    std::function<void(const std::string& Path)> Make;
    std::string Reason;  // the reason given in brackets
  };
  const std::vector<TCase> Cases{
      {"a text", [](const std::string& Path) { testsupport::WriteWholeFile(Path, "stages of the night\n"); },
       "Invalid file format: the file is shorter than the 256 bytes of a header"},
      {"a plain EDF hypnogram",
       [](const std::string& Path) {
         EdfBuilder B;
         B.Format(EdfFormat::Edf).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0).RecordDuration(30);
         B.Records(40).AddSignal(EdfSignal("Hypnogram").Physical(0, 9).Digital(0, 9).SamplesPerRecord(1));
         B.WriteTo(Path);
       },
       "it is a plain EDF file"},
  };
  OpenNight();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    C.Make(ScoringPath());
    const std::map<std::string, std::string> Before = FolderBytes(Tree.Root());
    Prompts.Prompts.clear();
    Prompts.Answers = {mrOk};
    LoginAs = "jd";
    Window->StartManualScoring();
    EXPECT_EQ(Window->ManualAnalysisMode(), 0);
    ASSERT_EQ(Prompts.Prompts.size(), 1u) << PromptTexts();
    EXPECT_EQ(Prompts.Prompts[0].Text,
              "Unable to set manual analysis mode.\r\n\r\nErrorMessage:\r\n\r\nThe manual "
              "analysis file " +
                  ScoringPath() + " is not an EDF+ annotation file (" + C.Reason +
                  ").\r\n\r\nMove or rename that file to score this recording.");
    EXPECT_EQ(Prompts.Prompts[0].Caption, "Error");
    EXPECT_EQ(Window->FilesList()->Count(), 1);
    EXPECT_EQ(FolderBytes(Tree.Root()), Before);
  }
}

TEST_F(FrmQuorvelMainFullVersionTest, RealHypnogramAsScoringFile) {
  const fs::path Data = fs::path(QUORVEL_TESTDATA_DIR) / "edf";
  std::error_code Ec;
  if (!fs::exists(Data / "sleepedf_SC4001EC-Hypnogram.edf", Ec))
    GTEST_SKIP() << "no real recordings beside the checkout";
  fs::copy_file(Data / "sleepedf_SC4001_short_psg.edf", Tree / "SC4001.edf");
  fs::copy_file(Data / "sleepedf_SC4001EC-Hypnogram.edf", Tree / "scores/SC4001_jd.edf");
  std::vector<std::string> Names{Tree / "SC4001.edf"};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  Window->Container()->AddSignal(0, "0:(+0)", -1, 0);
  Window->Container()->SetTimeWindowPeriod(0, At(0), At(30));
  Score();
  EXPECT_EQ(Window->FullContainer()->EpochDuration(), 30);
  Stage(1);
  Window->StopManualAnalysis();
  const std::vector<std::string> Stored = StoredAnnotations(Tree / "scores/SC4001_jd.edf");
  EXPECT_EQ(Stored.size(), 155u);
  ASSERT_FALSE(Stored.empty());
  EXPECT_EQ(Stored[0], "Sleep stage 1 0+30");
}

}  // namespace
}  // namespace quorvel
