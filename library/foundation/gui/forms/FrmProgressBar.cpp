// The progress bar window's layout, clamping and Cancel.
#include "foundation/gui/forms/FrmProgressBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/ExceptionGuard.h"
#include "foundation/MessagePump.h"
#include "foundation/Prompter.h"

namespace quorvel {

// Builds a progress window for work that runs on the GUI thread: each change of position or
// message is followed by a call to ProcessMessages, so the caller's updates are also the moments
// when a press of Cancel can come through. Cancelling sets a flag and the dialog's result, and
// closes the window only when it is shown modally.
TFrmProgressBar::TFrmProgressBar(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmProgressBar");
  setWindowTitle("Progress");
  resize(400, 120);

  LblMessage = new QLabel(this);
  LblMessage->setObjectName("LblMessage");
  LblMessage->setWordWrap(true);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  BtnCancel = new QPushButton("Cancel", this);
  BtnCancel->setObjectName("BtnCancel");

  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(LblMessage);
  Layout->addWidget(ProgressBar);
  Layout->addStretch(1);
  auto* Buttons = new QHBoxLayout();
  Buttons->addStretch(1);
  Buttons->addWidget(BtnCancel);
  Buttons->addStretch(1);
  Layout->addLayout(Buttons);

  connect(BtnCancel, &QPushButton::clicked, this,
          Guarded("TFrmProgressBar", "BtnCancelClick", [this] { BtnCancelClick(); }));
}

void TFrmProgressBar::SetPosition(int32_t Percent) {
  // Kept in range because the bar ignores values outside it: -5 shows as 0.
  ProgressBar->setValue(std::clamp(Percent, 0, 100));
  ProcessMessages();
}

int32_t TFrmProgressBar::Position() const { return ProgressBar->value(); }

void TFrmProgressBar::SetMessage(const std::string& Text) {
  LblMessage->setText(QString::fromStdString(Text));
  ProcessMessages();
}

void TFrmProgressBar::BtnCancelClick() {
  FCancelled = true;
  // Ends a modal showing; a window shown without waiting only keeps the result.
  if (isModal() && isVisible()) {
    // Hides the window and makes a running exec return mrCancel.
    done(mrCancel);
  } else {
    // Only stores the result; the window stays visible until its owner closes it.
    setResult(mrCancel);
  }
}

}  // namespace quorvel
