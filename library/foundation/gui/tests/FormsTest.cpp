// The wait, progress and message windows off screen, driven through their buttons: the
// shortened file name and Cancel of the wait window, clamped progress, the error window's
// More/Less Info and height, the message box that closes itself, the thread wait's OK and
// Cancel, and the windows disabled around a window shown as if modal.
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

#include "foundation/ManualMessagePump.h"
#include "foundation/Prompter.h"
#include "foundation/gui/forms/FormDisabling.h"
#include "foundation/gui/forms/FrmFlashingMessage.h"
#include "foundation/gui/forms/FrmProgress.h"
#include "foundation/gui/forms/FrmProgressBar.h"
#include "foundation/gui/forms/FrmShowErrorMsg.h"
#include "foundation/gui/forms/FrmShowMessageAgain.h"
#include "foundation/gui/forms/FrmWait.h"
#include "foundation/gui/forms/FrmWaitForThreadToFinish.h"
#include "foundation/gui/forms/MessageDialog.h"

namespace quorvel {
namespace {

class FormsTest : public ::testing::Test {
 protected:
  TManualMessagePump Pump;
  TScopedMessagePump Installed{Pump};
};

TEST_F(FormsTest, WaitWindowShortensTheFileNameAndRemembersCancel) {
  TFrmWait Form;
  EXPECT_TRUE(Form.LblFilename->text().isEmpty());
  Form.SetMessage("Searching for files...");
  EXPECT_EQ(Form.LblMessage->text(), "Searching for files...");
  const std::string Long =
      "/srv/sleeplab/recordings/2024/january/patient-00417/night-one/" + std::string(60, 'x') + "/PSG_2024-01-17.edf";
  Form.SetFileName(Long);
  EXPECT_EQ(Form.FileName(), Long);
  const QString Shown = Form.LblFilename->text();
  EXPECT_TRUE(Shown.endsWith("/PSG_2024-01-17.edf")) << Shown.toStdString();
  EXPECT_TRUE(Shown.contains("...")) << Shown.toStdString();
  EXPECT_LE(QFontMetrics(Form.LblFilename->font()).horizontalAdvance(Shown), Form.LblMessage->width() - 20);
  EXPECT_GT(Form.LblMessage->width(), 300);  // laid out at the window's width before it shows
  Form.SetFileName("/data/a.edf");
  EXPECT_EQ(Form.LblFilename->text(), "/data/a.edf");

  Form.UseHourGlassAnimation();
  EXPECT_TRUE(Form.Animate->Active());
  Form.SetAnimation(TCommonAVI::aviNone);
  EXPECT_FALSE(Form.Animate->Active());
  EXPECT_FALSE(Form.Cancelled());
  Form.BtnCancel->click();
  EXPECT_TRUE(Form.Cancelled());
}

TEST_F(FormsTest, ProgressIsClampedAndLetsMessagesRun) {
  TFrmProgressBar Bar;
  TFrmProgress Progress;
  for (const auto& [Given, Shown] : {std::pair{150, 100}, {-5, 0}, {42, 42}, {100, 100}, {0, 0}}) {
    SCOPED_TRACE(Given);
    Bar.SetPosition(Given);
    EXPECT_EQ(Bar.ProgressBar->value(), Shown);
    Progress.SetPosition(Given);
    EXPECT_EQ(Progress.Position(), Shown);
  }
  int Ran = 0;
  Pump.PostQueuedCall([&] { ++Ran; });
  Bar.SetMessage("Reading");
  EXPECT_EQ(Ran, 1);
  EXPECT_EQ(Bar.LblMessage->text(), "Reading");
  Bar.BtnCancel->click();
  EXPECT_TRUE(Bar.Cancelled());
  EXPECT_EQ(Bar.result(), mrCancel);

  Progress.SetDescription("Detecting threshold excesses");
  Progress.SetCurrentStage("Analysing....");
  EXPECT_EQ(Progress.Description(), "Detecting threshold excesses");
  EXPECT_EQ(Progress.CurrentStage(), "Analysing....");
  TFrmProgress* Told = nullptr;
  Progress.OnCancel = [&](TFrmProgress& Sender) { Told = &Sender; };
  Progress.BtnCancel->click();
  EXPECT_TRUE(Progress.Cancelled());
  EXPECT_EQ(Told, &Progress);
}

TEST_F(FormsTest, ErrorWindowTogglesItsExtendedTextAndFitsItsHeight) {
  TFrmShowErrorMsg Form;
  EXPECT_FALSE(Form.Image1->pixmap().isNull());
  Form.SetErrorMessage("The layout could not be applied.");
  EXPECT_TRUE(Form.BtnShowMore->isHidden());
  const int Short = Form.height();
  // Laid out before it shows: the one-line message is measured at the window's width, and
  // the height is the bottom and more-info panels plus both parts.
  const int Line = Form.LblErrorMessage->heightForWidth(Form.LblErrorMessage->width());
  EXPECT_LT(Line, 2 * QFontMetrics(Form.LblErrorMessage->font()).lineSpacing());
  EXPECT_EQ(Short, Form.pnlBottom->height() + Form.pnlMoreInfo->height() + (Line + 5) + 5);
  EXPECT_EQ(Form.minimumHeight(), Short);
  EXPECT_EQ(Form.maximumHeight(), Short);

  Form.SetExtendedInfo("Line 1\r\nLine 2\r\nLine 3\r\nLine 4");
  EXPECT_FALSE(Form.BtnShowMore->isHidden());
  EXPECT_EQ(Form.BtnShowMore->text(), "More Info >>");
  EXPECT_TRUE(Form.LblExtendedInfo->isHidden());
  EXPECT_EQ(Form.height(), Short);

  Form.BtnShowMore->click();
  EXPECT_TRUE(Form.ShowMore());
  EXPECT_EQ(Form.BtnShowMore->text(), "Less Info <<");
  EXPECT_FALSE(Form.LblExtendedInfo->isHidden());
  const int Long = Form.height();
  EXPECT_GE(Long, Short + 3 * QFontMetrics(Form.LblExtendedInfo->font()).lineSpacing());
  EXPECT_EQ(Form.maximumHeight(), Long);

  Form.BtnShowMore->click();
  EXPECT_EQ(Form.BtnShowMore->text(), "More Info >>");
  EXPECT_EQ(Form.height(), Short);

  // A long error text wraps to the width and makes the window taller; a wider window
  // wraps it into fewer lines.
  Form.SetErrorMessage(std::string(40, 'w') + std::string(30, ' ') +
                       "The file could not be opened because it is "
                       "used by another program, or because the folder cannot be read by the current user.");
  const int Wrapped = Form.height();
  EXPECT_GT(Wrapped, Short);
  Form.show();
  Form.resize(1400, Form.height());
  QCoreApplication::processEvents();
  EXPECT_LT(Form.height(), Wrapped);
}

TEST_F(FormsTest, MessageBoxWithATimeOutAnswersOkOrTheButtonChosenFirst) {
  EXPECT_EQ(ExecuteMessageDialog({TMsgDlgType::mtInformation, "Analysis", "Done", mbYesNo, 30}, nullptr), mrOk);
  // Answered before the time-out: the answer counts.
  QTimer::singleShot(0, [] {
    auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(Box, nullptr);
    Box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(ExecuteMessageDialog({TMsgDlgType::mtConfirmation, "", "Go on?", mbYesNo, 60000}, nullptr), mrNo);
  const auto Box = CreateMessageDialog({TMsgDlgType::mtError, "", "x", 0, 0}, nullptr);
  EXPECT_EQ(Box->windowTitle(), QApplication::applicationName());
  EXPECT_EQ(Box->icon(), QMessageBox::Critical);
  EXPECT_EQ(Box->standardButtons(), QMessageBox::Ok);
  // A prompt may name the button that Enter presses; one it does not offer changes nothing.
  const auto No = CreateMessageDialog({TMsgDlgType::mtWarning, "", "x", mbYesNo, 0, mbNo}, nullptr);
  EXPECT_EQ(No->defaultButton(), No->button(QMessageBox::No));
  const auto Absent = CreateMessageDialog({TMsgDlgType::mtWarning, "", "x", mbYesNo, 0, mbCancel}, nullptr);
  EXPECT_NE(Absent->defaultButton(), Absent->button(QMessageBox::No));
  // A box whose choices are not yes or no names its buttons; a caption for a button it lacks is passed over.
  const auto Named = CreateMessageDialog(
      {TMsgDlgType::mtError, "", "x", mbRetry | mbYes | mbCancel, 0, mbRetry, {{mbYes, "Save As..."}, {mbNo, "N"}}},
      nullptr);
  EXPECT_EQ(Named->button(QMessageBox::Yes)->text(), "Save As...");
  EXPECT_EQ(Named->button(QMessageBox::No), nullptr);
  EXPECT_EQ(Named->defaultButton(), Named->button(QMessageBox::Retry));
}

TEST_F(FormsTest, ThreadWaitEndsWithOkWhenTheThreadEndsAndCancelWhenAsked) {
  {
    // A thread that has already ended.
    TFrmWaitForThreadToFinish Form;
    Form.SetThread(TWaitHandle::Create(true));
    Form.SetMessage("Not all annotations have been read yet.");
    EXPECT_EQ(Form.exec(), mrOk);
  }
  {
    // A thread that ends while the window waits.
    TFrmWaitForThreadToFinish Form;
    const TWaitHandle Handle = TWaitHandle::Create();
    Form.SetThread(Handle);
    std::thread Worker([Handle] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      Handle.Set();
    });
    EXPECT_EQ(Form.exec(), mrOk);
    Worker.join();
    EXPECT_FALSE(Form.Cancelled());
  }
  {
    // A thread that never ends: Cancel, clicked from the messages that run during the wait.
    TFrmWaitForThreadToFinish Form;
    Form.SetThread(TWaitHandle::Create());
    Pump.PostQueuedCall([&Form] { Form.BtnCancel->click(); });
    EXPECT_EQ(Form.exec(), mrCancel);
    EXPECT_TRUE(Form.Cancelled());
  }
}

TEST_F(FormsTest, AWindowShownAsIfModalDisablesTheOthersUntilItCloses) {
  QWidget Main;
  Main.show();
  QWidget Hidden;
  auto* Form = new TFrmWait();
  QPointer<QWidget> Watch(Form);
  TWindowList Disabled;
  ShowFormDisablingOthers(Form, Disabled);
  EXPECT_TRUE(Form->isVisible());
  EXPECT_TRUE(Form->isEnabled());
  EXPECT_FALSE(Main.isEnabled());
  EXPECT_TRUE(Hidden.isEnabled());
  ASSERT_EQ(Disabled.size(), 1u);
  CloseFormEnablingOthers(Form, Disabled);
  EXPECT_TRUE(Main.isEnabled());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Watch.isNull());
}

TEST_F(FormsTest, NoticesFitTheirText) {
  TFrmFlashingMessage Notice;
  Notice.SetMessage("Export to EDF(+) in progress.\r\n\r\nPlease wait a moment.");
  const QFontMetrics Metrics(Notice.LblMessage->font());
  EXPECT_EQ(Notice.width(), Metrics.horizontalAdvance("Export to EDF(+) in progress.") + 20);
  EXPECT_EQ(Notice.height(), 3 * Metrics.lineSpacing() + 16);

  TFrmShowMessageAgain Again;
  Again.SetMessage("The following signals contain DC-attenuated components:\r\n\r\n - EEG");
  EXPECT_FALSE(Again.DontShowAgain());
  Again.CBDontShowAgain->setChecked(true);
  EXPECT_TRUE(Again.DontShowAgain());
}

}  // namespace
}  // namespace quorvel
