// Adding signals to the EDF screen: the new row's height, label, unit, range, hypnogram
// mode, default marker size and calibration; the window's first period; the same signal
// of a consecutive recording; cloning rows; calibration changes of the label column; the
// look-ups of windows and rows; and the saved filter states a width change discards.
#include <gtest/gtest.h>

#include <QApplication>

#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "EDFLoadTestSupport.h"
#include "foundation/UndoRedo.h"
#include "viewer/display/dialogs/FrameSampledSignalFilter.h"
#include "viewer/display/dialogs/FrameTreeViewSelectSignals.h"
#include "viewer/display/dialogs/FrmSetCalibrations.h"
#include "viewer/display/dialogs/FrmSetSignalFilters.h"
#include "viewer/display/calibration/QVCustomSignalCalibrationPanel.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/helpers/PanelContainerRules.h"
#include "viewer/display/signals/QVBufferedAnnotationSignal.h"

namespace quorvel::test {
namespace {

// 10 min from Minute past 22:00, records of 2 s: 0 "EEG Fpz" (uV, -200..200), 1 "Hypno"
// (0..9), 2 "Stage" (0..10), 3 "EDFAnnotations" (a sampled signal), 4 annotations.
tb::EdfBuilder RowRecording(int Minute = 0) {
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC)
      .Patient("P1 M 01-JAN-1970 Test")
      .Start(2024, 1, 1, 22, Minute)
      .RecordDuration(2)
      .Records(300);
  B.AddSignal(tb::EdfSignal("EEG Fpz").Dimension("uV").Physical(-200, 200).SamplesPerRecord(16).Values(
      [](double T) { return 50 * std::sin(T); }));
  B.AddSignal(tb::EdfSignal("Hypno").Physical(0, 9).Digital(0, 9).SamplesPerRecord(1).Values([](double) { return 2; }));
  B.AddSignal(
      tb::EdfSignal("Stage").Physical(0, 10).Digital(0, 10).SamplesPerRecord(1).Values([](double) { return 2; }));
  B.AddSignal(tb::EdfSignal("EDFAnnotations").Physical(-1, 1).SamplesPerRecord(1).Values([](double) { return 0; }));
  B.AddAnnotationSignal();
  B.Annotate(30, "Arousal", 5);
  return B;
}

// A plain EDF file whose signals carry the labels of EDF+ annotation signals.
tb::EdfBuilder PlainRecording() {
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::Edf).Patient("P1 M 01-JAN-1970 Test").Start(2024, 1, 1, 22).RecordDuration(1).Records(60);
  B.AddSignal(tb::EdfSignal("EDF Annotations").Physical(-1, 1).SamplesPerRecord(4).Values([](double) { return 0; }));
  B.AddSignal(tb::EdfSignal("edf annotations").Physical(-1, 1).SamplesPerRecord(4).Values([](double) { return 0; }));
  return B;
}

std::vector<std::string> StepNames(TQVEDFPanelContainer& C) {
  std::vector<std::string> Names;
  for (int32_t I = 0; I < C.UndoRedoList().Count(); ++I) Names.push_back(C.UndoRedoList().GetItem(I).Text);
  return Names;
}

