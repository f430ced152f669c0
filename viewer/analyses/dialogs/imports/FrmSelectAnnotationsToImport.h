// The dialog that copies annotations from another open EDF+ recording: the user picks the source file, one
// of its annotation signals and, in a check list, the annotations to copy; rule dialogs check or uncheck
// the annotations whose text matches. The shell copies the checked annotations, shifting their onsets by
// the difference of the two files' start times.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/HPDateTime.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QShowEvent;
class QWidget;

namespace quorvel {

class TCustomEDFFilesList;
class TCustomEDFPlusFile;
class TEDFPlusAnnotation;
class TFrmRegExprBuilder;

// The words of the rule dialog for selecting (Select true) or deselecting: its caption and the captions
// of its include and exclude choices.
struct TAnnotationRuleCaptions {
  std::string Caption;
  std::string Include;
  std::string Exclude;
};
TAnnotationRuleCaptions AnnotationRuleCaptions(bool Select);

// Made for one use; refers to the files list and, through the check list's items, to annotations owned by
// the source file (not owned; valid while the file stays open). GUI thread only.
class TFrmSelectAnnotationsToImport : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmSelectAnnotationsToImport(QWidget* Parent = nullptr);
  ~TFrmSelectAnnotationsToImport() override;

  // CBFileName lists the full names of the list's EDF+ files except the target file.
  void SetFilesList(TCustomEDFFilesList* List);
  // The file whose annotations are being edited: never offered as a source. Refills CBFileName.
  void SetTargetFileName(const std::string& Name);
  int32_t CheckedAnnotationCount() const;
  // The annotation of the I-th checked item; nullptr out of range. Each call walks the list
  // from its start: to go through all of them, take CheckedAnnotations.
  TEDFPlusAnnotation* GetCheckedAnnotation(int32_t I) const;
  // The annotations of the checked items in list order, in one walk.
  std::vector<const TEDFPlusAnnotation*> CheckedAnnotations() const;
  // The chosen file's annotation-list start (empty when no file is chosen).
  IHPDateTime GetFileStartDateTime() const { return CopyHPDateTime(FFileStartDateTime); }

  // Handlers.
  void FormCreate();
  void FormActivate();
  void CBFileNameChange();
  void CBSignalLabelChange();
  void BtnSelectAllClick();
  void BtnDeselectAllClick();
  void BtnSelectClick();
  void BtnDeselectClick();
  void CLSelectedAnnotationsChange();

  // Waits for File's background annotation loader; false when the user cancelled. A wait window unless
  // replaced (tests).
  std::function<bool(TCustomEDFPlusFile& File)> OnWaitForAnnotations;
  // Shows the rule dialog modally; true on OK. exec() unless replaced (tests).
  std::function<bool(TFrmRegExprBuilder& Builder)> OnExecRuleBuilder;

  QGroupBox* GBSelectAnnotationSignal;
  QLabel* LblFilename;
  QComboBox* CBFileName;
  QLabel* LblSignalName;
  QComboBox* CBSignalLabel;
  QGroupBox* GBAnnotationsToImport;
  QListWidget* CLSelectedAnnotations;
  QWidget* PnlGBSelectAnnotationsBottom;
  QPushButton* BtnSelectAll;
  QPushButton* BtnDeselectAll;
  QPushButton* BtnSelect;
  QPushButton* BtnDeselect;
  QWidget* PnlBottom;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void RefillFileNames();
  void ListAnnotations();
  void UpdateButtons();
  // Checks (Select) or unchecks the items matching the rules the user builds.
  void ApplyRules(bool Select);
  // The open EDF+ file of the name in CBFileName; nullptr when there is none.
  TCustomEDFPlusFile* ChosenFile() const;

  TCustomEDFFilesList* FFilesList = nullptr;
  IHPDateTime FFileStartDateTime;
  std::string FTargetFileName;
  // The annotation of each check-list item, in item order.
  std::vector<TEDFPlusAnnotation*> FItems;
  bool FActivated = false;
  int32_t FUpdating = 0;
};

}  // namespace quorvel
