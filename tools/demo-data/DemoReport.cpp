// The report variant of the demo night.
#include "tools/demo-data/DemoReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/demo-data/DemoRecording.h"

namespace quorvel::demodata {

namespace {

// A time as the result documents write it: calendar date and seconds of the day. The demo night starts on
// 2024-03-14 at 22:30:00 (see MakeDemoRecording).
std::string ResultTime(const char* Element, double Seconds) {
  // 22.5 h are 81000 s, so 7200 s into the night is 88200 s: one day over, giving day 15 and 1800
  // s. The month is fixed, so the result holds only up to the end of March.
  const double OfDay = 22.5 * 3600 + Seconds;
  const int Day = 14 + static_cast<int>(std::floor(OfDay / 86400));
  char Text[160];
  // %g keeps six significant digits, enough for any whole second of a day.
  std::snprintf(Text, sizeof Text, "<%s><Year>2024</Year><Month>3</Month><Day>%d</Day><Seconds>%g</Seconds></%s>",
                Element, Day, std::fmod(OfDay, 86400), Element);
  return Text;
}

// Rounds to the nearest boundary, not down: with 30-s epochs 100 s becomes 90 s and 110 s becomes
// 120 s.
double EpochBoundary(double Seconds) { return std::round(Seconds / DemoNight::EpochSeconds) * DemoNight::EpochSeconds; }

}  // namespace

std::vector<CPAPStep> ReportCPAPSteps(const DemoNight& Night) {
  std::vector<CPAPStep> Steps;
  const double Start = EpochBoundary((Night.LightsOff() + Night.LightsOn()) / 2);
  int Pressure = 4;
  // At most five steps, 4 to 12, the last 160 minutes after Start; a shorter night ends the series
  // early. T stays strictly below lights on, so no step coincides with the switch-off.
  for (double T = Start; T < Night.LightsOn() && Pressure <= 12; T += 40 * 60, Pressure += 2)
    Steps.push_back({T, Pressure});
  Steps.push_back({Night.LightsOn(), 0});
  return Steps;
}

std::vector<double> ReportSplitPoints(const DemoNight& Night) {
  const double Span = Night.LightsOn() - Night.LightsOff();
  return {EpochBoundary(Night.LightsOff() + Span / 3), EpochBoundary(Night.LightsOff() + 2 * Span / 3)};
}

std::vector<std::pair<int, int>> SaturationHistogram(const DemoNight& Night) {
  std::vector<std::pair<int, int>> Bins;
  for (int Value = 85; Value <= 100; ++Value) Bins.push_back({Value, 0});
  // Whole seconds only, as those are the times the 1-Hz channel samples; lights on itself is
  // excluded.
  for (double T = std::ceil(Night.LightsOff()); T < Night.LightsOn(); T += 1) {
    // Clamping keeps the index below within the 16 bins and puts outliers into the end bins, so no
    // second is lost: 82 % counts at 85, index 0.
    const int Value = std::clamp(static_cast<int>(std::round(Night.SpO2(T))), 85, 100);
    ++Bins[static_cast<size_t>(Value - 85)].second;
  }
  return Bins;
}

std::string SaturationHistogramText(const DemoNight& Night) {
  int Most = 0;
  std::string Data = "[";
  for (const auto& [Value, Count] : SaturationHistogram(Night)) {
    // Data holds only the opening bracket before the first bin, so no comma precedes it. Empty
    // bins are written too, as in [[85,0],[86,4]].
    if (Data.size() > 1) Data += ",";
    Data += "[" + std::to_string(Value) + "," + std::to_string(Count) + "]";
    Most = std::max(Most, Count);
  }
  Data += "]";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><AnalysisResult>" + ResultTime("PeriodStart", Night.LightsOff()) +
         ResultTime("PeriodEnd", Night.LightsOn()) +
         "<Type>Automatic</Type><Name>Oxygen Saturation histogram</Name>"
         "<Result Type=\"Histogram\" Dimensions=\"XY\">"
         "<X><AxisLabel>Oxygen Saturation</AxisLabel><Dimension>%</Dimension><MinValue>85</MinValue>"
         "<MaxValue>100</MaxValue></X>"
         "<Y><AxisLabel>Seconds</AxisLabel><Dimension>s</Dimension><MinValue>0</MinValue><MaxValue>" +
         std::to_string(Most) + "</MaxValue></Y><Data>" + Data + "</Data></Result></AnalysisResult>";
}

std::vector<Annotation> ReportAnnotations(const DemoNight& Night) {
  std::vector<Annotation> Result;
  // Steps, split points and histogram are appended group by group, so the list as a whole is not
  // in time order. None has a duration.
  for (const CPAPStep& Step : ReportCPAPSteps(Night))
    Result.push_back({Step.Time, std::nullopt,
                      Step.Pressure == 0 ? "CPAP OFF" : "CPAP " + std::to_string(Step.Pressure) + "cm H2O"});
  for (const double T : ReportSplitPoints(Night)) Result.push_back({T, std::nullopt, "Split report"});
  Result.push_back({Night.LightsOn(), std::nullopt, SaturationHistogramText(Night)});
  return Result;
}

// The report annotations come after the scoring that MakeDemoRecording has already added; the
// signals are the same.
testsupport::EdfBuilder MakeDemoReportRecording(const std::shared_ptr<const DemoNight>& Night) {
  testsupport::EdfBuilder B = MakeDemoRecording(Night);
  for (const Annotation& A : ReportAnnotations(*Night)) B.Annotate(A.Onset, A.Text, A.Duration);
  return B;
}

// 30 samples in each 30-s record make 1 Hz. Only whole records are written: 28800 s give 960,
// while 100 s would give 3 and drop the last 10 s.
testsupport::EdfBuilder MakeDemoOverviewRecording(const std::shared_ptr<const DemoNight>& N) {
  testsupport::EdfBuilder B;
  B.Format(testsupport::EdfFormat::EdfPlusC)
      .Patient("DEMO-0001 F 12-MAY-1968 Demo_Patient")
      .Recording("Startdate 14-MAR-2024 PSG-0001 Demo_Tech Quorvel_demo-data")
      .Start(2024, 3, 14, 22, 30, 0)
      .RecordDuration(30)
      .Records(static_cast<int64_t>(std::floor(N->Seconds() / 30)));
  B.AddSignal(testsupport::EdfSignal("SpO2")
                  .Transducer("Finger pulse oximeter")
                  .Dimension("%")
                  .Reserved("Scale: 80, 100, %, , Limit")
                  .Physical(0, 100)
                  .Digital(0, 1000)
                  .SamplesPerRecord(30)
                  .Values([N](double T) { return std::round(N->SpO2(T)); }));
  B.AddSignal(
      testsupport::EdfSignal("Pulse").Dimension("bpm").Physical(0, 250).Digital(0, 2500).SamplesPerRecord(30).Values(
          [N](double T) { return std::round(N->Pulse(T)); }));
  B.AddSignal(
      testsupport::EdfSignal("Position").Physical(0, 4).Digital(0, 4).SamplesPerRecord(30).Values([N](double T) {
        return static_cast<double>(N->PositionAt(T));
      }));
  // EDF+ keeps the time of each record in an annotation signal, so one is needed although no
  // annotations are added here.
  B.AddAnnotationSignal();
  return B;
}

}  // namespace quorvel::demodata
