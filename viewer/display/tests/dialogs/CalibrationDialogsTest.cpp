// The calibration frame and its two dialogs through their setters and handlers (never shown
// modally): dimension changes and their prefixes, the defaults that fit and the one that
// matches, the check of the values, the double click that confirms, Copy and Paste.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/Prompter.h"
#include "foundation/gui/forms/LayOutNow.h"
#include "viewer/display/calibration/QVCustomCalibration.h"
#include "viewer/display/dialogs/FrameSetCalibration.h"
#include "viewer/display/dialogs/FrmEditPhysiCalib.h"
#include "viewer/display/dialogs/FrmSetCalibrations.h"
#include "viewer/display/helpers/DefaultCalibrationValues.h"

namespace quorvel {
namespace {

// Drives the calibration widgets and reads back both the parsed numbers and the shown text, so the
// two cannot drift apart unnoticed. A frame holds unit, top, bottom and a list of defaults; the
// edit dialog and the row dialog each wrap such a frame and are tested through it. The row dialog
// reaches its rows through a fake that logs calls, which makes the order of a paste visible. Steps
// within a test build on each other: the row selected or the unit left by one step is the starting
// state of the next.
std::string Str(const QString& S) { return S.toStdString(); }

std::vector<std::string> Items(const QComboBox& Box) {
  std::vector<std::string> Result;
  for (int I = 0; I < Box.count(); ++I) Result.push_back(Str(Box.itemText(I)));
  return Result;
}

std::vector<std::string> Items(const QListWidget& List) {
  std::vector<std::string> Result;
  for (int I = 0; I < List.count(); ++I) Result.push_back(Str(List.item(I)->text()));
  return Result;
}

// Each entry is name, bottom, top and unit. The order matters, because tests pick defaults by list
// row with "Custom" at row 0: EEG is 1, EOG 2, ECG 3, and SpO2 4 once the whole list is shown.
// "Body" has an empty unit, so it is offered only while the frame has no dimension.
const char* const DefaultsText =
    R"("EEG",-100,100,"uV";"EOG",-200,200,"uV";"ECG",-1,1,"mV";"SpO2",80,100,"%";"Body",0,5,"")";

// Defaults is declared before Frame and so outlives it, which matters because a test hands the
// frame its address. SetUp only fills the list; a test that needs it must call SetDefaults itself.
struct TFrameFixture : ::testing::Test {
  TQVDefaultCalibrationValuesList Defaults;
  TFrameSetCalibration Frame;
  void SetUp() override { Defaults.SetAsText(DefaultsText); }
  // True only when the three controls are enabled together, so a false result says that at least
  // one is locked, not that each of them is.
  bool EditsEnabled() const {
    return Frame.EdtTopValue->isEnabled() && Frame.EdtBottomValue->isEnabled() && Frame.CBDimension->isEnabled();
  }
};

TEST_F(TFrameFixture, ADimensionOffersItsNeighbouringPrefixes) {
  struct TCase {
    const char* Dimension;
    std::vector<std::string> Items;
  };
  // A neighbour whose factor has no prefix (c, d, D and H lie 10 apart) is left out.
  const TCase Cases[] = {
      {"uV", {"nV", "uV", "mV"}},  {"V", {"mV", "V", "KV"}},
      {"cV", {"cV", "DV"}},        {"dV", {"dV", "HV"}},
      {"DV", {"cV", "DV"}},        {"HV", {"dV", "HV"}},
      {"yV", {"yV", "zV"}},        {"YV", {"ZV", "YV"}},
      {" mV ", {"uV", "mV", "V"}}, {"", {}},
  };
  // The neighbours are the units 1000 times smaller and larger. For "cV" (0.01) these would be
  // 0.00001, which has no prefix, and 10, which is D, so "cV" and "DV" remain. At the ends of the
  // scale, y and Y, one neighbour is missing. The same frame serves each case, so a new dimension
  // must replace the old items, and the empty one at the end must clear them.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Dimension);
    Frame.SetDimension(C.Dimension);
    EXPECT_EQ(Items(*Frame.CBDimension), C.Items);
    // The shown text and the stored dimension must agree, also for " mV ", whose blanks are
    // dropped, and for the empty dimension.
    EXPECT_EQ(Frame.GetDimensionText(), Frame.Dimension());
  }
}

TEST_F(TFrameFixture, ChangingTheDimensionConvertsTheValues) {
  Frame.SetCalibration("uV", -100, 100);
  Frame.SetDimension("mV");
  // 100 uV is 0.1 mV: the quantity stays and the number is divided by 1000. The edits must follow,
  // since they are what the user sees.
  EXPECT_DOUBLE_EQ(Frame.TopValue(), 0.1);
  EXPECT_DOUBLE_EQ(Frame.BottomValue(), -0.1);
  EXPECT_EQ(Str(Frame.EdtTopValue->text()), "0.1");
  EXPECT_EQ(Str(Frame.EdtBottomValue->text()), "-0.1");
  // Picked in the box as the user would: 1000 times larger again.
  Frame.CBDimension->setCurrentIndex(0);
  // With mV set the box holds uV, mV and V, so index 0 is uV and 0.1 becomes 100 again.
  EXPECT_EQ(Frame.Dimension(), "uV");
  EXPECT_DOUBLE_EQ(Frame.TopValue(), 100);
  // Another base dimension keeps the numbers.
  Frame.SetDimension("%");
  // No factor leads from a voltage to a percentage, so 100 uV becomes 100 %.
  EXPECT_DOUBLE_EQ(Frame.TopValue(), 100);
}

TEST_F(TFrameFixture, TheMatchingDefaultIsSelectedAndLocksTheEdits) {
  Frame.SetDefaults(&Defaults);
  EXPECT_EQ(Items(*Frame.LBDefaults), (std::vector<std::string>{"Custom", "Body"}));
  EXPECT_FALSE(EditsEnabled());  // no values yet
  Frame.SetCalibration("uV", -100, 100);
  // ECG is listed although its unit is mV, because defaults are filtered on the base dimension and
  // not on the prefix. SpO2 and Body drop out.
  EXPECT_EQ(Items(*Frame.LBDefaults), (std::vector<std::string>{"Custom", "EEG", "EOG", "ECG"}));
  EXPECT_EQ(Frame.LBDefaults->currentRow(), 1);
  EXPECT_FALSE(EditsEnabled());
  // "Custom" opens the edits; typed numbers take either separator.
  Frame.LBDefaults->setCurrentRow(0);
  EXPECT_TRUE(EditsEnabled());
  Frame.EdtTopValue->setText("12,5");
  EXPECT_DOUBLE_EQ(Frame.TopValue(), 12.5);
  Frame.EdtBottomValue->setText("-3e2");
  EXPECT_DOUBLE_EQ(Frame.BottomValue(), -300);
  Frame.EdtBottomValue->setText("abc");
  // Text that is no number reads as NaN instead of throwing, so callers must test for it before
  // using the value.
  EXPECT_TRUE(std::isnan(Frame.BottomValue()));
  // Values that match no default select "Custom".
  Frame.SetBottomValue(-50);
  // Top is still the typed 12.5 here, and no default runs from -50 to 12.5.
  EXPECT_EQ(Frame.LBDefaults->currentRow(), 0);
  EXPECT_TRUE(EditsEnabled());
  Frame.SetTopValue(std::nan(""));
  // A missing value differs from an unmatched one: with NaN not even "Custom" is selected, and the
  // edits lock again.
  EXPECT_EQ(Frame.LBDefaults->currentRow(), -1);
  EXPECT_FALSE(EditsEnabled());
}

TEST_F(TFrameFixture, PickingADefaultFillsTheValuesAndItsUnit) {
  Frame.SetDefaults(&Defaults);
  // The range 0 to 1 uV matches no default, so the pick in the next step is a real change of row.
  Frame.SetCalibration("uV", 0, 1);
  Frame.LBDefaults->setCurrentRow(3);  // ECG, in mV
  EXPECT_EQ(Frame.Dimension(), "mV");
  // The default's own numbers are taken with its unit. Converting the old values as well, as a
  // plain change of dimension does, would give wrong limits.
  EXPECT_DOUBLE_EQ(Frame.TopValue(), 1);
  EXPECT_DOUBLE_EQ(Frame.BottomValue(), -1);
  EXPECT_EQ(Str(Frame.EdtBottomValue->text()), "-1");
  EXPECT_EQ(Frame.LBDefaults->currentRow(), 3);
  EXPECT_FALSE(EditsEnabled());
  // With every default listed, one of another dimension still applies when clicked.
  Frame.FillAllDefaults();
  Frame.LBDefaults->setCurrentRow(4);  // SpO2
  EXPECT_EQ(Frame.Dimension(), "%");
  EXPECT_DOUBLE_EQ(Frame.BottomValue(), 80);
}

TEST_F(TFrameFixture, TheLayoutPutsTheCalibrationGroupOnEachSide) {
  Frame.resize(500, 400);
  for (uint8_t Layout : {TFrameSetCalibration::clTop, TFrameSetCalibration::clLeft, TFrameSetCalibration::clBottom,
                         TFrameSetCalibration::clRight}) {
    SCOPED_TRACE(int(Layout));
    Frame.SetLayout(Layout);
    // The frame is never shown, so no event would apply the new layout before the geometry is
    // read.
    LayOutNow(&Frame);
    const QRect C = Frame.GBCalibration->geometry(), D = Frame.GBDefaults->geometry();
    EXPECT_EQ(C.size(), QSize(239, 128));
    // QRect counts its bottom and right edges as inside, so a strict comparison is enough to prove
    // that the groups do not overlap. The default branch stands for clRight, the one value left in
    // the loop.
    switch (Layout) {
      case TFrameSetCalibration::clTop: EXPECT_LT(C.bottom(), D.top()); break;
      case TFrameSetCalibration::clLeft: EXPECT_LT(C.right(), D.left()); break;
      case TFrameSetCalibration::clBottom: EXPECT_GT(C.top(), D.bottom()); break;
      default: EXPECT_GT(C.left(), D.right()); break;
    }
  }
  EXPECT_EQ(Frame.EdtTopValue->width(), 125);
}

TEST(FrmEditPhysiCalibTest, OkChecksTheValues) {
  TScriptedPrompter Script;
  Script.Answers = {mrOk};
  const TScopedPrompter Installed(Script);
  TFrmEditPhysiCalib Form;
  Form.SetShowDimension(true);
  Form.SetTopValue(100);
  Form.SetBottomValue(-100);
  Form.SetDimension("uV");
  // Row 0 is "Custom", which opens the edits for typing, as a user would have to do first.
  Form.Frame->LBDefaults->setCurrentRow(0);
  Form.Frame->EdtTopValue->setText("1..5");
  Form.setResult(QDialog::Rejected);
  Form.BtnOkClick();
  // The refused value must leave the dialog open: one message, and the result stays Rejected until
  // the corrected text is confirmed.
  ASSERT_EQ(Script.Prompts.size(), 1u);
  EXPECT_EQ(Script.Prompts[0].Caption, "Invalid input");
  EXPECT_EQ(Script.Prompts[0].Text,
            "The top and/or bottom value you have entered is invalid.\r\n\r\nPlease check and retype the value(s)");
  EXPECT_EQ(Script.Prompts[0].Type, TMsgDlgType::mtError);
  EXPECT_EQ(Form.result(), QDialog::Rejected);
  Form.Frame->EdtTopValue->setText("1.5");
  Form.BtnOkClick();
  EXPECT_EQ(Form.result(), QDialog::Accepted);
  EXPECT_DOUBLE_EQ(Form.GetTopValue(), 1.5);
  EXPECT_DOUBLE_EQ(Form.GetBottomValue(), -100);
  EXPECT_EQ(Form.GetDimension(), "uV");
}

TEST(FrmEditPhysiCalibTest, ADoubleClickOnADefaultConfirmsIt) {
  TQVDefaultCalibrationValuesList Defaults;
  Defaults.SetAsText(DefaultsText);
  TFrmEditPhysiCalib Form;
  Form.SetDefaults(&Defaults);
  Form.SetTopValue(1);
  Form.SetBottomValue(0);
  Form.SetDimension("uV");
  Form.resize(520, 260);
  // The list needs real geometry before visualItemRect can give a point that hits the EOG row.
  Form.show();
  QListWidget& List = *Form.Frame->LBDefaults;
  QWidget& View = *List.viewport();
  const QPoint At = List.visualItemRect(List.item(2)).center();  // EOG
  // Item views take their mouse events on the viewport, not on the list itself. Held is the button
  // state after the event, hence NoButton for a release.
  const auto Send = [&](QEvent::Type Type, Qt::MouseButtons Held) {
    QMouseEvent E(Type, QPointF(At), View.mapToGlobal(QPointF(At)), Qt::LeftButton, Held, Qt::NoModifier);
    QApplication::sendEvent(&View, &E);
  };
  Form.setResult(QDialog::Rejected);
  Send(QEvent::MouseButtonPress, Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, Qt::NoButton);
  EXPECT_EQ(Form.result(), QDialog::Rejected);  // a single click only picks
  // The click has already filled in the EOG values; what it must not do is close the dialog.
  EXPECT_DOUBLE_EQ(Form.GetTopValue(), 200);
  Send(QEvent::MouseButtonDblClick, Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, Qt::NoButton);
  EXPECT_EQ(Form.result(), QDialog::Accepted);
  EXPECT_DOUBLE_EQ(Form.GetBottomValue(), -200);
}

// The rows selected in the dialog's tree, with a log of what a paste does.
struct TFakeRows final : ICalibrationRows {
  // The rows are borrowed, not owned, so the calibrations must outlive their use here.
  std::vector<TQVCustomCalibration*> Selected;
  bool Container = true;
  std::vector<std::string> Log;
  int32_t SelectedCount() const override { return static_cast<int32_t>(Selected.size()); }
  TQVCustomCalibration& SelectedCalibration(int32_t I) override { return *Selected[static_cast<size_t>(I)]; }
  bool HasContainer() const override { return Container; }
  void BeginContainerUpdate() override { Log.push_back("begin"); }
  void EndContainerUpdate() override { Log.push_back("end"); }
  // Logs the index only; no signal is touched.
  void ApplyCalibrationToSignals(int32_t I) override { Log.push_back("apply " + std::to_string(I)); }
};

struct TSetCalibrationsFixture : ::testing::Test {
  TQVCustomCalibration A{nullptr}, B{nullptr};
  TFakeRows Rows;
  TFrmSetCalibrations Form;
  // Takes the minimum first, as the defaults text does, while SetRange wants the maximum first.
  void SetRow(TQVCustomCalibration& Row, const char* Unit, double Min, double Max) {
    Row.SetIsPhysical(true);
    Row.SetUnit(Unit);
    Row.SetRange(Max, Min);
  }
  void SetUp() override { Form.SetCalibrationRows(&Rows); }
};

TEST_F(TSetCalibrationsFixture, TheButtonsFollowTheSelectedRows) {
  struct TCase {
    const char *UnitA, *UnitB;
    double MaxB;
    const char* Frame;
    bool Warning, Copy, Paste;
  };
  // Copy needs rows that are equal in unit and limits: 100 uV beside 100 mV is already a
  // difference. Paste needs a frame unit that shares the base of the rows, so mV fits uV rows and
  // "%" does not. Rows of unlike bases, uV and s, raise the warning and block both buttons.
  const TCase Cases[] = {
      {"uV", "uV", 100, "uV", false, true, true},  {"uV", "uV", 50, "mV", false, false, true},
      {"uV", "mV", 100, "uV", false, false, true}, {"uV", "mV", 100, "%", false, false, false},
      {"uV", "s", 100, "uV", true, false, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.UnitA << " " << C.UnitB << " " << C.MaxB << " " << C.Frame);
    SetRow(A, C.UnitA, -100, 100);
    SetRow(B, C.UnitB, -100, C.MaxB);
    Rows.Selected = {&A, &B};
    Form.Frame->SetDimension(C.Frame);
    // Changing the fake's selection notifies nobody, so the buttons must be refreshed by hand.
    Form.UpdateButtons();
    EXPECT_EQ(!Form.LblWarning->isHidden(), C.Warning);
    EXPECT_EQ(Form.BtnCopy->isEnabled(), C.Copy);
    EXPECT_EQ(Form.BtnPaste->isEnabled(), C.Paste);
  }
  Rows.Selected.clear();
  Form.UpdateButtons();
  EXPECT_TRUE(Form.LblWarning->isHidden());
  EXPECT_FALSE(Form.BtnCopy->isEnabled());
  EXPECT_FALSE(Form.BtnPaste->isEnabled());
}

TEST_F(TSetCalibrationsFixture, CopyAndPasteCarryACalibrationBetweenRows) {
  TQVDefaultCalibrationValuesList Defaults;
  Defaults.SetAsText(DefaultsText);
  Form.SetDefaultCalibrations(&Defaults);
  EXPECT_EQ(Form.Frame->LBDefaults->count(), 6);  // "Custom" and every default
  // Half a millivolt matches no default (ECG spans 1 mV either way), so copying this row must end
  // on "Custom" with open edits.
  SetRow(A, "mV", -0.5, 0.5);
  SetRow(B, "uV", -100, 100);
  Rows.Selected = {&A};
  Form.BtnCopyClick();
  EXPECT_EQ(Form.Frame->Dimension(), "mV");
  EXPECT_DOUBLE_EQ(Form.Frame->TopValue(), 0.5);
  EXPECT_TRUE(Form.Frame->EdtTopValue->isEnabled());
  EXPECT_EQ(Form.Frame->LBDefaults->currentRow(), 0);

  Rows.Selected = {&A, &B};
  Form.BtnPasteClick();
  EXPECT_TRUE(Form.Changed());
  // The rows are applied inside one begin and end pair, once per selected row and in order.
  EXPECT_EQ(Rows.Log, (std::vector<std::string>{"begin", "apply 0", "apply 1", "end"}));
  EXPECT_EQ(B.Unit(), "mV");
  EXPECT_DOUBLE_EQ(B.Maximum(), 0.5);
  EXPECT_DOUBLE_EQ(B.Minimum(), -0.5);
  // After the paste both rows hold the same calibration, which makes them copyable together.
  EXPECT_TRUE(Form.BtnCopy->isEnabled());
}

TEST_F(TSetCalibrationsFixture, PasteRefusesBadValuesAndNeedsAContainer) {
  TScriptedPrompter Script;
  Script.Answers = {mrOk};
  const TScopedPrompter Installed(Script);
  SetRow(A, "uV", -100, 100);
  Rows.Selected = {&A};
  Form.BtnPasteClick();  // the frame holds no numbers yet
  ASSERT_EQ(Script.Prompts.size(), 1u);
  EXPECT_EQ(Script.Prompts[0].Caption, "Invalid input");
  // Copying gives the frame valid numbers, so the next paste passes the value check and reaches
  // the container check.
  Form.BtnCopyClick();
  Rows.Container = false;
  try {
    Form.BtnPasteClick();
    FAIL() << "no exception";
  } catch (const EProgram& E) {
    EXPECT_STREQ(E.what(), "Variable not assigned");
  }
  EXPECT_FALSE(Form.Changed());
  // The missing container is detected before the update begins, so no begin is left without its
  // end.
  EXPECT_TRUE(Rows.Log.empty());
}

}  // namespace
}  // namespace quorvel