TEST(EDFAddSignalTest, ANewRowTakesItsLabelUnitRangeAndKindFromItsSignal) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  TLoadScreen S;
  S.Open(Folder.Write("a.edf", RowRecording()));
  S.Open(Folder.Write("plain.edf", PlainRecording()));
  struct TCase {
    const char* Text;
    const char* Label;
    bool Physical;
    const char* Unit;
    bool Hypnogram;
    double Max, Min;
    bool ShowRange;
    bool AutoScale;
  };
  const std::vector<TCase> Cases{
      {"0:(+0)", "EEG Fpz", true, "uV", false, 200, -200, true, true},
      {"0:(+1)", "Hypno", true, "", true, 0, 0, true, false},
      {"0:(+2)", "Stage", true, "", false, 10, 0, true, true},
      {"0:(+3)", "Annotations are not EDF+", true, "", false, 1, -1, true, true},
      {"1:(+0)", "Annotations are not EDF+", true, "", false, 1, -1, true, true},
      {"1:(+1)", "Annotations are not EDF+", true, "", false, 1, -1, true, true},
      {"0:(+4)", "Annotations", false, "", false, 1, 0, false, false},
  };
  // Held in the screen's bracket, nothing is read: the rows show what adding gave them.
  S->BeginUpdate();
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    TEDFSourceDataToScreenSignalLink* Source = S->AddSignal(0, Case.Text, -1, 0);
    ASSERT_NE(Source, nullptr);
    TEDFCalibrationToSignalsLink* Row = Source->Row();
    const TQVEDFCalibration& C = *Row->GetCalibration();
    EXPECT_EQ(C.Label(), Case.Label);
    EXPECT_EQ(C.IsPhysical(), Case.Physical);
    EXPECT_EQ(C.Unit(), Case.Unit);
    EXPECT_EQ(Row->GetShowAsHypnogram(), Case.Hypnogram);
    if (!Case.Hypnogram) {
      EXPECT_DOUBLE_EQ(C.Maximum(), Case.Max);
      EXPECT_DOUBLE_EQ(C.Minimum(), Case.Min);
    }
    EXPECT_EQ(C.ShowRange(), Case.ShowRange);
    EXPECT_EQ(Source->AutoScale(), Case.AutoScale);
    // The new row is the active one.
    EXPECT_EQ(S->GetActiveSignalRow(), Row);
  }
  S->EndUpdate();
  // Read, a row without a default fits its range to its data once.
  EXPECT_NEAR(S.Rows().GetItem(0)->GetCalibration()->Maximum(), 50, 1);
  EXPECT_FALSE(S.Rows().GetItem(0)->GetSource(0)->AutoScale());
  // A signal added to a row that is there leaves the row's calibration as it is.
  TQVEDFCalibration& Eeg = *S.Rows().GetItem(0)->GetCalibration();
  Eeg.SetLabel("Mine");
  const double Max = Eeg.Maximum();
  ASSERT_NE(S->AddSignal(0, "0:(+2)", 0, 0), nullptr);
  EXPECT_EQ(Eeg.Label(), "Mine");
  EXPECT_DOUBLE_EQ(Eeg.Maximum(), Max);
}

TEST(EDFAddSignalTest, DefaultMarkerSizesAndCalibrationsApplyToNewRows) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  TLoadScreen S;
  S.Open(Folder.Write("a.edf", RowRecording()));
  S->DefaultCalibrations().Add(std::make_unique<TQVDefaultCalibrationValues>("EEG", "mV", -0.1, 0.1));
  S->DefaultMarkerSizes().Add(std::make_unique<TQVDefaultMarkerSize>("Spindle", true, 0.5, "uV", 75, "^EEG"));
  TEDFSourceDataToScreenSignalLink* Eeg = S->AddSignal(0, "0:(+0)", -1, 0);
  ASSERT_NE(Eeg, nullptr);
  const TQVEDFCalibration& C = *Eeg->GetCalibration();
  EXPECT_DOUBLE_EQ(C.Maximum(), 0.1);
  EXPECT_DOUBLE_EQ(C.Minimum(), -0.1);
  EXPECT_EQ(C.Unit(), "mV");
  EXPECT_FALSE(Eeg->AutoScale());
  EXPECT_TRUE(C.MarkerHeightIsPercentage());
  EXPECT_DOUBLE_EQ(static_cast<double>(C.MarkerHeight()), 75);
  EXPECT_DOUBLE_EQ(static_cast<double>(C.MarkerWidth()), 0.5);
  EXPECT_EQ(C.MarkerHeightDimension(), "uV");
  // Neither list names the other signals: their own range, fitted at the first read.
  S->BeginUpdate();
  TEDFSourceDataToScreenSignalLink* Stage = S->AddSignal(0, "0:(+2)", -1, 0);
  ASSERT_NE(Stage, nullptr);
  EXPECT_TRUE(Stage->AutoScale());
  EXPECT_LT(Stage->GetCalibration()->MarkerHeight(), 0);
  S->EndUpdate();
}

