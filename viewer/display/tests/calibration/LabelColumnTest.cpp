// The label column and its rows with fixed text metrics (7 pixels a byte, 13 a line): the
// row layout and value texts, range panning and zooming, row heights, the areas, the drags
// through the mouse handlers, the mouse settings and the active row after a deletion.
#include "viewer/display/calibration/QVCustomSignalCalibrationPanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "DisplayTestSupport.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

using TColumn = THostedPanel<TQVCustomSignalCalibrationPanel>;

// A column 120 pixels wide whose rows share 100 pixels (122 less the time bar's 22).
struct TColumnFixture : ::testing::Test {
  TFixedMetrics Metrics;
  TColumn P{120, 122};
  std::vector<std::string> Log;

  void SetUp() override {
    PanelMouseSettings() = {};
    P->SetDefaultPrecision(4);
    P->OnRowHeightsChanged = [this](TQVCustomPanel*) { Log.push_back("heights"); };
    P->OnRowsMoved = [this](TQVCustomPanel*) { Log.push_back("moved"); };
  }
  void TearDown() override { PanelMouseSettings() = {}; }

  // Rows of the given heights, physical in uV with the range -100..100, labelled "R<i>".
  void AddRows(const std::vector<int32_t>& Heights) {
    for (size_t I = 0; I < Heights.size(); ++I) {
      TQVCustomCalibration& Row = *P->GetCalibration(P->AddCalibration());
      Row.SetIsPhysical(true);
      Row.SetUnit("uV");
      Row.SetRange(100, -100);
      Row.SetLabel("R" + std::to_string(I));
      Row.SetHeight(Heights[I]);
    }
    P->Repaint();
  }
  TQVCustomCalibration& Row(int32_t I) { return *P->GetCalibration(I); }
  std::vector<int32_t> Heights() {
    std::vector<int32_t> H;
    for (int32_t I = 0; I < P->GetCalibrationCount(); ++I) H.push_back(Row(I).Height());
    return H;
  }
  // A left-button drag through the handlers: over the point, press, move, release.
  void Drag(int32_t X, int32_t Y, int32_t ToX, int32_t ToY) {
    P->MouseMove(0, X, Y);
    P->MouseDown(TMouseButton::mbLeft, ssLeft, X, Y);
    P->MouseMove(ssLeft, ToX, ToY);
    P->MouseUp(TMouseButton::mbLeft, 0, ToX, ToY);
  }
};

TEST(CalibrationTest, ValueTextsRoundOutwardsToThePrecision) {
  struct TCase {
    bool Physical;
    int32_t Precision;
    double Maximum, Minimum;
    const char *Top, *Bottom;
  };
  const TCase Cases[] = {
      {true, 2, 12.3456, 12.3456, "13 uV", "12 uV"},
      // Beyond 10^Precision the magnitude goes up to a whole number, for both ends.
      {true, 2, 123.456, -123.456, "124 uV", "-124 uV"},
      {true, 2, -12.3456, -12.3456, "-12 uV", "-13 uV"},
      {true, 0, 12.3456, -0.5, "12.3456 uV", "-0.5 uV"},
      {true, 0, 1e20, 1e-5, "1E020 uV", "1E-005 uV"},
      // Exact decimals stay: their binary value lies just beside them.
      {true, 4, 0.2, -0.2, "0.2 uV", "-0.2 uV"},
      {true, 4, 1.1, -0.1, "1.1 uV", "-0.1 uV"},
      {true, 4, 0.0002, -0.0002, "0.0002 uV", "-0.0002 uV"},
      {false, 0, 12.5, -12.5, "digital 13", "digital -13"},
      {false, 4, 2047.5, -2048, "digital 2048", "digital -2048"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Top);
    TQVCustomCalibration Row(nullptr);
    Row.SetIsPhysical(C.Physical);
    Row.SetUnit("uV");
    Row.SetPrecision(C.Precision);
    Row.SetMaximum(C.Maximum);
    Row.SetMinimum(C.Minimum);
    std::string Top, Bottom;
    Row.GetTopText(Top);
    Row.GetBottomText(Bottom);
    EXPECT_EQ(Top, C.Top);
    EXPECT_EQ(Bottom, C.Bottom);
    Row.SetShowRange(false);
    Row.GetTopText(Top);
    Row.GetBottomText(Bottom);
    EXPECT_EQ(Top + Bottom, "");
  }
  // The setters keep Precision decimals; SetRange keeps what it is given.
  TQVCustomCalibration Row(nullptr);
  Row.SetPrecision(2);
  Row.SetMaximum(12.3456);
  Row.SetMinimum(-0.125);
  EXPECT_DOUBLE_EQ(Row.Maximum(), 12.35);
  EXPECT_DOUBLE_EQ(Row.Minimum(), -0.13);
  Row.SetRange(12.3456, -0.125);
  EXPECT_DOUBLE_EQ(Row.Maximum(), 12.3456);
}

