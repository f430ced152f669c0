// Disabling and enabling the other windows around a window shown as if modal.
#include "foundation/gui/forms/FormDisabling.h"

#include <QApplication>

namespace quorvel {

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
  if (Form == nullptr) return;
  Form->hide();
  Form->deleteLater();
}

}  // namespace quorvel
