// Disabling and enabling the other windows around a window shown as if modal.
#include "foundation/gui/forms/FormDisabling.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QWindow>

namespace quorvel {

// Shows one window in front while the program's other windows are disabled, and later undoes
// exactly that. The list filled on showing must be handed to the closing call: it holds only
// windows that were enabled before, so one disabled for another reason stays disabled. Form is
// enabled last because disabling its parent window disables it as well. PaintBeforeWork shares no
// state with the pair; it gets windows drawn before work that blocks the event loop.
void ShowFormDisablingOthers(QWidget* Form, TWindowList& WindowList) {
  WindowList.clear();
  if (Form == nullptr) return;
  if (QWidget* Popup = QApplication::activePopupWidget()) Popup->close();
  if (QWidget* Grabber = QWidget::mouseGrabber()) Grabber->releaseMouse();
  Form->show();
  Form->raise();
  Form->activateWindow();
  for (QWidget* Window : QApplication::topLevelWidgets()) {
    if (Window == Form || !Window->isVisible() || !Window->isEnabled()) continue;
    Window->setEnabled(false);
    WindowList.emplace_back(Window);
  }
  Form->setEnabled(true);
  Form->setFocus();
  Form->update();
}

void CloseFormEnablingOthers(QWidget* Form, const TWindowList& WindowList) {
  for (const QPointer<QWidget>& Window : WindowList) {
    if (Window) Window->setEnabled(true);
  }
  // The others are enabled even when there is no form, and before the form is hidden, so that an
  // enabled window is there to take the activation.
  if (Form == nullptr) return;
  Form->hide();
  Form->deleteLater();
}

void PaintBeforeWork(int MaxWaitMs) {
  const auto Shown = [] {
    // The list is built afresh for each check, since the events processed in between can show,
    // hide or destroy windows.
    TWindowList Windows;
    for (QWidget* Window : QApplication::topLevelWidgets()) {
      if (Window->isVisible()) Windows.emplace_back(Window);
    }
    return Windows;
  };
  const auto AllExposed = [&Shown] {
    for (const QPointer<QWidget>& Window : Shown()) {
      const QWindow* Handle = Window != nullptr ? Window->windowHandle() : nullptr;
      if (Handle != nullptr && !Handle->isExposed()) return false;
    }
    return true;
  };
  // The limit covers only the waiting: a window still unexposed when it runs out is repainted
  // below like the rest, and with 0 the events are processed once without any sleep.
  const QDeadlineTimer Deadline(MaxWaitMs);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  while (!AllExposed() && !Deadline.hasExpired()) {
    QThread::msleep(5);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  for (const QPointer<QWidget>& Window : Shown()) {
    if (Window != nullptr) Window->repaint();
  }
  // The painted pictures go out to the window system.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace quorvel
