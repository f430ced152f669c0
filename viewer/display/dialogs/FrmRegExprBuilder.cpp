// The filter builder: its controls, the enabling of the rules, building the filter after
// every change, reading a filter back, advanced mode and the quick rule sets.
#include "viewer/display/dialogs/FrmRegExprBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/TextHelpers.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"

namespace quorvel {

namespace {

// The class name that the guarded handlers pass along with their own name.
constexpr const char* Cls = "TFrmRegExprBuilder";

QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

std::string S(const QString& Text) { return Text.toStdString(); }

}  // namespace

// Builds the controls first and connects them near the end, so filling the combo boxes does not
// run ResultChanged on a half-built dialog. The closing FormActivate and Rebuild then set the
// enabled states and the result line.
TFrmRegExprBuilder::TFrmRegExprBuilder(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmRegExprBuilder");
  setWindowTitle("Annotation filter");

  PnlIncludeExclude = new QWidget(this);
  PnlIncludeExclude->setObjectName("PnlIncludeExclude");
  RBInclude = new QRadioButton(PnlIncludeExclude);
  RBInclude->setObjectName("RBInclude");
  RBExclude = new QRadioButton(PnlIncludeExclude);
  RBExclude->setObjectName("RBExclude");
  RBInclude->setChecked(true);
  auto* IncludeLayout = new QVBoxLayout(PnlIncludeExclude);
  IncludeLayout->setContentsMargins(0, 0, 0, 0);
  IncludeLayout->addWidget(RBInclude);
  IncludeLayout->addWidget(RBExclude);

  PnlClient = new QWidget(this);
  PnlClient->setObjectName("PnlClient");
  auto* Grid = new QGridLayout(PnlClient);
  Grid->setContentsMargins(0, 0, 0, 0);
  for (int32_t I = 0; I < FilterRuleCount; ++I) {
    // Names count from 1 and ResultChanged reads the rule number from the last character, so this
    // scheme holds for at most nine rules.
    const std::string N = std::to_string(I + 1);
    // The first rule has nothing before it to be combined with, so it gets no operator box.
    // ControlRules, ShowRules and the connections below test its slot for null.
    if (I > 0) {
      CBOperator[I] = new QComboBox(PnlClient);
      CBOperator[I]->setObjectName(Q("CBOperator" + N));
      for (const char* Item : FilterRuleOperatorItems) CBOperator[I]->addItem(Item);
      Grid->addWidget(CBOperator[I], I, 0);
    }
    ComboBox[I] = new QComboBox(PnlClient);
    ComboBox[I]->setObjectName(Q("ComboBox" + N));
    // The position of an item is the rule's Kind, as ControlRules and ShowRules copy the index
    // directly. Reordering the items would change what a rule means. Index 0 stands for an unused
    // rule.
    for (const char* Item : FilterRuleKindItems) ComboBox[I]->addItem(Item);
    Edit[I] = new QLineEdit(PnlClient);
    Edit[I]->setObjectName(Q("Edit" + N));
    Edit[I]->setMinimumWidth(200);
    CheckBox[I] = new QCheckBox("Case sensitive", PnlClient);
    CheckBox[I]->setObjectName(Q("CheckBox" + N));
    Grid->addWidget(ComboBox[I], I, 1);
    Grid->addWidget(Edit[I], I, 2);
    Grid->addWidget(CheckBox[I], I, 3);
  }
  Grid->setColumnStretch(2, 1);

  CBIncludeLinkedToSignalId = new QCheckBox("Match the whole text, with the signal it is linked to", this);
  CBIncludeLinkedToSignalId->setObjectName("CBIncludeLinkedToSignalId");

  GBQuickRuleSet = new QGroupBox("Quick rule sets", this);
  GBQuickRuleSet->setObjectName("GBQuickRuleSet");
  BtnSleepStages = new QPushButton("Sleep stages", GBQuickRuleSet);
  BtnSleepStages->setObjectName("BtnSleepStages");
  BtnRespiratoryEvents = new QPushButton("Respiratory events", GBQuickRuleSet);
  BtnRespiratoryEvents->setObjectName("BtnRespiratoryEvents");
  BtnLimbMovements = new QPushButton("Limb movements", GBQuickRuleSet);
  BtnLimbMovements->setObjectName("BtnLimbMovements");
  auto* QuickLayout = new QHBoxLayout(GBQuickRuleSet);
  QuickLayout->addWidget(BtnSleepStages);
  QuickLayout->addWidget(BtnRespiratoryEvents);
  QuickLayout->addWidget(BtnLimbMovements);

  BtnClear = new QPushButton("Clear", this);
  BtnClear->setObjectName("BtnClear");

  PnlBottom = new QWidget(this);
  PnlBottom->setObjectName("PnlBottom");
  LblResult = new QLabel("Result", PnlBottom);
  LblResult->setObjectName("LblResult");
  EdtRegExpr = new QLineEdit(PnlBottom);
  EdtRegExpr->setObjectName("EdtRegExpr");
  // In rule mode this line shows the readable form that Rebuild writes; SetAdvanced makes it
  // editable.
  EdtRegExpr->setReadOnly(true);
  BtnAdvanced = new QPushButton("Advanced >>", PnlBottom);
  BtnAdvanced->setObjectName("BtnAdvanced");
  BtnOk = new QPushButton("OK", PnlBottom);
  BtnOk->setObjectName("BtnOk");
  BtnOk->setDefault(true);
  BtnCancel = new QPushButton("Cancel", PnlBottom);
  BtnCancel->setObjectName("BtnCancel");
  auto* ResultRow = new QHBoxLayout;
  ResultRow->addWidget(EdtRegExpr, 1);
  ResultRow->addWidget(BtnAdvanced);
  // OK 10 pixels left of the bottom panel's middle, Cancel 10 pixels right of it.
  LblProblem = new QLabel(PnlBottom);
  LblProblem->setObjectName("LblProblem");
  LblProblem->setWordWrap(true);
  LblProblem->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  LblProblem->setStyleSheet("color: #a00000");
  auto* Buttons = new QHBoxLayout;
  // The reason stands in the left half, so that the buttons keep their places whether it is shown or not.
  Buttons->addWidget(LblProblem, 1);
  Buttons->addWidget(BtnOk);
  Buttons->addSpacing(20);
  Buttons->addWidget(BtnCancel);
  Buttons->addStretch(1);
  auto* BottomLayout = new QVBoxLayout(PnlBottom);
  BottomLayout->setContentsMargins(0, 0, 0, 0);
  BottomLayout->addWidget(LblResult);
  BottomLayout->addLayout(ResultRow);
  BottomLayout->addLayout(Buttons);

  auto* Main = new QVBoxLayout(this);
  Main->addWidget(PnlIncludeExclude);
  Main->addWidget(PnlClient);
  auto* ClearRow = new QHBoxLayout;
  ClearRow->addWidget(CBIncludeLinkedToSignalId, 1);
  ClearRow->addWidget(BtnClear);
  Main->addLayout(ClearRow);
  Main->addWidget(GBQuickRuleSet);
  Main->addStretch(1);
  Main->addWidget(PnlBottom);

  // Writes the captions of the two radio buttons, which were created without text.
  SetSubjectName(FSubjectName);

  for (int32_t I = 0; I < FilterRuleCount; ++I) {
    QComboBox* Kind = ComboBox[I];
    // The control is captured so that ResultChanged knows which box changed and can clear its rule
    // when it goes back to index 0.
    connect(Kind, &QComboBox::currentIndexChanged, this,
            Guarded(Cls, "ResultChanged", [this, Kind] { ResultChanged(Kind); }));
    QLineEdit* Text = Edit[I];
    connect(Text, &QLineEdit::textChanged, this, Guarded(Cls, "ResultChanged", [this, Text] { ResultChanged(Text); }));
    QCheckBox* Case = CheckBox[I];
    connect(Case, &QCheckBox::toggled, this, Guarded(Cls, "ResultChanged", [this, Case] { ResultChanged(Case); }));
    if (QComboBox* Op = CBOperator[I]) {
      connect(Op, &QComboBox::currentIndexChanged, this,
              Guarded(Cls, "ResultChanged", [this, Op] { ResultChanged(Op); }));
    }
  }
  connect(BtnClear, &QPushButton::clicked, this, Guarded(Cls, "BtnClearClick", [this] { BtnClearClick(); }));
  connect(BtnAdvanced, &QPushButton::clicked, this, Guarded(Cls, "BtnAdvancedClick", [this] { BtnAdvancedClick(); }));
  // Rebuild also changes this text in rule mode; EdtRegExprChange returns at once there, so the
  // two do not interfere.
  connect(EdtRegExpr, &QLineEdit::textChanged, this, Guarded(Cls, "EdtRegExprChange", [this] { EdtRegExprChange(); }));
  connect(BtnSleepStages, &QPushButton::clicked, this,
          Guarded(Cls, "BtnSleepStagesClick", [this] { BtnSleepStagesClick(); }));
  connect(BtnRespiratoryEvents, &QPushButton::clicked, this,
          Guarded(Cls, "BtnRespiratoryEventsClick", [this] { BtnRespiratoryEventsClick(); }));
  connect(BtnLimbMovements, &QPushButton::clicked, this,
          Guarded(Cls, "BtnLimbMovementsClick", [this] { BtnLimbMovementsClick(); }));
  // Goes through BtnOkClick and not straight to accept, because the expression must be taken from
  // the controls and wrapped first.
  connect(BtnOk, &QPushButton::clicked, this, Guarded(Cls, "BtnOkClick", [this] { BtnOkClick(); }));
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

  adjustSize();
  FormActivate();
  Rebuild();
}

TFrmRegExprBuilder::~TFrmRegExprBuilder() = default;

void TFrmRegExprBuilder::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Qt calls this event directly and not through a connected signal, so the guard is applied here
  // by hand.
  GuardCall(Cls, "FormActivate", [this] { FormActivate(); });
}

