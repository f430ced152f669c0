// The undo drop-down.
#include "viewer/display/layout/FrmPopupUndoRedo.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainer.h"

namespace quorvel {

// Shows the undo history as a modal drop-down and turns mouse and key input into one result.
// ShowModal clears the last result, fills the list through FormShow and runs a local event loop.
// The event filter moves the current row or calls Choose; a choice, Esc, hiding and the
// application's end all go through Finish, which keeps the first result and quits the loop. The
// delegate draws from the same line model and reads the current row as the line under the mouse.
// Lines are added before ShowModal, and CarryOutUndoRedoChoice acts on the choice afterwards.
TFrmPopupUndoRedo::TFrmPopupUndoRedo(QWidget* Parent) : QWidget(Parent, Qt::Popup) {
  setObjectName("FrmPopupUndoRedo");
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  LBUndoRedoItems = new QListWidget(this);
  LBUndoRedoItems->setObjectName("LBUndoRedoItems");
  // The list does not take ownership of its delegate; the delegate's constructor makes the form
  // its parent, which deletes it.
  LBUndoRedoItems->setItemDelegate(new TUndoRedoItemDelegate(*this));
  // Without tracking, Qt sends move events only while a button is held, and the highlight would
  // not follow the mouse.
  LBUndoRedoItems->setMouseTracking(true);
  LBUndoRedoItems->setUniformItemSizes(true);
  LBUndoRedoItems->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  LBUndoRedoItems->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  LBUndoRedoItems->setSelectionMode(QAbstractItemView::NoSelection);
  // Mouse events arrive at the viewport and key events at the list itself, so both need the
  // filter.
  LBUndoRedoItems->viewport()->installEventFilter(this);
  LBUndoRedoItems->installEventFilter(this);
  Layout->addWidget(LBUndoRedoItems);
  // The application's end cancels a drop-down that is still open.
  connect(qApp, &QCoreApplication::aboutToQuit, this,
          Guarded("TFrmPopupUndoRedo", "ApplicationQuit", [this] { Finish(mrCancel); }));
}

TFrmPopupUndoRedo::~TFrmPopupUndoRedo() = default;

int32_t TFrmPopupUndoRedo::EffectiveLineHeight() const {
  // A font height of 15 gives lines of 19 pixels unless LineHeight is set.
  return LineHeight > 0 ? LineHeight : QFontMetrics(LBUndoRedoItems->font()).height() + 4;
}

void TFrmPopupUndoRedo::FormShow() {
  FLines.Prepare();
  LBUndoRedoItems->clear();
  for (int32_t I = 0; I < FLines.Count(); ++I) LBUndoRedoItems->addItem(QString::fromStdString(FLines.DisplayText(I)));
  // No line is highlighted until the mouse moves over one.
  LBUndoRedoItems->setCurrentRow(-1);
  const QFontMetrics Metrics(LBUndoRedoItems->font());
  const auto Measure = TextWidth ? TextWidth : [&Metrics](const std::string& Text) {
    return static_cast<int32_t>(Metrics.horizontalAdvance(QString::fromStdString(Text)));
  };
  const auto [Width, Height] = FLines.Size(Measure, EffectiveLineHeight());
  resize(Width, Height);
}

TModalResult TFrmPopupUndoRedo::ShowModal() {
  // Finish ignores calls once a result is set, so a result left from an earlier run would keep
  // this one from ending.
  FModalResult = mrNone;
  Chosen = -1;
  FormShow();
  show();
  LBUndoRedoItems->setFocus();
  // If the drop-down was already closed while being shown, its quit has passed, and a loop started
  // now would wait for another.
  if (FModalResult == mrNone) {
    QEventLoop Loop;
    FLoop = &Loop;
    Loop.exec();
    // Loop is local to this block, so a later Finish must not find a pointer to it.
    FLoop = nullptr;
  }
  // The loop also ends when the application quits.
  if (FModalResult == mrNone) FModalResult = mrCancel;
  // The result is set by now, so the Cancel sent from hideEvent has no effect.
  hide();
  return FModalResult;
}

int32_t TFrmPopupUndoRedo::SelectedLine() const { return LBUndoRedoItems->currentRow(); }

void TFrmPopupUndoRedo::SelectLine(int32_t Line) {
  if (Line == SelectedLine()) return;
  LBUndoRedoItems->setCurrentRow(Line, QItemSelectionModel::NoUpdate);
  // The highlight can span several lines, so the whole viewport is repainted, not just the old and
  // the new row.
  LBUndoRedoItems->viewport()->update();
}

void TFrmPopupUndoRedo::Choose(int32_t Line) {
  const std::optional<int32_t> Choice = FLines.ChoiceFor(Line);
  // A line that offers no choice leaves the drop-down open.
  if (!Choice) return;
  Chosen = *Choice;
  Finish(mrOk);
}

void TFrmPopupUndoRedo::Finish(TModalResult Result) {
  // The first result wins. The hide below triggers hideEvent, which calls Finish(mrCancel) again
  // and would otherwise turn mrOk into mrCancel.
  if (FModalResult != mrNone) return;
  FModalResult = Result;
  if (FLoop != nullptr) FLoop->quit();
  if (isVisible()) hide();
}

bool TFrmPopupUndoRedo::eventFilter(QObject* Watched, QEvent* Event) {
  bool Handled = false;
  GuardCall("TFrmPopupUndoRedo", "eventFilter", [&] {
    if (Watched == LBUndoRedoItems->viewport()) {
      if (Event->type() == QEvent::MouseMove) {
        const auto* Mouse = static_cast<QMouseEvent*>(Event);
        // Below the last line indexAt gives an invalid index, whose row is -1, so the highlight
        // goes away.
        SelectLine(LBUndoRedoItems->indexAt(Mouse->position().toPoint()).row());
        Handled = true;
      } else if (Event->type() == QEvent::MouseButtonRelease) {
        const auto* Mouse = static_cast<QMouseEvent*>(Event);
        if (Mouse->button() == Qt::LeftButton) Choose(LBUndoRedoItems->indexAt(Mouse->position().toPoint()).row());
        Handled = true;
      } else if (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonDblClick) {
        // Swallowed so that the list does not move its current row by itself; the choice is made
        // on release.
        Handled = true;
      }
    } else if (Watched == LBUndoRedoItems && Event->type() == QEvent::KeyRelease &&
               static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
      Finish(mrCancel);
      Handled = true;
    }
  });
  return Handled || QWidget::eventFilter(Watched, Event);
}

void TFrmPopupUndoRedo::keyReleaseEvent(QKeyEvent* Event) {
  GuardCall("TFrmPopupUndoRedo", "keyReleaseEvent", [&] {
    if (Event->key() == Qt::Key_Escape) Finish(mrCancel);
  });
}

void TFrmPopupUndoRedo::hideEvent(QHideEvent* Event) {
  // A click outside closes the drop-down: without a choice that is Cancel.
  GuardCall("TFrmPopupUndoRedo", "hideEvent", [&] { Finish(mrCancel); });
  QWidget::hideEvent(Event);
}

// ---- Drawing ----

TUndoRedoItemDelegate::TUndoRedoItemDelegate(TFrmPopupUndoRedo& Form) : QStyledItemDelegate(&Form), FForm(Form) {}

void TUndoRedoItemDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                                  const QModelIndex& Index) const {
  GuardCall("TUndoRedoItemDelegate", "paint", [&] {
    const TUndoRedoLines& Lines = FForm.Lines();
    const int32_t Line = Index.row();
    if (Line < 0 || Line >= Lines.Count()) return;
    const QPalette& Palette = FForm.palette();
    const QRect R = Option.rect;
    QColor Back = Palette.color(QPalette::Active, QPalette::Button);
    QColor Text = Palette.color(QPalette::Active, QPalette::ButtonText);
    // This test comes first, so a line that can't be chosen is not drawn highlighted.
    if (!Lines.IsChoosable(Line)) {
      Text = Palette.color(QPalette::Disabled, QPalette::WindowText);
    } else if (Lines.IsHighlighted(Line, FForm.SelectedLine())) {
      Back = Palette.color(QPalette::Active, QPalette::Highlight);
      Text = Palette.color(QPalette::Active, QPalette::HighlightedText);
    }
    Painter->save();
    Painter->fillRect(R, Back);
    if (Lines.IsSeparator(Line)) {
      // A black line with a white one under it: a row with top 38 and height 19 gets them at 47
      // and 48.
      const int32_t Y = R.top() + R.height() / 2;
      Painter->setPen(Qt::black);
      Painter->drawLine(R.left() + 2, Y, R.right() - 2, Y);
      Painter->setPen(Qt::white);
      Painter->drawLine(R.left() + 2, Y + 1, R.right() - 2, Y + 1);
    } else {
      Painter->setPen(Text);
      Painter->setFont(Option.font);
      // The left margin of 20 pixels is the same 20 that sizeHint adds to the width.
      Painter->drawText(R.adjusted(20, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        QString::fromStdString(Lines.DisplayText(Line)));
    }
    Painter->restore();
  });
}

QSize TUndoRedoItemDelegate::sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const {
  const QSize Base = QStyledItemDelegate::sizeHint(Option, Index);
  // Follows the same rule as EffectiveLineHeight, from which FormShow sizes the window; if the two
  // differ, the rows no longer fit it.
  const int32_t Height = FForm.LineHeight > 0 ? FForm.LineHeight : QFontMetrics(Option.font).height() + 4;
  return {Base.width() + 20, Height};
}

// ---- Carrying out a choice ----

void CarryOutUndoRedoChoice(TQVEDFPanelXMLLayoutContainer& Container, int32_t Chosen) {
  // Tested before the sign, so the request works whatever its value. Other negative values, such
  // as the -1 of a cancelled drop-down, do nothing.
  if (Chosen == TUndoRedoLines::AbortRequest) {
    Container.AbortDrawing();
  } else if (Chosen >= 0) {
    Container.GoToState(Chosen);
  }
}

}  // namespace quorvel
