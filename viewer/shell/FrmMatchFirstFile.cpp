// The first-file dialog: an open dialog under a prompt panel, with "No Match" below it.
#include "viewer/shell/FrmMatchFirstFile.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/Format.h"
#include "foundation/Paths.h"
#include "foundation/gui/forms/LayOutNow.h"

namespace quorvel {

namespace {

// A label breaks lines at "\n" only; the prompt's lone "\r" is its line break.
QString LabelText(const std::string& Text) {
  QString Result = QString::fromStdString(Text);
  Result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  Result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return Result;
}

}  // namespace

TFrmMatchFirstFile::TFrmMatchFirstFile(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmMatchFirstFile");
  setWindowTitle("Select matching file");

  PnlTop = new QFrame(this);
  PnlTop->setObjectName("PnlTop");
  PnlTop->setFrameShape(QFrame::NoFrame);
  LblPrompt = new QLabel(PnlTop);
  LblPrompt->setObjectName("LblPrompt");
  auto* TopLayout = new QVBoxLayout(PnlTop);
  TopLayout->setContentsMargins(8, 4, 8, 4);
  TopLayout->addWidget(LblPrompt);

  // The open dialog lives inside this window, so that the prompt and "No Match" sit with it.
  DlgOpen = new QFileDialog(this);
  DlgOpen->setObjectName("DlgOpen");
  DlgOpen->setWindowFlags(Qt::Widget);
  DlgOpen->setOption(QFileDialog::DontUseNativeDialog, true);
  DlgOpen->setFileMode(QFileDialog::ExistingFile);
  DlgOpen->setNameFilters({"All files (*)"});

  BtnNoMatch = new QPushButton("No Match", this);
  BtnNoMatch->setObjectName("BtnNoMatch");
  auto* Bottom = new QHBoxLayout;
  Bottom->setContentsMargins(0, 0, 16, 8);
  Bottom->addStretch(1);
  Bottom->addWidget(BtnNoMatch);

  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  Layout->addWidget(PnlTop);
  Layout->addWidget(DlgOpen, 1);
  Layout->addLayout(Bottom);

  connect(BtnNoMatch, &QPushButton::clicked, this,
          Guarded("TFrmMatchFirstFile", "BtnNoMatchClick", [this] { BtnNoMatchClick(); }));
  connect(DlgOpen, &QDialog::finished, this,
          Guarded("TFrmMatchFirstFile", "DlgOpenFinished", [this](int Result) { DlgOpenFinished(Result); }));
  resize(640, 480);
  SetFileToMatch("");
}

void TFrmMatchFirstFile::SetFileToMatch(const std::string& FullName) {
  FFileToMatch = NormalizePathDelimiters(FullName);
  FPrompt = Format("Please select the file that matches the following file:\r - %s", {FFileToMatch});
  LblPrompt->setText(LabelText(FPrompt));
  const std::string Folder = ExtractFilePath(FFileToMatch);
  if (!Folder.empty()) DlgOpen->setDirectory(QString::fromStdString(Folder));
  DlgOpen->selectFile(QString::fromStdString(ExtractFileName(FFileToMatch)));
  FitControls();
}

void TFrmMatchFirstFile::FitControls() {
  LayOutNow(this);
  PnlTop->setFixedHeight(LblPrompt->sizeHint().height() + 8);
  // "No Match" is as wide as the open dialog's Cancel button.
  if (auto* Box = DlgOpen->findChild<QDialogButtonBox*>()) {
    if (QPushButton* Cancel = Box->button(QDialogButtonBox::Cancel)) {
      BtnNoMatch->setFixedWidth(Cancel->sizeHint().width());
    }
  }
}

void TFrmMatchFirstFile::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  GuardCall("TFrmMatchFirstFile", "FormShow", [this] {
    // The embedded open dialog hides itself when it finishes; a new showing starts afresh.
    DlgOpen->setVisible(true);
    FitControls();
  });
}

int32_t TFrmMatchFirstFile::Execute() {
  FNoMatch = false;
  FFileName.clear();
  const int Result = exec();
  if (FNoMatch) return MatchFileNoMatch;
  return Result == QDialog::Accepted ? MatchFileChosen : MatchFileCancelled;
}

void TFrmMatchFirstFile::BtnNoMatchClick() {
  FNoMatch = true;
  reject();
}

void TFrmMatchFirstFile::DlgOpenFinished(int Result) {
  const QStringList Files = DlgOpen->selectedFiles();
  if (Result == QDialog::Accepted && !Files.isEmpty()) {
    FFileName = Files.front().toStdString();
    accept();
  } else {
    reject();
  }
}

}  // namespace quorvel
