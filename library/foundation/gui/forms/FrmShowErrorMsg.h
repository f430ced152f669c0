// The error window: an error icon, the error text, and an extended text (details) that
// the "More Info >>" button shows and hides. The window's height always fits what shows;
// its width can be changed, and the texts wrap to it.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPushButton;
class QWidget;

namespace quorvel {

// Made for one use, shown modally. GUI thread only. Texts are UTF-8.
class TFrmShowErrorMsg : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmShowErrorMsg(QWidget* Parent = nullptr);

  void SetErrorMessage(const std::string& Text);
  // The show-more button shows only when Text is not empty.
  void SetExtendedInfo(const std::string& Text);
  const std::string& ErrorMessage() const { return FErrorMessage; }
  const std::string& ExtendedInfo() const { return FExtendedInfo; }
  // Whether the extended text shows.
  bool ShowMore() const { return FShowMore; }

  QWidget* pnlClient;
  QWidget* pnlLeft;
  QLabel* Image1;
  QWidget* pnlBottom;
  QPushButton* BtnOk;
  QWidget* pnlMessageContainer;
  QWidget* pnlMoreInfo;
  QPushButton* BtnShowMore;
  QWidget* pnlErrorMessage;
  QLabel* LblErrorMessage;
  QWidget* pnlExtendedInfo;
  QLabel* LblExtendedInfo;

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void FormCreate();
  void BtnShowMoreClick();
  void ReFit();

  std::string FErrorMessage;
  std::string FExtendedInfo;
  bool FShowMore = false;
  bool FFitting = false;
};

}  // namespace quorvel
