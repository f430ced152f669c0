// The check list of the video-information files of a recording.
#include "viewer/display/video/FrmSelectVideoInfoFiles.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/Format.h"
#include "foundation/Paths.h"

namespace quorvel {

// Lets the user choose which video-information files go with a recording being opened. The list is
// filled first, then the recording's name is given, which checks the one entry
// BestVideoInfoFileMatch picks. A check set or removed, by code or by the user, leads to
// UpdateSelection, which rebuilds the selected names from the rows and the stored names, so both
// must keep the same order.
int32_t BestVideoInfoFileMatch(const std::vector<std::string>& Entries, const std::string& RecordingName) {
  std::string Text = ExtractFileName(RecordingName);
  // The length of the text counts before the order of the entries, and case matters. For rec12.edf
  // with the entries rec1.vid and rec12.vid the text shrinks to "rec12.", which only the second
  // holds, so the result is 1. An empty name gives -1 at once.
  while (!Text.empty()) {
    for (size_t I = 0; I < Entries.size(); ++I) {
      if (ExtractFileName(Entries[I]).find(Text) != std::string::npos) return static_cast<int32_t>(I);
    }
    Text.pop_back();
  }
  return -1;
}

TfrmSelectVideoInfoFiles::TfrmSelectVideoInfoFiles(QWidget* Parent) : QDialog(Parent) {
  setObjectName("frmSelectVideoInfoFiles");
  setWindowTitle("Select video information files");
  resize(480, 300);
  pnlTop = new QWidget(this);
  pnlTop->setObjectName("pnlTop");
  lblEdfFilename = new QLabel(pnlTop);
  lblEdfFilename->setObjectName("lblEdfFilename");
  lblEdfFilename->setWordWrap(true);
  auto* Top = new QVBoxLayout(pnlTop);
  Top->addWidget(lblEdfFilename);
  clbVideoFiles = new QListWidget(this);
  clbVideoFiles->setObjectName("clbVideoFiles");
  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName("pnlBottom");
  btnOk = new QPushButton("OK", pnlBottom);
  btnOk->setObjectName("btnOk");
  btnOk->setDefault(true);
  btnCancel = new QPushButton("Cancel", pnlBottom);
  btnCancel->setObjectName("btnCancel");
  auto* Bottom = new QHBoxLayout(pnlBottom);
  Bottom->addStretch(1);
  Bottom->addWidget(btnOk);
  Bottom->addSpacing(20);
  Bottom->addWidget(btnCancel);
  Bottom->addStretch(1);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(pnlTop);
  Main->addWidget(clbVideoFiles, 1);
  Main->addWidget(pnlBottom);
  connect(btnOk, &QPushButton::clicked, this, Guarded("TfrmSelectVideoInfoFiles", "btnOkClick", [this] { accept(); }));
  connect(btnCancel, &QPushButton::clicked, this,
          Guarded("TfrmSelectVideoInfoFiles", "btnCancelClick", [this] { reject(); }));
  connect(clbVideoFiles, &QListWidget::itemChanged, this,
          Guarded("TfrmSelectVideoInfoFiles", "clbVideoFilesClickCheck", [this] { UpdateSelection(); }));
}

void TfrmSelectVideoInfoFiles::SetVideoInfoFiles(const std::vector<std::string>& Names) {
  // Stored before the rows are made: changing a new item already fires itemChanged, and
  // UpdateSelection then reads FNames by row.
  FNames = Names;
  clbVideoFiles->clear();
  for (const std::string& Name : Names) {
    auto* Item = new QListWidgetItem(QString::fromStdString(Name), clbVideoFiles);
    Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
    Item->setCheckState(Qt::Unchecked);
  }
  UpdateSelection();
}

void TfrmSelectVideoInfoFiles::SetEDFFileName(const std::string& FileName) {
  lblEdfFilename->setText(QString::fromStdString(
      Format("While opening EDF(+) file %s,\r\nthe following video info files were found. Which file(s) should "
             "Quorvel use?",
             {FileName})));
  // Needs the names from SetVideoInfoFiles. The best row replaces whatever was checked before; -1
  // equals no row, so all end up unchecked.
  const int32_t Best = BestVideoInfoFileMatch(FNames, FileName);
  for (int I = 0; I < clbVideoFiles->count(); ++I) {
    clbVideoFiles->item(I)->setCheckState(I == Best ? Qt::Checked : Qt::Unchecked);
  }
  UpdateSelection();
}

void TfrmSelectVideoInfoFiles::UpdateSelection() {
  // Rebuilt from nothing in row order. Cancel does not empty it, so the dialog's result has to be
  // looked at as well.
  FSelected.clear();
  for (int I = 0; I < clbVideoFiles->count(); ++I) {
    if (clbVideoFiles->item(I)->checkState() == Qt::Checked) FSelected.push_back(FNames[static_cast<size_t>(I)]);
  }
}

}  // namespace quorvel
