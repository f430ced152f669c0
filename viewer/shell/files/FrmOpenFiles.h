// The group-of-files dialog: a file name, a list of quoted names or masks ("*", "?"), with
// the opened-files MRU list; masks are searched in their folders and every sub-folder.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "foundation/mru/MRUList.h"
#include "foundation/mru/MRUListSettingsStorage.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace quorvel {

struct TFileDialogRequest;

// Made for one use. GUI thread only.
class TFrmOpenFiles : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmOpenFiles(QWidget* Parent = nullptr);
  ~TFrmOpenFiles() override;

  void SetFolder(const std::string& Folder) { FFolder = Folder; }
  const std::string& Folder() const { return FFolder; }
  // The files found on OK.
  const std::vector<std::string>& Result() const { return FResult; }

  // Opens the browse dialog; the chosen names become the text, each quoted.
  void BtnBrowseClick();
  void EdtFileNameMRUChange();
  // Searches or lists the names; closes with OK when there is a result, else Cancel.
  void BtnOkClick();
  // The text as the parts it names (quoted parts, or the whole text).
  static std::vector<std::string> SplitNames(const std::string& Text);

  // The browse dialog (the main window's seam).
  std::function<bool(const TFileDialogRequest& Request, std::vector<std::string>& Chosen)> ChooseFiles;

  QComboBox* CBFilename;
  QCheckBox* CBSearchSubDirs;
  QCheckBox* CBAddNewTimeWindow;
  QPushButton* BtnBrowse;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;
  TMRUList MRUList;
  TMRUListSettingsStorage MRUStorage;

 protected:
  // The first show opens the browse dialog as soon as the dialog is on the screen.
  void showEvent(QShowEvent* Event) override;

 private:
  bool FShown = false;
  std::string FFolder;
  std::vector<std::string> FResult;
};

}  // namespace quorvel
