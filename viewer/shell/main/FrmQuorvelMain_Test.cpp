// TFrmQuorvelMain: the test menu of developers. It appears where the design shows it under a
// debugger; on Linux an attached debugger or QUORVEL_TEST_MENU=1 stands in for that.
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>
#include <string>

#include "platform/os/PlatformOS.h"
#include "viewer/display/export/FrmExportSignalstoASCIIInfo.h"
#include "viewer/shell/main/FrmQuorvelMain.h"

namespace quorvel {

namespace {

// How long the wait message of the test menu stays (milliseconds).
constexpr int TestWaitMessageTime = 5000;

}  // namespace

bool TFrmQuorvelMain::TestMenuWanted() {
  if (os::IsDebuggerAttached()) return true;
  const char* Switch = std::getenv("QUORVEL_TEST_MENU");
  return Switch != nullptr && std::string(Switch) == "1";
}

void TFrmQuorvelMain::BuildTestMenu() {
  auto* Menu = new QMenu("T&est", FMainMenu);
  Menu->setObjectName("MenuItem_Test_Menu");
  Menu->menuAction()->setObjectName("MenuItem_Test");
  FMenus["MenuItem_Test"] = Menu;
  FActions["MenuItem_Test"] = Menu->menuAction();
  const auto Item = [this, Menu](const char* Name, const char* Caption) {
    auto* A = new QAction(Caption, this);
    A->setObjectName(Name);
    Menu->addAction(A);
    FActions[Name] = A;
    return A;
  };
  Item("MenuItem_TestWaitmessage", "&Wait message");
  Item("MenuItem_TestFrmExporttoASCII1", "&Export to ASCII dialog...");
  Connect("MenuItem_TestWaitmessage", [this] { MenuItem_TestWaitmessageClick(); });
  Connect("MenuItem_TestFrmExporttoASCII1", [this] {
    TfrmExportSignalstoASCIIInfo Dialog(this);
    Dialog.SetCalibrationLinks(FContainer->GetCalibrationLinks(ActiveWindow()));
    ExecDialog(Dialog);
  });
  // Without the stand-in of a debugger the menu is disabled and hidden: it stays out of the bar.
  if (TestMenuWanted()) {
    FMainMenu->addMenu(Menu);
  } else {
    Menu->menuAction()->setEnabled(false);
    Menu->menuAction()->setVisible(false);
  }
}

void TFrmQuorvelMain::MenuItem_TestWaitmessageClick() {
  // A message without buttons or border icons, the other windows disabled, for five seconds.
  QDialog Dialog(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
  Dialog.setObjectName("DlgTestWaitmessage");
  Dialog.setWindowTitle("ASCII Export");
  Dialog.setWindowModality(Qt::ApplicationModal);
  auto* Layout = new QVBoxLayout(&Dialog);
  auto* Text =
      new QLabel(QString::fromUtf8("\r\nExporting signal to ASCII\r\n\r\nOne moment please...").remove('\r'), &Dialog);
  Text->setObjectName("Message");
  Layout->addWidget(Text);
  Layout->setSizeConstraint(QLayout::SetFixedSize);
  QTimer::singleShot(TestWaitMessageTime, &Dialog, &QDialog::accept);
  ExecDialog(Dialog);
}

}  // namespace quorvel
