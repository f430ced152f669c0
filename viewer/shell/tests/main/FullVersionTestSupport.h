// The full program's window offscreen over a generated night, for the tests of its commands:
// temporary settings folders, one scorer "jd" (full name "J. Doe"), the screen's own dialogs
// answered Cancel, every window dialog and file dialog scripted, message boxes through a
// scripted prompter.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "edf-builder/EdfBuilder.h"
#include "foundation/FileStream.h"
#include "foundation/Prompter.h"
#include "foundation/accounts/ManualAnalysisUserList.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/edf/EDFplusFile.h"
#include "testkit/ScopedEnvironment.h"
#include "viewer/display/controls/QVUnicodeHintWindow.h"
#include "viewer/shell/FrmMatchFirstFile.h"
#include "viewer/shell/main/FrmQuorvelMain_FullVersion.h"
#include "viewer/shell/scoring/FrmEnterScorerUsername.h"
#include "viewer/shell/scoring/UserAnnotationList.h"

namespace quorvel::fullversiontest {

namespace fs = std::filesystem;

// The screen with its own dialogs answered Cancel.
class TQuietScoringScreen final : public TQVEDFPanelXMLLayoutContainerGUI_FullVersion {
 protected:
  int ExecuteDialog(QDialog&) override { return QDialog::Rejected; }
};

class TScoringTestWindow final : public TFrmQuorvelMain_FullVersion {
 public:
  std::unique_ptr<TQVEDFPanelXMLLayoutContainerGUI> NewDisplayContainer() override {
    return std::make_unique<TQuietScoringScreen>();
  }
};

// "text onset+duration" of the annotations of a file, read by our own reader (whole seconds).
inline std::vector<std::string> FileAnnotations(const std::string& Path) {
  std::vector<std::string> Result;
  TEDFplusFile File;
  File.SetFileName(Path);
  File.SetReadOnly(true);
  File.SetAnnotationLoadMode(AnnotationsAtOpening);
  File.Open();
  for (int32_t I = 0; I < File.Annotations().Count(); ++I) {
    const TEDFPlusAnnotation& A = *File.Annotations().Items(I);
    Result.push_back(A.Text() + " " + std::to_string(std::llround(static_cast<double>(A.Onset()))) + "+" +
                     std::to_string(std::llround(static_cast<double>(A.Duration()))));
  }
  return Result;
}

// The same of an annotation list in memory.
inline std::vector<std::string> ListAnnotations(TCustomEDFplusAnnotationList& List) {
  std::vector<std::string> Result;
  for (int32_t I = 0; I < List.Count(); ++I) {
    const TEDFPlusAnnotation& A = *List.Items(I);
    Result.push_back(A.Text() + " " + std::to_string(std::llround(static_cast<double>(A.Onset()))) + "+" +
                     std::to_string(std::llround(static_cast<double>(A.Duration()))));
  }
  return Result;
}

class FullVersionWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Env.Set("XDG_CONFIG_HOME", Tree / "config");
    Env.Set("XDG_DATA_HOME", Tree / "data");
    Env.Set("XDG_STATE_HOME", Tree / "state");
    Env.Set("QUORVEL_COMMON_APPDATA", Tree / "common");
    Env.Set("QUORVEL_SITE_INI", Tree / "Applic.INI");
    fs::create_directories(Tree / "scores");
    CreateSettings(Tree / "common/Quorvel/quorvel.ini");
    TQuorvelSettingsINIStorage& S = GetSettings();
    S.SetValue(kvDirManualAnalysis, Tree / "scores", slProgram);
    S.SetValue(kvAskSetupManualAnalysis, "False", slProgram);
    S.SetValue(kvSleepAnalysisMode, "R&K", slProgram);
    TManualAnalysisUserList Users;
    Users.SetSettingsStore(&S);
    TManualAnalysisUser& Jd = Users.GetUser(Users.Add("jd"));
    Jd.SetPassword(TManualAnalysisUser::PasswordDigest("pw"));
    Jd.SetFileExt("jd");
    Jd.SetFullName("J. Doe");
    ASSERT_TRUE(Users.Save(slProgram));
    Window = std::make_unique<TScoringTestWindow>();
    Window->ExecDialog = [this](QDialog& D) {
      Dialogs.push_back(D.objectName().toStdString());
      return OnDialog ? OnDialog(D) : int(QDialog::Rejected);
    };
    Window->ChooseFiles = [](const TFileDialogRequest&, std::vector<std::string>&) { return false; };
    Window->ShowLogin = [](TFrmEnterScorerUsername& Login) {
      Login.SelectUserName("jd");
      return mrOk;
    };
    Window->LayoutRestoreClock = [] { return 0.0; };
    Window->MatchFilesContext.ChooseFirstFile = [](const std::string&, std::string&) { return MatchFileCancelled; };
    Window->FormCreate();
    Window->resize(1200, 800);
    Window->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    SetDiskHook(nullptr);
    Window.reset();
    UninstallUnicodeHintWindow();
    FreeSettings();
    Env.Restore();
  }

  // A recording of Minutes minutes from 22:00 plus Offset seconds with an EEG signal and the
  // given annotations (onset, text, duration).
  struct TNote {
    double Onset;
    std::string Text;
    double Duration;
  };
  std::string WriteNight(const std::string& Name, int64_t Minutes, int Offset, const std::vector<TNote>& Notes) {
    std::string Path = Tree / Name;
    testsupport::EdfBuilder B;
    B.Format(testsupport::EdfFormat::EdfPlusC)
        .Patient("P1 M 01-JAN-1970 Test")
        .Start(2024, 3, 1, 22, Offset / 60, Offset % 60)
        .RecordDuration(1);
    B.Records(Minutes * 60);
    B.AddSignal(testsupport::EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(8).Values(
        [](double T) { return 50 * std::sin(T); }));
    B.AddAnnotationSignal();
    for (const TNote& N : Notes) B.Annotate(N.Onset, N.Text, N.Duration);
    B.WriteTo(Path);
    return Path;
  }
  // PSG01, 20 minutes from 22:00, opened and shown in window 0 over its first 30 s.
  std::string OpenNight() {
    std::vector<std::string> Names{WriteNight("PSG01.edf", 20, 0, {})};
    EXPECT_TRUE(Window->AddFiles(Names, false));
    Window->Container()->AddSignal(0, "0:(+0)", -1, 0);
    Window->Container()->SetTimeWindowPeriod(0, At(0), At(30));
    Window->UpdateMenus();
    return Names[0];
  }
  IHPDateTime At(long double Seconds) const {
    return CopyHPDateTimePlusSeconds(Window->FilesList()->GetStartTime(), Seconds);
  }
  void Score() {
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
  // Every write fails as on a full disk; with FirstOnly, only the first write does.
  void FailWrites(bool FirstOnly = false) {
    auto Calls = std::make_shared<int>(0);
    SetDiskHook([FirstOnly, Calls](const TDiskCall& Call) -> int64_t {
      const bool Writing = Call.Operation == TDiskOperation::Write || Call.Operation == TDiskOperation::Open;
      if (Writing && (!FirstOnly || (Call.Operation == TDiskOperation::Write && ++*Calls == 1))) {
        errno = ENOSPC;
        return -1;
      }
      return PerformDiskCall(Call);
    });
  }
  std::string ScoringPath() const { return Tree / "scores/PSG01_jd.edf"; }
  bool Enabled(const char* Name) const { return Window->Action(Name)->isEnabled(); }

  test::TTree Tree;
  testsupport::TScopedEnvironment Env;
  TScriptedPrompter Prompts;
  TScopedPrompter PrompterScope{Prompts};
  std::unique_ptr<TScoringTestWindow> Window;
  std::vector<std::string> Dialogs;
  std::function<int(QDialog&)> OnDialog;
};

}  // namespace quorvel::fullversiontest
