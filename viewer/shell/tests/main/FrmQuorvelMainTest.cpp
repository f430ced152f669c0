// The main window offscreen over generated recordings, with temporary settings folders, a
// scripted prompter and scripted dialogs: start and close, opening recordings with every
// refusal, layouts, the menus, the screen image and print, and the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef QUORVEL_HAVE_EDFLIB
#include <edflib.h>
#endif

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QKeyEvent>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest/QTest>

#include <cerrno>
#include <cmath>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "MainWindowTestSupport.h"
#include "ShellTestSupport.h"
#include "edf-builder/EdfBuilder.h"
#include "foundation/FileStream.h"
#include "foundation/HtmlHelp.h"
#include "foundation/Paths.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/forms/DialogPlacement.h"
#include "foundation/gui/forms/FrmProgress.h"
#include "foundation/MessagePump.h"
#include "platform/os/ScreenSaverMonitor.h"
#include "platform/os/MemoryQuery.h"
#include "platform/os/PlatformOS.h"
#include "platform/qt/HelpFolderControl.h"
#include "platform/qt/QtMessagePump.h"
#include "viewer/shell/main/LayoutRestoreProgress.h"
#include "foundation/gui/forms/FrmShowErrorMsg.h"
#include "foundation/gui/forms/FrmWait.h"
#include "foundation/gui/forms/FrmShowMessageAgain.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "testkit/FileBytes.h"
#include "testkit/FolderListing.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/log/LogCapture.h"
#include "testkit/scenarios/StageScenarios.h"
#include "testkit/recording/CheckerFindings.h"
#include "tools/demo-data/DemoNight.h"
#include "tools/demo-data/DemoRecording.h"
#include "recording/edf/BufferedEDFFile.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/gui/FrmCheckEDF.h"
#include "recording/gui/FrmSequentialFiles.h"
#include "viewer/display/annotations/AnnotationLinesModel.h"
#include "viewer/display/controls/QVUnicodeHintWindow.h"
#include "viewer/display/export/FrmEditEDFplusPatRecInfo.h"
#include "viewer/display/export/FrmEditEDFplusSignalInfo.h"
#include "viewer/display/export/FrmExportTimeWindow.h"
#include "viewer/display/spectrum/FrmShowFrequencyAnalysis.h"
#include "viewer/shell/FrmMatchFirstFile.h"
#include "viewer/shell/files/FrmAddFilesResult.h"
#include "viewer/shell/files/FrmOpenFiles.h"
#include "viewer/shell/files/FrmSelectPatientIds.h"
#include "viewer/shell/main/FrmQuorvelMain.h"
#include "viewer/shell/main/ShellNames.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// The Qt pump, except that calls posted by worker threads wait while the gate is closed: a
// background loader's end then reaches the GUI thread only when the test opens the gate, however
// fast the loader is.
class TGatedMessagePump final : public IMessagePump {
 public:
  void ProcessMessages() override { FInner.ProcessMessages(); }
  void PostQueuedCall(std::function<void()> Call) override {
    {
      const std::lock_guard<std::mutex> Lock(FMutex);
      if (FClosed && QThread::currentThread() != QCoreApplication::instance()->thread()) {
        FHeld.push_back(std::move(Call));
        return;
      }
    }
    FInner.PostQueuedCall(std::move(Call));
  }
  TPumpWaitResult WaitForHandleOrMessage(const TWaitHandle& Handle, int32_t TimeoutMs) override {
    return FInner.WaitForHandleOrMessage(Handle, TimeoutMs);
  }
  void Close() {
    const std::lock_guard<std::mutex> Lock(FMutex);
    FClosed = true;
  }
  void Open() {
    std::vector<std::function<void()>> Held;
    {
      const std::lock_guard<std::mutex> Lock(FMutex);
      FClosed = false;
      Held.swap(FHeld);
    }
    for (auto& Call : Held) FInner.PostQueuedCall(std::move(Call));
  }

 private:
  TQtMessagePump FInner;
  std::mutex FMutex;
  bool FClosed = false;
  std::vector<std::function<void()>> FHeld;
};
using testsupport::EdfBuilder;
using testsupport::EdfFormat;
using testsupport::EdfSignal;

// A small EDF+ recording of two signals: Records seconds from Hour o'clock on 1 March 2024.
void WriteRecording(const std::string& Path, const std::string& Patient, int Hour, int Records = 60, int Day = 1) {
  EdfBuilder B;
  B.Patient(Patient).Start(2024, 3, Day, Hour, 0, 0).RecordDuration(1).Records(Records);
  B.AddSignal(EdfSignal("EEG Fpz-Cz")
                  .Dimension("uV")
                  .Physical(-200, 200)
                  .Digital(-2048, 2047)
                  .SamplesPerRecord(32)
                  .Values([](double T) { return 50 * std::sin(T); }));
  B.AddSignal(EdfSignal("Resp")
                  .Dimension("a.u.")
                  .Physical(-10, 10)
                  .Digital(-2048, 2047)
                  .SamplesPerRecord(4)
                  .Values([](double T) { return T; }));
  B.AddAnnotationSignal();
  B.Annotate(5, "Sleep stage W", 30);
  B.WriteTo(Path);
}

// The desktop's screen saver as the tests set it.
class TFakeScreenSaver final : public os::IScreenSaverMonitor {
 public:
  bool Running = false;
  bool IsScreenSaverRunning() override { return Running; }
};

class FrmQuorvelMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Tree / "first");
    fs::create_directories(Tree / "second");
    test::CreateTreeSettings(Env, Tree);
    Start();
  }
  // Makes the window with its seams scripted and creates it.
  void Start() {
    Window = std::make_unique<test::TQuietMain>();
    Window->ExecDialog = test::ListDialogs(Dialogs, OnDialog);
    Window->ChooseFiles = test::AnswerFiles(Requests, FileAnswers);
    // A restore never lasts a second here: no progress window pumps the messages mid-test.
    Window->LayoutRestoreClock = [] { return 0.0; };
    Window->FormCreate();
    Window->resize(1200, 800);
  }
  // The window again, over the settings files as Edit leaves them (the settings are closed
  // meanwhile, so that nothing writes over them).
  void Restart(const std::function<void()>& Edit) {
    Window.reset();
    FreeSettings();
    Edit();
    CreateSettings(test::SettingsFile(Tree));
    Start();
  }
  void TearDown() override {
    Window.reset();
    // The window's settings put the annotation font into the application's hint window.
    UninstallUnicodeHintWindow();
    FreeSettings();
    Env.Restore();
  }

  std::string Recording(const std::string& Name, const std::string& Patient = "P1 M 01-JAN-1970 Test", int Hour = 22,
                        int Day = 1) {
    std::string Path = Tree / Name;
    WriteRecording(Path, Patient, Hour, 60, Day);
    return Path;
  }
  std::vector<std::string> OpenNames() const { return Window->FilesList()->FileNames(); }
  // Adds every signal of file F as rows of window W.
  void ShowSignals(int32_t W, int32_t F) {
    TDynLinkArray Links;
    Window->Container()->AddSignals(W, {std::to_string(F) + ":(+0)", std::to_string(F) + ":(+1)"}, Links, -1, 0);
    Window->UpdateMenus();
  }
  bool Enabled(const char* Name) const { return Window->Action(Name)->isEnabled(); }
  // A template of two rows written from first/night.edf, which is closed again; the screen is
  // left with one empty window.
  std::string MakeTemplate() {
    // Straight into the list, so that the first idle moment stays for the tests to run.
    EXPECT_EQ(Window->FilesList()->Add(Recording("first/night.edf"), false, true, false), 0);
    ShowSignals(0, 0);
    TErrorMessage Errors;
    std::string Template = PathJoin(GetUserTemplateDirectory(), "night template.xml");
    EXPECT_TRUE(Window->Container()->SaveLayout(Template, Errors)) << Errors.GetText();
    Window->Container()->UndoRedoList().Modified = false;
    EXPECT_TRUE(Window->CloseAllFiles());
    return Template;
  }
  int32_t RowCount(int32_t W) const { return Window->Container()->GetCalibrationLinks(W)->GetCount(); }

  test::TTree Tree;
  testsupport::TScopedEnvironment Env;
  TScriptedPrompter Prompts;
  TScopedPrompter PrompterScope{Prompts};
  std::unique_ptr<TFrmQuorvelMain> Window;
  std::vector<std::string> Dialogs;
  std::function<int(QDialog&)> OnDialog;
  std::vector<TFileDialogRequest> Requests;
  std::vector<std::vector<std::string>> FileAnswers;
};

TEST_F(FrmQuorvelMainTest, StartsWithItsMenuAndDisabledRowsAndSavesItsPlacementOnClose) {
  EXPECT_EQ(Window->windowTitle(), "Quorvel");
  EXPECT_NE(Window->findChild<QWidget*>("TBMenu"), nullptr);
  EXPECT_NE(Window->findChild<QWidget*>("BtnUndo"), nullptr);
  EXPECT_TRUE(Enabled("MenuItem_OpenFiles"));
  EXPECT_FALSE(Enabled("MenuItem_CloseAll"));
  EXPECT_TRUE(Enabled("MenuItem_OpenTemplateLaboratory"));
  EXPECT_FALSE(Enabled("MenuItem_SaveAsTemplate"));  // no files: the submenu is closed
  // The export needs an active window (the screen always has one); the checker nothing.
  EXPECT_TRUE(Enabled("MenuItem_ActiveTimeWindowToEDF"));
  EXPECT_TRUE(Enabled("MenuItem_CheckEDF"));
  EXPECT_FALSE(Window->findChild<QWidget*>("BtnUndoDropDown")->isEnabled());
  // A disabled command's shortcut does nothing.
  Window->Action("MenuItem_CloseAll")->trigger();
  EXPECT_TRUE(Prompts.Prompts.empty());
  Window->show();
  EXPECT_TRUE(Window->close());
  std::ifstream In(Tree / "config/Quorvel/quorvel_user.ini");
  const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  EXPECT_NE(Text.find("[DlgMainForm]"), std::string::npos);
  EXPECT_NE(Text.find("WindowState="), std::string::npos);
}

TEST_F(FrmQuorvelMainTest, AddFilesReportsEveryRefusalByReason) {
  const std::string A = Recording("a.edf");
  std::vector<std::string> Names{A};
  EXPECT_TRUE(Window->AddFiles(Names, true));
  EXPECT_TRUE(Dialogs.empty());  // every file opened: no result window
  const std::string C = Recording("c.edf");
  std::ofstream(Tree / "bad.edf") << "not a recording";
  // A main header that claims more signal headers than the file holds.
  EdfBuilder Claims;
  Claims.Records(1).AddSignal(EdfSignal("EEG").SamplesPerRecord(4));
  Claims.RawField(testsupport::MainField::NumberOfSignals, "9999").TruncateAt(256);
  Claims.WriteTo(Tree / "claims.edf");
  // One data record of more than 10 MB (two bytes a sample).
  EdfBuilder Big;
  Big.Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0).Records(1);
  Big.AddSignal(EdfSignal("Big").Physical(-1, 1).Digital(-100, 100).SamplesPerRecord(5300000).DigitalValues(
      std::vector<int16_t>{0}));
  Big.WriteTo(Tree / "big.edf");
  std::string Result, Details;
  OnDialog = [&](QDialog& D) {
    auto& R = dynamic_cast<TFrmAddFilesResult&>(D);
    Result = R.LblResult->text().toStdString();
    EXPECT_FALSE(R.DetailsShown());
    R.BtnMoreInfoClick();
    EXPECT_EQ(R.BtnMoreInfo->text(), "<< No Details");
    Details = R.MemoDetails->toPlainText().toStdString();
    return int(QDialog::Accepted);
  };
  Names = {Tree / "missing.edf", Tree / "./a.edf", Tree / "bad.edf", Tree / "claims.edf", C, Tree / "big.edf"};
  EXPECT_TRUE(Window->AddFiles(Names, true));
  EXPECT_EQ(Names, std::vector<std::string>{C});
  EXPECT_EQ(Result, "1 of 6 files are succesfully opened");
  EXPECT_EQ(Details, "Files that do not exist or are locked exclusivly\n- " + Tree / "missing.edf" +
                         "\nFiles that are already open\n- " + Tree / "./a.edf" +
                         "\nFiles that are not valid EDF/EDF+ files\n- " + Tree / "bad.edf" +
                         ": the file is shorter than the 256 bytes of a header\n- " + Tree / "claims.edf" +
                         ": the header of 9999 signals takes 2560000 bytes, more than the 256 bytes of the file" +
                         "\nFiles that have a datablock size that is too large (> 10MB)\n- " + Tree / "big.edf" +
                         "\nNotes on opening\n- " + Tree / "missing.edf" + ": Cannot open file \"" +
                         Tree / "missing.edf" + "\": No such file or directory");
  EXPECT_EQ(OpenNames(), (std::vector<std::string>{A, C}));
  EXPECT_EQ(Window->windowTitle(), "Quorvel - Multiple Files");
  EXPECT_EQ(Window->ApplicationTitle(), "Quorvel - Multiple Files");
}

TEST_F(FrmQuorvelMainTest, NotesOnOpeningReachTheResultWindowAndTheCommandLine) {
  // An EDF+ night whose last record was cut short: opened without it, and the user is told.
  EdfBuilder Short;
  Short.Format(EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0).Records(3);
  Short.AddSignal(EdfSignal("EEG").SamplesPerRecord(100)).AddAnnotationSignal();
  Short.TruncateAt(Short.FileSize() - 10);
  Short.WriteTo(Tree / "short.edf");
  std::string Result, Details;
  bool DetailsShown = false;
  OnDialog = [&](QDialog& D) {
    auto& R = dynamic_cast<TFrmAddFilesResult&>(D);
    Result = R.LblResult->text().toStdString();
    Details = R.MemoDetails->toPlainText().toStdString();
    DetailsShown = R.DetailsShown();
    return int(QDialog::Accepted);
  };
  std::vector<std::string> Names{Tree / "short.edf"};
  {
    const testsupport::TLogCapture Log;
    EXPECT_TRUE(Window->AddFiles(Names, true));
    // The note is in the log too.
    EXPECT_TRUE(Log.Contains("Opening " + Tree / "short.edf" + ": The last data record is cut short ("));
  }
  EXPECT_EQ(Result, "1 of 1 files are succesfully opened");
  // Every file opened: the notes are in view without a click.
  EXPECT_TRUE(DetailsShown);
  EXPECT_EQ(Details, "Notes on opening\n- " + Tree / "short.edf" + ": The last data record is cut short (" +
                         std::to_string(Short.RecordSize() - 10) + " of " + std::to_string(Short.RecordSize()) +
                         " bytes): it is left out");
  // Named on the command line: the same window, for a refusal too.
  Window->CloseAllFiles();
  Dialogs.clear();
  std::ofstream(Tree / "bad.edf") << "not a recording";
  std::vector<std::string> P{Tree / "short.edf", Tree / "bad.edf"};
  EXPECT_TRUE(Window->ProcessCommandLine(P));
  EXPECT_EQ(Dialogs, std::vector<std::string>{"FrmAddFilesResult"});
  EXPECT_EQ(Result, "1 of 2 files are succesfully opened");
  EXPECT_FALSE(DetailsShown);
  // A broken layout: the error window of File > Open Layout says so.
  Dialogs.clear();
  std::ofstream(Tree / "broken.xml") << "<Quorvel_Layout><TimeWindowList><TimeWindow>";
  OnDialog = [](QDialog&) { return int(QDialog::Accepted); };
  P = {Tree / "broken.xml"};
  Window->ProcessCommandLine(P);
  EXPECT_EQ(Dialogs, std::vector<std::string>{"FrmShowErrorMsg"});
}

// A scoring file whose first record holds one byte too many: opening it says which records' annotations could not
// be read, and that nothing is made from it.
TEST_F(FrmQuorvelMainTest, AnnotationsNotReadWholeAreSaidOnOpening) {
  const std::string Path = Tree / "scoring.edf";
  testsupport::WriteScoringWithALongFirstRecord(Path, "P1 M 01-JAN-1970 Test");
  Prompts.Answers = {mrOk};
  std::vector<std::string> Names{Path};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "EDF+ annotation error");
  EXPECT_EQ(Prompts.Prompts[0].Text,
            "The annotations of EDF+ file\r\n" + Path +
                "\r\nwere not read whole:\r\nAnnotations of data record 0 cannot be read: the last annotation list has "
                "no closing byte 0\r\n\r\nThe file is shown with the annotations that could be read; no report, "
                "consensus, export, import or scoring is made from it.");
}

TEST_F(FrmQuorvelMainTest, AFailedBatchLeavesTheOpenFilesAndTheirWindowsAlone) {
  const std::string A = Recording("a.edf");
  std::vector<std::string> Names{A};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  ShowSignals(0, 0);
  const std::string Before = Window->Container()->GetLayoutText(false);
  std::ofstream(Tree / "b.edf") << "0       corrupt";
  const std::string C = Recording("c.edf");
  OnDialog = [](QDialog&) { return int(QDialog::Accepted); };
  Names = {Tree / "b.edf", C};
  EXPECT_TRUE(Window->AddFiles(Names, true));
  EXPECT_EQ(OpenNames(), (std::vector<std::string>{A, C}));
  EXPECT_EQ(Dialogs, std::vector<std::string>{"FrmAddFilesResult"});
  // Window 0 shows A's rows as before (the files list grew, the rows did not change).
  const std::string After = Window->Container()->GetLayoutText(false);
  const auto Rows = [](const std::string& Text) { return Text.substr(Text.find("<TimeWindowList>")); };
  EXPECT_EQ(Rows(After), Rows(Before));
}

