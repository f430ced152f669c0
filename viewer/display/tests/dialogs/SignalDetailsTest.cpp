// The signal details window over a screen: the composition of a derivation with its weights,
// the file header of each term (calibrated or not), the applied filters, and a whole row that
// shows nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QTreeView>

#include <string>
#include <vector>

#include "../export/ExportTestSupport.h"
#include "recording/signals/EDFCombiSignal.h"
#include "viewer/display/dialogs/FrameSignalComposition.h"
#include "viewer/display/dialogs/FrameTreeViewSelectSignals.h"
#include "viewer/display/dialogs/FrmShowSignalDetails.h"

namespace quorvel::test {
namespace {

// Five signals at 4 Hz: S3 calibrated in uV with its header texts, S4 without calibration
// (equal physical limits).
tb::EdfBuilder DetailsRecording() {
  tb::EdfBuilder B = ExportRecording(tb::EdfFormat::EdfPlusC, 2);
  for (int I = 0; I < 5; ++I) {
    tb::EdfSignal S("S" + std::to_string(I));
    S.SamplesPerRecord(4);
    if (I == 3) S.Dimension("uV").Physical(-200, 200).Transducer("AgAgCl electrode").Prefiltering("HP:0.1Hz");
    if (I == 4) S.Physical(5, 5);
    B.AddSignal(S);
  }
  B.AddAnnotationSignal();
  return B;
}

// Selects entry (Row, Source) of the window's tree.
void SelectEntry(TFrmShowSignalDetails& W, const TEDFCalibrationToSignalsLink* Row, int32_t Source) {
  const auto& Entries = W.Frame->Model().Entries();
  for (size_t E = 0; E < Entries.size(); ++E)
    if (Entries[E].Row == Row && Entries[E].SourceIndex == Source) {
      W.Frame->VSTAvailableSignals->selectionModel()->select(
          W.Frame->Model().IndexOfEntry(static_cast<int32_t>(E)),
          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      return;
    }
  FAIL() << "no entry";
}

TEST(SignalDetailsTest, ASourceShowsItsTermsHeadersAndFilters) {
  TExportScreen S;
  const std::string Path = S.Open(DetailsRecording(), "night.edf");
  TEDFSourceDataToScreenSignalLink* Source = S.Add("0:(+3+3-4)");
  ASSERT_NE(Source, nullptr);
  Source->GetCombiSignal()->SetFilterText("LP(1/0.5)");
  TFrmShowSignalDetails W;
  W.SetCalibrationLinks(S.C->GetCalibrationLinks(0));
  W.show();
  const TEDFCalibrationToSignalsLink* Row = S.C->GetCalibrationLinks(0)->GetItem(0);

  SelectEntry(W, Row, 0);
  EXPECT_EQ(W.LblSignalTypeValue->text().toStdString(), "Samples");
  EXPECT_TRUE(W.LblSampleFrequency->isEnabled());
  EXPECT_EQ(W.LblSampleFrequencyValue->text().toStdString(), "4 Hz");
  EXPECT_FALSE(W.LblSignalLabelValue->text().isEmpty());
  ASSERT_EQ(W.FrameSignalComposition->LineCount(), 2);
  EXPECT_EQ(W.FrameSignalComposition->LineText(0), "+\t0:\tS3\t(2x)");
  EXPECT_EQ(W.FrameSignalComposition->LineText(1), "-\t0:\tS4\t");
  // The first term is selected and shown.
  EXPECT_EQ(W.FrameSignalComposition->SelectedLine(), 0);
  EXPECT_EQ(W.LblFileName->toolTip().toStdString(), Path);
  EXPECT_EQ(W.LblSignalIdx->text().toStdString(), "3");
  EXPECT_EQ(W.LblLabel->text().toStdString(), "S3");
  EXPECT_EQ(W.LblTransducer->text().toStdString(), "AgAgCl electrode");
  EXPECT_EQ(W.LblPhysiRange->text().toStdString(), "-200 - 200 uV");
  EXPECT_EQ(W.LblPreFilter->text().toStdString(), "HP:0.1Hz");
  W.FrameSignalComposition->SelectLine(1);
  EXPECT_EQ(W.LblSignalIdx->text().toStdString(), "4");
  EXPECT_EQ(W.LblPhysiRange->text().toStdString(), "Not calibrated");
  ASSERT_EQ(W.LBAppliedScreenFilters->count(), 1);
  EXPECT_EQ(W.LBAppliedScreenFilters->item(0)->text().toStdString(), "First order low-pass: -3dB frequency=0.5Hz");
  // A part that makes no filter (a combination refuses it, a layout may still carry it).
  EXPECT_EQ(AppliedFilterLine("NOSUCH", 4), "Invalid filter string: \"NOSUCH\"");
  EXPECT_EQ(AppliedFilterLine("LP(1/x)", 4), "Invalid filter string: \"LP(1/x)\"");

  // The whole row: everything empty.
  SelectEntry(W, Row, -1);
  for (const QLabel* L : {W.LblSignalLabelValue, W.LblSignalTypeValue, W.LblSampleFrequencyValue, W.LblFileName,
                          W.LblSignalIdx, W.LblLabel, W.LblTransducer, W.LblPhysiRange, W.LblPreFilter})
    EXPECT_TRUE(L->text().isEmpty()) << L->objectName().toStdString();
  EXPECT_TRUE(W.LblFileName->toolTip().isEmpty());
  EXPECT_FALSE(W.LblSampleFrequency->isEnabled());
  EXPECT_EQ(W.FrameSignalComposition->LineCount(), 0);
  EXPECT_EQ(W.LBAppliedScreenFilters->count(), 0);
}

}  // namespace
}  // namespace quorvel::test
