// The annotation bars dialog through its handlers, with a scripted signal picker, filter
// editor and prompter, and settings of its own.
#include "viewer/display/dialogs/FrmModifyAnnotationSignals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>

#include "DisplayTestSupport.h"
#include "foundation/Prompter.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/display/controls/ColorGrid.h"

namespace quorvel {
namespace {

// Drives the annotation bars dialog by calling its click handlers and setting its controls, then
// reads the bars and widgets back. The fixture lends the dialog a settings object, replaces its
// signal picker with a queue of scripted answers and puts a scripted prompter in scope, so nothing
// waits for a user. Tests either queue an answer and press Add, or call AddBar, which takes the
// bar's values directly and needs no picker. An answer has to be queued before the click that
// consumes it, because the handler asks for it during the call.
std::string Str(const QString& S) { return S.toStdString(); }

// Settings with the built-in defaults and a user layer of Lines.
std::unique_ptr<TQuorvelSettingsINIStorage> MakeSettings(const std::vector<std::string>& Lines) {
  auto Settings = std::make_unique<TQuorvelSettingsINIStorage>("");
  // Lines use the INI form, a section header followed by key=value entries, and rank as the user
  // layer above the defaults. An empty list leaves the defaults alone in effect.
  Settings->LoadLayerFromStrings(Lines, slUser);
  return Settings;
}

// A dialog whose signal picker answers from a script and records what it was asked.
struct TBarsDialog : ::testing::Test {
  TFrmModifyAnnotationSignals Form;
  std::deque<std::string> Picks;  // "" cancels
  // Requests are kept in the order they came, including those that end in a cancel.
  std::vector<TAnnotationSignalPickRequest> Asked;
  std::unique_ptr<TQuorvelSettingsINIStorage> Settings = MakeSettings({});
  TScriptedPrompter Prompter;
  // Declared after Prompter because it is initialised from it. Members are destroyed in reverse
  // order, so the scope ends while the prompter still exists.
  TScopedPrompter Scope{Prompter};