TEST_F(FrmQuorvelMainTest, NewPatientsAreAskedForAndUncheckedOnesRefused) {
  const std::string A = Recording("a.edf", "P1 M 01-JAN-1970 One");
  const std::string B = Recording("b.edf", "P2 F 02-FEB-1980 Two");
  std::vector<std::string> Offered;
  OnDialog = [&](QDialog& D) {
    if (auto* Ids = dynamic_cast<TFrmSelectValidPatientIDs*>(&D)) {
      for (const std::string& Id : Ids->CheckedIds()) Offered.push_back("checked " + Id);
      Offered.push_back(std::to_string(Ids->RzCheckList1->count()));
      return int(QDialog::Accepted);  // both left unchecked
    }
    auto& R = dynamic_cast<TFrmAddFilesResult&>(D);
    Offered.push_back(R.LblResult->text().toStdString());
    Offered.push_back(R.MemoDetails->toPlainText().toStdString());
    return int(QDialog::Accepted);
  };
  std::vector<std::string> Names{A, B};
  EXPECT_FALSE(Window->AddFiles(Names, true));
  EXPECT_EQ(Offered, (std::vector<std::string>{"2", "0 of 2 files are succesfully opened",
                                               "Files that do not have a validated PatientId\n- " + A + "\n- " + B}));
  EXPECT_TRUE(OpenNames().empty());
  // Cancelling the choice adds nothing and reports nothing.
  Offered.clear();
  OnDialog = [&](QDialog& D) {
    Offered.push_back(D.objectName().toStdString());
    return int(QDialog::Rejected);
  };
  Names = {A, B};
  EXPECT_FALSE(Window->AddFiles(Names, true));
  EXPECT_EQ(Offered, std::vector<std::string>{"FrmSelectValidPatientIDs"});
}

TEST_F(FrmQuorvelMainTest, RecordingsMoreThanOneDayApartAreAskedFor) {
  const std::string A = Recording("a.edf", "P1 M 01-JAN-1970 Test", 0);
  std::vector<std::string> Names{A};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  // A ends at 00:01:00 on 1 March; 86400 s later is 00:01:00 on 2 March, one more second is too far.
  const auto Write = [this](const std::string& Name, int Second) {
    EdfBuilder B;
    B.Format(EdfFormat::Edf).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 2, 0, 1, Second).Records(10);
    B.AddSignal(
        EdfSignal("EEG").Physical(-1, 1).Digital(-100, 100).SamplesPerRecord(4).Values([](double) { return 0.0; }));
    B.WriteTo(Tree / Name);
    return Tree / Name;
  };
  Prompts.Answers = {mrNo};
  Names = {Write("far.edf", 1)};
  EXPECT_FALSE(Window->AddFiles(Names, true));
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Recorded periods are different");
  // Enter does not open them.
  EXPECT_EQ(Prompts.Prompts[0].DefaultButton, mbNo);
  EXPECT_EQ(OpenNames().size(), 1u);
  Names = {Write("near.edf", 0)};
  EXPECT_TRUE(Window->AddFiles(Names, true));
  EXPECT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(OpenNames().size(), 2u);
  EXPECT_TRUE(Dialogs.empty());
  // Named together on the command line with nothing open, in either order, they are asked for
  // as when opened one by one; the near one alone is not.
  const std::vector<std::vector<std::string>> Batches{
      {A, Tree / "far.edf"}, {Tree / "far.edf", A}, {A, Tree / "near.edf"}};
  for (const std::vector<std::string>& Batch : Batches) {
    SCOPED_TRACE(Batch.back());
    ASSERT_TRUE(Window->CloseAllFiles());
    Prompts.Prompts.clear();
    Prompts.Answers = {mrNo};
    std::vector<std::string> P = Batch;
    EXPECT_TRUE(Window->ProcessCommandLine(P));
    const bool Far = Batch != Batches.back();
    ASSERT_EQ(Prompts.Prompts.size(), Far ? 1u : 0u);
    if (Far) {
      EXPECT_EQ(Prompts.Prompts[0].Caption, "Recorded periods are different");
    }
    EXPECT_EQ(OpenNames().size(), Far ? 0u : 2u);
  }
}

TEST_F(FrmQuorvelMainTest, ContinuingRecordingsAreOffered) {
  const auto Write = [this](const std::string& Name, int Minute) {
    EdfBuilder B;
    B.Format(EdfFormat::Edf).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, Minute, 0).Records(60);
    B.AddSignal(
        EdfSignal("EEG").Physical(-1, 1).Digital(-100, 100).SamplesPerRecord(4).Values([](double) { return 0.0; }));
    B.WriteTo(Tree / Name);
    return Tree / Name;
  };
  const std::string Part1 = Write("PSG_0001_part1.edf", 0);
  const std::string Part2 = Write("PSG_0001_part2.edf", 2);
  // Switched off: no question.
  GetSettings().SetValue(kvSequentialFileSearchEnabled, "False", slUser);
  std::vector<std::string> Names{Part1};
  ASSERT_TRUE(Window->AddFiles(Names, true));
  EXPECT_TRUE(Dialogs.empty());
  ASSERT_TRUE(Window->CloseAllFiles());
  // On: the second part is offered, and opened when it stays checked.
  GetSettings().SetValue(kvSequentialFileSearchEnabled, "True", slUser);
  int32_t Lines = 0;
  OnDialog = [&](QDialog& D) {
    auto* Found = dynamic_cast<TFrmSequentialFiles*>(&D);
    if (Found == nullptr) return int(QDialog::Accepted);
    auto& S = *Found;
    Lines = S.LineCount();
    for (int32_t I = 0; I < Lines; ++I) S.SetLineChecked(I, true);
    return int(QDialog::Accepted);
  };
  Names = {Part1};
  ASSERT_TRUE(Window->AddFiles(Names, true));
  EXPECT_EQ(Lines, 1);
  EXPECT_EQ(Dialogs, std::vector<std::string>{"FrmSequentialFiles"});
  EXPECT_EQ(OpenNames(), (std::vector<std::string>{Part1, Part2}));
  std::vector<std::string> Given;
  EXPECT_THROW(Window->FindSequentialFiles(nullptr, nullptr), EProgram);
  EXPECT_THROW(Window->FindSequentialFiles(Window->FilesList(), &Given), EProgram);
}

TEST_F(FrmQuorvelMainTest, LargeRecordingsShowTheReadingNoticeUntilTheirLoaderEnds) {
  TGatedMessagePump Pump;
  SetMessagePump(&Pump);
  // 256 samples a second: about 600 KB and 500 KB with the annotations.
  const auto Write = [this](const std::string& Name, int Seconds) {
    EdfBuilder B;
    B.Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0).Records(Seconds);
    B.AddSignal(
        EdfSignal("EEG").Physical(-1, 1).Digital(-100, 100).SamplesPerRecord(256).Values([](double) { return 0.0; }));
    B.AddAnnotationSignal();
    for (int T = 0; T < Seconds; T += 30) B.Annotate(T, "Sleep stage W", 30);
    B.WriteTo(Tree / Name);
    return Tree / Name;
  };
  std::vector<std::string> Names{Write("small.edf", 950)};
  ASSERT_LT(fs::file_size(Names[0]), 524288u);
  ASSERT_TRUE(Window->AddFiles(Names, false));
  EXPECT_EQ(Window->ReadingAnnotationsWindow(), nullptr);
  Names = {Write("large.edf", 1150)};
  ASSERT_GT(fs::file_size(Names[0]), 524288u);
  // The loader may end while the files are still being added: its end waits at the gate.
  Pump.Close();
  const bool Added = Window->AddFiles(Names, false);
  const bool Shown = Window->ReadingAnnotationsWindow() != nullptr;
  const QString Text = Shown ? Window->ReadingAnnotationsWindow()->LblMessage->text() : QString();
  Pump.Open();
  ASSERT_TRUE(Added);
  ASSERT_TRUE(Shown);
  EXPECT_EQ(Text, "Reading Annotations....");
  // The loader's end reaches the window through the event loop.
  for (int I = 0; I < 6000 && Window->ReadingAnnotationsWindow() != nullptr; ++I) {
    QApplication::processEvents();
    QThread::msleep(10);
  }
  EXPECT_EQ(Window->ReadingAnnotationsWindow(), nullptr);
  SetMessagePump(nullptr);
}

TEST_F(FrmQuorvelMainTest, AnEndedAnnotationLoaderReadsTheWindowsShowingAnnotationsAgain) {
  std::vector<std::string> Names{Recording("a.edf")};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  TQVEDFPanelXMLLayoutContainerGUI& C = *Window->Container();
  Window->Action("MenuItem_AddNewTimeWindow")->trigger();
  ASSERT_EQ(C.GetTimeWindowCount(), 2);
  ShowSignals(0, 0);
  ASSERT_NE(C.AddSignal(0, "0:(+2)", -1, 0), nullptr);
  ASSERT_GT(C.GetCalibrationLinks(0)->GetItem(2)->GetAnnotationSourceCount(), 0);
  ShowSignals(1, 0);
  auto* File = dynamic_cast<TCustomEDFPlusFile*>(Window->FilesList()->Files(0));
  ASSERT_NE(File, nullptr);

  // Every read of a window's first row and every notice of the shown annotations, in order.
  std::vector<std::string> Events;
  std::function<void(int)> OnRead;
  struct TReads : TObject {
    std::function<void(int)>* Handler = nullptr;
    int W = 0;
    void Start(TObject*) { (*Handler)(W); }
  } Reads[2];
  TEDFSourceDataToScreenSignalLink* First[2] = {C.GetCalibrationLinks(0)->GetSource(0, 0),
                                                C.GetCalibrationLinks(1)->GetSource(0, 0)};
  for (int W = 0; W < 2; ++W) {
    Reads[W].Handler = &OnRead;
    Reads[W].W = W;
    First[W]->OnLoadStart.Add(&Reads[W], &TReads::Start);
  }
  OnRead = [&](int W) { Events.push_back("read " + std::to_string(W)); };
  const auto Shown = C.OnDisplayedAnnotationsChange;
  C.OnDisplayedAnnotationsChange = [&](QObject* Sender) {
    Events.push_back("shown");
    if (Shown) Shown(Sender);
  };
  const auto Loaded = [&] { Window->FilesList()->OnAnnotationsLoaded(File); };

  // Idle panels: the notice, then the window with the annotation row read again, all its rows.
  Loaded();
  EXPECT_EQ(Events, (std::vector<std::string>{"shown", "read 0"}));
  EXPECT_FALSE(C.GetCalibrationLinks(0)->NeedsReload());

  // A loader that ends while a page is being read: the read stops and the refresh follows it.
  Events.clear();
  bool Once = true;
  OnRead = [&](int W) {
    Events.push_back("read " + std::to_string(W));
    if (std::exchange(Once, false)) Loaded();
  };
  C.RefreshTimeWindowData(1, true);
  EXPECT_EQ(Events, std::vector<std::string>{"read 1"});
  for (int I = 0; I < 10; ++I) QApplication::processEvents();
  ASSERT_GE(Events.size(), 3u);
  EXPECT_EQ(Events[Events.size() - 2], "shown");
  EXPECT_EQ(Events.back(), "read 0");
  EXPECT_FALSE(C.GetCalibrationLinks(0)->NeedsReload());
  EXPECT_FALSE(C.GetCalibrationLinks(1)->NeedsReload());

  C.OnDisplayedAnnotationsChange = Shown;
  for (int W = 0; W < 2; ++W) First[W]->OnLoadStart.Remove(&Reads[W], &TReads::Start);
}

TEST_F(FrmQuorvelMainTest, GroupOfFilesAsksBeforeCheckingMoreThan25) {
  Tree.Folder("group/sub");
  for (int I = 0; I < 26; ++I)
    Recording("group/" + std::string(I % 2 ? "sub/" : "") + "n" + std::to_string(I) + ".edf");
  std::string Mask;
  OnDialog = [&](QDialog& D) {
    auto& Open = dynamic_cast<TFrmOpenFiles&>(D);
    Open.CBFilename->setEditText(QString::fromStdString(Mask));
    EXPECT_TRUE(Open.CBSearchSubDirs->isVisibleTo(&Open));
    Open.BtnOkClick();
    return Open.result();
  };
  Mask = "\"" + Tree / "group/*.edf" + "\"";
  Prompts.Answers = {mrNo};
  Window->Action("MenuItem_GroupofFiles")->trigger();
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Found 26 files");
  EXPECT_TRUE(OpenNames().empty());
  Mask = Tree / "group/n1*.edf";  // n1 and n10..n19
  Window->Action("MenuItem_GroupofFiles")->trigger();
  EXPECT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(OpenNames().size(), 11u);
  EXPECT_EQ(TFrmOpenFiles::SplitNames("\"/a b.edf\" \"/c.edf\""), (std::vector<std::string>{"/a b.edf", "/c.edf"}));
  EXPECT_EQ(TFrmOpenFiles::SplitNames("/a b.edf"), std::vector<std::string>{"/a b.edf"});
}

// The dialog is on the screen at its laid-out size when its browse dialog opens, and stays so
// once that is cancelled.
TEST_F(FrmQuorvelMainTest, GroupOfFilesIsShownAtItsSizeAroundItsBrowseDialog) {
  bool Browsed = false;
  bool MappedWhenBrowsed = false;
  QSize SizeWhenBrowsed;
  OnDialog = [&](QDialog& D) {
    auto& Open = dynamic_cast<TFrmOpenFiles&>(D);
    Open.ChooseFiles = [&](const TFileDialogRequest&, std::vector<std::string>&) {
      Browsed = true;
      MappedWhenBrowsed = Open.windowHandle() != nullptr && Open.windowHandle()->isVisible();
      SizeWhenBrowsed = Open.size();
      return false;
    };
    Open.show();
    for (int I = 0; I < 10 && !Browsed; ++I) QApplication::processEvents();
    EXPECT_TRUE(Browsed);
    EXPECT_TRUE(MappedWhenBrowsed);
    const QSize LaidOut = Open.sizeHint().expandedTo(Open.minimumSizeHint());
    EXPECT_GE(SizeWhenBrowsed.width(), LaidOut.width());
    EXPECT_GE(SizeWhenBrowsed.height(), LaidOut.height());
    EXPECT_TRUE(Open.isVisible());
    EXPECT_EQ(Open.size(), SizeWhenBrowsed);
    Open.reject();
    return Open.result();
  };
  Window->Action("MenuItem_GroupofFiles")->trigger();
  EXPECT_TRUE(Browsed);
  EXPECT_TRUE(OpenNames().empty());
}

TEST_F(FrmQuorvelMainTest, MenusFollowTheScreenAndCloseAllIsOneStep) {
  const std::string A = Recording("night1.edf");
  const std::string B = Recording("night2.edf", "P1 M 01-JAN-1970 Test", 22);
  std::vector<std::string> Names{A, B};
  ASSERT_TRUE(Window->OpenFiles(Names));
  // The title bar shows the open files, as the application title does. Qt's application name
  // for display stays free of them: the platform appends it to every window's title, and a
  // dialog's own title would then be cut in the middle ("Display opti...night.edf").
  EXPECT_EQ(Window->windowTitle(), "Quorvel - night*.edf");
  EXPECT_EQ(Window->ApplicationTitle(), "Quorvel - night*.edf");
  EXPECT_FALSE(QGuiApplication::applicationDisplayName().contains("night"));
  EXPECT_TRUE(Enabled("MenuItem_CloseAll"));
  EXPECT_FALSE(Enabled("MenuItem_ActiveSignalRemove"));
  ShowSignals(0, 0);
  EXPECT_TRUE(Enabled("MenuItem_ActiveSignalRemove"));
  EXPECT_TRUE(Enabled("MenuItem_ActiveSignalActivationUp"));
  EXPECT_FALSE(Enabled("MenuItem_ActiveSignalMoveDown"));  // the new row is the last one and active
  EXPECT_TRUE(Window->ActiveWindowShowsSignals());
  EXPECT_EQ(Window->DefaultLayoutName(), "night");
  // Close all: the screen has changed, so the last layout is saved under the default name, over the layout an
  // earlier close left there.
  testsupport::WriteWholeFile(PathJoin(GetLayoutDirectory(), "night.XML"), "an older layout");
  TCustomUndoRedoList& History = Window->Container()->UndoRedoList();
  const int32_t Steps = History.UndoCount();
  Window->Action("MenuItem_CloseAll")->trigger();
  EXPECT_TRUE(OpenNames().empty());
  EXPECT_NE(testsupport::ReadWholeFile(PathJoin(GetLayoutDirectory(), "night.XML")).find("Quorvel_Layout"),
            std::string::npos);
  EXPECT_EQ(History.UndoCount(), Steps + 1);
  EXPECT_EQ(History.GetItem(History.UndoCount() - 1).Text, "Close all");
  EXPECT_EQ(Window->MRUOpen().Items().front(), PathJoin(GetLayoutDirectory(), "night.XML"));
  EXPECT_FALSE(Enabled("MenuItem_CloseAll"));
  EXPECT_EQ(Window->Container()->GetTimeWindowCount(), 1);
  EXPECT_EQ(Window->windowTitle(), "Quorvel");
  // The navigator no longer spans the closed recordings.
  EXPECT_FALSE(Window->Container()->Navigator()->FirstStartTime());
  EXPECT_FALSE(Window->Container()->Navigator()->LastEndTime());
}

