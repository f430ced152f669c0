// The result window of opening recordings.
#include "viewer/shell/files/FrmAddFilesResult.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/Format.h"

namespace quorvel {

// Builds a dialog with a count line, an OK button and a read-only details box that starts hidden.
// SetResult fills both texts, and the details button flips the box and its own caption together.
// The box's hidden flag is the one record of that state, so DetailsShown and BtnMoreInfoClick
// cannot disagree.
TFrmAddFilesResult::TFrmAddFilesResult(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmAddFilesResult");
  setWindowTitle("Open files");
  auto* Layout = new QVBoxLayout(this);
  LblResult = new QLabel(this);
  LblResult->setObjectName("LblResult");
  Layout->addWidget(LblResult);
  MemoDetails = new QPlainTextEdit(this);
  MemoDetails->setObjectName("MemoDetails");
  MemoDetails->setReadOnly(true);
  MemoDetails->setMinimumSize(460, 160);
  MemoDetails->hide();
  auto* Buttons = new QHBoxLayout;
  BtnMoreInfo = new QPushButton("Details >>", this);
  BtnMoreInfo->setObjectName("BtnMoreInfo");
  // Return presses OK also while the details button has the focus.
  BtnMoreInfo->setAutoDefault(false);
  BtnOk = new QPushButton("OK", this);
  BtnOk->setObjectName("BtnOk");
  BtnOk->setDefault(true);
  Buttons->addWidget(BtnMoreInfo);
  Buttons->addStretch();
  Buttons->addWidget(BtnOk);
  Layout->addLayout(Buttons);
  Layout->addWidget(MemoDetails, 1);
  // The dialog keeps to its layout's size hint, so it grows and shrinks by itself when the details
  // box is shown or hidden; the user cannot resize it.
  Layout->setSizeConstraint(QLayout::SetFixedSize);
  // The window is as wide as its title needs, with room for the title bar's buttons.
  LblResult->setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 120);
  connect(BtnMoreInfo, &QPushButton::clicked, this,
          Guarded("FrmAddFilesResult", "BtnMoreInfoClick", [this] { BtnMoreInfoClick(); }));
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
}

void TFrmAddFilesResult::SetResult(int32_t Opened, int32_t Total, const std::string& Details) {
  LblResult->setText(QString::fromStdString(Format("%d of %d files are succesfully opened", {Opened, Total})));
  QString Text = QString::fromStdString(Details);
  Text.replace("\r\n", "\n");
  MemoDetails->setPlainText(Text);
}

void TFrmAddFilesResult::BtnMoreInfoClick() {
  // isHidden tells whether the box itself was hidden. isVisible would also be false while the
  // dialog is not on the screen, and the toggle would then go wrong.
  const bool Show = MemoDetails->isHidden();
  MemoDetails->setVisible(Show);
  BtnMoreInfo->setText(Show ? "<< No Details" : "Details >>");
}

bool TFrmAddFilesResult::DetailsShown() const { return !MemoDetails->isHidden(); }

}  // namespace quorvel
