// The thread wait: its layout and the wait in steps of 250 ms while messages run.
#include "foundation/gui/forms/FrmWaitForThreadToFinish.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/Prompter.h"

namespace quorvel {

TFrmWaitForThreadToFinish::TFrmWaitForThreadToFinish(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmWaitForThreadToFinish");
  setWindowTitle("Please wait");

  pnlClient = new QWidget(this);
  pnlClient->setObjectName("pnlClient");
  LblTheMessage = new QLabel(pnlClient);
  LblTheMessage->setObjectName("LblTheMessage");
  auto* ClientLayout = new QVBoxLayout(pnlClient);
  ClientLayout->setContentsMargins(16, 16, 16, 16);
  ClientLayout->addWidget(LblTheMessage);

  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName("pnlBottom");
  BtnCancel = new QPushButton("Cancel", pnlBottom);
  BtnCancel->setObjectName("BtnCancel");
  auto* BottomLayout = new QHBoxLayout(pnlBottom);
  BottomLayout->addStretch(1);
  BottomLayout->addWidget(BtnCancel);
  BottomLayout->addStretch(1);

  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  Layout->setSizeConstraint(QLayout::SetFixedSize);
  Layout->addWidget(pnlClient);
  Layout->addWidget(pnlBottom);

  connect(BtnCancel, &QPushButton::clicked, this,
          Guarded("TFrmWaitForThreadToFinish", "BtnCancelClick", [this] { BtnCancelClick(); }));
}

void TFrmWaitForThreadToFinish::SetMessage(const std::string& Text) {
  LblTheMessage->setText(QString::fromStdString(Text).replace("\r\n", "\n"));
  layout()->activate();
}

void TFrmWaitForThreadToFinish::BtnCancelClick() { FCancelled = true; }

void TFrmWaitForThreadToFinish::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // The wait starts once, after the window has shown.
  if (FActivated) return;
  FActivated = true;
  QTimer::singleShot(0, this, Guarded("TFrmWaitForThreadToFinish", "FormActivate", [this] { FormActivate(); }));
}

void TFrmWaitForThreadToFinish::FormActivate() {
  // The messages run during the wait may close and free the window.
  const QPointer<TFrmWaitForThreadToFinish> Self(this);
  while (!FCancelled && WaitForHandleProcessingMessages(FThread, 250) == WaitTimeout) {
    if (!Self) return;
  }
  if (!Self) return;
  // The result arrives as a message of its own, after the wait has unwound.
  const TModalResult Result = FCancelled ? mrCancel : mrOk;
  QTimer::singleShot(0, this, Guarded("TFrmWaitForThreadToFinish", "WMUser", [this, Result] { done(Result); }));
}

}  // namespace quorvel
