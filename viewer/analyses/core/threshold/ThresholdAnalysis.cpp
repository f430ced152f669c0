// Counting the excesses per sample and appending one result line per input after a successful run.
#include "viewer/analyses/core/threshold/ThresholdAnalysis.h"

#include <vector>

#include "foundation/Format.h"
#include "recording/files/EDFFilesList.h"
#include "recording/files/EdfSequentialFileFinder.h"
#include "viewer/analyses/core/threshold/ThresholdResultFile.h"

namespace quorvel {

bool TThresholdAnalysisSignal::Initialise() {
  if (!TCustomEDFAnalysisSamplesInputSignal::Initialise()) return false;
  UpperCount = 0;
  LowerCount = 0;
  UpperArea = 0;
  LowerArea = 0;
  Inverted = ThresholdMax < ThresholdMin;
  return true;
}

bool TThresholdAnalysisSignal::ProcessBlock() {
  const TEDFSamplesCombiSignal& Signal = CombiArray().SamplesSignal(MainCombiSignal());
  CountSamples(std::span<const double>(Signal.Samples().data(), static_cast<size_t>(Signal.SampleCount())));
  return true;
}

void TThresholdAnalysisSignal::CountSamples(std::span<const double> Values) {
  // The comparisons are exact in double; only the distances of the samples beyond a level are summed in long
  // double, so that the common sample between the levels costs two double comparisons.
  const double Max = ThresholdMax;
  const double Min = ThresholdMin;
  if (!Inverted) {
    for (const double V : Values) {
      if (V <= Min) {
        ++LowerCount;
        LowerArea += static_cast<long double>(Min) - V;
      } else if (V >= Max) {
        ++UpperCount;
        UpperArea += static_cast<long double>(V) - Max;
      }
    }
  } else {
    for (const double V : Values) {
      if (V >= Min) {
        ++LowerCount;
        LowerArea += static_cast<long double>(V) - Min;
      } else if (V <= Max) {
        ++UpperCount;
        UpperArea += static_cast<long double>(Max) - V;
      }
    }
  }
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
  if (const TCustomEDFFilesList* Files = FilesList(); Files != nullptr && !OutputFileName.empty()) {
    const std::string Key = CanonicalFileKey(OutputFileName);
    for (int32_t I = 0; I < Files->Count(); ++I)
      if (CanonicalFileKey(Files->Files(I)->FileName()) == Key) {
        Errors.Add(Format("The file \"%s\" is an open recording and cannot take the results", {OutputFileName}));
        return false;
      }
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
    Line.End = Signal.WindowEnd();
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
