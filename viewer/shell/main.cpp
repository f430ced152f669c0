// quorvel: the viewer. Starts with its settings and log, copies the demo layouts, creates the
// main window and runs until it closes; the parameters are processed at the window's first
// idle moment. With QUORVEL_SCREENSHOT set to a file name, the program saves the window's
// picture there once the first page is drawn (its dialogs answered with their default
// button), prints the name and ends (for machines without a display); a box that ends the
// start before the window exists is pictured there instead, and answered the same way. Both
// pictures go through the one writer of screen images, which refuses an open recording, a
// file named on the command line and the program's own files; a refusal is said on standard
// error.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ExceptionGuard.h"
#include "foundation/HtmlHelp.h"
#include "foundation/MessagePump.h"
#include "foundation/Prompter.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "platform/os/ScreenSaverMonitor.h"
#include "platform/qt/DBusScreenSaverMonitor.h"
#include "platform/qt/HelpFolderControl.h"
#include "platform/qt/QtMessagePump.h"
#include "platform/qt/QtPrompter.h"
#include "viewer/display/controls/DragCursors.h"
#include "viewer/shell/help/HelpPages.h"
#include "viewer/shell/image/ScreenImageFile.h"
#include "viewer/shell/main/FrmQuorvelMain_FullVersion.h"
#include "viewer/shell/main/ShellNames.h"
#include "viewer/shell/options/AvailableOptionPages.h"

namespace {

// The prompter of the start, until the settings and the log are there: every box's text also
// goes to standard error, so that a start that fails says why both to a desktop user (the
// box) and to whoever started the program from a terminal or a script.
class TStartPrompter final : public quorvel::IPrompter {
 public:
  explicit TStartPrompter(quorvel::IPrompter& Boxes) : FBoxes(Boxes) {}
  quorvel::TModalResult MessageDlg(const quorvel::TPrompt& Prompt) override {
    std::fprintf(stderr, "%s: %s\n", Prompt.Caption.empty() ? "Quorvel" : Prompt.Caption.c_str(), Prompt.Text.c_str());
    std::fflush(stderr);
    return FBoxes.MessageDlg(Prompt);
  }
  bool InputQuery(const std::string& Caption, const std::string& Label, std::string& Value) override {
    return FBoxes.InputQuery(Caption, Label, Value);
  }

