// The choice among several video-information files found for a recording being opened: a
// check list with the entry that best matches the recording's name checked.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include <string>
#include <vector>

namespace quorvel {

// The index of the entry to check for the recording RecordingName (folder ignored): the first
// entry whose file name holds the recording's name, else its name without the last character,
// and so on; -1 when not even the first character is found.
int32_t BestVideoInfoFileMatch(const std::vector<std::string>& Entries, const std::string& RecordingName);

// Made for one use. GUI thread only.
class TfrmSelectVideoInfoFiles : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmSelectVideoInfoFiles(QWidget* Parent = nullptr);

  QWidget* pnlTop = nullptr;
  QLabel* lblEdfFilename = nullptr;
  QListWidget* clbVideoFiles = nullptr;
  QWidget* pnlBottom = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

  void SetVideoInfoFiles(const std::vector<std::string>& Names);
  void SetEDFFileName(const std::string& FileName);
  // The checked entries.
  const std::vector<std::string>& SelectedFiles() const { return FSelected; }

 private:
  void UpdateSelection();

  std::vector<std::string> FNames;
  std::vector<std::string> FSelected;
};

}  // namespace quorvel
