// The dialog that edits the shortcut keys of one annotation definition: a list with one key
// per line and a box that takes a key by pressing it (the box is never typed into), with a
// note when another definition already uses that key.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

#include "foundation/Prompter.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;

namespace quorvel {

class TUserAnnotationList;

// Made for one use. GUI thread only. The item list is only read, to find keys in use.
class TFrmEditShortcuts : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmEditShortcuts(QWidget* Parent = nullptr);

  // Null: no key counts as in use.
  void SetItems(const TUserAnnotationList* Items) { FItems = Items; }
  // One line per double-quoted part (the whole text when it has none).
  void SetShortcutsText(const std::string& Text);
  // Every line between double quotes, joined by ";".
  std::string GetShortcutsText() const;

  // 0 browsing, 1 adding, 2 editing the selected line.
  uint8_t EditState() const { return FEditState; }
  bool Changed() const { return FChanged; }

  // ---- Handlers ----

  void ShowCurrent();
  void LBShortcutsClick();
  void BtnAddClick();
  void EdtShortcutChange();
  // A key pressed while the box is active (the modifier keys alone change nothing).
  void CaptureKey(const QKeyEvent& Event);
  void BtnSaveClick();
  void BtnCancelClick();
  void BtnRemoveClick();
  void SetEditState(uint8_t State);
  void BtnCloseClick();
  void FormCloseQuery(bool& CanClose);

  // ---- Controls ----

  QWidget* PnlList;
  QGroupBox* GBShortcuts;
  QListWidget* LBShortcuts;
  QWidget* PnlAddRemove;
  QPushButton* BtnAdd;
  QPushButton* BtnRemove;
  QSplitter* Splitter;
  QWidget* PnlShortcutDetail;
  QLabel* Label1;
  QLineEdit* EdtShortcut;
  QLabel* LblDuplicate;
  QPushButton* BtnSave;
  QPushButton* BtnCancel;
  QWidget* PnlBottom;
  QPushButton* BtnClose;

 public slots:
  // Escape and the title bar's close both ask first.
  void reject() override;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  const TUserAnnotationList* FItems = nullptr;
  uint8_t FEditState = 0;
  bool FFilling = false;
  bool FChanged = false;
  bool FClosing = false;
  TModalResult FModalResult = mrOk;
};

}  // namespace quorvel
