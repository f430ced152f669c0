// The help folder beside the help file: which page each command opens, nothing (and no
// error) when the folder or the page is missing, and a message naming the page's file when
// no browser can be started.
#include "platform/qt/HelpFolderControl.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include "foundation/Prompter.h"

namespace quorvel {
namespace {

void Touch(const QString& Path) {
  QFile File(Path);
  ASSERT_TRUE(File.open(QIODevice::WriteOnly));
}

TEST(HelpFolderControlTest, CommandsOpenPagesOfTheHelpFolder) {
  QTemporaryDir Program;
  ASSERT_TRUE(Program.isValid());
  const std::string Chm = Program.filePath("quorvel.chm").toStdString();
  std::vector<QUrl> Opened;
  THelpFolderControl Control(
      [&Opened](const QUrl& Url) {
        Opened.push_back(Url);
        return true;
      },
      {{300, "install.html"}, {301, "missing.html"}});
  // No help folder: nothing at all.
  Control.HtmlHelp(THtmlHelpCommand::HH_DISPLAY_TOC, Chm, "", 0);
  EXPECT_TRUE(Opened.empty());

  ASSERT_TRUE(QDir(Program.path()).mkpath("help"));
  const QString Help = Program.filePath("help/");
  for (const char* Name : {"index.html", "contact.html", "install.html", "context-301.htm", "context-302.htm"})
    Touch(Help + Name);
  const auto Page = [&](const char* Name) { return QUrl::fromLocalFile(Help + Name); };
  struct TCase {
    const char* Name;
    THtmlHelpCommand Command;
    std::string File;
    std::string Keyword;
    uint32_t Context;
    QUrl Expected;
  };
  QUrl Keyword = Page("index.html");
  Keyword.setFragment("Filters");
  const TCase Cases[] = {
      {"contents", THtmlHelpCommand::HH_DISPLAY_TOC, Chm, "", 0, Page("index.html")},
      {"topic", THtmlHelpCommand::HH_DISPLAY_TOPIC, Chm + "::/contact.html", "", 0, Page("contact.html")},
      {"missing topic", THtmlHelpCommand::HH_DISPLAY_TOPIC, Chm + "::/missing.html", "", 0, QUrl()},
      {"topic outside", THtmlHelpCommand::HH_DISPLAY_TOPIC, Chm + "::/../quorvel.chm", "", 0, QUrl()},
      {"keyword", THtmlHelpCommand::HH_DISPLAY_INDEX, Chm, "Filters", 0, Keyword},
      {"context of the table", THtmlHelpCommand::HH_HELP_CONTEXT, Chm, "", 300, Page("install.html")},
      {"context whose page is missing", THtmlHelpCommand::HH_HELP_CONTEXT, Chm, "", 301, Page("context-301.htm")},
      {"context by its page name", THtmlHelpCommand::HH_HELP_CONTEXT, Chm, "", 302, Page("context-302.htm")},
      {"unknown context", THtmlHelpCommand::HH_HELP_CONTEXT, Chm, "", 7, Page("index.html")},
      {"close", THtmlHelpCommand::HH_CLOSE_ALL, "", "", 0, QUrl()},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Control.PageOf(C.Command, C.File, C.Keyword, C.Context), C.Expected);
  }
  Control.HtmlHelp(THtmlHelpCommand::HH_DISPLAY_TOPIC, Chm + "::/contact.html", "", 0);
  Control.HtmlHelp(THtmlHelpCommand::HH_DISPLAY_TOPIC, Chm + "::/missing.html", "", 0);
  EXPECT_EQ(Opened, std::vector<QUrl>{Page("contact.html")});
}

TEST(HelpFolderControlTest, ABrowserThatCannotBeStartedIsToldWithThePagesFile) {
  QTemporaryDir Program;
  ASSERT_TRUE(Program.isValid());
  ASSERT_TRUE(QDir(Program.path()).mkpath("help"));
  Touch(Program.filePath("help/index.html"));
  const std::string Chm = Program.filePath("quorvel.chm").toStdString();
  TScriptedPrompter Prompts;
  TScopedPrompter Scope(Prompts);
  Prompts.Answers = {mrOk};
  int Tries = 0;
  THelpFolderControl Control([&Tries](const QUrl&) {
    ++Tries;
    return false;
  });
  // A keyword opens the contents at an anchor; the box names the page's file without it.
  Control.HtmlHelp(THtmlHelpCommand::HH_DISPLAY_INDEX, Chm, "Filters", 0);
  EXPECT_EQ(Tries, 1);
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Help");
  EXPECT_EQ(Prompts.Prompts[0].Type, TMsgDlgType::mtWarning);
  EXPECT_EQ(Prompts.Prompts[0].Text,
            "The help could not be shown: no web browser could be started.\r\n\r\nOpen this file in a browser:\r\n" +
                Program.filePath("help/index.html").toStdString());
  // Nothing to show is not a failure of the browser: no box.
  Control.HtmlHelp(THtmlHelpCommand::HH_DISPLAY_TOPIC, Chm + "::/missing.html", "", 0);
  EXPECT_EQ(Tries, 1);
  EXPECT_EQ(Prompts.Prompts.size(), 1u);
}

// Runs the event loop until no launcher started by the help control is left (their end is handled and they are
// deleted), or 20 s have passed.
bool WaitForLaunchers() {
  const QDeadlineTimer Deadline(20000);
  while (!Deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (QCoreApplication::instance()->findChildren<QProcess*>(Qt::FindDirectChildrenOnly).isEmpty()) return true;
  }
  return false;
}

// The desktop's launcher runs beside the program: one that ends with a failure (found no browser) is told once it
// ends, one that cannot be started at once, and one that hands the page over says nothing. Each launcher here is
// a script that writes the address it was given.
TEST(HelpFolderControlTest, ALauncherThatFindsNoBrowserIsToldWhenItEnds) {
  QTemporaryDir Program;
  ASSERT_TRUE(Program.isValid());
  ASSERT_TRUE(QDir(Program.path()).mkpath("help"));
  Touch(Program.filePath("help/index.html"));
  const std::string Chm = Program.filePath("quorvel.chm").toStdString();
  const auto Script = [&Program](const QString& Name, int Code) {
    QString Path = Program.filePath(Name);
    QFile File(Path);
    EXPECT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(QString("#!/bin/sh\necho \"$1\" > \"%1.given\"\nexit %2\n").arg(Path).arg(Code).toUtf8());
    File.close();
    File.setPermissions(File.permissions() | QFile::ExeOwner);
    return Path;
  };
  const std::string Box =
      "The help could not be shown: no web browser could be started.\r\n\r\nOpen this file in a browser:\r\n" +
      Program.filePath("help/index.html").toStdString();
  struct TCase {
    const char* Name;
    QString Launcher;
    bool Told;
  };
  const TCase Cases[] = {
      {"the launcher finds no browser", Script("no-browser", 3), true},
      {"the launcher hands the page over", Script("browser", 0), false},
      {"no launcher at that path", Program.filePath("missing-launcher"), true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TScriptedPrompter Prompts;
    TScopedPrompter Scope(Prompts);
    Prompts.Answers = {mrOk};
    THelpFolderControl Control(THelpFolderControl::LauncherOpener(C.Launcher));
    Control.HtmlHelp(THtmlHelpCommand::HH_DISPLAY_TOC, Chm, "", 0);
    ASSERT_TRUE(WaitForLaunchers());
    if (C.Told) {
      ASSERT_EQ(Prompts.Prompts.size(), 1u);
      EXPECT_EQ(Prompts.Prompts[0].Caption, "Help");
      EXPECT_EQ(Prompts.Prompts[0].Text, Box);
    } else {
      EXPECT_TRUE(Prompts.Prompts.empty());
    }
    QFile Given(C.Launcher + ".given");
    if (Given.open(QIODevice::ReadOnly)) {
      EXPECT_EQ(QString::fromUtf8(Given.readAll()).trimmed(),
                QUrl::fromLocalFile(Program.filePath("help/index.html")).toString(QUrl::FullyEncoded));
    } else {
      EXPECT_EQ(C.Launcher, Program.filePath("missing-launcher"));
    }
  }
}

}  // namespace
}  // namespace quorvel
