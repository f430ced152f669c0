// The base classes of the option pages. A page holds one sheet (a widget with its controls)
// that it registers in the options dialog under a tree path; it never touches the real
// settings, only the dialog's working copy. Through the dialog's multicast events each page
// answers whether it has changes (its changed set), whether its values are valid and whether
// it may be left, reloads itself when the settings or the mode change, resets itself to the
// built-in defaults, and writes its changes into the copy.
//
// Layers by mode: in user mode a page reads and compares through all three layers and
// writes into the user layer; in administrator mode it reads and compares through the
// defaults and program layers and writes into the program layer; Reset defaults reads the
// defaults layer alone.
//
// Made by the dialog, which owns the pages and their sheets; GUI thread only.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/MultiCastEvent.h"
#include "foundation/settings/QuorvelKeyValueId.h"
#include "foundation/settings/SettingsStorage.h"

class QLineEdit;
class QWidget;

namespace quorvel {

class TErrorMessage;
class TFrmOptions;
class TMRUListSettingsStorage;
class TQuorvelSettingsINIStorage;

class TCustomFrmOptionsFramework : public QObject, public TObject, public TOnDestroyListener {
  Q_OBJECT

 public:
  explicit TCustomFrmOptionsFramework(TFrmOptions& Dialog);
  ~TCustomFrmOptionsFramework() override;
  TCustomFrmOptionsFramework(const TCustomFrmOptionsFramework&) = delete;
  TCustomFrmOptionsFramework& operator=(const TCustomFrmOptionsFramework&) = delete;

  // The form's creation and destruction, run by the dialog around the page's life.
  void FormCreate() { InitializePage(); }
  void FormDestroy() { FinalizePage(); }
  void FormResize() { PageResize(); }

  // ---- Virtual operations ----

  // The sheet that holds an invalid value, after one message per fault in Errors; null here.
  virtual QWidget* FindInvalidSheet();
  virtual void DiscardChanges();
  // Fires the page-changed notification (nothing while the page loads).
  void NotifyChanged();
  // Marks every setting whose control value differs from the stored one (the set is empty
  // before the call).
  virtual void CollectChanges() = 0;
  // Nothing when Valid is already false; else Valid := no sheet is invalid, and an invalid
  // sheet is shown.
  virtual void ValidatePage(bool& Valid);
  // Empties the controls (no settings).
  virtual void ClearControls() = 0;
  // Subscribes the page to the dialog's events and clears its controls; pages call this
  // first, then register their sheet.
  virtual void InitializePage();
  virtual void FinalizePage();
  virtual void PageResize() {}
  // The ids of the settings the page edits.
  virtual TQuorvelKeyValueIds GetEditedSettings() const { return {}; }
  // The value the page would store for Id; false here.
  virtual bool GetPendingValue(TQuorvelKeyValueId Id, std::string& Value) const;
  // Fills the controls from the settings read through Mask; nothing when Sheet is given and
  // is not this page's sheet.
  virtual void LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) = 0;
  virtual void UpdateEditRights() {}
  virtual void CanLeavePage(bool& Allowed) { (void)Allowed; }
  // ClearControls without settings, else LoadControls through the mode's mask.
  virtual void Reload();
  // LoadControls through the defaults layer for Sheet (ClearControls without settings), then
  // AfterLoad; the page whose sheet it is reports the change.
  virtual void ResetDefaults(TObject* Sender, QWidget* Sheet);
  // Writes the page's changes into the settings.
  virtual void ApplyChanges() = 0;
  // Refreshes what follows from the control values (hints, enabled states).
  virtual void AfterLoad() = 0;
  virtual void AdminModeChanged();
  virtual void SettingsReplaced();
  virtual void SetSettings(TQuorvelSettingsINIStorage* Settings);

  // ---- Services ----

  TFrmOptions* OptionsDialog() const { return &FDialog; }
  bool IsAdminMode() const;
  // The dialog's error collection.
  TErrorMessage* Errors() const;
  void BeginLoad() { ++FLoadCount; }
  void EndLoad() {
    if (FLoadCount > 0) --FLoadCount;
  }
  bool IsLoading() const { return FLoadCount > 0; }
  TQuorvelSettingsINIStorage* Settings() const { return FSettings; }
  // The layers the page reads and compares through (7 or 3), and the one it writes (4 or 2).
  TSettingsLayerMask ReadMask() const { return IsAdminMode() ? slDefaults | slProgram : slAll; }
  TSettingsLayer WriteLayer() const { return IsAdminMode() ? slProgram : slUser; }
  // The ids found changed by the last change check.
  TQuorvelKeyValueIds& ChangedSet() { return FChanged; }
  const TQuorvelKeyValueIds& ChangedSet() const { return FChanged; }
  TMultiCastNotify& OnPageChanged() { return *FPageChanged; }
  // The page's sheet (null before it made one).
  QWidget* Sheet() const { return FSheet; }

