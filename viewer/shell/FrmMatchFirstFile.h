// The open dialog that asks for the file matching the first file of a layout template, with
// a "No Match" button for a file that is not there any more.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

class QFileDialog;
class QFrame;
class QLabel;
class QPushButton;

namespace quorvel {

// What Execute answers: a file was chosen, the user has no match for it, or cancelled.
inline constexpr int32_t MatchFileChosen = 1;
inline constexpr int32_t MatchFileCancelled = 2;
inline constexpr int32_t MatchFileNoMatch = 0x10000;

// Made for one use. GUI thread only.
class TFrmMatchFirstFile : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmMatchFirstFile(QWidget* Parent = nullptr);

  // The full name of the file to be matched: proposed in the dialog and named in the prompt.
  void SetFileToMatch(const std::string& FullName);
  // Shows the dialog modally: MatchFileChosen (FileName() holds the choice),
  // MatchFileNoMatch or MatchFileCancelled.
  int32_t Execute();

  const std::string& FileName() const { return FFileName; }
  bool NoMatch() const { return FNoMatch; }
  // The prompt as the system words it (its line break is a lone "\r").
  const std::string& Prompt() const { return FPrompt; }

  QFrame* PnlTop;
  QLabel* LblPrompt;
  QFileDialog* DlgOpen;
  QPushButton* BtnNoMatch;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void BtnNoMatchClick();
  void DlgOpenFinished(int Result);
  void FitControls();

  std::string FFileToMatch;
  std::string FFileName;
  std::string FPrompt;
  bool FNoMatch = false;
};

}  // namespace quorvel
