// The tonic EMG filter chain, its decimation and the output file's start.
#include "viewer/analyses/core/emg/TonicEMGAnalysis.h"

#include <cmath>

#include "foundation/Format.h"
#include "foundation/Locale.h"
#include "foundation/NumericHelpers.h"
#include "recording/edf/EDFplusTimeBase.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/filters/FilterFactory.h"
#include "recording/signals/EDFCombiSignalArray.h"

namespace quorvel {

namespace {

// English settings keep the decimal point whatever the user's locale is, so 0.5 gives "HP(1/0.5)"
// and not a comma form.
std::string EnglishText(std::string_view Fmt, std::initializer_list<TVarRec> Args) {
  return Format(Fmt, Args, EnglishFormatSettings());
}

}  // namespace

// The defaults give HP(1/10) twice, NOTCH(1/50/1), ABS(1), MEDIAN(1/2) and PERCENTILLIAN(1/5/30).
// Rectifying has to precede the smoothing, because the median of a signed EMG stays near zero
// whatever its level.
std::vector<std::string> TonicEMGFilterTexts(const TTonicEMGParameters& P) {
  // The median and percentile texts name their gain (1) first, like the others: their first value is the
  // gain, so a window given there would scale the level instead of setting the window.
  return {EnglishText("HP(1/%g)", {P.HighPass}),
          EnglishText("HP(1/%g)", {P.HighPass}),
          EnglishText("NOTCH(1/%g/%g)", {P.NotchCenter, P.NotchBandwidth}),
          "ABS(1)",
          EnglishText("MEDIAN(1/%g)", {P.MedianWindow}),
          EnglishText("PERCENTILLIAN(1/%g/%g)", {P.Percentile, P.PercentileWindow})};
}

// The percent sign is passed as an argument, which keeps it out of the format's own syntax. The
// defaults give "HP:10Hz Notch:50/1Hz Median:2s Percentillian:5%/30s", 51 of the 80 characters an
// EDF prefiltering field holds.
std::string TonicEMGPrefiltering(const TTonicEMGParameters& P) {
  return EnglishText(
      "HP:%gHz Notch:%g/%gHz Median:%gs Percentillian:%g%s/%gs",
      {P.HighPass, P.NotchCenter, P.NotchBandwidth, P.MedianWindow, P.Percentile, "%", P.PercentileWindow});
}

// Parameters and DecimationFactor must be set before this call, since the filters and the output
// rate are built from them. Earlier results are dropped first, so a repeated call starts afresh.
bool TCustomTonicEMGAnalysisSignal::Initialise() {
  FError.clear();
  FFilters.clear();
  FOutputSignal = nullptr;
  if (!TEDFAnalysisSamplesInOutSignal::Initialise()) return false;
  if (MainCombiSignal() < 0) {
    FError = "No signal";
    return false;
  }
  const TEDFSamplesCombiSignal& Signal = CombiArray().SamplesSignal(MainCombiSignal());
  const auto Rate = static_cast<double>(Signal.SampleFrequency());
  for (const std::string& Text : TonicEMGFilterTexts(Parameters)) {
    std::unique_ptr<TCustomFilter> Filter;
    try {
      Filter = CreateFilterFromString(Text);
      if (Filter) {
        // Both sample types are double because the stages run in place on one buffer of doubles.
        // The rate is set before the settings are checked, so that the check sees the complete
        // filter.
        Filter->InputSampleType = fstDouble;
        Filter->SetOutputSampleType(fstDouble);
        Filter->SetSampleFrequency(Rate);
        if (Filter->FirstInvalidSetting() != 0) Filter.reset();
      }
    } catch (const std::exception&) {
      Filter.reset();
    }
    // A null result, an exception and an invalid setting all end up here as an empty pointer. The
    // stages already built are dropped too, so a partial chain is never left behind.
    if (!Filter) {
      FError = Format("Invalid filter string: \"%s\"", {Text});
      FFilters.clear();
      return false;
    }
    FFilters.push_back(std::move(Filter));
  }
  FFirstBlock = true;
  ClearOutputSignals();
  const double SourceRate =
      Signal.SourceCount() > 0 ? static_cast<double>(Signal.SamplesSource(0).SampleFrequency()) : Rate;
  AddOutputSignal("TonicEMG", -32767, "Tonic EMG Analysis", "", TonicEMGPrefiltering(Parameters), 30, 0,
                  Signal.GetPhysicalDimension(), 32767, SourceRate / DecimationFactor);
  // Non-owning pointer to the signal just added; the output list keeps ownership, so clearing that
  // list makes it invalid.
  FOutputSignal = OutputSignals().back().get();
  FCountdown = DecimationFactor;
  return true;
}

bool TCustomTonicEMGAnalysisSignal::ProcessBlock() {
  try {
    const TEDFSamplesCombiSignal& Signal = CombiArray().SamplesSignal(MainCombiSignal());
    const auto Count = static_cast<size_t>(Signal.SampleCount());
    // An empty block leaves the first-block flag set, so the steady-state start waits for real
    // samples.
    if (Count == 0) return true;
    FBlock.assign(Signal.Samples().begin(), Signal.Samples().begin() + static_cast<std::ptrdiff_t>(Count));
    if (FFirstBlock) {
      for (auto& Filter : FFilters) Filter->SetSteadyStateStart(true);
      FFirstBlock = false;
    }
    FSampleCounter += static_cast<int64_t>(Count);
    // The last index is inclusive, hence Count - 1. Each stage reads what the previous one left in
    // FBlock, which is a copy, so the input samples stay unchanged.
    for (auto& Filter : FFilters) Filter->Process(FBlock, FBlock, 0, static_cast<int32_t>(Count) - 1);
    // The countdown carries over between blocks, so block sizes need not be multiples of the
    // factor. With factor 200 and blocks of 150, the first block pushes nothing and leaves 50, and
    // the second pushes its sample 49, which is sample 199 overall.
    for (const double Value : FBlock)
      if (--FCountdown == 0) {
        FOutputSignal->Fifo().PushValue(FOutputSignal->PhysicalToDigital(Value));
        FCountdown = DecimationFactor;
      }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TTonicEMGAnalysis::TTonicEMGAnalysis() {
  SetAnnotationSamplesPerSecond(0);
  OutputRate = 1;
  TTonicEMGAnalysis::SetDefaults();
}

// OutputRate is not among the parameters and keeps its value here.
void TTonicEMGAnalysis::SetDefaults() { Parameters = TTonicEMGParameters(); }

int32_t TTonicEMGAnalysis::AddSignal(const std::string& Expression, const std::string& Label, const std::string&) {
  return AddInputSignal(InputSignalClass<TTonicEMGAnalysisSignal>(), Expression, Label, "");
}

// Parameters and factors are handed out before the base step because the inputs build their
// filters and outputs from them.
bool TTonicEMGAnalysis::Initialise() {
  for (int32_t I = 0; I < InputCount(); ++I) {
    auto& Emg = static_cast<TCustomTonicEMGAnalysisSignal&>(Input(I));
    Emg.Parameters = Parameters;
    const long double Rate = CombiArray().SamplesSignal(Emg.MainCombiSignal()).SampleFrequency();
    // The factor is whole, so the real output rate can differ slightly from the one asked for: 200
    // Hz at 0.3 Hz gives 667, or about 0.29985 Hz. A rate of zero or less gives 0 and is refused
    // below, as is 100 Hz at 250 Hz, where 0.4 rounds to 0.
    const int64_t Factor = OutputRate > 0 ? RoundAwayFromZero(Rate / OutputRate) : 0;
    if (Factor < 1 || Factor > INT32_MAX) {
      Errors.Add(Format("Output rate %g Hz does not fit signal \"%s\"", {OutputRate, Emg.Label()}));
      return false;
    }
    Emg.DecimationFactor = static_cast<int32_t>(Factor);
  }
  if (!TCustomEDFSignalAnalysis::Initialise()) {
    // Only inputs that recorded a reason add a message; the others are skipped.
    for (int32_t I = 0; I < InputCount(); ++I) {
      const auto& Emg = static_cast<const TCustomTonicEMGAnalysisSignal&>(Input(I));
      if (!Emg.Error().empty()) Errors.Add(Emg.Error());
    }
    return false;
  }
  if (TEDFplusFile* File = OutputFile()) {
    // No record is written yet: the samples are relabelled, not moved. The annotation list forgets its start
    // first, so that it takes the new one as is instead of keeping record 0 at its old time.
    const IHPDateTime Start = File->FileInfo().GetStartTime();
    File->Annotations().SetStartDateTime(nullptr);
    // A smoothed value describes the middle of its window, not the end. With the defaults the
    // shift is -(2 + 30) / 2 = -16 seconds, so a start of 22:00:00 becomes 21:59:44.
    SetEDFStartTime(*File,
                    THPDateTime::CreateOffset(
                        Start, -static_cast<long double>(Parameters.MedianWindow + Parameters.PercentileWindow) / 2));
    File->Flush();
  }
  return true;
}

}  // namespace quorvel
