// The main window's videos offscreen: the video-information files found for a recording (the
// choice among several, the video folder after a cancelled choice, the search switched off),
// the indicator's states, the View menu's video item following the video window, Close all,
// and the commands that open videos and video-information files.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MainWindowTestSupport.h"
#include "ShellTestSupport.h"
#include "edf-builder/EdfBuilder.h"
#include "foundation/HPDateTime.h"
#include "foundation/Paths.h"
#include "foundation/Prompter.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "testkit/ScopedEnvironment.h"
#include "viewer/display/controls/QVUnicodeHintWindow.h"
#include "viewer/display/helpers/video/VideoFileInfo.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainerGUI.h"
#include "viewer/display/video/FrmQuorvelVideoPlayer.h"
#include "viewer/display/video/FrmVideoSyncMain.h"
#include "viewer/shell/main/FrmQuorvelMain.h"

namespace quorvel {
namespace {

using testsupport::EdfBuilder;
using testsupport::EdfSignal;

// A device that opens every file as a one-minute video.
class TOneMinuteDevice final : public IMediaDevice {
 public:
  QWidget* CreateDisplay(QWidget* Parent) override { return new QWidget(Parent); }
  void Open(const std::string&) override { FOpen = true; }
  void Close() override { FOpen = false; }
  bool IsOpen() const override { return FOpen; }
  void AskNotification() override {}
  void Play() override {}
  void Stop() override {}
  void Pause() override {}
  int32_t Position() const override { return FPosition; }
  void SetPosition(int32_t Ms) override { FPosition = Ms; }
  int32_t Length() const override { return FOpen ? 60000 : 0; }
  TMediaMode Mode() const override { return FOpen ? TMediaMode::Stopped : TMediaMode::NotReady; }
  QSize VideoSize() const override { return {320, 240}; }
  bool SetSpeed(int32_t) override { return FOpen; }
  int32_t Volume() const override { return 1000; }
  int32_t SetVolume(int32_t) override { return 0; }
  std::string LastError() const override { return ""; }

 private:
  bool FOpen = false;
  int32_t FPosition = 0;
};

class FrmQuorvelMainVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CreateTreeSettings(Env, Tree);
    SetMediaInfoLoader([]() -> std::unique_ptr<IMediaInfoLibrary> { return nullptr; });
    SetMediaDeviceFactory([] { return std::make_unique<TOneMinuteDevice>(); });
    GetSettings().SetValue(kvDirVideoInfoFiles, Tree.Folder("info"), slUser);
    GetSettings().SetValue(kvDirVideoFiles, Tree.Folder("videos"), slUser);
    Window = std::make_unique<test::TQuietMain>();
    Window->ExecDialog = test::ListDialogs(Shown, OnDialog);
    Window->FormCreate();
    Window->resize(1200, 800);
    Recording = Tree / "data/PSG0123456789 night.edf";
    EdfBuilder B;
    B.Patient("X X X X").Start(2024, 3, 1, 22, 0, 0).RecordDuration(1).Records(600);
    B.AddSignal(
        EdfSignal("EEG").Dimension("uV").Physical(-500, 500).SamplesPerRecord(8).Values([](double) { return 0.0; }));
    B.AddAnnotationSignal();
    std::filesystem::create_directories(Tree / "data");
    B.WriteTo(Recording);
  }
  void TearDown() override {
    Window.reset();
    UninstallUnicodeHintWindow();
    SetMediaDeviceFactory({});
    SetMediaInfoLoader({});
    FreeSettings();
    Env.Restore();
  }
  // An information file of one video starting Seconds after 22:00.
  void InfoFile(const std::string& Name, const std::string& Video, int Seconds) {
    Tree.File("info/" + Video);
    std::ofstream(Tree / ("info/" + Name))
        << "[Video1]\nFileName=" << Video << "\nStart=01-03-2024 22:00:" << (Seconds < 10 ? "0" : "") << Seconds
        << ".000\n";
  }
  void Open() {
    std::vector<std::string> Names{Recording};
    ASSERT_TRUE(Window->AddFiles(Names, false));
  }
  TQVEDFPanelXMLLayoutContainerGUI& Screen() const { return *Window->Container(); }
  std::vector<std::string> Videos() const {
    std::vector<std::string> Names;
    for (int32_t I = 0; I < Screen().VideoList().GetCount(); ++I)
      Names.push_back(ExtractFileName(Screen().VideoList().Items(I).FileName()));
    return Names;
  }
  void Period(long double From, long double Seconds) {
    const IHPDateTime Start = THPDateTime::CreateOffset(Window->FilesList()->GetStartTime(), From);
    Screen().SetTimeWindowPeriod(Screen().ActiveTimeWindow(), Start, THPDateTime::CreateOffset(Start, Seconds));
  }

