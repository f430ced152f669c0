// ConfigMigrator's interactive window: the user picks a settings file and its kind, sees
// the file beside its upgraded text, and saves the upgrade, the old file kept under the
// name with ".old" appended.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSplitter;

namespace quorvel::configmigrator {

// GUI thread only. Every handler runs through a guard that shows an exception as an error
// message (through the installed prompter) instead of letting it reach the event loop.
class TFrmMain : public QWidget {
  Q_OBJECT

 public:
  explicit TFrmMain(QWidget* Parent = nullptr);

  // Asks for an existing file, starting at Current; empty when cancelled. The default
  // opens the file dialog DlgOpen; tests replace it.
  using TFileChooser = std::function<std::string(const std::string& Current)>;
  void SetFileChooser(TFileChooser Chooser) { FFileChooser = std::move(Chooser); }

  // The handlers of the design.
  void FormShow();
  void EdtInputFilenameChange();
  void RBProgramIniClick();
  void CBProgramConfigurationClick();
  void BtnBrowsInputeFilenameClick();
  void BtnSaveClick();
  void BtnCloseClick();

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  // Fills both memos from the file named in the edit and enables Save.
  void RefreshPreview();
  void UpdateSaveEnabled();
  std::string InputFileName() const;
  void Guarded(const std::function<void()>& Body);

  QGroupBox* GBInputFile;
  QRadioButton* RBProgramIni;
  QRadioButton* RBUserIni;
  QLabel* LblInputFilename;
  QLineEdit* EdtInputFilename;
  QPushButton* BtnBrowsInputeFilename;
  QPlainTextEdit* MemoInputFile;
  QSplitter* Splitter;
  QGroupBox* GBOutputFile;
  QPlainTextEdit* MemoOutputFile;
  QPushButton* BtnSave;
  QWidget* PnlBottom;
  QPushButton* BtnClose;

  TFileChooser FFileChooser;
  // The upgraded text shown in MemoOutputFile, saved byte for byte.
  std::string FNewText;
};

// The caption of the interactive window.
inline constexpr char FrmMainCaption[] = "Quorvel configuration file upgrade tool";

}  // namespace quorvel::configmigrator