TEST(CalibrationTest, ChangesFireOnceAndUpdateBracketsHoldThemBack) {
  TQVCustomCalibration Row(nullptr);
  std::vector<std::string> Log;
  Row.OnChange = [&](TQVCustomCalibration*) { Log.push_back("change"); };
  Row.OnHeightChange = [&](TQVCustomCalibration*) { Log.push_back("height"); };
  Row.SetHeight(30);
  // Modified stays set until the row is drawn, so a second change says nothing more.
  Row.SetMaximum(5);
  EXPECT_EQ(Log, (std::vector<std::string>{"change", "height"}));
  Log.clear();
  Row.SetModified(false);
  Row.BeginUpdate();
  Row.SetHeight(40);
  Row.SetMinimum(-5);
  EXPECT_TRUE(Log.empty());
  Row.EndUpdate();
  EXPECT_EQ(Log, (std::vector<std::string>{"change", "height"}));
  EXPECT_FALSE(Row.HeightChanged());
}

TEST_F(TColumnFixture, RowLayoutShowsValueTextsOnlyWhereThreeLinesFit) {
  struct TCase {
    int32_t Height;
    bool Label, Values;
  };
  // 13-pixel text: the label needs 13 < Height - 1, the values 3 * 13 < Height - 1.
  const TCase Cases[] = {{14, false, false}, {15, true, false}, {40, true, false}, {41, true, true}};
  AddRows({40});
  TQVCustomCalibration& R = Row(0);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Height);
    R.SetHeight(C.Height);
    P->Repaint();
    EXPECT_EQ(R.RowRect(), (TRect{0, 1, 119, 1 + C.Height}));
    EXPECT_EQ(!IsEmptyRowRect(R.LabelRect()), C.Label);
    EXPECT_EQ(!IsEmptyRowRect(R.TopValueRect()), C.Values);
    EXPECT_EQ(!IsEmptyRowRect(R.BottomValueRect()), C.Values);
  }
  // Height 41: "R0" (14 pixels) right-aligned 2 pixels left of the right edge and centred;
  // "100 uV" at the top, "-100 uV" with its bottom 2 pixels above the row's bottom.
  EXPECT_EQ(R.LabelRect(), (TRect{103, 14, 117, 27}));
  EXPECT_EQ(R.TopValueRect(), (TRect{75, 1, 117, 14}));
  EXPECT_EQ(R.BottomValueRect(), (TRect{68, 27, 117, 40}));
  EXPECT_EQ(P->EmptyAreaRect(), (TRect{0, 43, 119, 121}));
  // A right margin moves all three left; a hidden label leaves its box empty.
  R.SetRightMargin(10);
  R.SetLabelVisible(false);
  P->Repaint();
  EXPECT_TRUE(IsEmptyRowRect(R.LabelRect()));
  EXPECT_EQ(R.TopValueRect().Right, 107);
}

