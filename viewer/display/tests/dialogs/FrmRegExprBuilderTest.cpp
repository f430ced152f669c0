// The filter builder through its controls (typing and choosing as a user would).
#include "viewer/display/dialogs/FrmRegExprBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "recording/annotations/EDFplusAnnotationFamilies.h"

namespace quorvel {
namespace {

// Exercises the filter builder by setting its rule controls, typing into its fields and pressing
// its buttons, then reading the result text, the problem label and the final expression. A filter
// travels both ways: rules are turned into an expression on OK, and SetFilterExpression takes an
// expression back into rules, or opens it as text in advanced mode when the rules cannot hold it.
// Rules have to be filled from the first onwards, because the controls of a later rule stay
// disabled until the earlier ones are set.
std::string Str(const QString& S) { return S.toStdString(); }

// Clears first, since typed keys are inserted into the text already there. Typing also needs an
// enabled field, which setText would not.
void Type(QLineEdit* Edit, const char* Text) {
  Edit->clear();
  QTest::keyClicks(Edit, Text);
}

// N counts from 1, as the messages do, while the control arrays count from 0. The operator is set
// before the rest because choosing it enables the rule's kind and text field. Rule 1 has no
// operator to set, so Op is ignored for it.
void SetRule(TFrmRegExprBuilder& F, int32_t N, int32_t Op, int32_t Kind, const char* Text, bool CaseSensitive) {
  const auto I = static_cast<size_t>(N - 1);
  if (N > 1) F.CBOperator[I]->setCurrentIndex(Op);
  F.ComboBox[I]->setCurrentIndex(Kind);
  Type(F.Edit[I], Text);
  F.CheckBox[I]->setChecked(CaseSensitive);
}

TEST(FrmRegExprBuilder, RulesAreEnabledOneAfterAnother) {
  TFrmRegExprBuilder F;
  EXPECT_FALSE(F.CBOperator[1]->isEnabled());
  EXPECT_FALSE(F.CBIncludeLinkedToSignalId->isEnabled());
  EXPECT_TRUE(F.BtnOk->isEnabled());  // no rule set
  EXPECT_EQ(Str(F.ComboBox[0]->itemText(0)), "- none -");

  // A kind without text makes rule 1 invalid and blocks OK, yet the operator of rule 2 already
  // opens.
  F.ComboBox[0]->setCurrentIndex(frkContain);
  EXPECT_TRUE(F.CBOperator[1]->isEnabled());
  EXPECT_FALSE(F.ComboBox[1]->isEnabled());
  EXPECT_FALSE(F.BtnOk->isEnabled());
  EXPECT_EQ(Str(F.EdtRegExpr->text()), "Invalid input (Rule 1)");

  Type(F.Edit[0], "apnea");
  EXPECT_TRUE(F.CBIncludeLinkedToSignalId->isEnabled());
  F.CBOperator[1]->setCurrentIndex(froOr);
  EXPECT_TRUE(F.ComboBox[1]->isEnabled());
  EXPECT_TRUE(F.Edit[1]->isEnabled());
  EXPECT_FALSE(F.CBOperator[2]->isEnabled());  // rule 2 has no kind yet
  // Choosing an operator commits to the rule: it counts as invalid until it has a kind and a text.
  EXPECT_EQ(Str(F.EdtRegExpr->text()), "Invalid input (Rule 2)");

  SetRule(F, 2, froOr, frkStartWith, "Hypo", true);
  // Outside advanced mode the line shows the rules in words. Rule 1 gets IgnoreCase because its
  // case box is unchecked; rule 2 was set with the box checked.
  EXPECT_EQ(Str(F.EdtRegExpr->text()), "CONTAIN(IgnoreCase(apnea)) OR START_WITH(Hypo)");
  EXPECT_TRUE(F.BtnOk->isEnabled());

  // Rule 2's operator back to its first item empties rule 2 but keeps its kind.
  F.CBOperator[1]->setCurrentIndex(froNotUsed);
  EXPECT_EQ(F.ComboBox[1]->currentIndex(), frkStartWith);
  EXPECT_EQ(Str(F.Edit[1]->text()), "");
  EXPECT_FALSE(F.CheckBox[1]->isChecked());
  EXPECT_FALSE(F.ComboBox[1]->isEnabled());
  EXPECT_EQ(Str(F.EdtRegExpr->text()), "CONTAIN(IgnoreCase(apnea))");

  // Rule 1's kind back to "- none -" clears everything.
  F.ComboBox[0]->setCurrentIndex(frkNone);
  EXPECT_EQ(Str(F.Edit[0]->text()), "");
  // Rule 2 loses its kind here, unlike above, where resetting its operator kept it.
  EXPECT_EQ(F.ComboBox[1]->currentIndex(), frkNone);
  EXPECT_EQ(Str(F.EdtRegExpr->text()), "");
}

TEST(FrmRegExprBuilder, OkGivesTheFilterWithItsWrappers) {
  TFrmRegExprBuilder F;
  SetRule(F, 1, 0, frkContain, "a", true);
  SetRule(F, 2, froOr, frkContain, "b", true);
  SetRule(F, 3, froAnd, frkContain, "c", true);
  F.RBExclude->setChecked(true);
  F.CBIncludeLinkedToSignalId->setChecked(true);
  // A disabled button ignores a mouse click, so the Accepted result also shows that OK was
  // enabled.
  QTest::mouseClick(F.BtnOk, Qt::LeftButton);
  EXPECT_EQ(F.result(), QDialog::Accepted);
  // Rules group from the left: a OR b becomes (a)|(b), which is bracketed before &(c) is added.
  // Exclude then wraps that in !(...), and the linked-signal option puts @@(...) outermost.
  EXPECT_EQ(F.Expression(), "@@(!(((a)|(b))&(c)))");

  // A second dialog reads the expression back, to show that wrappers and operators survive a round
  // trip.
  TFrmRegExprBuilder G;
  G.SetFilterExpression("@@(!(((a)|(b))&(c)))");
  EXPECT_FALSE(G.AdvancedMode());
  EXPECT_TRUE(G.RBExclude->isChecked());
  EXPECT_TRUE(G.CBIncludeLinkedToSignalId->isChecked());
  EXPECT_EQ(G.CBOperator[2]->currentIndex(), froAnd);
  G.BtnOkClick();
  EXPECT_EQ(G.Expression(), "@@(!(((a)|(b))&(c)))");
}

TEST(FrmRegExprBuilder, FiltersThatWouldMisreadKeepOkDisabled) {
  struct TCase {
    const char* Rule1;
    int32_t Op2;
    int32_t Op3;
    const char* Reason;
  };
  // An unclosed parenthesis cannot compile. OR followed by AND is accepted in the test above, but
  // AND followed by OR is refused, and the message names the rule that breaks the order.
  const TCase Cases[] = {
      {"apnea(", froNotUsed, froNotUsed, "missing closing parenthesis"},
      {"a", froAnd, froOr, "Rule 3: OR cannot follow AND"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Reason);
    TFrmRegExprBuilder F;
    SetRule(F, 1, 0, frkContain, C.Rule1, false);
    if (C.Op2 != froNotUsed) SetRule(F, 2, C.Op2, frkContain, "b", false);
    if (C.Op3 != froNotUsed) SetRule(F, 3, C.Op3, frkContain, "c", false);
    EXPECT_FALSE(F.BtnOk->isEnabled());
    EXPECT_NE(Str(F.EdtRegExpr->toolTip()).find(C.Reason), std::string::npos) << Str(F.EdtRegExpr->toolTip());
    // The reason also stands beside the greyed OK, where it is read without hovering.
    EXPECT_NE(Str(F.LblProblem->text()).find(C.Reason), std::string::npos) << Str(F.LblProblem->text());
    // Calls the handler directly, as a click would not reach the disabled button; the handler must
    // refuse by itself.
    F.BtnOkClick();
    EXPECT_EQ(F.result(), QDialog::Rejected);
  }
}

TEST(FrmRegExprBuilder, AdvancedModeEditsTheText) {
  TFrmRegExprBuilder F;
  F.resize(700, 900);
  SetRule(F, 1, 0, frkEqual, "W", true);
  // Measured while the rules are still shown, as this is the height the dialog must give up when
  // they are hidden.
  const int32_t Rules = F.PnlClient->sizeHint().height();
  F.BtnAdvancedClick();
  EXPECT_TRUE(F.AdvancedMode());
  EXPECT_TRUE(F.PnlClient->isHidden());
  EXPECT_EQ(F.height(), 900 - Rules);
  EXPECT_EQ(Str(F.BtnAdvanced->text()), "<< Advanced");
  EXPECT_EQ(Str(F.LblResult->text()), "match the following regular expression");
  EXPECT_FALSE(F.EdtRegExpr->isReadOnly());
  // Advanced mode shows the expression itself instead of words: "equal" anchors W at both ends,
  // and a case-sensitive rule has no (?i).
  EXPECT_EQ(Str(F.EdtRegExpr->text()), "(^W$)");

  // Texts the rules cannot hold may still be confirmed, but not taken back into rules.
  Type(F.EdtRegExpr, "(a)&((b)|(c))");
  // The brackets group the right-hand pair, while the rules group from the left, so the way back
  // is closed even though the text compiles.
  EXPECT_FALSE(F.BtnAdvanced->isEnabled());
  EXPECT_TRUE(F.BtnOk->isEnabled());
  EXPECT_TRUE(F.LblProblem->text().isEmpty());
  Type(F.EdtRegExpr, "apnea(");
  EXPECT_FALSE(F.BtnOk->isEnabled());
  EXPECT_FALSE(Str(F.EdtRegExpr->toolTip()).empty());
  EXPECT_EQ(F.LblProblem->text(), F.EdtRegExpr->toolTip());
  Type(F.EdtRegExpr, "(x)|(^y)");
  EXPECT_TRUE(F.LblProblem->text().isEmpty());
  // This text maps onto two rules, "contains x" or "starts with y", so the switch back is open
  // again.
  EXPECT_TRUE(F.BtnAdvanced->isEnabled());

  F.BtnAdvancedClick();
  EXPECT_FALSE(F.AdvancedMode());
  // Returning to the rules gives back exactly the height taken before.
  EXPECT_EQ(F.height(), 900);
  EXPECT_EQ(Str(F.BtnAdvanced->text()), "Advanced >>");
  EXPECT_EQ(Str(F.LblResult->text()), "Result");
  EXPECT_TRUE(F.EdtRegExpr->isReadOnly());
  EXPECT_EQ(Str(F.Edit[1]->text()), "y");
  EXPECT_EQ(F.ComboBox[1]->currentIndex(), frkStartWith);
  EXPECT_EQ(Str(F.EdtRegExpr->text()), "CONTAIN(x) OR START_WITH(y)");
}

TEST(FrmRegExprBuilder, TextsTheRulesCannotHoldOpenUnchangedInAdvancedMode) {
  // The first text groups its right-hand pair and the second has five alternatives; neither fits
  // the rules. The last one has a parenthesis inside a character class and an escaped one, neither
  // of which opens a group, so it is a valid single rule.
  for (const char* Text : {"@@((a)&((b)|(c)))", "!((a)|(b)|(c)|(d)|(e))", "[(]x\\("}) {
    SCOPED_TRACE(Text);
    TFrmRegExprBuilder F;
    F.SetFilterExpression(Text);
    // Converting to std::string compares the contents; two const char pointers would compare
    // addresses.
    if (std::string(Text) == "[(]x\\(") {
      // One rule holds it.
      EXPECT_FALSE(F.AdvancedMode());
      EXPECT_EQ(Str(F.Edit[0]->text()), "[(]x\\(");
      F.BtnOkClick();
      // A rule puts its text in parentheses, so this filter comes back with an extra pair around
      // it.
      EXPECT_EQ(F.Expression(), "([(]x\\()");
      continue;
    }
    EXPECT_TRUE(F.AdvancedMode());
    F.BtnOkClick();
    // Wrappers such as @@(...) and !(...) must come back as well, not just the text between them.
    EXPECT_EQ(F.Expression(), Text);
  }
}

// The annotations window's "Block standard scorings" filter and the family expressions are
// no rules: they open as the text they are, and OK gives them back unchanged. A filter the
// rules say opens as rules, with the rules in words on the Result line.
TEST(FrmRegExprBuilder, FiltersTheRulesCannotSayOpenAsTextInAdvancedMode) {
  const std::string Families = TEDFplusAllSleepAnnotations::Class().RegExpr() + "|" +
                               TEDFplusApneaAnnotations::Class().RegExpr() + "|" +
                               TEDFplusLMAnnotations::Class().RegExpr();
  struct TCase {
    std::string Filter;
    std::string Shown;
    bool Exclude;
  };
  // Shown is the filter without its wrappers, which go into the exclude button and the
  // linked-signal box instead. In the last case each anchor binds to its own alternative, ^Apnea
  // or Hypopnea$, and without parentheses around them they are not read as two rules.
  const TCase Cases[] = {
      {"!(" + Families + ")", Families, true},
      {TEDFplusAllSleepAnnotations::Class().RegExpr(), TEDFplusAllSleepAnnotations::Class().RegExpr(), false},
      {"@@(" + TEDFplusApneaAnnotations::Class().RegExpr() + ")", TEDFplusApneaAnnotations::Class().RegExpr(), false},
      {"^Apnea|Hypopnea$", "^Apnea|Hypopnea$", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Filter);
    TFrmRegExprBuilder F;
    F.SetFilterExpression(C.Filter);
    EXPECT_TRUE(F.AdvancedMode());
    EXPECT_EQ(Str(F.EdtRegExpr->text()), C.Shown);
    EXPECT_EQ(Str(F.LblResult->text()), "match the following regular expression");
    EXPECT_EQ(F.RBExclude->isChecked(), C.Exclude);
    // The rules stay empty, so no partial reading of the text is left in them.
    EXPECT_EQ(F.ComboBox[0]->currentIndex(), frkNone);
    EXPECT_TRUE(F.BtnOk->isEnabled());
    F.BtnOkClick();
    // OK puts the wrappers back around the text, giving the filter exactly as it was set.
    EXPECT_EQ(F.Expression(), C.Filter);
  }
  TFrmRegExprBuilder F;
  // Both alternatives are in the form the rules write: (?i) for a rule that ignores case, and
  // ^...$ for one that must equal the text.
  F.SetFilterExpression("!(((?i)Videoclip)|(^Example$))");
  EXPECT_FALSE(F.AdvancedMode());
  EXPECT_TRUE(F.RBExclude->isChecked());
  EXPECT_EQ(Str(F.LblResult->text()), "Result");
  EXPECT_EQ(Str(F.EdtRegExpr->text()), "CONTAIN(IgnoreCase(Videoclip)) OR ARE_EQUAL_TO(Example)");
  F.BtnOkClick();
  EXPECT_EQ(F.Expression(), "!(((?i)Videoclip)|(^Example$))");
}

TEST(FrmRegExprBuilder, QuickSetsGiveTheFamilyExpressions) {
  struct TCase {
    // A pointer to member, because each case builds its own dialog and the button can only be
    // looked up once that exists.
    QPushButton* TFrmRegExprBuilder::*Button;
    std::string Expression;
  };
  const TCase Cases[] = {
      {&TFrmRegExprBuilder::BtnSleepStages, TEDFplusAllSleepAnnotations::Class().RegExpr()},
      {&TFrmRegExprBuilder::BtnRespiratoryEvents, TEDFplusApneaAnnotations::Class().RegExpr()},
      {&TFrmRegExprBuilder::BtnLimbMovements, TEDFplusLMAnnotations::Class().RegExpr()},
  };
  for (const TCase& C : Cases) {
    TFrmRegExprBuilder F;
    // Starts with an excluding filter, to show that a quick set replaces it whole, including the
    // !(...) wrapper.
    F.SetFilterExpression("!(x)");
    QTest::mouseClick(F.*C.Button, Qt::LeftButton);
    // One click both sets the expression and accepts the dialog; OK is not needed.
    EXPECT_EQ(F.result(), QDialog::Accepted);
    EXPECT_EQ(F.Expression(), C.Expression);
  }
}

TEST(FrmRegExprBuilder, SubjectAndOptionalParts) {
  TFrmRegExprBuilder F;
  F.SetSubjectName("  Signals ");
  // The name is trimmed before it goes into the two captions.
  EXPECT_EQ(Str(F.RBInclude->text()), "Signals that:");
  EXPECT_EQ(Str(F.RBExclude->text()), "Signals except those that:");
  F.resize(700, 900);
  // Read while the group is still shown, as the height expected to be lost when it is hidden.
  const int32_t Group = F.GBQuickRuleSet->sizeHint().height();
  F.SetQuickRuleSetVisible(false);
  EXPECT_EQ(F.height(), 900 - Group);
  F.SetQuickRuleSetVisible(false);
  // Hiding it a second time must not shrink the dialog again to 900 - 2 * Group; otherwise showing
  // it once would not restore 900.
  EXPECT_EQ(F.height(), 900 - Group);
  F.SetQuickRuleSetVisible(true);
  EXPECT_EQ(F.height(), 900);
  F.SetLinkedToSignalOptionVisible(false);
  EXPECT_TRUE(F.CBIncludeLinkedToSignalId->isHidden());
}

}  // namespace
}  // namespace quorvel
