// The patient-id dialogs of opening recordings.
#include "viewer/shell/files/FrmSelectPatientIds.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"

namespace quorvel {

namespace {

// Builds the two dialogs that ask about patient ids, one to tick the new ids to accept and one to
// pick the id to show. Both work the same way: the caller fills them with SetIds, runs them, and
// reads the choice back from the list widgets, which are the only place it is kept. The reading
// methods do not look at how the dialog was closed, so the caller must check for OK first. Button
// gives each push button the object name and caption it needs; the parent owns it.
QPushButton* Button(QWidget* Parent, const char* Name, const char* Caption) {
  auto* B = new QPushButton(Caption, Parent);
  B->setObjectName(Name);
  return B;
}

}  // namespace

TFrmSelectValidPatientIDs::TFrmSelectValidPatientIDs(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmSelectValidPatientIDs");
  setWindowTitle("Select valid patient ids");
  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(new QLabel("Patient ids already accepted:", this));
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  Layout->addWidget(ListBox1);
  Layout->addWidget(new QLabel("New patient ids (check those to accept):", this));
  RzCheckList1 = new QListWidget(this);
  RzCheckList1->setObjectName("RzCheckList1");
  Layout->addWidget(RzCheckList1);
  auto* Selection = new QHBoxLayout;
  BtnSelectAll = Button(this, "BtnSelectAll", "Select all");
  BtnInvertSelection = Button(this, "BtnInvertSelection", "Invert selection");
  Selection->addWidget(BtnSelectAll);
  Selection->addWidget(BtnInvertSelection);
  Selection->addStretch();
  Layout->addLayout(Selection);
  auto* Bottom = new QHBoxLayout;
  BtnOk = Button(this, "BtnOk", "OK");
  BtnCancel = Button(this, "BtnCancel", "Cancel");
  Bottom->addStretch();
  Bottom->addWidget(BtnOk);
  Bottom->addSpacing(50);
  Bottom->addWidget(BtnCancel);
  Bottom->addStretch();
  Layout->addLayout(Bottom);
  connect(BtnSelectAll, &QPushButton::clicked, this,
          Guarded("FrmSelectValidPatientIDs", "BtnSelectAllClick", [this] { BtnSelectAllClick(); }));
  connect(BtnInvertSelection, &QPushButton::clicked, this,
          Guarded("FrmSelectValidPatientIDs", "BtnInvertSelectionClick", [this] { BtnInvertSelectionClick(); }));
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(420, 360);
}

void TFrmSelectValidPatientIDs::SetIds(const std::vector<std::string>& Accepted, const std::vector<std::string>& New) {
  // Both lists are emptied first, so a second call replaces the ids and loses earlier check marks.
  ListBox1->clear();
  for (const std::string& Id : Accepted) ListBox1->addItem(QString::fromStdString(Id));
  RzCheckList1->clear();
  for (const std::string& Id : New) {
    // Constructed with the list as its parent, the item inserts itself and belongs to the list; an
    // addItem call is not needed.
    auto* Item = new QListWidgetItem(QString::fromStdString(Id), RzCheckList1);
    Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
    // Qt draws a check box only once an item has a check state. Starting unchecked means that no
    // new id is accepted unless the user ticks it.
    Item->setCheckState(Qt::Unchecked);
  }
}

void TFrmSelectValidPatientIDs::BtnSelectAllClick() {
  for (int I = 0; I < RzCheckList1->count(); ++I) RzCheckList1->item(I)->setCheckState(Qt::Checked);
}

void TFrmSelectValidPatientIDs::BtnInvertSelectionClick() {
  for (int I = 0; I < RzCheckList1->count(); ++I) {
    QListWidgetItem* Item = RzCheckList1->item(I);
    // With A checked and B unchecked, one pass leaves only B checked.
    Item->setCheckState(Item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
}

std::vector<std::string> TFrmSelectValidPatientIDs::CheckedIds() const {
  std::vector<std::string> Ids;
  for (int I = 0; I < RzCheckList1->count(); ++I)
    if (RzCheckList1->item(I)->checkState() == Qt::Checked) Ids.push_back(RzCheckList1->item(I)->text().toStdString());
  return Ids;
}

TFrmSelectPatientId::TFrmSelectPatientId(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmSelectPatientId");
  setWindowTitle("Select patient id");
  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(new QLabel("Patient id to show:", this));
  LBPatientIDs = new QListWidget(this);
  LBPatientIDs->setObjectName("LBPatientIDs");
  Layout->addWidget(LBPatientIDs);
  auto* Bottom = new QHBoxLayout;
  btnOk = Button(this, "btnOk", "OK");
  Bottom->addStretch();
  Bottom->addWidget(btnOk);
  Bottom->addStretch();
  Layout->addLayout(Bottom);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  // OK follows the selection, whether it is changed by the user or by SetIds.
  connect(LBPatientIDs, &QListWidget::itemSelectionChanged, this,
          [this] { btnOk->setEnabled(!LBPatientIDs->selectedItems().isEmpty()); });
  connect(LBPatientIDs, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* Item) {
    // The clicked item is made current before the dialog closes, so that SelectedId returns it.
    LBPatientIDs->setCurrentItem(Item);
    accept();
  });
  // The list is still empty here and no selection signal has come yet, so OK is disabled by hand;
  // the row selected in SetIds enables it.
  btnOk->setEnabled(false);
  resize(360, 260);
}

void TFrmSelectPatientId::SetIds(const std::vector<std::string>& Ids, const std::string& Shown) {
  LBPatientIDs->clear();
  // With the ids A, B, C, Shown B gives row 1 and an unlisted Shown keeps row 0; an empty list
  // gives -1 and selects nothing. The comparison is exact, case included, and the last of several
  // equal ids wins.
  int Selected = Ids.empty() ? -1 : 0;
  for (size_t I = 0; I < Ids.size(); ++I) {
    LBPatientIDs->addItem(QString::fromStdString(Ids[I]));
    if (Ids[I] == Shown) Selected = static_cast<int>(I);
  }
  if (Selected >= 0) LBPatientIDs->setCurrentRow(Selected);
}

std::string TFrmSelectPatientId::SelectedId() const {
  const QList<QListWidgetItem*> Items = LBPatientIDs->selectedItems();
  // An empty string stands for no selection, which happens when the list is empty or SetIds was
  // not called.
  return Items.isEmpty() ? std::string() : Items.front()->text().toStdString();
}

}  // namespace quorvel
