// The shortcut editor.
#include "viewer/shell/scoring/FrmEditShortcuts.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/TextHelpers.h"
#include "viewer/shell/scoring/ScoringKeys.h"
#include "viewer/shell/scoring/UserAnnotationList.h"

namespace quorvel {

namespace {

// Runs the shortcut editor as a small state machine: browsing (0), adding (1) or editing the
// selected line (2), with SetEditState switching the buttons and the list to match. A key press in
// the box reaches CaptureKey through the event filter; the text it sets fires EdtShortcutChange,
// which starts an edit when browsing, and BtnSaveClick then writes the text into the list. The
// list widget holds the data: SetShortcutsText fills it and GetShortcutsText reads it back. Each
// way of closing passes through closeEvent, which decides between Accepted and Rejected.
constexpr int cShortcutButtonWidth = 80;

// Two buttons 10 pixels either side of the middle of their panel.
void CentreButtonPair(QWidget* Panel, QPushButton* Left, QPushButton* Right) {
  // With equal widths and equal stretches on both sides, the middle of the gap falls on the middle
  // of the panel.
  Left->setFixedWidth(cShortcutButtonWidth);
  Right->setFixedWidth(cShortcutButtonWidth);
  auto* Row = new QHBoxLayout(Panel);
  Row->setContentsMargins(0, 4, 0, 4);
  Row->setSpacing(0);
  Row->addStretch(1);
  Row->addWidget(Left);
  Row->addSpacing(20);
  Row->addWidget(Right);
  Row->addStretch(1);
}

}  // namespace

TFrmEditShortcuts::TFrmEditShortcuts(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmEditShortcuts");
  setWindowTitle("Edit shortcuts");
  setModal(true);
  resize(420, 260);
  const auto MakePanel = [](const char* Name, QWidget* Owner) {
    auto* Panel = new QWidget(Owner);
    Panel->setObjectName(Name);
    return Panel;
  };
  const auto MakeButton = [](const char* Name, const char* Caption, QWidget* Owner) {
    auto* Button = new QPushButton(Caption, Owner);
    Button->setObjectName(Name);
    // Without this, Enter pressed in the list would click one of the dialog's buttons.
    Button->setAutoDefault(false);
    return Button;
  };
  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setObjectName("Splitter");
  Splitter->setChildrenCollapsible(false);
  PnlList = MakePanel("PnlList", Splitter);
  GBShortcuts = new QGroupBox("Shortcuts", PnlList);
  GBShortcuts->setObjectName("GBShortcuts");
  LBShortcuts = new QListWidget(GBShortcuts);
  LBShortcuts->setObjectName("LBShortcuts");
  PnlAddRemove = MakePanel("PnlAddRemove", PnlList);
  BtnAdd = MakeButton("BtnAdd", "Add", PnlAddRemove);
  BtnRemove = MakeButton("BtnRemove", "Remove", PnlAddRemove);
  PnlShortcutDetail = MakePanel("PnlShortcutDetail", Splitter);
  Label1 = new QLabel("Press the key:", PnlShortcutDetail);
  Label1->setObjectName("Label1");
  EdtShortcut = new QLineEdit(PnlShortcutDetail);
  EdtShortcut->setObjectName("EdtShortcut");
  // Pasting from the menu or dropping text would bypass CaptureKey and put something into the box
  // that is not a key name.
  EdtShortcut->setContextMenuPolicy(Qt::NoContextMenu);
  EdtShortcut->setAcceptDrops(false);
  EdtShortcut->installEventFilter(this);
  LblDuplicate = new QLabel("This key is already used by another annotation.", PnlShortcutDetail);
  LblDuplicate->setObjectName("LblDuplicate");
  LblDuplicate->setWordWrap(true);
  LblDuplicate->setStyleSheet("color: #b00000;");
  LblDuplicate->hide();
  auto* DetailButtons = MakePanel("PnlShortcutButtons", PnlShortcutDetail);
  BtnSave = MakeButton("BtnSave", "Save", DetailButtons);
  BtnCancel = MakeButton("BtnCancel", "Cancel", DetailButtons);
  PnlBottom = MakePanel("PnlBottom", this);
  BtnClose = MakeButton("BtnClose", "Close", PnlBottom);

  auto* ListBox = new QVBoxLayout(GBShortcuts);
  ListBox->addWidget(LBShortcuts);
  CentreButtonPair(PnlAddRemove, BtnAdd, BtnRemove);
  auto* ListColumn = new QVBoxLayout(PnlList);
  ListColumn->setContentsMargins(4, 4, 4, 0);
  ListColumn->addWidget(GBShortcuts, 1);
  ListColumn->addWidget(PnlAddRemove);
  CentreButtonPair(DetailButtons, BtnSave, BtnCancel);
  auto* DetailColumn = new QVBoxLayout(PnlShortcutDetail);
  DetailColumn->setContentsMargins(4, 12, 4, 0);
  DetailColumn->addWidget(Label1);
  DetailColumn->addWidget(EdtShortcut);
  DetailColumn->addWidget(LblDuplicate);
  DetailColumn->addStretch(1);
  DetailColumn->addWidget(DetailButtons);
  auto* BottomRow = new QHBoxLayout(PnlBottom);
  BottomRow->setContentsMargins(4, 4, 4, 4);
  BottomRow->addStretch(1);
  BottomRow->addWidget(BtnClose);
  auto* Column = new QVBoxLayout(this);
  Column->setContentsMargins(0, 0, 0, 0);
  Column->addWidget(Splitter, 1);
  Column->addWidget(PnlBottom);

  // A click on the line that is already current does not change the row, so clicks are connected
  // as well as row changes.
  connect(LBShortcuts, &QListWidget::itemClicked, this,
          Guarded("FrmEditShortcuts", "LBShortcutsClick", [this] { LBShortcutsClick(); }));
  // Follows the arrow keys while browsing. During an add or edit the row also changes from code,
  // and refilling the box then would overwrite the captured key.
  connect(LBShortcuts, &QListWidget::currentRowChanged, this, Guarded("FrmEditShortcuts", "LBShortcutsClick", [this] {
            if (FEditState == 0) LBShortcutsClick();
          }));
  connect(BtnAdd, &QPushButton::clicked, this, Guarded("FrmEditShortcuts", "BtnAddClick", [this] { BtnAddClick(); }));
  connect(BtnRemove, &QPushButton::clicked, this,
          Guarded("FrmEditShortcuts", "BtnRemoveClick", [this] { BtnRemoveClick(); }));
  connect(BtnSave, &QPushButton::clicked, this,
          Guarded("FrmEditShortcuts", "BtnSaveClick", [this] { BtnSaveClick(); }));
  connect(BtnCancel, &QPushButton::clicked, this,
          Guarded("FrmEditShortcuts", "BtnCancelClick", [this] { BtnCancelClick(); }));
  connect(BtnClose, &QPushButton::clicked, this,
          Guarded("FrmEditShortcuts", "BtnCloseClick", [this] { BtnCloseClick(); }));
  connect(EdtShortcut, &QLineEdit::textChanged, this,
          Guarded("FrmEditShortcuts", "EdtShortcutChange", [this] { EdtShortcutChange(); }));

  // The states are set explicitly once, whatever the first SetEditState compares with.
  FEditState = 1;
  SetEditState(0);
  ShowCurrent();
}

// Replaces all lines. The loop ends only when Rest is empty, so it relies on each
// ExtractQuotedText call taking its part off the front; empty parts get no line. For example,
// "A";"B" gives the two lines A and B.
void TFrmEditShortcuts::SetShortcutsText(const std::string& Text) {
  LBShortcuts->clear();
  std::string Rest = Text;
  while (!Rest.empty()) {
    std::string Part;
    ExtractQuotedText(Rest, false, Part);
    if (!Part.empty()) LBShortcuts->addItem(QString::fromStdString(Part));
  }
  ShowCurrent();
}

// The inverse of SetShortcutsText: lines A and B give "A";"B", and a list without lines gives an
// empty text. A key captured but not yet saved is not included.
std::string TFrmEditShortcuts::GetShortcutsText() const {
  std::string Result;
  for (int I = 0; I < LBShortcuts->count(); ++I) {
    if (I > 0) Result += ";";
    Result += "\"" + LBShortcuts->item(I)->text().toStdString() + "\"";
  }
  return Result;
}

// Copies the selected line into the box, or empties it when none is selected. FFilling marks the
// change as the code's own, so that EdtShortcutChange does not take it for a user's edit.
void TFrmEditShortcuts::ShowCurrent() {
  FFilling = true;
  const QListWidgetItem* Current = LBShortcuts->currentRow() >= 0 ? LBShortcuts->currentItem() : nullptr;
  EdtShortcut->setText(Current != nullptr ? Current->text() : QString());
  FFilling = false;
}

void TFrmEditShortcuts::LBShortcutsClick() {
  ShowCurrent();
  BtnRemove->setEnabled(LBShortcuts->currentRow() >= 0);
}

void TFrmEditShortcuts::BtnAddClick() {
  // The state must change before the row and the text do: in state 1 the row change does not
  // refill the box, and clearing it does not start an edit of a line (state 2).
  SetEditState(1);
  LBShortcuts->setCurrentRow(-1);
  EdtShortcut->setFocus();
  EdtShortcut->clear();
}

void TFrmEditShortcuts::EdtShortcutChange() {
  if (FFilling) return;
  // This has to come before Save is enabled, because SetEditState disables Save on each change of
  // state.
  if (FEditState == 0) SetEditState(2);
  BtnSave->setEnabled(!EdtShortcut->text().isEmpty());
}

// The duplicate note belongs to the last key only, so it is hidden first. A key without a text
// leaves the box as it was. Pressing the key already shown changes no text, so no edit starts.
void TFrmEditShortcuts::CaptureKey(const QKeyEvent& Event) {
  LblDuplicate->hide();
  if (IsModifierKeyEvent(Event)) return;
  const std::string Text = ScoringKeyText(ScoringKeyFromEvent(Event));
  if (Text.empty()) return;
  EdtShortcut->setText(QString::fromStdString(Text));
  // The note only informs: Save stays available for a key that is in use.
  if (FItems != nullptr && FItems->IndexOfShortcut(Text) >= 0) LblDuplicate->show();
}

void TFrmEditShortcuts::BtnSaveClick() {
  const QString Text = EdtShortcut->text();
  // An empty key is no key: the edit stays open.
  if (Text.isEmpty()) return;
  if (FEditState == 1 || LBShortcuts->currentRow() < 0) {
    // A key captured without a selected line is a new line too, so that it is not lost.
    LBShortcuts->addItem(Text);
    // Selected while the state is still not 0, so the row handler stays out; ShowCurrent at the
    // end refreshes the box.
    LBShortcuts->setCurrentRow(LBShortcuts->count() - 1);
  } else if (FEditState == 2) {
    LBShortcuts->currentItem()->setText(Text);
  }
  SetEditState(0);
  FChanged = true;
  ShowCurrent();
}

// Cancelling an add leaves no line selected and the box empty. Cancelling an edit puts the
// selected line's text back, as the list itself was not touched.
void TFrmEditShortcuts::BtnCancelClick() {
  if (FEditState == 1) {
    FFilling = true;
    EdtShortcut->clear();
    FFilling = false;
    SetEditState(0);
  } else {
    SetEditState(0);
    ShowCurrent();
  }
  LblDuplicate->hide();
}

void TFrmEditShortcuts::BtnRemoveClick() {
  const int Row = LBShortcuts->currentRow();
  // takeItem hands the item over to the caller, so it must be deleted here.
  if (Row >= 0) delete LBShortcuts->takeItem(Row);
  // As in a plain list box, no line is selected after a deletion.
  LBShortcuts->setCurrentRow(-1);
  // Taking the item out can move the selection and enable the button through the row handler, so
  // it is disabled after that.
  BtnRemove->setEnabled(false);
  ShowCurrent();
}

// Does nothing when the state stays the same, so the buttons are set only on a real change.
void TFrmEditShortcuts::SetEditState(uint8_t State) {
  if (State == FEditState) return;
  FEditState = State;
  const bool Browsing = State == 0;
  BtnAdd->setEnabled(Browsing);
  BtnRemove->setEnabled(Browsing && LBShortcuts->currentRow() >= 0);
  BtnSave->setEnabled(false);
  BtnCancel->setEnabled(!Browsing);
  // Locked during an add or edit, so that the line to be saved cannot change under it.
  LBShortcuts->setEnabled(Browsing);
}

// Settles an open edit first, then closes as accepted. Yes saves it, No drops it, and Cancel keeps
// the dialog open.
void TFrmEditShortcuts::BtnCloseClick() {
  if (FEditState != 0) {
    const TModalResult Answer = MessageDlg("Do you want to save current changes?", TMsgDlgType::mtConfirmation,
                                           mbYesNoCancel, "Closing annotations editor");
    if (Answer == mrCancel) return;
    if (Answer == mrYes) {
      BtnSaveClick();
    } else {
      BtnCancelClick();
    }
    // Saving leaves the state unchanged when the box is empty; the dialog then stays open with the
    // edit.
    if (FEditState != 0) return;
  }
  // Tells FormCloseQuery that the user has already answered, so no second question follows.
  FClosing = true;
  close();
}

// The result starts as OK on each attempt, so an earlier answer does not linger. With nothing
// changed or FClosing set it passes without asking; otherwise Yes saves an open edit, No closes
// with a cancel result, and Cancel stops the closing.
void TFrmEditShortcuts::FormCloseQuery(bool& CanClose) {
  FModalResult = mrOk;
  if ((FEditState == 0 && !FChanged) || FClosing) return;
  const TModalResult Answer =
      MessageDlg("Do you want to save changes?", TMsgDlgType::mtConfirmation, mbYesNoCancel, "Shortcut(s) changed");
  if (Answer == mrYes) {
    if (FEditState != 0) BtnSaveClick();
    // A key that could not be saved keeps the dialog open rather than vanish.
    CanClose = FEditState == 0;
  } else if (Answer == mrNo) {
    FModalResult = mrCancel;
  } else {
    CanClose = false;
  }
}

// The base version would end the dialog at once; going through close() brings Escape to the
// question in closeEvent.
void TFrmEditShortcuts::reject() { close(); }

void TFrmEditShortcuts::closeEvent(QCloseEvent* Event) {
  bool CanClose = true;
  GuardCall("FrmEditShortcuts", "FormCloseQuery", [&] { FormCloseQuery(CanClose); });
  if (!CanClose) {
    // Cleared so that the next attempt to close asks again.
    FClosing = false;
    Event->ignore();
    return;
  }
  Event->accept();
  // Ends the modal run with the result FormCloseQuery chose. The base closeEvent is not called,
  // since it would call reject(), which leads back to close().
  done(FModalResult == mrOk ? QDialog::Accepted : QDialog::Rejected);
}

bool TFrmEditShortcuts::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == EdtShortcut) {
    switch (Event->type()) {
      case QEvent::ShortcutOverride:
        // Claimed, so that no shortcut (select all, the dialog's buttons) takes the key first.
        Event->accept();
        return true;
      case QEvent::KeyPress:
        GuardCall("FrmEditShortcuts", "FormKeyDown", [&] { CaptureKey(*static_cast<QKeyEvent*>(Event)); });
        // Swallowed, so nothing is typed into the box, and Tab or Escape go to CaptureKey instead
        // of moving the focus or closing the dialog.
        return true;
      case QEvent::KeyRelease: return true;
      default: break;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

}  // namespace quorvel