TEST(EDFAddSignalTest, NewRowsShareTheLabelColumnInProportion) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  TLoadScreen S;
  S.Open(Folder.Write("a.edf", RowRecording()));
  TQVCustomSignalCalibrationPanel& Labels = *S->GetCalibrationPanel(0);
  const int32_t Column = Labels.GetRowsHeight();
  ASSERT_GT(Column, 100);
  auto Heights = [&] {
    std::vector<int32_t> H;
    for (int32_t R = 0; R < Labels.GetCalibrationCount(); ++R) H.push_back(Labels.GetCalibration(R)->Height());
    return H;
  };
  auto Sum = [](const std::vector<int32_t>& H) { return std::accumulate(H.begin(), H.end(), 0); };
  ASSERT_NE(S->AddSignal(0, "0:(+0)", -1, 0), nullptr);
  EXPECT_EQ(Heights(), std::vector<int32_t>{Column});
  for (int I = 0; I < 3; ++I) ASSERT_NE(S->AddSignal(0, "0:(+0)", -1, 0), nullptr);
  // Four rows of a quarter each: the new one got the average of the three before.
  for (int32_t H : Heights()) EXPECT_NEAR(H, Column / 4.0, 1);
  EXPECT_EQ(Sum(Heights()), Column);
  // A row with a height of its own keeps its share of the column in proportion.
  ASSERT_NE(S->AddSignal(0, "0:(+0)", -1, Column), nullptr);
  const std::vector<int32_t> H = Heights();
  EXPECT_EQ(Sum(H), Column);
  EXPECT_NEAR(H.back(), Column / 2.0, 1);
  // A text that gives no source leaves the heights as they were.
  EXPECT_EQ(S->AddSignal(0, "0:(+9)", -1, 0), nullptr);
  EXPECT_EQ(Heights(), H);
}

// Windows added below take their room from the rows above only as far as those keep room for
// the labels they show: a new window without rows gives way.
TEST(EDFAddSignalTest, WindowsAddedBelowLeaveTheRowsAboveTheirLabels) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  TLoadScreen S;
  S.Open(Folder.Write("a.edf", RowRecording()));
  TQVCustomSignalCalibrationPanel& Labels = *S->GetCalibrationPanel(0);
  ASSERT_NE(S->AddSignal(0, "0:(+0)", -1, 0), nullptr);
  // A label is drawn in a row higher than its line by two pixels.
  TSize Line{-1, -1};
  Labels.TextExtent("Xy", Line);
  ASSERT_GT(Line.cy, 0);
  const int32_t Room = Line.cy + 2;
  // As many rows as leave each a few pixels more than its label needs.
  while (Labels.GetRowsHeight() / (Labels.GetCalibrationCount() + 1) >= Room + 4)
    ASSERT_NE(S->AddSignal(0, "0:(+0)", -1, 0), nullptr);
  const auto LabelsShown = [&] {
    Labels.Repaint();
    int32_t Shown = 0;
    for (int32_t R = 0; R < Labels.GetCalibrationCount(); ++R) {
      const TRect Label = Labels.GetCalibration(R)->LabelRect();
      Shown += Label.Right > Label.Left && Label.Bottom > Label.Top ? 1 : 0;
    }
    return Shown;
  };
  const int32_t Rows = Labels.GetCalibrationCount();
  ASSERT_EQ(LabelsShown(), Rows);
  for (int32_t Added = 1; Added <= 2; ++Added) {
    SCOPED_TRACE(Added);
    ASSERT_TRUE(S->IsValidWindow(S->NewTimeWindow(true)));
    EXPECT_EQ(LabelsShown(), Rows);
    EXPECT_GE(S->GetFilePanel(Added)->height(), MinWindowHeight);
  }
}

