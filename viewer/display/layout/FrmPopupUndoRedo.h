// The drop-down under the main window's undo button: the screen's undo history with the
// current layout marked. Moving the mouse highlights every step that the line under it would
// undo or redo; a click chooses (a history position, or the request to abort the running
// action); Esc, a click outside and the application's end cancel. The owner fills the lines,
// places the drop-down, calls ShowModal and carries out Chosen (CarryOutUndoRedoChoice).
#pragma once

#include <QListWidget>
#include <QStyledItemDelegate>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/Prompter.h"
#include "viewer/display/helpers/layout/UndoRedoLines.h"

class QEventLoop;

namespace quorvel {

class TQVEDFPanelXMLLayoutContainer;

class TFrmPopupUndoRedo : public QWidget {
  Q_OBJECT

 public:
  explicit TFrmPopupUndoRedo(QWidget* Parent = nullptr);
  ~TFrmPopupUndoRedo() override;

  QListWidget* LBUndoRedoItems = nullptr;

  // ---- Filled before showing ----

  void AddItem(const std::string& Text, int32_t StepIndex) { FLines.AddItem(Text, StepIndex); }
  void SetActionRunning(bool Running) { FLines.SetActionRunning(Running); }
  void SetPosition(int32_t Position) { FLines.Position = Position; }
  TUndoRedoLines& Lines() { return FLines; }
  // Text widths and the line height of the size; the list's font metrics when unset.
  std::function<int32_t(const std::string&)> TextWidth;
  int32_t LineHeight = 0;

  // Prepares the lines, fills the list and sizes the drop-down (done by ShowModal).
  void FormShow();
  // Shows the drop-down and runs the events until a line is chosen or the drop-down closes;
  // mrOk with Chosen set, or mrCancel.
  TModalResult ShowModal();
  // The choice: a history position, or TUndoRedoLines::AbortRequest; -1 until chosen.
  int32_t Chosen = -1;
  TModalResult ModalResult() const { return FModalResult; }

  // The line under the mouse (-1: none); Choose acts as a click on a line.
  int32_t SelectedLine() const;
  void SelectLine(int32_t Line);
  void Choose(int32_t Line);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  void Finish(TModalResult Result);
  int32_t EffectiveLineHeight() const;

  TUndoRedoLines FLines;
  TModalResult FModalResult = mrNone;
  QEventLoop* FLoop = nullptr;
};

// Draws the lines of the drop-down from its line model.
class TUndoRedoItemDelegate : public QStyledItemDelegate {
 public:
  explicit TUndoRedoItemDelegate(TFrmPopupUndoRedo& Form);
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

 private:
  TFrmPopupUndoRedo& FForm;
};

// Carries out a choice of the drop-down on the screen: the request to abort stops the page
// load at once; a position is a structural command (run once a page load has unwound).
void CarryOutUndoRedoChoice(TQVEDFPanelXMLLayoutContainer& Container, int32_t Chosen);

}  // namespace quorvel
