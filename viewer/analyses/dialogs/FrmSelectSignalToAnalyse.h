// The chooser of signals for an analysis: a tree of the offered screen signals and of every file's signals,
// with a list of chosen signals when several may be chosen.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

#include "viewer/analyses/dialogs/AnalysisSignalChoice.h"

class QGroupBox;
class QListWidget;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace quorvel {

class TCustomEDFFilesList;

// Made for one use. GUI thread only. Refers to the files list; owns its signal infos (each tree node that
// carries a signal has a copy; group nodes have none).
class TFrmSelectSignalToAnalyse : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmSelectSignalToAnalyse(QWidget* Parent = nullptr);
  ~TFrmSelectSignalToAnalyse() override;

  // Each setter refills the tree when the value changes.
  void SetShowAnnotationSignals(bool Value);
  void SetShowFileSignals(bool Value);
  void SetShowScreenSignals(bool Value);
  void SetMultiSelect(bool Value);
  void SetFilesList(TCustomEDFFilesList* List);
  bool ShowAnnotationSignals() const { return FShowAnnotationSignals; }
  bool ShowSampledSignals() const { return FShowSampledSignals; }
  bool ShowFileSignals() const { return FShowFileSignals; }
  bool ShowScreenSignals() const { return FShowScreenSignals; }
  bool MultiSelect() const { return FMultiSelect; }
  // An offered screen signal (refills the tree).
  void AddScreenSignal(const std::string& Label, const std::string& Definition, const std::string& FilterText);
  int32_t SelectedCount() const { return static_cast<int32_t>(FSelected.size()); }
  const TAnalysisSignalInfo& Selected(int32_t Index) const { return *FSelected.at(static_cast<size_t>(Index)); }
  // The signal of a tree node; nullptr for a group node.
  const TAnalysisSignalInfo* NodeSignal(const QTreeWidgetItem* Item) const;

  // The handlers (the controls' signals run them through the exception guard).
  void BtnAddClick();
  void BtnRemoveClick();
  void BtnOkClick();
  void FormCreate();
  void FormShow();
  void LBSelectedSignalsClick();
  void TVAvailableSignalsClick();
  void TVAvailableSignalsDblClick();

  QPushButton* BtnAdd;
  QPushButton* BtnCancel;
  QPushButton* BtnOk;
  QPushButton* BtnRemove;
  QGroupBox* GBAvailableSignals;
  QGroupBox* GBSelectedSignals;
  QListWidget* LBSelectedSignals;
  QWidget* PnlAvailableSignals;
  QWidget* PnlBottom;
  QWidget* PnlBtnAdd;
  QWidget* PnlBtnRemove;
  QWidget* PnlSelectedSignals;
  QSplitter* SplitterVertical;
  QTreeWidget* TVAvailableSignals;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void RefillTree();
  void RefillSelectedList();
  void UpdateButtons();
  // The tree selection is not empty and every selected node carries a signal.
  bool TreeSelectionUsable() const;
  // A node for Info under Parent (nullptr: top level).
  QTreeWidgetItem* AddNode(QTreeWidgetItem* Parent, const std::string& Text, const TAnalysisSignalInfo* Info);
  bool ShowKind(int32_t Kind) const;
  void ApplyMultiSelectLayout();

  bool FShowAnnotationSignals = true;
  bool FShowSampledSignals = true;
  bool FShowFileSignals = true;
  bool FMultiSelect = true;
  bool FShowScreenSignals = true;
  TCustomEDFFilesList* FFilesList = nullptr;
  TAnalysisSignalInfoList FScreenSignals;
  TAnalysisSignalInfoList FSelected;
  // The copies the tree's nodes carry; a node's data is its index here + 1 (0: a group node).
  TAnalysisSignalInfoList FNodeSignals;
};

}  // namespace quorvel