  void SetUp() override {
    // The dialog receives a plain pointer and the fixture keeps ownership, so a test that replaces
    // Settings must call SetSettings again.
    Form.SetSettings(Settings.get());
    Form.OnSelectFileSignal = [this](const TAnnotationSignalPickRequest& R, std::string& Chosen) {
      Asked.push_back(R);
      // An exhausted script counts as a cancel and leaves Chosen untouched.
      if (Picks.empty()) return false;
      Chosen = Picks.front();
      Picks.pop_front();
      // An empty entry is still taken off the queue, so the next request gets the answer after it.
      return !Chosen.empty();
    };
  }
  void Add(const char* Definition) {
    Picks.push_back(Definition);
    Form.BtnAddClick();
  }
};

// Adds eleven bars to a palette of ten, so the last one shows the wrap back to clRed.
TEST_F(TBarsDialog, NewBarsTakeTheDefaultColoursInTurn) {
  const TColor Bars[] = {clRed,    clLime,  clYellow, clBlue,   clFuchsia, clTeal,
                         clPurple, clOlive, clGreen,  clMaroon, clRed};
  // One text colour for each bar colour above, by position: black on red, lime, yellow and
  // fuchsia, white on the darker ones.
  const TColor Texts[] = {clBlack, clBlack, clBlack, clWhite, clBlack, clWhite,
                          clWhite, clWhite, clWhite, clWhite, clBlack};
  for (int32_t I = 0; I < 11; ++I) Add("0:(+1)");
  // Stops the test on a wrong count, since the loop below indexes that many bars.
  ASSERT_EQ(Form.BarCount(), 11);
  for (int32_t I = 0; I < 11; ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(Form.Bars(I).BarColor, Bars[I]);
    EXPECT_EQ(Form.Bars(I).TextColor, Texts[I]);
    // Bars made by the Add button carry -1, whereas AddBar takes the id from its caller.
    EXPECT_EQ(Form.Bars(I).SourceId, -1);
    EXPECT_TRUE(Form.Bars(I).ShowText);
    // Labels count from 1 while the list and Bars() count from 0.
    EXPECT_EQ(Str(Form.LBAnnotationsBars->item(I)->text()), "Bar " + std::to_string(I + 1));
  }
  EXPECT_EQ(Asked[0].Caption, "Add annotations signal(s)");
  EXPECT_EQ(Asked[0].AddCaption, "Add signal");

  // A setting overrides the palette; one that is no colour identifier falls back to it.
  Settings = MakeSettings({"[Annotations]", "DefBarColor8=clNavy", "DefTextColor8=clAqua", "DefBarColor1=bright"});
  // The assignment above destroyed the previous settings object, so the dialog is handed the new
  // one.
  Form.SetSettings(Settings.get());
  TColor Bar = 0, Text = 0;
  // The index is zero-based: entry 8 would be clGreen in the palette, and both of its colours are
  // overridden here.
  DefaultAnnotationBarColors(Settings.get(), 8, Bar, Text);
  EXPECT_EQ(Bar, clNavy);
  EXPECT_EQ(Text, clAqua);
  // Index 11 wraps past the ten entries to entry 1, clLime, and the unreadable DefBarColor1 does
  // not displace it.
  DefaultAnnotationBarColors(Settings.get(), 11, Bar, Text);
  EXPECT_EQ(Bar, clLime);
  // Null settings are allowed and leave just the palette, whose last entry is number 9.
  DefaultAnnotationBarColors(nullptr, 9, Bar, Text);
  EXPECT_EQ(Bar, clMaroon);
}

TEST_F(TBarsDialog, ACancelledPickRemovesTheNewBar) {
  // The third argument, false, is what ties this bar to the row's signal. The bar also gives the
  // selection something to return to after the cancel.
  Form.AddBar(3, "0:(+1)", false, clBlack, clRed, true, "");
  Add("");
  EXPECT_EQ(Form.BarCount(), 1);
  EXPECT_EQ(Form.SelectedIndex(), 0);
  // A bar tied to the row's signal cannot be changed or removed.
  EXPECT_FALSE(Form.BtnRemove->isEnabled());
  EXPECT_FALSE(Form.BtnSelectFileSignal->isEnabled());
  EXPECT_TRUE(Form.EdtFilter->isReadOnly());
}

TEST_F(TBarsDialog, DurationsShowInTheLargestWholeUnit) {
  struct TCase {
    long double Seconds;
    const char* Text;
    const char* Unit;
  };
  // The order of the cases matters, since they share one dialog: the 0.5 and NaN rows expect the
  // "2 days" left by 172800 (2 * 86400). 90 stays in seconds because it is 1.5 minutes, not a
  // whole number, while 7200 is exactly 2 hours.
  const TCase Cases[] = {
      {7200, "2", "hours"},
      {90, "90", "seconds"},
      {172800, "2", "days"},
      {0.5L, "2", "days"},  // no unit holds it: the fields stay
      {std::numeric_limits<long double>::quiet_NaN(), "2", "days"},
      {0, "0", "days"},
  };
  // Starting from flat shows that SetDuration itself switches the dialog to vertical.
  Form.SetOrientation(aoFlat);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    Form.SetDuration(C.Seconds);
    EXPECT_TRUE(Form.RBvertical->isChecked());
    EXPECT_EQ(Str(Form.EdtDuration->currentText()), C.Text);
    EXPECT_EQ(Str(Form.ComboBox1->currentText()), C.Unit);
  }
  Form.EdtDuration->setEditText("250");
  Form.ComboBox1->setCurrentIndex(0);
  // With the first unit selected, 250 gives 0.25 seconds, so that unit is the millisecond.
  EXPECT_DOUBLE_EQ(static_cast<double>(Form.GetDuration()), 0.25);
  Form.EdtDuration->setEditText("x");
  // Text that is no number counts as 1 of the selected unit, here 1 millisecond.
  EXPECT_DOUBLE_EQ(static_cast<double>(Form.GetDuration()), 0.001);
}

TEST_F(TBarsDialog, OrientationShowsItsControls) {
  struct TCase {
    int32_t Orientation;
    bool Duration, Unit, Label5, Pane;
    const char* Items;
  };
  // Flat and vertical share the EdtDuration box, as an offset in one and a duration in the other,
  // so its item list changes with the orientation. Piled hides the box, and the null skips the
  // check of its items.
  const TCase Cases[] = {
      {aoFlat, true, false, true, true, "0 50 100"},
      {aoPiled, false, false, false, true, nullptr},
      {aoVertical, true, true, false, false, "1 10 30 60 300 600 3600"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Orientation);
    Form.SetOrientation(C.Orientation);
    EXPECT_EQ(Form.GetOrientation(), C.Orientation);
    // isHidden reports the control's own flag. isVisible would be false throughout, because the
    // dialog itself is never shown.
    EXPECT_EQ(!Form.EdtDuration->isHidden(), C.Duration);
    EXPECT_EQ(!Form.Label1->isHidden(), C.Duration);
    EXPECT_EQ(!Form.ComboBox1->isHidden(), C.Unit);
    EXPECT_EQ(!Form.Label4->isHidden(), C.Unit);
    EXPECT_EQ(!Form.Label5->isHidden(), C.Label5);
    EXPECT_EQ(!Form.EdtPanePercentage->isHidden(), C.Pane);
    EXPECT_EQ(!Form.BtnFitFont->isHidden(), C.Pane);
    if (C.Items) {
      std::string Items;
      for (int32_t I = 0; I < Form.EdtDuration->count(); ++I)
        Items += (I ? " " : "") + Str(Form.EdtDuration->itemText(I));
      EXPECT_EQ(Items, C.Items);
      EXPECT_EQ(Str(Form.EdtDuration->currentText()), C.Orientation == aoFlat ? "50" : "10");
    }
  }
  // The loop ended in vertical, so the flat result below comes from SetOffset switching the
  // orientation.
  Form.SetOffset(75);
  EXPECT_EQ(Form.GetOrientation(), aoFlat);
  EXPECT_EQ(Form.GetOffset(), 75);
  Form.EdtDuration->setEditText("half");
  // An offset that is no number falls back to 50.
  EXPECT_EQ(Form.GetOffset(), 50);
  Form.EdtPanePercentage->setText("1e2");
  // Exponent notation is not read as 100; the percentage falls back to 50.
  EXPECT_EQ(Form.GetPanePercentage(), 50);
}

TEST_F(TBarsDialog, OkNeedsSignalsCompilingFiltersAndAValidLayout) {
  Form.AddBar(-1, "", true, clBlack, clRed, true, "");
  EXPECT_FALSE(Form.BtnOk->isEnabled());  // no signal
  Picks.push_back("0:(+2)");
  Form.BtnSelectFileSignalClick();
  EXPECT_EQ(Form.Bars(0).Definition, "0:(+2)");
  EXPECT_TRUE(Form.BtnOk->isEnabled());

  // Sends key events, which make a line edit emit textEdited; setText would not.
  QTest::keyClicks(Form.EdtFilter, "apnea(");
  // A filter that does not compile is still stored in the bar; it only blocks OK. The backspace
  // below leaves "apnea", which compiles.
  EXPECT_EQ(Form.Bars(0).Filter, "apnea(");
  EXPECT_FALSE(Form.BtnOk->isEnabled());
  QTest::keyClick(Form.EdtFilter, Qt::Key_Backspace);
  EXPECT_TRUE(Form.BtnOk->isEnabled());

  struct TCase {
    int32_t Orientation;
    const char* Pane;
    const char* Duration;
    bool Ok;
  };
  // The percentage must lie in 0 to 100, both ends allowed. A flat offset must be a whole number
  // up to 100, and a vertical duration must be above 0 but may be a fraction. The last row shows
  // that the percentage text is checked in vertical too, although its field is hidden there.
  const TCase Cases[] = {
      {aoPiled, "101", "", false},    {aoPiled, "-1", "", false},      {aoPiled, "0", "", true},
      {aoFlat, "50", "101", false},   {aoFlat, "50", "2.5", false},    {aoFlat, "50", "100", true},
      {aoVertical, "50", "0", false}, {aoVertical, "50", "0.5", true}, {aoVertical, "abc", "1", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Pane) + " " + C.Duration);
    Form.SetOrientation(C.Orientation);
    Form.EdtPanePercentage->setText(C.Pane);
    if (C.Orientation != aoPiled) Form.EdtDuration->setEditText(C.Duration);
    EXPECT_EQ(Form.BtnOk->isEnabled(), C.Ok);
  }
  // The layout checks do not apply to filters.
  Form.SetFilterMode(true);
  // The dialog is still vertical with "abc" as its percentage, so both fields would now fail the
  // layout checks.
  Form.EdtDuration->setEditText("0");
  EXPECT_TRUE(Form.BtnOk->isEnabled());
}

