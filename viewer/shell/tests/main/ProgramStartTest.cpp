// The program itself, started as a process without a display: a start that cannot read or
// create its settings shows why in a box, says the same on standard error and ends with 1; the
// box's picture is written as every screen picture is.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testkit/FileBytes.h"
#include "testkit/TempFolder.h"

namespace quorvel {
namespace {

using testsupport::TTempFolder;

// The program started without a display in Root/cwd, its settings folders below Root (the user's under a file when
// BlockUserFolder), its pictures going to Picture.
struct TStartRun {
  int ExitCode = -1;
  std::string Out, Errors;
};
TStartRun RunUnattended(const TTempFolder& Root, bool BlockUserFolder, const std::string& Picture,
                        const QStringList& Arguments = {}) {
  Root.MakeFile("blocked", "a file where a folder should be");
  Root.MakeFolder("cwd");
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  Env.insert("HOME", QString::fromStdString(Root / "home"));
  Env.insert("XDG_CONFIG_HOME", QString::fromStdString(BlockUserFolder ? Root / "blocked/config" : Root / "config"));
  Env.insert("XDG_DATA_HOME", QString::fromStdString(Root / "data"));
  Env.insert("XDG_STATE_HOME", QString::fromStdString(Root / "state"));
  Env.remove("QUORVEL_COMMON_APPDATA");
  Env.remove("APPDATA");
  Env.insert("QT_QPA_PLATFORM", "offscreen");
  // The font library's caches, left at this early end, are no finding of the program's.
  Env.insert("ASAN_OPTIONS", Env.value("ASAN_OPTIONS") + ":detect_leaks=0");
  // Unattended: a box is pictured and answered with its default button.
  Env.insert("QUORVEL_SCREENSHOT", QString::fromStdString(Picture));
  QProcess Program;
  Program.setProcessEnvironment(Env);
  Program.setWorkingDirectory(QString::fromStdString(Root / "cwd"));
  Program.start(QUORVEL_VIEWER_PROGRAM, Arguments);
  TStartRun Run;
  if (!Program.waitForStarted(30000)) return Run;
  const bool Ended = Program.waitForFinished(120000);
  if (!Ended) {
    Program.kill();
    Program.waitForFinished();
    ADD_FAILURE() << "the start did not end";
    return Run;
  }
  EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
  Run.ExitCode = Program.exitCode();
  Run.Out = Program.readAllStandardOutput().toStdString();
  Run.Errors = Program.readAllStandardError().toStdString();
  return Run;
}

TEST(ProgramStart, SettingsThatCannotBeMadeAreShownInABoxAndOnStandardError) {
  struct TCase {
    std::string Name;
    // What the start says on standard error, as its box does; "<root>" stands for the test's folder.
    std::string Said;
  };
  // A folder that cannot be made is named, with the system's reason.
  const std::vector<TCase> Cases{
      // The user settings folder lies under a file.
      {"user folder",
       "Error loading settings: Quorvel is unable to load the user settings file\r\n\"<root>/blocked/config/Quorvel/"
       "quorvel_user.ini\"\r\n\r\nError: Unable to create user settings directory \"<root>/blocked/config/Quorvel\": "
       "Not a directory"},
      // The program settings file in the current folder is a folder.
      {"program file",
       "Error loading settings: Quorvel is unable to load the program settings file\r\n\"<root>/cwd/quorvel.ini\"\r\n"
       "\r\nError: Cannot open file <root>/cwd/quorvel.ini: Is a directory"},
      // The user settings file is a folder.
      {"user file",
       "Error loading settings: Quorvel is unable to load the user settings file\r\n\"<root>/config/Quorvel/"
       "quorvel_user.ini\"\r\n\r\nError: Cannot open file <root>/config/Quorvel/quorvel_user.ini: Is a directory"},
      // The user's template folder cannot be made in the user settings folder (the start's last word).
      {"template folder",
       "quorvel: Error: Directory specified by key kvDirUserTemplate does not exist: cannot create "
       "\"<root>/config/Quorvel/Template\": Not a directory"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TTempFolder Root;
    if (C.Name == "program file") Root.MakeFolder("cwd/quorvel.ini");
    if (C.Name == "user file") Root.MakeFolder("config/Quorvel/quorvel_user.ini");
    if (C.Name == "template folder") Root.MakeFile("config/Quorvel/Template", "a file where a folder should be");
    const std::string Picture = Root / "box.png";
    const TStartRun Run = RunUnattended(Root, C.Name == "user folder", Picture);
    EXPECT_EQ(Run.ExitCode, 1);
    std::string Said = C.Said;
    for (size_t At = Said.find("<root>"); At != std::string::npos; At = Said.find("<root>"))
      Said.replace(At, 6, Root.Path());
    EXPECT_NE(Run.Errors.find(Said), std::string::npos) << Run.Errors;
    // The box was shown: its picture was taken while it was open.
    EXPECT_EQ(Run.Out, Picture + "\n");
    const QImage Box(QString::fromStdString(Picture));
    ASSERT_FALSE(Box.isNull());
    EXPECT_GT(Box.width(), 100);
    EXPECT_GT(Box.height(), 50);
  }
}

// A manual analysis folder that cannot be made (a file stands in its place) does not end the start: the program
// runs to its window (its picture written) and ends with 0, having said nothing of that folder, which the login
// says once scoring needs it.
TEST(ProgramStart, AManualAnalysisFolderThatCannotBeMadeDoesNotEndTheStart) {
  const TTempFolder Root;
  Root.MakeFile("data/Quorvel/ManualAnalysis", "a file where a folder should be");
  const std::string Picture = Root / "window.png";
  const TStartRun Run = RunUnattended(Root, false, Picture);
  EXPECT_EQ(Run.ExitCode, 0) << Run.Errors;
  EXPECT_EQ(Run.Out, Picture + "\n");
  EXPECT_EQ(Run.Errors.find("ManualAnalysis"), std::string::npos) << Run.Errors;
  const QImage Window(QString::fromStdString(Picture));
  ASSERT_FALSE(Window.isNull());
  EXPECT_GT(Window.width(), 400);
}

// The picture of a box shown before the window exists is written as the main window's picture is: never over the
// program's own files nor over a recording the program was started with, by their own name, without an image
// extension, or through a link named as a picture. The own files are known also when the start failed on a settings
// layer: the user settings at their default place while the program settings cannot be read (a folder, a FIFO), the
// template the program settings name while the user settings cannot be read. And the window's picture never
// replaces a report template, the one the report dialog lists as the default while the settings name none. The
// refusal is said on standard error, the program ends with 1, and the file keeps its bytes.
TEST(ProgramStart, ThePicturesNeverReplaceTheProgramsFiles) {
  struct TCase {
    std::string Name;
    std::string Picture;  // in Root
    std::string Target;   // the file the picture's name stands for, in Root
    std::string Reason;
    // The user settings folder under a file (the start fails on it), and what else the case puts in Root.
    bool BlockUserFolder = false;
    std::function<void(const TTempFolder&)> Setup;
  };
  const auto ProgramSettingsAFolder = [](const TTempFolder& Root) { Root.MakeFolder("cwd/quorvel.ini"); };
  const auto ProgramSettingsAFifo = [](const TTempFolder& Root) {
    ASSERT_EQ(::mkfifo((Root / "cwd/quorvel.ini").c_str(), 0600), 0);
  };
  const auto UserSettingsAFolder = [](const TTempFolder& Root) {
    std::filesystem::remove(Root / "config/Quorvel/quorvel_user.ini");
    Root.MakeFolder("config/Quorvel/quorvel_user.ini");
    Root.MakeFile("data/Quorvel/quorvel.ini",
                  "[SleepAnalysis]\r\nDefaultReportTemplate=" + Root / "named/Mine.fr3" + "\r\n");
  };
  const std::vector<TCase> Cases{
      {"the program settings by their name",
       "data/Quorvel/quorvel.ini",
       "data/Quorvel/quorvel.ini",
       "a settings file of Quorvel",
       true,
       {}},
      {"a picture's name linked to the program settings",
       "shot.png",
       "data/Quorvel/quorvel.ini",
       "a settings file of Quorvel",
       true,
       {}},
      {"a picture's name linked to the recording",
       "shot.png",
       "night.edf",
       "one of the files Quorvel was started with",
       true,
       {}},
      {"the user settings by their name, the program settings a folder", "config/Quorvel/quorvel_user.ini",
       "config/Quorvel/quorvel_user.ini", "a settings file of Quorvel", false, ProgramSettingsAFolder},
      {"a picture's name linked to the user settings, the program settings a FIFO", "shot.png",
       "config/Quorvel/quorvel_user.ini", "a settings file of Quorvel", false, ProgramSettingsAFifo},
      {"the template the program settings name, the user settings a folder", "named/Mine.fr3", "named/Mine.fr3",
       "the report template", false, UserSettingsAFolder},
      // The start succeeds: the window's picture, through a link at a layout of the layout folder.
      {"a picture's name linked to a layout of the layout folder", "shot.png", "config/Quorvel/Layout/Mine.XML",
       "a screen layout of Quorvel", false,
       [](const TTempFolder& Root) { Root.MakeFile("config/Quorvel/Layout/Mine.XML", "a layout the user saved"); }},
      // The start succeeds: the window's picture, at the sleep report the start copies into the template folder.
      {"the window's picture at the default template",
       "data/Quorvel/ReportTemplate/QuorvelSleepReport.fr3",
       "data/Quorvel/ReportTemplate/QuorvelSleepReport.fr3",
       "a report template",
       false,
       {}},
  };
  const std::string Shipped = testsupport::ReadWholeFile(
      (std::filesystem::path(QUORVEL_VIEWER_PROGRAM).parent_path() / "ReportTemplates/QuorvelSleepReport.fr3")
          .string());
  ASSERT_FALSE(Shipped.empty());
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TTempFolder Root;
    Root.MakeFile("data/Quorvel/quorvel.ini", "[Main]\r\n");
    Root.MakeFile("config/Quorvel/quorvel_user.ini", "[Main]\r\nFileVersion=2\r\n");
    Root.MakeFile("named/Mine.fr3", "the template the settings name");
    Root.MakeFile("night.edf", "a recording");
    Root.MakeFolder("cwd");
    if (C.Setup) C.Setup(Root);
    if (C.Picture != C.Target) std::filesystem::create_symlink(Root / C.Target, Root / C.Picture);
    // A file the start makes (the template it copies) is kept as it made it.
    const std::string Kept =
        std::filesystem::exists(Root / C.Target) ? testsupport::ReadWholeFile(Root / C.Target) : Shipped;
    const TStartRun Run =
        RunUnattended(Root, C.BlockUserFolder, Root / C.Picture, {QString::fromStdString(Root / "night.edf")});
    EXPECT_EQ(Run.ExitCode, 1);
    EXPECT_EQ(Run.Out, "");
    EXPECT_NE(Run.Errors.find("quorvel: Cannot write file \"" + Root / C.Picture + "\": that file is " + C.Reason),
              std::string::npos)
        << Run.Errors;
    // Compared whole, not printed: a picture written over it would fill the log.
    EXPECT_TRUE(testsupport::ReadWholeFile(Root / C.Target) == Kept) << C.Target << " was replaced";
  }
}

}  // namespace
}  // namespace quorvel