  test::TTree Tree;
  testsupport::TScopedEnvironment Env;
  TScriptedPrompter Prompts;
  TScopedPrompter PrompterScope{Prompts};
  std::unique_ptr<test::TQuietMain> Window;
  std::vector<std::string> Shown;
  std::function<int(QDialog&)> OnDialog;
  std::string Recording;
};

TEST_F(FrmQuorvelMainVideo, SeveralInformationFilesAreChosenFrom) {
  InfoFile("PSG0123456789.ini", "cam1.avi", 0);
  InfoFile("PSG0123456.ini", "cam2.avi", 5);
  OnDialog = [](QDialog&) { return int(QDialog::Accepted); };
  Open();
  EXPECT_EQ(Shown, std::vector<std::string>{"frmSelectVideoInfoFiles"});
  // The file that holds most of the recording's name was checked.
  EXPECT_EQ(Videos(), std::vector<std::string>{"cam1.avi"});
}

TEST_F(FrmQuorvelMainVideo, ACancelledChoiceSearchesTheVideoFolder) {
  InfoFile("PSG0123456789.ini", "cam1.avi", 0);
  InfoFile("PSG0123456.ini", "cam2.avi", 5);
  Tree.File("videos/PSG0123456 01-Mar-2024 22h00m10s.avi");
  Tree.File("videos/other 01-Mar-2024 22h00m10s.avi");
  Open();
  EXPECT_EQ(Shown, std::vector<std::string>{"frmSelectVideoInfoFiles"});
  EXPECT_EQ(Videos(), std::vector<std::string>{"PSG0123456 01-Mar-2024 22h00m10s.avi"});
}

TEST_F(FrmQuorvelMainVideo, TheSearchCanBeSwitchedOff) {
  InfoFile("PSG0123456789.ini", "cam1.avi", 0);
  GetSettings().SetValue(kvVideoFileSearchEnabled, "False", slUser);
  Open();
  EXPECT_TRUE(Shown.empty());
  EXPECT_TRUE(Videos().empty());
}