TEST(EDFAddSignalTest, TheFirstSignalGivesAWindowWithoutPeriodTheFirstRecordOfItsFile) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  TLoadScreen S;
  S.Open(Folder.Write("a.edf", RowRecording(0)));
  S.Open(Folder.Write("b.edf", RowRecording(10)));
  ASSERT_FALSE(S.Page().GetStartTime());
  ASSERT_NE(S->AddSignal(0, "1:(+0)", -1, 0), nullptr);
  ASSERT_TRUE(S.Page().GetStartTime());
  EXPECT_NEAR(static_cast<double>(S.Page().GetStartTime()->SecondsSince(LoadTime(600))), 0, 1e-6);
  EXPECT_NEAR(static_cast<double>(S.Page().GetDuration()), 2, 1e-6);
  // A window with a period keeps it.
  ASSERT_NE(S->AddSignal(0, "0:(+0)", -1, 0), nullptr);
  EXPECT_NEAR(static_cast<double>(S.Page().GetStartTime()->SecondsSince(LoadTime(600))), 0, 1e-6);
}

TEST(EDFAddSignalTest, TheSameSignalOfAConsecutiveRecordingJoinsTheRow) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  TLoadScreen S;
  S.Open(Folder.Write("a.edf", RowRecording(0)));
  S.Open(Folder.Write("b.edf", RowRecording(10)));
  // An overlapping recording is never a match.
  S.Open(Folder.Write("c.edf", RowRecording(5)));
  auto Definitions = [](const TEDFCalibrationToSignalsLink& Row) {
    std::vector<std::string> Texts;
    for (int32_t I = 0; I < Row.GetSourceCount(); ++I)
      Texts.push_back(Row.GetSource(I)->GetCombiSignal()->Definition());
    return Texts;
  };
  TEDFSourceDataToScreenSignalLink* Source = S->AddSignal(0, "0:(+0)", -1, 0);
  ASSERT_NE(Source, nullptr);
  EXPECT_EQ(Definitions(*Source->Row()), (std::vector<std::string>{"0:(+0)", "1:(+0)"}));
  for (int32_t I = 0; I < Source->Row()->GetSourceCount(); ++I)
    EXPECT_NE(Source->Row()->GetSource(I)->GetPanelSignal(), nullptr);
  // Without follow-ups (a layout being read) the text alone.
  TEDFSourceDataToScreenSignalLink* Alone = S->AddSignalNoFollowUps(0, "0:(+0)", -1, 0, true);
  ASSERT_NE(Alone, nullptr);
  EXPECT_EQ(Definitions(*Alone->Row()), std::vector<std::string>{"0:(+0)"});
}

TEST(EDFAddSignalTest, ACalibrationChangePlacesItsRowAnewAsOneStep) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  TLoadScreen S;
  S.Open(Folder.Write("a.edf", RowRecording()));
  TEDFSourceDataToScreenSignalLink* Source = S->AddSignal(0, "0:(+0)", -1, 0);
  ASSERT_NE(Source, nullptr);
  TQVEDFCalibration& C = *Source->GetCalibration();
  C.SetRange(100, -100);
  const double Before = Source->GetPanelSignal()->Scale();
  int32_t Fired = 0;
  S->OnCalibrationChange = [&](QObject*) { ++Fired; };
  S->UndoRedoList().Clear();
  C.BeginUpdate();
  C.SetRange(50, -50);
  C.EndUpdate();
  EXPECT_EQ(StepNames(*S.C), std::vector<std::string>{"Calibration(s) changed"});
  EXPECT_EQ(Fired, 1);
  EXPECT_NEAR(Source->GetPanelSignal()->Scale(), 2 * Before, 1e-9 * std::fabs(Before));
  // Nor does a row that fits itself to its data when read.
  S->UndoRedoList().Clear();
  Source->SetAutoScale(true);
  S.Reload();
  EXPECT_FALSE(Source->AutoScale());
  EXPECT_EQ(S->UndoRedoList().Count(), 0);
  // After the label column's splitter moved, every source is read again.
  struct TCounter : TObject {
    int32_t Starts = 0;
    void Start(TObject*) { ++Starts; }
  } Counter;
  Source->OnLoadStart.Add(&Counter, &TCounter::Start);
  S->BeginScreenUpdate();
  S->EndScreenUpdate();
  EXPECT_EQ(Counter.Starts, 1);
  EXPECT_FALSE(Source->NeedsReload());
  Source->OnLoadStart.Remove(&Counter, &TCounter::Start);
  // Rows that follow the height of their window record nothing.
  S->UndoRedoList().Clear();
  S.Host->resize(1000, 500);
  S->setGeometry(0, 0, 1000, 500);
  QApplication::processEvents();
  EXPECT_EQ(S->UndoRedoList().Count(), 0);
}

