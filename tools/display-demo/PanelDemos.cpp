// The navigator and screen-time demos over the demo night.
#include "tools/display-demo/PanelDemos.h"

#include <QVBoxLayout>

#include <memory>

#include "foundation/DateTime.h"
#include "tools/demo-data/DemoNight.h"

namespace quorvel::demo {
namespace {

// The demo recording's start (the demo-data tool writes it with this start).
const TDateTime NightDate = EncodeDate(2024, 3, 14);
// 22.5 * 3600 = 81000 s after midnight, which is 22:30.
constexpr long double NightStartSeconds = 22.5L * 3600;

// The plan is built on the first call and then shared, so the night's end and the video's range
// come from the same object.
const demodata::DemoNight& Night() {
  static const demodata::DemoNight Plan;
  return Plan;
}

// The sum may pass midnight: 2.5 hours give 81000 + 9000 = 90000 s, which is 01:00 on the day
// after NightDate.
IHPDateTime AtNight(long double Seconds) {
  return THPDateTime::CreateDateSeconds(NightDate, NightStartSeconds + Seconds);
}

// The English locale is passed explicitly, so month names do not follow the system's language. The
// end is written without its date.
std::string PeriodText(const IHPDateTime& Start, const IHPDateTime& End) {
  return "Period: " + HPDateTimeToStrLCID("dd-mmm-yyyy hh:nn:ssss", Start, EnglishLCID, -1) + " to " +
         HPDateTimeToStrLCID("hh:nn:ssss", End, EnglishLCID, -1);
}

}  // namespace

IHPDateTime DemoNightStart() { return AtNight(0); }

IHPDateTime DemoNightEnd() { return AtNight(Night().Seconds()); }

TNavigatorDemoWindow::TNavigatorDemoWindow(QWidget* Parent) : QWidget(Parent) {
  setObjectName("NavigatorDemo");
  FNavigator = new TQVTimeNavigatorPanel(this);
  FNavigator->setObjectName("Navigator");
  FNavigator->setFixedHeight(19);
  FPeriod = new QLabel(this);
  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(FNavigator);
  Layout->addWidget(FPeriod);
  Layout->addStretch(1);

  FNavigator->SetFirstStartTime(DemoNightStart());
  FNavigator->SetLastEndTime(DemoNightEnd());
  FNavigator->SetPatientText("DEMO-0001 F 12-MAY-1968 Demo_Patient");
  // A TDateTime counts days, so the start adds 81000 / 86400 = 0.9375. The lights-off and
  // lights-on seconds are divided by 86400 for the same reason.
  const TDateTime Day = NightDate + static_cast<double>(NightStartSeconds / 86400);
  FNavigator->VideoRanges().Add(
      std::make_unique<TDateTimeRange>(Day + Night().LightsOff() / 86400, Day + Night().LightsOn() / 86400));
  FNavigator->SetPeriod(AtNight(2.5L * 3600), AtNight(3 * 3600));
  FNavigator->Repaint();
  // The first text is set by hand because the handlers are attached only below, after SetPeriod.
  FPeriod->setText(QString::fromStdString(PeriodText(FNavigator->PeriodStart(), FNavigator->PeriodEnd())));
  const auto Show = [this](TQVCustomTimingPanel*, const IHPDateTime& Start, const IHPDateTime& End) {
    FPeriod->setText(QString::fromStdString(PeriodText(Start, End)));
  };
  FNavigator->OnPeriodDrag = Show;
  FNavigator->OnPeriodChanged = Show;
}

std::unique_ptr<TQVUnicodeHintWindow> ShowHintSamples(TNavigatorDemoWindow& Window) {
  TQVTimeNavigatorPanel& Navigator = *Window.Navigator();
  const TRect& Period = Navigator.PeriodRect();
  // The hint is fetched before the pause is set; the other way round, fetching it would put the
  // usual pause back.
  const std::string PeriodHint = Navigator.GetAreaHint(acPeriod);
  // Kept up for a look (asking the hint sets the usual pause).
  SetHintHidePause(3600000);
  ActivateApplicationHint(Navigator.mapToGlobal(QPoint((Period.Left + Period.Right) / 2, Period.Bottom)), PeriodHint);
  auto Lines = std::make_unique<TQVUnicodeHintWindow>();
  // The bytes c3 a4 are the UTF-8 form of a letter outside ASCII.
  const std::string Text =
      "<FG=255;BG=65535>Apnea\t12\r\n<FG=16777215;BG=8388608>Hypopnea\t7\r\nDesaturation\t31\r\n"
      "<FG=32768;BG=16777215>Arousal (sp\xc3\xa4t)\t4";
  const QPoint At = Navigator.mapToGlobal(QPoint(Navigator.width() / 2 + 200, Navigator.height() + 40));
  // The rectangle is measured from the same text that is shown and then moved to At, so both calls
  // must be given the same string.
  Lines->ActivateHint(Lines->CalcHintRect(600, Text).translated(At), Text);
  return Lines;
}

// The start and end repeat the 2.5 and 3 hours of the navigator's period; change both places
// together.
std::unique_ptr<TFormEditScreenTime> MakeScreenTimeDemo() {
  auto Form = std::make_unique<TFormEditScreenTime>();
  Form->SetRangeStart(DemoNightStart());
  Form->SetRangeEnd(DemoNightEnd());
  Form->SetStartTime(AtNight(2.5L * 3600));
  Form->SetEndTime(AtNight(3 * 3600));
  return Form;
}

}  // namespace quorvel::demo