// Reads the controls as they stand, including disabled rows. The control arrays count from 0 and
// the rules from 1, hence the I + 1.
TAnnotationFilterRules TFrmRegExprBuilder::ControlRules() const {
  TAnnotationFilterRules Rules;
  for (int32_t I = 0; I < FilterRuleCount; ++I) {
    TAnnotationFilterRule& R = Rules.Rule(I + 1);
    R.Kind = ComboBox[I]->currentIndex();
    R.Text = S(Edit[I]->text());
    R.CaseSensitive = CheckBox[I]->isChecked();
    R.Operator = CBOperator[I] ? CBOperator[I]->currentIndex() : froNotUsed;
  }
  return Rules;
}

// Writes rules to the controls without running ResultChanged. Callers follow it with FormActivate,
// and with Rebuild where the result line must change.
void TFrmRegExprBuilder::ShowRules(const TAnnotationFilterRules& Rules) {
  // Without this counter each setter could start a rebuild from half-written rules, and a kind of
  // 0 would make ResultChanged clear rules during the copy.
  ++FUpdating;
  for (int32_t I = 0; I < FilterRuleCount; ++I) {
    const TAnnotationFilterRule& R = Rules.Rule(I + 1);
    ComboBox[I]->setCurrentIndex(R.Kind);
    Edit[I]->setText(Q(R.Text));
    CheckBox[I]->setChecked(R.CaseSensitive);
    if (CBOperator[I]) CBOperator[I]->setCurrentIndex(R.Operator);
  }
  --FUpdating;
}