TEST_F(FrmQuorvelMainVideo, TheIndicatorAndTheVideoItemFollowTheVideos) {
  EXPECT_EQ(Window->VideoIndicatorState(), 1);
  EXPECT_EQ(Window->VideoIndicator()->toolTip().toStdString(), "No video available");
  InfoFile("PSG0123456789.ini", "cam1.avi", 5);
  Open();
  Period(0, 30);
  ASSERT_EQ(Videos(), std::vector<std::string>{"cam1.avi"});
  EXPECT_EQ(Window->VideoIndicatorState(), 2);
  EXPECT_EQ(Window->VideoIndicator()->toolTip().toStdString(), "Video available");

  // The View menu's item opens the video window, which reads the video's length.
  Window->UpdateMenus();
  QAction* ShowVideo = Window->Action("MenuItem_ShowVideo");
  ASSERT_TRUE(ShowVideo->isEnabled());
  ShowVideo->trigger();
  ASSERT_NE(Screen().VideoWindow(), nullptr);
  EXPECT_TRUE(Screen().VideoWindow()->isVisible());
  EXPECT_TRUE(ShowVideo->isChecked());
  EXPECT_EQ(Screen().VideoList().Items(0).DurationMs(), 60000);

  // Past the video's end the indicator says so.
  Period(300, 30);
  EXPECT_EQ(Window->VideoIndicatorState(), 3);
  EXPECT_EQ(Window->VideoIndicator()->toolTip().toStdString(), "No video available for this period");
  Period(50, 30);
  EXPECT_EQ(Window->VideoIndicatorState(), 2);

  // Closing the video window unchecks the item.
  Screen().VideoWindow()->close();
  EXPECT_FALSE(ShowVideo->isChecked());
  ShowVideo->trigger();
  EXPECT_TRUE(Screen().VideoWindow()->isVisible());
  // A double click on the indicator toggles the window.
  auto* Indicator = Window->findChild<QLabel*>("ImgVideo");
  ASSERT_NE(Indicator, nullptr);
  QTest::mouseDClick(Indicator, Qt::LeftButton);
  EXPECT_FALSE(Screen().VideoWindow()->isVisible());
  EXPECT_FALSE(ShowVideo->isChecked());
  QTest::mouseDClick(Indicator, Qt::LeftButton);
  EXPECT_TRUE(Screen().VideoWindow()->isVisible());
  EXPECT_TRUE(ShowVideo->isChecked());

  // Close all hides the window and empties the list.
  ASSERT_TRUE(Window->CloseAllFiles());
  EXPECT_FALSE(Screen().VideoWindow()->isVisible());
  EXPECT_TRUE(Videos().empty());
  Window->UpdateMenus();
  EXPECT_FALSE(ShowVideo->isChecked());
  EXPECT_EQ(Window->VideoIndicatorState(), 1);
}

// File > Open > Video: the chosen videos join the list and the video window shows; a name
// without a start is reported in one box; each dialog starts where its last file was.
TEST_F(FrmQuorvelMainVideo, VideoFilesAndInformationFilesAreOpened) {
  Open();
  Period(0, 30);
  Window->UpdateMenus();
  std::vector<TFileDialogRequest> Requests;
  std::vector<std::vector<std::string>> Answers;
  Window->ChooseFiles = [&](const TFileDialogRequest& R, std::vector<std::string>& Chosen) {
    Requests.push_back(R);
    if (Answers.empty()) return false;
    Chosen = Answers.front();
    Answers.erase(Answers.begin());
    return true;
  };
  const std::string Named = Tree.File("cams/cam 01-Mar-2024 22h00m10s.avi");
  const std::string Unnamed = Tree.File("cams/cam.avi");
  Answers = {{Named, Unnamed}};
  Prompts.Answers = {mrOk};
  Window->Action("MenuItem_VideoFiles")->trigger();
  ASSERT_EQ(Requests.size(), 1U);
  EXPECT_EQ(Requests[0].Title, "Open Video File(s)");
  EXPECT_TRUE(Requests[0].MultiSelect);
  EXPECT_EQ(Requests[0].Folder, Tree.Folder("videos"));
  EXPECT_EQ(Videos(), std::vector<std::string>{"cam 01-Mar-2024 22h00m10s.avi"});
  ASSERT_EQ(Prompts.Prompts.size(), 1U);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Open video error");
  EXPECT_EQ(Prompts.Prompts[0].Text, "Error opening the video file(s):\r\n\r\nFilename \"" + Unnamed +
                                         "\" does not contain a start date and/or time\r\n");
  ASSERT_NE(Screen().VideoWindow(), nullptr);
  EXPECT_TRUE(Screen().VideoWindow()->isVisible());
  EXPECT_EQ(Window->VideoIndicatorState(), 2);
  // Cancelled: nothing changes; the dialog started in the folder of the chosen video.
  Window->Action("MenuItem_VideoFiles")->trigger();
  ASSERT_EQ(Requests.size(), 2U);
  EXPECT_EQ(Requests[1].Folder, ExtractFilePath(Named));
  EXPECT_EQ(Videos().size(), 1U);

  // An information file shows the hidden window with its video.
  Window->Action("MenuItem_ShowVideo")->trigger();
  ASSERT_FALSE(Screen().VideoWindow()->isVisible());
  InfoFile("night.ini", "cam2.avi", 40);
  Answers = {{Tree / "info/night.ini"}};
  Window->Action("MenuItem_VideoInformationFile")->trigger();
  ASSERT_EQ(Requests.size(), 3U);
  EXPECT_EQ(Requests[2].Title, "Open Video Information File");
  EXPECT_FALSE(Requests[2].MultiSelect);
  EXPECT_EQ(Requests[2].Folder, Tree.Folder("info"));
  EXPECT_EQ(Videos(), (std::vector<std::string>{"cam 01-Mar-2024 22h00m10s.avi", "cam2.avi"}));
  EXPECT_TRUE(Screen().VideoWindow()->isVisible());
  EXPECT_TRUE(Window->Action("MenuItem_ShowVideo")->isChecked());
  EXPECT_EQ(Prompts.Prompts.size(), 1U);
}