TEST_F(TBarsDialog, ThreePiledBarsAtFortyPercentAskFirst) {
  // Three bars at 40% make 120%, over the limit that triggers the question.
  for (const char* D : {"0:(+1)", "0:(+2)", "0:(+3)"}) Add(D);
  Form.SetOrientation(aoPiled);
  Form.SetPanePercentage(40);
  // Answers are used in order: No for the first click on OK, Yes for the second.
  Prompter.Answers = {mrNo, mrYes};
  Form.BtnOkClick();
  ASSERT_EQ(Prompter.Prompts.size(), 1u);
  EXPECT_EQ(Prompter.Prompts[0].Caption, "Possible invisible annotations warning");
  EXPECT_EQ(Prompter.Prompts[0].Text,
            "The current annotation bars height (number of bars * % per bar) exceeds 100%.\r\nPlease be aware that "
            "this can cause that annotations are only partially displayed or not displayed at all.\r\n\r\nDo you want "
            "to continue with these values?");
  EXPECT_EQ(Prompter.Prompts[0].Type, TMsgDlgType::mtConfirmation);
  EXPECT_EQ(Prompter.Prompts[0].Buttons, mbYes | mbNo);
  // After No the dialog is not accepted, so the same values can be confirmed again below.
  EXPECT_EQ(Form.result(), QDialog::Rejected);
  Form.BtnOkClick();
  EXPECT_EQ(Form.result(), QDialog::Accepted);

  TFrmModifyAnnotationSignals Fits;
  for (const char* D : {"0:(+1)", "0:(+2)"}) Fits.AddBar(-1, D, true, clBlack, clRed, true, "");
  // Two bars at 50% make exactly 100%, which does not exceed the limit.
  Fits.SetPanePercentage(50);
  Fits.BtnOkClick();
  EXPECT_EQ(Fits.result(), QDialog::Accepted);
  EXPECT_EQ(Prompter.Prompts.size(), 2u);  // the two of the first dialog
}

