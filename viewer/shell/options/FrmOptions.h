// The options dialog: one page of every registered page class, listed in a category tree by
// their paths ("Display/General"), each page's sheet in one stack. The pages edit a working
// copy of the settings; Apply changes and OK validate every page, let each write its changes
// into the copy and merge the copy into the real settings in one step, which records the ids
// of the changed keys for the main window to apply after OK. Administrator mode, entered
// after the administrator login, switches every page to the all-users settings.
//
// Made for one use; GUI thread only. The real settings must outlive the dialog. Every
// modal dialog it opens runs through ExecDialog, every folder and file choice through
// ChooseFolder and ChooseFile, every box through the prompter.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ErrorMessage.h"
#include "foundation/MultiCastEvent.h"
#include "foundation/gui/MultiCastTTabSheetValue.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace quorvel {

class TCustomFrmOptionsFramework;
class TQuorvelSettingsINIStorage;

// The flags of a sheet's Reset defaults button.
inline constexpr uint8_t rdAlways = 1;     // enabled in both modes
inline constexpr uint8_t rdAdminOnly = 2;  // enabled in administrator mode only

class TFrmOptions : public QDialog, public TObject {
  Q_OBJECT

 public:
  // Makes one page of every class of AvailableOptionPages().
  explicit TFrmOptions(QWidget* Parent = nullptr);
  ~TFrmOptions() override;
  TFrmOptions(const TFrmOptions&) = delete;
  TFrmOptions& operator=(const TFrmOptions&) = delete;

  // The real settings (null: none); the pages get a working copy of their three layers.
  void SetSettings(TQuorvelSettingsINIStorage* Settings);
  TQuorvelSettingsINIStorage* RealSettings() const { return FSettings; }
  TQuorvelSettingsINIStorage* WorkingCopy() const { return FWorkingCopy.get(); }
  // The sheet registered under Path ("\" and "/" separate the parts, compared without case);
  // null when a part is missing or the last one has no sheet.
  QWidget* FindSheet(const std::string& Path) const;
  // Shows Sheet: the stack's page, its caption above it, its tree node selected.
  void ShowSheet(QWidget* Sheet);
  // Adds Sheet to the stack and its path to the tree; its index in the stack.
  int32_t RegisterOptionSheet(QWidget* Sheet, const std::string& Path, uint8_t Flags);
  bool IsAdminMode() const { return FAdminMode; }
  TErrorMessage& Errors() { return FErrors; }
  const std::vector<std::unique_ptr<TCustomFrmOptionsFramework>>& Pages() const { return FPages; }
  // The page of a class name; null when there is none.
  TCustomFrmOptionsFramework* FindPage(const std::string& ClassName) const;

  // ---- The protocol ----

  // Whether any page has changes (every page's changed set is brought up to date).
  bool HasChanges();
  // Whether every page is valid; only the first faulty page adds messages.
  bool ValidatePages();
  // Validates, lets every page write into the copy and merges the copy into the real
  // settings; an invalid page or a settings file that cannot be written is told. The result.
  bool ApplyAll();
  // Asks whether to save pending changes: Yes applies, No discards, Cancel gives false.
  bool AskSaveChanges();
  void DiscardAll();
  void SetAdminMode(bool Value);
  // Apply changes enabled exactly when a page has changes.
  void UpdateApplyButton();
  void UpdateResetDefaultsButton();
  // The login of administrator mode; a new password is written to the program layer at once.
  bool LoginAdministrator();

  // ---- Handlers ----

  void BtnAdministratorClick();
  void BtnApplyChangesClick();
  void BtnCancelClick();
  void BtnOkClick();
  void BtnResetDefaultsClick();
  void TVCategoriesChange();

  // ---- Events the pages subscribe to ----

  TMultiCastNotify OnDiscardChanges{this};
  TMultiCastInquire OnQueryChanged{this};
  TMultiCastInquire OnQueryValid{this};
  TMultiCastInquire OnQueryCanLeave{this};
  TMultiCastNotify OnSettingsReplaced{this};
  TMultiCastTTabSheetValue OnResetDefaults{this};
  TMultiCastNotify OnApply{this};
  TMultiCastNotify OnAdminModeChanged{this};

  // ---- Seams ----

  std::function<int(QDialog& Dialog)> ExecDialog;
  std::function<bool(const std::string& Start, std::string& Chosen)> ChooseFolder;
  std::function<bool(const std::string& Filter, const std::string& Start, std::string& Chosen)> ChooseFile;

  QWidget* PnlCategories;
  QGroupBox* GBCategories;
  QTreeWidget* TVCategories;
  QSplitter* SplitterVertical;
  QWidget* PnlOptions;
  QWidget* PnlCategoryDescription;
  QLabel* LblCategoryDescription;
  QStackedWidget* PCOptions;
  QWidget* TSNone;
  QLabel* LblSelectAPage;
  QWidget* PnlOptionsBottom;
  QPushButton* BtnResetDefaults;
  QPushButton* BtnApplyChanges;
  QWidget* PnlBottom;
  QPushButton* BtnAdministrator;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;

 public slots:
  // Escape and the title bar's close box: asks to save first; Cancel keeps the dialog open.
  void reject() override;

 private:
  void FormCreate();
  void CreatePages();
  // The updated page of the sheet's node, or null.
  QTreeWidgetItem* NodeOfSheet(const QWidget* Sheet) const;
  // Whether the program layer cannot be written; Caption and Text of the refusal then.
  bool ProgramLayerRefusal(std::string& Caption, std::string& Text) const;
  // Makes the real settings equal to the working copy and saves the changed files; false
  // (told) when a file could not be written.
  bool MergeWorkingCopy();
  // Ends the dialog after the pages had their last say.
  void Finish(int Result);
  void PageChanged(TObject* Sender);

  bool FAdminMode = false;
  TErrorMessage FErrors;
  std::unique_ptr<TQuorvelSettingsINIStorage> FWorkingCopy;
  bool FPageSwitchGuard = false;
  std::vector<std::unique_ptr<TCustomFrmOptionsFramework>> FPages;
  TQuorvelSettingsINIStorage* FSettings = nullptr;
};

}  // namespace quorvel