TEST_F(FrmQuorvelMainTest, AnnotationsListOpensOverTheScreenAndClosesFromTheMenu) {
  std::vector<std::string> Names{Recording("night1.edf")};
  ASSERT_TRUE(Window->OpenFiles(Names));
  ASSERT_TRUE(Enabled("MenuItem_ViewAnnotationsList"));
  QAction* Item = Window->Action("MenuItem_ViewAnnotationsList");
  Item->trigger();
  TFrmShowAnnotations* List = Window->AnnotationsListWindow();
  ASSERT_NE(List, nullptr);
  EXPECT_TRUE(List->isVisible());
  EXPECT_TRUE(Item->isChecked());
  for (int I = 0; I < 6000 && List->Lines().LineCount() == 0; ++I) {
    QApplication::processEvents();
    QThread::msleep(1);
  }
  ASSERT_EQ(List->Lines().LineCount(), 1);
  EXPECT_EQ(List->Lines().AnnotationText(0), "Sleep stage W");
  Item->trigger();
  for (int I = 0; I < 5; ++I) QApplication::processEvents();
  EXPECT_EQ(Window->AnnotationsListWindow(), nullptr);
  EXPECT_FALSE(Item->isChecked());
  // A tool window of the main window, not kept above every window (it would cover the
  // buttons of a modal dialog); closed by its own close box, the tick goes too.
  Item->trigger();
  List = Window->AnnotationsListWindow();
  ASSERT_NE(List, nullptr);
  EXPECT_TRUE(Item->isChecked());
  EXPECT_EQ(List->parentWidget(), Window.get());
  EXPECT_FALSE(List->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  List->close();
  for (int I = 0; I < 5; ++I) QApplication::processEvents();
  EXPECT_EQ(Window->AnnotationsListWindow(), nullptr);
  EXPECT_FALSE(Item->isChecked());
}

TEST_F(FrmQuorvelMainTest, PagingByEventsMarkerSizesAndTheMouseMarkers) {
  const std::string A = Recording("night.edf");
  std::vector<std::string> Names{A};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  TQVEDFPanelXMLLayoutContainerGUI& C = *Window->Container();
  ShowSignals(0, 0);
  EXPECT_FALSE(Enabled("MenuItem_GoForward1ActiveEvent"));
  // The annotation row becomes the active row: its events page the window.
  ASSERT_NE(C.AddSignal(0, "0:(+2)", -1, 0), nullptr);
  Window->UpdateMenus();
  ASSERT_TRUE(Enabled("MenuItem_GoForward1ActiveEvent"));
  Window->Action("MenuItem_ViewAnnotationsList")->trigger();
  TQVCustomFilePanel* Page = C.GetFilePanel(0);
  const auto Offset = [&] { return Page->GetStartTime()->SecondsSince(Window->FilesList()->GetStartTime()); };
  const auto Settle = [] {
    for (int I = 0; I < 10; ++I) QApplication::processEvents();
  };
  Window->Action("MenuItem_Duration10s")->trigger();
  ASSERT_NEAR(static_cast<double>(Offset()), 0, 1e-6);
  Window->Action("MenuItem_GoForward1ActiveEvent")->trigger();
  Settle();
  EXPECT_NEAR(static_cast<double>(Offset()), 5, 1e-6);
  EXPECT_NEAR(static_cast<double>(Page->GetEndTime()->SecondsSince(Page->GetStartTime())), 10, 1e-6);
  Window->Action("MenuItem_GoForward1Page")->trigger();
  Window->Action("MenuItem_GoForward1Page")->trigger();
  Window->Action("MenuItem_GoBackward1ActiveEvent")->trigger();
  Settle();
  EXPECT_NEAR(static_cast<double>(Offset()), 5, 1e-6);
  // The annotations window marks the event now inside the active window.
  ASSERT_NE(Window->AnnotationsListWindow(), nullptr);
  for (int I = 0; I < 6000 && Window->AnnotationsListWindow()->Lines().LineCount() == 0; ++I) {
    QApplication::processEvents();
    QThread::msleep(1);
  }
  EXPECT_TRUE(Window->AnnotationsListWindow()->Lines().InActivePeriod(0));

  // Default marker sizes for every row, as one step.
  TCustomUndoRedoList& History = C.UndoRedoList();
  Window->Action("MenuItem_AllSignalsSetDefaultMarkerSizes")->trigger();
  EXPECT_EQ(History.GetItem(History.UndoCount() - 1).Text, "Set signal(s) marker sizes");

  // The mouse markers: the tool button takes the setting (a non-number counts as 3), the menu
  // switches the marker at the pointer and the one following the row, never both.
  auto& Quiet = dynamic_cast<test::TQuietScreen&>(C);
  GetSettings().SetValue(kvTimeWindowMouseMoveDrawOptions, "abc", slUser);
  Window->TBMouseModeClick();
  EXPECT_EQ(C.MouseMoveDrawOptions(), 3);
  EXPECT_EQ(Window->MouseCursorMode(), 1);
  QMenu* Popup = Window->PopupMenuMouseCursor();
  ASSERT_NE(Popup, nullptr);
  QAction* AtPointer = Window->Action("MenuItem_ActiveSignalMarker");
  QAction* FollowsRow = Window->Action("MenuItem_MarkerFollowsPane");
  EXPECT_TRUE(Window->Action("MenuItem_CursorTrack")->isEnabled());
  // The annotation row has no marker size: switching the marker on asks for one.
  C.GetActiveSignalRow()->GetCalibration()->SetMarkerHeight(-1);
  Quiet.Shown.clear();
  AtPointer->trigger();
  EXPECT_EQ(C.MouseMoveDrawOptions(), 3 | 256);
  EXPECT_EQ(Quiet.Shown.size(), 1u);
  FollowsRow->trigger();
  EXPECT_EQ(C.MouseMoveDrawOptions(), 3 | 512);
  emit Popup->aboutToShow();
  EXPECT_FALSE(AtPointer->isChecked());
  EXPECT_TRUE(FollowsRow->isChecked());
  FollowsRow->trigger();
  EXPECT_EQ(C.MouseMoveDrawOptions(), 3);
  // Switching the marker off asks nothing.
  AtPointer->trigger();
  Quiet.Shown.clear();
  AtPointer->trigger();
  EXPECT_EQ(C.MouseMoveDrawOptions(), 3);
  EXPECT_TRUE(Quiet.Shown.empty());
  Window->Action("MenuItem_SignalSetMarkerSize")->trigger();
  EXPECT_EQ(Quiet.Shown.size(), 1u);
}

TEST_F(FrmQuorvelMainTest, TheScreenHearsWhenTheScreenSaverStartsAndEnds) {
  auto Saver = std::make_shared<TFakeScreenSaver>();
  os::SetScreenSaverMonitor(Saver);
  struct TListener : TObject {
    std::vector<bool> Heard;
    void Changed(TObject*, bool Value) { Heard.push_back(Value); }
  } Listener;
  TMultiCastBooleanValue& State = Window->Container()->ScreenSaverState();
  State.Add(&Listener, &TListener::Changed);
  Saver->Running = true;
  Window->ScreenSaveMessage();
  EXPECT_EQ(Listener.Heard, std::vector<bool>{true});
  EXPECT_TRUE(Window->CheckScreenSaverTimer()->isActive());
  // Still running: the watch goes on.
  Window->CheckScreenSaverTimerTimer();
  EXPECT_EQ(Listener.Heard, std::vector<bool>{true});
  EXPECT_TRUE(Window->CheckScreenSaverTimer()->isActive());
  // Ended: lowered at the next tick, once.
  Saver->Running = false;
  Window->CheckScreenSaverTimerTimer();
  EXPECT_EQ(Listener.Heard, (std::vector<bool>{true, false}));
  EXPECT_FALSE(State.Value);
  EXPECT_FALSE(Window->CheckScreenSaverTimer()->isActive());
  State.RemoveObjectMethods(&Listener);
  os::SetScreenSaverMonitor(nullptr);
}

TEST_F(FrmQuorvelMainTest, DCAttenuationNoticeUntilTheUserSaysNoMore) {
  const std::string A = Recording("a.edf");
  std::vector<std::string> Names{A};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  ShowSignals(0, 0);
  const TDynLinkArray Links{Window->Container()->GetCalibrationLinks(0)->GetSource(0, 0)};
  std::string Text;
  OnDialog = [&](QDialog& D) {
    auto& Again = dynamic_cast<TFrmShowMessageAgain&>(D);
    Text = Again.LblMessage->text().toStdString();
    Again.CBDontShowAgain->setChecked(true);
    return int(QDialog::Accepted);
  };
  Window->ShowDCAttenuatedNotice(Links, 1);  // another reason: nothing
  EXPECT_TRUE(Dialogs.empty());
  Window->ShowDCAttenuatedNotice(Links, 0);
  ASSERT_EQ(Dialogs.size(), 1u);
  EXPECT_NE(Text.find("The following signals contain DC-attenuated components:"), std::string::npos);
  EXPECT_NE(Text.find(" - EEG Fpz-Cz"), std::string::npos);
  EXPECT_EQ(GetSettings().GetValue(kvDontShowAgainAppliedDCunAttenuator, slAll, ""), "True");
  Window->ShowDCAttenuatedNotice(Links, 0);
  EXPECT_EQ(Dialogs.size(), 1u);
}

TEST_F(FrmQuorvelMainTest, ASessionOpensPagesClosesAndReopensFromTheList) {
  const std::string A = Recording("night.edf");
  FileAnswers = {{A}};
  Window->Action("MenuItem_OpenFiles")->trigger();
  ASSERT_EQ(OpenNames(), std::vector<std::string>{A});
  EXPECT_EQ(Requests.back().Title, "Open File");
  EXPECT_EQ(GetSettings().GetValue(kvLastBrowsePathOpenFile, slAll, ""), Tree.Root() + "/");
  ShowSignals(0, 0);
  TQVCustomFilePanel* Page = Window->Container()->GetFilePanel(0);
  const auto Offset = [&] { return Page->GetStartTime()->SecondsSince(Window->FilesList()->GetStartTime()); };
  const auto Length = [&] { return Page->GetEndTime()->SecondsSince(Page->GetStartTime()); };
  Window->Action("MenuItem_Duration10s")->trigger();
  EXPECT_NEAR(static_cast<double>(Length()), 10, 1e-6);
  // The relative durations, back to 10 s.
  for (const auto& [Item, Seconds] : std::vector<std::pair<const char*, double>>{{"MenuItem_DurationMul2", 20},
                                                                                 {"MenuItem_DurationDiv10", 2},
                                                                                 {"MenuItem_DurationMul10", 20},
                                                                                 {"MenuItem_DurationDiv2", 10}}) {
    Window->Action(Item)->trigger();
    EXPECT_NEAR(static_cast<double>(Length()), Seconds, 1e-6) << Item;
  }
  Window->Action("MenuItem_GoForward1Page")->trigger();
  Window->Action("MenuItem_GoForward1Page")->trigger();
  EXPECT_NEAR(static_cast<double>(Offset()), 20, 1e-6);
  Window->Action("MenuItem_GoBackward1Page")->trigger();
  EXPECT_NEAR(static_cast<double>(Offset()), 10, 1e-6);
  Window->Action("MenuItem_WholeRecording")->trigger();
  EXPECT_NEAR(static_cast<double>(Length()), 60, 1e-6);
  // Close all saves the last layout; reopening it from the list brings the files and rows back.
  Window->Action("MenuItem_CloseAll")->trigger();
  ASSERT_TRUE(OpenNames().empty());
  const std::string Layout = PathJoin(GetLayoutDirectory(), "night.XML");
  ASSERT_EQ(Window->MRUOpen().Items().front(), Layout);
  Window->MRUOpenMRUFileClick(Layout);
  EXPECT_EQ(OpenNames(), std::vector<std::string>{A});
  EXPECT_EQ(Window->Container()->GetCalibrationLinks(0)->GetCount(), 2);
  TQVCustomFilePanel* Reopened = Window->Container()->GetFilePanel(0);
  EXPECT_NEAR(static_cast<double>(Reopened->GetEndTime()->SecondsSince(Reopened->GetStartTime())), 60, 1e-6);
  EXPECT_TRUE(Prompts.Prompts.empty());
}

TEST_F(FrmQuorvelMainTest, CloseMatrix) {
  // No signal on screen: nothing is asked or saved.
  const std::string A = Recording("a.edf");
  const std::string B = Recording("b.edf");
  std::vector<std::string> Names{A, B};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  bool CanClose = true;
  Window->HandleClose(CanClose);
  EXPECT_TRUE(CanClose);
  EXPECT_TRUE(Requests.empty());
  // Signals, an unmodified history: nothing either.
  ShowSignals(0, 0);
  Window->Container()->UndoRedoList().Modified = false;
  Window->HandleClose(CanClose);
  EXPECT_TRUE(CanClose);
  EXPECT_TRUE(Requests.empty());
  // Modified with files a.edf and b.edf (no name to derive): the save dialog; cancelled, then No keeps it open.
  Window->Container()->UndoRedoList().Modified = true;
  Prompts.Answers = {mrNo};
  Window->HandleClose(CanClose);
  EXPECT_FALSE(CanClose);
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_EQ(Requests[0].Title, "Save Screen Layout As");
  EXPECT_EQ(Requests[0].OpenFiles, (std::vector<std::string>{A, B}));
  EXPECT_EQ(Prompts.Prompts.back().Caption, "Close without saving layout");
  // Yes closes without a layout; a chosen name is saved with ".XML".
  Prompts.Answers = {mrYes};
  CanClose = true;
  Window->HandleClose(CanClose);
  EXPECT_TRUE(CanClose);
  FileAnswers = {{Tree / "mine.xml"}};
  Window->HandleClose(CanClose);
  EXPECT_TRUE(CanClose);
  EXPECT_TRUE(fs::exists(Tree / "mine.XML"));
  // A save that fails says why before it asks (a full disk); No keeps the window open, nothing is left.
  Window->Container()->UndoRedoList().Modified = true;
  FileAnswers = {{Tree / "full.xml"}};
  Prompts.Answers = {mrNo};
  SetDiskHook([](const TDiskCall& Call) -> int64_t {
    if (Call.Operation != TDiskOperation::Write) return PerformDiskCall(Call);
    errno = ENOSPC;
    return -1;
  });
  Window->HandleClose(CanClose);
  SetDiskHook({});
  EXPECT_FALSE(CanClose);
  EXPECT_EQ(Prompts.Prompts.back().Text, "The last layout could not be saved: Cannot write file \"" +
                                             Tree / "full.XML" + "\": " + SystemErrorText(ENOSPC) +
                                             "\r\n\r\nDo you really want to close all files without saving the "
                                             "last layout?");
  EXPECT_FALSE(fs::exists(Tree / "full.XML"));
  Window->Container()->UndoRedoList().Modified = false;
}

// The window's placement and the recent files go with the settings at close: a save that fails is said.
TEST_F(FrmQuorvelMainTest, AFailedSettingsSaveAtCloseIsSaid) {
  const std::string UserFile = GetSettings().GetLayerFileName(slUser);
  ASSERT_FALSE(UserFile.empty());
  SetDiskHook([](const TDiskCall& Call) -> int64_t {
    if (Call.Operation != TDiskOperation::Replace) return PerformDiskCall(Call);
    errno = ENOSPC;
    return -1;
  });
  // Placed elsewhere, so that the placement is new.
  Window->move(Window->x() + 17, Window->y() + 11);
  bool CanClose = true;
  Prompts.Answers = {mrOk};
  Window->HandleClose(CanClose);
  SetDiskHook({});
  EXPECT_TRUE(CanClose);
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Text, "The settings could not be saved.\r\n\r\nCannot replace file \"" + UserFile +
                                         "\": " + SystemErrorText(ENOSPC));
  // Saved at the next close.
  Prompts.Prompts.clear();
  Window->HandleClose(CanClose);
  EXPECT_TRUE(Prompts.Prompts.empty());
}

TEST_F(FrmQuorvelMainTest, LayoutsOpenAndAFailedOneRestoresTheScreen) {
  const std::string A = Recording("a.edf");
  std::vector<std::string> Names{A};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  ShowSignals(0, 0);
  FileAnswers = {{Tree / "saved.xml"}};
  Window->Action("MenuItem_SaveCurrentLayout")->trigger();
  ASSERT_TRUE(fs::exists(Tree / "saved.xml"));
  EXPECT_EQ(Window->LastLayoutFile(), Tree / "saved.xml");
  const std::string Screen = Window->Container()->GetLayoutText(false);
  // A broken layout: the screen stays as it was and the error window names the reasons.
  std::ofstream(Tree / "broken.xml") << "<Quorvel_Layout><TimeWindowList><TimeWindow>";
  std::string Caption;
  OnDialog = [&](QDialog& D) {
    Caption = D.windowTitle().toStdString();
    return int(QDialog::Accepted);
  };
  EXPECT_FALSE(Window->OpenLayout(Tree / "broken.xml"));
  EXPECT_EQ(Caption, "Unable to apply layout");
  EXPECT_EQ(Window->Container()->GetLayoutText(false), Screen);
  EXPECT_EQ(Window->LastLayoutFile(), Tree / "saved.xml");
  // The saved layout from the MRU list: the same name as the last layout asks nothing.
  Window->Container()->UndoRedoList().Modified = true;
  Window->MRUOpenMRUFileClick(Tree / "saved.xml");
  EXPECT_TRUE(Prompts.Prompts.empty());
  EXPECT_FALSE(Window->Container()->UndoRedoList().Modified);
  EXPECT_EQ(Window->MRUOpen().Items().front(), Tree / "saved.xml");
}

