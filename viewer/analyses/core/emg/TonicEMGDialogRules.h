// What the tonic EMG dialog decides without a window: the output frequencies offered for a signal, the checks
// of the typed parameters and of the output file name, and the proposed output file name.
#pragma once

#include <string>
#include <vector>

namespace quorvel {

// The output frequencies (texts, ascending) for a signal of Rate Hz: the whole quotients Rate / n for n = Rate
// down to 1 when Rate is whole, else Rate alone.
std::vector<std::string> TonicEMGOutputFrequencies(long double Rate);

// The six parameters as typed (either decimal separator).
struct TTonicEMGParameterTexts {
  std::string HighPass;
  std::string NotchCenter;
  std::string NotchBandwidth;
  std::string MedianWindow;
  std::string PercentileWindow;
  std::string Percentile;
};

// One "- Invalid value: <name>." line per parameter outside its range for a signal of Rate Hz (a text that
// does not read as a number counts as -1); none when all hold.
std::vector<std::string> TonicEMGParameterErrors(long double Rate, const TTonicEMGParameterTexts& Texts);

// The lines of what is wrong with FileName as the output file (none when it is fine): a name no output can be
// written at (CanWriteOutputName: decided by looking, nothing made or opened there), one of OpenFiles (the same
// file under any name: links followed, hard links too), an extension other than ".edf" or ".EDF".
std::vector<std::string> TonicEMGOutputFileNameErrors(const std::string& FileName,
                                                      const std::vector<std::string>& OpenFiles);

// The proposed output file in Folder for SignalText ("" for a blank signal text): the signal text reduced to
// letters, digits, blanks, "+", "-" and "_" (else "TonicEMGAnalysisResult"), after the common name of the open
// files when they have one; a number from 0 on is appended while such a file exists.
std::string ProposeTonicEMGOutputFileName(const std::string& SignalText, const std::vector<std::string>& OpenFiles,
                                          const std::string& Folder);

}  // namespace quorvel
