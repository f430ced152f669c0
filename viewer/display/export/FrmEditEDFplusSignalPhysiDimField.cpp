// The dimension chooser: its table of default dimensions, copying a row, the prefixed list
// of the edit and the check of the edit.
#include "viewer/display/export/FrmEditEDFplusSignalPhysiDimField.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>
#include <utility>

#include "foundation/ExceptionGuard.h"
#include "foundation/Format.h"
#include "foundation/PhysicalDimensions.h"
#include "viewer/display/export/HeaderFieldCheck.h"

namespace quorvel {

namespace {

// Settles the physical dimension of one signal, typed in, picked from the edit's list or copied
// from a table of defaults. Each of these changes the edit's text, and that change runs
// CBValueChange, which keeps the list in step with the base dimension, checks the text and allows
// or blocks OK. CBValueDropDown refills the list with the box's signals blocked, so that a refill
// does not start the check again.
constexpr const char* DimensionCaptionFormat = "Set Dimension for \"%s\"";

// The size is written out, so a new row needs a larger number; a number larger than the rows
// leaves null pairs, which would show as blank lines. SetDimension finds a row by the exact text
// of the first column.
const std::array<std::pair<const char*, const char*>, 13> DefaultDimensions = {{
    {"m", "Length, distance"},
    {"m^2", "Area"},
    {"m^3", "Volume"},
    {"s", "Duration"},
    {"m/s", "Velocity"},
    {"g", "Mass"},
    {"rad", "Angle"},
    {"deg", "Angle"},
    {"%", "Percentage"},
    {"V", "EEG, EMG, ECG, ExG"},
    {"K", "Temperature"},
    {"degC", "Temperature"},
    {"degF", "Temperature"},
}};

QString QDim(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

}  // namespace

TFrmEditEDFplusSignalPhysiDimField::TFrmEditEDFplusSignalPhysiDimField(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmEditEDFplusSignalPhysiDimField");
  GBDimensions = new QGroupBox("Default EDF+ dimensions", this);
  GBDimensions->setObjectName("GBDimensions");
  LBDefaultDimensions = new QTreeWidget(GBDimensions);
  LBDefaultDimensions->setObjectName("LBDefaultDimensions");
  LBDefaultDimensions->setColumnCount(2);
  LBDefaultDimensions->setHeaderLabels({"Dimension", "Meaning"});
  LBDefaultDimensions->setRootIsDecorated(false);
  HCDefaultDimensions = LBDefaultDimensions->header();
  HCDefaultDimensions->setObjectName("HCDefaultDimensions");
  for (const auto& [Dimension, Meaning] : DefaultDimensions)
    LBDefaultDimensions->addTopLevelItem(new QTreeWidgetItem({Dimension, Meaning}));
  PnlMiddle = new QWidget(this);
  PnlMiddle->setObjectName("PnlMiddle");
  BtnCopySelectedValue = new QPushButton("Copy selected value", PnlMiddle);
  BtnCopySelectedValue->setObjectName("BtnCopySelectedValue");
  LblValue = new QLabel("Dimension:", PnlMiddle);
  LblValue->setObjectName("LblValue");
  CBValue = new QComboBox(PnlMiddle);
  CBValue->setObjectName("CBValue");
  CBValue->setEditable(true);
  // Enter must not add typed text to the list: its entries belong to one base dimension, and
  // CBValueChange judges the whole list by its first entry.
  CBValue->setInsertPolicy(QComboBox::NoInsert);
  PnlBottom = new QWidget(this);
  PnlBottom->setObjectName("PnlBottom");
  BtnOk = new QPushButton("OK", PnlBottom);
  BtnOk->setObjectName("BtnOk");
  BtnOk->setDefault(true);
  BtnCancel = new QPushButton("Cancel", PnlBottom);
  BtnCancel->setObjectName("BtnCancel");

  auto* Group = new QVBoxLayout(GBDimensions);
  Group->addWidget(LBDefaultDimensions);
  auto* Middle = new QVBoxLayout(PnlMiddle);
  auto* Copy = new QHBoxLayout;
  Copy->addStretch(1);
  Copy->addWidget(BtnCopySelectedValue);
  Copy->addStretch(1);
  Middle->addLayout(Copy);
  Middle->addWidget(LblValue);
  Middle->addWidget(CBValue);
  // OK ends 15 pixels left of the bottom panel's centre, Cancel starts 15 pixels right of it.
  auto* Buttons = new QHBoxLayout(PnlBottom);
  Buttons->addStretch(1);
  Buttons->addWidget(BtnOk);
  Buttons->addSpacing(30);
  Buttons->addWidget(BtnCancel);
  Buttons->addStretch(1);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(GBDimensions, 1);
  Main->addWidget(PnlMiddle);
  Main->addWidget(PnlBottom);
  resize(380, 440);

  // One handler serves the button and a double click on a row; it takes no arguments, so it fits
  // both signals.
  const auto CopyHandler = Guarded("TFrmEditEDFplusSignalPhysiDimField", "BtnCopySelectedValueClick",
                                   [this] { BtnCopySelectedValueClick(); });
  connect(BtnCopySelectedValue, &QPushButton::clicked, this, CopyHandler);
  connect(LBDefaultDimensions, &QTreeWidget::itemDoubleClicked, this, CopyHandler);
  connect(CBValue, &QComboBox::editTextChanged, this,
          Guarded("TFrmEditEDFplusSignalPhysiDimField", "CBValueChange", [this] { CBValueChange(); }));
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // No signal has fired for the starting state, so the caption, the list and the state of OK are
  // set by hand here.
  SetSignalLabel(std::string());
  CBValueChange();
}

void TFrmEditEDFplusSignalPhysiDimField::SetSignalLabel(const std::string& Label) {
  // An empty label cuts the format before its first quote, giving "Set Dimension for " with no
  // empty pair of quotes. A reworded format needs to keep that quote as the place to cut.
  const std::string CaptionFormat = DimensionCaptionFormat;
  setWindowTitle(
      QDim(Label.empty() ? CaptionFormat.substr(0, CaptionFormat.find('"')) : Format(CaptionFormat, {Label})));
}

void TFrmEditEDFplusSignalPhysiDimField::SetDimension(const std::string& Text) {
  CBValue->setEditText(QDim(Text));
  // The table holds bare dimensions, so the row is looked up by base: with "uV" and the base "V",
  // the row "V" is selected while the edit keeps "uV". Without a matching row the selection stays
  // as it was.
  const std::string Base = BaseDimension(Text);
  for (int I = 0; I < LBDefaultDimensions->topLevelItemCount(); ++I) {
    QTreeWidgetItem* Row = LBDefaultDimensions->topLevelItem(I);
    if (Row->text(0).toStdString() == Base) {
      LBDefaultDimensions->setCurrentItem(Row);
      break;
    }
  }
  // Setting a text equal to the old one emits no change signal, so the check is run here in any
  // case.
  CBValueChange();
}

std::string TFrmEditEDFplusSignalPhysiDimField::GetDimension() const { return CBValue->currentText().toStdString(); }

void TFrmEditEDFplusSignalPhysiDimField::BtnCopySelectedValueClick() {
  const QTreeWidgetItem* Row = LBDefaultDimensions->currentItem();
  if (Row == nullptr) return;
  // Replaces the whole text, a prefix included: "uV" with the row "V" selected becomes "V". The
  // change signal then runs the check.
  CBValue->setEditText(Row->text(0));
}

void TFrmEditEDFplusSignalPhysiDimField::CBValueDropDown() {
  const QString Text = CBValue->currentText();
  // Clearing an editable box empties its edit, and the first item added becomes its text. The
  // typed text is therefore kept in Text and put back, and the signals in between are held off, as
  // they would lead through CBValueChange back into this method.
  CBValue->blockSignals(true);
  CBValue->clear();
  for (const std::string& D : PrefixedDimensions(BaseDimension(Text.toStdString()))) CBValue->addItem(QDim(D));
  CBValue->setEditText(Text);
  CBValue->blockSignals(false);
}

void TFrmEditEDFplusSignalPhysiDimField::CBValueChange() {
  // The list is rebuilt when it is empty or its first entry has another base than the edit. Going
  // from "uV" to "mV", both with the base "V", keeps it; going on to "degC" replaces it.
  if (CBValue->count() == 0 ||
      BaseDimension(CBValue->itemText(0).toStdString()) != BaseDimension(CBValue->currentText().toStdString()))
    CBValueDropDown();
  // An empty Problem means the text may stand. Otherwise the edit turns red with the reason, and
  // OK stays disabled until a later change passes.
  const std::string Problem = HeaderFieldProblem(GetDimension(), 8);
  ShowFieldState(CBValue, Problem.empty() ? clWindow : clRed, Problem);
  BtnOk->setEnabled(Problem.empty());
}

}  // namespace quorvel