TEST_F(FrmQuorvelMainTest, RemovingAllWindowsLeavesOneEmptyWindowAndOneStep) {
  const std::string A = Recording("a.edf");
  std::vector<std::string> Names{A};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  ShowSignals(0, 0);
  TCustomUndoRedoList& History = Window->Container()->UndoRedoList();
  const int32_t Steps = History.UndoCount();
  // The rows' filter and calibration dialogs, cancelled: no step.
  Window->Action("MenuItem_AllSignalsSetFilters")->trigger();
  Window->Action("MenuItem_AllSignalsSetCalibration")->trigger();
  EXPECT_EQ(Dialogs, (std::vector<std::string>{"FrmSetSignalFilters", "FrmSetCalibrations"}));
  EXPECT_EQ(History.UndoCount(), Steps);
  Window->Action("MenuItem_RemoveActiveTimeWindow")->trigger();
  EXPECT_EQ(Window->Container()->GetTimeWindowCount(), 1);
  EXPECT_EQ(Window->Container()->GetCalibrationLinks(0)->GetCount(), 0);
  EXPECT_EQ(History.UndoCount(), Steps + 1);
}

// Undo after the windows went brings them back with their rows; redo removes them again.
TEST_F(FrmQuorvelMainTest, RemovingTheWindowsIsUndoneWithTheirRows) {
  std::vector<std::string> Names{Recording("a.edf")};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  struct TCase {
    const char* Name;
    int32_t Windows;
    const char* Command;
  };
  for (const TCase& C : std::vector<TCase>{{"the only window", 1, "MenuItem_RemoveActiveTimeWindow"},
                                           {"all of two windows", 2, "MenuItem_RemoveAllTimeWindows"}}) {
    SCOPED_TRACE(C.Name);
    while (Window->Container()->GetTimeWindowCount() < C.Windows) Window->Container()->NewTimeWindow(true);
    for (int32_t W = 0; W < C.Windows; ++W) ShowSignals(W, 0);
    const std::string Before = Window->Container()->GetLayoutText(true);
    Window->Action(C.Command)->trigger();
    ASSERT_EQ(Window->Container()->GetTimeWindowCount(), 1);
    ASSERT_EQ(RowCount(0), 0);
    Window->BtnUndoClick();
    ASSERT_EQ(Window->Container()->GetTimeWindowCount(), C.Windows);
    for (int32_t W = 0; W < C.Windows; ++W) EXPECT_EQ(RowCount(W), 2);
    EXPECT_EQ(Window->Container()->GetLayoutText(true), Before);
    EXPECT_TRUE(Window->findChild<QWidget*>("BtnRedo")->isEnabled());
    Window->BtnRedoClick();
    EXPECT_EQ(Window->Container()->GetTimeWindowCount(), 1);
    EXPECT_EQ(RowCount(0), 0);
  }
}

TEST_F(FrmQuorvelMainTest, ScreenImagesInEveryFormatAndPrint) {
  Window->show();
  for (const char* Name : {"s.jpg", "s.jpeg", "s.png", "s.gif", "s.bmp"}) {
    SCOPED_TRACE(Name);
    ASSERT_TRUE(Window->SaveScreenImage(Tree / Name));
    QImage Back(QString::fromStdString(Tree / Name));
    ASSERT_FALSE(Back.isNull());
    EXPECT_EQ(Back.size(), Window->FormImage().size());
  }
  // A folder that does not exist, a full disk: said with the file and the reason.
  Prompts.Answers = {mrOk};
  EXPECT_FALSE(Window->SaveScreenImage(Tree / "no/such/folder/s.png"));
  EXPECT_EQ(Prompts.Prompts.back().Caption, "Save image error");
  EXPECT_EQ(Prompts.Prompts.back().Text, "The screen image could not be written to\r\n" +
                                             Tree / "no/such/folder/s.png" + "\r\n\r\nCannot create file \"" +
                                             Tree / "no/such/folder/s.png" + "\": " + SystemErrorText(ENOENT));
  Prompts.Answers = {mrOk};
  SetDiskHook([](const TDiskCall& Call) -> int64_t {
    if (Call.Operation != TDiskOperation::Write) return PerformDiskCall(Call);
    errno = ENOSPC;
    return -1;
  });
  EXPECT_FALSE(Window->SaveScreenImage(Tree / "s.png"));
  SetDiskHook({});
  EXPECT_EQ(Prompts.Prompts.back().Text, "The screen image could not be written to\r\n" + Tree / "s.png" +
                                             "\r\n\r\nCannot write file \"" + Tree / "s.png" +
                                             "\": " + SystemErrorText(ENOSPC));
  QImage Kept(QString::fromStdString(Tree / "s.png"));
  EXPECT_FALSE(Kept.isNull());
  // The open recording, by its name or a link named as an image, is never replaced by a picture.
  fs::create_directories(Tree / "open");
  const std::string Night = Recording("open/night.edf");
  ASSERT_EQ(Window->FilesList()->Add(Night, false, true, false), 0);
  fs::create_symlink(Night, Tree / "open/night.png");
  const auto Before = testsupport::FolderListing(Tree / "open");
  for (const std::string& Target : {Night, Tree / "open/night.png"}) {
    SCOPED_TRACE(Target);
    Prompts.Answers = {mrOk};
    EXPECT_FALSE(Window->SaveScreenImage(Target));
    EXPECT_EQ(Prompts.Prompts.back().Caption, "Save image error");
  }
  EXPECT_EQ(testsupport::FolderListing(Tree / "open"), Before);
  // Printed into a file, as the print dialog's "Print to File" leaves the printer: a PDF, but never over the open
  // recording.
  QPrinter Printer(QPrinter::HighResolution);
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(QString::fromStdString(Tree / "screen.pdf"));
  EXPECT_TRUE(Window->PrintScreen(Printer));
  EXPECT_GT(fs::file_size(Tree / "screen.pdf"), 1000u);
  EXPECT_EQ(testsupport::ReadWholeFile(Tree / "screen.pdf").rfind("%PDF", 0), 0u);
  fs::create_symlink(Night, Tree / "open/night.pdf");
  const auto WithLink = testsupport::FolderListing(Tree / "open");
  Printer.setOutputFileName(QString::fromStdString(Tree / "open/night.pdf"));
  Prompts.Answers = {mrOk};
  EXPECT_FALSE(Window->PrintScreen(Printer));
  EXPECT_EQ(Prompts.Prompts.back().Caption, "Print error");
  EXPECT_EQ(Prompts.Prompts.back().Text, "The screen could not be printed.\r\n\r\nCannot write file \"" +
                                             Tree / "open/night.pdf" + "\": that file is open in Quorvel");
  EXPECT_EQ(testsupport::FolderListing(Tree / "open"), WithLink);
  // Nor over a report template of the template folder or a layout of the layout folder (by its name or through a
  // link), as a picture or printed into a file.
  const std::string Template = PathJoin(GetReportTemplateDirectory(), "Lab.fr3");
  testsupport::WriteWholeFile(Template, "<QVReport/>");
  const std::string Layout = PathJoin(GetLayoutDirectory(), "Mine.Xml");
  testsupport::WriteWholeFile(Layout, "a layout the user saved");
  fs::create_symlink(Layout, Tree / "open/mine.png");
  const std::vector<std::pair<std::string, std::string>> Owns{{Template, "a report template"},
                                                              {Layout, "a screen layout of Quorvel"},
                                                              {Tree / "open/mine.png", "a screen layout of Quorvel"}};
  const auto Templates = testsupport::FolderListing(GetReportTemplateDirectory());
  const auto Layouts = testsupport::FolderListing(GetLayoutDirectory());
  for (const auto& [Target, Reason] : Owns) {
    SCOPED_TRACE(Target);
    Prompts.Answers = {mrOk, mrOk};
    std::string Refusal = "Cannot write file \"";
    Refusal.append(Target).append("\": that file is ").append(Reason);
    EXPECT_FALSE(Window->SaveScreenImage(Target));
    EXPECT_EQ(Prompts.Prompts.back().Text,
              std::string("The screen image could not be written to\r\n").append(Target).append("\r\n\r\n") + Refusal);
    Printer.setOutputFileName(QString::fromStdString(Target));
    EXPECT_FALSE(Window->PrintScreen(Printer));
    EXPECT_EQ(Prompts.Prompts.back().Text, "The screen could not be printed.\r\n\r\n" + Refusal);
  }
  EXPECT_TRUE(testsupport::FolderListing(GetReportTemplateDirectory()) == Templates) << "a template was replaced";
  EXPECT_TRUE(testsupport::FolderListing(GetLayoutDirectory()) == Layouts) << "a layout was replaced";
}

TEST_F(FrmQuorvelMainTest, CommandLine) {
  // The read-only switch alone: the caption, nothing opened, the analyses off.
  std::vector<std::string> P{"-READONLY"};
  EXPECT_FALSE(Window->ProcessCommandLine(P));
  EXPECT_EQ(Window->windowTitle(), "Quorvel (readonly)");
  EXPECT_FALSE(Window->Action("MenuItem_Analysis")->isEnabled());
  // A folder: every recording below it, no report.
  Tree.Folder("data/sub");
  Recording("data/one.edf");
  Recording("data/sub/two.edf");
  std::ofstream(Tree / "data/notes.txt") << "text";
  P = {Tree / "data"};
  EXPECT_TRUE(Window->ProcessCommandLine(P));
  EXPECT_EQ(OpenNames().size(), 2u);
  EXPECT_TRUE(Dialogs.empty());
  // Read-only stays in the title with files open.
  EXPECT_EQ(Window->windowTitle(), "Quorvel (readonly)");
  // Nothing found: the box.
  Prompts.Answers = {mrOk};
  P = {Tree / "nothing*.edf"};
  EXPECT_FALSE(Window->ProcessCommandLine(P));
  EXPECT_EQ(Prompts.Prompts.back().Caption, "No files found");
  // The video-information value loads after the recordings; a missing name is noted.
  Window->CloseAllFiles();
  std::ofstream(Tree / "data/cam.avi") << "video";
  std::ofstream(Tree / "data/night.ini") << "[Video1]\nFileName=cam.avi\nStart=01-01-2024 22:00:00.000\n";
  P = {"-videoinfo:" + Tree / "data/night.ini", Tree / "data/one.edf"};
  EXPECT_TRUE(Window->ProcessCommandLine(P));
  ASSERT_EQ(Window->Container()->VideoList().GetCount(), 1);
  EXPECT_EQ(Window->Container()->VideoList().Items(0).FileName(), Tree / "data/cam.avi");
  EXPECT_FALSE(Window->LoadVideoInfoFiles(Tree / "data/gone.ini"));
  EXPECT_EQ(Window->Container()->VideoList().Errors().GetText(),
            "File \"" + Tree / "data/gone.ini" + "\" does not exist\r\n");
}

TEST_F(FrmQuorvelMainTest, AcquisitionParameterFiles) {
  const std::string A = Recording("a.edf");
  const std::string B = Tree / "b.edf";
  WriteRecording(B, "P1 M 01-JAN-1970 Test", 23, 120);
  const auto Write = [this](const std::string& Name, const std::vector<std::string>& Lines) {
    std::ofstream Out(Tree / Name, std::ios::binary);
    for (const std::string& Line : Lines) Out << Line << "\r\n";
    return Tree / Name;
  };
  // A broken form first: the pair's file B is missing and the patient form finds no fourth line.
  Prompts.Answers = {mrOk, mrOk};
  EXPECT_FALSE(Window->ReadKrelParameterFile(Write("p3.txt", {"This is Krel calling Quorvel.", A, Tree / "gone"})));
  EXPECT_EQ(Prompts.Prompts.back().Text,
            "There was an error while reading the\r\nparameters from the Krel layout file.");
  // Four lines that fit neither form: the names of both.
  EXPECT_FALSE(Window->ReadKrelParameterFile(Write("p4.txt", {"This is Krel calling Quorvel.", "x", "y", "z"})));
  EXPECT_EQ(Prompts.Prompts.back().Caption, "Krel layout file error");
  EXPECT_EQ(Prompts.Prompts.back().Text,
            "Invalid filename: \"x\"\r\nInvalid filename: \"y\"\r\nInvalid filename: \"y\"\r\nInvalid "
            "filename: \"z\"\r\n");
  EXPECT_TRUE(OpenNames().empty());
  // The pair form: A in window 0 for 30 s, B in window 1 over its whole length.
  std::vector<std::string> P{Write("pair.TXT", {"Hello! This is Krel calling Quorvel. Bye", A, B})};
  EXPECT_FALSE(Window->ProcessCommandLine(P));  // a parameter file asks for no signals
  EXPECT_EQ(OpenNames(), (std::vector<std::string>{A, B}));
  TQVEDFPanelXMLLayoutContainerGUI& C = *Window->Container();
  ASSERT_EQ(C.GetTimeWindowCount(), 2);
  EXPECT_EQ(C.GetCalibrationLinks(0)->GetCount(), 3);
  EXPECT_EQ(C.GetCalibrationLinks(1)->GetCount(), 3);
  const auto Length = [&](int32_t W) {
    return static_cast<double>(C.GetFilePanel(W)->GetEndTime()->SecondsSince(C.GetFilePanel(W)->GetStartTime()));
  };
  EXPECT_NEAR(Length(0), 30, 1e-6);
  EXPECT_NEAR(Length(1), 120, 1e-6);
  EXPECT_FALSE(C.UndoRedoList().Modified);
}

TEST_F(FrmQuorvelMainTest, FirstIdleAsksForSignalsOnlyForExistingFiles) {
  const std::string A = Recording("a.edf");
  Window->SetParameters({A});
  EXPECT_TRUE(Window->FirstIdle());
  EXPECT_TRUE(Window->AddSignalsPosted());
  EXPECT_EQ(OpenNames().size(), 1u);
  EXPECT_FALSE(Window->FirstIdle());  // once only
}

TEST_F(FrmQuorvelMainTest, FirstIdleWithALayoutOpensItWithoutAskingForSignals) {
  const std::string A = Recording("a.edf");
  // Straight into the list: AddFiles paints its wait box, and the events that takes would run
  // the first idle moment queued at the window's creation, before this test calls it.
  ASSERT_EQ(Window->FilesList()->Add(A, false, true, false), 0);
  ShowSignals(0, 0);
  TErrorMessage Errors;
  ASSERT_TRUE(Window->Container()->SaveLayout(Tree / "night.XML", Errors));
  Window->Container()->UndoRedoList().Modified = true;
  Window->SetParameters({Tree / "night.XML"});
  EXPECT_TRUE(Window->FirstIdle());
  EXPECT_FALSE(Window->AddSignalsPosted());
  EXPECT_EQ(Window->LastLayoutFile(), Tree / "night.XML");
  EXPECT_FALSE(Window->Container()->UndoRedoList().Modified);
  EXPECT_EQ(Window->Container()->GetCalibrationLinks(0)->GetCount(), 2);
}

// A layout's files are opened by the layout: what opening met reaches the same result window
// from the menu, the recent list and the command line, and the error window when the layout
// is refused.
TEST_F(FrmQuorvelMainTest, NotesOnOpeningTheFilesOfALayoutAreShown) {
  EdfBuilder Short;
  Short.Format(EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0).Records(3);
  Short.AddSignal(EdfSignal("EEG").SamplesPerRecord(100)).AddAnnotationSignal();
  Short.TruncateAt(Short.FileSize() - 10);
  Short.WriteTo(Tree / "short.edf");
  const std::string Note = "- " + Tree / "short.edf" + ": The last data record is cut short (" +
                           std::to_string(Short.RecordSize() - 10) + " of " + std::to_string(Short.RecordSize()) +
                           " bytes): it is left out";
  const std::string Files = "<OpenFileList><File><FileName>" + Tree / "short.edf" + "</FileName></File></OpenFileList>";
  std::ofstream(Tree / "night.xml") << "<Quorvel_Layout>" << Files << "</Quorvel_Layout>";
  std::ofstream(Tree / "refused.xml") << "<Quorvel_Layout>" << Files
                                      << "<TimeWindowList><TimeWindow><SignalList><Signal><Combination>0:(+7)"
                                         "</Combination></Signal></SignalList></TimeWindow></TimeWindowList>"
                                         "</Quorvel_Layout>";
  std::string Details;
  OnDialog = [&](QDialog& D) {
    if (auto* R = dynamic_cast<TFrmAddFilesResult*>(&D)) Details = R->MemoDetails->toPlainText().toStdString();
    if (auto* E = dynamic_cast<TFrmShowErrorMsg*>(&D)) Details = E->ExtendedInfo();
    return int(QDialog::Accepted);
  };
  const std::vector<std::pair<const char*, std::function<void()>>> Paths = {
      {"menu", [&] { EXPECT_TRUE(Window->OpenLayout(Tree / "night.xml")); }},
      {"recent list", [&] { Window->MRUOpenMRUFileClick(Tree / "night.xml"); }},
      {"command line",
       [&] {
         std::vector<std::string> P{Tree / "night.xml"};
         Window->ProcessCommandLine(P);
       }},
  };
  for (const auto& [Name, Open] : Paths) {
    SCOPED_TRACE(Name);
    Window->CloseAllFiles();
    Dialogs.clear();
    Details.clear();
    const testsupport::TLogCapture Log;
    Open();
    EXPECT_EQ(Dialogs, std::vector<std::string>{"FrmAddFilesResult"});
    EXPECT_EQ(Details, "Notes on opening\n" + Note);
    EXPECT_TRUE(Log.Contains("Opening " + Note.substr(2)));
  }
  Window->CloseAllFiles();
  Dialogs.clear();
  EXPECT_FALSE(Window->OpenLayout(Tree / "refused.xml"));
  EXPECT_EQ(Dialogs, std::vector<std::string>{"FrmShowErrorMsg"});
  EXPECT_NE(Details.find("Notes on opening\r\n" + Note), std::string::npos) << Details;
}

