// The file viewer.
#include "viewer/shell/options/system/FrmFileView.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/ExceptionGuard.h"

namespace quorvel {

// Shows a text file in a read-only, unwrapped, fixed-width memo above a Close button. The
// constructor builds the widgets and ends with FormCreate, which sets the empty state, so the
// dialog can be shown before a file is loaded. LoadFile then either fills memo and caption or
// returns both to that empty state.
TFrmFileView::TFrmFileView(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmFileView");
  Memo = new QPlainTextEdit(this);
  Memo->setObjectName("Memo");
  Memo->setReadOnly(true);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName("pnlBottom");
  btnClose = new QPushButton("Close", pnlBottom);
  btnClose->setObjectName("btnClose");
  btnClose->setDefault(true);
  auto* Bottom = new QHBoxLayout(pnlBottom);
  Bottom->setContentsMargins(0, 0, 0, 0);
  Bottom->addStretch(1);
  Bottom->addWidget(btnClose);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(Memo, 1);
  Main->addWidget(pnlBottom);
  connect(btnClose, &QPushButton::clicked, this, Guarded("TFrmFileView", "btnCloseClick", [this] { btnCloseClick(); }));
  resize(700, 500);
  FormCreate();
}

void TFrmFileView::FormCreate() {
  Memo->clear();
  setWindowTitle("Fileviewer");
}

void TFrmFileView::LoadFile(const std::string& FileName) {
  // The name is kept even when the load below fails, so FileName() tells what was asked for, not
  // what is shown.
  FFileName = FileName;
  std::error_code Ec;
  std::ifstream In;
  // With the error code a missing or unreachable path yields false instead of an exception, and a
  // folder is not opened at all.
  if (std::filesystem::is_regular_file(FileName, Ec)) In.open(FileName, std::ios::binary);
  if (!In.is_open() || !In) {
    Memo->clear();
    setWindowTitle("Fileviewer");
    return;
  }
  const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // Binary reading leaves the line ends as stored, so "a\r\nb" must lose its '\r' here to become
  // "a\nb".
  Memo->setPlainText(QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())).remove('\r'));
  setWindowTitle(QString::fromStdString("Viewing \"" + FileName + "\""));
}

void TFrmFileView::btnCloseClick() { close(); }

}  // namespace quorvel
