// The display options of the checker window's annotation listing.
#include "recording/gui/FrmEDFCheckerDisplayOptions.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "recording/gui/Named.h"

namespace quorvel {

// Lets the user pick one onset format and one duration format, and translates between the radio
// buttons and the format numbers that the caller passes in and reads back. The buttons themselves
// hold the choice; there is no separate field. Each group box is the parent of its own buttons,
// which makes them exclusive within the box and leaves the two choices independent. The caller
// sets the formats, runs the dialog, and reads them only if it was accepted, which the OK button
// does.
TFrmEDFCheckerDisplayOptions::TFrmEDFCheckerDisplayOptions(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmEDFCheckerDisplayOptions");
  setWindowTitle("Display options");

  PnlClient = Named(new QWidget(this), "PnlClient");
  GBDisplayFormatOnset = Named(new QGroupBox("Onset", PnlClient), "GBDisplayFormatOnset");
  RBdfoSeconds = Named(new QRadioButton("Seconds", GBDisplayFormatOnset), "RBdfoSeconds");
  RBdfoTime = Named(new QRadioButton("Time", GBDisplayFormatOnset), "RBdfoTime");
  RBdfoDateTime = Named(new QRadioButton("Date and time", GBDisplayFormatOnset), "RBdfoDateTime");
  auto* OnsetLayout = new QVBoxLayout(GBDisplayFormatOnset);
  OnsetLayout->addWidget(RBdfoSeconds);
  OnsetLayout->addWidget(RBdfoTime);
  OnsetLayout->addWidget(RBdfoDateTime);

  GBDisplayFormatDuration = Named(new QGroupBox("Duration", PnlClient), "GBDisplayFormatDuration");
  RBdfdSeconds = Named(new QRadioButton("Seconds", GBDisplayFormatDuration), "RBdfdSeconds");
  RBdfdTime = Named(new QRadioButton("Time", GBDisplayFormatDuration), "RBdfdTime");
  auto* DurationLayout = new QVBoxLayout(GBDisplayFormatDuration);
  DurationLayout->addWidget(RBdfdSeconds);
  DurationLayout->addWidget(RBdfdTime);
  DurationLayout->addStretch(1);

  auto* ClientLayout = new QHBoxLayout(PnlClient);
  ClientLayout->addWidget(GBDisplayFormatOnset);
  ClientLayout->addWidget(GBDisplayFormatDuration);

  PnlBottom = Named(new QWidget(this), "PnlBottom");
  BtnOk = Named(new QPushButton("OK", PnlBottom), "BtnOk");
  BtnOk->setDefault(true);
  auto* BottomLayout = new QHBoxLayout(PnlBottom);
  BottomLayout->addStretch(1);
  BottomLayout->addWidget(BtnOk);

  auto* MainLayout = new QVBoxLayout(this);
  MainLayout->addWidget(PnlClient);
  MainLayout->addWidget(PnlBottom);

  connect(BtnOk, &QPushButton::clicked, this,
          Guarded("TFrmEDFCheckerDisplayOptions", "BtnOkClick", [this] { accept(); }));
  // Starts with seconds in both groups, so that each group has a checked button even if the caller
  // sets nothing.
  SetOnsetFormat(2);
  SetDurationFormat(1);
}

// 0 is date and time, 1 time, 2 seconds. Another value, such as 3, leaves the present choice as it
// is.
void TFrmEDFCheckerDisplayOptions::SetOnsetFormat(uint8_t Value) {
  if (Value == 0) RBdfoDateTime->setChecked(true);
  if (Value == 1) RBdfoTime->setChecked(true);
  if (Value == 2) RBdfoSeconds->setChecked(true);
}

// The inverse of SetOnsetFormat; date and time (0) is what remains when neither other button is
// checked.
uint8_t TFrmEDFCheckerDisplayOptions::GetOnsetFormat() const {
  if (RBdfoSeconds->isChecked()) return 2;
  return RBdfoTime->isChecked() ? 1 : 0;
}

// The numbering differs from the onset's: seconds is 1 here but 2 there, so the values cannot be
// exchanged.
void TFrmEDFCheckerDisplayOptions::SetDurationFormat(uint8_t Value) {
  if (Value == 0) RBdfdTime->setChecked(true);
  if (Value == 1) RBdfdSeconds->setChecked(true);
}

uint8_t TFrmEDFCheckerDisplayOptions::GetDurationFormat() const { return RBdfdSeconds->isChecked() ? 1 : 0; }

}  // namespace quorvel