// A layout whose recording no longer carries the label it stored for a row says so in one box,
// from the menu and from the command line.
TEST_F(FrmQuorvelMainTest, ALayoutOverARecordingThatChangedSaysWhichRowsReadAnotherLabel) {
  const std::string Night = Recording("night.edf");
  std::ofstream(Tree / "night.xml")
      << "<Quorvel_Layout><OpenFileList><File><FileName>" << Night
      << "</FileName><SignalLabelList><SignalLabel>EEG Fpz-Cz</SignalLabel><SignalLabel>Flow</SignalLabel>"
         "</SignalLabelList></File></OpenFileList><TimeWindowList><TimeWindow><SignalList>"
         "<Signal><ScreenLabel>EEG</ScreenLabel><Combination>0:(+0)</Combination></Signal>"
         "<Signal><ScreenLabel>Flow</ScreenLabel><Combination>0:(+1)</Combination></Signal>"
         "</SignalList></TimeWindow></TimeWindowList></Quorvel_Layout>";
  const std::vector<std::pair<const char*, std::function<void()>>> Paths = {
      {"menu", [&] { EXPECT_TRUE(Window->OpenLayout(Tree / "night.xml")); }},
      {"command line",
       [&] {
         std::vector<std::string> P{Tree / "night.xml"};
         Window->ProcessCommandLine(P);
       }},
  };
  for (const auto& [Name, Open] : Paths) {
    SCOPED_TRACE(Name);
    Window->CloseAllFiles();
    Prompts.Prompts.clear();
    Prompts.Answers = {mrOk};
    Open();
    ASSERT_EQ(Prompts.Prompts.size(), 1u);
    EXPECT_EQ(Prompts.Prompts[0].Caption, "Layout signals");
    EXPECT_EQ(Prompts.Prompts[0].Type, TMsgDlgType::mtWarning);
    EXPECT_EQ(Prompts.Prompts[0].Text,
              "The recordings have changed since the layout was saved. These rows read a signal under another "
              "label than the one the layout stored for it:\r\n\r\nTime window 1, row 2 \"Flow\": reads \"Resp\" "
              "of night.edf where the layout stored \"Flow\", which no signal of the file carries.");
    EXPECT_EQ(Window->Container()->GetCalibrationLinks(0)->GetCount(), 2);
  }
}

// A pipe where a recording or a layout is expected is refused at once, with the reason, on
// every road the user opens files by: opening it the plain way waits for a writer forever.
TEST_F(FrmQuorvelMainTest, APipeWhereAFileIsExpectedIsRefusedAtOnceWithTheReason) {
  const std::string Pipe = Tree / "pipe.edf";
  const std::string PipeLayout = Tree / "pipe.xml";
  ASSERT_EQ(::mkfifo(Pipe.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(PipeLayout.c_str(), 0600), 0);
  std::ofstream(Tree / "names-pipe.xml") << "<Quorvel_Layout><OpenFileList><File><FileName>" << Pipe
                                         << "</FileName></File></OpenFileList></Quorvel_Layout>";
  std::string Details;
  OnDialog = [&](QDialog& D) {
    if (auto* R = dynamic_cast<TFrmAddFilesResult*>(&D)) Details = R->MemoDetails->toPlainText().toStdString();
    if (auto* E = dynamic_cast<TFrmShowErrorMsg*>(&D)) Details = E->ExtendedInfo();
    return int(QDialog::Accepted);
  };
  struct TCase {
    const char* Name;
    std::function<void()> Open;
    const char* Dialog;
    std::string Reason;
  };
  const std::vector<TCase> Cases = {
      {"File > Open",
       [&] {
         std::vector<std::string> Names{Pipe};
         EXPECT_FALSE(Window->AddFiles(Names, true));
       },
       "FrmAddFilesResult", Pipe + ": Cannot open file \"" + Pipe + "\": not a regular file"},
      {"a layout file", [&] { EXPECT_FALSE(Window->OpenLayout(PipeLayout)); }, "FrmShowErrorMsg",
       "Cannot open file " + PipeLayout + ": not a regular file"},
      {"a layout naming a pipe", [&] { EXPECT_FALSE(Window->OpenLayout(Tree / "names-pipe.xml")); }, "FrmShowErrorMsg",
       Pipe + ": Cannot open file \"" + Pipe + "\": not a regular file"},
  };
  ::alarm(10);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Dialogs.clear();
    Details.clear();
    C.Open();
    EXPECT_EQ(Dialogs, std::vector<std::string>{C.Dialog});
    EXPECT_NE(Details.find(C.Reason), std::string::npos) << Details;
  }
  ::alarm(0);
  EXPECT_EQ(Window->FilesList()->Count(), 0);
}

// A layout restore that takes longer than a second shows its progress, and Cancel stops it.
TEST_F(FrmQuorvelMainTest, ALongLayoutRestoreShowsItsProgressAndCanBeCancelled) {
  double Now = 100;
  {
    TLayoutRestoreProgress Progress(*Window->Container(), Tree / "night.xml", Window.get(), [&] { return Now; });
    const auto& Hook = Window->Container()->OnRestoreProgress;
    ASSERT_TRUE(Hook);
    Now = 100.9;
    EXPECT_TRUE(Hook(1, 10));
    EXPECT_EQ(Progress.Window(), nullptr);
    Now = 101.1;
    EXPECT_TRUE(Hook(2, 10));
    ASSERT_NE(Progress.Window(), nullptr);
    EXPECT_TRUE(Progress.Window()->isVisible());
    EXPECT_EQ(Progress.Window()->Position(), 20);
    EXPECT_EQ(Progress.Window()->Description(), Tree / "night.xml");
    Progress.Window()->BtnCancel->click();
    Now = 101.2;
    EXPECT_FALSE(Hook(3, 10));
  }
  EXPECT_FALSE(Window->Container()->OnRestoreProgress);
}

// An annotation filter that does not compile refuses the layout, and the error names the layout
// file (it was reported as an error reading the recording when the page was drawn).
TEST_F(FrmQuorvelMainTest, ALayoutWithAFilterThatDoesNotCompileIsNamed) {
  const std::string A = Recording("a.edf");
  std::ofstream(Tree / "filter.xml") << "<Quorvel_Layout><OpenFileList><File><FileName>" << A
                                     << "</FileName></File></OpenFileList><TimeWindowList><TimeWindow><SignalList>"
                                        "<Signal><Combination>0:(+2)</Combination><Filter>[z-a]</Filter></Signal>"
                                        "</SignalList></TimeWindow></TimeWindowList></Quorvel_Layout>";
  std::vector<std::string> Details;
  OnDialog = [&](QDialog& D) {
    if (auto* Box = dynamic_cast<TFrmShowErrorMsg*>(&D)) Details.push_back(Box->ExtendedInfo());
    return int(QDialog::Accepted);
  };
  for (const bool CommandLine : {true, false}) {
    SCOPED_TRACE(CommandLine ? "command line" : "menu");
    Details.clear();
    if (CommandLine) {
      Window->SetParameters({Tree / "filter.xml"});
      EXPECT_TRUE(Window->FirstIdle());
    } else {
      EXPECT_FALSE(Window->OpenLayout(Tree / "filter.xml"));
    }
    ASSERT_EQ(Details.size(), 1U);
    EXPECT_EQ(Details[0].rfind("Layout file: " + (Tree / "filter.xml") + "\r\n", 0), 0U) << Details[0];
    EXPECT_NE(Details[0].find("Invalid annotation filter \"[z-a]\""), std::string::npos) << Details[0];
    QCoreApplication::processEvents();
    EXPECT_TRUE(Prompts.Prompts.empty());
  }
}

// The windows that were painted: a paint of any widget counts for its window.
class TPaintLog final : public QObject {
 public:
  bool Painted(const QWidget* Window) const {
    return std::find(FWindows.begin(), FWindows.end(), Window) != FWindows.end();
  }
  void Clear() { FWindows.clear(); }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) {
      if (auto* Widget = qobject_cast<QWidget*>(Watched)) FWindows.push_back(Widget->window());
    }
    return false;
  }

 private:
  std::vector<const QWidget*> FWindows;
};

// Reading a large recording keeps the event loop from running for seconds: the wait box and the
// main window are painted before the first file is read, also when the main window has only just
// been shown (a recording named on the command line).
TEST_F(FrmQuorvelMainTest, TheWaitBoxAndTheWindowArePaintedBeforeTheFilesAreRead) {
  const std::string A = Recording("a.edf");
  TPaintLog Paints;
  QApplication::instance()->installEventFilter(&Paints);
  int Checks = 0;
  Window->OnFilesChecking = [&] {
    ++Checks;
    const TFrmWait* Wait = nullptr;
    for (QWidget* W : QApplication::topLevelWidgets())
      if (auto* Candidate = qobject_cast<TFrmWait*>(W); Candidate != nullptr && Candidate->isVisible())
        Wait = Candidate;
    ASSERT_NE(Wait, nullptr);
    EXPECT_EQ(Wait->windowTitle(), "Please wait");
    EXPECT_TRUE(Paints.Painted(Wait));
    EXPECT_TRUE(Paints.Painted(Window.get()));
  };
  for (const bool CommandLine : {true, false}) {
    SCOPED_TRACE(CommandLine ? "command line" : "menu");
    // Shown anew with no event processed: nothing of it is drawn yet (the first idle moment of
    // the program, which reads the command line, runs then).
    Window->hide();
    Window->show();
    Paints.Clear();
    if (CommandLine) {
      Window->SetParameters({A});
      EXPECT_TRUE(Window->FirstIdle());
    } else {
      std::vector<std::string> Names{A};
      Window->AddFiles(Names, false);
    }
  }
  QApplication::instance()->removeEventFilter(&Paints);
  Window->OnFilesChecking = nullptr;
  EXPECT_EQ(Checks, 2);
}

