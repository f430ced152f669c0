// The dialog that builds an annotation filter from up to four simple rules, reads an
// existing filter back into rules where they can hold it, and otherwise lets the user edit
// the filter text itself ("advanced" mode). The caller sets the caption and the options,
// loads a filter with SetFilterExpression, shows the dialog modally and on OK reads
// Expression (the filter with its include/exclude and linked-to-signal wrappers).
//
// OK stays disabled while the rules would give a filter that does not compile or that the
// loader would read otherwise than the rules say; EdtRegExpr's tooltip then says why.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <string>

#include "viewer/display/helpers/annotations/AnnotationFilterRules.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace quorvel {

// Made for one use. GUI thread only.
class TFrmRegExprBuilder : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmRegExprBuilder(QWidget* Parent = nullptr);
  ~TFrmRegExprBuilder() override;

  void SetFilterExpression(const std::string& Text);
  // The result after OK (with its wrappers).
  const std::string& Expression() const { return FExpression; }
  const std::string& Readable() const { return FReadable; }
  bool AdvancedMode() const { return FAdvanced; }
  void SetQuickRuleSetVisible(bool Visible);
  void SetLinkedToSignalOptionVisible(bool Visible);
  void SetSubjectName(const std::string& Name);
  const std::string& SubjectName() const { return FSubjectName; }
  // The rules as the controls hold them.
  TAnnotationFilterRules ControlRules() const;

  // The handlers (the controls' signals run them through the exception guard).
  void FormActivate();
  // Sender: the control that changed (a kind box, an operator box, an edit, a case box).
  void ResultChanged(QWidget* Sender);
  void BtnClearClick();
  void BtnAdvancedClick();
  void EdtRegExprChange();
  void BtnSleepStagesClick();
  void BtnRespiratoryEventsClick();
  void BtnLimbMovementsClick();
  void BtnOkClick();

  // Rule i of 1..4 at index i - 1; CBOperator[0] is none (rule 1 has no operator).
  std::array<QComboBox*, FilterRuleCount> ComboBox{};
  std::array<QLineEdit*, FilterRuleCount> Edit{};
  std::array<QCheckBox*, FilterRuleCount> CheckBox{};
  std::array<QComboBox*, FilterRuleCount> CBOperator{};
  QWidget* PnlClient;
  QWidget* PnlIncludeExclude;
  QRadioButton* RBInclude;
  QRadioButton* RBExclude;
  QCheckBox* CBIncludeLinkedToSignalId;
  QGroupBox* GBQuickRuleSet;
  QPushButton* BtnSleepStages;
  QPushButton* BtnRespiratoryEvents;
  QPushButton* BtnLimbMovements;
  QPushButton* BtnClear;
  QWidget* PnlBottom;
  QLabel* LblResult;
  // Why OK is greyed, beside it (the same text as the result's hint).
  QLabel* LblProblem;
  QLineEdit* EdtRegExpr;
  QPushButton* BtnAdvanced;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void SetAdvanced(bool On);
  void ShowRules(const TAnnotationFilterRules& Rules);
  void ClearAllRules();
  void Rebuild();
  void ApplyQuickRuleSet(const std::string& Expression);

  std::string FExpression;
  std::string FReadable;
  std::string FSubjectName = "Annotations";
  bool FAdvanced = false;
  int32_t FHeightBeforeAdvanced = 0;
  // Handlers that react to control changes do nothing while the dialog sets the controls.
  int32_t FUpdating = 0;
};

}  // namespace quorvel
