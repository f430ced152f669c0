// The progress window's layout and Cancel.
#include "foundation/gui/forms/FrmProgress.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/ExceptionGuard.h"

namespace quorvel {

// Builds a progress window that its owner drives through the setters and that reports a press of
// Cancel in two ways: a flag the owner can poll and a callback. The labels and the bar hold the
// values themselves, so the getters read back what is displayed. Nothing here processes events, so
// a press is noticed only when the owner lets the event loop run.
TFrmProgress::TFrmProgress(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmProgress");
  setWindowTitle("Progress");
  resize(420, 150);

  LblDescription = new QLabel(this);
  LblDescription->setObjectName("LblDescription");
  LblDescription->setWordWrap(true);
  LblCurrentStage = new QLabel(this);
  LblCurrentStage->setObjectName("LblCurrentStage");
  LblProgress = new QLabel("Progress:", this);
  LblProgress->setObjectName("LblProgress");
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setRange(0, 100);
  // A new bar holds -1, one below its minimum; this makes Position answer 0 from the start.
  ProgressBar->setValue(0);
  BtnCancel = new QPushButton("Cancel", this);
  BtnCancel->setObjectName("BtnCancel");

  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(LblDescription);
  Layout->addWidget(LblCurrentStage);
  auto* Bar = new QHBoxLayout();
  Bar->addWidget(LblProgress);
  Bar->addWidget(ProgressBar, 1);
  Layout->addLayout(Bar);
  Layout->addStretch(1);
  auto* Buttons = new QHBoxLayout();
  Buttons->addStretch(1);
  Buttons->addWidget(BtnCancel);
  Buttons->addStretch(1);
  Layout->addLayout(Buttons);

  connect(BtnCancel, &QPushButton::clicked, this,
          Guarded("TFrmProgress", "BtnCancelClick", [this] { BtnCancelClick(); }));
}

std::string TFrmProgress::CurrentStage() const { return LblCurrentStage->text().toStdString(); }

void TFrmProgress::SetCurrentStage(const std::string& Text) { LblCurrentStage->setText(QString::fromStdString(Text)); }

std::string TFrmProgress::Description() const { return LblDescription->text().toStdString(); }

void TFrmProgress::SetDescription(const std::string& Text) { LblDescription->setText(QString::fromStdString(Text)); }

int32_t TFrmProgress::Position() const { return ProgressBar->value(); }

// QProgressBar ignores a value outside its range, so without the clamp 140 would leave the old
// position standing instead of showing 100.
void TFrmProgress::SetPosition(int32_t Percent) { ProgressBar->setValue(std::clamp(Percent, 0, 100)); }

void TFrmProgress::BtnCancelClick() {
  // Set before the callback, so that Cancelled already answers true inside it. The window stays
  // open; closing it is up to the owner.
  FCancelled = true;
  if (OnCancel) OnCancel(*this);
}

}  // namespace quorvel
