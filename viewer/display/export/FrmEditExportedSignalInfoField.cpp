// The text chooser: the list of choices, copying one into the edit, and the check of the edit.
#include "viewer/display/export/FrmEditExportedSignalInfoField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/Format.h"
#include "foundation/TextHelpers.h"
#include "viewer/display/dialogs/OkCancelPanel.h"
#include "viewer/display/export/HeaderFieldCheck.h"

namespace quorvel {

namespace {

// Lets the user fill one text field of a signal, by typing or by copying one of the offered
// values. The list and the edit are checked apart: a change of selection decides whether the copy
// button works, a change of text or of the maximum length decides whether OK does. Copying goes
// through the edit, so a copied value meets the same check as a typed one.
constexpr const char* FieldCaptionFormat = "Edit value for EDF(+) signal field \"%s\"";

QString QText(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

}  // namespace

TFrmEditExportedSignalInfoField::TFrmEditExportedSignalInfoField(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmEditExportedSignalInfoField");
  LBAvailableValues = new QListWidget(this);
  LBAvailableValues->setObjectName("LBAvailableValues");
  PnlMiddle = new QWidget(this);
  PnlMiddle->setObjectName("PnlMiddle");
  BtnCopySelectedValue = new QPushButton("Copy selected value", PnlMiddle);
  BtnCopySelectedValue->setObjectName("BtnCopySelectedValue");
  LblValue = new QLabel("Value:", PnlMiddle);
  LblValue->setObjectName("LblValue");
  EdtValue = new QLineEdit(PnlMiddle);
  EdtValue->setObjectName("EdtValue");
  // The panel comes from a shared helper; its widgets are kept in the public fields, and its
  // buttons are connected to accept and reject below.
  const TOkCancelPanel Bottom = MakeOkCancelPanel(this, true);
  PnlBottom = Bottom.PnlBottom;
  BtnOk = Bottom.BtnOk;
  BtnCancel = Bottom.BtnCancel;

  // The copy button centred in the middle panel, the value below it.
  auto* Middle = new QVBoxLayout(PnlMiddle);
  auto* Copy = new QHBoxLayout;
  Copy->addStretch(1);
  Copy->addWidget(BtnCopySelectedValue);
  Copy->addStretch(1);
  Middle->addLayout(Copy);
  Middle->addWidget(LblValue);
  Middle->addWidget(EdtValue);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(LBAvailableValues, 1);
  Main->addWidget(PnlMiddle);
  Main->addWidget(PnlBottom);
  resize(420, 320);

  connect(
      BtnCopySelectedValue, &QPushButton::clicked, this,
      Guarded("TFrmEditExportedSignalInfoField", "BtnCopySelectedValueClick", [this] { BtnCopySelectedValueClick(); }));
  // A double click copies through the same handler as the button, including its test that a row is
  // selected.
  connect(
      LBAvailableValues, &QListWidget::itemDoubleClicked, this,
      Guarded("TFrmEditExportedSignalInfoField", "LBAvailableValuesDblClick", [this] { BtnCopySelectedValueClick(); }));
  connect(LBAvailableValues, &QListWidget::itemSelectionChanged, this,
          Guarded("TFrmEditExportedSignalInfoField", "LBAvailableValuesChange", [this] { LBAvailableValuesChange(); }));
  connect(EdtValue, &QLineEdit::textChanged, this,
          Guarded("TFrmEditExportedSignalInfoField", "EdtValueChange", [this] { EdtValueChange(); }));
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The widgets have sent no signals yet, so the caption and the state of both buttons are set by
  // hand: with no rows, copying starts disabled.
  SetFieldName(std::string());
  LBAvailableValuesChange();
  EdtValueChange();
}

void TFrmEditExportedSignalInfoField::SetFieldName(const std::string& Name) {
  // Without a name the caption ends before the format's first quote, as "Edit value for EDF(+)
  // signal field ". The cut relies on the format holding that quote.
  const std::string Caption = Name.empty()
                                  ? std::string(FieldCaptionFormat).substr(0, std::string(FieldCaptionFormat).find('"'))
                                  : Format(FieldCaptionFormat, {Name});
  setWindowTitle(QText(Caption));
}

void TFrmEditExportedSignalInfoField::SetMaxLength(int32_t Value) {
  FMaxLength = Value;
  // The text has not changed, so no signal would check it again: a text of 30 characters that
  // passed under 80 has to turn red when the maximum becomes 20.
  EdtValueChange();
}

void TFrmEditExportedSignalInfoField::SetAvailableValues(const std::vector<std::string>& Values) {
  LBAvailableValues->clear();
  for (const std::string& Value : Values) {
    const std::string Text = Trim(Value);
    // Values that are blank after trimming get no row, so " A ", "" and "B" give the two rows "A"
    // and "B". Equal values are not merged.
    if (!Text.empty()) LBAvailableValues->addItem(QText(Text));
  }
  // The new list starts with nothing selected, so the copy button is brought in line here without
  // waiting for a selection signal.
  LBAvailableValuesChange();
}

// The check runs through the edit's textChanged signal. An equal text sends none, but its state is
// already right unless the maximum changed, and SetMaxLength sees to that.
void TFrmEditExportedSignalInfoField::SetValue(const std::string& Text) { EdtValue->setText(QText(Text)); }

std::string TFrmEditExportedSignalInfoField::GetValue() const { return EdtValue->text().toStdString(); }

void TFrmEditExportedSignalInfoField::BtnCopySelectedValueClick() {
  const QListWidgetItem* Item = LBAvailableValues->currentItem();
  // A list can have a current row that is not selected, for example after the selection was
  // cleared, so both are tested before copying.
  if (Item == nullptr || !Item->isSelected()) return;
  EdtValue->setText(Item->text());
}

void TFrmEditExportedSignalInfoField::LBAvailableValuesChange() {
  BtnCopySelectedValue->setEnabled(!LBAvailableValues->selectedItems().isEmpty());
}

void TFrmEditExportedSignalInfoField::EdtValueChange() {
  // At most the maximum, as the wizard accepts it.
  const std::string Problem = HeaderFieldProblem(GetValue(), FMaxLength);
  // Problem is empty for an acceptable text; otherwise it is shown with the red edit, and OK is
  // disabled so that the text cannot be accepted through it.
  ShowFieldState(EdtValue, Problem.empty() ? clWindow : clRed, Problem);
  BtnOk->setEnabled(Problem.empty());
}

}  // namespace quorvel