TEST_F(TColumnFixture, RowsAreDrawnWithTheirLinesHighlightsAndScaleBar) {
  AddRows({33, 34, 33});
  Row(0).SetLogScale(true);
  Row(1).SetHighlightLabel(true);
  P->Repaint();
  EXPECT_EQ(P.At(60, 0), 0x000000u);   // the black line along the top
  EXPECT_EQ(P.At(60, 33), 0xA0A0A0u);  // row 0's separator, one above its bottom
  EXPECT_EQ(P.At(P->GetCalibration(1)->LabelRect().Left, P->GetCalibration(1)->LabelRect().Top), 0xEFF08Au);
  // The halving bar of row 0 (rows 1..33): the top half grey, then silver, grey, silver.
  const std::vector<std::pair<int32_t, uint32_t>> Bar = {
      {5, 0x808080}, {20, 0xC0C0C0}, {27, 0x808080}, {30, 0xC0C0C0}, {32, 0xFFFFFF}};
  for (const auto& [Y, Colour] : Bar) {
    SCOPED_TRACE(Y);
    EXPECT_EQ(P.At(2, Y), Colour);
    EXPECT_EQ(P.At(5, Y), 0xFFFFFFu);
  }
  // The active row's label is drawn in the active colour, the others in black.
  const auto Inks = [&](int32_t I) {
    std::set<uint32_t> Colours;
    const TRect& R = P->GetCalibration(I)->LabelRect();
    for (int32_t Y = R.Top; Y <= R.Bottom; ++Y)
      for (int32_t X = R.Left; X <= R.Right + 2; ++X) Colours.insert(P.At(X, Y));
    return Colours;
  };
  EXPECT_TRUE(Inks(0).count(Rgb(0x00A0A003)));
  EXPECT_FALSE(Inks(2).count(Rgb(0x00A0A003)));
  EXPECT_TRUE(Inks(2).count(0x000000u));
  EXPECT_FALSE(Row(0).Modified());
}

TEST_F(TColumnFixture, ZoomAndShiftWorkOnTheRange) {
  struct TCase {
    bool Zoom;
    int32_t Height, DY;
    bool ShowRange;
    double Maximum, Minimum;
  };
  const TCase Cases[] = {
      // Zoom: the row as if 2 * DY taller, about the middle, 4 significant digits.
      {true, 100, 10, true, 83.33, -83.33},
      {true, 100, -25, true, 200, -200},
      {true, 100, -50, true, 100, -100},  // no height left: unchanged
      // Shift: DY pixels of the range; nothing without a height or ShowRange.
      {false, 100, 10, true, 80, -120},
      {false, 100, -50, true, 200, 0},
      {false, 0, 10, true, 100, -100},
      {false, 100, 10, false, 100, -100},
  };
  AddRows({100});
  TQVCustomCalibration& R = Row(0);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Zoom << " " << C.Height << " " << C.DY);
    R.SetRange(100, -100);
    R.SetHeight(C.Height);
    R.SetShowRange(C.ShowRange);
    if (C.Zoom) {
      P->ZoomRange(&R, C.DY);
    } else {
      P->ShiftRange(&R, C.DY);
    }
    EXPECT_DOUBLE_EQ(R.Maximum(), C.Maximum);
    EXPECT_DOUBLE_EQ(R.Minimum(), C.Minimum);
  }
}

