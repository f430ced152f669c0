// The option page "System/Folders": the sixteen folders where the program keeps and looks
// for its files, the user settings file among them (edited as its folder). Most folders are
// the administrator's; the export, neuro loop gain, threshold and tonic EMG result folders
// are every user's own.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "viewer/shell/options/FrmOptionsFramework.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel {

// The built-in name of the user settings file, used when the stored name has none.
inline constexpr const char* DefaultUserIniName = "quorvel_user.ini";

// The folder part of a stored file name, up to and including its last "/" or "\" (empty
// when there is none), and the name after it.
std::string StoredFolderPart(const std::string& Stored);
std::string StoredNamePart(const std::string& Stored);
// Folder followed by Name, with a "/" between them unless Folder already ends in "/" or "\"
// (so that a folder cut from a stored name joins back into the same text).
std::string JoinStoredFolder(const std::string& Folder, const std::string& Name);

class TFrmOptionsSystemDirectories : public TFrmOptionsFramework {
  Q_OBJECT

 public:
  // Who may edit a folder: the administrator; every user; the administrator edits it but
  // every user's value is checked and written (tonic EMG); nobody sees it (Krel).
  enum class TRights { Administrator, Everyone, TonicEMG, Hidden };
  struct TRow {
    QLabel* Label = nullptr;
    QLineEdit* Edit = nullptr;
    QPushButton* Browse = nullptr;
    // Under the edit: the folder its text means on this computer (the stored text keeps its
    // placeholders such as "%APPDATA%").
    QLabel* Path = nullptr;
    TQuorvelKeyValueId Id{};
    TRights Rights = TRights::Administrator;
    // Below the network base folder; empty for the folders that take their built-in value.
    const char* NetworkName = "";
  };
  static constexpr size_t RowCount = 16;

  explicit TFrmOptionsSystemDirectories(TFrmOptions& Dialog);

  void InitializePage() override;
  void CollectChanges() override;
  void ClearControls() override;
  void LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) override;
  void ApplyChanges() override;
  void AfterLoad() override;
  void UpdateEditRights() override;
  QWidget* FindInvalidSheet() override;
  bool GetPendingValue(TQuorvelKeyValueId Id, std::string& Value) const override;
  TQuorvelKeyValueIds GetEditedSettings() const override;

  void EdtChange(QObject* Sender);
  // The row's path label follows its edit at every change, also while the page loads.
  void ShowExpandedPath(const TRow& Row);
  void BrowseClick(size_t Row);
  void btnDefaultLocalClick();
  void btnDefaultNetworkClick();

  // The row of an id; null when the page has none.
  const TRow* RowOf(TQuorvelKeyValueId Id) const;
  const std::array<TRow, RowCount>& Rows() const { return FRows; }
  // The user settings file the page would store: the folder edit joined with the stored
  // file name's name part.
  std::string UserIniFileName() const;

  // The choice of the network base folder (title, chosen folder); a folder dialog here.
  std::function<bool(const std::string& Title, std::string& Chosen)> ChooseNetworkBase;

  QWidget* TSEnvironmentDirectories;
  QGroupBox* GBDirectories;
  QLineEdit* EdtUserSettings;
  QLineEdit* EdtKrel;
  QGroupBox* gbSetDefaultValues;
  QPushButton* btnDefaultLocal;
  QPushButton* btnDefaultNetwork;

 private:
  std::string Stored(TQuorvelKeyValueId Id, TSettingsLayerMask Mask) const;
  // The value of a row as compared and written.
  std::string ValueOf(const TRow& Row) const;
  // The name part of the stored user settings file (the built-in name when it has none).
  std::string UserIniName() const;

  std::array<TRow, RowCount> FRows;
};

}  // namespace quorvel