TEST_F(TBarsDialog, RemovingSelectsANeighbour) {
  struct TCase {
    int32_t Bars, Removed, Selected;
  };
  // Selection moves to the bar before the removed one, to the new first bar if the first was
  // removed, and to -1 when none is left.
  const TCase Cases[] = {{3, 1, 0}, {3, 2, 1}, {3, 0, 0}, {1, 0, -1}};
  for (const TCase& C : Cases) {
    // Packs both numbers into one trace value: 32 means three bars with index 2 removed.
    SCOPED_TRACE(C.Bars * 10 + C.Removed);
    TFrmModifyAnnotationSignals F;
    for (int32_t I = 0; I < C.Bars; ++I)
      F.AddBar(I, "0:(+" + std::to_string(I + 1) + ")", true, clBlack, clRed, true, "");
    F.LBAnnotationsBars->setCurrentRow(C.Removed);
    F.BtnRemoveClick();
    EXPECT_EQ(F.BarCount(), C.Bars - 1);
    EXPECT_EQ(F.SelectedIndex(), C.Selected);
    for (int32_t I = 0; I < F.BarCount(); ++I) {
      // The remaining bars are renumbered, so removing the second of three leaves "Bar 1" and "Bar
      // 2".
      EXPECT_EQ(Str(F.LBAnnotationsBars->item(I)->text()), "Bar " + std::to_string(I + 1));
      // Each SourceId started out equal to the bar's index, which identifies the removed bar even
      // after the renumbering.
      EXPECT_NE(F.Bars(I).SourceId, C.Removed);
    }
    EXPECT_EQ(F.GBProperties->isEnabled(), C.Selected >= 0);
    if (C.Selected < 0) {
      EXPECT_EQ(Str(F.EdtFilter->text()), "");
    }
  }
}

