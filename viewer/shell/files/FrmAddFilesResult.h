// The result window of opening recordings: how many of the files opened, and the refused
// ones by reason behind the details button.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quorvel {

// Made for one use, shown modally. GUI thread only.
class TFrmAddFilesResult : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmAddFilesResult(QWidget* Parent = nullptr);
  // "%d of %d files are succesfully opened" and the details text.
  void SetResult(int32_t Opened, int32_t Total, const std::string& Details);
  // Shows or hides the details.
  void BtnMoreInfoClick();
  bool DetailsShown() const;

  QLabel* LblResult;
  QPushButton* BtnMoreInfo;
  QPushButton* BtnOk;
  QPlainTextEdit* MemoDetails;
};

}  // namespace quorvel
