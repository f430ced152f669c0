// The label builder: the 23 signal types, the EEG electrodes and ECG leads, and the
// derivation the buttons build.
#include "viewer/display/export/FrmBuildEDFplusSignalLabel.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "viewer/display/dialogs/OkCancelPanel.h"

namespace quorvel {

// Builds an EDF+ signal label from lists, with the text edit holding the only copy of the result.
// A click on a signal type replaces the text with that type's name and, for EEG and ECG, fills the
// second list with electrodes or leads. The "+" and "-" buttons then append a sign and the
// selected entry to the text and normalise the whole as a derivation. SetLabel goes the other way:
// it takes a finished label and selects the type it belongs to, and GetLabel reads the edit as it
// stands, typed changes included.
TFrmBuildEDFplusSignalLabel::TFrmBuildEDFplusSignalLabel(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmBuildEDFplusSignalLabel");
  setWindowTitle("Build EDF+ signal label");
  EdtSignalLabel = new QLineEdit(this);
  EdtSignalLabel->setObjectName("EdtSignalLabel");
  LBSignalType = new QListWidget(this);
  LBSignalType->setObjectName("LBSignalType");
  // The rows are added in the order of the type numbers, so the current row can be used directly
  // as a type and as an index into SignalTypeTexts.
  for (int32_t T = 0; T < SignalTypeUnknown; ++T) LBSignalType->addItem(SignalTypeTexts[static_cast<size_t>(T)]);
  GBSignalSpecification = new QGroupBox("Signal specification", this);
  GBSignalSpecification->setObjectName("GBSignalSpecification");
  LBSignalSpecification = new QListWidget(GBSignalSpecification);
  LBSignalSpecification->setObjectName("LBSignalSpecification");
  PnlButtons = new QWidget(GBSignalSpecification);
  PnlButtons->setObjectName("PnlButtons");
  BtnAdd = new QPushButton("+", PnlButtons);
  BtnAdd->setObjectName("BtnAdd");
  BtnSubtract = new QPushButton("-", PnlButtons);
  BtnSubtract->setObjectName("BtnSubtract");
  const TOkCancelPanel Bottom = MakeOkCancelPanel(this, true);
  PnlBottom = Bottom.PnlBottom;
  BtnOk = Bottom.BtnOk;
  BtnCancel = Bottom.BtnCancel;

  // BtnAdd above and BtnSubtract below the middle of their panel, 10 pixels apart.
  auto* Buttons = new QVBoxLayout(PnlButtons);
  Buttons->addStretch(1);
  Buttons->addWidget(BtnAdd);
  Buttons->addSpacing(10);
  Buttons->addWidget(BtnSubtract);
  Buttons->addStretch(1);
  auto* Specification = new QHBoxLayout(GBSignalSpecification);
  Specification->addWidget(LBSignalSpecification, 1);
  Specification->addWidget(PnlButtons);
  auto* Lists = new QHBoxLayout;
  Lists->addWidget(LBSignalType);
  Lists->addWidget(GBSignalSpecification, 1);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(EdtSignalLabel);
  Main->addLayout(Lists, 1);
  Main->addWidget(PnlBottom);
  resize(460, 380);

  // Bound to a click and not to a change of the current row: SetLabel sets the row itself, and a
  // row signal would replace the label it has just shown with the bare type name.
  connect(LBSignalType, &QListWidget::itemClicked, this,
          Guarded("TFrmBuildEDFplusSignalLabel", "LBSignalTypeClick", [this] { LBSignalTypeClick(); }));
  connect(BtnAdd, &QPushButton::clicked, this,
          Guarded("TFrmBuildEDFplusSignalLabel", "BtnAddClick", [this] { BtnAddClick(); }));
  connect(BtnSubtract, &QPushButton::clicked, this,
          Guarded("TFrmBuildEDFplusSignalLabel", "BtnSubtractClick", [this] { BtnSubtractClick(); }));
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  ShowSpecifications(SignalTypeUnknown);
}

void TFrmBuildEDFplusSignalLabel::SetLabel(const std::string& Text) {
  EdtSignalLabel->setText(QString::fromStdString(Text));
  const int32_t Type = SignalTypeOfLabel(Text);
  // An unknown type has no row of its own, so -1 leaves the list without a current row.
  LBSignalType->setCurrentRow(Type == SignalTypeUnknown ? -1 : Type);
  if (Type == SignalTypeUnknown) LBSignalType->clearSelection();
  ShowSpecifications(Type);
}

std::string TFrmBuildEDFplusSignalLabel::GetLabel() const { return EdtSignalLabel->text().toStdString(); }

void TFrmBuildEDFplusSignalLabel::ShowSpecifications(int32_t Type) {
  LBSignalSpecification->clear();
  if (Type == SignalTypeEEG)
    for (const char* Name : EEGElectrodeNames) LBSignalSpecification->addItem(Name);
  else if (Type == SignalTypeECG)
    for (const char* Name : ECGLeadNames) LBSignalSpecification->addItem(Name);
  // The group box also holds the two buttons, so hiding it takes them away for types without
  // specifications.
  GBSignalSpecification->setVisible(Type == SignalTypeEEG || Type == SignalTypeECG);
}

void TFrmBuildEDFplusSignalLabel::LBSignalTypeClick() {
  const int Row = LBSignalType->currentRow();
  if (Row < 0 || Row >= SignalTypeUnknown) return;
  EdtSignalLabel->setText(SignalTypeTexts[static_cast<size_t>(Row)]);
  ShowSpecifications(Row);
}

void TFrmBuildEDFplusSignalLabel::AppendSpecification(char Sign) {
  const QListWidgetItem* Item = LBSignalSpecification->currentItem();
  // An item can be current without being selected, so both are tested.
  if (Item == nullptr || !Item->isSelected()) return;
  std::string Label = GetLabel();
  const int Row = LBSignalType->currentRow();
  // A blank goes in only after the bare type name. With "EEG" and the entry "C3", "+" passes "EEG
  // +C3" to the normalisation; a label that already has a derivation gets the sign directly after
  // it.
  if (Row >= 0 && Row < SignalTypeUnknown && Label == SignalTypeTexts[static_cast<size_t>(Row)]) Label += ' ';
  Label += Sign;
  Label += Item->text().toStdString();
  EdtSignalLabel->setText(QString::fromStdString(NormalizedDerivationLabel(Label)));
}

void TFrmBuildEDFplusSignalLabel::BtnAddClick() { AppendSpecification('+'); }

void TFrmBuildEDFplusSignalLabel::BtnSubtractClick() { AppendSpecification('-'); }

}  // namespace quorvel
