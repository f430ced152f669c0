// The notice's layout.
#include "foundation/gui/forms/FrmBlinkMessage.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

// Builds a frameless notice that stays on top and leaves the keyboard focus where it was when it
// appears, and fits it to its text each time the message is set.
TFrmBlinkMessage::TFrmBlinkMessage(QWidget* Parent)
    : QDialog(Parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("FrmBlinkMessage");
  setAttribute(Qt::WA_ShowWithoutActivating);
  LblMessage = new QLabel(this);
  LblMessage->setObjectName("LblMessage");
  LblMessage->setAlignment(Qt::AlignCenter);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(12, 8, 12, 8);
  Layout->addWidget(LblMessage);
}

void TFrmBlinkMessage::SetMessage(const std::string& Text) {
  LblMessage->setText(QString::fromStdString(Text));
  adjustSize();
}

}  // namespace quorvel
