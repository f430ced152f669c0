// The batch window and its one step.
#include "tools/config-migrator/FrmMainBatch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <iostream>

#include "tools/config-migrator/BatchUpgrade.h"

namespace quorvel::configmigrator {

TFrmMainBatch::TFrmMainBatch(TMigratorCommandLine CommandLine, QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FCommandLine(std::move(CommandLine)) {
  setObjectName("FrmMainBatch");
  setWindowTitle(FrmMainBatchCaption);
  LblMessage = new QLabel(MsgCheckingVersion);
  LblMessage->setObjectName("LblMessage");
  LblMessage->setAlignment(Qt::AlignCenter);
  LblMessage->setMinimumWidth(360);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(24, 24, 24, 24);
  Layout->addWidget(LblMessage);
  // A fixed border: the window keeps the size its text needs.
  Layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFrmMainBatch::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  if (const QScreen* Screen = screen()) move(Screen->availableGeometry().center() - rect().center());
  if (FStarted) return;
  FStarted = true;
  // The step runs once the event loop is idle, after the window has been shown.
  QMetaObject::invokeMethod(this, &TFrmMainBatch::RunBatchStep, Qt::QueuedConnection);
}

void TFrmMainBatch::RunBatchStep() {
  TBatchOutcome Outcome;
  try {
    Outcome = RunBatchUpgrade(FCommandLine);
  } catch (const std::exception& E) {
    Outcome.Error = E.what();
  }
  if (!Outcome.Message.empty()) LblMessage->setText(QString::fromStdString(Outcome.Message));
  WriteOutcomeLine(FCommandLine, Outcome, std::cout, std::cerr);
  if (Outcome.Upgraded) {
    QCoreApplication::processEvents();
    QTimer::singleShot(FClosePause, this, &QWidget::close);
  } else {
    close();
  }
}

}  // namespace quorvel::configmigrator
