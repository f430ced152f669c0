// The program itself, started as a process without a display: a start that cannot read or
// create its settings shows why in a box, says the same on standard error and ends with 1.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <string>
#include <vector>

#include "testkit/TempFolder.h"

namespace quorvel {
namespace {

using testsupport::TTempFolder;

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
       "\r\nError: Cannot open file "},
      // The user's template folder cannot be made in the user settings folder (the start's last word).
      {"template folder",
       "quorvel: Error: Directory specified by key kvDirUserTemplate does not exist: cannot create "
       "\"<root>/config/Quorvel/Template\": Not a directory"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TTempFolder Root;
    Root.MakeFile("blocked", "a file where a folder should be");
    Root.MakeFolder("cwd");
    if (C.Name == "program file") Root.MakeFolder("cwd/quorvel.ini");
    if (C.Name == "template folder") Root.MakeFile("config/Quorvel/Template", "a file where a folder should be");
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert("HOME", QString::fromStdString(Root / "home"));
    Env.insert("XDG_CONFIG_HOME",
               QString::fromStdString(C.Name == "user folder" ? Root / "blocked/config" : Root / "config"));
    Env.insert("XDG_DATA_HOME", QString::fromStdString(Root / "data"));
    Env.insert("XDG_STATE_HOME", QString::fromStdString(Root / "state"));
    Env.remove("QUORVEL_COMMON_APPDATA");
    Env.remove("APPDATA");
    Env.insert("QT_QPA_PLATFORM", "offscreen");
    // The font library's caches, left at this early end, are no finding of the program's.
    Env.insert("ASAN_OPTIONS", Env.value("ASAN_OPTIONS") + ":detect_leaks=0");
    // Unattended: the box is pictured here and answered with its default button.
    const std::string Picture = Root / "box.png";
    Env.insert("QUORVEL_SCREENSHOT", QString::fromStdString(Picture));
    QProcess Program;
    Program.setProcessEnvironment(Env);
    Program.setWorkingDirectory(QString::fromStdString(Root / "cwd"));
    Program.start(QUORVEL_VIEWER_PROGRAM, {});
    ASSERT_TRUE(Program.waitForStarted(30000));
    const bool Ended = Program.waitForFinished(120000);
    if (!Ended) Program.kill();
    ASSERT_TRUE(Ended) << "the start did not end";
    EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Program.exitCode(), 1);
    const std::string Errors = Program.readAllStandardError().toStdString();
    std::string Said = C.Said;
    Said.replace(Said.find("<root>"), 6, Root.Path());
    if (const size_t Second = Said.find("<root>"); Second != std::string::npos) Said.replace(Second, 6, Root.Path());
    EXPECT_NE(Errors.find(Said), std::string::npos) << Errors;
    // The box was shown: its picture was taken while it was open.
    EXPECT_EQ(Program.readAllStandardOutput().toStdString(), Picture + "\n");
    const QImage Box(QString::fromStdString(Picture));
    ASSERT_FALSE(Box.isNull());
    EXPECT_GT(Box.width(), 100);
    EXPECT_GT(Box.height(), 50);
  }
}

}  // namespace
}  // namespace quorvel
