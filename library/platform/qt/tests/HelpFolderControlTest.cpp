// The help folder beside the help file: which page each command opens, and nothing (and
// no error) when the folder or the page is missing.
#include "platform/qt/HelpFolderControl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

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
  THelpFolderControl Control([&Opened](const QUrl& Url) {
    Opened.push_back(Url);
    return true;
  });
  // No help folder: nothing at all.
  Control.HtmlHelp(THtmlHelpCommand::HH_DISPLAY_TOC, Chm, "", 0);
  EXPECT_TRUE(Opened.empty());

  ASSERT_TRUE(QDir(Program.path()).mkpath("help"));
  const QString Help = Program.filePath("help/");
  for (const char* Name : {"index.html", "contact.html", "context-300.htm"}) Touch(Help + Name);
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
      {"context", THtmlHelpCommand::HH_HELP_CONTEXT, Chm, "", 300, Page("context-300.htm")},
      {"unknown context", THtmlHelpCommand::HH_HELP_CONTEXT, Chm, "", 7, Page("index.html")},
      {"close", THtmlHelpCommand::HH_CLOSE_ALL, "", "", 0, QUrl()},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(THelpFolderControl::PageOf(C.Command, C.File, C.Keyword, C.Context), C.Expected);
  }
  Control.HtmlHelp(THtmlHelpCommand::HH_DISPLAY_TOPIC, Chm + "::/contact.html", "", 0);
  Control.HtmlHelp(THtmlHelpCommand::HH_DISPLAY_TOPIC, Chm + "::/missing.html", "", 0);
  EXPECT_EQ(Opened, std::vector<QUrl>{Page("contact.html")});
}

}  // namespace
}  // namespace quorvel
