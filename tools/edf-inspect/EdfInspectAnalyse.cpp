// edf-inspect --analyse: one automatic analysis over the open files, its events printed as JSON, so that
// the analyses can be run and compared from scripts without the viewer.
#include <charconv>
#include <map>
#include <ostream>

#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/files/EDFFilesList.h"
#include "tools/edf-inspect/EdfInspect.h"
#include "viewer/analyses/core/lm/LMAnalysis.h"

namespace quorvel::inspect {

namespace {

bool ParseDouble(const std::string& Text, double& Value) {
  const char* End = Text.data() + Text.size();
  const auto Result = std::from_chars(Text.data(), End, Value);
  return !Text.empty() && Result.ec == std::errc() && Result.ptr == End;
}

// The LM analysis with the settings applied; nullptr (reason on Err) for an unknown key or a bad number.
std::unique_ptr<TCustomEDFSignalAnalysis> MakeLM(const TInspectOptions& Options, std::ostream& Err) {
  auto LM = std::make_unique<TLMAnalysis>();
  const std::map<std::string, double*> Keys = {{"Threshold", &LM->Threshold},
                                               {"Gap", &LM->Gap},
                                               {"MinimumDuration", &LM->MinimumDuration},
                                               {"MaximumDuration", &LM->MaximumDuration},
                                               {"MergeGap", &LM->MergeGap}};
  for (const auto& [Key, Text] : Options.AnalysisSettings) {
    double Value = 0;
    if (!ParseDouble(Text, Value)) {
      Err << "--set " << Key << ": \"" << Text << "\" is not a number\n";
      return nullptr;
    }
    if (Key == "BilateralWindow") {
      LM->BilateralWindow = Value;
    } else if (const auto It = Keys.find(Key); It != Keys.end()) {
      *It->second = Value;
    } else {
      Err << "--set: LM has no parameter " << Key << "\n";
      return nullptr;
    }
  }
  return LM;
}

}  // namespace

bool RunAnalysis(TCustomEDFFilesList& List, const TInspectOptions& Options, std::ostream& Out, std::ostream& Err) {
  std::unique_ptr<TCustomEDFSignalAnalysis> Analysis;
  if (Options.Analyse == "LM") {
    Analysis = MakeLM(Options, Err);
  } else {
    Err << "--analyse: unknown analysis " << Options.Analyse << " (known: LM)\n";
    return false;
  }
  if (!Analysis) return false;
  Analysis->SetFilesList(&List);
  for (const std::string& Definition : Options.AnalysisSignals) Analysis->AddSignal(Definition, "", "");
  const bool Ok = Analysis->Run();
  Out << "{\"analysis\":" << JsonString(Options.Analyse) << ",\"ok\":" << (Ok ? "true" : "false") << ",\"errors\":[";
  for (size_t I = 0; I < Analysis->Errors.Count(); ++I)
    Out << (I > 0 ? "," : "") << JsonString(Analysis->Errors.Message(I).Text);
  Out << "],\"events\":[";
  for (int32_t I = 0; I < Analysis->EventCount(); ++I) {
    const TEDFSignalAnalysisDetectedEvent& E = Analysis->GetEvent(I);
    const bool Named = E.InputIndex() >= 0 && E.InputIndex() < Analysis->InputCount();
    Out << (I > 0 ? ",\n" : "\n") << "{\"onset\":" << JsonNumber(static_cast<double>(E.Onset()))
        << ",\"duration\":" << JsonNumber(static_cast<double>(E.Duration())) << ",\"code\":" << E.Code()
        << ",\"text\":" << JsonString(E.Code() < 0 ? E.Text() : TextOfCode(E.Code())) << ",\"input\":" << E.InputIndex()
        << ",\"label\":" << (Named ? JsonString(Analysis->Input(E.InputIndex()).Label()) : std::string("null")) << "}";
  }
  Out << "]}\n";
  return Ok;
}

}  // namespace quorvel::inspect
