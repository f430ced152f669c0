// The one-row calibration dialog: the frame, OK with its check of the values, and the double
// click on a default that confirms it.
#include "viewer/display/dialogs/FrmEditPhysiCalib.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "foundation/ExceptionGuard.h"
#include "foundation/Prompter.h"
#include "viewer/display/dialogs/FrameSetCalibration.h"

namespace quorvel {

// Each widget is created with a parent, so Qt deletes them all along with the dialog. The setters
// and getters below go straight to Frame, which therefore has to exist by the time the constructor
// returns.
TFrmEditPhysiCalib::TFrmEditPhysiCalib(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmEditPhysiCalib");
  setWindowTitle("Calibration");
  PnlCalibration = new QWidget(this);
  PnlCalibration->setObjectName("PnlCalibration");
  PnlBottom = new QWidget(this);
  PnlBottom->setObjectName("PnlBottom");
  BtnOk = new QPushButton("OK", PnlBottom);
  BtnOk->setObjectName("BtnOk");
  BtnOk->setDefault(true);
  BtnCancel = new QPushButton("Cancel", PnlBottom);
  BtnCancel->setObjectName("BtnCancel");

  // The frame fills the calibration panel.
  Frame = new TFrameSetCalibration(PnlCalibration);
  auto* FrameLayout = new QVBoxLayout(PnlCalibration);
  FrameLayout->setContentsMargins(0, 0, 0, 0);
  FrameLayout->addWidget(Frame);
  // OK 15 pixels left of the bottom panel's middle, Cancel 15 pixels right of it.
  auto* Buttons = new QHBoxLayout(PnlBottom);
  Buttons->addStretch(1);
  Buttons->addWidget(BtnOk);
  Buttons->addSpacing(30);
  Buttons->addWidget(BtnCancel);
  Buttons->addStretch(1);
  auto* Main = new QVBoxLayout(this);
  // The stretch factor of 1 gives extra height to the calibration panel, while the button panel
  // keeps its own.
  Main->addWidget(PnlCalibration, 1);
  Main->addWidget(PnlBottom);

  Frame->SetOnDefaultsDblClick([this] { DefaultsDblClick(); });
  // Qt delivers a list's mouse events to its viewport, so a filter on the list widget itself would
  // miss the release.
  Frame->LBDefaults->viewport()->installEventFilter(this);
  connect(BtnOk, &QPushButton::clicked, this, Guarded("TFrmEditPhysiCalib", "BtnOkClick", [this] { BtnOkClick(); }));
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  Frame->EdtTopValue->setFocus();
}

TFrmEditPhysiCalib::~TFrmEditPhysiCalib() = default;

void TFrmEditPhysiCalib::SetShowDimension(bool Value) { Frame->SetShowDimension(Value); }
void TFrmEditPhysiCalib::SetDefaults(const TQVDefaultCalibrationValuesList* List) { Frame->SetDefaults(List); }
void TFrmEditPhysiCalib::SetTopValue(double X) { Frame->SetTopValue(X); }
void TFrmEditPhysiCalib::SetBottomValue(double X) { Frame->SetBottomValue(X); }
void TFrmEditPhysiCalib::SetDimension(const std::string& Text) { Frame->SetDimension(Text); }
double TFrmEditPhysiCalib::GetTopValue() const { return Frame->TopValue(); }
double TFrmEditPhysiCalib::GetBottomValue() const { return Frame->BottomValue(); }
std::string TFrmEditPhysiCalib::GetDimension() const { return Frame->Dimension(); }

void TFrmEditPhysiCalib::BtnOkClick() {
  // An edit without a number reads as NaN, which equals nothing, itself included, so only isnan
  // can detect it.
  if (std::isnan(Frame->TopValue()) || std::isnan(Frame->BottomValue())) {
    MessageDlg("The top and/or bottom value you have entered is invalid.\r\n\r\nPlease check and retype the value(s)",
               TMsgDlgType::mtError, mbOK, "Invalid input");
    // The dialog stays open with the entries in place, so the user can correct them.
    return;
  }
  done(QDialog::Accepted);
}

// The double click arrives with the second press, while the button is still down. Closing only at
// the release keeps that release from reaching a window underneath.
void TFrmEditPhysiCalib::DefaultsDblClick() { FOkOnMouseUp = true; }

void TFrmEditPhysiCalib::LBDefaultsMouseUp() {
  // The release of a plain click ends here, so a single click only selects.
  if (!FOkOnMouseUp) return;
  // Cleared before the check: if BtnOkClick refuses the values the dialog stays open, and a flag
  // still set would make the next single click confirm.
  FOkOnMouseUp = false;
  BtnOkClick();
}

bool TFrmEditPhysiCalib::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Frame->LBDefaults->viewport() && Event->type() == QEvent::MouseButtonRelease) {
    GuardCall("TFrmEditPhysiCalib", "LBDefaultsMouseUp", [this] { LBDefaultsMouseUp(); });
  }
  // The release is not swallowed, so the list still finishes its own mouse handling.
  return QDialog::eventFilter(Watched, Event);
}

}  // namespace quorvel
