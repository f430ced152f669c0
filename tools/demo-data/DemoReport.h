// The report variant of the demo night: the scored night with what a sleep report shows beyond the scoring (a
// CPAP titration in the second half of the night, two split points, an oxygen-saturation histogram stored as an
// analysis-result annotation) and an overview recording of 1-Hz SpO2, pulse and position beside it. The
// analysis-result text is written here, in the documented format, so that this program needs none of the
// recording code and stays an independent source of truth for the tests that read its files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "edf-builder/EdfBuilder.h"
#include "tools/demo-data/DemoNight.h"

namespace quorvel::demodata {

struct CPAPStep {
  double Time = 0;
  int Pressure = 0;  // cm H2O; 0 = off
};

// The titration: from the middle of the lights-off period, 4 cm H2O raised by 2 every 40 minutes up to 12,
// switched off at lights on.
std::vector<CPAPStep> ReportCPAPSteps(const DemoNight& Night);
// The two split points, at a third and two thirds of the lights-off period, on epoch boundaries.
std::vector<double> ReportSplitPoints(const DemoNight& Night);
// Seconds of each whole SpO2 percentage from 85 to 100 between lights off and lights on (the 1-Hz samples the
// recording holds, values below 85 counted at 85).
std::vector<std::pair<int, int>> SaturationHistogram(const DemoNight& Night);
// The histogram as an analysis-result document, named "Oxygen Saturation histogram".
std::string SaturationHistogramText(const DemoNight& Night);
// Every annotation the report variant adds to the scored night.
std::vector<Annotation> ReportAnnotations(const DemoNight& Night);

// The demo recording with the report annotations.
testsupport::EdfBuilder MakeDemoReportRecording(const std::shared_ptr<const DemoNight>& Night);
// The overview recording: SpO2 (with the display scale "Scale: 80, 100, %, , Limit" in its reserved field),
// pulse and position at 1 Hz over the whole night, in 30-s records.
testsupport::EdfBuilder MakeDemoOverviewRecording(const std::shared_ptr<const DemoNight>& Night);

}  // namespace quorvel::demodata
