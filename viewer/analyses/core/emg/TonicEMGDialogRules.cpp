// The tonic EMG dialog's rules.
#include "viewer/analyses/core/emg/TonicEMGDialogRules.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "foundation/FileNamePatterns.h"
#include "foundation/FileOperations.h"
#include "foundation/Format.h"
#include "foundation/Locale.h"
#include "foundation/NumberTexts.h"
#include "foundation/OutputNameCheck.h"
#include "foundation/Paths.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

namespace {

// Turns the dialog's typed texts, a signal's rate and the open files into frequencies to offer,
// error lines and a proposed file name, keeping no state between calls. An empty list of error
// lines means the input passed. Parameter texts go through one helper that trims them and answers
// -1 for what does not parse; as no accepted range reaches below 0, the range tests catch
// unreadable input too.
long double LenientNumber(const std::string& Text) {
  long double Value = 0;
  return TryStrToFloatDetect(Trim(Text), Value, true) ? Value : -1;
}

}  // namespace

std::vector<std::string> TonicEMGOutputFrequencies(long double Rate) {
  std::vector<std::string> Result;
  if (!std::isfinite(Rate) || Rate <= 0) return Result;
  // A fractional rate has no whole divisors to list, and above 1e9 the countdown below would run
  // for billions of steps, so both cases offer the rate alone.
  if (Rate != std::floor(Rate) || Rate > 1e9L) {
    Result.push_back(Format("%g", {Rate}, EnglishFormatSettings()));
    return Result;
  }
  const auto R = static_cast<int64_t>(Rate);
  // N falls, so the quotients rise and need no sorting: for 10, N = 10, 5, 2 and 1 give 1, 2, 5
  // and 10.
  for (int64_t N = R; N >= 1; --N)
    if (R % N == 0) Result.push_back(std::to_string(R / N));
  return Result;
}

std::vector<std::string> TonicEMGParameterErrors(long double Rate, const TTonicEMGParameterTexts& Texts) {
  std::vector<std::string> Lines;
  auto Check = [&Lines](bool Holds, const char* Name) {
    if (!Holds) Lines.push_back(Format("- Invalid value: %s.", {Name}));
  };
  const long double Half = Rate / 2;
  const long double HighPass = LenientNumber(Texts.HighPass);
  const long double Centre = LenientNumber(Texts.NotchCenter);
  const long double Bandwidth = LenientNumber(Texts.NotchBandwidth);
  Check(HighPass >= 0 && HighPass <= Half, "HP filter -3dB value");
  Check(Centre >= 0 && Centre <= Half, "Notch filter center frequency");
  // An unreadable or negative center already has its own line. The band reaches half its width to
  // each side and must stay within 0 to Half: at 200 Hz a center of 90 leaves min(10, 90) = 10, so
  // a bandwidth up to 20 passes. A center above Half makes that limit negative, so the bandwidth
  // is reported as well.
  if (Centre >= 0)
    Check(Bandwidth / 2 >= 0 && Bandwidth / 2 <= std::min(Half - Centre, Centre), "Notch filter bandwidth value");
  const long double Median = LenientNumber(Texts.MedianWindow);
  const long double Window = LenientNumber(Texts.PercentileWindow);
  const long double Percent = LenientNumber(Texts.Percentile);
  Check(Median >= 1 && Median <= 3600, "Median window size");
  Check(Window >= 1 && Window <= 3600, "Percentillian window size");
  Check(Percent >= 0 && Percent <= 100, "Percentillian percentage");
  return Lines;
}

std::vector<std::string> TonicEMGOutputFileNameErrors(const std::string& FileName,
                                                      const std::vector<std::string>& OpenFiles) {
  // Decided by looking: nothing is made, opened or removed at the name (a link there stays as it is, a FIFO is
  // never opened).
  if (Trim(FileName).empty() || !CanWriteOutputName(FileName)) return {"Invalid output filename"};
  // The same file under any name: a link, a hard link, another spelling of the path.
  if (IndexOfSameFileOrName(FileName, OpenFiles) >= 0) return {"Selected output filename is already in use"};
  const std::string Extension = ExtractFileExt(FileName);
  if (Extension != ".edf" && Extension != ".EDF")
    return {"Selected output filename has an invalid extension.", "Extension should be \"edf\" or \"EDF\""};
  return {};
}

std::string ProposeTonicEMGOutputFileName(const std::string& SignalText, const std::vector<std::string>& OpenFiles,
                                          const std::string& Folder) {
  if (Trim(SignalText).empty()) return "";
  std::string Name;
  // Slashes and dots are dropped, so the signal text cannot add a folder or an extension:
  // "EMG/chin.L" becomes "EMGchinL".
  for (const char C : SignalText)
    if (IsLetterChar(C) || IsDigitChar(C) || C == ' ' || C == '+' || C == '-' || C == '_') Name += C;
  Name = Trim(Name);
  if (Name.empty()) Name = "TonicEMGAnalysisResult";
  std::string Prefix = ExtractFileBaseName(CommonFileNamePattern(OpenFiles, 5, false));
  // Without a "*", find gives npos and substr keeps the whole text.
  Prefix = Prefix.substr(0, Prefix.find('*'));
  // Only a shared beginning of five characters or more, also where it is a whole name.
  if (Prefix.size() < 5) Prefix.clear();
  while (!Prefix.empty() && Prefix.back() == '.') Prefix.pop_back();
  if (!Prefix.empty()) Name = Prefix + "-" + Name;
  std::string Base = Folder;
  if (!Base.empty() && Base.back() != '/') Base += '/';
  std::string Result = Base + Name + ".edf";
  std::error_code Error;
  // With X.edf taken, X0.edf is tried next, then X1.edf. A failed lookup counts as not existing
  // and ends the loop instead of throwing.
  for (int32_t N = 0; std::filesystem::exists(Result, Error); ++N) Result = Base + Name + std::to_string(N) + ".edf";
  return Result;
}

}  // namespace quorvel