TEST(EDFAddSignalTest, ACloneJoinsItsWindowWithTheSourcesHypnogramAndRange) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  TLoadScreen S;
  S.Open(Folder.Write("a.edf", RowRecording()));
  ASSERT_NE(S->AddSignal(0, "0:(+0)", -1, 0), nullptr);
  ASSERT_NE(S->AddSignal(0, "0:(+4)", 0, 0), nullptr);
  ASSERT_NE(S->AddSignal(0, "0:(+1)", -1, 0), nullptr);
  S.Rows().GetItem(0)->GetCalibration()->SetRange(120, -80);
  for (int32_t R : {0, 1}) {
    SCOPED_TRACE(R);
    const int32_t N = S->CloneSignalRow(0, R);
    ASSERT_EQ(N, S.Rows().GetCount() - 1);
    const TEDFCalibrationToSignalsLink& From = *S.Rows().GetItem(R);
    const TEDFCalibrationToSignalsLink& Copy = *S.Rows().GetItem(N);
    ASSERT_EQ(Copy.GetSourceCount(), From.GetSourceCount());
    for (int32_t I = 0; I < Copy.GetSourceCount(); ++I) {
      EXPECT_EQ(Copy.GetSource(I)->GetCombiSignal()->Definition(), From.GetSource(I)->GetCombiSignal()->Definition());
      EXPECT_NE(Copy.GetSource(I)->GetPanelSignal(), From.GetSource(I)->GetPanelSignal());
    }
    EXPECT_EQ(Copy.GetShowAsHypnogram(), From.GetShowAsHypnogram());
    EXPECT_DOUBLE_EQ(Copy.GetCalibration()->Maximum(), From.GetCalibration()->Maximum());
    EXPECT_DOUBLE_EQ(Copy.GetCalibration()->Minimum(), From.GetCalibration()->Minimum());
  }
}

