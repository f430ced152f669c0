// The "Check EDF/EDF+" window: one of the open recordings, or any file chosen with a file
// dialog, is checked by the frame inside it; a small dialog chooses how the annotation
// listing shows onsets and durations.
#pragma once

#include <QDialog>
#include <string>

class QAction;
class QFileDialog;
class QMenu;
class QMenuBar;
class QPushButton;
class QWidget;

namespace quorvel {

class TCustomBaseEDFFile;
class TCustomEDFFilesList;
class TFrameCheckEDF;

// Created by the shell, given the open-files list (not owned) and shown; made for one use.
// GUI thread only. While a check runs, the file entries, Browse, Options and Close are
// disabled and ignored, and the window does not close.
class TFrmCheckEDF : public QDialog {
  Q_OBJECT

 public:
  // The annotation listing takes the annotation font of the settings.
  explicit TFrmCheckEDF(QWidget* Parent = nullptr);

  // Lists the files of List (null: none) at the top of the File menu.
  void SetFilesList(TCustomEDFFilesList* List);
  TCustomEDFFilesList* FilesList() const { return FFilesList; }

  // Whether File is an EDF+ file object whose annotations are being loaded in the
  // background.
  static bool IsAnnotationLoading(TCustomBaseEDFFile* File);
  // True at once for a file that is not EDF+; else asks whether to wait for the loading to
  // end and, on Yes, waits (dispatching messages) until it has ended or the wait window is
  // cancelled. True when the loading has ended.
  bool WaitForAnnotations(TCustomBaseEDFFile* File);

  TFrameCheckEDF* FrameCheckEDF;
  QMenuBar* MainMenu;
  QMenu* MenuItem_File;
  QAction* N1;
  QAction* MenuItem_Browse;
  QAction* N2;
  QAction* Exit1;
  QAction* MenuItemOptions;
  QWidget* PnlClient;
  QWidget* PnlBottom;
  QPushButton* BtnClose;
  QFileDialog* DlgOpen;

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  // Escape closes the window too, but not while a check runs.
  void reject() override;

 private:
  void FormCreate();
  void FileMenuItemClick(QAction* Sender);
  void MenuItem_BrowseClick();
  void MenuItemOptionsClick();
  void BtnCloseClick();
  void FormShow();
  void FrameBusyChanged(bool Busy);

  TCustomEDFFilesList* FFilesList = nullptr;
};

}  // namespace quorvel
