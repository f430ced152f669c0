// The dialog of continuing recordings: its layout, the lines, the check marks and the
// message that names the source and asks which files to open as well.
#include "recording/gui/FrmSequentialFiles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/HPDateTime.h"
#include "foundation/Locale.h"
#include "foundation/Paths.h"
#include "recording/files/EDFInfo.h"

namespace quorvel {

namespace {

// Keeps the dialog's state in the tree items themselves. The caller sets the source and adds
// lines, the first showing checks them all, and the counts and N-th lookups then read the check
// boxes back. Column 0 of each item carries the tab-joined text and a raw pointer to the snapshot,
// so the snapshots must live until the last call of Checked or Unchecked. The message depends on
// the source and the line count, but is rebuilt only on construction, in SetSourceFile and on the
// first showing.
constexpr int LineTextRole = Qt::UserRole;
constexpr int InfoRole = Qt::UserRole + 1;

// Start and end of a line: English month names, as many fraction digits as needed.
std::string LineTime(const IHPDateTime& Value) {
  // The English settings are passed in, so the month name does not follow the user's locale. A
  // start of 6 o'clock and a quarter second on 2 January 2024 gives "02.Jan.2024 06:00:00.25".
  return HPDateTimeToStrFS("dd.mmm.yyyy hh:nn:ssss", Value, EnglishFormatSettings(), -1);
}

// A null time gives an empty string, so the message can be built for a source without a start or
// end.
std::string DisplayTime(const IHPDateTime& Value) { return Value ? Value->ToString() : std::string(); }

}  // namespace

TFrmSequentialFiles::TFrmSequentialFiles(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmSequentialFiles");
  setWindowTitle("Sequential files");
  resize(640, 360);

  pnlTop = new QWidget(this);
  pnlTop->setObjectName("pnlTop");
  lblMessage = new QLabel(pnlTop);
  lblMessage->setObjectName("lblMessage");
  lblMessage->setWordWrap(true);
  btnSelectAll = new QPushButton("Select all", pnlTop);
  btnSelectAll->setObjectName("btnSelectAll");
  btnDeselectAll = new QPushButton("Deselect all", pnlTop);
  btnDeselectAll->setObjectName("btnDeselectAll");
  auto* TopLayout = new QVBoxLayout(pnlTop);
  TopLayout->addWidget(lblMessage);
  auto* SelectRow = new QHBoxLayout();
  SelectRow->addWidget(btnSelectAll);
  SelectRow->addWidget(btnDeselectAll);
  SelectRow->addStretch(1);
  TopLayout->addLayout(SelectRow);

  clFiles = new QTreeWidget(this);
  clFiles->setObjectName("clFiles");
  clFiles->setRootIsDecorated(false);
  clFiles->setColumnCount(3);
  clFiles->setHeaderLabels({"Start", "End", "File"});
  hcFiles = clFiles->header();
  hcFiles->setObjectName("hcFiles");
  // The last section takes the rest of the width.
  hcFiles->setStretchLastSection(true);
  hcFiles->resizeSection(0, 190);
  hcFiles->resizeSection(1, 190);

  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName("pnlBottom");
  pnlBottom->setFixedHeight(41);
  btnOk = new QPushButton("OK", pnlBottom);
  btnOk->setObjectName("btnOk");
  btnOk->setDefault(true);
  btnCancel = new QPushButton("Cancel", pnlBottom);
  btnCancel->setObjectName("btnCancel");
  // The x of 0 is only a starting value: the panel has no layout, and FormResize moves both
  // buttons. The y and the size set here stay.
  btnOk->setGeometry(0, 8, 75, 25);
  btnCancel->setGeometry(0, 8, 75, 25);
  pnlBottom->installEventFilter(this);

  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(pnlTop);
  Layout->addWidget(clFiles, 1);
  Layout->addWidget(pnlBottom);

  connect(btnSelectAll, &QPushButton::clicked, this,
          Guarded("TFrmSequentialFiles", "btnSelectAllClick", [this] { btnSelectAllClick(); }));
  connect(btnDeselectAll, &QPushButton::clicked, this,
          Guarded("TFrmSequentialFiles", "btnDeselectAllClick", [this] { btnDeselectAllClick(); }));
  // Neither button touches the check marks, so they can still be read after the dialog has closed.
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // FormCreate: an empty list.
  clFiles->clear();
  RewriteMessage();
}

// Lines added before this call already count for the singular or plural wording; lines added after
// it count at the next rewrite.
void TFrmSequentialFiles::SetSourceFile(TEDFInfo* Info) {
  FSourceInfo = Info;
  RewriteMessage();
}

void TFrmSequentialFiles::AddFile(TEDFInfo* Info) {
  // Null must be tested first, and FileInfo before its start and end are read below.
  if (Info == nullptr || !Info->Valid() || Info->FileInfo() == nullptr) return;
  const std::string Start = LineTime(Info->FileInfo()->Start());
  const std::string End = LineTime(Info->FileInfo()->End());
  // Giving the tree as parent appends the item as the last line and makes the tree its owner.
  auto* Item = new QTreeWidgetItem(clFiles);
  Item->setText(0, QString::fromStdString(Start));
  Item->setText(1, QString::fromStdString(End));
  Item->setText(2, QString::fromStdString(Info->FileName()));
  Item->setData(0, LineTextRole, QString::fromStdString(Start + "\t" + End + "\t" + Info->FileName()));
  // Stored as void* and read back as void* in NthLine; the two must stay the same type.
  Item->setData(0, InfoRole, QVariant::fromValue(static_cast<void*>(Info)));
  Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
  // The box appears only once a check state has been set; the flag alone does not draw it.
  Item->setCheckState(0, Qt::Unchecked);
}

int32_t TFrmSequentialFiles::LineCount() const { return clFiles->topLevelItemCount(); }

std::string TFrmSequentialFiles::LineText(int32_t Index) const {
  // topLevelItem returns null for an index out of range, so a bad index gives an empty text here,
  // false in LineChecked and no action in SetLineChecked.
  const QTreeWidgetItem* Item = clFiles->topLevelItem(Index);
  return Item != nullptr ? Item->data(0, LineTextRole).toString().toStdString() : std::string();
}

bool TFrmSequentialFiles::LineChecked(int32_t Index) const {
  const QTreeWidgetItem* Item = clFiles->topLevelItem(Index);
  return Item != nullptr && Item->checkState(0) == Qt::Checked;
}

void TFrmSequentialFiles::SetLineChecked(int32_t Index, bool Checked) {
  if (QTreeWidgetItem* Item = clFiles->topLevelItem(Index))
    Item->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
}

int32_t TFrmSequentialFiles::CheckedCount() const {
  int32_t Count = 0;
  for (int32_t I = 0; I < LineCount(); ++I) Count += LineChecked(I) ? 1 : 0;
  return Count;
}

int32_t TFrmSequentialFiles::UncheckedCount() const { return LineCount() - CheckedCount(); }

TEDFInfo* TFrmSequentialFiles::NthLine(int32_t N, bool Checked) const {
  // N is held against the number of all lines, not of the matching ones. With three lines, two of
  // them checked, Checked(2) gives null and Checked(3) raises.
  if (N < 0 || N >= LineCount()) throw ERangeError("Index out of range");
  for (int32_t I = 0; I < LineCount(); ++I) {
    if (LineChecked(I) != Checked) continue;
    if (N-- == 0) return static_cast<TEDFInfo*>(clFiles->topLevelItem(I)->data(0, InfoRole).value<void*>());
  }
  return nullptr;
}

TEDFInfo* TFrmSequentialFiles::Checked(int32_t N) const { return NthLine(N, true); }

TEDFInfo* TFrmSequentialFiles::Unchecked(int32_t N) const { return NthLine(N, false); }

void TFrmSequentialFiles::RewriteMessage() {
  if (FSourceInfo == nullptr || FSourceInfo->FileInfo() == nullptr) {
    FMessage = "No source file set.";
  } else {
    // An empty list takes the singular wording too.
    const bool Plural = LineCount() >= 2;
    const std::string Name = ExtractFileName(FSourceInfo->FileName());
    FMessage = Format("Opening file %s", {Name}) + "\r\n" +
               Format("Recorded from %s till %s",
                      {DisplayTime(FSourceInfo->FileInfo()->Start()), DisplayTime(FSourceInfo->FileInfo()->End())}) +
               "\r\n\r\n" +
               (Plural ? "Quorvel has found the following files of the same subject and that also meet the "
                         "criteria set in the options.\r\nPlease select the files that should also be opened."
                       : "Quorvel has found the following file of the same subject and that also meet the "
                         "criteria set in the options.\r\nPlease indicate if the file should also be opened.");
  }
  // FMessage keeps its carriage returns for Message(); the label gets plain line feeds.
  lblMessage->setText(QString::fromStdString(FMessage).replace("\r\n", "\n"));
}

void TFrmSequentialFiles::SetAllChecked(bool Checked) {
  for (int32_t I = 0; I < LineCount(); ++I) SetLineChecked(I, Checked);
}

void TFrmSequentialFiles::btnSelectAllClick() { SetAllChecked(true); }

void TFrmSequentialFiles::btnDeselectAllClick() { SetAllChecked(false); }

void TFrmSequentialFiles::FormShow() {
  // Overwrites marks the caller set before the first showing. The rewrite after it takes in lines
  // added since SetSourceFile.
  SetAllChecked(true);
  RewriteMessage();
}

void TFrmSequentialFiles::FormResize() {
  // The buttons stand 10 pixels to each side of the middle. In a panel 640 wide W is 320, so a
  // btnOk of 75 starts at 235 and btnCancel at 330.
  const int W = pnlBottom->width() / 2;
  btnOk->move(W - btnOk->width() - 10, btnOk->y());
  btnCancel->move(W + 10, btnCancel->y());
}

void TFrmSequentialFiles::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Runs once, on the first showing.
  if (!FShown) {
    // Set before the call, so FormShow is not tried again even if it fails, and hiding and showing
    // the dialog again keeps the user's marks.
    FShown = true;
    GuardCall("TFrmSequentialFiles", "FormShow", [this] { FormShow(); });
  }
}

bool TFrmSequentialFiles::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == pnlBottom && Event->type() == QEvent::Resize) {
    GuardCall("TFrmSequentialFiles", "FormResize", [this] { FormResize(); });
  }
  // The resize is only watched, not consumed, so the panel still gets it.
  return QDialog::eventFilter(Watched, Event);
}

}  // namespace quorvel