 protected:
  // The sheet of the page, made by the page's constructor; the dialog takes it over when it
  // is registered.
  void SetSheet(QWidget* Sheet) { FSheet = Sheet; }

 private:
  // The handlers the dialog's events call.
  void HandleDiscardChanges(TObject* Sender);
  void HandleQueryChanged(TObject* Sender, bool& Changed);
  void HandleQueryValid(TObject* Sender, bool& Valid);
  void HandleQueryCanLeave(TObject* Sender, bool& Allowed);
  void HandleSettingsReplaced(TObject* Sender);
  void HandleApply(TObject* Sender);
  void HandleAdminModeChanged(TObject* Sender);

  TFrmOptions& FDialog;
  TQuorvelKeyValueIds FChanged;
  std::unique_ptr<TMultiCastNotify> FPageChanged;
  TQuorvelSettingsINIStorage* FSettings = nullptr;
  int32_t FLoadCount = 0;
  QWidget* FSheet = nullptr;
};

// The base of the concrete pages: comparing and writing values, and the folder and file
// helpers of the pages that edit paths.
class TFrmOptionsFramework : public TCustomFrmOptionsFramework {
  Q_OBJECT

 public:
  using TCustomFrmOptionsFramework::TCustomFrmOptionsFramework;

  // Whether Value differs from the stored text read by Key (when not empty) or by Id through
  // Mask; a differing Id joins the changed set. A missing or unreadable Boolean or integer
  // reads as Value itself (so it never counts as changed); texts compare exactly, a missing
  // one as the empty text. False without settings.
  bool MarkIfChangedBool(bool Value, TQuorvelKeyValueId Id, const std::string& Key, TSettingsLayerMask Mask);
  bool MarkIfChangedInt(int64_t Value, TQuorvelKeyValueId Id, const std::string& Key, TSettingsLayerMask Mask);
  bool MarkIfChangedString(const std::string& Value, TQuorvelKeyValueId Id, const std::string& Key,
                           TSettingsLayerMask Mask);
  // Writes Value into Layer when it differs (by the rules above) from the value read through
  // Layer and the layers below it; Booleans as "True" or "False", integers in decimal.
  // False when a write failed.
  bool WriteBoolIfChanged(bool Value, TQuorvelKeyValueId Id, TSettingsLayer Layer);
  bool WriteIntIfChanged(int64_t Value, TQuorvelKeyValueId Id, TSettingsLayer Layer);
  bool WriteStringIfChanged(const std::string& Value, TQuorvelKeyValueId Id, TSettingsLayer Layer);

  // Binds an MRU storage to the settings and to the section and name of Id.
  void BindMRUStorage(TMRUListSettingsStorage& Storage, TQuorvelSettingsINIStorage* Settings, TQuorvelKeyValueId Id);
  // Whether a folder name can stand for a folder here: after expansion an existing folder, or
  // an absolute path no longer than PATH_MAX whose parts are valid names.
  static bool IsValidDirectoryName(const std::string& Text);
  // For an enabled, shown edit when no sheet is in error yet: an invalid folder name adds
  // "Invalid directory name", shows Sheet, focuses the edit and makes Sheet the one in error.
  void CheckDirectoryName(QWidget* Sheet, QLineEdit* Edit, QWidget*& SheetInError);
  // The edit's text expanded, joined with FileName when one is given: the path it means here.
  static std::string ExpandedEditPath(const QLineEdit* Edit, const std::string& FileName);
  // The edit's hint: ExpandedEditPath.
  void UpdatePathHint(QLineEdit* Edit, const std::string& FileName);
  // UpdatePathHint and NotifyChanged when Sender is the edit or this page.
  void PathEditChanged(QObject* Sender, QLineEdit* Edit, const std::string& FileName);
  // NotifyChanged when Sender is Control.
  void NotifyIfSender(QObject* Sender, QObject* Control);
  // The file dialog over the edit's expanded text; a chosen file goes into the edit.
  void BrowseFile(QLineEdit* Edit, const std::string& Filter);
  // The folder-name editor over the edit's text and Default; after OK the edit takes the name.
  void EditFolderName(QLineEdit* Edit, const std::string& Default);

 private:
  // The stored text of Id (or Key) through Mask; "" when missing.
  std::string StoredText(TQuorvelKeyValueId Id, const std::string& Key, TSettingsLayerMask Mask) const;
  void Mark(TQuorvelKeyValueId Id);
};

}  // namespace quorvel