void TFrmRegExprBuilder::FormActivate() {
  // Works from the top down because each row depends on the one before it, whose state was set in
  // the previous pass. If rule 2's operator is at 0, rule 2 is disabled, which disables rule 3's
  // operator, and so on to the last row. Contents are kept.
  for (int32_t I = 0; I + 1 < FilterRuleCount; ++I) {
    const bool OpOn = ComboBox[I]->currentIndex() > 0 && ComboBox[I]->isEnabled();
    CBOperator[I + 1]->setEnabled(OpOn);
    const bool RuleOn = OpOn && CBOperator[I + 1]->currentIndex() > 0;
    ComboBox[I + 1]->setEnabled(RuleOn);
    Edit[I + 1]->setEnabled(RuleOn);
    CheckBox[I + 1]->setEnabled(RuleOn);
  }
  // In advanced mode the text stands for the rules, so that a filter loaded as text keeps
  // its "@@(" wrapper through OK.
  CBIncludeLinkedToSignalId->setEnabled(FAdvanced ? !EdtRegExpr->text().isEmpty()
                                                  : ComboBox[0]->currentIndex() > 0 && !Edit[0]->text().isEmpty());
}

void TFrmRegExprBuilder::Rebuild() {
  // In advanced mode the line holds the user's own text, which a rebuild from the hidden rules
  // would overwrite.
  if (FAdvanced) return;
  const TAnnotationFilterRules Rules = ControlRules();
  const std::string Problem = Rules.Problem();
  // An empty set of rules is accepted and means no filter. A partly filled one is not, and a
  // reported problem blocks OK even when the rules count as valid.
  BtnOk->setEnabled((Rules.AllValid() || Rules.NoRuleSet()) && Problem.empty());
  EdtRegExpr->setToolTip(Q(Problem));
  LblProblem->setText(Q(Problem));
  if (Rules.AllValid()) {
    // Build gives two forms: the expression that is kept and the readable text that is shown.
    Rules.Build(FExpression, FReadable);
    EdtRegExpr->setText(Q(FReadable));
  } else if (Rules.NoRuleSet()) {
    FExpression.clear();
    FReadable.clear();
    EdtRegExpr->clear();
  } else {
    // FExpression is left as it was here; OK is disabled in this case, so the old value is not
    // taken over by it.
    EdtRegExpr->setText(Q(Rules.InvalidText()));
  }
}

