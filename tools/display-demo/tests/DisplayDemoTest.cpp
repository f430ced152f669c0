// Every card of the display demo (primitives and traces) draws, and draws again when its panel is resized; the
// navigator, the label columns and the dialogs are filled for the demo night.
#include "tools/display-demo/DisplayDemo.h"
#include "tools/display-demo/PanelDemos.h"
#include "tools/display-demo/LabelColumnDemos.h"
#include "tools/display-demo/PageDemo.h"
#include "tools/display-demo/SignalDialogDemos.h"
#include "viewer/display/dialogs/FrameSampledSignalFilter.h"
#include "viewer/display/dialogs/FrameTreeViewSelectSignals.h"
#include "viewer/display/dialogs/FrameSetCalibration.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "testkit/TempFolder.h"
#include "testkit/TestApplication.h"

// Builds the demo's windows and dialogs in-process and checks what a user would see, through their
// public accessors. The card test judges drawing by counting coloured pixels in each panel's
// buffer, so it proves that something was drawn, not that it looks right. The other tests compare
// rectangles, texts, counts and enabled states. Each test makes its own window or dialog set, so
// they share no widgets and can run in any order.
QUORVEL_TEST_APPLICATION(QApplication, "display-demo")

namespace {

// Pixels of the buffer that are not the white background.
int InkOf(const quorvel::TFGDrawPanel& Panel) {
  int N = 0;
  const auto& B = Panel.Buffer();
  // The comparison yields 0 or 1, so N grows by one for each pixel that is not white. Text counts
  // as ink too, and a buffer without pixels gives 0.
  for (int32_t Y = 0; Y < B.Height(); ++Y)
    for (int32_t X = 0; X < B.Width(); ++X) N += B.Pixel(X, Y) != 0xFFFFFF;
  return N;
}

}  // namespace

TEST(DisplayDemo, EveryCardDrawsAndRedrawsAfterAResize) {
  std::vector<quorvel::demo::TDemoCard> Cards = quorvel::demo::PrimitiveCards();
  for (quorvel::demo::TDemoCard& Card : quorvel::demo::TraceCards()) Cards.push_back(std::move(Card));
  // Taken before the move below, after which Cards can no longer be relied on for its size.
  const size_t Count = Cards.size();
  quorvel::demo::TDisplayDemoWindow Window(std::move(Cards));
  // Qt sends a resize event at once only to a visible widget; for a hidden one it waits until the
  // widget is shown. The resize checks in the loop depend on this.
  Window.show();
  std::set<std::string> Titles;
  for (quorvel::demo::TCardPanel* Panel : Window.Panels()) {
    SCOPED_TRACE(Panel->Card().Title);
    // The insert reports false for a title seen before. With the size check after the loop, this
    // shows that the window made one panel per card, dropping and repeating none.
    EXPECT_TRUE(Titles.insert(Panel->Card().Title).second);
    ASSERT_TRUE(Panel->IsBufferReady());
    EXPECT_GT(InkOf(*Panel), 100);
    Panel->resize(Panel->width() + 10, Panel->height() + 10);
    EXPECT_GT(InkOf(*Panel), 100);
    // The shown image must have followed the buffer to its new size; ink left over from before the
    // resize would pass the check above on its own.
    EXPECT_EQ(Panel->FrontImage().size(), Panel->Buffer().Image().size());
  }
  EXPECT_EQ(Titles.size(), Count);
}

TEST(DisplayDemo, TheNavigatorShowsTheDemoNightAndItsPeriod) {
  quorvel::demo::TNavigatorDemoWindow Window;
  Window.resize(1200, 80);
  Window.show();
  // Lets events queued by showing the window run before its rectangles are read.
  QApplication::processEvents();
  quorvel::TQVTimeNavigatorPanel* Navigator = Window.Navigator();
  ASSERT_TRUE(Navigator->IsBufferReady());
  EXPECT_GT(Navigator->PeriodRect().Right, Navigator->PeriodRect().Left);
  EXPECT_GT(Navigator->PatientTextRect().Right, Navigator->PatientTextRect().Left);
  EXPECT_EQ(Window.PeriodLabel()->text().toStdString(), "Period: 15-Mar-2024 01:00:00 to 01:30:00");
}

