// Help commands to pages of the help folder.
#include "platform/qt/HelpFolderControl.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "foundation/ExceptionGuard.h"
#include "foundation/Prompter.h"

namespace quorvel {

namespace {

// The first of the names that exists in Folder, as a file address.
QUrl FirstPage(const QDir& Folder, const QStringList& Names) {
  for (const QString& Name : Names) {
    const QFileInfo Page(Folder.filePath(Name));
    if (Page.isFile()) return QUrl::fromLocalFile(Page.absoluteFilePath());
  }
  return {};
}

QUrl Contents(const QDir& Folder) { return FirstPage(Folder, {"index.html", "index.htm"}); }

void TellNoBrowser(const QUrl& Page) {
  MessageDlg("The help could not be shown: no web browser could be started.\r\n\r\nOpen this file in a browser:\r\n" +
                 Page.toLocalFile().toStdString(),
             TMsgDlgType::mtWarning, mbOK, "Help");
}

// A topic is a page of the help folder, never a path out of it.
QUrl PageInFolder(const QDir& Folder, const QString& Topic) {
  if (Topic.isEmpty() || QDir::isAbsolutePath(Topic) || Topic.split('/').contains("..")) return {};
  return FirstPage(Folder, {Topic});
}

}  // namespace

THelpFolderControl::THelpFolderControl(TOpener Opener, std::map<uint32_t, std::string> ContextPages)
    : FOpener(std::move(Opener)), FContextPages(std::move(ContextPages)) {
  if (FOpener) return;
  const QString Launcher = QStandardPaths::findExecutable("xdg-open");
  if (Launcher.isEmpty()) {
    FOpener = [](const QUrl& Url) { return QDesktopServices::openUrl(Url); };
  } else {
    FOpener = LauncherOpener(Launcher);
  }
}

THelpFolderControl::TOpener THelpFolderControl::LauncherOpener(const QString& Program) {
  return [Program](const QUrl& Page) {
    // The launcher runs beside the program: it ends at once when the desktop hands the page over, or, without a
    // desktop, when the browser it started ends. Its output goes where the program's goes, so that nothing piles
    // up in a pipe nobody reads.
    auto* Launcher = new QProcess(QCoreApplication::instance());
    Launcher->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(
        Launcher, &QProcess::finished, Launcher,
        Guarded("THelpFolderControl", "LauncherFinished", [Launcher, Page](int Code, QProcess::ExitStatus Status) {
          Launcher->deleteLater();
          // A launcher that found no browser for the page ends with a code of its own; one
          // stopped from outside (the program quitting) is no failure of the browser.
          if (Status == QProcess::NormalExit && Code != 0) TellNoBrowser(Page);
        }));
    Launcher->start(Program, {Page.toString(QUrl::FullyEncoded)});
    if (Launcher->waitForStarted()) return true;
    delete Launcher;
    return false;
  };
}

QUrl THelpFolderControl::PageOf(THtmlHelpCommand Command, const std::string& File, const std::string& Keyword,
                                uint32_t Context) const {
  const QString Path = QString::fromStdString(File);
  const qsizetype TopicMark = Path.indexOf("::/");
  const QString HelpFile = TopicMark < 0 ? Path : Path.left(TopicMark);
  if (HelpFile.isEmpty()) return {};
  const QDir Folder(QFileInfo(HelpFile).absoluteDir().filePath("help"));
  if (!Folder.exists()) return {};
  switch (Command) {
    case THtmlHelpCommand::HH_DISPLAY_TOPIC: {
      if (TopicMark < 0) return {};
      const QString Topic = Path.mid(TopicMark + 3);
      return PageInFolder(Folder, Topic);
    }
    case THtmlHelpCommand::HH_DISPLAY_TOC: return Contents(Folder);
    case THtmlHelpCommand::HH_DISPLAY_INDEX: {
      QUrl Page = Contents(Folder);
      if (!Page.isEmpty() && !Keyword.empty()) Page.setFragment(QString::fromStdString(Keyword));
      return Page;
    }
    case THtmlHelpCommand::HH_HELP_CONTEXT: {
      const auto Named = FContextPages.find(Context);
      if (Named != FContextPages.end()) {
        QUrl Page = PageInFolder(Folder, QString::fromStdString(Named->second));
        if (!Page.isEmpty()) return Page;
      }
      const QString Name = QString("context-%1").arg(Context);
      const QUrl Page = FirstPage(Folder, {Name + ".html", Name + ".htm"});
      return Page.isEmpty() ? Contents(Folder) : Page;
    }
    case THtmlHelpCommand::HH_CLOSE_ALL: return {};
  }
  return {};
}

void THelpFolderControl::HtmlHelp(THtmlHelpCommand Command, const std::string& File, const std::string& Keyword,
                                  uint32_t Context) {
  const QUrl Page = PageOf(Command, File, Keyword, Context);
  if (Page.isEmpty() || FOpener(Page)) return;
  TellNoBrowser(Page);
}

}  // namespace quorvel
