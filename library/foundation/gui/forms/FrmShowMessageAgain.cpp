// The message window's layout: the text above, the check box and a centred OK below.
#include "foundation/gui/forms/FrmShowMessageAgain.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/gui/forms/LayOutNow.h"

namespace quorvel {

// Puts a message panel, which takes the spare height, above a bottom panel with the check box and
// the default OK button. SetMessage fills the label, lays the window out so that the label has its
// real width, and then sizes the window to the wrapped text. OK ends the dialog through accept;
// the check box keeps its state, so DontShowAgain can be asked after exec has returned.
TFrmShowMessageAgain::TFrmShowMessageAgain(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmShowMessageAgain");
  setWindowTitle("Information");
  resize(440, 160);

  PnlMessage = new QWidget(this);
  PnlMessage->setObjectName("PnlMessage");
  LblMessage = new QLabel(PnlMessage);
  LblMessage->setObjectName("LblMessage");
  LblMessage->setWordWrap(true);
  LblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LblMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* MessageLayout = new QVBoxLayout(PnlMessage);
  MessageLayout->setContentsMargins(12, 12, 12, 12);
  MessageLayout->addWidget(LblMessage);

  PnlBottom = new QWidget(this);
  PnlBottom->setObjectName("PnlBottom");
  CBDontShowAgain = new QCheckBox("Don't show this message again", PnlBottom);
  CBDontShowAgain->setObjectName("CBDontShowAgain");
  BtnOk = new QPushButton("OK", PnlBottom);
  BtnOk->setObjectName("BtnOk");
  BtnOk->setDefault(true);
  // OK sits in the middle of the bottom panel whatever the width of the check box.
  auto* BottomLayout = new QGridLayout(PnlBottom);
  BottomLayout->setColumnStretch(0, 1);
  // Column 2 holds no widget; its stretch balances the one of column 0.
  BottomLayout->setColumnStretch(2, 1);
  BottomLayout->addWidget(CBDontShowAgain, 0, 0, Qt::AlignLeft);
  BottomLayout->addWidget(BtnOk, 0, 1, Qt::AlignCenter);

  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  Layout->addWidget(PnlMessage, 1);
  Layout->addWidget(PnlBottom);

  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
}

void TFrmShowMessageAgain::SetMessage(const std::string& Text) {
  LblMessage->setText(QString::fromStdString(Text).replace("\r\n", "\n"));
  LayOutNow(this);  // the label's width, also before the first showing
  const int LabelHeight = LblMessage->heightForWidth(LblMessage->width());
  const int Top = PnlMessage->layout()->contentsMargins().top();
  // The top margin counts twice because the bottom one is equally 12: a label of 48 pixels needs
  // 48 + 24 plus the bottom panel. The width stays as it is, and this is a plain resize, so the
  // user can still change the height.
  resize(width(), PnlBottom->sizeHint().height() + LabelHeight + 2 * Top);
}

bool TFrmShowMessageAgain::DontShowAgain() const { return CBDontShowAgain->isChecked(); }

}  // namespace quorvel
