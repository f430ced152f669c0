// The decisions of the analysis dialogs that need no window: the signals offered for analysis, the default
// signal taken from a most-recently-used list or from default labels, and the lights-off period of a
// recording's annotations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {

class TCustomEDFFilesList;
class TCustomEDFplusAnnotationList;

// One signal offered for analysis: the combination definition, the screen signal's filter chain (carried
// along, not used by the analyses), whether it is a screen signal, and the text shown.
class TAnalysisSignalInfo {
 public:
  TAnalysisSignalInfo(std::string Label, bool IsScreenSignal, std::string FilterText, std::string Definition)
      : Definition(std::move(Definition)),
        FilterText(std::move(FilterText)),
        IsScreenSignal(IsScreenSignal),
        Label(std::move(Label)) {}
  std::string Definition;
  std::string FilterText;
  bool IsScreenSignal;
  std::string Label;
};

using TAnalysisSignalInfoList = std::vector<std::unique_ptr<TAnalysisSignalInfo>>;

// MRU entries name their signal with a prefix.
inline constexpr const char* ScreenSignalPrefix = "screen::";
inline constexpr const char* FileSignalPrefix = "file::";

// The text after the first two ":"-separated tokens ("screen::EMG RAT" gives "EMG RAT").
std::string StripSignalPrefix(const std::string& Entry);

// The default signal: the first MRU entry "screen::" naming an offered screen signal (labels ignoring case),
// else the first entry "file::" whose label some file's signal carries (files and signals in order), else
// the first default label found as a screen signal, then as a file signal. False (Label and Definition
// empty) when none is found.
bool FindDefaultSignal(const std::vector<std::string>& MRU, const TAnalysisSignalInfoList& ScreenSignals,
                       TCustomEDFFilesList* FilesList, const std::vector<std::string>& DefaultLabels,
                       std::string& Label, std::string& Definition);

// The lights-off period of the annotations: usable only when the lights family matches exactly twice, first
// "Lights off", then "Lights on" (texts without their tag); their onsets (seconds from the list start).
bool FindLightsOffPeriod(TCustomEDFplusAnnotationList& List, long double& LightsOff, long double& LightsOn);

}  // namespace quorvel
