// edf-inspect --analyse: one automatic analysis over the open files, its events printed as JSON, so that
// the analyses can be run and compared from scripts without the viewer.
#include <charconv>
#include <functional>
#include <map>
#include <ostream>

#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/files/EDFFilesList.h"
#include "tools/edf-inspect/EdfInspect.h"
#include "viewer/analyses/core/lm/LMAnalysis.h"
#include "viewer/analyses/core/respiration/RespiratoryAnalysis.h"
#include "viewer/analyses/core/spo2/SaO2Analysis.h"

namespace quorvel::inspect {

namespace {

// Reads the whole of Text as one number: from_chars ignores the locale and must stop exactly at
// the end, so "4.5" is taken, while "4.5s" stops at the s and is refused, as are an empty text and
// a number too large for a double.
bool ParseDouble(const std::string& Text, double& Value) {
  const char* End = Text.data() + Text.size();
  const auto Result = std::from_chars(Text.data(), End, Value);
  return !Text.empty() && Result.ec == std::errc() && Result.ptr == End;
}

// The LM analysis with the settings applied; nullptr (reason on Err) for an unknown key or a bad number.
std::unique_ptr<TCustomEDFSignalAnalysis> MakeLM(const TInspectOptions& Options, std::ostream& Err) {
  auto LM = std::make_unique<TLMAnalysis>();
  // The entries point into the object that LM holds, so they are good only while it lives. Names
  // are matched exactly, capitals included.
  const std::map<std::string, double*> Keys = {{"Threshold", &LM->Threshold},
                                               {"Gap", &LM->Gap},
                                               {"MinimumDuration", &LM->MinimumDuration},
                                               {"MaximumDuration", &LM->MaximumDuration},
                                               {"MergeGap", &LM->MergeGap}};
  // Settings are applied in the order given, so the last of a repeated key wins. The number is
  // checked before the key: an unknown key with a bad number is reported as a bad number.
  for (const auto& [Key, Text] : Options.AnalysisSettings) {
    double Value = 0;
    if (!ParseDouble(Text, Value)) {
      Err << "--set " << Key << ": \"" << Text << "\" is not a number\n";
      return nullptr;
    }
    // This key has no entry in Keys and must be tested by name first, or the lookup would refuse
    // it as unknown.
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

// Applies the --set values through the setters of Keys; false (reason on Err) for an unknown key or a bad number.
bool ApplySettings(const TInspectOptions& Options, const std::string& Name,
                   const std::map<std::string, std::function<void(double)>>& Keys, std::ostream& Err) {
  // Settings ahead of a refused one have already reached the analysis when this returns false, so
  // the caller has to discard the object, as MakeSaO2 and MakeResp do.
  for (const auto& [Key, Text] : Options.AnalysisSettings) {
    double Value = 0;
    if (!ParseDouble(Text, Value)) {
      Err << "--set " << Key << ": \"" << Text << "\" is not a number\n";
      return false;
    }
    const auto It = Keys.find(Key);
    if (It == Keys.end()) {
      Err << "--set: " << Name << " has no parameter " << Key << "\n";
      return false;
    }
    It->second(Value);
  }
  return true;
}

std::unique_ptr<TCustomEDFSignalAnalysis> MakeSaO2(const TInspectOptions& Options, std::ostream& Err) {
  auto A = std::make_unique<TSaO2Analysis>();
  // The setters keep this plain pointer; it stays valid because A gives up the object only after
  // ApplySettings has returned.
  TSaO2Analysis* P = A.get();
  const bool Ok = ApplySettings(Options, "SaO2",
                                {{"ValidMinimum", [P](double V) { P->SetValidMinimum(V); }},
                                 {"ValidMaximum", [P](double V) { P->SetValidMaximum(V); }},
                                 {"DesaturationThreshold", [P](double V) { P->SetDesaturationThreshold(V); }},
                                 {"DesaturationDurationMin", [P](double V) { P->SetDesaturationDurationMin(V); }}},
                                Err);
  return Ok ? std::move(A) : nullptr;
}

// Works as MakeSaO2 does, but the valid range goes by other names here: SaO2ValidMinimum, where
// the SaO2 analysis takes ValidMinimum. Neither accepts the other's name.
std::unique_ptr<TCustomEDFSignalAnalysis> MakeResp(const TInspectOptions& Options, std::ostream& Err) {
  auto A = std::make_unique<TRespiratoryAnalysis>();
  TRespiratoryAnalysis* P = A.get();
  const bool Ok = ApplySettings(Options, "Resp",
                                {{"SaO2ValidMinimum", [P](double V) { P->SetSaO2ValidMinimum(V); }},
                                 {"SaO2ValidMaximum", [P](double V) { P->SetSaO2ValidMaximum(V); }},
                                 {"DesaturationThreshold", [P](double V) { P->SetDesaturationThreshold(V); }},
                                 {"DesaturationDurationMin", [P](double V) { P->SetDesaturationDurationMin(V); }}},
                                Err);
  return Ok ? std::move(A) : nullptr;
}

// Adds one --signal: the respiratory analysis takes "flow=DEF", "effort=DEF" or "sao2=DEF", the others DEF.
bool AddInspectSignal(TCustomEDFSignalAnalysis& Analysis, const std::string& Signal, std::ostream& Err) {
  auto* Respiratory = dynamic_cast<TRespiratoryAnalysis*>(&Analysis);
  if (Respiratory == nullptr) {
    Analysis.AddSignal(Signal, "", "");
    return true;
  }
  const std::map<std::string, int32_t> Kinds = {{"flow", rskFlow}, {"effort", rskEffort}, {"sao2", rskSaO2}};
  // The first '=' splits the text: "flow=0:(1)" gives the kind flow and the definition 0:(1).
  // Without one, substr returns the whole text, so a bare "flow" would still be found in Kinds;
  // the test for npos is what refuses it.
  const size_t Equals = Signal.find('=');
  const auto It = Kinds.find(Signal.substr(0, Equals));
  if (Equals == std::string::npos || It == Kinds.end()) {
    Err << "--signal " << Signal << ": Resp takes flow=DEF, effort=DEF or sao2=DEF\n";
    return false;
  }
  Respiratory->AddSignalOfKind(Signal.substr(Equals + 1), It->second);
  return true;
}

}  // namespace

// Settings and signals are all checked before the first byte goes to Out. False with nothing on
// Out therefore means a refused command, false after a JSON object a run that did not succeed.
bool RunAnalysis(TCustomEDFFilesList& List, const TInspectOptions& Options, std::ostream& Out, std::ostream& Err) {
  std::unique_ptr<TCustomEDFSignalAnalysis> Analysis;
  if (Options.Analyse == "LM") {
    Analysis = MakeLM(Options, Err);
  } else if (Options.Analyse == "SaO2") {
    Analysis = MakeSaO2(Options, Err);
  } else if (Options.Analyse == "Resp") {
    Analysis = MakeResp(Options, Err);
  } else {
    Err << "--analyse: unknown analysis " << Options.Analyse << " (known: LM, SaO2, Resp)\n";
    return false;
  }
  if (!Analysis) return false;
  // Signal definitions count files by their place in this list, so it is set before they are
  // added.
  Analysis->SetFilesList(&List);
  for (const std::string& Signal : Options.AnalysisSignals)
    if (!AddInspectSignal(*Analysis, Signal, Err)) return false;
  // A failed run is printed too, with its messages and whatever events it holds, so that the
  // output is a complete object either way.
  const bool Ok = Analysis->Run();
  Out << "{\"analysis\":" << JsonString(Options.Analyse) << ",\"ok\":" << (Ok ? "true" : "false") << ",\"errors\":[";
  for (size_t I = 0; I < Analysis->Errors.Count(); ++I)
    Out << (I > 0 ? "," : "") << JsonString(Analysis->Errors.Message(I).Text);
  Out << "],\"events\":[";
  for (int32_t I = 0; I < Analysis->EventCount(); ++I) {
    const TEDFSignalAnalysisDetectedEvent& E = Analysis->GetEvent(I);
    // An event's input index may lie outside the inputs; Input is then not called and the label is
    // printed as null.
    const bool Named = E.InputIndex() >= 0 && E.InputIndex() < Analysis->InputCount();
    // The separator comes before each event, so an empty list prints as [] and no comma trails. A
    // negative code has no text of its own, and the event's text is printed; otherwise the code
    // gives it, as 3000 gives "Limb movement".
    Out << (I > 0 ? ",\n" : "\n") << "{\"onset\":" << JsonNumber(static_cast<double>(E.Onset()))
        << ",\"duration\":" << JsonNumber(static_cast<double>(E.Duration())) << ",\"code\":" << E.Code()
        << ",\"text\":" << JsonString(E.Code() < 0 ? E.Text() : TextOfCode(E.Code())) << ",\"input\":" << E.InputIndex()
        << ",\"label\":" << (Named ? JsonString(Analysis->Input(E.InputIndex()).Label()) : std::string("null")) << "}";
  }
  Out << "]}\n";
  return Ok;
}

}  // namespace quorvel::inspect
