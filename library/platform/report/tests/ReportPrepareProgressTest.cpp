// The preparation's progress window offscreen: it appears only after a second, shows the template and how far
// the rows have come, keeps the other windows from input meanwhile, and its Cancel stops the preparation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include "platform/report/ReportPrepareProgress.h"
#include "report/engine/ReportEngine.h"
#include "report/template/ReportTemplate.h"

namespace quorvel {
namespace {

// Hidden progress windows are passed over, so null means that none is on the screen, not that none
// exists.
TFrmProgress* ShownProgressWindow() {
  for (QWidget* Widget : QApplication::topLevelWidgets()) {
    auto* Window = qobject_cast<TFrmProgress*>(Widget);
    if (Window != nullptr && Window->isVisible()) return Window;
  }
  return nullptr;
}

// Rows of empty bands: a template that would take minutes.
void LoadEmptyRows(TReport& Report, int Bands) {
  std::string Text = "<QVReport version=\"1\"><Page name=\"P\">";
  for (int I = 0; I < Bands; ++I)
    Text += "<Band kind=\"MasterData\" name=\"B" + std::to_string(I) + "\" rowCount=\"1000000\"/>";
  std::string Error;
  // A failed ASSERT leaves this helper only; the calling test runs on with whatever Report holds
  // then.
  ASSERT_TRUE(LoadReportTemplate(Report, Text + "</Page></QVReport>", Error)) << Error;
  Report.SetFileName("/templates/empty rows.fr3");
}

TEST(ReportPrepareProgress, ShowsAfterASecondAndCancelStopsThePreparation) {
  TReport Report;
  LoadEmptyRows(Report, 1000);
  QWidget Other;
  Other.show();
  double Now = 100;
  double ShownAt = 0;
  std::string Description;
  int32_t Position = -1;
  bool OtherEnabled = true;
  // Every reading moves the time on by 10 ms, so the test depends on the number of readings and
  // not on the speed of the machine. The clock is also the test's way into the running
  // preparation: it looks at the window and clicks Cancel from inside the call.
  const auto Clock = [&] {
    Now += 0.01;
    // ShownAt stays 0 until the first sighting, which limits the recording and the click to one
    // time.
    if (TFrmProgress* Window = ShownProgressWindow(); Window != nullptr && ShownAt == 0) {
      ShownAt = Now;
      Description = Window->Description();
      Position = Window->Position();
      OtherEnabled = Other.isEnabled();
      Window->BtnCancel->click();
    }
    return Now;
  };
  TPreparedReport Prepared;
  std::string Error;
  EXPECT_FALSE(PrepareReportWithProgress(Report, Prepared, Error, nullptr, Clock));
  EXPECT_EQ(Error, ReportPreparationCancelled);
  // The time starts at 100, so the window must be found between 1 and 1.1 seconds later, about ten
  // readings of slack.
  EXPECT_GE(ShownAt, 101);
  EXPECT_LT(ShownAt, 101.1);
  EXPECT_EQ(Description, "/templates/empty rows.fr3");
  EXPECT_EQ(Position, 0);  // about 6,000 of a billion rows
  EXPECT_FALSE(OtherEnabled);
  // The other window has to take input again once the call has returned, after a cancel as well.
  EXPECT_TRUE(Other.isEnabled());
  QApplication::processEvents();
  EXPECT_EQ(ShownProgressWindow(), nullptr);
}

TEST(ReportPrepareProgress, ShowsTheShareOfRowsDoneAndNothingForQuickPreparations) {
  double Now = 0;
  // The clock reads Now by reference, so each assignment below moves the time for Progress.
  TReportPrepareProgress Progress("night.fr3", nullptr, [&Now] { return Now; });
  Now = 0.9;
  EXPECT_TRUE(Progress.Step(10, 100));
  EXPECT_EQ(Progress.Window(), nullptr);
  // Exactly one second is already enough for the window to appear; 0.9 was not.
  Now = 1.0;
  EXPECT_TRUE(Progress.Step(25, 100));
  ASSERT_NE(Progress.Window(), nullptr);
  EXPECT_EQ(Progress.Window()->Position(), 25);
  EXPECT_EQ(Progress.Window()->windowTitle().toStdString(), "Preparing report");
  EXPECT_EQ(Progress.Window()->CurrentStage(), "Preparing the pages of the report");
  // Between pumps the window is left alone.
  Now = 1.01;
  // Only 10 ms have passed since the update at 1.0, so the position stays at 25 although 50 rows
  // are done. At 1.06 the same call brings it to 50.
  EXPECT_TRUE(Progress.Step(50, 100));
  EXPECT_EQ(Progress.Window()->Position(), 25);
  Now = 1.06;
  EXPECT_TRUE(Progress.Step(50, 100));
  EXPECT_EQ(Progress.Window()->Position(), 50);

  TReport Report;
  LoadEmptyRows(Report, 1);
  TPreparedReport Prepared;
  std::string Error;
  // This clock stands still at 5.0, so no second ever passes and a million rows open no window.
  // The one still visible belongs to Progress above.
  EXPECT_TRUE(PrepareReportWithProgress(Report, Prepared, Error, nullptr, [] { return 5.0; })) << Error;
  EXPECT_EQ(ShownProgressWindow(), Progress.Window());
}

}  // namespace
}  // namespace quorvel
