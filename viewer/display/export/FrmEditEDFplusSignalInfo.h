// The EDF+ signal wizard of an export: one page per exported sampled signal with its label,
// physical dimension, prefiltering and transducer texts, defaulted from the row and the
// signal's terms, checked against the EDF+ rules, and edited with the label builder, the
// dimension chooser and the text chooser.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/DynamicArray.h"
#include "viewer/display/rows/SignalRows.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace quorvel {

class TQVEDFPanelContainer;

// The texts of one exported signal and what the user may choose from.
struct TExportedSignalTexts {
  std::string Label, Dimension, Prefilter, Transducer;
  std::vector<std::string> TransducerChoices, PrefilterChoices;
  // The terms disagree: the user picks the text with the chooser.
  bool TransducerToChoose = false;
  bool PrefilterToChoose = false;
};

// The defaults of one sampled source (see the wizard's Reset).
TExportedSignalTexts DefaultExportedSignalTexts(const TEDFSourceDataToScreenSignalLink& Source);

// Made for one use. GUI thread only. Callers: SetContainer, SetTimeWindowIndex,
// SetExportedSignals, show it, then the four getters (one entry per sampled source).
class TFrmEditEDFplusSignalInfo : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmEditEDFplusSignalInfo(QWidget* Parent = nullptr);

  void SetContainer(TQVEDFPanelContainer* Container);
  void SetTimeWindowIndex(int32_t Index);
  // Annotation sources are passed over.
  void SetExportedSignals(const TDynLinkArray& Sources);
  TDynStringArray GetLabels() const;
  TDynStringArray GetPhysicalDimensions() const;
  TDynStringArray GetPrefilters() const;
  TDynStringArray GetTransducers() const;

  int32_t Page() const { return FPage; }
  int32_t PageCount() const { return static_cast<int32_t>(FSignals.size()); }
  const TExportedSignalTexts& Signal(int32_t I) const { return FSignals.at(static_cast<size_t>(I)); }

  // Runs the editors it opens (exec() when empty); tests script it.
  std::function<int(QDialog&)> ShowModal;

  // The handlers (the controls' signals run them through the exception guard).
  void BtnNextClick();
  void BtnBackClick();
  void BtnOkClick();
  void BtnResetDefClick();
  void BtnBuildSignalLabelClick();
  void BTnBuildPhysiDimClick();
  void BtnEditFilterClick();
  void BtnEditTransducerClick();
  // Any edit of the page: the page is checked again.
  void FieldChange();

  QWidget* PnlTop;
  QLabel* LblManual;
  QGroupBox* GBSignalInformation;
  QLabel* LblSignalLabel;
  QLineEdit* EdtLabel;
  QPushButton* BtnBuildSignalLabel;
  QLabel* LbLPhysiDim;
  QComboBox* CBPhysicalDimension;
  QPushButton* BTnBuildPhysiDim;
  QLabel* LblPreFilter;
  QLineEdit* EdtPreFilter;
  QPushButton* BtnEditFilter;
  QLabel* LblTransducer;
  QLineEdit* EdtTransducer;
  QPushButton* BtnEditTransducer;
  QPushButton* BtnBack;
  QPushButton* BtnNext;
  QWidget* PnlBottom;
  QPushButton* BtnResetDef;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;

 private:
  void Rebuild();
  void StorePage();
  void ShowPage(int32_t Index);
  void Validate();
  int Run(QDialog& Dialog);

  TQVEDFPanelContainer* FContainer = nullptr;
  int32_t FWindow = -1;
  TDynLinkArray FSources;
  std::vector<TExportedSignalTexts> FSignals;
  int32_t FPage = 0;
  bool FLastPageSeen = false;
  bool FShowing = false;
};

}  // namespace quorvel