void TFrmRegExprBuilder::ClearAllRules() {
  // A default-constructed set stands for no rules. The callers refresh the enabled states and the
  // result line afterwards.
  ShowRules(TAnnotationFilterRules());
  FExpression.clear();
}

void TFrmRegExprBuilder::ResultChanged(QWidget* Sender) {
  // ShowRules is writing the controls, and its caller refreshes the dialog once it is done.
  if (FUpdating > 0) return;
  auto* Box = qobject_cast<QComboBox*>(Sender);
  // Setting a kind or an operator box back to index 0 removes that rule. Edits and check boxes
  // fail the cast and go straight to the refresh.
  if (Box && Box->currentIndex() == 0) {
    const std::string Name = S(Box->objectName());
    // Takes the digit at the end of the name: both ComboBox3 and CBOperator3 give 3.
    const int32_t Number = Name.empty() ? 0 : Name.back() - '0';
    // The other rules are chained to the first one, so removing it clears the whole set.
    if (Number == 1) {
      ClearAllRules();
    } else if (Number >= 2 && Number <= FilterRuleCount) {
      TAnnotationFilterRules Rules = ControlRules();
      Rules.ClearRule(Number);
      ShowRules(Rules);
    }
  }
  FormActivate();
  Rebuild();
}

void TFrmRegExprBuilder::BtnClearClick() {
  ClearAllRules();
  FormActivate();
  Rebuild();
}

