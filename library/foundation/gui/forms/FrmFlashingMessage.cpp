// The notice's sizing to its text.
#include "foundation/gui/forms/FrmFlashingMessage.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace quorvel {

// Builds a notice window whose size follows its label: the layout holds the window at its size
// hint, so SetMessage measures the text, fixes the label's size and the window follows.
TFrmFlashingMessage::TFrmFlashingMessage(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
  setObjectName("FrmFlashingMessage");
  LblMessage = new QLabel(this);
  LblMessage->setObjectName("LblMessage");
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(10, 8, 10, 8);
  Layout->setSizeConstraint(QLayout::SetFixedSize);
  Layout->addWidget(LblMessage);
}

void TFrmFlashingMessage::SetMessage(const std::string& Text) {
  QString S = QString::fromStdString(Text);
  S.replace("\r\n", "\n");
  const QFontMetrics Metrics(LblMessage->font());
  int Widest = 0;
  for (const QString& Line : S.split('\n')) Widest = std::max(Widest, Metrics.horizontalAdvance(Line));
  // Counts breaks, not lines, hence the 1: "A\nB" has one break and two lines, and empty text
  // still gets one line's height.
  const int Lines = static_cast<int>(S.count('\n')) + 1;
  LblMessage->setText(S);
  LblMessage->setFixedSize(Widest, Lines * Metrics.lineSpacing());
  // Applies the new size at once instead of at the next layout event.
  layout()->activate();
}

}  // namespace quorvel
