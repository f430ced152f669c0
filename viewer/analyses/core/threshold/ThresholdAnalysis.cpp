// Counting the excesses per sample and appending one result line per input after a successful run.
#include "viewer/analyses/core/threshold/ThresholdAnalysis.h"

#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/FileOperations.h"
#include "foundation/Format.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/analyses/core/threshold/ThresholdResultFile.h"

namespace quorvel {

namespace {

// The combination Index of Array when it holds samples; nullptr otherwise.
const TEDFSamplesCombiSignal* ThresholdSignalOf(const TCustomEDFCombiSignalArray& Array, int32_t Index) {
  if (Index < 0 || Index >= Array.Count()) return nullptr;
  return dynamic_cast<const TEDFSamplesCombiSignal*>(&Array.Signals(Index));
}

// Samples screened at a time for an excess.
constexpr size_t ThresholdStretch = 16;

// Whether any of the ThresholdStretch values from V is at or below Low or at or above High (a NaN is
// neither).
bool ThresholdStretchHasExcess(const double* V, double Low, double High) {
#if defined(__SSE2__)
  // Two lanes at a time; a NaN compares false.
  const __m128d L = _mm_set1_pd(Low);
  const __m128d H = _mm_set1_pd(High);
  __m128d Any = _mm_setzero_pd();
  for (size_t K = 0; K < ThresholdStretch; K += 2) {
    const __m128d X = _mm_loadu_pd(V + K);
    Any = _mm_or_pd(Any, _mm_or_pd(_mm_cmple_pd(X, L), _mm_cmpge_pd(X, H)));
  }
  return _mm_movemask_pd(Any) != 0;
#else
  bool Any = false;
  for (size_t K = 0; K < ThresholdStretch; ++K) Any |= (V[K] <= Low) | (V[K] >= High);
  return Any;
#endif
}

}  // namespace

bool TThresholdAnalysisSignal::Initialise() {
  if (!TCustomEDFAnalysisSamplesInputSignal::Initialise()) return false;
  UpperCount = 0;
  LowerCount = 0;
  UpperArea = 0;
  LowerArea = 0;
  Inverted = ThresholdMax < ThresholdMin;
  // Looked up once: a block may hold a single sample, and the lookup checks the signal's class. Without a
  // sampled main combination the pointer stays empty and every block asks the array, which raises as before.
  FSignal = ThresholdSignalOf(CombiArray(), MainCombiSignal());
  return true;
}

bool TThresholdAnalysisSignal::ProcessBlock() {
  const TEDFSamplesCombiSignal& Signal = FSignal != nullptr ? *FSignal : CombiArray().SamplesSignal(MainCombiSignal());
  CountSamples(std::span<const double>(Signal.Samples().data(), static_cast<size_t>(Signal.SampleCount())));
  return true;
}

void TThresholdAnalysisSignal::CountSamples(std::span<const double> Values) {
  // Most samples lie between the levels. A stretch of them is first screened for an excess; only a stretch
  // holding one is counted sample by sample, in order, so the long-double sums add the same terms in the same
  // order as a count of every sample would. The comparisons are exact in double; only the distances of the
  // samples beyond a level are summed in long double.
  const double Max = ThresholdMax;
  const double Min = ThresholdMin;
  const double Low = Inverted ? Max : Min;
  const double High = Inverted ? Min : Max;
  const auto Count = [&](std::span<const double> Part) {
    if (!Inverted) {
      for (const double V : Part) {
        if (V <= Min) {
          ++LowerCount;
          LowerArea += static_cast<long double>(Min) - V;
        } else if (V >= Max) {
          ++UpperCount;
          UpperArea += static_cast<long double>(V) - Max;
        }
      }
    } else {
      for (const double V : Part) {
        if (V >= Min) {
          ++LowerCount;
          LowerArea += static_cast<long double>(V) - Min;
        } else if (V <= Max) {
          ++UpperCount;
          UpperArea += static_cast<long double>(Max) - V;
        }
      }
    }
  };
  size_t I = 0;
  for (; I + ThresholdStretch <= Values.size(); I += ThresholdStretch)
    if (ThresholdStretchHasExcess(Values.data() + I, Low, High)) Count(Values.subspan(I, ThresholdStretch));
  Count(Values.subspan(I));
  FSampleCounter += static_cast<int64_t>(Values.size());
}

long double TThresholdAnalysisSignal::Rate() const {
  return CombiArray().SamplesSignal(MainCombiSignal()).SampleFrequency();
}

double TThresholdAnalysisSignal::TimeExcessUpper() const {
  return static_cast<double>(static_cast<long double>(UpperCount) / Rate());
}
double TThresholdAnalysisSignal::AreaExcessUpper() const { return static_cast<double>(UpperArea / Rate()); }
double TThresholdAnalysisSignal::TimeExcessLower() const {
  return static_cast<double>(static_cast<long double>(LowerCount) / Rate());
}
double TThresholdAnalysisSignal::AreaExcessLower() const { return static_cast<double>(LowerArea / Rate()); }

TThresholdAnalysis::TThresholdAnalysis() { SetKeepReadingOnChange(true); }

int32_t TThresholdAnalysis::AddSignal(const std::string& Expression, const std::string& Label,
                                      const std::string& FilterText) {
  return AddInputSignal(InputSignalClass<TThresholdAnalysisSignal>(), Expression, Label, FilterText);
}

bool TThresholdAnalysis::Execute() {
  // Appending text to a recording would ruin it: the same file under any name is refused.
  if (const TCustomEDFFilesList* Files = FilesList();
      Files != nullptr && !OutputFileName.empty() && IndexOfSameFile(OutputFileName, Files->FileNames()) >= 0) {
    Errors.Add(Format("The file \"%s\" is an open recording and cannot take the results", {OutputFileName}));
    return false;
  }
  // So would rewriting the program's own files.
  if (const std::string Refusal = ProtectedTargetRefusal("The results", OutputFileName, ProtectedFiles());
      !Refusal.empty()) {
    Errors.Add(Refusal);
    return false;
  }
  // And so would adding lines to another file (a user's notes): told before the run, and checked again when
  // the lines are written.
  if (const std::string Refusal = ThresholdTargetRefusal(OutputFileName); !Refusal.empty()) {
    Errors.Add(Refusal);
    return false;
  }
  if (!TCustomEDFSignalAnalysis::Execute()) return false;
  std::vector<TThresholdResultLine> Lines;
  for (int32_t I = 0; I < InputCount(); ++I) {
    const auto& In = static_cast<const TThresholdAnalysisSignal&>(Input(I));
    const TEDFSamplesCombiSignal& Signal = CombiArray().SamplesSignal(In.MainCombiSignal());
    TThresholdResultLine Line;
    if (const TCustomEDFCombinationSignalSource* Source = Signal.GetSource(0))
      Line.FileName = Source->SourceFile()->FileName();
    Line.Label = In.Label();
    Line.Combination = Signal.Definition();
    Line.Start = Signal.WindowStart();
    // The window analysed ends one sample period after its last sample: a night of 256-Hz
    // samples from 22:30:00 to 06:30:00 ends at 06:30:00, not at its last sample's 06:29:59.996.
    Line.End = Signal.WindowEnd() && Signal.SampleFrequency() > 0
                   ? CopyHPDateTimePlusSeconds(Signal.WindowEnd(), 1.0L / Signal.SampleFrequency())
                   : Signal.WindowEnd();
    Line.ThresholdMax = In.ThresholdMax;
    Line.TimeExcessUpper = In.TimeExcessUpper();
    Line.AreaExcessUpper = In.AreaExcessUpper();
    Line.ThresholdMin = In.ThresholdMin;
    Line.TimeExcessLower = In.TimeExcessLower();
    Line.AreaExcessLower = In.AreaExcessLower();
    Line.Dimension = Signal.GetPhysicalDimension();
    Lines.push_back(std::move(Line));
  }
  std::string Error;
  if (!AppendThresholdResults(OutputFileName, Lines, Error)) {
    Errors.Add(Error);
    return false;
  }
  return true;
}

}  // namespace quorvel
