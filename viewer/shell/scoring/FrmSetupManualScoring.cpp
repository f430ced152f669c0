// The manual-scoring setup notice.
#include "viewer/shell/scoring/FrmSetupManualScoring.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace quorvel {

// Builds a modal notice whose text is a fixed first line plus a detail text from the caller, and
// reports which button ended it. The text flows one way: SetDetailText stores it, MessageText
// joins it to the fixed line, and ComposeMessage adapts the result for the label and resizes the
// dialog. ShowModal runs the dialog through the replaceable ExecDialog and turns its result into
// mrOk or mrCancel.
TFrmSetupManualScoring::TFrmSetupManualScoring(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmSetupManualScoring");
  setWindowTitle("Setup manual scoring");
  // ShowModal calls this without a check, so a replacement must not be empty: an empty
  // std::function throws when called.
  ExecDialog = [](QDialog& Dialog) { return Dialog.exec(); };
  ImgIcon = new QLabel(this);
  ImgIcon->setObjectName("ImgIcon");
  ImgIcon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  ImgIcon->setAlignment(Qt::AlignTop);
  lblMessage = new QLabel(this);
  lblMessage->setObjectName("lblMessage");
  lblMessage->setTextFormat(Qt::PlainText);
  btnOk = new QPushButton("OK", this);
  btnOk->setObjectName("btnOk");
  btnOk->setDefault(true);
  btnRemindNextTime = new QPushButton("Remind me next time", this);
  btnRemindNextTime->setObjectName("btnRemindNextTime");
  auto* Top = new QHBoxLayout;
  Top->setSpacing(20);
  Top->addWidget(ImgIcon);
  Top->addWidget(lblMessage, 1);
  // The buttons 20 pixels apart about the middle, 10 pixels above the bottom.
  auto* Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  Buttons->addWidget(btnOk);
  Buttons->addSpacing(20);
  Buttons->addWidget(btnRemindNextTime);
  Buttons->addStretch(1);
  auto* Main = new QVBoxLayout(this);
  Main->setContentsMargins(10, 10, 20, 10);
  Main->addLayout(Top, 1);
  Main->addSpacing(10);
  Main->addLayout(Buttons);
  // The dialog follows its layout's size hint and cannot be resized by hand, so a longer message
  // enlarges it.
  Main->setSizeConstraint(QLayout::SetFixedSize);
  connect(btnOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(btnRemindNextTime, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  // Gives the label its fixed first line even if no detail text is ever set.
  ComposeMessage();
}

TFrmSetupManualScoring::~TFrmSetupManualScoring() = default;

void TFrmSetupManualScoring::SetDetailText(const std::string& Text) {
  FDetailText = Text;
  ComposeMessage();
}

std::string TFrmSetupManualScoring::MessageText() const {
  return "The manual scoring has not been configured yet.\r\n\r\n" + FDetailText;
}

void TFrmSetupManualScoring::ComposeMessage() {
  // A plain-text label shows "&&" as it stands: the detail text's "R&&K" reads R&K.
  QString Text = QString::fromStdString(MessageText());
  Text.replace("\r\n", "\n");
  Text.replace("&&", "&");
  lblMessage->setText(Text);
  adjustSize();
}

TModalResult TFrmSetupManualScoring::ShowModal() { return ExecDialog(*this) == QDialog::Accepted ? mrOk : mrCancel; }

}  // namespace quorvel