 private:
  quorvel::IPrompter& FBoxes;
};

// The files named on the command line: the pictures of an unattended start never replace one, whether it is open
// yet or not.
quorvel::TProtectedFiles StartFiles(const std::vector<std::string>& Parameters) {
  quorvel::TProtectedFiles Files;
  for (const std::string& Parameter : Parameters) {
    std::error_code Ec;
    if (std::filesystem::is_regular_file(Parameter, Ec))
      Files.push_back({Parameter, "one of the files Quorvel was started with"});
  }
  return Files;
}

// The picture of an unattended start, of a box or of the main window, written into FileName by the one writer of
// screen images: its name printed on standard output, or why it could not be written on standard error (no box:
// nobody would answer it).
bool SavePicture(const QImage& Image, const std::string& FileName, const quorvel::TProtectedFiles& Inputs) {
  std::string Error;
  const bool Saved = quorvel::WriteScreenImage(Image, FileName, Error, Inputs);
  if (Saved) {
    std::printf("%s\n", FileName.c_str());
  } else {
    std::fprintf(stderr, "quorvel: %s\n", Error.c_str());
  }
  std::fflush(stdout);
  std::fflush(stderr);
  return Saved;
}

// Without a display nobody answers a box shown before the window exists: each one is
// pictured into FileName (its name printed) and answered with its default button, as Enter
// would. The timer goes with the returned object.
std::unique_ptr<QTimer> AnswerStartBoxes(const std::string& FileName, const quorvel::TProtectedFiles& Inputs) {
  auto Timer = std::make_unique<QTimer>();
  QObject::connect(Timer.get(), &QTimer::timeout, [FileName, Inputs] {
    QWidget* Modal = QApplication::activeModalWidget();
    if (Modal == nullptr) return;
    SavePicture(Modal->grab().toImage(), FileName, Inputs);
    QKeyEvent Enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(Modal, &Enter);
  });
  Timer->start(250);
  return Timer;
}

// Saves the window's picture once it has been idle (not loading) for a moment after start.
// Nobody can answer the questions of opening recordings on a machine without a display (the
// continuing recordings, the signals to show): a dialog open then takes its default button,
// as Enter would, and the page it leads to gets its moment too.
void ScheduleScreenshot(quorvel::TFrmQuorvelMain& Window, const std::string& FileName,
                        const quorvel::TProtectedFiles& Inputs) {
  auto* Timer = new QTimer(&Window);
  auto* Clock = new QElapsedTimer;
  Clock->start();
  auto* Quiet = new qint64(0);
  QObject::connect(Timer, &QTimer::timeout, &Window, [&Window, Timer, Clock, Quiet, FileName, Inputs] {
    if (Clock->elapsed() - *Quiet < 3000) return;
    if (QWidget* Modal = QApplication::activeModalWidget(); Modal != nullptr && Clock->elapsed() < 60000) {
      QKeyEvent Enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(Modal, &Enter);
      *Quiet = Clock->elapsed();
      return;
    }
    quorvel::TQVEDFPanelXMLLayoutContainerGUI* C = Window.Container();
    if (C != nullptr && (C->IsBusy() || C->PendingCommandCount() > 0) && Clock->elapsed() < 60000) return;
    Timer->stop();
    delete Clock;
    delete Quiet;
    // A picture that cannot be written ends the program with 1, having said why.
    QApplication::exit(SavePicture(Window.FormImage(), FileName, Inputs) ? 0 : 1);
  });
  Timer->start(250);
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file size limit fails with "File too large" and is said, instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication App(argc, argv);
  QApplication::setApplicationName("Quorvel");
  // The prompter comes first: a start that fails on the settings says why in a box, which a
  // desktop user sees, and on standard error.
  quorvel::TQtPrompter Prompter;
  TStartPrompter StartPrompter(Prompter);
  quorvel::SetPrompter(&StartPrompter);
  const char* Shot = std::getenv("QUORVEL_SCREENSHOT");
  const std::string ShotName = Shot != nullptr ? Shot : "";
  const std::vector<std::string> Parameters(argv + 1, argv + argc);
  const quorvel::TProtectedFiles ShotInputs = ShotName.empty() ? quorvel::TProtectedFiles() : StartFiles(Parameters);
  std::unique_ptr<QTimer> StartBoxes = ShotName.empty() ? nullptr : AnswerStartBoxes(ShotName, ShotInputs);
  quorvel::InitializeSettings();
  quorvel::InitializeApplicationLog();
  quorvel::SetPrompter(&Prompter);
  quorvel::TQtMessagePump Pump;
  quorvel::SetMessagePump(&Pump);
  // Help requests show the pages of the help folder beside the program in the desktop's browser.
  quorvel::THelpFolderControl Help(nullptr, quorvel::HelpContextPages());
  quorvel::SetHtmlHelpControl(&Help);
  // The desktop's screen saver, asked through the session bus.
  auto ScreenSaver = std::make_shared<quorvel::TDBusScreenSaverMonitor>(quorvel::TDBusScreenSaverMonitor::DesktopBus());
  quorvel::os::SetScreenSaverMonitor(ScreenSaver);
  int Result = 0;
  try {
    quorvel::InitializeDisplayHelpers();
    quorvel::RegisterOptionPages();
    quorvel::CopyDemoLayoutFiles(quorvel::GetExeFolder(), quorvel::GetLayoutDirectory(),
                                 quorvel::GetUserTemplateDirectory());
    try {
      quorvel::CopyShippedReportTemplates(quorvel::GetExeFolder(), quorvel::GetReportTemplateDirectory());
    } catch (const std::exception& E) {
      // A template folder that cannot be made is said again when the report dialog opens.
      quorvel::ApplicationLog().LogExceptionIn(E, nullptr, "CopyShippedReportTemplates", quorvel::lcException);
    }
    quorvel::TFrmQuorvelMain_FullVersion Window;
    Window.FormCreate();
    Window.SetParameters(Parameters);
    Window.show();
    QObject::connect(
        ScreenSaver.get(), &quorvel::TDBusScreenSaverMonitor::Started, &Window,
        quorvel::Guarded("FrmQuorvelMain", "ApplicationEventsMessage", [&Window] { Window.ScreenSaveMessage(); }));
    if (!ShotName.empty()) {
      StartBoxes.reset();
      ScheduleScreenshot(Window, ShotName, ShotInputs);
    }
    Result = QApplication::exec();
  } catch (const std::exception& E) {
    quorvel::ApplicationLog().LogExceptionIn(E, nullptr, "Main", quorvel::lcException);
    std::fprintf(stderr, "quorvel: %s\n", E.what());
    quorvel::MessageDlg(E.what(), quorvel::TMsgDlgType::mtError, quorvel::mbOK, "Quorvel");
    Result = 1;
  }
  quorvel::os::SetScreenSaverMonitor(nullptr);
  ScreenSaver.reset();
  quorvel::SetHtmlHelpControl(nullptr);
  quorvel::SetPrompter(nullptr);
  quorvel::SetMessagePump(nullptr);
  quorvel::FreeSettings();
  return Result;
}
