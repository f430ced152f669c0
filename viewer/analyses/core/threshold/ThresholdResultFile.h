// The comma-separated file that collects the results of many threshold runs: one line per analysed signal,
// a header line when the file is new, and every earlier byte of the file kept as it was. No other file takes
// the lines.
#pragma once

#include <string>
#include <vector>

#include "foundation/HPDateTime.h"

namespace quorvel {

inline constexpr const char* ThresholdResultHeader =
    "Filename,SignalLabel,SignalCombination,StartDateTime,EndDateTime,ThresholdMax,TimeExcessUpper(s),"
    "AreaExcessUpper,ThresholdMin,TimeExcessLower(s),AreaExcessLower,ExcessAreaDimension";

// The results of one analysed signal: times in seconds, areas in the signal's unit times seconds.
struct TThresholdResultLine {
  std::string FileName;
  std::string Label;
  std::string Combination;
  IHPDateTime Start;
  IHPDateTime End;
  double ThresholdMax = 0;
  double TimeExcessUpper = 0;
  double AreaExcessUpper = 0;
  double ThresholdMin = 0;
  double TimeExcessLower = 0;
  double AreaExcessLower = 0;
  // The signal's physical dimension; the file gets it followed by "*s".
  std::string Dimension;
};

// One line without its line end: the texts quoted (a quote inside doubled), the times as
// "dd.mm.yyyy hh:nn:ss", the numbers in the general form with 18 significant digits and a decimal point.
std::string ThresholdResultLineText(const TThresholdResultLine& Line);

// Why a file that is not one of these results takes none.
inline constexpr const char* ThresholdForeignFileReason = "that file is not a file of threshold results";

// Why FileName cannot take the results, as "The results cannot be saved as <FileName>: <why>"; empty when it
// can: it does not exist (a link at the name that leads nowhere: the file it names is made), or it is empty, or its
// first line is the header. Looks at the file's first line only, so that a run is refused before it starts.
std::string ThresholdTargetRefusal(const std::string& FileName);

// Appends Lines to FileName, each ended by "\r\n": a missing file (also the file a link at the name leads to)
// is made with the header line first; an existing one takes them only when it is empty (the header first) or its
// first line is the header, and keeps all its bytes (a last line without its line end gets "\r\n" first). The
// file is locked while it is read and appended to, with the lock every appending writer takes (TAppendFile), so
// that two runs at once lose no line. False with Error when it fails, and with the refusal of
// ThresholdTargetRefusal for another file.
bool AppendThresholdResults(const std::string& FileName, const std::vector<TThresholdResultLine>& Lines,
                            std::string& Error);

}  // namespace quorvel