// What a refused layout quotes of its own texts stays a short stretch, however long they are: the
// box keeps its size and its OK button on the screen.
TEST_F(FrmQuorvelMainTest, ARefusedLayoutQuotesAShortStretchOfItsTexts) {
  const std::string A = Recording("a.edf");
  const std::string Nested = "0:" + std::string(100000, '(') + "+0" + std::string(100000, ')');
  const std::string LongFilter = "[z-a]" + std::string(200000, 'x');
  struct TCase {
    std::string Name, Combination, Filter, Quoted;
  };
  const std::vector<TCase> Cases{
      {"a combination nested 100,000 deep", Nested, "", "Unable to add signal \"" + Nested.substr(0, 30) + "...\""},
      {"a filter of 200,000 characters", "0:(+2)", LongFilter,
       "Invalid annotation filter \"" + LongFilter.substr(0, 30) + "...\""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::ofstream(Tree / "long.xml") << "<Quorvel_Layout><OpenFileList><File><FileName>" << A
                                     << "</FileName></File></OpenFileList><TimeWindowList><TimeWindow><SignalList>"
                                        "<Signal><Combination>"
                                     << C.Combination << "</Combination><Filter>" << C.Filter
                                     << "</Filter></Signal></SignalList></TimeWindow></TimeWindowList>"
                                        "</Quorvel_Layout>";
    std::string Details;
    OnDialog = [&](QDialog& D) {
      if (auto* Box = dynamic_cast<TFrmShowErrorMsg*>(&D)) Details = Box->ExtendedInfo();
      return int(QDialog::Accepted);
    };
    EXPECT_FALSE(Window->OpenLayout(Tree / "long.xml"));
    EXPECT_NE(Details.find(C.Quoted), std::string::npos) << Details.substr(0, 2000);
    EXPECT_LT(Details.size(), 1000U) << Details.substr(0, 2000);
  }
}

// A layout refused on the command line says why instead of leaving an empty screen.
TEST_F(FrmQuorvelMainTest, ACommandLineLayoutThatIsRefusedSaysWhy) {
  std::ofstream(Tree / "broken.xml") << "<Quorvel_Layout><TimeWindowList><TimeWindow>";
  std::string Caption;
  OnDialog = [&](QDialog& D) {
    Caption = D.windowTitle().toStdString();
    return int(QDialog::Accepted);
  };
  Window->SetParameters({Tree / "broken.xml"});
  EXPECT_TRUE(Window->FirstIdle());
  EXPECT_EQ(Caption, "Unable to apply layout");
  EXPECT_FALSE(Window->AddSignalsPosted());
}

// ---- Settings, templates and the undo drop-down ----

class TFixedMemory final : public os::IMemoryQuery {
 public:
  explicit TFixedMemory(uint64_t Bytes) : FBytes(Bytes) {}
  std::optional<uint64_t> AvailablePhysicalMemory() override { return FBytes; }

 private:
  uint64_t FBytes;
};

// Entries of the recent lists whose files are gone are dropped at start: from the lists, the
// File menu and the settings.
TEST_F(FrmQuorvelMainTest, RecentEntriesOfFilesThatAreGoneAreDroppedAtStart) {
  const std::string Night = Recording("night.edf");
  const std::string Layout = Tree / "kept.xml";
  std::ofstream(Layout) << "<x/>";
  const std::string Gone = Tree / "gone.edf";
  const std::string GoneLayout = Tree / "gone.xml";
  const std::string GoneTemplate = Tree / "gone template.xml";
  ASSERT_NO_THROW(Restart([&] {
    std::ofstream Ini(Tree / "config/Quorvel/quorvel_user.ini");
    Ini << "[Main]\nFileVersion=2\n"
        << "[MRUOpenFile]\nFilename_Count=4\nFilename_Item0=" << GoneLayout << "\nFilename_Item1=" << Night
        << "\nFilename_Item2=" << Gone << "\nFilename_Item3=" << Layout << "\n"
        << "[MRUOpenTemplate]\nFilename_Count=2\nFilename_Item0=" << GoneTemplate << "\nFilename_Item1=" << Layout
        << "\n"
        << "[MRUApplyTemplate]\nFilename_Count=1\nFilename_Item0=" << GoneTemplate << "\n";
  }));
  EXPECT_EQ(Window->MRUOpen().Items(), (std::vector<std::string>{Night, Layout}));
  EXPECT_EQ(Window->MRUOpenTemplate().Items(), std::vector<std::string>{Layout});
  EXPECT_EQ(Window->MRUApplyTemplate().Count(), 0);
  // The menu of recent files shows the same.
  std::vector<std::string> Shown;
  for (QAction* A : Window->SubMenu("MenuItem_Reopen")->actions())
    if (!A->isSeparator() && !A->text().isEmpty()) Shown.push_back(A->text().toStdString());
  ASSERT_EQ(Shown.size(), 2u);
  EXPECT_NE(Shown[0].find("night.edf"), std::string::npos);
  EXPECT_NE(Shown[1].find("kept.xml"), std::string::npos);
  // And so does the next start.
  std::string Count;
  ASSERT_TRUE(GetSettings().ReadString("MRUOpenFile/Filename_Count", Count, slUser));
  EXPECT_EQ(Count, "2");
  ASSERT_TRUE(GetSettings().ReadString("MRUApplyTemplate/Filename_Count", Count, slUser));
  EXPECT_EQ(Count, "0");
}

TEST_F(FrmQuorvelMainTest, TheSettingsApplyAtStartAndOpeningFilesSharesTheCachesOut) {
  const std::string A = Recording("a.edf");
  const std::string B = Recording("b.edf");
  const std::string C = Recording("c.edf");
  // Every setting is applied, the scoring ones passed over (the base refuses them).
  ASSERT_NO_THROW(Restart([&] {
    std::ofstream Ini(Tree / "config/Quorvel/quorvel_user.ini");
    Ini << "[Main]\nFileVersion=2\n[Annotations]\nFontName=DejaVu "
           "Serif\nFontSize=13\n[SystemInfo]\nHistoryNrOpenFile=2\n"
        << "[MRUOpenFile]\nFilename_Count=3\nFilename_Item0=" << A << "\nFilename_Item1=" << B
        << "\nFilename_Item2=" << C << "\n";
  }));
  const TFont* Font = Window->Container()->AnnotationFont();
  ASSERT_NE(Font, nullptr);
  EXPECT_EQ(Font->Name, "DejaVu Serif");
  EXPECT_EQ(Font->Size(), 13);
  EXPECT_EQ(Window->MRUOpen().MaxHistory(), 2);
  EXPECT_EQ(Window->MRUOpen().Items(), (std::vector<std::string>{A, B}));
  EXPECT_EQ(Window->MRUOpenTemplate().MaxHistory(), 10);

  // With no memory to spare, an opened recording keeps ten data records in its cache.
  os::SetMemoryQuery(std::make_shared<TFixedMemory>(0));
  std::vector<std::string> Names{A};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  TCustomBaseEDFFile* File = Window->FilesList()->Files(0);
  const auto& Info = File->FileInfo();
  EXPECT_EQ(dynamic_cast<TBufferedEDFplusFile&>(*File).Cache().LimitBytes(),
            TenRecordBytes(File->GetFileSize(), Info.HeaderBytes(), Info.NumberOfRecords()));
  os::SetMemoryQuery(nullptr);

  // The annotations window takes the annotation font.
  Window->Action("MenuItem_ViewAnnotationsList")->trigger();
  ASSERT_NE(Window->AnnotationsListWindow(), nullptr);
  EXPECT_EQ(Window->AnnotationsListWindow()->font().family(), "DejaVu Serif");
  EXPECT_EQ(Window->AnnotationsListWindow()->font().pixelSize(), ToQFont(*Font).pixelSize());
}

TEST_F(FrmQuorvelMainTest, ATemplateFromTheMenuGivesTheOpenRecordingItsRowsInOneStep) {
  const std::string Template = MakeTemplate();
  std::vector<std::string> Names{Recording("second/night.edf", "P1 M 01-JAN-1970 Test", 23)};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  ASSERT_EQ(RowCount(0), 0);
  Window->UpdateMenus();
  EXPECT_TRUE(Enabled("MenuItem_ApplyTemplate"));
  TCustomUndoRedoList& History = Window->Container()->UndoRedoList();
  const int32_t Steps = History.UndoCount();
  FileAnswers = {{Template}};
  Window->Action("MenuItem_ApplyPersonal")->trigger();
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_EQ(Requests[0].Title, "Open Template");
  EXPECT_EQ(Requests[0].BaseFolder, GetUserTemplateDirectory());
  EXPECT_TRUE(Prompts.Prompts.empty());
  // The same-named night pairs without a question: its two rows, one step.
  EXPECT_EQ(OpenNames(), Names);
  EXPECT_EQ(RowCount(0), 2);
  ASSERT_EQ(History.UndoCount(), Steps + 1);
  EXPECT_EQ(History.GetItem(Steps).Text, "Apply template");
  EXPECT_EQ(Window->MRUApplyTemplate().Items(), std::vector<std::string>{Template});
  Window->BtnUndoClick();
  EXPECT_EQ(RowCount(0), 0);
  // From the list of applied templates in the menu, its folder abbreviated (the user template
  // folder lies in the user's settings folder here; the inner folder is named).
  QAction* Entry = nullptr;
  for (QAction* A : Window->SubMenu("MenuItem_ApplyTemplate")->actions())
    if (A->text().endsWith("night template.xml")) Entry = A;
  ASSERT_NE(Entry, nullptr);
  EXPECT_TRUE(Entry->text().startsWith("[UserTemplate]/")) << Entry->text().toStdString();
  Entry->trigger();
  EXPECT_EQ(RowCount(0), 2);
  EXPECT_EQ(History.GetItem(History.UndoCount() - 1).Text, "Apply template");
}

TEST_F(FrmQuorvelMainTest, AFailingTemplateShowsItsBoxAndChangesNothing) {
  std::vector<std::string> Names{Recording("a.edf")};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  ShowSignals(0, 0);
  const std::string Bad = PathJoin(GetLabTemplateDirectory(), "bad.xml");
  std::ofstream(Bad) << "not a layout";
  TQVEDFPanelXMLLayoutContainerGUI& C = *Window->Container();
  const std::string Screen = C.GetLayoutText(false);
  const int32_t Steps = C.UndoRedoList().UndoCount();
  struct TCase {
    const char* Item;
    const char* Caption;
  };
  for (const TCase& Case : {TCase{"MenuItem_ApplyLaboratory", "Apply layout error"},
                            TCase{"MenuItem_OpenTemplateLaboratory", "Open template error"}}) {
    SCOPED_TRACE(Case.Item);
    FileAnswers = {{Bad}};
    Prompts.Answers = {mrOk};
    Window->Action(Case.Item)->trigger();
    EXPECT_EQ(Requests.back().BaseFolder, GetLabTemplateDirectory());
    ASSERT_FALSE(Prompts.Prompts.empty());
    EXPECT_EQ(Prompts.Prompts.back().Caption, Case.Caption);
    EXPECT_NE(Prompts.Prompts.back().Text.find("Unable to load layout file"), std::string::npos);
    EXPECT_EQ(C.GetLayoutText(false), Screen);
    EXPECT_EQ(OpenNames(), Names);
    EXPECT_EQ(C.UndoRedoList().UndoCount(), Steps);
  }
  EXPECT_EQ(Window->MRUApplyTemplate().Count(), 0);
  EXPECT_EQ(Window->MRUOpenTemplate().Count(), 0);
}

TEST_F(FrmQuorvelMainTest, OpeningATemplateOpensTheChosenRecordingWithItsRows) {
  const std::string Template = MakeTemplate();
  const std::string Second = Recording("second/night.edf", "P1 M 01-JAN-1970 Test", 23);
  std::vector<std::string> Asked;
  Window->MatchFilesContext.ChooseFirstFile = [&](const std::string& Expected, std::string& Chosen) {
    Asked.push_back(Expected);
    Chosen = Second;
    return MatchFileChosen;
  };
  FileAnswers = {{Template}};
  Window->Action("MenuItem_OpenTemplateBrowse")->trigger();
  EXPECT_TRUE(Requests.back().BaseFolder.empty());
  EXPECT_EQ(Asked, std::vector<std::string>{Tree / "first/night.edf"});
  EXPECT_EQ(OpenNames(), std::vector<std::string>{Second});
  EXPECT_EQ(RowCount(0), 2);
  const TCustomUndoRedoList& History = Window->Container()->UndoRedoList();
  EXPECT_EQ(History.GetItem(History.UndoCount() - 1).Text, "Open template");
  EXPECT_EQ(Window->MRUOpenTemplate().Items().front(), Template);
  EXPECT_EQ(GetSettings().GetValue(kvLastBrowsePathOpenTemplate, slAll, ""), ExtractFilePath(Template));
  EXPECT_TRUE(Prompts.Prompts.empty());
}

TEST_F(FrmQuorvelMainTest, TheCommandLineTemplateIsAppliedToTheFilesItOpens) {
  const std::string Template = MakeTemplate();
  const std::string Second = Recording("second/night.edf", "P1 M 01-JAN-1970 Test", 23);
  std::vector<std::string> P{"-template=" + Template, Tree / "second"};
  EXPECT_TRUE(Window->ProcessCommandLine(P));
  EXPECT_EQ(OpenNames(), std::vector<std::string>{Second});
  EXPECT_EQ(RowCount(0), 2);
  EXPECT_FALSE(Window->Container()->UndoRedoList().Modified);
  // A template that cannot be read: the files open, nothing is shown.
  ASSERT_TRUE(Window->CloseAllFiles());
  P = {"/TEMPLATE:" + Tree / "missing.xml", Second};
  EXPECT_TRUE(Window->ProcessCommandLine(P));
  EXPECT_EQ(OpenNames(), std::vector<std::string>{Second});
  EXPECT_TRUE(Prompts.Prompts.empty());
  EXPECT_TRUE(Dialogs.empty());
}

// The rows a command-line template made are not covered by the add-signal dialog.
TEST_F(FrmQuorvelMainTest, FirstIdleWithATemplateAsksForNoSignals) {
  const std::string Template = MakeTemplate();
  Recording("second/night.edf", "P1 M 01-JAN-1970 Test", 23);
  Window->SetParameters({"-template:" + Template, Tree / "second/night.edf"});
  EXPECT_TRUE(Window->FirstIdle());
  EXPECT_EQ(RowCount(0), 2);
  EXPECT_FALSE(Window->AddSignalsPosted());
}

TEST_F(FrmQuorvelMainTest, TheAcquisitionProgramsDefaultLayoutIsAppliedAsTemplate) {
  const std::string Template = MakeTemplate();
  const std::string Default = PathJoin(GetKrelDirectory(), "Default Krel Layout.xml");
  fs::copy_file(Template, Default);
  const std::string A = Recording("second/night.edf", "P1 M 01-JAN-1970 Test", 23);
  const std::string B = Recording("b.edf", "P1 M 01-JAN-1970 Test", 23);
  const std::string P = Tree / "krel.txt";
  std::ofstream(P) << "This is Krel calling Quorvel.\r\n" << A << "\r\n" << B << "\r\n";
  ASSERT_TRUE(Window->ReadKrelParameterFile(P));
  EXPECT_TRUE(Prompts.Prompts.empty());
  // The template's one window with its two rows of the night that pairs with its file.
  EXPECT_EQ(OpenNames(), (std::vector<std::string>{A, B}));
  ASSERT_EQ(Window->Container()->GetTimeWindowCount(), 1);
  EXPECT_EQ(RowCount(0), 2);
  EXPECT_EQ(Window->MRUApplyTemplate().Items(), std::vector<std::string>{Default});
}

TEST_F(FrmQuorvelMainTest, TheUndoDropDownGoesSeveralStepsAtOnce) {
  std::vector<std::string> Names{Recording("a.edf")};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  TQVEDFPanelXMLLayoutContainerGUI& C = *Window->Container();
  TCustomUndoRedoList& History = C.UndoRedoList();
  const int32_t Base = History.UndoCount();
  for (int32_t I = 1; I <= 5; ++I) {
    C.NewTimeWindow(true);
    ASSERT_EQ(History.UndoCount(), Base + I);
  }
  Window->BtnUndoClick();
  Window->BtnUndoClick();
  ASSERT_EQ(C.GetTimeWindowCount(), 4);
  auto* Button = Window->findChild<QToolButton*>("BtnUndoDropDown");
  ASSERT_TRUE(Button->isEnabled());

  // Each opening is driven through the drop-down's own handlers.
  std::function<void(TFrmPopupUndoRedo&)> Act;
  std::vector<std::string> Lines;
  bool LockedWhileOpen = false;
  int32_t Opened = 0;
  Window->ShowUndoPopup = [&](TFrmPopupUndoRedo& Popup) {
    ++Opened;
    LockedWhileOpen = C.InteractionLocked();
    Popup.FormShow();
    Lines.clear();
    for (int32_t L = 0; L < Popup.Lines().Count(); ++L) Lines.push_back(Popup.Lines().DisplayText(L));
    Act(Popup);
    return Popup.ModalResult();
  };
  // The line whose choice goes to history position Target.
  const auto LineFor = [](TFrmPopupUndoRedo& Popup, int32_t Target) {
    for (int32_t L = 0; L < Popup.Lines().Count(); ++L)
      if (Popup.Lines().ChoiceFor(L) == Target) return L;
    return -1;
  };

  // Three steps back at once: the screen after the first step.
  Act = [&](TFrmPopupUndoRedo& Popup) { Popup.Choose(LineFor(Popup, Base + 1)); };
  Button->click();
  EXPECT_TRUE(LockedWhileOpen);
  EXPECT_FALSE(C.InteractionLocked());
  ASSERT_GE(Lines.size(), 8u);
  EXPECT_EQ(Lines[0], "Abort current action");
  EXPECT_EQ(Lines[2].rfind("Redo \"", 0), 0u);
  EXPECT_EQ(Lines[4], "-- Current layout --");
  EXPECT_EQ(Lines[5].rfind("Undo \"", 0), 0u);
  EXPECT_EQ(C.GetTimeWindowCount(), 2);
  EXPECT_EQ(History.UndoCount(), Base + 1);

  // Four forward: the newest step's redo line.
  Act = [&](TFrmPopupUndoRedo& Popup) { Popup.Choose(LineFor(Popup, Base + 5)); };
  Button->click();
  EXPECT_EQ(C.GetTimeWindowCount(), 6);
  EXPECT_EQ(History.UndoCount(), Base + 5);

  // Esc, and the abort line while nothing runs: nothing changes.
  for (const auto& Cancel : std::vector<std::function<void(TFrmPopupUndoRedo&)>>{
           [](TFrmPopupUndoRedo& Popup) {
             QKeyEvent Esc(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(Popup.LBUndoRedoItems, &Esc);
           },
           [](TFrmPopupUndoRedo& Popup) { Popup.Choose(0); }}) {
    Act = Cancel;
    Button->click();
    EXPECT_EQ(C.GetTimeWindowCount(), 6);
    EXPECT_FALSE(C.InteractionLocked());
  }

  // Panels locked by another window: the drop-down does not open.
  Opened = 0;
  C.SetInteractionLocked(true);
  Window->BtnUndoDropDownClick();
  EXPECT_EQ(Opened, 0);
  C.SetInteractionLocked(false);
  // An exception while it is open unlocks the panels too.
  Act = [](TFrmPopupUndoRedo&) { throw EQuorvel("lost"); };
  EXPECT_THROW(Window->BtnUndoDropDownClick(), EQuorvel);
  EXPECT_FALSE(C.InteractionLocked());
}

// ---- Help, shortcuts during a drag, cursor tracking, demo layouts ----

// The help control as the tests see it: the commands it was sent.
class TRecordingHelp final : public IHtmlHelpControl {
 public:
  struct TSent {
    THtmlHelpCommand Command;
    std::string File;
  };
  std::vector<TSent> Sent;
  void HtmlHelp(THtmlHelpCommand Command, const std::string& File, const std::string&, uint32_t) override {
    Sent.push_back({Command, File});
  }
};

// The window shown and active, so that its shortcuts and the pages' mouse feedback work.
void ShowActive(QWidget& Window) {
  Window.show();
  Window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
}

// Until no page of the screen is being drawn.
void WaitIdle(TQVEDFPanelXMLLayoutContainerGUI& C) {
  for (int I = 0; I < 2000 && (C.IsBusy() || C.PendingCommandCount() > 0); ++I) {
    QApplication::processEvents();
    QThread::msleep(1);
  }
  QApplication::processEvents();
}

TEST_F(FrmQuorvelMainTest, F1OpensTheGuideBesideTheProgramAndContactItsPage) {
  TRecordingHelp Help;
  SetHtmlHelpControl(&Help);
  ShowActive(*Window);
  QTest::keyClick(Window.get(), Qt::Key_F1);
  Window->Action("MenuItem_ContactInformation")->trigger();
  SetHtmlHelpControl(nullptr);
  // The help file is the program's name with ".chm"; the help control shows the help folder's pages.
  const std::string Chm = PathJoin(GetExeFolder(), fs::path(os::ExecutablePath()).stem().string() + ".chm");
  ASSERT_EQ(Help.Sent.size(), 2u);
  EXPECT_EQ(Help.Sent[0].Command, THtmlHelpCommand::HH_DISPLAY_TOC);
  EXPECT_EQ(Help.Sent[0].File, Chm);
  EXPECT_EQ(Help.Sent[1].Command, THtmlHelpCommand::HH_DISPLAY_TOPIC);
  EXPECT_EQ(Help.Sent[1].File, Chm + "::/contact.html");
  // Both pages are shipped there by the build.
  for (const auto& [Sent, Page] :
       {std::pair{Help.Sent[0], "help/index.html"}, std::pair{Help.Sent[1], "help/contact.html"}}) {
    const QUrl Url = THelpFolderControl().PageOf(Sent.Command, Sent.File, "", 0);
    EXPECT_EQ(Url.toLocalFile().toStdString(), PathJoin(GetExeFolder(), Page));
    EXPECT_TRUE(fs::is_regular_file(Url.toLocalFile().toStdString()));
  }
}

TEST_F(FrmQuorvelMainTest, MenuShortcutsDoNothingDuringADrag) {
  std::vector<std::string> Names{Recording("night.edf")};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  ShowSignals(0, 0);
  ShowActive(*Window);
  TQVEDFPanelXMLLayoutContainerGUI& C = *Window->Container();
  WaitIdle(C);
  TQVCustomFilePanel* Page = C.GetFilePanel(0);
  const int32_t X = Page->width() / 2;
  Page->MouseDown(TMouseButton::mbLeft, ssLeft, X, 20);
  Page->MouseMove(ssLeft, X + 40, 20);
  ASSERT_TRUE(C.IsDragging());
  const std::string Screen = C.GetLayoutText(true);
  const int32_t Steps = C.UndoRedoList().UndoCount();
  // Add time window, Close all and Whole recording, pressed mid-drag.
  QTest::keyClick(Window.get(), Qt::Key_T, Qt::ControlModifier);
  QTest::keyClick(Window.get(), Qt::Key_W, Qt::ControlModifier);
  QTest::keyClick(Window.get(), Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(C.GetLayoutText(true), Screen);
  EXPECT_EQ(C.UndoRedoList().UndoCount(), Steps);
  EXPECT_EQ(OpenNames(), Names);
  EXPECT_TRUE(Prompts.Prompts.empty());
  Page->MouseUp(TMouseButton::mbLeft, 0, X + 40, 20);
  ASSERT_FALSE(C.IsDragging());
  // Once the drag has ended the same shortcut acts.
  QTest::keyClick(Window.get(), Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(C.GetTimeWindowCount(), 2);
}

TEST_F(FrmQuorvelMainTest, CursorTrackingStandsAtThePointersInstantInEveryWindowThatHoldsIt) {
  std::vector<std::string> Names{Recording("night.edf")};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  TQVEDFPanelXMLLayoutContainerGUI& C = *Window->Container();
  C.SetTimeSynchronisationMode(0);
  ShowSignals(0, 0);
  C.NewTimeWindow(true);
  ShowSignals(1, 0);
  C.NewTimeWindow(true);
  ShowSignals(2, 0);
  const IHPDateTime Start = Window->FilesList()->GetStartTime();
  C.SetTimeWindowPeriod(0, Start, CopyHPDateTimePlusSeconds(Start, 10));
  C.SetTimeWindowPeriod(1, Start, CopyHPDateTimePlusSeconds(Start, 10));
  C.SetTimeWindowPeriod(2, CopyHPDateTimePlusSeconds(Start, 30), CopyHPDateTimePlusSeconds(Start, 40));
  C.SetActiveTimeWindow(0);
  ShowActive(*Window);
  WaitIdle(C);
  Window->Action("MenuItem_CursorTrack")->trigger();
  for (int32_t W = 0; W < 3; ++W) EXPECT_EQ(C.GetFilePanel(W)->MouseCursorMode(), mcmCursorTracking);
  EXPECT_TRUE(Window->Action("MenuItem_CursorTrack")->isChecked());

  constexpr QRgb Line = 0x80D0D0;  // the cursor line's colour
  const auto Pixel = [&C](int32_t W, int32_t X) { return C.GetFilePanel(W)->FrontImage().pixel(X, 5) & 0xFFFFFF; };
  const QImage Third = C.GetFilePanel(2)->FrontImage().copy();
  // The pointer over the second window, which is not the active one.
  TQVCustomFilePanel* Under = C.GetFilePanel(1);
  const int32_t X = Under->width() / 3;
  Under->MouseMove(0, X, 40);
  const IHPDateTime Instant = Under->PixelToTime(X - 1, true);
  ASSERT_TRUE(Instant);
  const int32_t Column = C.GetFilePanel(0)->TimeToPixel(Instant, true);
  EXPECT_EQ(Column, X - 1);
  EXPECT_EQ(Pixel(1, X - 1), Line);
  EXPECT_EQ(Pixel(0, Column), Line);
  EXPECT_NE(Pixel(0, Column + 3), Line);
  // The third window's page does not hold the instant: it stays as it was.
  EXPECT_EQ(C.GetFilePanel(2)->FrontImage(), Third);
  // The pointer leaves: the first window's line goes too.
  Under->DoExit();
  EXPECT_NE(Pixel(0, Column), Line);
  EXPECT_NE(Pixel(1, X - 1), Line);

  // A drag on the active page selects nothing while the cursor is tracked; after the button
  // switched back to selecting, it does. No modifier key is held (an earlier test's key clicks
  // may leave the application's modifier state behind).
  SetModifierKeysProvider([] { return Qt::KeyboardModifiers(Qt::NoModifier); });
  struct TProviderScope {
    ~TProviderScope() { SetModifierKeysProvider(nullptr); }
  } ProviderScope;
  TQVCustomFilePanel* Active = C.GetFilePanel(0);
  const auto Drag = [&C, Active, X] {
    WaitIdle(C);
    Active->MouseDown(TMouseButton::mbLeft, ssLeft, X, 20);
    Active->MouseMove(ssLeft, X + 40, 20);
    Active->MouseUp(TMouseButton::mbLeft, 0, X + 40, 20);
  };
  Drag();
  EXPECT_EQ(Active->Selections().Count(), 0);
  Window->findChild<QToolButton*>("TBMouseMode")->click();
  EXPECT_EQ(C.GetFilePanel(1)->MouseCursorMode(), mcmSelection);
  EXPECT_FALSE(Window->Action("MenuItem_CursorTrack")->isChecked());
  Drag();
  EXPECT_EQ(Active->Selections().Count(), 1);
  // Another window under the pointer shows nothing of it now.
  Under->MouseMove(0, X, 40);
  EXPECT_NE(Pixel(1, X - 1), Line);
}

TEST_F(FrmQuorvelMainTest, TheShippedDemoLayoutsAreCopiedAtStartAndFitTheDemoNight) {
  // The build puts them below the program's folder; a first start copies each into the layout
  // and the personal template folders.
  EXPECT_EQ(CopyDemoLayoutFiles(GetExeFolder(), GetLayoutDirectory(), GetUserTemplateDirectory()), 6);
  const std::string Night = Tree / "demo-night.edf";
  demodata::MakeDemoRecording(std::make_shared<const demodata::DemoNight>(1800)).WriteTo(Night);
  // The night's annotations are read in the background; their end comes through the Qt pump.
  TQtMessagePump Pump;
  SetMessagePump(&Pump);
  const std::unique_ptr<TQtMessagePump, void (*)(TQtMessagePump*)> PumpScope(
      &Pump, [](TQtMessagePump*) { SetMessagePump(nullptr); });
  std::vector<std::string> Names{Night};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  for (int I = 0; I < 6000 && Window->ReadingAnnotationsWindow() != nullptr; ++I) {
    QApplication::processEvents();
    QThread::msleep(10);
  }
  ASSERT_EQ(Window->ReadingAnnotationsWindow(), nullptr);
  const struct {
    const char* File;
    std::vector<std::vector<std::string>> Windows;
  } Cases[] = {
      {"##01Female57yrs 07-MAR-2009 00h00m00s APSG.xml",
       {{"EEG C3-A2", "EEG C4-A1", "EEG O2-A1", "EOG E1", "EOG E2", "EMG Chin", "ECG II", "EMG Leg L", "EMG Leg R",
         "Resp nasal flow", "Resp thorax", "Resp abdomen", "SpO2", "Events"}}},
      {"##02APSGscoring.xml", {{"Hypnogram"}, {"Respiratory events", "Arousals and legs", "SpO2", "Position"}}},
      {"Calib5demo.xml",
       {{"Resp nasal flow", "Resp thorax", "Resp abdomen", "SpO2", "Pulse", "Position", "Respiratory events"}}},
  };
  TQVEDFPanelXMLLayoutContainerGUI& C = *Window->Container();
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.File);
    EXPECT_TRUE(IsDemoLayoutFile(PathJoin(GetLayoutDirectory(), Case.File), GetLayoutDirectory()));
    ASSERT_TRUE(fs::is_regular_file(PathJoin(GetLayoutDirectory(), Case.File)));
    ASSERT_TRUE(Window->ApplyLayoutTemplate(PathJoin(GetUserTemplateDirectory(), Case.File)));
    EXPECT_TRUE(Prompts.Prompts.empty());
    std::vector<std::vector<std::string>> Shown(static_cast<size_t>(C.GetTimeWindowCount()));
    for (int32_t W = 0; W < C.GetTimeWindowCount(); ++W)
      for (int32_t R = 0; R < RowCount(W); ++R)
        Shown[static_cast<size_t>(W)].push_back(C.GetCalibrationLinks(W)->GetItem(R)->GetCalibration()->Label());
    EXPECT_EQ(Shown, Case.Windows);
  }
  // The hypnogram alone shows the whole night.
  ASSERT_TRUE(Window->ApplyLayoutTemplate(PathJoin(GetUserTemplateDirectory(), "##02APSGscoring.xml")));
  EXPECT_NEAR(static_cast<double>(C.GetFilePanel(0)->GetDuration()), 1800, 1);
}

TEST_F(FrmQuorvelMainTest, TheTestMenuAppearsOnlyWithItsSwitchAndShowsTheWaitMessage) {
  const auto InBar = [this] {
    const QList<QAction*> Items = Window->MainMenu()->actions();
    return Items.contains(Window->Action("MenuItem_Test"));
  };
  if (!TFrmQuorvelMain::TestMenuWanted()) {
    EXPECT_FALSE(InBar());
    EXPECT_FALSE(Window->Action("MenuItem_Test")->isEnabled());
    EXPECT_FALSE(Window->Action("MenuItem_Test")->isVisible());
    EXPECT_FALSE(Window->AddTestMenuItems());
  }
  Restart([this] { Env.Set("QUORVEL_TEST_MENU", "1"); });
  EXPECT_TRUE(InBar());
  EXPECT_TRUE(Window->AddTestMenuItems());
  EXPECT_TRUE(Window->Action("MenuItem_TestFrmExporttoASCII1")->isEnabled());
  std::string Caption, Text;
  bool Modal = false, CloseButton = true;
  OnDialog = [&](QDialog& D) {
    Caption = D.windowTitle().toStdString();
    Text = D.findChild<QLabel*>("Message")->text().toStdString();
    Modal = D.windowModality() == Qt::ApplicationModal;
    CloseButton = (D.windowFlags() & Qt::WindowCloseButtonHint) != 0;
    return int(QDialog::Accepted);
  };
  Window->Action("MenuItem_TestWaitmessage")->trigger();
  EXPECT_EQ(Dialogs, std::vector<std::string>{"DlgTestWaitmessage"});
  EXPECT_EQ(Caption, "ASCII Export");
  EXPECT_EQ(Text, "\nExporting signal to ASCII\n\nOne moment please...");
  EXPECT_TRUE(Modal);
  EXPECT_FALSE(CloseButton);
}

// The screen's keys as a user gives them: to the focused widget of the shown window, with the
// window's shortcuts in between. After opening the screen holds the focus, the tool bar never
// takes it (so closing a menu or a dialog gives it back), and no menu shortcut takes a key of
// the screen: F3 and F4 set the duration, Ctrl+Down moves the row.
TEST_F(FrmQuorvelMainTest, TheScreenTakesItsKeysThroughTheWindow) {
  Window->show();
  Window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
  std::vector<std::string> Names{Recording("night.edf")};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  ShowSignals(0, 0);
  // The wait window of opening took the activation; the window manager gives it back.
  Window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
  TQVEDFPanelXMLLayoutContainerGUI& C = *Window->Container();
  for (QAbstractButton* B : Window->findChild<QWidget*>("PnlTopBar")->findChildren<QAbstractButton*>())
    EXPECT_EQ(B->focusPolicy(), Qt::NoFocus) << B->objectName().toStdString();
  QWidget* Focus = QApplication::focusWidget();
  ASSERT_TRUE(Focus == &C || C.isAncestorOf(Focus)) << (Focus ? Focus->objectName().toStdString() : "none");
  C.SetTimeWindowDuration(0, 10);
  const IHPDateTime FileStart = Window->FilesList()->GetStartTime();
  const auto Label = [&](int32_t R) { return C.GetCalibrationLinks(0)->GetItem(R)->GetCalibration()->Label(); };
  struct TKey {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    double Duration, Start;
    int32_t ActiveRow;
    const char* FirstRow;
  };
  const TKey Keys[] = {
      {Qt::Key_F4, Qt::NoModifier, 20, 0, 1, "EEG Fpz-Cz"},     {Qt::Key_F3, Qt::ShiftModifier, 2, 0, 1, "EEG Fpz-Cz"},
      {Qt::Key_F4, Qt::ShiftModifier, 20, 0, 1, "EEG Fpz-Cz"},  {Qt::Key_F3, Qt::NoModifier, 10, 0, 1, "EEG Fpz-Cz"},
      {Qt::Key_Right, Qt::NoModifier, 10, 10, 1, "EEG Fpz-Cz"}, {Qt::Key_Left, Qt::NoModifier, 10, 0, 1, "EEG Fpz-Cz"},
      {Qt::Key_Up, Qt::NoModifier, 10, 0, 0, "EEG Fpz-Cz"},     {Qt::Key_Down, Qt::ControlModifier, 10, 0, 1, "Resp"},
  };
  for (const TKey& K : Keys) {
    SCOPED_TRACE(QKeySequence(static_cast<int>(K.Key) | static_cast<int>(K.Modifiers)).toString().toStdString());
    QTest::keyClick(QApplication::focusWidget(), K.Key, K.Modifiers);
    QApplication::processEvents();
    TQVCustomFilePanel* Page = C.GetFilePanel(0);
    EXPECT_NEAR(static_cast<double>(Page->GetDuration()), K.Duration, 1e-6);
    EXPECT_NEAR(static_cast<double>(Page->PageStart()->SecondsSince(FileStart)), K.Start, 1e-6);
    EXPECT_EQ(C.GetCalibrationPanel(0)->GetActiveSignalIndex(), K.ActiveRow);
    EXPECT_EQ(Label(0), K.FirstRow);
  }
  // The menus show the screen's keys beside the commands they do.
  for (const auto& [Name, Key] :
       std::vector<std::pair<const char*, const char*>>{{"MenuItem_GoForward1Page", "Right"},
                                                        {"MenuItem_DurationMul2", "F4"},
                                                        {"MenuItem_DurationDiv10", "Shift+F3"},
                                                        {"MenuItem_ActiveSignalActivationDown", "Down"}}) {
    EXPECT_TRUE(Window->Action(Name)->text().endsWith(QString("\t") + Key)) << Name;
    EXPECT_TRUE(Window->Action(Name)->shortcut().isEmpty()) << Name;
  }
}

// A recording named on the command line that is refused gets the result window of File >
// Open, with what the reader found wrong; the window fits its title and Return presses OK.
TEST_F(FrmQuorvelMainTest, ACommandLineRefusalIsReportedWithItsReason) {
  const std::string A = Recording("a.edf");
  std::ofstream(Tree / "short.edf") << "not a recording";
  // A recording whose start date (bytes 168 to 175) is no date.
  const std::string Field = Recording("field.edf");
  {
    std::fstream F(Field, std::ios::in | std::ios::out | std::ios::binary);
    F.seekp(168);
    F << "xx.yy.zz";
  }
  std::string Result, Details;
  bool FitsTitle = false, ReturnIsOk = false;
  OnDialog = [&](QDialog& D) {
    auto& R = dynamic_cast<TFrmAddFilesResult&>(D);
    Result = R.LblResult->text().toStdString();
    R.BtnMoreInfoClick();
    Details = R.MemoDetails->toPlainText().toStdString();
    R.BtnMoreInfoClick();
    R.show();
    R.BtnMoreInfo->setFocus();
    QApplication::processEvents();
    FitsTitle = R.width() >= R.fontMetrics().horizontalAdvance(R.windowTitle()) + 100;
    QTest::keyClick(&R, Qt::Key_Return);
    ReturnIsOk = R.result() == QDialog::Accepted && !R.DetailsShown();
    return R.result();
  };
  std::vector<std::string> P{A, Tree / "short.edf", Field};
  EXPECT_TRUE(Window->ProcessCommandLine(P));
  EXPECT_EQ(Dialogs, std::vector<std::string>{"FrmAddFilesResult"});
  EXPECT_EQ(Result, "1 of 3 files are succesfully opened");
  EXPECT_EQ(Details, "Files that are not valid EDF/EDF+ files\n- " + Tree / "short.edf" +
                         ": the file is shorter than the 256 bytes of a header\n- " + Field +
                         ": the header field \"start date\" holds \"xx.yy.zz\", not a date (dd.mm.yy)");
  EXPECT_TRUE(FitsTitle);
  EXPECT_TRUE(ReturnIsOk);
  EXPECT_EQ(OpenNames(), std::vector<std::string>{A});
}

TEST_F(FrmQuorvelMainTest, CheckEDFFilesShowsTheCheckerOnTheOpenFilesAlsoReadOnly) {
  std::vector<std::string> P{"-READONLY"};
  EXPECT_FALSE(Window->ProcessCommandLine(P));
  EXPECT_TRUE(Enabled("MenuItem_CheckEDF"));
  std::vector<std::string> Names{Recording("one.edf"), Recording("two.edf")};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  std::vector<std::string> Listed;
  OnDialog = [&Listed](QDialog& D) {
    auto& Checker = dynamic_cast<TFrmCheckEDF&>(D);
    for (QAction* Item : Checker.MenuItem_File->actions()) Listed.push_back(Item->text().toStdString());
    return int(QDialog::Rejected);
  };
  Window->Action("MenuItem_CheckEDF")->trigger();
  EXPECT_EQ(Dialogs, std::vector<std::string>{"FrmCheckEDF"});
  const auto Lists = [&Listed](const std::string& Name) {
    return std::any_of(Listed.begin(), Listed.end(),
                       [&Name](const std::string& Text) { return Text.find(Name) != std::string::npos; });
  };
  EXPECT_TRUE(Lists("one.edf"));
  EXPECT_TRUE(Lists("two.edf"));
}

TEST_F(FrmQuorvelMainTest, TheScreenServicesOpenFromTheMenu) {
  std::vector<std::string> Names{Recording("night.edf")};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  ShowSignals(0, 0);
  for (const char* Name :
       {"MenuItem_ActiveTimeWindowSignalstoASCII", "MenuItem_ScreenInformation", "MenuItem_Frequencyanalysis"}) {
    SCOPED_TRACE(Name);
    EXPECT_TRUE(Enabled(Name));
  }
  // The text export's dialog is the screen's; cancelling it is no failure.
  auto* Screen = dynamic_cast<test::TQuietScreen*>(Window->Container());
  ASSERT_NE(Screen, nullptr);
  Screen->Shown.clear();
  Window->Action("MenuItem_ActiveTimeWindowSignalstoASCII")->trigger();
  EXPECT_EQ(Screen->Shown, std::vector<std::string>{"frmExportSignalstoASCIIInfo"});
  EXPECT_TRUE(Prompts.Prompts.empty());
  Window->Action("MenuItem_ScreenInformation")->trigger();
  EXPECT_EQ(Dialogs, std::vector<std::string>{"FrmShowSignalDetails"});
  // The frequency analysis of the active row: ticked while its window shows the row. The
  // window is a tool window of the main window, whole on the screen.
  QAction* Frequency = Window->Action("MenuItem_Frequencyanalysis");
  EXPECT_FALSE(Frequency->isChecked());
  Frequency->trigger();
  TFrmShowFrequencyAnalysis* Spectra = Window->Container()->FrequencyAnalysis();
  ASSERT_NE(Spectra, nullptr);
  EXPECT_TRUE(Spectra->isVisible());
  EXPECT_TRUE(Frequency->isChecked());
  EXPECT_EQ(Spectra->parentWidget(), Window.get());
  EXPECT_FALSE(Spectra->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  const QRect Available = AvailableScreenOf(*Window);
  const QRect Frame = Spectra->frameGeometry();
  EXPECT_TRUE(Available.contains(Frame)) << Frame.x() << "," << Frame.y() << " " << Frame.width() << "x"
                                         << Frame.height() << " on " << Available.width() << "x" << Available.height();
  // Taken out again from the menu, and closed by its close box.
  Frequency->trigger();
  EXPECT_FALSE(Spectra->isVisible());
  EXPECT_FALSE(Frequency->isChecked());
  Frequency->trigger();
  EXPECT_TRUE(Frequency->isChecked());
  Spectra->close();
  EXPECT_FALSE(Spectra->isVisible());
  EXPECT_FALSE(Frequency->isChecked());
}

// A layout that names no patient leaves the screen without one; a plain EDF export then takes
// the patient the recording carries, as opening the recording directly shows it.
TEST_F(FrmQuorvelMainTest, APlainEDFExportAfterALayoutWithoutPatientTakesTheRecordingsPatient) {
  const std::string Night = Recording("night.edf", "P7 F 02-FEB-1980 Layout");
  std::ofstream(Tree / "night.xml")
      << "<Quorvel_Layout><OpenFileList><File><FileName>" << Night
      << "</FileName></File></OpenFileList><TimeWindowList><TimeWindow><SignalList>"
         "<Signal><ScreenLabel>EEG Fpz-Cz</ScreenLabel><Combination>0:(0)</Combination></Signal>"
         "</SignalList></TimeWindow>"
         "</TimeWindowList></Quorvel_Layout>";
  OnDialog = [](QDialog&) { return int(QDialog::Accepted); };
  ASSERT_TRUE(Window->OpenLayout(Tree / "night.xml"));
  ASSERT_EQ(Window->Container()->GetDisplayedPatientID(), "");
  ResetTimeWindowExportFolder();
  const std::string Target = Tree / "exports/window.rec";
  Dialogs.clear();
  OnDialog = [&](QDialog& D) {
    if (auto* Export = dynamic_cast<TFrmExportTimeWindow*>(&D)) {
      Export->FormShow();
      Export->SetExportFileName(Target);
      Export->BtnExportClick();
      EXPECT_FALSE(Export->ExportAsEDFplus());
      return D.result();
    }
    return int(QDialog::Rejected);
  };
  Prompts.Answers = {mrOk};
  Window->Action("MenuItem_ActiveTimeWindowToEDF")->trigger();
  EXPECT_EQ(Dialogs, std::vector<std::string>{"FrmExportTimeWindow"});
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Export successful") << Prompts.Prompts[0].Text;
  TEDFFile Read;
  Read.SetFileName(Target);
  Read.SetReadOnly(true);
  Read.Open();
  ASSERT_TRUE(Read.Valid());
  EXPECT_EQ(TrimRight(Read.FileInfo().GetPatient()), "P7 F 02-FEB-1980 Layout");
  EXPECT_EQ(testsupport::CheckerFindings(Target), std::vector<std::string>{});
#ifdef QUORVEL_HAVE_EDFLIB
  edf_hdr_struct Header{};
  ASSERT_EQ(edfopen_file_readonly(Target.c_str(), &Header, EDFLIB_DO_NOT_READ_ANNOTATIONS), 0);
  EXPECT_EQ(TrimRight(std::string(Header.patient)), "P7 F 02-FEB-1980 Layout");
  edfclose_file(Header.handle);
#endif
  ResetTimeWindowExportFolder();
}

// Show as hypnogram, switched on and off again from the menu, leaves the row at the scale it had
// (range and logarithmic scale), also once the page has been read again.
TEST_F(FrmQuorvelMainTest, ShowAsHypnogramOnAndOffKeepsTheRowsScale) {
  std::vector<std::string> Names{Recording("night.edf")};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  struct TCase {
    const char* Name;
    const char* Signal;
    double Max, Min;
    bool Log;
  };
  const TCase Cases[] = {
      {"EEG at +-150 uV of +-200", "0:(+0)", 150, -150, false},
      {"Resp at 2 .. 8 of -10 .. 10", "0:(+1)", 8, 2, false},
      {"Resp logarithmic", "0:(+1)", 8, 0.5, true},
  };
  QAction* Hypnogram = Window->Action("MenuItem_ActiveSignalShowAsHypnogram");
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TEDFSourceDataToScreenSignalLink* Source = Window->Container()->AddSignal(0, C.Signal, -1, 0);
    ASSERT_NE(Source, nullptr);
    TEDFCalibrationToSignalsLink* Row = Source->Row();
    // The row's annotations let it be shown as a hypnogram.
    Window->Container()->AddSignal(0, "0:(+2)", RowCount(0) - 1, 0);
    ASSERT_EQ(Window->Container()->GetActiveSignalRow(), Row);
    TQVEDFCalibration& Calibration = *Row->GetCalibration();
    Calibration.SetLogScale(C.Log);
    Calibration.SetRange(C.Max, C.Min);
    Window->UpdateMenus();
    ASSERT_TRUE(Hypnogram->isEnabled());
    Hypnogram->trigger();
    EXPECT_TRUE(Row->GetShowAsHypnogram());
    EXPECT_EQ(Calibration.Maximum(), 9);
    EXPECT_EQ(Calibration.Minimum(), 0);
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
    Hypnogram->trigger();
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
    EXPECT_FALSE(Row->GetShowAsHypnogram());
    EXPECT_EQ(Calibration.Maximum(), C.Max);
    EXPECT_EQ(Calibration.Minimum(), C.Min);
    EXPECT_EQ(Calibration.LogScale(), C.Log);
  }
}

// Two recordings of different patients are open and the screen shows the second one's patient.
// The export writes the patient of the recordings its signals come from; signals of both
// patients make the identification box say so and propose none, for EDF+ and plain EDF alike.
TEST_F(FrmQuorvelMainTest, TheExportWritesThePatientOfTheExportedRecordings) {
  const std::string One = "P1 M 01-JAN-1970 One", Two = "P2 F 02-FEB-1980 Two";
  std::vector<std::string> Names{Recording("a.edf", One), Recording("b.edf", Two)};
  OnDialog = [&](QDialog& D) {
    if (auto* Ids = dynamic_cast<TFrmSelectValidPatientIDs*>(&D)) Ids->BtnSelectAllClick();
    if (auto* Shown = dynamic_cast<TFrmSelectPatientId*>(&D))
      Shown->LBPatientIDs->setCurrentItem(
          Shown->LBPatientIDs->findItems(QString::fromStdString(Two), Qt::MatchExactly)[0]);
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(Window->AddFiles(Names, false));
  ASSERT_EQ(Window->Container()->GetDisplayedPatientID(), Two);
  struct TCase {
    const char* Name;
    bool BothRecordings;
    bool Annotations;      // makes the export EDF+
    const char* Chosen;    // the box's entry the user picks; none: the box's proposal
    const char* Proposed;  // the patient code the box proposes
    bool Differ;           // the box says that the patients differ
    std::string Written;
  };
  const TCase Cases[] = {
      {"this recording, EDF+", false, true, nullptr, "P1", false, One},
      {"this recording, plain EDF: no box", false, false, nullptr, nullptr, false, One},
      {"both recordings, EDF+", true, true, nullptr, "", true, "X X X X"},
      {"both recordings, plain EDF", true, false, "P2 F 02-FEB-1980 Two", "", true, Two},
  };
  int N = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    while (RowCount(0) > 0) Window->Container()->RemovePane(0, 0);
    ShowSignals(0, 0);
    if (C.BothRecordings) ShowSignals(0, 1);
    if (C.Annotations) Window->Container()->AddSignal(0, "0:(+2)", -1, 0);
    ResetTimeWindowExportFolder();
    const std::string Target = Tree / ("exports/window" + std::to_string(++N) + (C.Annotations ? ".edf" : ".rec"));
    Dialogs.clear();
    std::string Code, Warning;
    bool Differ = false;
    OnDialog = [&](QDialog& D) {
      if (auto* Export = dynamic_cast<TFrmExportTimeWindow*>(&D)) {
        Export->FormShow();
        Export->SetExportFileName(Target);
        Export->BtnExportClick();
        EXPECT_EQ(Export->ExportAsEDFplus(), C.Annotations);
        return D.result();
      }
      if (auto* Identification = dynamic_cast<TFrmEditEDFplusPatRecInfo*>(&D)) {
        Code = Identification->EdtPatientID->text().toStdString();
        Differ = !Identification->LblPatientsDiffer->isHidden();
        Warning = Identification->LblPatientsDiffer->text().toStdString();
        EXPECT_EQ(Identification->CBEDFPatientId->currentIndex() < 0, C.Differ);
        QComboBox* Entries = Identification->CBEDFPatientId;
        for (int I = 0; C.Chosen != nullptr && I < Entries->count(); ++I)
          if (Entries->itemText(I).trimmed().toStdString() == C.Chosen) Entries->setCurrentIndex(I);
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
    const bool Box = std::find(Dialogs.begin(), Dialogs.end(), "FrmEditEDFplusPatRecInfo") != Dialogs.end();
    EXPECT_EQ(Box, C.Proposed != nullptr);
    if (C.Proposed != nullptr) {
      EXPECT_EQ(Code, C.Proposed);
    }
    EXPECT_EQ(Differ, C.Differ);
    if (C.Differ) {
      EXPECT_EQ(Warning,
                "The exported signals come from the recordings of 2 patients, so no patient identification is "
                "proposed: choose one or fill in the subfields.");
    }
    std::unique_ptr<TCustomBaseEDFFile> Read;
    if (C.Annotations)
      Read = std::make_unique<TEDFplusFile>();
    else
      Read = std::make_unique<TEDFFile>();
    Read->SetFileName(Target);
    Read->SetReadOnly(true);
    Read->Open();
    ASSERT_TRUE(Read->Valid());
    EXPECT_EQ(TrimRight(Read->FileInfo().GetPatient()), C.Written);
  }
  ResetTimeWindowExportFolder();
}

// A recording whose annotations were not read whole (one TAL byte changed) is refused by the export dialog before
// the identification and signal boxes, and a name through folders that are not there makes none of them.
TEST_F(FrmQuorvelMainTest, ActiveTimeWindowToEDFRefusesARecordingNotReadWholeBeforeAnyBox) {
  EdfBuilder B;
  B.Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0).RecordDuration(1).Records(30);
  B.AddSignal(EdfSignal("EEG Fpz-Cz").Dimension("uV").Physical(-200, 200).SamplesPerRecord(32));
  B.AddSignal(EdfSignal("Resp").Dimension("a.u.").Physical(-10, 10).SamplesPerRecord(4));
  B.AddAnnotationSignal();
  B.Annotate(12, "Arousal", 3);
  const std::string Content = B.Bytes();
  const size_t At = Content.find("+12\x15", static_cast<size_t>(B.HeaderSize() + 12 * B.RecordSize()));
  ASSERT_NE(At, std::string::npos);
  B.PatchBytes(static_cast<int64_t>(At), "x");
  const std::string Night = Tree / "night.edf";
  B.WriteTo(Night);
  OnDialog = [](QDialog&) { return int(QDialog::Accepted); };
  std::vector<std::string> Names{Night};
  // Opening it says so, once its annotations are read.
  Prompts.Answers = {mrOk};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  for (int I = 0; I < 500 && Prompts.Prompts.empty(); ++I) QTest::qWait(10);
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "EDF+ annotation error");
  ShowSignals(0, 0);
  Window->Container()->AddSignal(0, "0:(+2)", -1, 0);
  ResetTimeWindowExportFolder();
  OnDialog = [&](QDialog& D) {
    if (auto* Export = dynamic_cast<TFrmExportTimeWindow*>(&D)) {
      Export->FormShow();
      Export->SetExportFileName(Tree / "new/sub/window.edf");
      Export->BtnExportClick();
      return D.result();
    }
    return int(QDialog::Accepted);
  };
  Dialogs.clear();
  Prompts.Prompts.clear();
  Prompts.Answers = {mrOk};
  Window->Action("MenuItem_ActiveTimeWindowToEDF")->trigger();
  EXPECT_EQ(Dialogs, std::vector<std::string>{"FrmExportTimeWindow"});
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Export error");
  EXPECT_EQ(
      Prompts.Prompts[0].Text.rfind("No export is made from " + Night + ": its annotations were not read whole", 0), 0u)
      << Prompts.Prompts[0].Text;
  EXPECT_FALSE(fs::exists(Tree / "new"));
  ResetTimeWindowExportFolder();
}

// A disk that fills while the export writes its annotations: one box says that the export failed, with the file, the
// system's reason and that the earlier file of that name is left as it was; it is, byte for byte, and nothing else
// is left beside it.
TEST_F(FrmQuorvelMainTest, AFailedExportIsSaidInOneBoxAndLeavesTheEarlierFile) {
  std::vector<std::string> Names{Recording("night.edf")};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  ShowSignals(0, 0);
  Window->Container()->AddSignal(0, "0:(+2)", -1, 0);
  ResetTimeWindowExportFolder();
  fs::create_directories(Tree / "exports");
  const std::string Target = Tree / "exports/window.edf";
  std::ofstream(Target, std::ios::binary) << "the earlier export";
  OnDialog = [&](QDialog& D) {
    if (auto* Export = dynamic_cast<TFrmExportTimeWindow*>(&D)) {
      Export->FormShow();
      Export->SetExportFileName(Target);
      Export->BtnExportClick();
      return D.result();
    }
    if (auto* Wizard = dynamic_cast<TFrmEditEDFplusSignalInfo*>(&D)) {
      while (Wizard->BtnNext->isEnabled()) Wizard->BtnNextClick();
      Wizard->BtnOkClick();
      return D.result();
    }
    return int(QDialog::Accepted);
  };
  // Every write of a data record's annotations fails as on a full disk.
  SetDiskHook([](const TDiskCall& Call) -> int64_t {
    if (Call.Operation == TDiskOperation::Write && Call.Count > 0 &&
        std::string_view(static_cast<const char*>(Call.Buffer), static_cast<size_t>(Call.Count)).find("\x14\x14") !=
            std::string_view::npos) {
      errno = ENOSPC;
      return -1;
    }
    return PerformDiskCall(Call);
  });
  Prompts.Answers = {mrYes, mrOk, mrOk};
  Window->Action("MenuItem_ActiveTimeWindowToEDF")->trigger();
  SetDiskHook(nullptr);
  ASSERT_EQ(Prompts.Prompts.size(), 2u) << Prompts.Prompts.back().Text;
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Overwrite file");
  EXPECT_EQ(Prompts.Prompts[1].Caption, "Export error");
  EXPECT_EQ(Prompts.Prompts[1].Text,
            "There was an error during the export\n\r\n\rError writing TAL's to file\n\rCannot "
            "write file \"" +
                Target + "\": " + SystemErrorText(ENOSPC) + "\n\rThe earlier file \"" + Target +
                "\" is left as it was.\n\r");
  EXPECT_EQ(testsupport::FolderListing(Tree / "exports"),
            (testsupport::TFolderListing{{"window.edf", "the earlier export"}}));
  ResetTimeWindowExportFolder();
}

TEST_F(FrmQuorvelMainTest, ActiveTimeWindowToEDFRunsTheDialogsAndWritesTheFile) {
  std::vector<std::string> Names{Recording("night.edf")};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  ShowSignals(0, 0);
  // The annotations make the export EDF+.
  Window->Container()->AddSignal(0, "0:(+2)", -1, 0);
  ResetTimeWindowExportFolder();
  const std::string Target = Tree / "exports/window.edf";
  OnDialog = [&](QDialog& D) {
    const std::string Name = D.objectName().toStdString();
    if (auto* Export = dynamic_cast<TFrmExportTimeWindow*>(&D)) {
      Export->FormShow();
      Export->SetExportFileName(Target);
      Export->BtnExportClick();
      EXPECT_TRUE(Export->ExportAsEDFplus());
      return D.result();
    }
    if (auto* Identification = dynamic_cast<TFrmEditEDFplusPatRecInfo*>(&D)) {
      Identification->EdtPatientName->setText("Test Person");
      return int(QDialog::Accepted);
    }
    if (auto* Wizard = dynamic_cast<TFrmEditEDFplusSignalInfo*>(&D)) {
      while (Wizard->BtnNext->isEnabled()) Wizard->BtnNextClick();
      EXPECT_TRUE(Wizard->BtnOk->isEnabled());
      Wizard->BtnOkClick();
      return D.result();
    }
    return int(QDialog::Rejected);
  };
  Prompts.Answers = {mrOk};
  Window->Action("MenuItem_ActiveTimeWindowToEDF")->trigger();
  EXPECT_EQ(Dialogs,
            (std::vector<std::string>{"FrmExportTimeWindow", "FrmEditEDFplusPatRecInfo", "FrmEditEDFplusSignalInfo"}));
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Export successful");
  EXPECT_EQ(Prompts.Prompts[0].Text, "Export to " + Target + " complete");
  TEDFplusFile Read;
  Read.SetFileName(Target);
  Read.SetReadOnly(true);
  Read.Open();
  ASSERT_TRUE(Read.Valid());
  EXPECT_EQ(Read.FileInfo().GetPatient().substr(0, 20), "P1 M 01-JAN-1970 Tes");
  EXPECT_NE(Read.FileInfo().GetRecording().find("Startdate 01-MAR-2024"), std::string::npos);
  EXPECT_EQ(Read.SignalCount(), 3);
  EXPECT_EQ(Read.SignalInfo(0).Label(), "EEG Fpz-Cz");
  EXPECT_GT(Read.FileInfo().NumberOfRecords(), 0);
  EXPECT_EQ(testsupport::CheckerFindings(Target), std::vector<std::string>{});
  ResetTimeWindowExportFolder();
}

}  // namespace
}  // namespace quorvel
