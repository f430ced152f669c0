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
#include <optional>
#include <string>
#include <vector>

#include "AnnotationLines.h"
#include "MainWindowTestSupport.h"
#include "ShellTestSupport.h"
#include "edf-builder/EdfBuilder.h"
#include "foundation/FileStream.h"
#include "foundation/MessagePump.h"
#include "foundation/Prompter.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "testkit/ScopedEnvironment.h"
#include "viewer/display/controls/QVUnicodeHintWindow.h"
#include "viewer/shell/FrmMatchFirstFile.h"
#include "viewer/shell/main/FrmQuorvelMain_FullVersion.h"
#include "viewer/shell/scoring/UserAnnotationList.h"

namespace quorvel::fullversiontest {

namespace fs = std::filesystem;

using test::FileAnnotations;
using test::ListAnnotations;

class FullVersionWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::CreateScoringSettings(Env, Tree));
    NewWindow();
  }
  // The window made anew, as a start of the program makes it (the old one goes first).
  void NewWindow() {
    Window.reset();
    Window = std::make_unique<test::TQuietFullMain>();
    Window->ExecDialog = test::ListDialogs(Dialogs, OnDialog);
    Window->ChooseFiles = [](const TFileDialogRequest&, std::vector<std::string>&) { return false; };
    Window->ShowLogin = test::LoginAs("jd");
    Window->LayoutRestoreClock = [] { return 0.0; };
    Window->MatchFilesContext.ChooseFirstFile = [](const std::string&, std::string&) { return MatchFileCancelled; };
    test::CreateShown(*Window);
  }
  void TearDown() override {
    SetDiskHook(nullptr);
    // An error box still queued (a message the test did not answer) shows now, in the test that caused it.
    ProcessMessages();
    QCoreApplication::processEvents();
    for (const TPrompt& P : Prompts.Prompts)
      EXPECT_NE(P.Text.rfind("Unexpected prompt: ", 0), 0u) << "a message the test did not answer: " << P.Text;
    Window.reset();
    UninstallUnicodeHintWindow();
    FreeSettings();
    Env.Restore();
  }

  // A recording of Minutes minutes from 22:00 plus Offset seconds with an EEG signal and the
  // given annotations (onset, text, duration; none: written without one). With Fraction, the
  // first sample lies that many seconds after the header's start second.
  struct TNote {
    double Onset;
    std::string Text;
    std::optional<double> Duration;
  };
  std::string WriteNight(const std::string& Name, int64_t Minutes, int Offset, const std::vector<TNote>& Notes,
                         double Fraction = 0) {
    std::string Path = Tree / Name;
    testsupport::EdfBuilder B;
    B.Format(testsupport::EdfFormat::EdfPlusC)
        .Patient("P1 M 01-JAN-1970 Test")
        .Start(2024, 3, 1, 22, Offset / 60, Offset % 60)
        .RecordDuration(1);
    B.Records(Minutes * 60);
    if (Fraction != 0) {
      std::vector<double> Onsets;
      for (int64_t R = 0; R < Minutes * 60; ++R) Onsets.push_back(Fraction + static_cast<double>(R));
      B.RecordOnsets(Onsets);
    }
    B.AddSignal(testsupport::EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(8).Values(
        [](double T) { return 50 * std::sin(T); }));
    B.AddAnnotationSignal();
    for (const TNote& N : Notes) B.Annotate(N.Onset, N.Text, N.Duration);
    B.WriteTo(Path);
    return Path;
  }
  // PSG01, 20 minutes from 22:00 (its first sample Fraction seconds later), opened and shown in window 0 over
  // its first 30 s.
  std::string OpenNight(double Fraction = 0) {
    std::vector<std::string> Names{WriteNight("PSG01.edf", 20, 0, {}, Fraction)};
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
  std::unique_ptr<test::TQuietFullMain> Window;
  std::vector<std::string> Dialogs;
  std::function<int(QDialog&)> OnDialog;
};

// Forwards to the scripted prompter and notes the text each text prompt was preset with.
class TPresetNotingPrompter final : public IPrompter {
 public:
  explicit TPresetNotingPrompter(IPrompter& Next) : FNext(Next) {}
  TModalResult MessageDlg(const TPrompt& Prompt) override { return FNext.MessageDlg(Prompt); }
  bool InputQuery(const std::string& Caption, const std::string& Label, std::string& Value) override {
    Presets.push_back(Value);
    return FNext.InputQuery(Caption, Label, Value);
  }
  std::vector<std::string> Presets;

 private:
  IPrompter& FNext;
};

}  // namespace quorvel::fullversiontest
