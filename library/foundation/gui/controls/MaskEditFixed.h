// A single-line edit whose input follows an edit mask (see foundation/EditMask.h): literals
// stand in place, each position takes only its kind of character and is overwritten, empty
// positions show the blank, and leaving the edit with an empty required position is an
// error. Escaped "/" and ":" in a mask stay as they are; unescaped ones show the user's
// date and time separators.
#pragma once

#include <QLineEdit>
#include <string>

#include "foundation/EditMask.h"
#include "foundation/Exceptions.h"

namespace quorvel {

// The error of a masked edit left with an empty required position.
QUORVEL_DECLARE_EXCEPTION(EDBEditError, Exception);

// GUI thread only. Texts are UTF-8; masks hold characters of the basic multilingual plane.
class TCustomMaskEditFixed : public QLineEdit {
  Q_OBJECT

 public:
  explicit TCustomMaskEditFixed(QWidget* Parent = nullptr);

  const std::string& EditMask() const { return FEditMask; }
  // Takes the mask (with the user's separators) and formats the current text into it.
  void SetEditMask(const std::string& Mask);
  bool IsMasked() const { return FMask.Active(); }
  const TEditMask& Mask() const { return FMask; }

  // Without a mask the plain text; with one, the edit text read back by the mask's rules.
  std::string Text() const;
  void SetText(const std::string& Value);
  // The text shown, literals included.
  std::string EditText() const;
  void SetEditText(const std::string& Value);
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }

  // Raises EDBEditError when the text was changed and a required position is empty, after
  // taking the focus back and putting the cursor on that position.
  void ValidateEdit();

  // Editing as the keyboard and the clipboard do it.
  void CutToClipboard();
  void PasteFromClipboard();
  // Types the characters at the cursor; false (and a beep) at the first one refused.
  bool TypeText(const QString& Typed);

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;

 private:
  void KeyPress(QKeyEvent* Event);
  void SetPositionChar(int Position, QChar C);
  void BlankRange(int From, int To);
  void SnapCursor();

  std::string FEditMask;
  TEditMask FMask;
  bool FModified = false;
  // The text when the edit took the focus, for Escape.
  QString FTextBeforeEditing;
};

// The published form of the masked edit.
class TMaskEditFixed final : public TCustomMaskEditFixed {
  Q_OBJECT

 public:
  using TCustomMaskEditFixed::TCustomMaskEditFixed;
};

}  // namespace quorvel
