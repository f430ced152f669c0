// The filter dialog of a window over real rows: loading a row's chain, Apply, Apply to rows of
// the same sample frequency, copy and paste, FiltersApplied and the update bracket; and the
// calibration dialog of several rows on its tree.
#include "viewer/display/dialogs/FrmSetSignalFilters.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "dialogs/SignalDialogsSupport.h"
#include "foundation/Prompter.h"
#include "recording/signals/EDFCombiSignal.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/dialogs/FrameSampledSignalFilter.h"
#include "viewer/display/dialogs/FrameTreeViewSelectSignals.h"
#include "viewer/display/dialogs/FrmSelectScreenSignalsSimple.h"
#include "viewer/display/dialogs/FrmSetCalibrations.h"

namespace quorvel {
namespace {

using test::TSignalDialogsScreen;

// Reads the chain back from the source's combination signal, not from the editor, so the checks
// see what was really written to the rows.
std::string FilterOf(const TSignalDialogsScreen& S, int32_t Row, int32_t Source) {
  return S.List->GetSource(Row, Source)->GetCombiSignal()->FilterText();
}

// Rows: 0 EEG (HP 0.5), 1 C3 (HP 0.5) and EEG (HP 0.3), 2 EOG at 200 Hz, 3 EEG with notes.
struct TFiltersFixture : ::testing::Test {
  // Declared before the form, so it is destroyed after it: the form holds a pointer to this
  // screen's row list.
  TSignalDialogsScreen S;
  TFrmSetSignalFilters Form;
  void SetUp() override {
    S.AddRow("EEG Fpz-Cz", "uV", {test::EegFpz});
    S.AddRow("Two", "uV", {test::EegC3, test::EegFpz});
    S.AddRow("EOG", "%", {test::Eog});
    S.AddRow("EEG notes", "uV", {test::Notes, test::EegFpz});
    S.AddRow("Notes", "", {test::Notes});
    // Set straight on the combination signals, before the form gets the list: the form then finds
    // the chains in place, and neither a bracket nor a reload mark is left to disturb the log
    // checks.
    for (auto [Row, Source, Text] : {std::tuple{0, 0, "HP(1/0.5)"},
                                     {1, 0, "HP(1/0.5)"},
                                     {1, 1, "HP(1/0.3)"},
                                     {2, 0, "LP(1/30)"},
                                     {3, 1, "HP(1/0.5)"}})
      S.List->GetSource(Row, Source)->GetCombiSignal()->SetFilterText(Text);
    Form.SetCalibrationLinks(S.List.get());
  }
  // SelectRow adds to the selection, so without the clearing first the earlier rows would stay
  // selected too.
  void Select(int32_t Row) {
    Form.Tree->ClearSelection();
    Form.Tree->SelectRow(S.List->GetItem(Row));
  }
};

TEST_F(TFiltersFixture, TheTreeListsSampledRowsAndLoadsTheFirstChain) {
  EXPECT_EQ(Form.GetCalibrationLinks(), S.List.get());
  EXPECT_EQ(Form.Tree->ListedCount(), 4);  // the notes row is not offered
  EXPECT_EQ(Form.Editor->GetFilterText(), "HP(1/0.5)");
  // 512 samples in a record of 2 s give 256 Hz.
  EXPECT_EQ(Form.Editor->SampleFrequency(), 256);
  EXPECT_FALSE(Form.Editor->Changed());
  EXPECT_TRUE(Form.Tree->isEnabled());
  EXPECT_EQ(Form.Tree->EntryHint(0), "HP(1/0.5)");

  // A row whose sources differ leaves the editor as it was.
  Select(2);
  EXPECT_EQ(Form.Editor->GetFilterText(), "LP(1/30)");
  EXPECT_EQ(Form.Editor->SampleFrequency(), 200);
  // Row 2 was loaded first on purpose: its LP(1/30) is in neither source of row 1, so finding it
  // afterwards proves that nothing was loaded. The message label tells the user why.
  Select(1);
  EXPECT_EQ(Form.Editor->GetFilterText(), "LP(1/30)");
  EXPECT_FALSE(Form.LblMessage->text().isEmpty());
  // The notes source comes first in this row and has no chain; it does not count as a difference,
  // and the chain comes from source 1.
  Select(3);
  EXPECT_EQ(Form.Editor->GetFilterText(), "HP(1/0.5)");
}

TEST_F(TFiltersFixture, ApplyWritesEverySampledSourceOfTheRowInOneBracket) {
  Select(1);
  EXPECT_FALSE(Form.FiltersApplied());
  Form.Editor->SetFilterText("NOTCH(1/50/1)");
  Form.Editor->AddFilter("LP");
  // The tree is locked while the editor holds unapplied changes, so the selection cannot move to
  // another row under them.
  EXPECT_FALSE(Form.Tree->isEnabled());
  // The new filter is not checked yet: nothing may apply it.
  EXPECT_FALSE(Form.Editor->BtnApply->isEnabled());
  EXPECT_FALSE(Form.BtnPaste->isEnabled());
  // Index 1 is the second setting of the added filter: LP(1/...) becomes LP(1/35), while its first
  // setting keeps the 1 it was created with.
  Form.Editor->EdtSetting[1]->setText("35");
  Form.Editor->BtnSetClick();
  EXPECT_FALSE(Form.Tree->isEnabled());  // changed, not yet applied
  ASSERT_TRUE(Form.Editor->BtnApply->isEnabled());
  EXPECT_TRUE(Form.BtnPaste->isEnabled());
  Form.Editor->BtnApplyClick();
  EXPECT_EQ(FilterOf(S, 1, 0), "NOTCH(1/50/1) LP(1/35)");
  EXPECT_EQ(FilterOf(S, 1, 1), "NOTCH(1/50/1) LP(1/35)");
  EXPECT_EQ(FilterOf(S, 0, 0), "HP(1/0.5)");
  // A single begin and end pair for both sources, each marked for reload by the time the bracket
  // closes.
  EXPECT_EQ(S.Log, (std::vector<std::string>{"begin", "end Two/0 Two/1"}));
  EXPECT_TRUE(Form.FiltersApplied());
  EXPECT_TRUE(Form.Tree->isEnabled());
  EXPECT_FALSE(Form.Editor->Changed());

  // Cancel changes goes back to the row's chain.
  Form.Editor->BtnRemoveAllClick();
  Form.Editor->BtnCancelChangesClick();
  // The chain to return to is the one just applied, not the differing chains the fixture gave this
  // row.
  EXPECT_EQ(Form.Editor->GetFilterText(), "NOTCH(1/50/1) LP(1/35)");
  EXPECT_TRUE(Form.Tree->isEnabled());

  // Closing gives the cancel result; FiltersApplied tells what happened.
  Form.BtnCloseClick();
  EXPECT_EQ(Form.result(), QDialog::Rejected);
}

TEST_F(TFiltersFixture, ApplyToOffersTheRowsOfTheSameSampleFrequency) {
  Form.Editor->SetFilterText("HP(1/1)");
  std::vector<std::string> Offered;
  int Result = QDialog::Accepted;
  // Stands in for showing the picker: it runs inside BtnApplyToClick, makes the choice and returns
  // the result. Result is captured by reference, so the same hook serves the cancelled and the
  // accepted run.
  Form.ShowModal = [&](QDialog& Dialog) {
    auto& Picker = dynamic_cast<TFrmSelectScreenSignalsSimple&>(Dialog);
    EXPECT_EQ(Picker.windowTitle(), "Select signal(s) (256Hz)");
    TEDFCalibrationToSignalsLink* Row = nullptr;
    int32_t Source = -1;
    // The iterator signals its end with a null row. EOG is not met, as its 200 Hz differ from the
    // 256 Hz of the chain's row.
    for (Picker.Frame->GetFirstListed(Row, Source); Row != nullptr; Picker.Frame->GetNextListed(Row, Source))
      Offered.push_back(S.LabelOf(Row->GetIndex()));
    Picker.Frame->SelectRow(S.List->GetItem(1));
    Picker.Frame->SelectRow(S.List->GetItem(3));
    return Result;
  };
  // Rows 1 and 3 are selected in the picker even now, yet a cancelled picker must not open a
  // bracket, let alone write.
  Result = QDialog::Rejected;
  Form.Editor->BtnApplyToClick();
  EXPECT_TRUE(S.Log.empty());
  EXPECT_FALSE(Form.FiltersApplied());

  Result = QDialog::Accepted;
  Form.Editor->BtnApplyToClick();
  // Three rows from each of the two runs, as the hook keeps appending to the same list.
  EXPECT_EQ(Offered, (std::vector<std::string>{"EEG Fpz-Cz", "Two", "EEG notes", "EEG Fpz-Cz", "Two", "EEG notes"}));
  // Source 0 of "EEG notes" holds annotations and is passed over, so only its source 1 is marked.
  EXPECT_EQ(S.Log, (std::vector<std::string>{"begin", "end Two/0 Two/1 EEG notes/1"}));
  EXPECT_EQ(FilterOf(S, 1, 1), "HP(1/1)");
  EXPECT_EQ(FilterOf(S, 3, 1), "HP(1/1)");
  EXPECT_EQ(FilterOf(S, 0, 0), "HP(1/0.5)");  // the row the chain came from is not chosen
  EXPECT_TRUE(Form.FiltersApplied());
}

TEST_F(TFiltersFixture, CopyAndPasteCarryAChainBetweenRows) {
  Select(2);
  Form.BtnCopyClick();
  EXPECT_EQ(Form.Editor->GetFilterText(), "LP(1/30)");
  Select(1);  // different chains: the editor keeps the copied one
  // Paste writes to the selected row at once, without Apply, and replaces both of its differing
  // chains. The copied chain comes from a 200 Hz row and the target runs at 256 Hz, which does not
  // stop it.
  Form.BtnPasteClick();
  EXPECT_EQ(FilterOf(S, 1, 0), "LP(1/30)");
  EXPECT_EQ(FilterOf(S, 1, 1), "LP(1/30)");
  EXPECT_EQ(S.Log, (std::vector<std::string>{"begin", "end Two/0 Two/1"}));
  EXPECT_TRUE(Form.FiltersApplied());
  Form.Tree->ClearSelection();
  // With no row selected there is no bracket at all: the log keeps its two entries from the first
  // paste.
  Form.BtnPasteClick();
  EXPECT_EQ(S.Log.size(), 2u);
}

TEST(SetSignalFiltersEntries, TheChainOfARowOrASource) {
  TSignalDialogsScreen S;
  S.AddRow("Two", "uV", {test::EegC3, test::Notes, test::Resp});
  S.AddRow("Notes", "", {test::Notes});
  TEDFCalibrationToSignalsLink* Two = S.List->GetItem(0);
  const struct {
    TEDFCalibrationToSignalsLink* Row;
    int32_t Source;
    // The chain given to source 2 before the call. Source 0 has none, so "" makes the row agree
    // and "HP(1/0.1)" makes it differ.
    const char* Resp;
    bool Success;
    const char* Text;
    // For a whole row this is the lowest of its sampled sources, 0.5 out of 256 and 0.5, even when
    // the chains differ. An annotation source, an index past the end or a null row gives 0; a row
    // of annotations alone succeeds with 1.7e308.
    double Fs;
  } Cases[] = {
      {Two, -1, "", true, "", 0.5},         {Two, -1, "HP(1/0.1)", false, "", 0.5},
      {Two, 0, "HP(1/0.1)", true, "", 256}, {Two, 2, "HP(1/0.1)", true, "HP(1/0.1)", 0.5},
      {Two, 1, "", false, "", 0},           {Two, 3, "", false, "", 0},
      {nullptr, -1, "", false, "", 0},      {S.List->GetItem(1), -1, "", true, "", 1.7e308},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Source << " " << C.Resp);
    S.List->GetSource(0, 2)->GetCombiSignal()->SetFilterText(C.Resp);
    // Start values that no case expects, so an output left unwritten shows up.
    std::string Text = "x";
    double Fs = -1;
    EXPECT_EQ(TFrmSetSignalFilters::GetEntryFilters(C.Row, C.Source, Text, Fs), C.Success);
    // The text is compared on success only; the frequency is checked in both outcomes.
    if (C.Success) {
      EXPECT_EQ(Text, C.Text);
    }
    EXPECT_EQ(Fs, C.Fs);
  }
}

TEST(SetCalibrationsTree, PasteGivesTheSelectedRowsTheCalibrationInTheContainersBracket) {
  TSignalDialogsScreen S;
  S.AddRow("EEG Fpz-Cz", "uV", {test::EegFpz}, -50, 50);
  S.AddRow("eeg C3", "uV", {test::EegC3}, -100, 100);
  S.AddRow("Notes", "", {test::Notes});
  TFrmSetCalibrations Form;
  Form.SetCalibrationLinks(S.List.get());
  EXPECT_EQ(Form.Tree->ListedCount(), 2);
  EXPECT_FALSE(Form.BtnCopy->isEnabled());
  Form.Tree->SelectRow(S.List->GetItem(0));
  EXPECT_TRUE(Form.BtnCopy->isEnabled());
  Form.BtnCopyClick();
  // Added to the selection, so both rows are now selected and the paste goes to both.
  Form.Tree->SelectRow(S.List->GetItem(1));
  EXPECT_FALSE(Form.BtnCopy->isEnabled());  // two rows with different ranges
  Form.BtnPasteClick();
  EXPECT_TRUE(Form.Changed());
  // Was 100 before the paste; 50 is the maximum of the copied row.
  EXPECT_DOUBLE_EQ(S.List->GetItem(1)->GetCalibration()->Maximum(), 50);
  // No source follows "end": a new calibration marks nothing for reload, unlike a new filter
  // chain.
  EXPECT_EQ(S.Log, (std::vector<std::string>{"begin", "end"}));
}

}  // namespace
}  // namespace quorvel
