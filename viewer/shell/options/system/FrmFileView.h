// A small read-only viewer of a text file (the settings files of the configuration page).
#pragma once

#include <QDialog>

#include <string>

class QPlainTextEdit;
class QPushButton;

namespace quorvel {

// Made for one use; GUI thread only.
class TFrmFileView : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmFileView(QWidget* Parent = nullptr);

  // Shows the lines of an existing file (caption "Viewing "name""); for any other name an
  // empty viewer captioned "Fileviewer".
  void LoadFile(const std::string& FileName);
  const std::string& FileName() const { return FFileName; }

  void btnCloseClick();

  QPlainTextEdit* Memo;
  QWidget* pnlBottom;
  QPushButton* btnClose;

 private:
  void FormCreate();

  std::string FFileName;
};

}  // namespace quorvel