TEST_F(TColumnFixture, RowHeightsAreSharedOutAndKeepTheirTotal) {
  AddRows({10, 30, 60});
  P->DistributeRowHeights(true);
  EXPECT_EQ(Heights(), (std::vector<int32_t>{33, 34, 33}));
  for (int32_t I = 0; I < 3; ++I) Row(I).SetHeight(std::vector<int32_t>{20, 20, 10}[I]);
  P->DistributeRowHeights(false);
  EXPECT_EQ(Heights(), (std::vector<int32_t>{40, 40, 20}));
  // A row without a height counts as an equal share: weights 0.4, 0.4 and 1/3.
  Row(2).SetHeight(TQVCustomCalibration::UnsetHeight);
  P->DistributeRowHeights(false);
  EXPECT_EQ(Heights(), (std::vector<int32_t>{35, 36, 29}));

  for (int32_t I = 0; I < 3; ++I) Row(I).SetHeight(std::vector<int32_t>{10, 30, 60}[I]);
  P->SetRowHeights({40});
  EXPECT_EQ(Heights(), (std::vector<int32_t>{40, 20, 40}));
  P->SetRowHeights({10, -1, 10});
  EXPECT_EQ(Heights(), (std::vector<int32_t>{10, 80, 10}));
  // The rows to scale have no height yet: they share the rest equally.
  Row(1).SetHeight(TQVCustomCalibration::UnsetHeight);
  Row(2).SetHeight(0);
  P->SetRowHeights({50});
  EXPECT_EQ(Heights(), (std::vector<int32_t>{50, 25, 25}));
  EXPECT_EQ(Log, std::vector<std::string>(6, "heights"));
}

// A label needs its line of 13 pixels and one above and below it: 15 pixels. Rows that show
// theirs keep that room when the column is shared out again, while it holds every such room.
TEST_F(TColumnFixture, RowsThatShowTheirLabelsKeepRoomForThem) {
  struct TCase {
    const char* Name;
    std::vector<int32_t> Before;
    std::vector<std::string> Labels;  // "R<i>" where not given
    std::vector<int32_t> Given;       // empty: shared in proportion
    std::vector<int32_t> After;
  };
  const std::vector<TCase> Cases = {
      {"in proportion the two small rows would lose their labels", {16, 16, 168}, {}, {}, {15, 15, 70}},
      {"a row too low for its label has none to keep", {10, 16, 174}, {}, {}, {5, 15, 80}},
      {"a row without a label has none to keep", {16, 16, 168}, {"", "R1", "R2"}, {}, {7, 15, 78}},
      {"rooms beyond the column: in proportion",
       {16, 16, 16, 16, 16, 16, 16, 16},
       {},
       {},
       {13, 12, 13, 12, 13, 12, 13, 12}},
      {"a given height gives way to the labels of the rows sharing the rest",
       {15, 15, 70},
       {},
       {-1, -1, 90},
       {15, 15, 70}},
      {"the rows sharing the rest round as they add up: the last row keeps the height given to it",
       {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 15},
       {},
       {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 15},
       {9, 8, 9, 8, 9, 8, 9, 8, 9, 8, 15}},
      {"given heights give way in proportion to what they have above their rooms",
       {15, 15, 15, 55},
       {},
       {-1, -1, 16, 69},
       {15, 15, 16, 54}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    P->ClearCalibrations();
    AddRows(C.Before);
    for (size_t I = 0; I < C.Labels.size(); ++I) Row(static_cast<int32_t>(I)).SetLabel(C.Labels[I]);
    if (C.Given.empty()) {
      P->DistributeRowHeights(false);
    } else {
      P->SetRowHeights(C.Given);
    }
    EXPECT_EQ(Heights(), C.After);
  }
}

TEST_F(TColumnFixture, AreasHintsAndCursorsOfTheRows) {
  AddRows({33, 34, 33});
  // Row 0 spans rows 1..34, row 1 34..68, row 2 68..101; "R0" at 103..117 x 10..23.
  struct TCase {
    int32_t X, Y;
    TPanelArea Area;
    int32_t Hover;
  };
  const TCase Cases[] = {{110, 15, acRowLabel, 0},  {10, 15, acRowBody, 0},   {10, 30, acRowBody, 0},
                         {10, 31, acRowBorder, 0},  {10, 37, acRowBorder, 0}, {10, 38, acRowBody, 1},
                         {10, 71, acRowBorder, 1},  {10, 98, acRowBody, 2},   {10, 101, acRowBody, 2},
                         {10, 110, acBelowRows, -1}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.X << "," << C.Y);
    EXPECT_EQ(P->GetAreaAt(C.X, C.Y), C.Area);
    EXPECT_EQ(P->HoverRowIndex(), C.Hover);
  }
  P->GetAreaAt(110, 15);
  EXPECT_EQ(P->GetAreaHint(acRowLabel), "R0");
  EXPECT_EQ(P->GetAreaHint(acBelowRows), "Right click for timewindow operations");
  // The edge bands win over the rows.
  P->SetEdgeFlags(peBottom);
  EXPECT_EQ(P->GetAreaAt(10, 120), acBottomEdge);
  // Value texts drag only when the range is not empty.
  Row(0).SetHeight(60);
  Row(0).SetRange(5, 5);
  P->Repaint();
  EXPECT_EQ(P->GetAreaAt(110, 3), acRowTopValue);
  EXPECT_FALSE(P->IsAreaDraggable(acRowTopValue));
  EXPECT_TRUE(P->IsAreaDraggable(acRowBody));
  EXPECT_FALSE(P->IsAreaDraggable(acBelowRows));
  // FindRow: by rows alone (X < 0) or by area.
  EXPECT_EQ(P->FindRow(-1, 70), 1);
  EXPECT_EQ(P->FindRow(10, 300), -1);
}