void TFrmRegExprBuilder::SetAdvanced(bool On) {
  // The resizing below must happen once per switch; a second pass would store the shrunken height
  // as the one to return to.
  if (On == FAdvanced) return;
  if (On) {
    const TAnnotationFilterRules Rules = ControlRules();
    // Read before the panel is hidden, to carry the rules over as text. Rules that are not valid
    // yield an empty line.
    const std::string Shown = Rules.AllValid() ? Rules.Expression() : std::string();
    FHeightBeforeAdvanced = height();
    // Before the dialog is shown the panel has no settled height, so its size hint is used. A
    // dialog 500 high with 120 of rules is resized to 380, and to 500 again on the way back.
    const int32_t Shrink = PnlClient->isVisible() ? PnlClient->height() : PnlClient->sizeHint().height();
    PnlClient->hide();
    // The layout's minimum size still counts the rules until it is activated again.
    layout()->activate();
    resize(width(), std::max(1, FHeightBeforeAdvanced - Shrink));
    // Must be set before the text is written, since EdtRegExprChange does nothing in rule mode.
    FAdvanced = true;
    BtnAdvanced->setText("<< Advanced");
    EdtRegExpr->setReadOnly(false);
    LblResult->setText("match the following regular expression");
    EdtRegExpr->setText(Q(Shown));
    // Setting a text equal to the present one emits no signal, so the check is also run directly.
    EdtRegExprChange();
    BtnOk->setEnabled(true);
  } else {
    // Saved first, because Rebuild replaces the line with the readable form of the rules.
    const std::string Text = S(EdtRegExpr->text());
    PnlClient->show();
    layout()->activate();
    resize(width(), FHeightBeforeAdvanced);
    // Has to be cleared before FormActivate and Rebuild: the first picks its condition by this
    // flag and the second returns while it is set.
    FAdvanced = false;
    BtnAdvanced->setText("Advanced >>");
    BtnAdvanced->setEnabled(true);
    EdtRegExpr->setReadOnly(true);
    LblResult->setText("Result");
    TAnnotationFilterRules Rules;
    Rules.ParseFaithful(Text);
    ShowRules(Rules);
    FormActivate();
    Rebuild();
  }
}

void TFrmRegExprBuilder::BtnAdvancedClick() { SetAdvanced(!FAdvanced); }

void TFrmRegExprBuilder::EdtRegExprChange() {
  if (!FAdvanced) return;
  const std::string Text = S(EdtRegExpr->text());
  TAnnotationFilterRules Rules;
  // The way back to the rules is open when the text is empty or can be read as rules; otherwise
  // switching would lose the filter.
  BtnAdvanced->setEnabled(Text.empty() || Rules.ParseFaithful(Text));
  std::string Message;
  const bool Compiles = FilterCompiles(Text, Message);
  // An empty text means no filter and is accepted whatever the compile check says.
  BtnOk->setEnabled(Text.empty() || Compiles);
  EdtRegExpr->setToolTip(Q(Message));
  LblProblem->setText(Text.empty() || Compiles ? QString() : Q(Message));
  // The check box for the linked signal depends on whether this text is empty, so its state is
  // refreshed after every edit.
  FormActivate();
}

void TFrmRegExprBuilder::SetFilterExpression(const std::string& Text) {
  // Splits off the exclude and linked-signal marks, which go to their own controls; the remaining
  // expression decides the mode. BtnOkClick puts the marks back.
  const TAnnotationFilterWrappers W = UnwrapAnnotationFilter(Text);
  CBIncludeLinkedToSignalId->setChecked(W.LinkedToSignalId);
  (W.Exclude ? RBExclude : RBInclude)->setChecked(true);
  FExpression = W.Expression;
  TAnnotationFilterRules Rules;
  const bool Parsed = Rules.ParseFaithful(W.Expression);
  if (Parsed || W.Expression.empty()) {
    // Comes before ShowRules, because leaving advanced mode fills the controls from the old text,
    // which the new rules must then replace. If the dialog is already in rule mode this does
    // nothing, so the three calls below are still needed.
    SetAdvanced(false);
    ShowRules(Rules);
    FormActivate();
    Rebuild();
  } else {
    ShowRules(Rules);
    FormActivate();
    SetAdvanced(true);
    // The text as it stands, not the (cleared) rules.
    EdtRegExpr->setText(Q(W.Expression));
    // Needed after SetAdvanced, which leaves OK enabled; this judges the loaded text and shows the
    // reason if it does not compile.
    EdtRegExprChange();
  }
}