TEST(EDFAddSignalTest, WindowsAndRowsAreFoundByWhatTheyShow) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  TLoadScreen S;
  const std::string A = Folder.Write("a.edf", RowRecording(0));
  S.Open(A);
  EXPECT_EQ(S->FindAnnotationsOnlyTimeWindow(), -1);
  EXPECT_FALSE(S->ActiveWindowHasAnnotations());
  ASSERT_NE(S->AddSignal(0, "0:(+0)", -1, 0), nullptr);
  S->SetWindowPeriodNoSync(0, LoadTime(0), LoadTime(30));
  // A second window over the whole recording, the first staying active.
  S->SetActiveTimeWindow(0);
  const int32_t Whole = S->AddWholeRecordingTimeWindow();
  ASSERT_EQ(Whole, 1);
  EXPECT_EQ(S->ActiveTimeWindow(), 0);
  EXPECT_NEAR(static_cast<double>(S.Page(1).GetDuration()), 600, 1e-6);
  ASSERT_NE(S->AddSignal(1, "0:(+4)", -1, 0), nullptr);
  EXPECT_EQ(S->FindAnnotationsOnlyTimeWindow(), 1);
  EXPECT_EQ(S->FindTimeWindowByMinDuration(30), 0);
  EXPECT_EQ(S->FindTimeWindowByMinDuration(31), 1);
  EXPECT_EQ(S->FindTimeWindowByMinDuration(601), -1);
  EXPECT_FALSE(S->ActiveRowHasAnnotations());
  EXPECT_FALSE(S->ActiveWindowHasAnnotations());
  S->SetActiveTimeWindow(1);
  EXPECT_EQ(S->GetActiveEDFFilePanel(), &S.Page(1));
  EXPECT_EQ(S->GetActiveEDFCalibrationPanel(), S->GetEDFCalibrationPanel(1));
  EXPECT_TRUE(S->ActiveRowHasAnnotations());
  EXPECT_TRUE(S->ActiveWindowHasAnnotations());
  // Another file of a's folder finds the first window that shows a; a itself, a file of
  // another folder and a folder that does not exist find none.
  struct TCase {
    std::string Name;
    int32_t Window;
  };
  for (const TCase& Case : std::vector<TCase>{{(Folder.Folder / "next.edf").string(), 0},
                                              {A, -1},
                                              {"/tmp/next.edf", -1},
                                              {(Folder.Folder / "missing" / "next.edf").string(), -1}}) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(S->FindTimeWindowForFolderOf(Case.Name), Case.Window);
  }
}

// Removing the active last window activates the one before it; removing a window above the
// active one keeps that active; removing the only window removes all. Row lists follow.
TEST(EDFAddSignalTest, RemovedWindowsTakeTheirRowsAndPassTheActiveWindowOn) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  TLoadScreen S;
  S.Open(Folder.Write("a.edf", RowRecording()));
  while (S->GetTimeWindowCount() < 3) S->NewTimeWindow(true);
  for (int32_t W = 0; W < 3; ++W) ASSERT_NE(S->AddSignal(W, "0:(+" + std::to_string(W) + ")", -1, 0), nullptr);
  TEDFCalibrationLinksList* Middle = S->GetCalibrationLinks(1);
  // A pane goes as its own step.
  ASSERT_NE(S->AddSignal(2, "0:(+4)", -1, 0), nullptr);
  S->UndoRedoList().Clear();
  S->RemovePane(2, 1);
  EXPECT_EQ(StepNames(*S.C), std::vector<std::string>{"Remove pane"});
  EXPECT_EQ(S.Rows(2).GetCount(), 1);
  EXPECT_EQ(S->GetCalibrationPanel(2)->GetCalibrationCount(), 1);
  S->SetActiveTimeWindow(2);
  S->RemoveTimeWindow(2);
  EXPECT_EQ(S->ActiveTimeWindow(), 1);
  EXPECT_EQ(S->GetCalibrationLinks(2), nullptr);
  S->RemoveTimeWindow(0);
  EXPECT_EQ(S->ActiveTimeWindow(), 0);
  EXPECT_EQ(S->GetCalibrationLinks(0), Middle);
  EXPECT_EQ(Middle->GetItem(0)->GetSource(0)->GetCombiSignal()->Definition(), "0:(+1)");
  S->UndoRedoList().Clear();
  S->RemoveTimeWindow(0);
  EXPECT_EQ(S->GetTimeWindowCount(), 0);
  EXPECT_EQ(S->GetCalibrationLinks(0), nullptr);
  EXPECT_EQ(StepNames(*S.C), std::vector<std::string>{"Remove timewindow"});
}

