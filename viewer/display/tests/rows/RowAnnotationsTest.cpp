// A row's annotations from the recording laid out on its signal page: band lanes at two
// lane heights, vertical bars that drop what lies off the page, bar groups, and the drag
// state's snapping to a drawn trace.
#include "viewer/display/rows/RowAnnotations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rows/RowTestSupport.h"
#include "viewer/display/rows/PCPanelDragInfo.h"

namespace quorvel {
namespace {

using test::TRowScreen;

// A row of Height pixels with one annotation source over the recording, collected with
// Pattern, in Orientation.
struct TAnnotationRow {
  TAnnotationRow(int32_t Height, uint8_t Orientation, const std::string& Pattern) : S(1) {
    Row = S.AddRow(0, Height);
    Source = S.AddSource(0, 0, "0:(+3)");
    Source->GetCombiSignal()->SetFilterText(Pattern);
    S.Lists[0]->CombiSignals().SetTimeWindow(test::RecordingTime(0), test::RecordingTime(120));
    S.Lists[0]->CombiSignals().ReadNext();
    Calibration = Row->GetCalibration();
    Calibration->SetAnnotationOrientation(Orientation);
    Calibration->SetAnnotationHeightPercentage(10);
    Calibration->SetDuration(100);
    Row->ApplyCalibration();
  }
  TCustomBufferedAnnotationSignal& Signal() const {
    return *dynamic_cast<TCustomBufferedAnnotationSignal*>(Source->GetPanelSignal());
  }
  test::TFixedMetrics Metrics;
  TRowScreen S;
  TEDFCalibrationToSignalsLink* Row;
  TEDFSourceDataToScreenSignalLink* Source;
  TQVEDFCalibration* Calibration;
};

TEST(RowAnnotations, BandLanesFromTheRecording) {
  // Rows of 102 and 112 pixels give lanes of 10 and 11 pixels; 120 s on 601 columns.
  struct TCase {
    int32_t Height;
    int32_t Lane0Top, Lane0Bottom, Lane1Top, Lane1Bottom;
  };
  for (const TCase& C : {TCase{102, 5, -6, 15, 6}, TCase{112, 6, -7, 17, 7}}) {
    SCOPED_TRACE(C.Height);
    TAnnotationRow R(C.Height, 0, "Arousal|Apnea");
    DrawRowAnnotations(*R.Row, true);
    const TCustomBufferedAnnotationSignal& Signal = R.Signal();
    ASSERT_EQ(Signal.Count(), 3);
    // Both arousals start at 40 s: lanes 0 and 1; the apnea at 70 s is back in lane 0.
    const int32_t X[] = {200, 200, 350};
    const int32_t Tops[] = {C.Lane0Top, C.Lane1Top, C.Lane0Top};
    const int32_t Bottoms[] = {C.Lane0Bottom, C.Lane1Bottom, C.Lane0Bottom};
    for (int32_t I = 0; I < 3; ++I) {
      SCOPED_TRACE(I);
      EXPECT_EQ(Signal.Items(I).X1, X[I]);
      EXPECT_EQ(Signal.Items(I).Top, Tops[I]);
      EXPECT_EQ(Signal.Items(I).Bottom, Bottoms[I]);
    }
    EXPECT_EQ(Signal.Items(2).Text, "Apnea");
    EXPECT_EQ(R.Row->BufferedAnnotations.size(), 3u);
  }
}

TEST(RowAnnotations, VerticalBarsDropWhatLiesOffThePage) {
  TAnnotationRow R(102, 2, "");
  R.S.Pages[0]->SetPage(test::RecordingTime(50), test::RecordingTime(120), false);
  TEDFAnnotationCombiSignalSelected& Annotations = *R.Source->GetAnnotationCombiSignal();
  ASSERT_EQ(Annotations.CollectedCount(), 6);
  Annotations.SetSelected(4, true);  // the apnea
  DrawRowAnnotations(*R.Row, false);
  // Only the apnea (70 s) and "Late" (100 s) start on the page; the others cannot be
  // clicked any more either.
  ASSERT_EQ(Annotations.CollectedCount(), 2);
  EXPECT_EQ(Annotations.Collected(0)->Text(), "Apnea");
  EXPECT_TRUE(Annotations.IsSelected(0));
  const TCustomBufferedAnnotationSignal& Signal = R.Signal();
  ASSERT_EQ(Signal.Count(), 2);
  EXPECT_DOUBLE_EQ(static_cast<double>(Signal.Items(0).Value), 10);
  EXPECT_TRUE(Signal.Items(0).Up);
  EXPECT_TRUE(Signal.Items(0).Selected);
  EXPECT_EQ(Signal.Items(1).Text, "Late");
}

TEST(RowAnnotations, BarsGroupOverlappingAnnotations) {
  TAnnotationRow R(102, 1, "Arousal|Apnea");
  DrawRowAnnotations(*R.Row, false);
  const TCustomBufferedAnnotationSignal& Signal = R.Signal();
  ASSERT_EQ(Signal.Count(), 3);
  // The 5-s arousal reaches further than the 3-s one: it closes the group.
  EXPECT_EQ(Signal.Items(0).Style, BarStyleBracket);
  EXPECT_EQ(Signal.Items(1).Style, BarStyleGroupMember);
  EXPECT_EQ(Signal.Items(2).Style, BarStyleAlone);
  EXPECT_EQ(Signal.Items(2).X1, 350);
  EXPECT_EQ(Signal.Items(2).X2, 399);
}

TEST(RowAnnotations, DragSnapsToTheDrawnTrace) {
  TRowScreen S(1);
  S.AddRow(0, 101);
  TEDFSourceDataToScreenSignalLink* Eeg = S.AddSource(0, 0, "0:(+0)");
  TEDFSourceDataToScreenSignalLink* Notes = S.AddSource(0, 0, "0:(+3)");
  TCustomBufferedSampleSignal& Trace = *Eeg->GetSampleSignal();
  Trace.SetOffset(50);
  Trace.SetScale(0.1);
  // One value a column: column i holds i.
  TDynDoubleArray Values(601);
  for (size_t I = 0; I < Values.size(); ++I) Values[I] = double(I);
  Trace.BeginDraw(0, 600, 601, true, true);
  Trace.DrawSamples(Values, 0, 600);

  TPCPanelDragInfo Drag(S.Pages[0]);
  EXPECT_TRUE(std::isnan(Drag.StartValue));
  EXPECT_TRUE(std::isnan(Drag.CurrentValue));
  EXPECT_EQ(Drag.WindowIndex, -1);
  struct TCase {
    TEDFSourceDataToScreenSignalLink* Source;
    int32_t X;
    long double Value;
    int32_t Row;
  };
  const long double Unchanged = -1;
  const TCase Cases[] = {
      {Eeg, 100, 100, 40},          // column 100: value 100 on row 50 - 10
      {Eeg, -20, 0, 50},            // left of the area: column 0
      {Eeg, 5000, 600, -10},        // right of it: the last column
      {Notes, 100, Unchanged, 33},  // annotations do not snap
      {nullptr, 100, Unchanged, 33},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.X);
    Drag.Source = C.Source;
    long double Value = Unchanged;
    int32_t Row = 0;
    Drag.SnapToSignal(C.X, 33, Value, Row);
    EXPECT_EQ(Value, C.Value);
    EXPECT_EQ(Row, C.Row);
  }
  Drag.Source = Eeg;
  Drag.WindowIndex = 0;
  Drag.Reset();
  EXPECT_EQ(Drag.Source, nullptr);
  EXPECT_EQ(Drag.WindowIndex, -1);
}

}  // namespace
}  // namespace quorvel
