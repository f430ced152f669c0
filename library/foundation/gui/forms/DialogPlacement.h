// Where dialogs and floating tool windows open: a dialog opens above the window that opens it
// (the modal dialog that is running, if any, else its own parent), centred over that window,
// and every window opens whole inside the available geometry of its screen (task bars and
// panels left out), so that no button lies off the screen.
#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

class QDialog;

namespace quorvel {

// Window moved (not resized, unless it is larger than Screen, when it is cut to it) so that
// it lies inside Screen; a window that fits keeps its place.
QRect ClampInside(const QRect& Window, const QRect& Screen);

// A window of Size centred over Owner, then clamped inside Screen.
QRect CentredInside(const QRect& Owner, const QSize& Size, const QRect& Screen);

// The available geometry of the screen under the centre of W's window (the primary screen
// when none is there).
QRect AvailableScreenOf(const QWidget& W);

// Before a modal dialog runs: when another modal dialog is running, the dialog is parented
// to it so that it opens above it (a dialog parented to the main window would open under
// the dialog that asked for it); then it is centred over its parent's window and kept
// inside the screen. A dialog that is already shown is only kept inside the screen.
class TModalDialogPlacement {
 public:
  explicit TModalDialogPlacement(QDialog& Dialog);
  // Gives the dialog its own parent back.
  ~TModalDialogPlacement();
  TModalDialogPlacement(const TModalDialogPlacement&) = delete;
  TModalDialogPlacement& operator=(const TModalDialogPlacement&) = delete;

 private:
  QDialog& FDialog;
  QPointer<QWidget> FOwnParent;
  bool FReparented = false;
};

// Runs Dialog modally with TModalDialogPlacement; answers exec's result.
int ExecPlacedDialog(QDialog& Dialog);

// A window (shown or not) moved whole inside the available geometry of its screen.
void KeepInsideScreen(QWidget& Window);

// A window that is not shown yet, centred over Owner's window and kept inside the screen.
void CentreOver(QWidget& Window, const QWidget& Owner);

}  // namespace quorvel