TEST(EDFAddSignalTest, AnnotationBarsTakeTheScreensFontAndOpacity) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  TLoadScreen S;
  S.Open(Folder.Write("a.edf", RowRecording()));
  TEDFSourceDataToScreenSignalLink* Before = S->AddSignal(0, "0:(+4)", -1, 0);
  ASSERT_NE(Before, nullptr);
  TFont Font;
  Font.Name = "DejaVu Sans";
  Font.SetSize(11);
  Font.Style = 1;
  S->SetAnnotationFont(Font);
  S->SetAnnotationTransparency(100);
  TEDFSourceDataToScreenSignalLink* After = S->AddSignal(0, "0:(+4)", -1, 0);
  ASSERT_NE(After, nullptr);
  for (TEDFSourceDataToScreenSignalLink* Source : {Before, After}) {
    const TQVBufferedAnnotationSignal& Bars = *Source->GetAnnotationPanelSignal();
    EXPECT_EQ(Bars.Font().Name, "DejaVu Sans");
    EXPECT_EQ(Bars.Font().Size(), 11);
    EXPECT_EQ(Bars.Font().Style, 1);
    EXPECT_EQ(Bars.Opacity(), 100);
  }
}

TEST(EDFAddSignalTest, AListGivenToAScreenWithoutWindowsMakesTheFirstAndWindowsShowARecord) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  TEDFFilesList Files;
  Files.Add(Folder.Write("a.edf", RowRecording()), false, true, false);
  {
    auto Host = std::make_unique<QWidget>();
    auto* C = new TQVEDFPanelContainer;
    C->SetParent(Host.get());
    C->RemoveAllTimeWindows();
    ASSERT_EQ(C->GetTimeWindowCount(), 0);
    C->SetFilesList(&Files);
    ASSERT_EQ(C->GetTimeWindowCount(), 1);
    // It shows the first data record (2 s) from the first start; so does a window added later.
    ASSERT_EQ(C->NewTimeWindow(true), 1);
    for (int32_t W : {0, 1}) {
      ASSERT_TRUE(C->GetFilePanel(W)->GetStartTime());
      EXPECT_NEAR(static_cast<double>(C->GetFilePanel(W)->GetStartTime()->SecondsSince(LoadTime(0))), 0, 1e-6);
      EXPECT_NEAR(static_cast<double>(C->GetFilePanel(W)->GetDuration()), 2, 1e-6);
    }
  }
  Files.Clear();
}

// The screen with its dialogs run by the test.
class TDialogScreen : public TQVEDFPanelContainer {
 public:
  std::function<int(QDialog&)> OnDialog;

 protected:
  int ExecuteDialog(QDialog& Dialog) override { return OnDialog ? OnDialog(Dialog) : QDialog::Rejected; }
};

