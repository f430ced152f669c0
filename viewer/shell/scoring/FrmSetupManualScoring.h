// The notice that manual scoring is not set up yet: the information icon, the message with
// a detail text, OK (go and set it up) and "Remind me next time".
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "foundation/Prompter.h"

class QLabel;
class QPushButton;

namespace quorvel {

// Made for one use. GUI thread only.
class TFrmSetupManualScoring : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmSetupManualScoring(QWidget* Parent = nullptr);
  ~TFrmSetupManualScoring() override;

  // Stores the text and composes the message below the fixed first line.
  void SetDetailText(const std::string& Text);
  const std::string& DetailText() const { return FDetailText; }
  // The message as composed.
  std::string MessageText() const;
  // The modal run through ExecDialog: mrOk from btnOk, mrCancel from btnRemindNextTime or
  // the close box.
  TModalResult ShowModal();

  // Runs the dialog modally (tests script it); its QDialog result.
  std::function<int(QDialog& Dialog)> ExecDialog;

  QLabel* ImgIcon;
  QLabel* lblMessage;
  QPushButton* btnOk;
  QPushButton* btnRemindNextTime;

 private:
  void ComposeMessage();

  std::string FDetailText;
};

}  // namespace quorvel
