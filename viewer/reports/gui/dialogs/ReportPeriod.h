// The report dialog's decisions that need no window: date-times as whole seconds (the pickers hold whole
// seconds, a recording may start at a fraction), the check of a reported period against the recording, the
// longest lights-off interval among the annotations, the check of a new template's name, and the words for a
// report that cannot be made.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/HPDateTime.h"

namespace quorvel {

class TCustomEDFplusAnalysisXMLReportGenerator;
class TEDFPlusAnnotation;

// Seconds since 1899-12-30 00:00:00, the fraction of a second dropped; 0 for an empty handle.
int64_t WholeSecondsOf(const IHPDateTime& Value);
// The same to the next whole second where Value lies within one: the whole-second bound that reaches it.
int64_t WholeSecondsUpOf(const IHPDateTime& Value);
// The same to the nearest second (half a second up, on the picoseconds: ClockSecondsOf, the rule of every instant
// a report prints): an instant as the clock reads it. Marks placed on the screen may lie a few milliseconds off the
// second meant (22:30:59.973 for 22:31:00), so the report takes the lights and the annotations it offers as period
// bounds this way.
int64_t NearestWholeSecondsOf(const IHPDateTime& Value);
// The date-time of a whole-second count.
IHPDateTime DateTimeOfWholeSeconds(int64_t Seconds);

// Start and end within [RecordingStart, RecordingEnd] (inclusive, all in whole seconds) and End after Start.
bool IsReportPeriodValid(int64_t Start, int64_t End, int64_t RecordingStart, int64_t RecordingEnd);

// The longest interval from a "Lights off" annotation to the next "Lights on" annotation after it (texts
// without their tag, ignoring case); a tie keeps the first, a "Lights on" without a "Lights off" before it is
// ignored. Onsets in seconds from the annotation list's start. False when no interval of positive length.
bool FindLightsOffPeriod(const std::vector<TEDFPlusAnnotation*>& Annotations, long double& LightsOff,
                         long double& LightsOn);

// What the lights marks among Annotations say when they give no lights-off interval (FindLightsOffPeriod): "Lights
// off and lights on are not marked", "Lights off is marked at 22:31, lights on is not", "Lights on is marked at
// 06:02, lights off is not" or "Lights on is marked at 06:02, before lights off at 22:31" (the first mark of each);
// Clock gives a mark's onset (seconds from its list's start) as the clock reads it ("22:31"). Empty when they give
// an interval.
std::string LightsMarksText(const std::vector<TEDFPlusAnnotation*>& Annotations,
                            const std::function<std::string(long double Onset)>& Clock);
// Seconds since 1899-12-30 as the clock's hours and minutes, "hh:mm".
std::string ClockMinutesText(int64_t Seconds);

// A template name that names a plain file in the template folder: not empty, no folder separator, not "."
// or "..", no character a file name cannot hold.
bool IsPlainTemplateName(const std::string& Name);

// The file name "Save as PDF" proposes: Folder joined with the recording's name, "_report_" and the recording's
// start date "yyyy-mm-dd" (whole seconds since 1899-12-30) with ".pdf"; without a name "report_" and the date,
// without a date (StartSeconds below 0) no date part; only the name when Folder is empty.
std::string ProposedReportPdfName(const std::string& Folder, const std::string& RecordingName, int64_t StartSeconds);

// Why the generator's last run failed, as the report dialog and edf-inspect --report say it: "The report cannot
// be made for this period: " and the generator's failures joined with Separator.
std::string ReportRunFailureText(const TCustomEDFplusAnalysisXMLReportGenerator& Generator,
                                 const std::string& Separator);

}  // namespace quorvel