// The calibration and filter dialogs leave their step only when they applied something;
// the marker sizes go to every row or only to rows without one.
TEST(EDFAddSignalTest, DialogCommandsKeepTheirStepOnlyWhenTheyApplied) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  TEDFFilesList Files;
  Files.Add(Folder.Write("a.edf", RowRecording()), false, true, false);
  auto Host = std::make_unique<QWidget>();
  Host->resize(1000, 600);
  auto* C = new TDialogScreen;
  C->SetParent(Host.get());
  C->setGeometry(0, 0, 1000, 600);
  C->SetFilesList(&Files);
  Host->show();
  QApplication::processEvents();
  ASSERT_NE(C->AddSignal(0, "0:(+0)", -1, 0), nullptr);
  ASSERT_NE(C->AddSignal(0, "0:(+0)", -1, 0), nullptr);
  TEDFCalibrationLinksList& Rows = *C->GetCalibrationLinks(0);
  Rows.GetItem(0)->GetCalibration()->SetRange(77, -77);
  struct TCase {
    const char* Name;
    bool Apply;
    std::vector<std::string> Steps;
  };
  for (const TCase& Case : std::vector<TCase>{{"calibrations", false, {}},
                                              {"calibrations", true, {"Set signal(s) calibration"}},
                                              {"filters", false, {}},
                                              {"filters", true, {"Set signal(s) filters"}}}) {
    SCOPED_TRACE(std::string(Case.Name) + (Case.Apply ? " applied" : " closed"));
    C->UndoRedoList().Clear();
    const bool Calibrations = std::string(Case.Name) == "calibrations";
    C->OnDialog = [&](QDialog& Dialog) {
      if (!Case.Apply) return static_cast<int>(QDialog::Rejected);
      if (auto* Form = dynamic_cast<TFrmSetCalibrations*>(&Dialog)) {
        Form->Tree->ClearSelection();
        Form->Tree->SelectRow(Rows.GetItem(0));
        Form->BtnCopyClick();
        Form->Tree->ClearSelection();
        Form->Tree->SelectRow(Rows.GetItem(1));
        Form->BtnPasteClick();
      } else if (auto* Filters = dynamic_cast<TFrmSetSignalFilters*>(&Dialog)) {
        Filters->Editor->SetFilterText("LP(1/5)");
        Filters->ApplyToEntry(Rows.GetItem(1), 0);
      }
      return static_cast<int>(QDialog::Accepted);
    };
    if (Calibrations)
      C->EditCalibrations(0);
    else
      C->EditFilters(0);
    EXPECT_EQ(StepNames(*C), Case.Steps);
  }
  EXPECT_DOUBLE_EQ(Rows.GetItem(1)->GetCalibration()->Maximum(), 77);
  EXPECT_EQ(Rows.GetSource(1, 0)->GetCombiSignal()->FilterText(), "LP(1/5)");

  C->DefaultMarkerSizes().Add(std::make_unique<TQVDefaultMarkerSize>("Any", false, 2, "uV", 30, "."));
  Rows.GetItem(0)->GetCalibration()->SetMarkerHeight(10);
  C->UndoRedoList().Clear();
  C->SetMarkerSizes(0, false);
  EXPECT_EQ(StepNames(*C), std::vector<std::string>{"Set signal(s) marker sizes"});
  EXPECT_DOUBLE_EQ(static_cast<double>(Rows.GetItem(0)->GetCalibration()->MarkerHeight()), 10);
  EXPECT_DOUBLE_EQ(static_cast<double>(Rows.GetItem(1)->GetCalibration()->MarkerHeight()), 30);
  C->SetMarkerSizes(0, true);
  EXPECT_DOUBLE_EQ(static_cast<double>(Rows.GetItem(0)->GetCalibration()->MarkerHeight()), 30);
  Host.reset();
  Files.Clear();
}

// A width change makes the filter states saved for a continued page useless; without it
// a continued read keeps them.
TEST(EDFAddSignalTest, BuffersInvalidIgnoresSavedFilterStates) {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  TLoadScreen S;
  S.Open(Folder.Write("a.edf", RowRecording()));
  S->SetWindowPeriodNoSync(0, LoadTime(0), LoadTime(30));
  TEDFSourceDataToScreenSignalLink* Source = S->AddSignal(0, "0:(+0)", -1, 0);
  ASSERT_NE(Source, nullptr);
  TCustomEDFCombiSignal& Signal = *Source->GetCombiSignal();
  Signal.SetFilterText("LP(3)");
  ASSERT_GT(Signal.FilterCount(), 0);
  S.Reload();
  struct TCase {
    bool BuffersInvalid;
    bool Continues;
    bool Kept;
  };
  for (const TCase& Case : std::vector<TCase>{{true, true, false}, {false, true, true}, {false, false, false}}) {
    SCOPED_TRACE(std::to_string(Case.BuffersInvalid) + " " + std::to_string(Case.Continues));
    Signal.SaveFilterStates();
    ASSERT_TRUE(Signal.Filter(0).HasSavedState());
    bool Handled = false;
    S->DrawFileDataHandler(&S.Page(), S.Page().DataStart(), S.Page().DataEnd(), true, Case.BuffersInvalid,
                           Case.Continues, Handled);
    EXPECT_TRUE(Handled);
    EXPECT_EQ(Signal.Filter(0).HasSavedState(), Case.Kept);
  }
}

}  // namespace
}  // namespace quorvel::test
