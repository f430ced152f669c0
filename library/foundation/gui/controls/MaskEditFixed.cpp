// The masked edit's keys, clipboard, focus and validation.
#include "foundation/gui/controls/MaskEditFixed.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include "foundation/ExceptionGuard.h"
#include "foundation/Locale.h"

namespace quorvel {

TCustomMaskEditFixed::TCustomMaskEditFixed(QWidget* Parent) : QLineEdit(Parent) { setObjectName("MaskEditFixed"); }

void TCustomMaskEditFixed::SetEditMask(const std::string& Mask) {
  // The value has to be read while the old mask is still in place, since Text uses FMask to strip
  // the literals; SetText below lays it out under the new mask.
  const std::string Old = Text();
  FEditMask = Mask;
  const TFormatSettings& Settings = UserDefaultFormatSettings();
  FMask = TEditMask(Mask, Settings.DateSeparator, Settings.TimeSeparator);
  // Set before the text goes in, because a line edit cuts its text to the maximum length. Without
  // a mask the usual limit of a line edit, 32767, returns.
  setMaxLength(FMask.Active() ? static_cast<int>(FMask.Length()) : 32767);
  SetText(Old);
}

std::string TCustomMaskEditFixed::Text() const {
  const std::string Shown = text().toStdString();
  return FMask.Active() ? FMask.Unmask(Shown) : Shown;
}

// Takes the value without the mask's literals and lets Format add them; SetEditText is the
// counterpart for text as shown. Neither marks the edit as modified.
void TCustomMaskEditFixed::SetText(const std::string& Value) {
  setText(QString::fromStdString(FMask.Active() ? FMask.Format(Value) : Value));
  if (FMask.Active()) setCursorPosition(FMask.NextInput(0));
}

std::string TCustomMaskEditFixed::EditText() const { return text().toStdString(); }

void TCustomMaskEditFixed::SetEditText(const std::string& Value) {
  if (!FMask.Active()) {
    setText(QString::fromStdString(Value));
    return;
  }
  // Whatever is given, the shown text keeps the mask's length and literals.
  QString Shown = QString::fromStdString(Value).left(static_cast<int>(FMask.Length()));
  QString Full = QString::fromStdString(FMask.EmptyText());
  for (int I = 0; I < Shown.size(); ++I) {
    // Characters at literal positions are dropped, and positions beyond a short value keep the
    // blank from EmptyText. The characters are not put through Accept here.
    if (FMask.IsInput(static_cast<size_t>(I))) Full[I] = Shown[I];
  }
  setText(Full);
}

// Checks only a masked text that was modified, so passing through an incomplete field untouched
// raises nothing. Focus and cursor are moved to the first missing position before the throw, as
// nothing after it would run.
void TCustomMaskEditFixed::ValidateEdit() {
  if (!FMask.Active() || !FModified) return;
  const int32_t Missing = FMask.FirstMissing(EditText());
  if (Missing < 0) return;
  setFocus();
  setCursorPosition(Missing);
  QApplication::beep();
  throw EDBEditError("Invalid input value.  Use escape key to abandon changes");
}

void TCustomMaskEditFixed::SetPositionChar(int Position, QChar C) {
  QString Shown = text();
  if (Position < 0 || Position >= Shown.size()) return;
  Shown[Position] = C;
  // setText moves the cursor to the end, so the position is kept and put back.
  const int Cursor = cursorPosition();
  setText(Shown);
  setCursorPosition(Cursor);
  FModified = true;
}

// Clears the input positions from From up to but not including To. Literals stay and nothing moves
// up from the right, so the text keeps the length the mask needs. The cursor ends at From.
void TCustomMaskEditFixed::BlankRange(int From, int To) {
  QString Shown = text();
  const QChar Blank(static_cast<char16_t>(FMask.Blank()));
  for (int I = std::max(From, 0); I < std::min(To, static_cast<int>(Shown.size())); ++I) {
    if (FMask.IsInput(static_cast<size_t>(I))) Shown[I] = Blank;
  }
  setText(Shown);
  setCursorPosition(std::max(From, 0));
  FModified = true;
}

void TCustomMaskEditFixed::SnapCursor() {
  // With a selection the cursor is left alone, since setting its position would drop the
  // selection.
  if (!FMask.Active() || hasSelectedText()) return;
  setCursorPosition(FMask.NextInput(cursorPosition()));
}

// The shared way in for typed and pasted text. Under a mask the characters are placed one at a
// time and the first one refused stops the rest: if the third of four is refused, the first two
// stay and the fourth is not tried.
bool TCustomMaskEditFixed::TypeText(const QString& Typed) {
  if (!FMask.Active()) {
    insert(Typed);
    FModified = true;
    return true;
  }
  // Blanking also puts the cursor at the start of the selection, which is where the first new
  // character goes.
  if (hasSelectedText()) BlankRange(selectionStart(), selectionStart() + static_cast<int>(selectedText().size()));
  for (const QChar Q : Typed) {
    const int32_t Position = FMask.NextInput(cursorPosition());
    const char32_t C =
        Position < static_cast<int32_t>(FMask.Length()) ? FMask.Accept(static_cast<size_t>(Position), Q.unicode()) : 0;
    // Zero means that the mask refused the character or that no input position is left; a value
    // above FFFF hex would not fit into the single QChar stored per position.
    if (C == 0 || C > 0xFFFF) {
      QApplication::beep();
      return false;
    }
    setCursorPosition(Position);
    SetPositionChar(Position, QChar(static_cast<char16_t>(C)));
    // Skips literals, so the user need not type the separators.
    setCursorPosition(FMask.NextInput(Position + 1));
  }
  return true;
}

void TCustomMaskEditFixed::CutToClipboard() {
  if (!hasSelectedText()) return;
  QApplication::clipboard()->setText(selectedText());
  if (FMask.Active()) {
    BlankRange(selectionStart(), selectionStart() + static_cast<int>(selectedText().size()));
  } else {
    del();
    FModified = true;
  }
}

// Read-only edits are kept out by KeyPress and the context menu, not here.
void TCustomMaskEditFixed::PasteFromClipboard() { TypeText(QApplication::clipboard()->text()); }

// The order of the tests matters: Escape works with or without a mask, an edit without a mask is
// left to the base class, and under a mask every key that changes text must be caught before the
// base class could insert or delete around the literals.
void TCustomMaskEditFixed::KeyPress(QKeyEvent* Event) {
  // Escape abandons the changes since the edit took the focus; with nothing to abandon it is
  // left to the window, so that a dialog's Escape still cancels it.
  if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
    if (text() == FTextBeforeEditing) {
      FModified = false;
      Event->ignore();
      return;
    }
    setText(FTextBeforeEditing);
    FModified = false;
    if (FMask.Active()) SnapCursor();
    Event->accept();
    return;
  }
  if (!FMask.Active()) {
    const QString Before = text();
    QLineEdit::keyPressEvent(Event);
    // Comparing the text keeps cursor movement and copying from counting as a change.
    if (text() != Before) FModified = true;
    return;
  }
  // The base class still moves, selects and copies in a read-only edit but changes nothing, so the
  // masked editing below is passed over.
  if (isReadOnly()) {
    QLineEdit::keyPressEvent(Event);
    return;
  }
  if (Event->matches(QKeySequence::Paste)) return PasteFromClipboard();
  if (Event->matches(QKeySequence::Cut)) return CutToClipboard();
  if (Event->key() == Qt::Key_Backspace) {
    if (hasSelectedText())
      return BlankRange(selectionStart(), selectionStart() + static_cast<int>(selectedText().size()));
    // The search starts one place left of the cursor, so a literal there is stepped over instead
    // of erased. A negative result means that no input position lies to the left, and the key does
    // nothing.
    const int32_t Position = FMask.PreviousInput(cursorPosition() - 1);
    if (Position >= 0) BlankRange(Position, Position + 1);
    return;
  }
  if (Event->key() == Qt::Key_Delete) {
    if (hasSelectedText())
      return BlankRange(selectionStart(), selectionStart() + static_cast<int>(selectedText().size()));
    const int32_t Position = FMask.NextInput(cursorPosition());
    if (Position < static_cast<int32_t>(FMask.Length())) BlankRange(Position, Position + 1);
    return;
  }
  const QString Typed = Event->text();
  // Keys held with Control, Alt or Meta are shortcuts and must reach the base class instead of
  // being typed into the mask.
  const bool Printable = !Typed.isEmpty() && Typed[0].isPrint() &&
                         (Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
  if (Printable) {
    TypeText(Typed);
    return;
  }
  // Moving, selecting, copying and the rest as a line edit does it; the cursor then lands on
  // an input position.
  QLineEdit::keyPressEvent(Event);
  // After Left the cursor must go on to the left. SnapCursor searches to the right and would push
  // it back over the literal just reached, so the cursor could never cross one. The limit of 0
  // covers the case of no earlier input position.
  if (Event->key() == Qt::Key_Left && !hasSelectedText()) {
    setCursorPosition(std::max(FMask.PreviousInput(cursorPosition()), 0));
  } else {
    SnapCursor();
  }
}

void TCustomMaskEditFixed::keyPressEvent(QKeyEvent* Event) {
  GuardCall("TCustomMaskEditFixed", "KeyPress", [&] { KeyPress(Event); });
}

void TCustomMaskEditFixed::focusInEvent(QFocusEvent* Event) {
  QLineEdit::focusInEvent(Event);
  GuardCall("TCustomMaskEditFixed", "DoEnter", [&] {
    // This is the text that Escape restores, so it is taken anew each time the edit gains the
    // focus.
    FTextBeforeEditing = text();
    SnapCursor();
  });
}

void TCustomMaskEditFixed::focusOutEvent(QFocusEvent* Event) {
  QLineEdit::focusOutEvent(Event);
  // ValidateEdit can throw, so it runs inside the guard, after the base class has finished its own
  // focus handling.
  GuardCall("TCustomMaskEditFixed", "DoExit", [&] { ValidateEdit(); });
}

void TCustomMaskEditFixed::mouseReleaseEvent(QMouseEvent* Event) {
  QLineEdit::mouseReleaseEvent(Event);
  // A click may land on a literal, so the cursor moves on to an input position; a selection made
  // by dragging stays.
  GuardCall("TCustomMaskEditFixed", "MouseUp", [&] { SnapCursor(); });
}

void TCustomMaskEditFixed::contextMenuEvent(QContextMenuEvent* Event) {
  GuardCall("TCustomMaskEditFixed", "ContextPopup", [&] {
    // The edit's own menu, with cut and paste through the mask.
    QMenu Menu(this);
    QAction* Cut = Menu.addAction("Cut", Guarded("TCustomMaskEditFixed", "Cut", [this] { CutToClipboard(); }));
    QAction* Copy = Menu.addAction("Copy", Guarded("TCustomMaskEditFixed", "Copy", [this] { copy(); }));
    QAction* Paste =
        Menu.addAction("Paste", Guarded("TCustomMaskEditFixed", "Paste", [this] { PasteFromClipboard(); }));
    Menu.addSeparator();
    Menu.addAction("Select All", Guarded("TCustomMaskEditFixed", "SelectAll", [this] { selectAll(); }));
    Cut->setEnabled(hasSelectedText() && !isReadOnly());
    Copy->setEnabled(hasSelectedText());
    Paste->setEnabled(!isReadOnly() && !QApplication::clipboard()->text().isEmpty());
    // exec returns only after the menu has closed, so the menu can live on the stack and the
    // enabled states set above hold while it is open.
    Menu.exec(Event->globalPos());
  });
}

}  // namespace quorvel