TEST_F(TColumnFixture, DraggingABorderMovesHeightWithinItsLimits) {
  AddRows({33, 34, 33});
  Drag(50, 34, 50, 44);
  EXPECT_EQ(Heights(), (std::vector<int32_t>{43, 24, 33}));
  EXPECT_EQ(Log, (std::vector<std::string>{"heights"}));
  // Both rows keep one text line: row 0 from 14 (its top + 13), row 1 up to 55 (its bottom - 13).
  Log.clear();
  for (const auto& [To, Expected] :
       std::vector<std::pair<int32_t, std::vector<int32_t>>>{{0, {13, 54, 33}}, {300, {54, 13, 33}}}) {
    SCOPED_TRACE(To);
    for (int32_t I = 0; I < 3; ++I) Row(I).SetHeight(std::vector<int32_t>{33, 34, 33}[I]);
    P->Repaint();
    Drag(50, 34, 50, To);
    EXPECT_EQ(Heights(), Expected);
  }
  EXPECT_FALSE(P->IsDragging());
  EXPECT_EQ(P->DragRowIndex(), -1);
}

TEST_F(TColumnFixture, ValueDragsZoomAndStopAtTheMiddle) {
  AddRows({50, 50});
  // "100 uV" at 75..117 x 1..14; the middle of row 0 (1..51) is 26.
  P->MouseMove(0, 100, 5);
  P->MouseDown(TMouseButton::mbLeft, ssLeft, 100, 5);
  P->MouseMove(ssLeft, 100, 40);
  EXPECT_TRUE(Row(0).HighlightRange());
  EXPECT_EQ(P->DragInfo().CurrentPoint.Y, 25);
  // 20 pixels down: the row as if 40 pixels lower, 10 for the range 200.
  EXPECT_DOUBLE_EQ(Row(0).Maximum(), 500);
  EXPECT_DOUBLE_EQ(Row(0).Minimum(), -500);
  P->MouseMove(ssLeft, 100, 0);
  EXPECT_DOUBLE_EQ(Row(0).Maximum(), 83.33);
  P->MouseUp(TMouseButton::mbLeft, 0, 100, 0);
  EXPECT_FALSE(Row(0).HighlightRange());

  // The bottom value cannot cross the middle upwards.
  P->MouseMove(0, 100, 45);
  ASSERT_EQ(P->GetAreaAt(100, 45), acRowBottomValue);
  P->MouseDown(TMouseButton::mbLeft, ssLeft, 100, 45);
  P->MouseMove(ssLeft, 100, 10);
  EXPECT_EQ(P->DragInfo().CurrentPoint.Y, 27);
  P->MouseUp(TMouseButton::mbLeft, 0, 100, 10);
}

