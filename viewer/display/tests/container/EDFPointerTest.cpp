// The EDF screen under the pointer and the keys: the hint texts of annotations and traces,
// the source a point finds, the measuring text of a drag and the steps drags leave, the
// mouse marker's size, the jumps between annotations and the window-duration keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "EDFLoadTestSupport.h"
#include "foundation/NumberFormat.h"
#include "foundation/gui/controls/CustomHint.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/rows/PCPanelDragInfo.h"
#include "viewer/display/signals/CustomBufferedAnnotationSignal.h"

namespace quorvel::test {
namespace {

// 20 min at 1 s a record from Hour:Minute: "EEG" a square wave of +-50 uV at 128 Hz (every
// column of a page spans both values), "EOG" flat 0 uV and "EMG" flat 10 uV, then the
// annotations (signal 3).
tb::EdfBuilder PointerRecording(int Hour, int Minute) {
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 1, 1, Hour, Minute).RecordDuration(1);
  B.Records(1200);
  B.AddSignal(tb::EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(128).Values(
      [](double T) { return std::fmod(std::floor(T * 128 + 0.5), 2) == 0 ? 50.0 : -50.0; }));
  B.AddSignal(
      tb::EdfSignal("EOG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(8).Values([](double) { return 0.0; }));
  B.AddSignal(
      tb::EdfSignal("EMG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(8).Values([](double) { return 10.0; }));
  B.AddAnnotationSignal();
  B.Annotate(60, "Arousal@@EEG", 5).Annotate(150, "Apnea", 10).Annotate(240, "Arousal", 3);
  return B;
}

// A shown, active screen over PointerRecording with a 5-minute window at its start.
struct TPointerScreen : TLoadScreen {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;

  explicit TPointerScreen(int Hour = 22, int Minute = 0) {
    Open(Folder.Write("p.edf", PointerRecording(Hour, Minute)));
    Host->activateWindow();
    QApplication::processEvents();
    C->SetActiveTimeWindow(0);
  }
  // Reads the page 0 .. Seconds of the recording's start.
  void Show(long double Seconds = 300) {
    const IHPDateTime Start = Files.GetStartTime();
    C->SetTimeWindowPeriod(0, Start, CopyHPDateTimePlusSeconds(Start, Seconds));
    Reload();
  }
  TQVEDFCalibration& Row(int32_t R) const { return *Rows().GetItem(R)->GetCalibration(); }
  // The hint that a move to (X, Y) leaves waiting, shown by a tick of the hint timer.
  std::string MoveAndTick(int32_t X, int32_t Y, TShiftState Shift = 0, TPanelArea Area = acSignalArea) const {
    bool Redraw = true;
    C->PanelMouseMove(&Page(), Shift, Redraw, Area, X, Y);
    if (!C->HintTimer()->isActive()) return {};
    EXPECT_EQ(C->HintTimer()->interval(), 500);
    C->HintTimerTick();
    return C->Hint().Text();
  }
};

// The centre of the drawn item of Signal whose annotation has Text.
TPoint ItemCentre(TCustomBufferedAnnotationSignal& Signal, const std::string& Text) {
  for (int32_t I = 0; I < Signal.Count(); ++I) {
    const auto* A = static_cast<const TEDFPlusAnnotation*>(Signal.Items(I).Obj);
    if (!Signal.Items(I).Used || A == nullptr || A->Text() != Text) continue;
    TRect R;
    Signal.GetItemRect(I, R);
    return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
  }
  ADD_FAILURE() << "no item " << Text;
  return {0, 0};
}

TCustomBufferedAnnotationSignal& AnnotationSignal(TEDFSourceDataToScreenSignalLink* Source) {
  return *dynamic_cast<TCustomBufferedAnnotationSignal*>(Source->GetPanelSignal());
}

std::string Colours(const TCustomBufferedAnnotationSignal& Signal) {
  return "<FG=" + IntToStr(static_cast<int32_t>(Signal.Font().Color)) +
         ";BG=" + IntToStr(static_cast<int32_t>(Signal.Color())) + ">";
}

TEST(EDFPointerTest, AnnotationHintsListTheAnnotationsUnderThePointer) {
  struct TCase {
    int Hour, Minute;
    const char* Heading;
    const char* Time;
  };
  // The second recording runs across midnight: dates, and an extra tab in the heading.
  for (const TCase& Case : {TCase{22, 0, "Time\tDuration\tText", "22:01:00"},
                            TCase{23, 58, "Time\t\tDuration\tText", "01-JAN-2024 23:59:00"}}) {
    SCOPED_TRACE(Case.Time);
    TPointerScreen S(Case.Hour, Case.Minute);
    ASSERT_NE(S->AddSignal(0, "0:(+1)", -1, 0), nullptr);
    TEDFSourceDataToScreenSignalLink* Notes = S->AddSignal(0, "0:(+3)", -1, 0);
    ASSERT_NE(Notes, nullptr);
    S.Show();
    TCustomBufferedAnnotationSignal& Signal = AnnotationSignal(Notes);
    const TPoint At = ItemCentre(Signal, "Arousal@@EEG");
    // The hint is computed one column left of the pointer; the tag is not shown.
    const std::string Hint = std::string(Case.Heading) + "\r\n" + Colours(Signal) + Case.Time + "\t00:00:05\tArousal";
    EXPECT_EQ(S.MoveAndTick(At.X + 1, At.Y), Hint);
    // Repaints lay the bars out again, not once more.
    const int32_t Items = Signal.Count();
    for (int I = 0; I < 2; ++I) {
      S.Page().FreeSnapshot();
      S.Page().Repaint();
    }
    EXPECT_EQ(Signal.Count(), Items);
    EXPECT_EQ(S.MoveAndTick(At.X + 2, At.Y), Hint);
    // A bar drawn without an annotation behind it.
    const int32_t Lone = Signal.AddBandItem(At.X + 200, At.X + 210, "?", 0, nullptr, false);
    TRect R;
    Signal.GetItemRect(Lone, R);
    EXPECT_EQ(S.MoveAndTick(R.Left + 6, (R.Top + R.Bottom) / 2),
              std::string(Case.Heading) + "\r\nUnable to get annotation information");
    // Other areas and a held button give no hint.
    EXPECT_EQ(S.MoveAndTick(At.X + 1, At.Y, 0, acTimeBar), "");
    EXPECT_EQ(S.MoveAndTick(At.X + 1, At.Y, ssLeft), "");
  }
}

TEST(EDFPointerTest, ValueHintsAndTheSourceAPointFinds) {
  TPointerScreen S;
  TEDFSourceDataToScreenSignalLink* Eeg = S->AddSignal(0, "0:(+0)", -1, 0);
  ASSERT_NE(Eeg, nullptr);
  S->AddSignal(0, "0:(+3)", 0, 0);
  S.Row(0).SetRange(51, -51);
  S.Row(0).SetLabel("EEG");
  S.Show();
  const TRect Rect = S.Row(0).RowRect();
  const int32_t X = 300;
  const int32_t Top = Eeg->GetPanelSignal()->ValueToY(50), Bottom = Eeg->GetPanelSignal()->ValueToY(-50);
  ASSERT_LT(Top + 8, Bottom);
  struct TCase {
    int32_t Y;
    const char* Hint;
  };
  for (const TCase& Case : {TCase{(Top + Bottom) / 2, "EEG\r\n-50 - 50uV"}, TCase{Top - 3, "EEG\r\n50uV"},
                            TCase{Bottom + 3, "EEG\r\n-50uV"}}) {
    SCOPED_TRACE(Case.Y);
    EXPECT_EQ(S.MoveAndTick(X + 1, Case.Y, ssShift), Case.Hint);
  }
  // Over an annotation that lies on the trace: the annotation first, the trace with Shift.
  TCustomBufferedAnnotationSignal& Signal = AnnotationSignal(S.Rows().GetItem(0)->GetSource(1));
  const TPoint At = ItemCentre(Signal, "Apnea");
  ASSERT_GE(At.Y, Rect.Top);
  int32_t Item = -1;
  EXPECT_EQ(S->FindSourceAtPoint(0, At.X, true, 10, At.Y, Item), S.Rows().GetItem(0)->GetSource(1));
  EXPECT_EQ(S->FindSourceAtPoint(0, At.X, false, 10, At.Y, Item), Eeg);
  EXPECT_EQ(S.MoveAndTick(At.X + 1, At.Y).rfind("Time\tDuration\tText\r\n", 0), 0u);
  EXPECT_EQ(S.MoveAndTick(At.X + 1, At.Y, ssShift).rfind("EEG\r\n", 0), 0u);
  // The hint setting of a kind skips it.
  S->AnnotationHintOn = false;
  EXPECT_EQ(S->FindSourceAtPoint(0, At.X, true, 10, At.Y, Item), Eeg);
  S->SignalHintOn = false;
  EXPECT_EQ(S->FindSourceAtPoint(0, At.X, true, 10, At.Y, Item), nullptr);
  // The window's edges stay in range.
  S->SignalHintOn = true;
  EXPECT_EQ(S.MoveAndTick(0, (Top + Bottom) / 2, ssShift), "EEG\r\n-50 - 50uV");
  EXPECT_EQ(S.MoveAndTick(S.Page().width() + 40, (Top + Bottom) / 2, ssShift), "");
}

TEST(EDFPointerTest, ALaterSourceWinsOnlyWhenStrictlyNearer) {
  TPointerScreen S;
  TEDFSourceDataToScreenSignalLink* Flat = S->AddSignal(0, "0:(+1)", -1, 0);
  TEDFSourceDataToScreenSignalLink* Same = S->AddSignal(0, "0:(+1)", 0, 0);
  TEDFSourceDataToScreenSignalLink* Ten = S->AddSignal(0, "0:(+2)", 0, 0);
  ASSERT_TRUE(Flat && Same && Ten);
  S.Row(0).SetRange(50, -50);
  S.Show();
  const int32_t Zero = Flat->GetPanelSignal()->ValueToY(0), Up = Ten->GetPanelSignal()->ValueToY(10);
  ASSERT_GT(Zero - Up, 6);
  int32_t Item = -1;
  // Equally near: the first; nearer to the 10-uV trace: that one.
  EXPECT_EQ(S->FindSourceAtPoint(0, 300, false, 10, Zero + 1, Item), Flat);
  EXPECT_EQ(S->FindSourceAtPoint(0, 300, false, 10, Up - 1, Item), Ten);
  EXPECT_EQ(S->FindSourceAtPoint(0, 300, false, 10, Zero + 40, Item), nullptr);
}

TEST(EDFPointerTest, MeasuringDragShowsTheDifferencesInTheRowsUnit) {
  TPointerScreen S;
  TEDFSourceDataToScreenSignalLink* Emg = S->AddSignal(0, "0:(+2)", -1, 0);
  ASSERT_NE(Emg, nullptr);
  S.Page().SetSelectionStyle(5);
  S.Show();
  auto& Info = dynamic_cast<TPCPanelDragInfo&>(S.Page().DragInfo());
  auto DY = [](const std::string& Text) { return Text.substr(std::min(Text.size(), Text.find("\r\ndY="))); };
  // A drag along the flat 10-uV trace: it starts on the trace, and the box tells the time,
  // the time difference and no value difference.
  const int32_t Y = Emg->GetPanelSignal()->ValueToY(10) + 1;
  S.Page().MouseDown(TMouseButton::mbLeft, ssLeft, 101, Y);
  ASSERT_EQ(Info.Source, Emg);
  EXPECT_NEAR(static_cast<double>(Info.StartValue), 10, 0.01);
  S.Page().MouseMove(ssLeft, 401, Y + 20);
  const std::string Text = Info.GetText();
  EXPECT_EQ(Text.rfind("X=", 0), 0u) << Text;
  EXPECT_NE(Text.find("\r\ndX="), std::string::npos) << Text;
  EXPECT_EQ(DY(Text), "\r\ndY=0 uV");
  EXPECT_NEAR(static_cast<double>(Info.CurrentValue), 10, 0.01);
  S.Page().MouseUp(TMouseButton::mbLeft, 0, 401, Y + 20);
  // 10 uV to 30 uV on a row in mV; a value that does not exist gives no dY.
  Info.Source = Emg;
  Info.StartValue = 10;
  Info.CurrentValue = 30;
  S.Row(0).SetUnit("mV");
  EXPECT_EQ(DY(TQVEDFPanelContainer::MeasuringText(S.Page(), Info, 300)), "\r\ndY=0.02 mV");
  Info.CurrentValue = std::numeric_limits<long double>::quiet_NaN();
  EXPECT_EQ(DY(TQVEDFPanelContainer::MeasuringText(S.Page(), Info, 300)), "\r\ndY=");
  Info.Reset();
}

TEST(EDFPointerTest, OnlyMovesOfThePeriodAndSignalAreaDragsLeaveAStep) {
  TPointerScreen S;
  TEDFSourceDataToScreenSignalLink* Eeg = S->AddSignal(0, "0:(+0)", -1, 0);
  ASSERT_NE(Eeg, nullptr);
  S.Show();
  const int32_t OnTrace = Eeg->GetPanelSignal()->ValueToY(50) + 1;
  struct TCase {
    TPanelArea Area;
    int32_t Y;
    bool Kept;
  };
  for (const TCase& Case :
       {TCase{acTopEdge, OnTrace, false}, TCase{acPeriod, OnTrace, true}, TCase{acPeriodStart, OnTrace, true},
        TCase{acPeriodEnd, OnTrace, true}, TCase{acTimeMarker, OnTrace, false}, TCase{acSignalArea, OnTrace, true}}) {
    SCOPED_TRACE(Case.Area);
    S->UndoRedoList().Clear();
    TPanelDragInfo& Info = S.Page().DragInfo();
    Info.Reset();
    Info.Area = Case.Area;
    Info.StartPoint = Info.CurrentPoint = {301, Case.Y};
    bool Handled = false;
    S->HandlePanelDrag(&S.Page(), dpStart, Handled, Info);
    if (Info.Area != acNone) {
      Info.CurrentPoint = {305, Case.Y};
      Handled = false;
      S->HandlePanelDrag(&S.Page(), dpEnd, Handled, Info);
    }
    Info.Reset();
    EXPECT_EQ(S->UndoRedoList().Count(), Case.Kept ? 1 : 0);
    if (Case.Kept) {
      EXPECT_EQ(S->UndoRedoList().GetItem(0).Text, "Dragging active time");
    }
    EXPECT_EQ(S->UndoRedoList().LockCount(), 0);
  }
  // A signal-area drag that finds no source is cancelled at once.
  S->RemoveAllSignals(0);
  S->UndoRedoList().Clear();
  S.Page().MouseDown(TMouseButton::mbLeft, ssLeft, 301, OnTrace);
  EXPECT_FALSE(S.Page().IsDragging());
  S.Page().MouseUp(TMouseButton::mbLeft, 0, 305, OnTrace);
  EXPECT_EQ(S->UndoRedoList().Count(), 0);
  EXPECT_EQ(S->UndoRedoList().LockCount(), 0);
}

// Dragging a row's label pans its range: one step for the whole drag.
TEST(EDFPointerTest, DraggingARowsLabelIsOneStep) {
  TPointerScreen S;
  ASSERT_NE(S->AddSignal(0, "0:(+1)", -1, 0), nullptr);
  S.Row(0).SetLabel("EOG");
  S.Row(0).SetRange(50, -50);
  S.Show();
  S->GetCalibrationPanel(0)->Repaint();
  S->UndoRedoList().Clear();
  TQVCustomSignalCalibrationPanel& Labels = *S->GetCalibrationPanel(0);
  const TRect Row = S.Row(0).RowRect();
  const int32_t Y = (Row.Top + Row.Bottom) / 2;
  int32_t X = 0;
  while (X < Labels.width() && Labels.GetAreaAt(X, Y) != acRowLabel) ++X;
  ASSERT_EQ(Labels.GetAreaAt(X, Y), acRowLabel);
  Labels.MouseDown(TMouseButton::mbLeft, ssLeft, X, Y);
  Labels.MouseMove(ssLeft, X, Y + 10);
  Labels.MouseMove(ssLeft, X, Y + 20);
  Labels.MouseUp(TMouseButton::mbLeft, 0, X, Y + 20);
  EXPECT_NE(S.Row(0).Maximum(), 50);
  ASSERT_EQ(S->UndoRedoList().Count(), 1);
  EXPECT_EQ(S->UndoRedoList().GetItem(0).Text, "Calibration(s) changed");
  EXPECT_EQ(S->UndoRedoList().LockCount(), 0);
}

TEST(EDFPointerTest, MouseMarkerFromTheRowsMarkerSettings) {
  TPointerScreen S;
  ASSERT_NE(S->AddSignal(0, "0:(+1)", -1, 0), nullptr);
  S.Show();
  TQVEDFCalibration& Row = S.Row(0);
  Row.SetRange(50, -50);
  Row.SetUnit("uV");
  Row.SetHeight(100);
  Row.SetMarkerWidth(30);
  struct TCase {
    bool Percentage;
    long double Height;
    const char* Dimension;
    int32_t Pixels;
  };
  for (const TCase& Case : {TCase{false, 20, "uV", 20}, TCase{false, 0.02L, "mV", 20}, TCase{true, 50, "", 50},
                            TCase{false, 20, "s", -1}}) {
    SCOPED_TRACE(Case.Pixels);
    Row.SetMarkerHeightIsPercentage(Case.Percentage);
    Row.SetMarkerHeight(Case.Height);
    Row.SetMarkerHeightDimension(Case.Dimension);
    EXPECT_EQ(S->UpdateMouseMarker(0, 0), Row.RowRect().Bottom);
    EXPECT_EQ(S.Page().MarkerHeight(), Case.Pixels);
    // 30 s of the 5-minute page: a tenth of its width.
    if (Case.Pixels > 0) {
      EXPECT_NEAR(S.Page().MarkerWidth(), S.Page().width() / 10.0, 3);
    }
  }
  // A window or row that does not exist stores nothing.
  S.Page().SetMarkerHeight(77);
  EXPECT_EQ(S->UpdateMouseMarker(3, 0), -1);
  EXPECT_EQ(S->UpdateMouseMarker(0, 5), -1);
  EXPECT_EQ(S.Page().MarkerHeight(), 77);
}

TEST(EDFPointerTest, KeysJumpBetweenEventsAndChangeTheDuration) {
  TPointerScreen S;
  // Two annotation sources: arousals first, then apneas.
  TEDFSourceDataToScreenSignalLink* Arousals = S->AddSignal(0, "0:(+3)", -1, 0);
  TEDFSourceDataToScreenSignalLink* Apneas = S->AddSignal(0, "0:(+3)", 0, 0);
  ASSERT_TRUE(Arousals && Apneas);
  Arousals->GetCombiSignal()->SetFilterText("Arousal");
  Apneas->GetCombiSignal()->SetFilterText("Apnea");
  S->SetActiveSignalRow(0, 0);
  auto StartOf = [&] { return S.Page().GetStartTime()->SecondsSince(S.Files.GetStartTime()); };
  auto Key = [&](Qt::Key K, Qt::KeyboardModifiers M) { QTest::keyClick(S.C, K, M); };
  S.Show(30);
  ASSERT_TRUE(S.Page().PeriodStart());
  // From 0 s the arousal at 60 s; from 60 s the arousal at 240 s, not the nearer apnea at
  // 150 s: the first source with a candidate decides. Back from 60 s there is no arousal,
  // and the apneas have none before it either.
  Key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(static_cast<double>(StartOf()), 60);
  Key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(static_cast<double>(StartOf()), 240);
  Key(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(static_cast<double>(StartOf()), 60);
  Key(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(static_cast<double>(StartOf()), 60);
  struct TCase {
    Qt::Key K;
    Qt::KeyboardModifiers M;
    double Duration;
  };
  for (const TCase& Case : {TCase{Qt::Key_F3, Qt::NoModifier, 50}, TCase{Qt::Key_F3, Qt::ShiftModifier, 10},
                            TCase{Qt::Key_F4, Qt::NoModifier, 200}, TCase{Qt::Key_F4, Qt::ShiftModifier, 1000}}) {
    SCOPED_TRACE(Case.Duration);
    S.Show(100);
    Key(Case.K, Case.M);
    EXPECT_NEAR(static_cast<double>(S.Page().GetDuration()), Case.Duration, 1e-6);
  }
}

}  // namespace
}  // namespace quorvel::test
