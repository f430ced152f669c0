// The signal tree over a real row list: entries by list mode with the hide callback, the
// column texts and widths, the iterators, the quick selections and the hints; and the picker
// of rows of one sample frequency.
#include "viewer/display/dialogs/FrameTreeViewSelectSignals.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/SignalDialogsSupport.h"
#include "foundation/Locale.h"
#include "recording/signals/EDFCombiSignal.h"
#include "viewer/display/dialogs/FrmSelectScreenSignalsSimple.h"
#include "viewer/display/helpers/DefaultCalibrationValues.h"

namespace quorvel {
namespace {

using test::TSignalDialogsScreen;

// The entries in tree order: "label:source", a row entry's children indented, "-d" when
// disabled, "-h" when hidden.
std::vector<std::string> Entries(const TFrameTreeViewSelectSignals& Tree, const TSignalDialogsScreen& S) {
  std::vector<std::string> Result;
  const auto& All = Tree.Model().Entries();
  for (size_t E = 0; E < All.size(); ++E) {
    const auto& Entry = All[E];
    std::string Text =
        (Entry.Parent >= 0 ? "  " : "") + S.LabelOf(Entry.Row->GetIndex()) + ":" + std::to_string(Entry.SourceIndex);
    if (!Entry.Enabled) Text += "-d";
    if (Tree.IsEntryHidden(static_cast<int32_t>(E))) Text += "-h";
    Result.push_back(Text);
  }
  return Result;
}

std::vector<std::string> Items(const QComboBox& Box) {
  std::vector<std::string> Result;
  for (int I = 0; I < Box.count(); ++I) Result.push_back(Box.itemText(I).toStdString());
  return Result;
}

// The selected entries as "label:source", through the iterator.
std::vector<std::string> Selected(TFrameTreeViewSelectSignals& Tree, const TSignalDialogsScreen& S) {
  std::vector<std::string> Result;
  TEDFCalibrationToSignalsLink* Row = nullptr;
  int32_t Source = -1;
  for (Tree.GetFirstSelected(Row, Source); Row != nullptr; Tree.GetNextSelected(Row, Source))
    Result.push_back(S.LabelOf(Row->GetIndex()) + ":" + std::to_string(Source));
  return Result;
}

// Rows in uV, mV and %, a row of samples and annotations, and a row of annotations only.
struct TTreeFixture : ::testing::Test {
  TSignalDialogsScreen S;
  TFrameTreeViewSelectSignals Tree;
  int Changes = 0;
  void SetUp() override {
    S.AddRow("EEG Fpz-Cz", "uV", {test::EegFpz});
    S.AddRow("eeg C3", "mV", {test::EegC3});
    S.AddRow("EOG", "%", {test::Eog});
    S.AddRow("Resp", "uV", {test::Resp, test::Notes});
    S.AddRow("Notes", "", {test::Notes});
    Tree.OnSelectionChange = [this](TFrameTreeViewSelectSignals*) { ++Changes; };
  }
};

TEST_F(TTreeFixture, ListModesHideAndCountTheirEntries) {
  struct TCase {
    uint8_t Mode;
    bool Sources, Annotations, Samples, HideEog;
    std::vector<std::string> Expected;
    int32_t Listed;
  };
  const TCase Cases[] = {
      // Mode 0 with sources: row entries are headings, sources are picked.
      {0,
       true,
       true,
       true,
       false,
       {"EEG Fpz-Cz:-1-d", "  EEG Fpz-Cz:0", "eeg C3:-1-d", "  eeg C3:0", "EOG:-1-d", "  EOG:0", "Resp:-1-d",
        "  Resp:0", "  Resp:1", "Notes:-1-d", "  Notes:0"},
       6},
      {0, false, false, true, true, {"EEG Fpz-Cz:-1", "eeg C3:-1", "EOG:-1-h", "Resp:-1"}, 3},
      {0, true, true, false, true, {"Resp:-1-d", "  Resp:1", "Notes:-1-d", "  Notes:0"}, 2},
      // Mode 1: a row entry stands for its first sampled source; annotation sources are children.
      {1,
       true,
       true,
       true,
       true,
       {"EEG Fpz-Cz:0", "eeg C3:0", "EOG:0", "Resp:0", "  Resp:1", "Notes:-1-d", "  Notes:0"},
       2},
      {1, true, false, true, false, {"EEG Fpz-Cz:0", "eeg C3:0", "EOG:0", "Resp:0"}, 0},
      {2, true, true, true, false, {}, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << int(C.Mode) << " sources " << C.Sources << " annotations "
                                      << C.Annotations << " samples " << C.Samples);
    TFrameTreeViewSelectSignals Frame;
    Frame.OnHideSignal = [&](TFrameTreeViewSelectSignals* Sender, TEDFCalibrationToSignalsLink* Row, int32_t) {
      EXPECT_EQ(Sender, &Frame);
      return C.HideEog && Row->GetIndex() == 2;
    };
    Frame.SetShowSourceSignals(C.Sources);
    Frame.SetIncludeAnnotationSignals(C.Annotations);
    Frame.SetIncludeSampleSignals(C.Samples);
    Frame.SetListMode(C.Mode);
    Frame.SetCalibrationLinks(S.List.get());
    EXPECT_EQ(Entries(Frame, S), C.Expected);
    EXPECT_EQ(Frame.ListedCount(), C.Listed);
    // Every entry is expanded; the hidden ones are invisible in the tree.
    for (int32_t E = 0; E < static_cast<int32_t>(Frame.Model().Entries().size()); ++E) {
      const QModelIndex Index = Frame.Model().IndexOfEntry(E);
      EXPECT_EQ(Frame.VSTAvailableSignals->isRowHidden(Index.row(), Index.parent()), Frame.IsEntryHidden(E));
      if (Frame.Model().rowCount(Index) > 0) {
        EXPECT_TRUE(Frame.VSTAvailableSignals->isExpanded(Index));
      }
    }
  }
}

TEST_F(TTreeFixture, TheDimensionChoicesSelectRowsAndSourcesOfOneBaseDimension) {
  Tree.SetCalibrationLinks(S.List.get());
  EXPECT_EQ(Items(*Tree.CBSelectByPhysiDim), (std::vector<std::string>{"- Select -", "%", "V"}));
  EXPECT_EQ(Tree.CBSelectByPhysiDim->currentIndex(), 0);

  // With sources shown the sampled sources are chosen by their signals' dimension.
  Tree.CBSelectBySignalType->addItems({"- Select -", "EEG"});
  Tree.CBSelectBySignalType->setCurrentIndex(1);
  Tree.CBSelectByPhysiDim->setCurrentIndex(2);
  Tree.CBSelectByPhysiDimChange();
  EXPECT_EQ(Selected(Tree, S), (std::vector<std::string>{"EEG Fpz-Cz:0", "eeg C3:0", "Resp:0"}));
  EXPECT_EQ(Tree.CBSelectBySignalType->currentIndex(), 0);
  EXPECT_EQ(Changes, 1);

  // Rows alone are chosen by their calibration's unit.
  Tree.SetShowSourceSignals(false);
  Tree.CBSelectByPhysiDim->setCurrentIndex(1);
  Tree.SelectByDimension();
  EXPECT_EQ(Selected(Tree, S), (std::vector<std::string>{"EOG:-1"}));

  // Without rows the choices are gone.
  TSignalDialogsScreen Empty;
  Tree.SetCalibrationLinks(Empty.List.get());
  EXPECT_EQ(Tree.CBSelectByPhysiDim->count(), 0);
}

TEST_F(TTreeFixture, TheSignalTypeSelectsByTheStartOfTheLabel) {
  TQVDefaultCalibrationValuesList Defaults;
  Defaults.SetAsText(R"("EEG",-100,100,"uV";"EOG",-200,200,"uV")");
  Tree.SetDefaultCalibrations(&Defaults);
  EXPECT_EQ(Items(*Tree.CBSelectBySignalType), (std::vector<std::string>{"- Select -", "EEG", "EOG"}));
  Tree.SetShowSourceSignals(false);
  Tree.SetCalibrationLinks(S.List.get());
  Tree.CBSelectByPhysiDim->setCurrentIndex(2);

  Tree.CBSelectBySignalType->setCurrentIndex(1);
  Tree.CBSelectBySignalTypeChange();
  EXPECT_EQ(Selected(Tree, S), (std::vector<std::string>{"EEG Fpz-Cz:-1", "eeg C3:-1"}));
  EXPECT_EQ(Tree.CBSelectByPhysiDim->currentIndex(), 0);

  // Source entries go by their signals' derived labels.
  Tree.SetShowSourceSignals(true);
  Tree.SelectBySignalType();
  EXPECT_EQ(Selected(Tree, S), (std::vector<std::string>{"EEG Fpz-Cz:0", "eeg C3:0"}));

  Tree.CBSelectBySignalType->setCurrentIndex(0);
  Tree.SelectBySignalType();
  EXPECT_TRUE(Selected(Tree, S).empty());
  EXPECT_EQ(Changes, 3);
}

TEST_F(TTreeFixture, ColumnsGetTheirHeadersAndWidthsAndTheLastOneFillsTheTree) {
  Tree.resize(900, 300);
  Tree.show();
  const struct {
    int32_t Kind;
    const char* Header;
    int Width;
  } Kinds[] = {{0, "Signal", 150},           {1, "Dimension", 100}, {2, "Min", 50},          {3, "Max", 50},
               {4, "SignalType", 100},       {5, "Filter(s)", 100}, {6, "Composition", 100}, {7, "Pane: Signals", 175},
               {8, "Label/SignalType", 175}, {9, "Fs (Hz)", 100}};
  std::vector<int32_t> All;
  for (const auto& K : Kinds) All.push_back(K.Kind);
  Tree.SetColumns(All);  // 1100 pixels: wider than the tree, so nothing is widened
  QHeaderView& Header = *Tree.VSTAvailableSignals->header();
  ASSERT_EQ(Header.count(), 10);
  for (int I = 0; I < 10; ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(Tree.Model().headerData(I, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), Kinds[I].Header);
    EXPECT_EQ(Header.sectionSize(I), Kinds[I].Width);
  }

  // A kind outside the table keeps its column's header and width; the last column fills the rest.
  Tree.SetColumns({0, 42, 2});
  const int Client = Tree.VSTAvailableSignals->viewport()->width();
  EXPECT_EQ(Tree.Model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Dimension");
  EXPECT_EQ(Header.sectionSize(1), 100);
  EXPECT_EQ(Header.sectionSize(2), Client - 250);
  EXPECT_FALSE(Tree.VSTAvailableSignals->isHeaderHidden());
  Tree.SetColumns({});
  EXPECT_TRUE(Tree.VSTAvailableSignals->isHeaderHidden());
}

TEST_F(TTreeFixture, EntryTextsFollowTheColumnKinds) {
  S.List->GetItem(0)->GetCalibration()->SetRange(100, 0.1);
  S.List->GetSource(0, 0)->GetCombiSignal()->SetFilterText("HP(1/0.5)");
  Tree.SetColumns({ckPaneSignals, ckSignalType, ckMin, ckFilters, ckComposition, ckSampleFrequency, ckDimension});
  Tree.SetCalibrationLinks(S.List.get());
  const auto Text = [&](int32_t Entry, int Column) {
    return Tree.Model()
        .data(Tree.Model().IndexOfEntry(Entry).siblingAtColumn(Column), Qt::DisplayRole)
        .toString()
        .toStdString();
  };
  // Entry 0 is the EEG row, 1 its source; 6 the Resp row, 7 and 8 its sources.
  const struct {
    int32_t Entry;
    std::vector<std::string> Texts;
  } Cases[] = {
      {0, {"EEG Fpz-Cz", "", "0.100000000000000006", "", "", "256", "uV"}},
      {1, {"EEG Fpz-Cz", "Samples", "", "HP(1/0.5)", "0:(+0)", "256", ""}},
      {6, {"Resp", "", "-100", "", "", "0.5", "uV"}},
      {8, {"EDF Annotations", "Annotations", "", "", "0:(+6)", "-", ""}},
      {9, {"Notes", "", "-100", "", "", "-", ""}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Entry);
    for (int Column = 0; Column < 7; ++Column) EXPECT_EQ(Text(C.Entry, Column), C.Texts[static_cast<size_t>(Column)]);
  }
  // Min and Max in the user's notation, the sample frequency always in English.
  const TScopedUserFormatSettings Comma(DutchFormatSettings());
  EXPECT_EQ(Text(0, 2), "0,100000000000000006");
  EXPECT_EQ(Text(6, 5), "0.5");
}

TEST_F(TTreeFixture, IteratorsRestartAfterTheirEndAndSelectionsNotify) {
  Tree.SetShowSourceSignals(false);
  Tree.OnHideSignal = [](TFrameTreeViewSelectSignals*, TEDFCalibrationToSignalsLink* Row, int32_t) {
    return Row->GetIndex() == 1;
  };
  Tree.SetCalibrationLinks(S.List.get());
  TEDFCalibrationToSignalsLink* Row = nullptr;
  int32_t Source = 7;
  std::vector<int32_t> Listed;
  for (Tree.GetFirstListed(Row, Source); Row != nullptr; Tree.GetNextListed(Row, Source))
    Listed.push_back(Row->GetIndex());
  EXPECT_EQ(Listed, (std::vector<int32_t>{0, 2, 3, 4}));
  EXPECT_EQ(Source, -1);
  Tree.GetNextListed(Row, Source);  // after the end: the first again
  EXPECT_EQ(Row, S.List->GetItem(0));

  Tree.SelectRow(S.List->GetItem(2));
  Tree.SelectRow(S.List->GetItem(4));
  EXPECT_EQ(Changes, 2);
  EXPECT_EQ(Tree.GetSelectedCount(), 2);
  Tree.GetFirstSelected(Row, Source);
  Tree.GetNextSelected(Row, Source);
  Tree.GetNextSelected(Row, Source);
  EXPECT_EQ(Row, nullptr);
  Tree.GetNextSelected(Row, Source);
  EXPECT_EQ(Row, S.List->GetItem(2));

  // Only the first is kept in single selection; a row that is not listed selects nothing.
  Tree.SetMultiSelect(false);
  Tree.ClearSelection();
  EXPECT_EQ(Changes, 3);
  S.AddRow("Late", "uV", {});
  Tree.SelectRow(S.List->GetItem(5));
  EXPECT_EQ(Changes, 3);
  Tree.SelectFirst();
  Tree.SelectFirst();
  EXPECT_EQ(Selected(Tree, S), (std::vector<std::string>{"EEG Fpz-Cz:-1"}));
  EXPECT_EQ(Changes, 5);

  // An empty tree still reports its (empty) selection.
  Tree.SetCalibrationLinks(nullptr);
  Tree.SelectFirst();
  EXPECT_EQ(Changes, 6);
  Tree.GetFirstSelected(Row, Source);
  EXPECT_EQ(Row, nullptr);
}

TEST_F(TTreeFixture, HintsShowLabelRangeAndFilter) {
  S.List->GetItem(3)->GetCalibration()->SetRange(250.5, -0.25);
  S.List->GetSource(3, 0)->GetCombiSignal()->SetFilterText("LP(1/0.2)");
  Tree.SetCalibrationLinks(S.List.get());
  const struct {
    uint8_t Flags;
    const char* Hint;
  } Cases[] = {
      {hcLabel, "Resp"},
      {hcRange, "-0.25 - 250.5 uV"},
      {hcFilter, "LP(1/0.2)"},
      {hcLabel | hcRange | hcFilter, "Resp\r-0.25 - 250.5 uV\rLP(1/0.2)"},
      {0, ""},
  };
  const TScopedUserFormatSettings Comma(DutchFormatSettings());
  for (const auto& C : Cases) {
    SCOPED_TRACE(int(C.Flags));
    Tree.SetHintContents(C.Flags);
    // Entry 8 is an annotation source of the Resp row: the hint is the row's.
    EXPECT_EQ(Tree.EntryHint(8), C.Hint);
  }
  Tree.SetHintContents(hcLabel | hcRange);
  EXPECT_EQ(Tree.Model().data(Tree.Model().IndexOfEntry(6), Qt::ToolTipRole).toString(), "Resp\n-0.25 - 250.5 uV");
  // A row without sampled sources has no filter line.
  EXPECT_EQ(SignalTreeHintText(*S.List->GetItem(4), hcFilter), "");
}

// ---- The picker of one sample frequency ----

TEST(SampleFrequencyRule, EqualWithinARelativeTolerance) {
  const struct {
    long double A, B;
    bool Same;
  } Cases[] = {
      {256, 256, true},
      {256, 256 + 256 * 0.5e-16L, true},
      {256, 256 + 256 * 2e-16L, false},
      {0, 0.5e-16L, true},
      {0, 2e-16L, false},
      {200, 256, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(static_cast<double>(C.B));
    EXPECT_EQ(SameSampleFrequency(C.A, C.B), C.Same);
  }
}

TEST(FrmSelectScreenSignalsSimpleTest, ListsTheRowsOfOneSampleFrequency) {
  TSignalDialogsScreen S;
  S.AddRow("EEG Fpz-Cz", "uV", {test::EegFpz});
  S.AddRow("EOG", "%", {test::Eog});
  S.AddRow("Mixed", "uV", {test::Eog, test::EegC3});
  S.AddRow("Notes", "", {test::Notes});
  TFrmSelectScreenSignalsSimple Form;
  EXPECT_EQ(Form.windowTitle(), "Select signal(s)");
  Form.SetSampleFrequency(256);
  EXPECT_EQ(Form.windowTitle(), "Select signal(s) (256Hz)");
  Form.SetCalibrationLinks(S.List.get());
  EXPECT_EQ(Entries(*Form.Frame, S), (std::vector<std::string>{"EEG Fpz-Cz:-1", "EOG:-1-h", "Mixed:-1", "Notes:-1-h"}));
  EXPECT_FALSE(Form.BtnOk->isEnabled());
  Form.Frame->SelectRow(S.List->GetItem(2));
  EXPECT_TRUE(Form.BtnOk->isEnabled());
  TEDFCalibrationToSignalsLink* Row = nullptr;
  int32_t Source = 0;
  Form.GetFirstSelected(Row, Source);
  EXPECT_EQ(Row, S.List->GetItem(2));
  EXPECT_FALSE(Form.HideSignal(S.List->GetItem(2), 1));
  EXPECT_TRUE(Form.HideSignal(S.List->GetItem(2), 0));
  Form.Frame->ClearSelection();
  EXPECT_FALSE(Form.BtnOk->isEnabled());

  // Without a sample frequency nothing is listed.
  Form.SetSampleFrequency(0);
  Form.SetCalibrationLinks(S.List.get());
  EXPECT_EQ(Form.Frame->ListedCount(), 0);

  // The buttons stand 10 pixels either side of the bottom panel's middle.
  Form.resize(400, 300);
  Form.show();
  const int Middle = Form.PnlBottom->width() / 2;
  EXPECT_EQ(Form.BtnOk->geometry().right() + 1, Middle - 10);
  EXPECT_EQ(Form.BtnCancel->x(), Middle + 10);
}

}  // namespace
}  // namespace quorvel