TEST_F(TColumnFixture, AFailingRangeDragPutsTheRangeBack) {
  AddRows({50, 50});
  bool Fail = false;
  P->SetOnCalibrationChange([&](TQVCustomCalibration*) {
    if (Fail) throw std::runtime_error("handler failed");
  });
  const TRect Label = Row(0).LabelRect();
  P->MouseMove(0, Label.Left + 1, Label.Top + 1);
  P->MouseDown(TMouseButton::mbLeft, ssLeft, Label.Left + 1, Label.Top + 1);
  P->MouseMove(ssLeft, Label.Left + 1, Label.Top - 4);
  ASSERT_TRUE(P->IsDragging());
  EXPECT_TRUE(Row(0).HighlightLabel());
  EXPECT_DOUBLE_EQ(Row(0).Maximum(), 80);  // 5 pixels up of 50 for 200: the range 20 lower
  Fail = true;
  EXPECT_THROW(P->MouseMove(ssLeft, Label.Left + 1, Label.Top - 9), std::runtime_error);
  EXPECT_DOUBLE_EQ(Row(0).Maximum(), 100);
  EXPECT_DOUBLE_EQ(Row(0).Minimum(), -100);
  EXPECT_FALSE(P->IsDragging());
  EXPECT_FALSE(Row(0).HighlightLabel());
  EXPECT_EQ(P->DragRowIndex(), -1);
}

TEST_F(TColumnFixture, RowsMoveByDragAndEscapeCancels) {
  AddRows({33, 34, 33});
  TQVCustomCalibration* First = &Row(0);
  Drag(10, 20, 10, 80);
  EXPECT_EQ(P->GetCalibration(2), First);
  EXPECT_EQ(P->PressedRowIndex(), 0);
  EXPECT_EQ(Log, (std::vector<std::string>{"moved"}));

  P->MouseMove(0, 10, 80);
  P->MouseDown(TMouseButton::mbLeft, ssLeft, 10, 80);
  P->MouseMove(ssLeft, 10, 77);
  ASSERT_TRUE(P->IsDragging());
  // Over its own row (68..101) the row is marked at both ends.
  EXPECT_EQ(P.At(60, 68), 0x000000u);
  EXPECT_EQ(P.At(60, 101), 0x000000u);
  P->MouseMove(ssLeft, 10, 20);
  EXPECT_NE(P.At(60, 101), 0x000000u);
  // The drop mark of a row dragged upwards: a 3-pixel line at the target row's top.
  EXPECT_EQ(P.At(60, 1), 0x000000u);
  EXPECT_EQ(P.At(60, 2), 0x000000u);
  uint16_t Key = VK_ESCAPE;
  P->KeyDownHook(Key, 0);
  EXPECT_EQ(Key, 0);
  EXPECT_FALSE(P->IsDragging());
  P->MouseUp(TMouseButton::mbLeft, 0, 10, 20);
  EXPECT_EQ(P->GetCalibration(2), First);
  EXPECT_EQ(Log.size(), 1u);
}

TEST_F(TColumnFixture, DropMarksGoOnTheRowOrBelowTheRows) {
  AddRows({33, 34, 33});
  P->DrawDropMark(1, false, true);  // row 1's bottom is row 68
  EXPECT_EQ(P.At(60, 67), 0x000000u);
  EXPECT_EQ(P.At(60, 69), 0x000000u);
  EXPECT_NE(P.At(60, 34), 0x000000u);
  P->DrawDropMark(-1, true, false);  // the space below the rows starts at 102
  EXPECT_NE(P.At(60, 68), 0x000000u);
  EXPECT_EQ(P.At(60, 102), 0x000000u);
  EXPECT_EQ(P->FrontImage().pixel(60, 102) & 0xFFFFFFu, 0x000000u);
}

