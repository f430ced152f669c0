// The progress and wait windows of the checker window.
#include "recording/gui/CheckerProgressWindows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "recording/gui/CheckerGuard.h"

namespace quorvel {

namespace {

// Builds two application-modal dialogs that report running work and collect the wish to cancel it.
// Both use the centred button made here, and in both a press or a dismissal of the dialog only
// sets FCancelled and disables the button; neither path hides the dialog, so the caller has to
// notice the flag and end the display. The progress dialog also calls OnCancel, at most once.
// FCancelled is not set back, which is why a dialog serves one run.
QPushButton* CancelButton(QDialog* Owner, QVBoxLayout* Layout) {
  auto* Button = new QPushButton("Cancel", Owner);
  Button->setObjectName("BtnCancel");
  auto* Row = new QHBoxLayout();
  Row->addStretch(1);
  Row->addWidget(Button);
  Row->addStretch(1);
  Layout->addLayout(Row);
  return Button;
}

}  // namespace

TCheckProgressWindow::TCheckProgressWindow(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmProgress");
  setWindowTitle("Progress");
  setWindowModality(Qt::ApplicationModal);
  LblDescription = new QLabel(this);
  LblDescription->setObjectName("LblDescription");
  LblCurrentStage = new QLabel(this);
  LblCurrentStage->setObjectName("LblCurrentStage");
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(LblDescription);
  Layout->addWidget(LblCurrentStage);
  Layout->addWidget(ProgressBar);
  BtnCancel = CancelButton(this, Layout);
  setMinimumWidth(360);
  connect(BtnCancel, &QPushButton::clicked, this,
          [this] { RunGuarded("TCheckProgressWindow", "BtnCancelClick", [this] { BtnCancelClick(); }); });
}

void TCheckProgressWindow::SetDescription(const std::string& Text) {
  LblDescription->setText(QString::fromStdString(Text));
}

std::string TCheckProgressWindow::Description() const { return LblDescription->text().toStdString(); }

void TCheckProgressWindow::SetCurrentStage(const std::string& Text) {
  LblCurrentStage->setText(QString::fromStdString(Text));
}

std::string TCheckProgressWindow::CurrentStage() const { return LblCurrentStage->text().toStdString(); }

// QProgressBar ignores a value outside its range, so an unclamped 130 would leave the bar where it
// was; clamped, it shows 100, and -5 shows 0.
void TCheckProgressWindow::SetPosition(int Percent) { ProgressBar->setValue(std::clamp(Percent, 0, 100)); }

int TCheckProgressWindow::Position() const { return ProgressBar->value(); }

// The flag is set before OnCancel runs, so the callback already sees Cancelled() as true. The
// disabled button keeps a second click from calling OnCancel again.
void TCheckProgressWindow::BtnCancelClick() {
  FCancelled = true;
  BtnCancel->setEnabled(false);
  if (OnCancel) OnCancel();
}

// Escape and the frame's close button both end up here. The base method is not called, so the
// dialog stays open, and the test keeps a repeated attempt from calling OnCancel twice.
void TCheckProgressWindow::reject() {
  if (!FCancelled) BtnCancelClick();
}

TCheckWaitWindow::TCheckWaitWindow(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmWait");
  setWindowTitle("Please wait");
  setWindowModality(Qt::ApplicationModal);
  LblMessage = new QLabel(this);
  LblMessage->setObjectName("LblMessage");
  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(LblMessage);
  BtnCancel = CancelButton(this, Layout);
  setMinimumWidth(320);
  connect(BtnCancel, &QPushButton::clicked, this, [this] {
    RunGuarded("TCheckWaitWindow", "BtnCancelClick", [this] {
      FCancelled = true;
      BtnCancel->setEnabled(false);
    });
  });
}

void TCheckWaitWindow::SetMessage(const std::string& Text) { LblMessage->setText(QString::fromStdString(Text)); }

std::string TCheckWaitWindow::Message() const { return LblMessage->text().toStdString(); }

// There is no callback here, so the caller has to poll Cancelled() in its loop. The dialog stays
// open because the base method is not called.
void TCheckWaitWindow::reject() {
  FCancelled = true;
  BtnCancel->setEnabled(false);
}

}  // namespace quorvel