TEST(DisplayDemo, TheScreenTimeDialogIsFilledForTheNight) {
  const auto Form = quorvel::demo::MakeScreenTimeDemo();
  EXPECT_EQ(Form->EdtDuration->text().toStdString(), "30");
  EXPECT_TRUE(Form->BtnOk->isEnabled());
}

TEST(DisplayDemo, TheLabelColumnsShowEveryKindOfRow) {
  quorvel::demo::TLabelColumnDemoWindow Window;
  Window.resize(420, 760);
  Window.show();
  QApplication::processEvents();
  for (int I = 0; I < 2; ++I) {
    SCOPED_TRACE(I);
    quorvel::TQVEDFSignalCalibrationPanel& Column = *Window.Column(I);
    // An assertion rather than an expectation, because the code below indexes rows 0 to 5.
    ASSERT_EQ(Column.GetCalibrationCount(), 6);
    // The rows fill the column above its time bar.
    int32_t Sum = 0;
    // The sum must match exactly, so pixels left over by a division have to go to some row: 700
    // pixels over 6 rows at 116 each would leave 4 uncovered.
    for (int32_t R = 0; R < 6; ++R) Sum += Column.GetCalibration(R)->Height();
    EXPECT_EQ(Sum, Column.GetRowsHeight());
    quorvel::TQVEDFCalibration& Hypnogram = *Column.GetCalibration(4);
    EXPECT_TRUE(Hypnogram.IsHypnogramShown());
    EXPECT_LE(Hypnogram.TopValueRect().Left, Hypnogram.TopValueRect().Right);
    std::string Top;
    Column.GetCalibration(5)->GetTopText(Top);
    EXPECT_EQ(Top, "00:02:00");
  }
  EXPECT_EQ(Window.Column(1)->GetCalibration(4)->HypnogramLabelMode(), quorvel::hlAASM);
}

TEST(DisplayDemo, TheCalibrationDialogsAreFilledForAnEEGRow) {
  quorvel::demo::TCalibrationDialogsDemo Demo;
  // The default EEG calibration is recognised.
  EXPECT_EQ(Demo.EditPhysiCalib().Frame->LBDefaults->currentItem()->text().toStdString(), "EEG");
  EXPECT_TRUE(Demo.SetCalibrations().BtnCopy->isEnabled());
  EXPECT_TRUE(Demo.SetCalibrations().BtnPaste->isEnabled());
  // The sign matters: the top edge of the row stands for -50, so a flipped polarity fails here.
  EXPECT_DOUBLE_EQ(Demo.SetCalibrations().Frame->TopValue(), -50);
  EXPECT_EQ(Demo.MouseMarker().EdtMarkerHeightAbsolute->text().toStdString(), "100");
  EXPECT_TRUE(Demo.MouseMarker().btnDefault->isEnabled());
  EXPECT_TRUE(Demo.MouseMarker().BtnOk->isEnabled());
}

TEST(DisplayDemo, TheFilterDialogEditsANotchOnAnEEGRowOfTheDemoNight) {
  // Declared before the demo so that it is destroyed after it: the dialogs are gone before the
  // folder of their recording is.
  const quorvel::testsupport::TTempFolder Dir;
  const std::string Path = Dir / "night.edf";
  // Thirty seconds of recording are enough here, where the demo program writes 1800.
  quorvel::demo::WriteDemoNight(Path, 30);
  quorvel::demo::TSignalDialogsDemo Demo(Path);
  quorvel::TFrmSetSignalFilters& Dialog = Demo.SetSignalFilters();
  EXPECT_EQ(Dialog.Tree->ListedCount(), 9);  // the scoring row draws no samples
  EXPECT_EQ(Dialog.Editor->GetFilterText(), "HP(1/0.3) LP(1/35) NOTCH");
  EXPECT_EQ(Dialog.Editor->EditState(), 2);
  // The tree is disabled while the notch is being edited, so a click cannot change the row
  // selection in the middle of the edit.
  EXPECT_FALSE(Dialog.Tree->isEnabled());
  quorvel::TFrmSelectScreenSignalsSimple& Simple = Demo.SelectSimple();
  EXPECT_EQ(Simple.windowTitle(), "Select signal(s) (256Hz)");
  EXPECT_EQ(Simple.Frame->GetSelectedCount(), 3);
  EXPECT_TRUE(Simple.BtnOk->isEnabled());
}