TEST_F(TColumnFixture, MouseSettingsComeBackWhenTheMouseLeavesFromARow) {
  PanelMouseSettings() = {true, 5};
  AddRows({50, 50});
  P->MouseMove(0, 10, 20);
  EXPECT_FALSE(PanelMouseSettings().DragImmediate);
  EXPECT_EQ(PanelMouseSettings().DragThreshold, 2);
  P->MouseMove(0, 10, 110);  // into the space below the rows: still over an area
  EXPECT_EQ(PanelMouseSettings().DragThreshold, 2);
  P->DoExit();
  EXPECT_TRUE(PanelMouseSettings().DragImmediate);
  EXPECT_EQ(PanelMouseSettings().DragThreshold, 5);
  EXPECT_EQ(P->HoverRowIndex(), -1);
  // Coming back into the same kind of area sets them again.
  P->MouseMove(0, 10, 110);
  EXPECT_EQ(PanelMouseSettings().DragThreshold, 2);
  P->DoExit();
  // A press on a row and a release without a move is a click, not a drag.
  P->MouseMove(0, 10, 20);
  P->MouseDown(TMouseButton::mbLeft, ssLeft, 10, 20);
  P->MouseMove(ssLeft, 11, 20);
  EXPECT_FALSE(P->IsDragging());
  P->MouseUp(TMouseButton::mbLeft, 0, 11, 20);
  EXPECT_TRUE(Log.empty());
}

TEST_F(TColumnFixture, TheActiveRowAfterADeletion) {
  struct TCase {
    int32_t Active, Deleted, Expected;
  };
  // The active row stays when another goes; when it goes itself, the row now at its index
  // takes over, else the one before it.
  const TCase Cases[] = {{1, 0, 0}, {1, 2, 1}, {1, 1, 1}, {2, 2, 1}, {0, 0, 0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Active << " " << C.Deleted);
    P->ClearCalibrations();
    AddRows({33, 34, 33});
    EXPECT_EQ(P->GetActiveSignalIndex(), 0);  // the first row added
    TQVCustomCalibration* Kept = C.Active != C.Deleted ? &Row(C.Active) : nullptr;
    P->SetActiveCalibration(&Row(C.Active));
    P->DeleteCalibration(C.Deleted);
    EXPECT_EQ(P->GetActiveSignalIndex(), C.Expected);
    if (Kept != nullptr) {
      EXPECT_EQ(P->ActiveCalibration(), Kept);
    }
  }
  P->DeleteCalibration(0);
  P->DeleteCalibration(0);
  EXPECT_EQ(P->ActiveCalibration(), nullptr);
  EXPECT_THROW(P->DeleteCalibration(0), EProgram);
  EXPECT_EQ(P->GetCalibration(0), nullptr);
}

TEST_F(TColumnFixture, RowsAreAddedInsertedAndSetTogether) {
  std::vector<TQVCustomCalibration*> Heard;
  P->SetOnCalibrationChange([&](TQVCustomCalibration* Row) { Heard.push_back(Row); });
  AddRows({50, 50});
  EXPECT_EQ(Row(0).Precision(), 4);
  EXPECT_EQ(P->InsertCalibration(0), 0);
  EXPECT_EQ(P->InsertCalibration(7), 3);
  EXPECT_EQ(P->GetCalibrationCount(), 4);
  EXPECT_EQ(Row(1).Label(), "R0");
  P->SetDefaultPrecision(2);
  for (int32_t I = 0; I < 4; ++I) EXPECT_EQ(Row(I).Precision(), 2);
  // A height change reaches the handler as a height change and as a change.
  Heard.clear();
  Row(1).SetHeight(20);
  EXPECT_EQ(Heard, (std::vector<TQVCustomCalibration*>{&Row(1), &Row(1)}));
  P->ExchangeRows(0, 1);
  EXPECT_EQ(Row(0).Label(), "R0");
  EXPECT_EQ(Log, (std::vector<std::string>{"moved", "moved"}));
}

}  // namespace
