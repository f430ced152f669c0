// The shared OK/Cancel bottom panel.
#include "viewer/display/dialogs/OkCancelPanel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace quorvel {

// Builds the button row with Qt parent ownership: the panel belongs to Parent and both buttons to
// the panel, so the returned struct holds plain pointers that become invalid once Parent is
// destroyed.
TOkCancelPanel MakeOkCancelPanel(QWidget* Parent, bool OkIsDefault) {
  TOkCancelPanel P;
  P.PnlBottom = new QWidget(Parent);
  P.PnlBottom->setObjectName("PnlBottom");
  P.BtnOk = new QPushButton("OK", P.PnlBottom);
  P.BtnOk->setObjectName("BtnOk");
  if (OkIsDefault) P.BtnOk->setDefault(true);
  P.BtnCancel = new QPushButton("Cancel", P.PnlBottom);
  P.BtnCancel->setObjectName("BtnCancel");
  // Equal button widths, with the equal stretches at both ends, keep the 20-pixel gap centred
  // whatever the style's text sizes.
  const int ButtonWidth = std::max(P.BtnOk->sizeHint().width(), P.BtnCancel->sizeHint().width());
  P.BtnOk->setFixedWidth(ButtonWidth);
  P.BtnCancel->setFixedWidth(ButtonWidth);
  auto* Buttons = new QHBoxLayout(P.PnlBottom);
  Buttons->setContentsMargins(0, 6, 0, 6);
  Buttons->setSpacing(0);
  Buttons->addStretch(1);
  Buttons->addWidget(P.BtnOk);
  Buttons->addSpacing(20);
  Buttons->addWidget(P.BtnCancel);
  Buttons->addStretch(1);
  return P;
}

}  // namespace quorvel
