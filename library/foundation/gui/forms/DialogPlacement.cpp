// Placing dialogs over the window that opens them and keeping windows inside the screen.
#include "foundation/gui/forms/DialogPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>

#include <algorithm>

namespace quorvel {

namespace {

// The frame's margins around the client area: the window's own once it is shown, else those
// of Like (the frame the window manager gives the owner is the best guess), else none.
QMargins FrameMargins(const QWidget& Window, const QWidget* Like) {
  const QWidget* From = Window.isVisible() ? &Window : (Like != nullptr && Like->isVisible() ? Like : nullptr);
  if (From == nullptr) return {};
  const QRect Frame = From->frameGeometry();
  const QRect Client = From->geometry();
  return {std::max(0, Client.left() - Frame.left()), std::max(0, Client.top() - Frame.top()),
          std::max(0, Frame.right() - Client.right()), std::max(0, Frame.bottom() - Client.bottom())};
}

// The size the window will have when shown: its own when it was resized, else its layout's,
// and never below what its layout needs (showing would grow it to that).
QSize SizeWhenShown(QWidget& Window) {
  if (!Window.isVisible()) {
    if (!Window.testAttribute(Qt::WA_Resized)) Window.adjustSize();
    const QSize Needed = Window.size().expandedTo(Window.minimumSizeHint()).expandedTo(Window.minimumSize());
    if (Needed != Window.size()) Window.resize(Needed);
  }
  return Window.size();
}

// Puts the window's frame at Frame (its client area shrunk by the margins).
void SetFrame(QWidget& Window, const QRect& Frame, const QMargins& M) {
  const QSize Client(Frame.width() - M.left() - M.right(), Frame.height() - M.top() - M.bottom());
  if (Client != Window.size()) Window.resize(Client);
  Window.move(Frame.topLeft());
}

}  // namespace

QRect ClampInside(const QRect& Window, const QRect& Screen) {
  const int Width = std::min(Window.width(), Screen.width());
  const int Height = std::min(Window.height(), Screen.height());
  const int Left = std::clamp(Window.left(), Screen.left(), Screen.left() + Screen.width() - Width);
  const int Top = std::clamp(Window.top(), Screen.top(), Screen.top() + Screen.height() - Height);
  return {Left, Top, Width, Height};
}

QRect CentredInside(const QRect& Owner, const QSize& Size, const QRect& Screen) {
  const QRect Centred(Owner.left() + (Owner.width() - Size.width()) / 2,
                      Owner.top() + (Owner.height() - Size.height()) / 2, Size.width(), Size.height());
  return ClampInside(Centred, Screen);
}

QRect AvailableScreenOf(const QWidget& W) {
  const QWidget& Window = *W.window();
  QScreen* Screen = Window.isVisible() ? QGuiApplication::screenAt(Window.frameGeometry().center()) : nullptr;
  if (Screen == nullptr) Screen = Window.screen();
  if (Screen == nullptr) Screen = QGuiApplication::primaryScreen();
  return Screen != nullptr ? Screen->availableGeometry() : QRect();
}

void KeepInsideScreen(QWidget& Window) {
  const QRect Screen = AvailableScreenOf(Window);
  if (Screen.isEmpty()) return;
  const QMargins M = FrameMargins(Window, Window.parentWidget() != nullptr ? Window.parentWidget()->window() : nullptr);
  const QSize Size = SizeWhenShown(Window);
  const QRect Frame(Window.isVisible() ? Window.frameGeometry().topLeft() : Window.pos(),
                    QSize(Size.width() + M.left() + M.right(), Size.height() + M.top() + M.bottom()));
  const QRect Inside = ClampInside(Frame, Screen);
  if (Inside != Frame) SetFrame(Window, Inside, M);
}

void CentreOver(QWidget& Window, const QWidget& Owner) {
  const QWidget& OwnerWindow = *Owner.window();
  const QRect Screen = AvailableScreenOf(OwnerWindow);
  if (Screen.isEmpty()) return;
  const QMargins M = FrameMargins(Window, &OwnerWindow);
  const QSize Size = SizeWhenShown(Window);
  const QSize FrameSize(Size.width() + M.left() + M.right(), Size.height() + M.top() + M.bottom());
  SetFrame(Window, CentredInside(OwnerWindow.frameGeometry(), FrameSize, Screen), M);
}

TModalDialogPlacement::TModalDialogPlacement(QDialog& Dialog) : FDialog(Dialog), FOwnParent(Dialog.parentWidget()) {
  if (Dialog.isVisible()) {
    KeepInsideScreen(Dialog);
    return;
  }
  // A dialog opened from a running modal dialog belongs above that one.
  QWidget* Modal = QApplication::activeModalWidget();
  if (Modal != nullptr && Modal != &Dialog && (FOwnParent == nullptr || FOwnParent->window() != Modal)) {
    Dialog.setParent(Modal, Dialog.windowFlags());
    FReparented = true;
  }
  // One that restored a place of its own keeps it, inside the screen.
  if (Dialog.parentWidget() != nullptr && !Dialog.testAttribute(Qt::WA_Moved)) {
    CentreOver(Dialog, *Dialog.parentWidget());
  } else {
    KeepInsideScreen(Dialog);
  }
}

TModalDialogPlacement::~TModalDialogPlacement() {
  if (FReparented) FDialog.setParent(FOwnParent, FDialog.windowFlags());
}

int ExecPlacedDialog(QDialog& Dialog) {
  const TModalDialogPlacement Placement(Dialog);
  return Dialog.exec();
}

}  // namespace quorvel
