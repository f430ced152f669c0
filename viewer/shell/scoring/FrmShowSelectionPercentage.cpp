// The selection-percentage window.
#include "viewer/shell/scoring/FrmShowSelectionPercentage.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

#include "foundation/ExceptionGuard.h"
#include "foundation/gui/forms/WidgetPlacement.h"

namespace quorvel {

// Shows a percentage in large bold type in a small tool window that does not take the activation
// when it appears. The placement is restored on construction and saved on destruction under the
// same settings key, while closing merely hides the window. SetPercentage feeds both the label and
// the stored value.
TFrmShowSelectionPercentage::TFrmShowSelectionPercentage(QWidget* Parent) : QWidget(Parent, Qt::Tool) {
  setObjectName("FrmShowSelectionPercentage");
  setWindowTitle("Delta selection");
  setAttribute(Qt::WA_ShowWithoutActivating);
  LbllSelected = new QLabel("Selected:", this);
  LbllSelected->setObjectName("LbllSelected");
  LblSelectedPercentage = new QLabel("0%", this);
  LblSelectedPercentage->setObjectName("LblSelectedPercentage");
  LblSelectedPercentage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont Big = LblSelectedPercentage->font();
  Big.setPointSize(Big.pointSize() * 2);
  Big.setBold(true);
  LblSelectedPercentage->setFont(Big);
  auto* Row = new QHBoxLayout(this);
  Row->setContentsMargins(10, 6, 10, 6);
  Row->addWidget(LbllSelected);
  Row->addWidget(LblSelectedPercentage, 1);
  resize(200, 60);
  // Comes after resize, so that a stored placement can override the default of 200 by 60.
  RestoreWidgetPlacement(*this, kvDlgShowSelectionPercentage);
}

TFrmShowSelectionPercentage::~TFrmShowSelectionPercentage() {
  // An exception leaving a destructor would end the program, hence the guard around the save.
  GuardCall("FrmShowSelectionPercentage", "FormDestroy",
            [this] { SaveWidgetPlacement(*this, kvDlgShowSelectionPercentage); });
}

void TFrmShowSelectionPercentage::SetPercentage(int32_t N) {
  FPercentage = std::clamp(N, 0, 100);
  LblSelectedPercentage->setText(QString("%1%").arg(N));
}

void TFrmShowSelectionPercentage::closeEvent(QCloseEvent* Event) {
  // Closing only hides the window; the main window shows it while delta mode is on.
  hide();
  Event->accept();
}

}  // namespace quorvel