TEST_F(TBarsDialog, OnlyChangesWriteBackNotSelections) {
  Form.AddBar(1, "0:(+1)", true, clBlack, clRed, true, "a");
  Form.AddBar(2, "0:(+2)", true, clWhite, clBlue, false, "b");
  // Showing bar 2 set its colours and flags in the controls; selecting bar 1 changes neither.
  Form.LBAnnotationsBars->setCurrentRow(0);
  // A control's change signal fired while bar 1 is being loaded must not write into bar 2, or this
  // colour would turn red.
  EXPECT_EQ(Form.Bars(1).BarColor, clBlue);
  EXPECT_FALSE(Form.Bars(1).ShowText);
  EXPECT_EQ(Form.ColorGrid->BackgroundColor(), clRed);
  EXPECT_EQ(Str(Form.EdtFilter->text()), "a");
  EXPECT_EQ(Str(Form.PnlExample->text()), "Example");
  EXPECT_EQ(Str(Form.LblColorGridHelp->text()), "Right click to select bar color, left click to select text color.");

  // A right click in the grid picks the bar colour of the selected bar.
  Form.ColorGrid->resize(100, 80);
  // The click position is in pixels, so it hits this cell only at the size set above.
  QTest::mouseClick(Form.ColorGrid, Qt::RightButton, {}, QPoint(50, 70));  // row 3, column 2
  EXPECT_EQ(Form.Bars(0).BarColor, clFuchsia);
  QTest::mouseClick(Form.CBShowAnnotationText, Qt::LeftButton);
  EXPECT_FALSE(Form.Bars(0).ShowText);
  // Without text there is no text colour to choose: the grid disables it, the help drops its
  // second half and the example goes blank.
  EXPECT_FALSE(Form.ColorGrid->ForegroundEnabled());
  EXPECT_EQ(Str(Form.LblColorGridHelp->text()), "Right click to select bar color");
  EXPECT_EQ(Str(Form.PnlExample->text()), "");

  // The filter builder's result goes into the bar.
  Form.OnEditFilter = [](const std::string& Current, std::string& Result) {
    Result = "!(" + Current + ")";
    // True confirms the edit, so Result replaces the filter of the selected bar, "a" becoming
    // "!(a)".
    return true;
  };
  Form.BtnBuildFilterClick();
  EXPECT_EQ(Form.Bars(0).Filter, "!(a)");
  EXPECT_EQ(Form.Bars(1).Filter, "b");
}

TEST_F(TBarsDialog, FilterModeHidesTheLayout) {
  // A known starting height lets the test check that leaving filter mode restores exactly 500.
  Form.resize(600, 500);
  Form.SetFilterMode(true);
  EXPECT_TRUE(Form.PnlTop->isHidden());
  EXPECT_LT(Form.height(), 500);
  EXPECT_EQ(Str(Form.GBAnnotationBars->title()), "Annotations Filter(s)");
  EXPECT_EQ(Str(Form.GBProperties->title()), "Properties of the selected filter");
  EXPECT_TRUE(Form.CBShowAnnotationText->isHidden());
  Form.SetFilterMode(false);
  EXPECT_EQ(Form.height(), 500);
  EXPECT_EQ(Str(Form.GBAnnotationBars->title()), "Annotations Bar(s)");
  EXPECT_EQ(Str(Form.GBProperties->title()), "Properties of the selected bar");
  EXPECT_FALSE(Form.CBShowAnnotationText->isHidden());
}

TEST_F(TBarsDialog, FitFontMeasuresTheAnnotationFont) {
  // Not used by name again; it has to stay alive through the loop for the fixed line height to
  // apply.
  const test::TFixedMetrics Metrics;  // every line 13 pixels high
  struct TCase {
    int32_t RowHeight;
    int32_t Percent;
  };
  // The percentage is the line height over the row height: 13 / 26 gives 50, 13 / 40 is 32.5 and
  // goes up to 33, and 13 / 10 would be 130 but stops at 100. A row height of zero or below gives
  // 20.
  const TCase Cases[] = {{0, 20}, {-5, 20}, {40, 33}, {26, 50}, {10, 100}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.RowHeight);
    Form.SetRowHeight(C.RowHeight);
    Form.BtnFitFontClick();
    EXPECT_EQ(Form.GetPanePercentage(), C.Percent);
  }
}

}  // namespace
}  // namespace quorvel