// View > Synchronise video files offers the open recording and the screen's videos, and the
// video folder as where the copy goes.
TEST_F(FrmQuorvelMainVideo, SynchroniseOffersTheOpenFilesAndVideos) {
  InfoFile("PSG0123456789.ini", "cam1.avi", 5);
  QAction* Sync = Window->Action("MenuItem_SyncVideoFiles");
  ASSERT_NE(Sync, nullptr);
  Window->UpdateMenus();
  EXPECT_FALSE(Sync->isEnabled());
  Open();
  Window->UpdateMenus();
  ASSERT_TRUE(Sync->isEnabled());
  std::vector<std::string> Recordings;
  std::vector<std::string> VideoChoices;
  std::string OutputFolder;
  OnDialog = [&](QDialog& D) {
    auto& Dialog = dynamic_cast<TfrmVideoSyncMain&>(D);
    for (int I = 0; I < Dialog.cbSelectedEDFFile->count(); ++I)
      Recordings.push_back(Dialog.cbSelectedEDFFile->itemText(I).toStdString());
    for (int I = 0; I < Dialog.cbSelectedVideoFile->count(); ++I)
      VideoChoices.push_back(ExtractFileName(Dialog.cbSelectedVideoFile->itemText(I).toStdString()));
    OutputFolder = Dialog.edtOutputFolder->text().toStdString();
    return int(QDialog::Rejected);
  };
  Sync->trigger();
  EXPECT_EQ(Shown, std::vector<std::string>{"frmVideoSyncMain"});
  EXPECT_EQ(Recordings, std::vector<std::string>{Recording});
  EXPECT_EQ(VideoChoices, std::vector<std::string>{"cam1.avi"});
  EXPECT_EQ(OutputFolder, Tree.Folder("videos"));

  // A video folder that does not exist yet, configured or the built-in one of a fresh
  // install, is made before the dialog offers it.
  TQuorvelSettingsINIStorage& S = GetSettings();
  for (const std::string& Configured : {Tree / "new/videos", std::string()}) {
    SCOPED_TRACE(Configured);
    if (Configured.empty())
      ASSERT_TRUE(S.DeleteKey(S.GetKeyPath(kvDirVideoFiles), slUser));
    else
      S.SetValue(kvDirVideoFiles, Configured, slUser);
    const std::string Expected = Configured.empty() ? ExpandPath("%COMMON_APPDATA%\\Quorvel\\Video") : Configured;
    ASSERT_FALSE(std::filesystem::exists(Expected));
    Sync->trigger();
    EXPECT_EQ(OutputFolder, Expected);
    EXPECT_TRUE(std::filesystem::is_directory(Expected));
  }
}

}  // namespace
}  // namespace quorvel