// Sets the expression and confirms the dialog in one step. Advanced mode comes first, because
// BtnOkClick then takes the text as it stands. Writing the text runs EdtRegExprChange, so an
// expression that does not compile disables OK and the dialog stays open with the reason shown.
void TFrmRegExprBuilder::ApplyQuickRuleSet(const std::string& Expression) {
  SetAdvanced(true);
  RBInclude->setChecked(true);
  EdtRegExpr->setText(Q(Expression));
  BtnOkClick();
}

// The quick buttons differ in the annotation family that supplies the expression; the rest is
// ApplyQuickRuleSet.
void TFrmRegExprBuilder::BtnSleepStagesClick() { ApplyQuickRuleSet(TEDFplusAllSleepAnnotations::Class().RegExpr()); }

void TFrmRegExprBuilder::BtnRespiratoryEventsClick() { ApplyQuickRuleSet(TEDFplusApneaAnnotations::Class().RegExpr()); }

void TFrmRegExprBuilder::BtnLimbMovementsClick() { ApplyQuickRuleSet(TEDFplusLMAnnotations::Class().RegExpr()); }

void TFrmRegExprBuilder::BtnOkClick() {
  // ApplyQuickRuleSet calls this without a click, so the button's state is tested here and not
  // left to Qt.
  if (!BtnOk->isEnabled()) return;
  if (FAdvanced) {
    FExpression = S(EdtRegExpr->text());
  } else {
    FExpression = ControlRules().Expression();
  }
  // Wrapping comes last, so after OK FExpression holds the full filter that SetFilterExpression
  // can take apart again. A linked-signal mark that is checked but disabled does not count.
  FExpression = WrapAnnotationFilter(FExpression, RBExclude->isChecked(),
                                     CBIncludeLinkedToSignalId->isEnabled() && CBIncludeLinkedToSignalId->isChecked());
  accept();
}

void TFrmRegExprBuilder::SetQuickRuleSetVisible(bool Visible) {
  // Returns when the box is already as asked, so its height is not counted twice. isHidden
  // reflects the box's own setting, whereas isVisible would be false until the dialog is on
  // screen.
  if (GBQuickRuleSet->isHidden() != Visible) return;
  const int32_t H = GBQuickRuleSet->sizeHint().height();
  GBQuickRuleSet->setVisible(Visible);
  // Updates the layout's minimum size first; otherwise the old minimum could hold the dialog at
  // its former height.
  layout()->activate();
  resize(width(), height() + (Visible ? H : -H));
}

void TFrmRegExprBuilder::SetLinkedToSignalOptionVisible(bool Visible) {
  // Hiding leaves the check mark alone, and BtnOkClick does not look at visibility, so a filter
  // loaded with this mark can keep it. The row stays because it also holds the Clear button.
  CBIncludeLinkedToSignalId->setVisible(Visible);
}

void TFrmRegExprBuilder::SetSubjectName(const std::string& Name) {
  FSubjectName = Name;
  const std::string Subject = Trim(Name);
  // For the name "Events" the captions read "Events that:" and "Events except those that:". With
  // an empty name the outer Trim removes the leading blank and leaves "that:".
  RBInclude->setText(Q(Trim(Subject + " that:")));
  RBExclude->setText(Q(Trim(Subject + " except those that:")));
}

}  // namespace quorvel
