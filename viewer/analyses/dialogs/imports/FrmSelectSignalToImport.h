// The dialog that picks a file (open or not) and one of its signals for the hypnogram import: the shell
// then converts that signal into sleep-stage annotations. A file that is not open is opened only for
// reading its header, read-only, and closed again.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace quorvel {

class TCustomEDFFilesList;

// Made for one use; refers to the files list (not owned). GUI thread only.
class TFrmSelectSignalToImport : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmSelectSignalToImport(QWidget* Parent = nullptr);
  ~TFrmSelectSignalToImport() override;

  // CBFileName lists the names of the open files (none without a list).
  void SetFilesList(TCustomEDFFilesList* List);
  std::string GetFileName() const;
  // The item index of CBSignalLabel, which is the signal's index in the file; -1 for none.
  int32_t GetSignalIndex() const;

  // Handlers.
  void FormCreate();
  void BtnBrowseClick();
  void CBFileNameChange();
  void CBSignalLabelChange();

  // Asks for a file starting at the given name; empty when the user cancels. A file dialog unless replaced
  // (tests).
  std::function<std::string(const std::string& Start)> OnChooseFile;

  QWidget* PnlClient;
  QLabel* LblFilename;
  QComboBox* CBFileName;
  QPushButton* BtnBrowse;
  QLabel* LblSignalName;
  QComboBox* CBSignalLabel;
  QWidget* PnlBottom;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;

 private:
  // The labels of FileName's signals: from the open file of that name, else from the file opened for the
  // moment; empty when it is no valid EDF file.
  std::vector<std::string> SignalLabels(const std::string& FileName) const;
  void UpdateOk();

  TCustomEDFFilesList* FFilesList = nullptr;
  int32_t FUpdating = 0;
};

}  // namespace quorvel
