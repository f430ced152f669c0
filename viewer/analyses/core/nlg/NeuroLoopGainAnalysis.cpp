// The neuro loop gain analysis: parameters and their checks, the output file, the SU/SS pass, the piB
// detection and the record-wise two-pass scan of the later stages.
#include "viewer/analyses/core/nlg/NeuroLoopGainAnalysis.h"

#include <muParser.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>
#include <system_error>

#include "foundation/Format.h"
#include "foundation/Locale.h"
#include "foundation/ConsoleProcess.h"
#include "foundation/MessagePump.h"
#include "foundation/NumberTexts.h"
#include "foundation/NumericHelpers.h"
#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFplusTimeBase.h"
#include "recording/filters/FilterFactory.h"
#include "recording/filters/IIRFilters.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/analyses/core/framework/SignalAnalysis.h"

namespace quorvel {

namespace {

// Header texts are printable ASCII: every other character becomes '_', then the text is cut to Width.
std::string NlgHeaderText(const std::string& Text, size_t Width) {
  std::string Result = Text.substr(0, std::min(Text.size(), Width));
  // The casts matter where char is signed: bytes above 127 would otherwise be negative. The
  // replacement works on bytes, so a two-byte UTF-8 letter becomes two underscores.
  for (char& C : Result)
    if (static_cast<unsigned char>(C) < 32 || static_cast<unsigned char>(C) > 126) C = '_';
  return Result;
}

std::string NlgTrim(const std::string& Text) {
  const auto First = Text.find_first_not_of(' ');
  if (First == std::string::npos) return {};
  return Text.substr(First, Text.find_last_not_of(' ') - First + 1);
}

// NaN lies in no range, so a parameter that a preset left unset is reported as out of range.
bool NlgInRange(double Value, double Low, double High) { return !std::isnan(Value) && Value >= Low && Value <= High; }

long double NlgClamp(long double Value, long double Limit) { return std::clamp(Value, -Limit, Limit); }

double NlgHeav(double X) { return X >= 0 ? 1.0 : 0.0; }

}  // namespace

// ---------------------------------------------------------------- TCustomMCAnalysis

TCustomMCAnalysis::TCustomMCAnalysis() = default;

// The output is given up here unless it was already committed. An exception that left a destructor
// would end the program, so it is logged instead.
TCustomMCAnalysis::~TCustomMCAnalysis() {
  try {
    FinishOutputFile(false);
  } catch (const std::exception& Error) {
    LogSuppressedError("~TCustomMCAnalysis", &Error);
  }
}

void TCustomMCAnalysis::Changed() {
  if (FUpdateCount == 0) OnChange.Call(*this);
}

// Dropping FChecked makes the next IsValid run the whole check again; the listeners hear of the
// change unless an update is in progress.
void TCustomMCAnalysis::ParameterChanged() {
  FChecked = false;
  Changed();
}

// Nested updates notify once, when the outermost one ends. A call without a matching BeginUpdate
// does nothing.
void TCustomMCAnalysis::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TCustomMCAnalysis::SetF0(double Value) {
  FF0 = Value;
  ParameterChanged();
}
void TCustomMCAnalysis::SetB0(double Value) {
  FB0 = Value;
  ParameterChanged();
}
void TCustomMCAnalysis::SetFc(double Value) {
  FFc = Value;
  ParameterChanged();
}
void TCustomMCAnalysis::SetLP(double Value) {
  FLP = Value;
  ParameterChanged();
}
void TCustomMCAnalysis::SetHP(double Value) {
  FHP = Value;
  ParameterChanged();
}
void TCustomMCAnalysis::SetSmoothRate(double Value) {
  FSmoothRate = Value;
  ParameterChanged();
}
// Zero leaves the choice to ChooseComputationFrequency; another value is used as the divisor of
// the sample rate.
void TCustomMCAnalysis::SetIIRunderSampler(int32_t Value) {
  FIIRunderSampler = Value;
  ParameterChanged();
}

void TCustomMCAnalysis::SetDUEFilterName(const std::string& Value) {
  if (Value != "DUE" && Value != "DUE1987" && Value != "DUE2007") throw EMicroContinuity("Invalid DUE filtername");
  FDUEFilterName = Value;
}

void TCustomMCAnalysis::SetXPiBplus(int32_t Value) {
  if (Value <= 0) throw EMicroContinuity("XPiBplus should be > 0");
  FXPiBplus = Value;
}

// The sign matters in the artifact scan, where a negative deviation divided by this threshold must
// give a positive count.
void TCustomMCAnalysis::SetXPiBminus(int32_t Value) {
  if (Value >= 0) throw EMicroContinuity("XPiBminus should be < 0");
  FXPiBminus = Value;
}

void TCustomMCAnalysis::SetXPiBzero(int32_t Value) {
  if (Value <= 0) throw EMicroContinuity("XPiBzero should be > 0");
  FXPiBzero = Value;
}

void TCustomMCAnalysis::SetSamplesPerRecord(int32_t Value) { FSamplesPerRecord = Value; }
void TCustomMCAnalysis::SetOutputSignalCount(int32_t Value) { FOutputSignalCount = Value; }

void TCustomMCAnalysis::SetFilesList(TCustomEDFFilesList* List) {
  FFilesList = List;
  RebuildInput();
  ParameterChanged();
}

void TCustomMCAnalysis::SetSignalDefinition(const std::string& Definition) {
  FSignalDefinition = Definition;
  RebuildInput();
  ParameterChanged();
}

// The index is reset first, so every early return below leaves the analysis without an input
// signal. The files list and the definition may be set in either order: the signal is built once
// both are there.
void TCustomMCAnalysis::RebuildInput() {
  FSignalIndex = -1;
  FCombiArray.Clear();
  FCombiArray.SetFilesList(FFilesList);
  if (FFilesList == nullptr || FSignalDefinition.empty()) return;
  const int32_t Index = FCombiArray.AddDefinition(FSignalDefinition);
  if (Index < 0) return;
  if (dynamic_cast<TEDFSamplesCombiSignal*>(&FCombiArray.Signals(Index)) == nullptr) {
    Errors.Add("Selected signal combination is not a sampled signal", MCErrorNotSampled);
    return;
  }
  FSignalIndex = Index;
}

TEDFSamplesCombiSignal* TCustomMCAnalysis::InputSignal() const {
  if (FSignalIndex < 0 || FSignalIndex >= FCombiArray.Count()) return nullptr;
  return dynamic_cast<TEDFSamplesCombiSignal*>(&FCombiArray.Signals(FSignalIndex));
}

double TCustomMCAnalysis::SampleFrequency() const {
  const TEDFSamplesCombiSignal* Signal = InputSignal();
  return Signal != nullptr ? static_cast<double>(Signal->SampleFrequency()) : 0.0;
}

double TCustomMCAnalysis::ComputeFrequency() const { return FComputeFrequency; }

void TCustomMCAnalysis::ApplyPreset(int32_t Kind) {
  // NaN stands for "not set" and fails the range checks, so the user has to fill in the value
  // before a run.
  const double Empty = std::numeric_limits<double>::quiet_NaN();
  // The four setters each report a change; the update pair turns that into one notification.
  BeginUpdate();
  switch (Kind) {
    case 1: SetF0(1.0), SetB0(1.5), SetFc(1.8), SetSmoothRate(0.01666); break;
    case 2:
    case 3: SetF0(Empty), SetB0(3.5), SetFc(1.8), SetSmoothRate(Empty); break;
    case 4: SetF0(14.0), SetB0(3.5), SetFc(1.8), SetSmoothRate(0.01666); break;
    default: SetF0(Empty), SetB0(Empty), SetFc(Empty), SetSmoothRate(Empty); break;
  }
  EndUpdate();
}

void TCustomMCAnalysis::Clear() {
  FCombiArray.Clear();
  FSignalIndex = -1;
  FFilesList = nullptr;
  FCombiArray.SetFilesList(nullptr);
  FSignalDefinition.clear();
  FPatientId.clear();
  Errors.Clear();
  // The EDF file writes through the writer, so it has to go first.
  FOutput.reset();
  FWriter.reset();
  ApplyPreset(1);
}

std::string TCustomMCAnalysis::GetSignalDimension() const {
  if (!FDimensionOverride.empty()) return FDimensionOverride;
  const TEDFSamplesCombiSignal* Signal = InputSignal();
  return Signal != nullptr ? Signal->GetPhysicalDimension() : std::string();
}

// Only a success is remembered. A failed check is repeated on each call, with the error list
// emptied before it.
bool TCustomMCAnalysis::IsValid() {
  if (FChecked) return true;
  Errors.Clear();
  FChecked = CheckParameters();
  return FChecked;
}

bool TCustomMCAnalysis::CheckParameters() {
  try {
    TEDFSamplesCombiSignal* Signal = InputSignal();
    if (Signal != nullptr && FStart && FEnd) {
      FCombiArray.SetTimeWindow(FStart, FEnd);
      if (!Signal->IsContinuous() && Signal->TotalRemaining() > Signal->WindowSampleCount())
        Errors.Add(
            "The input signal is not continuous for the selected period.\r\nThis is currently not supported by this "
            "analysis.");
    }
    const double Fs = SampleFrequency();
    if (Fs > 0) {
      if (!NlgInRange(FLP, 0, Fs)) Errors.Add("0 <= LP <= Fsample", MCErrorLP);
      if (!NlgInRange(FHP, 0, Fs)) Errors.Add("0 <= HP <= Fsample", MCErrorHP);
      if (FHP > FLP) Errors.Add("HP <= LP", MCErrorLP);
      if (!NlgInRange(FF0, 0, Fs)) Errors.Add("0 <= F0 <= Fsample", MCErrorF0);
      if (!NlgInRange(FB0, 0, Fs)) Errors.Add("0 <= B0 <= Fsample", MCErrorB0);
      if (!NlgInRange(FFc, 0, Fs)) Errors.Add("0 <= Fc <= Fsample", MCErrorFc);
      if (!NlgInRange(FSmoothRate, 0, 1)) Errors.Add("0 <= rate <= 1", MCErrorRate);
    } else {
      Errors.Add("Samplefrequency should be > 0", MCErrorSampleFrequency);
    }
    // The relations between the parameters are judged only once each of them has passed its own
    // range check, so one bad value does not bring a string of follow-on messages.
    if (Errors.Count() == 0) {
      const double Fmin = TNeuroLoopGainAnalysis::ComputeFactor * std::max(FFc, FF0);
      const double Fmax = std::min(Fs, 1.5 * FLP);
      if (Fmin > Fmax)
        Errors.Add("No valid IIRunderSampler value with these parameters. F0 and/or Fc too large, or LP too small",
                   MCErrorUnderSampler);
      // The comparison is negated so that equality fails too: the high-pass must lie strictly
      // below the scaled F0.
      if (!(TNeuroLoopGainAnalysis::ComputeFactor * FF0 > FHP))
        Errors.Add(Format("HP filter should be < %gHz", {TNeuroLoopGainAnalysis::ComputeFactor * FF0},
                          EnglishFormatSettings()),
                   MCErrorHP);
      // This keeps F0 - B0/2 above zero. The first preset passes with 2 * 1.0 > 1.5.
      if (!(2 * FF0 > FB0)) Errors.Add("B0 should be < 2*F0", MCErrorB0);
      ChooseComputationFrequency();
    }
  } catch (const std::exception& Error) {
    Errors.Add(Format("Exception: %s", {std::string(Error.what())}), MCErrorUnderSampler);
  }
  return Errors.Count() == 0;
}

// Looks for a whole divisor of the sample rate that puts the computation frequency between Fmin
// and Fmax and as near to 56 Hz as possible. With Fs 256, LP 100 and an Fmin of 10, Fmax is 150,
// the divisors run from 2 to 25, and 5 wins: 51.2 Hz is 4.8 away, while 64 Hz is 8 away.
void TCustomMCAnalysis::ChooseComputationFrequency() {
  const double Fs = SampleFrequency();
  const double Fmin = TNeuroLoopGainAnalysis::ComputeFactor * std::max(FFc, FF0);
  const double Fmax = std::min(Fs, 1.5 * FLP);
  // The divisors start at A + 1. The factor 0.99 keeps an exact fit in the range: when Fmax equals
  // Fs, A is 0 and the divisor 1 is still allowed, where a plain quotient of 1 would start at 2.
  const auto A = static_cast<int64_t>(std::trunc(Fs * 0.99 / Fmax));
  const auto N = static_cast<int64_t>(std::trunc(Fs / Fmin));
  if (N < A + 1) {
    Errors.Add("Unable to find a valid computation frequency. F0 and/or Fc too large, or LP too small",
               MCErrorUnderSampler);
    return;
  }
  if (FIIRunderSampler != 0) {
    FComputeFrequency = Fs / FIIRunderSampler;
    return;
  }
  double Chosen = -1;
  int64_t ChosenN = 0;
  for (int64_t I = A + 1; I <= N; ++I) {
    const double F = Fs / static_cast<double>(I);
    // The strict comparison lets the smaller divisor, and so the higher frequency, win a tie.
    if (Chosen < 0 || std::fabs(56 - F) < std::fabs(56 - Chosen)) {
      Chosen = F;
      ChosenN = I;
    }
  }
  // The choice goes into the parameter itself, because ComputeSUAndSS takes its divisor from
  // there. Later checks use it as given until it is set to 0 again.
  FIIRunderSampler = static_cast<int32_t>(ChosenN);
  FComputeFrequency = Chosen;
}

bool TCustomMCAnalysis::Run(const IHPDateTime& Start, const IHPDateTime& End) {
  // A cancel request left from an earlier run must not stop this one.
  FCancel = false;
  Errors.Clear();
  try {
    const TEDFSamplesCombiSignal* Signal = InputSignal();
    FStart = Start ? CopyHPDateTime(Start) : (Signal != nullptr ? Signal->GetStartTime() : nullptr);
    FEnd = End ? CopyHPDateTime(End) : (Signal != nullptr ? Signal->GetEndTime() : nullptr);
    if (FStart && FEnd) FCombiArray.SetTimeWindow(FStart, FEnd);
    return Execute();
  } catch (const std::exception& Error) {
    // A failed write is said by FinishOutputFile, with the file and the system's reason.
    if (OutputWriteError().empty()) Errors.Add(Format("EXCEPTION: %s", {std::string(Error.what())}));
    FinishOutputFile(false);
    return false;
  }
}

void TCustomMCAnalysis::Progress(const std::string& Text, double Percent) {
  // An empty text keeps the stage's text.
  if (!Text.empty()) FProgressText = Text;
  OnProgress.Call(FProgressText, Percent);
}

// Called inside the long loops so that the window stays responsive and a cancel can come in
// between two steps. A console process skips it.
void TCustomMCAnalysis::Pump() {
  if (!IsConsoleProcess()) ProcessMessages();
}

bool TCustomMCAnalysis::CreateOutputFile() {
  // Never over a recording or a protected file, whatever the overwrite permission.
  if (const std::string Refusal = AnalysisOutputRefusal(FFilesList, FProtectedFiles, FOutputFileName);
      !Refusal.empty()) {
    Errors.Add(Refusal);
    return false;
  }
  // Anything at the name counts, a link that leads nowhere too.
  std::error_code Error;
  if (std::filesystem::exists(std::filesystem::symlink_status(FOutputFileName, Error)) && !FOverwrite) {
    Errors.Add("Output file already exists.", MCErrorOutputExists);
    return false;
  }
  // Written under a temporary name beside the output, which takes its name once it is whole (a link at the name
  // is followed: the file it names is replaced). The name is the user's: never an open file nor one of the program's
  // own files.
  auto Output = std::make_unique<TOutputFile>(FOutputFileName, ChosenNameOptions());
  if (!Output->IsOpen()) {
    Errors.Add(Output->Error());
    return false;
  }
  // The EDF file below keeps working through this writer, so the member has to own it before the
  // file is attached.
  FWriter = std::move(Output);
  FOutput = std::make_unique<TEDFFile>();
  FOutput->UseOutputFile(*FWriter);
  FOutput->CreateNew(FOutputSignalCount, true);
  return true;
}

// Ends the output exactly once: without a writer there is nothing to do and the answer is true, so
// the extra calls from Run and the destructor do no harm. With Keep false it returns false,
// whether or not a write failed.
bool TCustomMCAnalysis::FinishOutputFile(bool Keep) {
  // The EDF file goes before the commit, since it must not write through a writer that is already
  // finished.
  FOutput.reset();
  if (!FWriter) return true;
  // Moved into a local, so the member is empty on every way out and the writer ends with this
  // call.
  std::unique_ptr<TOutputFile> Output = std::move(FWriter);
  std::string Error;
  if (Keep) {
    if (Output->Commit(Error)) return true;
    Errors.Add(Error);
  } else if (const std::string WriteError = Output->WriteError(); !WriteError.empty()) {
    // A run that ended on a failed write says which file and why.
    Errors.Add(WriteError);
  }
  // The temporary file goes (only the file it made).
  return false;
}

// ---------------------------------------------------------------- TNeuroLoopGainAnalysis

int16_t TNeuroLoopGainAnalysis::Encode(long double Value) {
  // The output stores 16-bit codes, and NaN or an infinity has none. Raising here ends the run
  // instead of storing a meaningless sample.
  if (!std::isfinite(Value)) throw EMicroContinuity("Invalid trace value (not a finite number)");
  return static_cast<int16_t>(LogFloatEncode(Value, LogFloat_Y0, LogFloatA));
}

long double TNeuroLoopGainAnalysis::Decode(int16_t Code) { return LogFloatDecode(Code, LogFloat_Y0, LogFloatA); }

int16_t TNeuroLoopGainAnalysis::GainDigits(long double Value) {
  if (std::isnan(Value)) throw EMicroContinuity("Invalid trace value (not a finite number)");
  return static_cast<int16_t>(RoundAwayFromZero(NlgClamp(Value, 32767.0L)));
}

// Differs from GainDigits in the halves: nearbyintl follows the current rounding mode, by default
// to the even neighbour, so 2.5 gives 2.
int16_t TNeuroLoopGainAnalysis::JumpDigits(long double Value) {
  if (std::isnan(Value)) throw EMicroContinuity("Invalid trace value (not a finite number)");
  return static_cast<int16_t>(std::nearbyintl(NlgClamp(Value, 32767.0L)));
}

// Samples the formula for x from -2 pi to pi, leaving both end bins out of the evaluation, and
// then takes off the mean. Without that step a broad, flat stretch of the histogram would score by
// its height instead of by its shape.
std::vector<double> TNeuroLoopGainAnalysis::PiBTemplate() {
  std::vector<double> T(TemplateLength, 0.0);
  double X = 0;
  mu::Parser Parser;
  // The parser keeps the address of X, so each Eval in the loop sees the new value without the
  // formula being parsed again.
  Parser.DefineVar("x", &X);
  Parser.DefineConst("Pi", std::numbers::pi);
  Parser.DefineFun("HEAV", NlgHeav);
  Parser.SetExpr(TemplateFormula);
  for (int32_t J = 1; J <= TemplateLength - 2; ++J) {
    X = J / static_cast<double>(TemplateLength - 1) * 3 * std::numbers::pi - 2 * std::numbers::pi;
    T[static_cast<size_t>(J)] = Parser.Eval();
  }
  long double Sum = 0;
  for (const double V : T) Sum += V;
  const auto Mean = static_cast<double>(Sum / TemplateLength);
  // The last bin is left out and stays 0.
  for (int32_t J = 0; J < TemplateLength - 1; ++J) T[static_cast<size_t>(J)] -= Mean;
  return T;
}

// A running sum over 2 * Half + 1 bins, not divided by the width. A smoothing of 0.1 would give
// ln(1.1) / 0.001 / 2 = 47.65, so Half 47 and a window of 95 bins. Bins closer than Half to either
// end stay 0.
std::vector<double> TNeuroLoopGainAnalysis::SmoothHistogram(const std::vector<int32_t>& H) {
  const auto Bins = static_cast<int32_t>(H.size());
  const auto Half = static_cast<int32_t>(std::trunc(std::log(HistogramSmoothing + 1) / 0.001 / 2));
  std::vector<double> Hs(H.size(), 0.0);
  for (int32_t I = Half; I <= Bins - 1 - Half; ++I) {
    int64_t Sum = 0;
    if (I == Half) {
      for (int32_t K = 0; K <= 2 * Half; ++K) Sum += H[static_cast<size_t>(K)];
    } else {
      const int32_t Leaving = I - Half - 1, Entering = I + Half, Before = I - 1;
      // Each sum follows from the one before by taking off the bin that leaves and adding the one
      // that enters. The sums are whole numbers that a double holds exactly, so no error builds up
      // along the histogram.
      Sum = static_cast<int64_t>(Hs[static_cast<size_t>(Before)]) - H[static_cast<size_t>(Leaving)] +
            H[static_cast<size_t>(Entering)];
    }
    Hs[static_cast<size_t>(I)] = static_cast<double>(Sum);
  }
  return Hs;
}

// Slides the template over the smoothed histogram and gives the sum of products for every shift. A
// histogram shorter than the template leaves all results 0.
std::vector<double> TNeuroLoopGainAnalysis::MatchTemplate(const std::vector<double>& Smoothed,
                                                          const std::vector<double>& Template, int32_t& Peak,
                                                          const std::function<bool(int32_t)>& Step) {
  Peak = 0;
  double Best = 0;
  for (size_t K = 0; K < Template.size(); ++K)
    if (Template[K] > Best) {
      Best = Template[K];
      Peak = static_cast<int32_t>(K);
    }
  std::vector<double> C(Smoothed.size(), 0.0);
  const auto Length = static_cast<int64_t>(Template.size());
  const auto Last = static_cast<int64_t>(Smoothed.size()) - Length;
  // Zero bins add nothing to the sums: only the stretch holding counts is visited.
  int64_t Low = 0, High = -1;
  for (int64_t I = 0; I < static_cast<int64_t>(Smoothed.size()); ++I)
    if (Smoothed[static_cast<size_t>(I)] != 0) {
      if (High < 0) Low = I;
      High = I;
    }
  for (int64_t J = 0; J <= Last; ++J) {
    // Stopping early leaves the remaining results at 0, so the caller has to check for a cancel
    // before it uses them.
    if (Step && !Step(static_cast<int32_t>(J))) break;
    long double Sum = 0;
    // For a histogram without counts High is -1, which puts To below From, and the sum stays 0.
    const int64_t From = std::max<int64_t>(0, Low - J), To = std::min<int64_t>(Length - 1, High - J);
    for (int64_t K = From; K <= To; ++K)
      Sum += static_cast<long double>(Smoothed[static_cast<size_t>(K + J)]) * Template[static_cast<size_t>(K)];
    // Stored under the template's peak rather than its start, so the index of the best match is
    // directly the bin where that peak lies.
    C[static_cast<size_t>(Peak + J)] = static_cast<double>(Sum);
  }
  return C;
}

// Takes the first of the largest positive matches. Adding HistogramLow undoes the shift with which
// DetectPiB filled the bins; without a positive match the code is 0.
int32_t TNeuroLoopGainAnalysis::PiBCodeOfMatch(const std::vector<double>& Match) {
  double Best = 0;
  int32_t Index = -1;
  for (size_t T = 0; T < Match.size(); ++T)
    if (Match[T] > Best) {
      Best = Match[T];
      Index = static_cast<int32_t>(T);
    }
  return Index < 0 ? 0 : Index + HistogramLow;
}

// With a rate of 0.01666, 1 / rate rounds to 60, so FW is 61 samples and FL is 61 / 20 + 1 = 4. FE
// and FJ are scaled by 100 * MCgain, because they are compared with the stored digits of the event
// and jump traces.
void TNeuroLoopGainAnalysis::ComputeSmoothingConstants() {
  FW = static_cast<int32_t>(RoundAwayFromZero(1.0L / SmoothRate())) + 1;
  FL = FW / 20 + 1;
  FE = static_cast<int32_t>(RoundAwayFromZero(static_cast<long double>(MCEventFactor) * SmoothRate() * 100 * MCgain));
  FJ = JumpFactor * 100 * MCgain;
}

// The labels rely on exactly eight characters: an F0 of 1 gives "at 1.0Hz" and 14 gives
// "at14.0Hz". A longer text is cut, a shorter one filled with spaces.
std::string TNeuroLoopGainAnalysis::Dimension8() const {
  std::string D = Format("at%4.1fHz", {F0()}, EnglishFormatSettings());
  D.resize(8, ' ');
  return D;
}

bool TNeuroLoopGainAnalysis::Execute() {
  bool Ok = false;
  try {
    Progress("Checking parameters...", 0);
    if (!Checked() && !IsValid()) return false;
    TEDFSamplesCombiSignal* Signal = InputSignal();
    if (Signal == nullptr) return false;
    // The output is plain EDF, whose start is a whole second: a signal that starts within a second is analysed from
    // the next whole second on, so that the output's samples lie where its header says.
    const TEDFplusTimeBase Base = TEDFplusTimeBase::OfFirstSample(Signal->GetStartTime());
    FStart = Base.Empty() || Base.Subsecond == 0 ? Signal->GetStartTime() : Base.TimeOf(1);
    CombiArray().SetTimeWindow(FStart, Signal->GetEndTime());
    Progress("Creating output files...", 0);
    if (!CreateOutputFile()) return false;
    // The order is fixed by the data: piB is found from the SU and SS records just written, and
    // the late headers and all scans need piB.
    Ok = ComputeSUAndSS() && DetectPiB(30, 80);
    if (Ok) {
      WriteLateHeaders();
      Progress("Computing artifact traces...", 80);
      Ok = CheckSmoothing() && RunScan(0, 80, 81);
    }
    if (Ok) {
      Progress("Smoothing SS and SU...", 81);
      // The artifact scan has just set the event trace to 0, so this first smoothing holds on
      // artifacts alone. Its result is what the event scan needs, and the repeat of mode 1 after
      // that scan also rejects the events found.
      Ok = RunScan(1, 81, 84);
    }
    if (Ok) {
      Progress("Detecting MC events...", 84);
      Ok = RunScan(2, 84, 87);
    }
    if (Ok) {
      Progress("Resmoothing SU and SS rejecting MC events...", 87);
      Ok = RunScan(1, 87, 90);
    }
    if (Ok) {
      Progress("Computing SSP, SS0 and MC...", 90);
      // Each round starts from the traces of the round before, so the jump restarts can take their
      // values from smoothers that were themselves restarted. The last tenth of the progress is
      // split evenly over the rounds.
      for (int32_t Round = 0; Ok && Round < 3; ++Round)
        Ok = RunScan(3, 90 + Round * (10.0 / 3), 90 + (Round + 1) * (10.0 / 3));
    }
  } catch (const std::exception& Error) {
    // A failed write is said by FinishOutputFile, with the file and the system's reason.
    if (OutputWriteError().empty()) Errors.Add(Format("EXCEPTION: %s", {std::string(Error.what())}));
    Ok = false;
  }
  // Any error on the list, even one that did not stop a stage, makes the run fail and the output
  // go.
  Ok = Ok && Errors.Count() == 0;
  // FinishOutputFile stands first in the expression so that it also runs, and discards the file,
  // when the stages failed.
  Ok = FinishOutputFile(Ok) && Ok;
  Progress(FProgressText, 100);
  return Ok && Errors.Count() == 0;
}

void TNeuroLoopGainAnalysis::WriteHeaders() {
  TEDFFile& File = *OutputFile();
  const TFormatSettings& En = EnglishFormatSettings();
  TCustomEDFFileInfo& Header = File.FileInfo();
  // Without a patient on the screen (a layout that names none), the one the recording of
  // the analysed signal carries, as opening that recording shows it.
  std::string Patient = NlgTrim(PatientId());
  if (Patient.empty()) {
    const TEDFSamplesCombiSignal* Signal = InputSignal();
    if (Signal != nullptr && Signal->SourceCount() > 0)
      Patient = NlgTrim(Signal->SamplesSource(0).SourceFile()->FileInfo().GetPatient());
  }
  Header.SetPatient(NlgHeaderText(Patient, 80));
  const std::string Date = HPDateTimeToStrLCID("dd-mmm-yyyy", FStart, EnglishLCID, 0);
  std::string UpperDate = Date;
  for (char& C : UpperDate) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  Header.SetRecording(NlgHeaderText(
      Format("Startdate %s Neuroloop-Gain analysis at %.1fHz of %s in %s",
             {UpperDate, F0(), FInputLabel, std::filesystem::path(FSourceFileName).filename().string()}, En),
      80));
  Header.SetStartTime(FStart);
  // The record lasts as many seconds as it has samples, so every output signal has one sample per
  // second.
  Header.SetRecordDuration(SamplesPerRecord());
  const std::string D = Dimension8();
  const std::string Transducer = Format("fCompute/fc/f0/B=%g/%g/%g/%gHz.", {ComputeFrequency(), Fc(), F0(), B0()}, En);
  const std::string LogFloatText =
      // 80 characters, the width of the field: the three 8-character parts and the reference.
      Format("sign*LN[sign*(%s)/(%s)]/(%s)(Trusk:J Sleep Res 1998-supp2:132)",
             {D, FloatToWidthStr(8, En, LogFloat_Y0), FloatToWidthStr(8, En, LogFloatA)}, En);
  // The label fills its 16 characters exactly: 3 for the prefix, 8 for the frequency and 5 for the
  // ending. The smoothed signals replace only the first three.
  const std::string Label1 = "SS " + D + "**2/x";
  const char* Prefixes[] = {"SU+", "SU-", "SS+", "SS-", "SSP", "SS0"};
  for (int32_t I = 0; I < OutputSignalCount(); ++I) {
    TCustomEDFSignalInfo& S = File.SignalInfo(I);
    S.SetDigitalMinimum(-32767);
    S.SetDigitalMaximum(32767);
    S.SetTransducer(NlgHeaderText(Transducer, 80));
    S.SetSamplesPerRecord(SamplesPerRecord());
    // Gain signals hold percentages multiplied by MCgain, and the physical range divides that out
    // again: with an MCgain of 100 the digit 5000 reads as 50 %. The other signals read as their
    // own digits.
    S.SetPhysicalMinimum(I >= 11 ? -32767 / MCgain : -32767);
    S.SetPhysicalMaximum(I >= 11 ? 32767 / MCgain : 32767);
    std::string Label, Dimension = "Filtered", Prefiltering = LogFloatText;
    if (I == 0) Label = "SU " + D + "**2/x";
    if (I == 1) Label = Label1;
    if (I >= 2 && I <= 7) Label = Prefixes[I - 2] + Label1.substr(3);
    if (I >= 8 && I <= 10) {
      Label = I == 8 ? "HF artifact" : I == 9 ? "LF artifact" : "Missing signal";
      Dimension = D;
      Prefiltering.clear();
    }
    if (I >= 11) {
      Label = I == 11 ? "Gain" : I == 12 ? "GainJump" : "GainEvent";
      Dimension = "%";
      Prefiltering.clear();
    }
    S.SetLabel(NlgHeaderText(Label, 16));
    S.SetPhysicalDimension(NlgHeaderText(Dimension, 8));
    S.SetPrefiltering(NlgHeaderText(Prefiltering, 80));
  }
  File.Flush();
}

// Fills in the texts that depend on piB, so it can run only after DetectPiB. Signals 0 and 1 keep
// their transducer text, as they are not smoothed.
void TNeuroLoopGainAnalysis::WriteLateHeaders() {
  TEDFFile& File = *OutputFile();
  const TFormatSettings& En = EnglishFormatSettings();
  // piB is known in the scale of the stored traces; dividing by FPiBScale brings it back to
  // physical units.
  const auto Physical = static_cast<double>(FPiB / FPiBScale);
  const std::string Smoother =
      Format("%s Smootherrate=%g/s", {NlgTrim(File.SignalInfo(0).Transducer()), SmoothRate()}, En);
  for (const int32_t I : {2, 3, 4, 5, 6, 7, 11, 12, 13})
    if (I < OutputSignalCount()) File.SignalInfo(I).SetTransducer(NlgHeaderText(Smoother, 80));
  // The texts stand in the order of signals 8 to 13, which the loop below relies on.
  const std::string Texts[] = {
      Format("Detected when [[SS-SU-piB] div piB] >=%3d with physical piB=%.2f", {XPiBplus(), Physical}, En),
      Format("Detected when [[SS-SU-piB] div piB] <=%3d with physical piB=%.2f", {XPiBminus(), Physical}, En),
      Format("Detected when [piB div [SS]] >=%3d with physical piB=%.2f", {XPiBzero(), Physical}, En),
      Format("Microcontinuity (Method T.Trusk) physical piB=%.2f", {Physical}, En),
      "Microcontinuity jump = 100 * [[SU-/SS-] - [SU+/SS+]]",
      Format("Microcontinuity event <= %2ds", {MCEventSamples}, En),
  };
  for (int32_t I = 8; I <= 13 && I < OutputSignalCount(); ++I)
    File.SignalInfo(I).SetPrefiltering(NlgHeaderText(Texts[I - 8], 80));
  File.Flush();
}

// Undersamples the input, runs it through the DUE and SE filters and sums their products: SU from
// DUE times SE, SS from SE squared. Each second gives one encoded sample of signals 0 and 1, and
// the other signals of the records stay 0 until the first scan.
bool TNeuroLoopGainAnalysis::ComputeSUAndSS() {
  TEDFSamplesCombiSignal& Signal = *InputSignal();
  const int32_t N = IIRunderSampler();
  const long double Fs = Signal.SampleFrequency();
  const long double FCompute = Fs / N;
  FS = static_cast<int32_t>(std::trunc(FCompute));
  const TEDFCombiSamplesSignalSource& Source = Signal.SamplesSource(0);
  const TCustomBaseEDFFile& SourceFile = *Source.SourceFile();
  FSourceFileName = SourceFile.FileName();
  FInputLabel = NlgTrim(Source.SignalInfo().Label());
  // Zero when a second holds a whole number of computed samples. With 256 samples in a one-second
  // record, a divisor of 4 gives 256 - 4 * 64 = 0, while 5 gives 256 - 5 * 51 = 1.
  FR = static_cast<int32_t>(
      Source.SignalInfo().SamplesPerRecord() -
      RoundAwayFromZero(static_cast<long double>(N) * SourceFile.FileInfo().RecordDuration() * FS));
  if (FS < 1) {
    Errors.Add("The underSampled frequency should be >= 1 Hz");
    return false;
  }
  FSamplePeriod = 1.0L / FCompute;
  FSUScale = 1.0L / DigitalReference;
  FSSScale = (DUEGain / SEGain) * FSUScale * FSamplePeriod;
  const double PhysMin = Signal.GetPhysicalMinimum(), PhysMax = Signal.GetPhysicalMaximum();
  // Maps the physical range onto digits: together with the offset used below, the minimum becomes
  // -32767 and the maximum 32767.
  FK = 65534.0L / (PhysMax - PhysMin);
  // The digit factor is squared because SU and SS are sums of products of two signals in digits.
  FPiBScale = FK * FK * SEGain * DUEGain * FSUScale;

  std::unique_ptr<TCustomFilter> DUE = CreateFilterByName(DUEFilterName());
  auto* DUEIIR = dynamic_cast<TCustomIIRFilter*>(DUE.get());
  if (DUEIIR == nullptr) throw EMicroContinuity("Invalid DUE filtername");
  auto SE = std::make_unique<TSEFilter>();
  for (TCustomIIRFilter* F : {DUEIIR, static_cast<TCustomIIRFilter*>(SE.get())}) {
    F->InputSampleType = fstDouble;
    F->SetOutputSampleType(fstDouble);
    // The filters see the undersampled values, so their coefficients must be derived for the
    // computation frequency and not for that of the input.
    F->SetSampleFrequency(static_cast<double>(FCompute));
  }
  DUEIIR->SetFilterGain(DUEGain);
  DUEIIR->SetSetting(3, Fc());
  DUEIIR->IncludeInputTerms = true;
  DUEIIR->PreviousOutputWeight = 0;
  SE->SetFilterGain(SEGain);
  SE->SetSetting(3, Fc());
  SE->SetSetting(4, F0());
  SE->SetSetting(5, B0());
  SE->IncludeInputTerms = false;
  SE->PreviousOutputWeight = SEOutputBlend;
  // Both start from empty histories (set last: leaving the steady-state start derives the coefficients).
  DUEIIR->SetSteadyStateStart(false);
  SE->SetSteadyStateStart(false);

  WriteHeaders();

  TEDFFile& File = *OutputFile();
  TDynSmallIntArray& Buffer = File.RecordBuffer();
  std::fill(Buffer.begin(), Buffer.end(), int16_t{0});
  CombiArray().SetTimeWindow(Signal.GetStartTime(), Signal.GetEndTime());
  CombiArray().SetChanged(false);
  Progress("Computing SU and SS...", 0);
  // At least 1, so that the progress of an empty window does not divide by zero.
  const auto WindowSamples = static_cast<long double>(std::max<int64_t>(1, Signal.TotalRemaining()));
  int64_t Done = 0;
  int32_t Counter = 0;
  long double Sum1 = 0, Sum2 = 0, T = 0;
  int32_t C = 0;
  int32_t Position = 0;
  FRecords = 0;
  std::vector<double> Kept, U, V;
  const auto Off0 = static_cast<size_t>(SignalOffset(0)), Off1 = static_cast<size_t>(SignalOffset(1));
  const int32_t PerRecord = SamplesPerRecord();
  const double Offset = PhysMin;
  do {
    Pump();
    if (Canceled()) break;
    const auto Count = static_cast<size_t>(Signal.SampleCount());
    const TDynDoubleArray& Samples = Signal.Samples();
    Kept.clear();
    for (size_t I = 0; I < Count; ++I)
      if (++Counter == N) {
        Counter = 0;
        Kept.push_back(static_cast<double>((Samples[I] - Offset) * FK - 32767));
      }
    Done += static_cast<int64_t>(Count);
    if (!Kept.empty()) {
      U.resize(Kept.size());
      V.resize(Kept.size());
      const auto Last = static_cast<int32_t>(Kept.size()) - 1;
      DUE->Process(Kept, U, 0, Last);
      SE->Process(Kept, V, 0, Last);
      for (size_t I = 0; I < Kept.size(); ++I) {
        Sum1 += static_cast<long double>(U[I]) * V[I];
        Sum2 += static_cast<long double>(V[I]) * V[I];
        T += FSamplePeriod;
        ++C;
        bool Complete = false;
        // With a whole number of computed samples per second, counting them is enough and no time
        // has to be added up.
        if (FR == 0 && C == FS) {
          Complete = true;
          C = 0;
          T = 0;
        } else if (FR > 0 && T >= 1.0L) {
          // Here the seconds differ in length, so each sum is divided by the time it covers. At
          // 51.2 Hz the first second closes after 52 samples, or 1.0156 s. The 0.0156 s left in T
          // lets the next one close after 51, so the output keeps in step with the input.
          Complete = true;
          Sum1 /= C * FSamplePeriod;
          Sum2 /= C * FSamplePeriod;
          C = 0;
          T -= 1.0L;
        }
        if (!Complete) continue;
        Buffer[Off0 + static_cast<size_t>(Position)] = Encode(Sum1 * FSUScale);
        Buffer[Off1 + static_cast<size_t>(Position)] = Encode(Sum2 * FSSScale);
        Sum1 = 0;
        Sum2 = 0;
        if (++Position == PerRecord) {
          File.WriteDataRecord(FRecords++);
          Position = 0;
        }
      }
    }
    Progress("Computing SU and SS...",
             static_cast<double>((1 - (WindowSamples - static_cast<long double>(Done)) / WindowSamples) * 30));
  } while (CombiArray().ReadNext());
  if (Canceled()) {
    Errors.Add(MCCanceledText);
    return false;
  }
  // The buffer still holds the previous record, so the samples after the last complete second are
  // set to 0. A second that was not completed is not written.
  if (Position > 0) {
    for (int32_t I = Position; I < PerRecord; ++I) {
      Buffer[Off0 + static_cast<size_t>(I)] = 0;
      Buffer[Off1 + static_cast<size_t>(I)] = 0;
    }
    File.WriteDataRecord(FRecords++);
  }
  return true;
}

// Counts the codes of SS - SU over all output samples, smooths the counts and takes the bin under
// the best template match as the piB code. The file is only read here.
bool TNeuroLoopGainAnalysis::DetectPiB(double From, double To) {
  TEDFFile& File = *OutputFile();
  Progress("Detecting piB from SS and SU signals...", From);
  // Reading the records takes a twentieth of the range and matching the rest: from 30 to 80 that
  // is 2.5 and 47.5 points.
  const double HistogramShare = (To - From) / 20;
  std::vector<int32_t> H(static_cast<size_t>(HistogramHigh - HistogramLow + 1), 0);
  TDynSmallIntArray Buffer = File.NewRecordBuffer();
  const auto Off0 = static_cast<size_t>(SignalOffset(0)), Off1 = static_cast<size_t>(SignalOffset(1));
  const int32_t PerRecord = SamplesPerRecord();
  for (int32_t R = 0; R < FRecords && !Canceled(); ++R) {
    Pump();
    if (!File.ReadRecord(R, Buffer)) throw EMicroContinuity(Format("Unable to read output record %d", {R}));
    for (int32_t I = 0; I < PerRecord; ++I) {
      const long double SU = Decode(Buffer[Off0 + static_cast<size_t>(I)]);
      const long double SS = Decode(Buffer[Off1 + static_cast<size_t>(I)]);
      // Samples where both values are near zero, such as the filling of the last record, would
      // otherwise pile up in the histogram.
      if (std::fabs(SU) < LogFloat_Y0 && std::fabs(SS) < LogFloat_Y0) continue;
      const int32_t K = Encode(SS - SU);
      if (K < HistogramLow || K > HistogramHigh || K == 0) continue;
      int32_t& Bin = H[static_cast<size_t>(K - HistogramLow)];
      // A full bin stays at the maximum instead of overflowing.
      if (Bin < std::numeric_limits<int32_t>::max()) ++Bin;
    }
    Progress("Detecting piB from SS and SU signals...", From + HistogramShare * (R + 1) / FRecords);
  }
  FPiBCode = 0;
  FPiB = 0;
  if (Canceled()) {
    Errors.Add(MCCanceledText);
    return false;
  }
  const std::vector<double> Hs = SmoothHistogram(H);
  const std::vector<double> Template = PiBTemplate();
  int32_t Peak = 0;
  const auto Steps = static_cast<double>(H.size() - Template.size() + 1);
  const std::vector<double> C = MatchTemplate(Hs, Template, Peak, [&](int32_t J) {
    if (J % 256 == 0) {
      Pump();
      Progress("Detecting piB from SS and SU signals...",
               From + HistogramShare + (To - From - HistogramShare) * J / Steps);
    }
    // False makes MatchTemplate stop, and the check after the call then drops the partial result.
    return !Canceled();
  });
  if (Canceled()) {
    Errors.Add(MCCanceledText);
    return false;
  }
  FPiBCode = PiBCodeOfMatch(C);
  FPiB = LogFloatDecodeInt(FPiBCode, LogFloat_Y0, LogFloatA);
  if (OnHistogram) {
    THistogramInfo Info;
    Info.Histogram = H;
    const auto Half = static_cast<int32_t>(std::trunc(std::log(HistogramSmoothing + 1) / 0.001 / 2));
    Info.Smoothed.reserve(Hs.size());
    // Listeners get the average count per bin, since the smoothed values themselves are sums over
    // the window.
    for (const double V : Hs) Info.Smoothed.push_back(V / (2 * Half + 1));
    Info.Match = C;
    Info.FirstIndex = HistogramLow;
    Info.TemplatePeak = Peak;
    Info.PiBIndex = FPiBCode;
    Info.FileName = FSourceFileName;
    Info.SignalLabel = FInputLabel;
    Info.F0 = F0();
    Info.B0 = B0();
    Info.Fc = Fc();
    Info.SmootherRate = SmoothRate();
    Info.IIRunderSampler = IIRunderSampler();
    OnHistogram(*this, Info);
  }
  return true;
}

// Derives the smoothing constants and then makes every check, so that the user sees all the
// problems at once. The scans divide by piB and by the thresholds, which is why they may not start
// when one of these is refused.
bool TNeuroLoopGainAnalysis::CheckSmoothing() {
  ComputeSmoothingConstants();
  bool Ok = true;
  if (XPiBplus() <= 0 || XPiBminus() >= 0 || XPiBzero() <= 0 || ArtifactSpread <= 0)
    Errors.AddAndFail("Artifact thresholds or -spread incorrect", Ok);
  if (MCEventSamples < 1) Errors.AddAndFail(Format("MCEventSamples=%d but should be >= 1", {MCEventSamples}), Ok);
  if (FPiB < 10 * LogFloat_Y0) Errors.AddAndFail(Format("piB=%d is smaller than LogFloat_Y0*10", {FPiBCode}), Ok);
  if (MCgain < 1) Errors.AddAndFail(Format("MCgain=%g but should be >= 1.0", {MCgain}, EnglishFormatSettings()), Ok);
  if (!(SmoothRate() > 0 && SmoothRate() < 1))
    Errors.AddAndFail(Format("SmoothRate=%g but should be > 0.0 and < 1.0", {SmoothRate()}, EnglishFormatSettings()),
                      Ok);
  return Ok;
}

// One scan of the output file: a forward and a backward pass over every output sample, a data record at a
// time through one buffer that is written back before another record is read.
class TNeuroLoopGainAnalysis::TScan {
 public:
  TScan(TNeuroLoopGainAnalysis& Owner, int32_t Mode) : A(Owner), Mode(Mode), File(*Owner.OutputFile()) {
    PerRecord = A.SamplesPerRecord();
    Total = static_cast<int64_t>(A.FRecords) * PerRecord;
    Buffer = File.NewRecordBuffer();
    Scratch = File.NewRecordBuffer();
    // One place more than the event length, so that index MCEventSamples holds the value from that
    // many visited samples ago.
    Lines = static_cast<size_t>(MCEventSamples) + 1;
  }

  // Runs the same Visit forward and then backward. Between the passes the last record is stored
  // and Current becomes -1, which makes the second pass load it again. Visit decides where to go
  // next, so a jump restart can step back into an earlier record.
  bool Run(double From, double To) {
    for (int32_t Pass = 0; Pass < 2; ++Pass) {
      ResetLines();
      Forward = Pass == 0;
      First = true;
      Held = 0;
      // Just outside the samples on the side where the pass starts, so the first restart is
      // accepted wherever it lies.
      LastRestart = Forward ? -1 : Total;
      int64_t G = Forward ? 0 : Total - 1;
      int32_t RecordsDone = 0;
      while (Forward ? G < Total : G >= 0) {
        const auto Record = static_cast<int32_t>(G / PerRecord);
        if (Record != Current) {
          Load(Record);
          ++RecordsDone;
          Pump();
          if (A.Canceled()) {
            A.Errors.Add(MCCanceledText);
            return false;
          }
          // Restarts load records a second time, so the count is capped to keep the progress
          // within its range.
          A.Progress("",
                     From + (To - From) * (Pass * 50 + 50.0 * std::min(RecordsDone, A.FRecords) / A.FRecords) / 100);
        }
        const int64_t Next = Visit(G);
        G = Next;
      }
      Store();
    }
    return true;
  }

 private:
  // G must lie in the loaded record: only its place within a record is used here, not which record
  // it belongs to.
  int16_t& At(int32_t Signal, int64_t G) {
    return Buffer[static_cast<size_t>(A.SignalOffset(Signal)) + static_cast<size_t>(G % PerRecord)];
  }
  long double Dec(int32_t Signal, int64_t G) { return Decode(At(Signal, G)); }

  // The decoded value of Signal at G, which may lie in another record than the current one.
  long double DecodeAnywhere(int32_t Signal, int64_t G) {
    const auto Record = static_cast<int32_t>(G / PerRecord);
    // The loaded record may hold changes that are not in the file yet, so it is read from the
    // buffer. Other records go through Scratch, which leaves the buffer untouched.
    if (Record == Current) return Dec(Signal, G);
    if (!File.ReadRecord(Record, Scratch)) throw EMicroContinuity(Format("Unable to read output record %d", {Record}));
    return Decode(Scratch[static_cast<size_t>(A.SignalOffset(Signal)) + static_cast<size_t>(G % PerRecord)]);
  }

  void Load(int32_t Record) {
    // The changes to the old record would be lost if the new one were read over them.
    Store();
    if (!File.ReadRecord(Record, Buffer)) throw EMicroContinuity(Format("Unable to read output record %d", {Record}));
    Current = Record;
  }
  void Store() {
    if (Current < 0) return;
    if (!File.WriteRecord(Current, Buffer))
      throw EMicroContinuity(Format("Unable to write output record %d", {Current}));
    Current = -1;
  }

  // Before the first sample the lines hold what the smoother starts from: SU 0 and SS at piB.
  void ResetLines() {
    SUp.assign(Lines, 0);
    SUm.assign(Lines, 0);
    SSp.assign(Lines, A.FPiB);
    SSm.assign(Lines, A.FPiB);
  }
  static void Shift(std::vector<long double>& Line) {
    for (size_t K = Line.size() - 1; K > 0; --K) Line[K] = Line[K - 1];
  }

  // A first-order smoother: with rate 0.01666 a state of 100 and an input of 200 give 101.666.
  // While held, the input is ignored and both states decay by the factor 1 - rate. SS does not
  // fall below piB, which keeps the divisions by it sound, and SU does not fall below 0.
  void SmoothStep(long double SU, long double SS, bool IsHeld) {
    const long double Rate = A.SmoothRate(), PiB = A.FPiB;
    if (IsHeld) {
      SUState *= 1 - Rate;
      SSState *= 1 - Rate;
      if (SSState < PiB) SSState = PiB;
    } else {
      SUState = std::max(0.0L, SUState + Rate * (std::max(SU, -PiB) - SUState));
      SSState = SSState + Rate * (SS - SSState);
      if (SSState < PiB) SSState = PiB;
    }
  }

  // Visits sample G and gives the next sample to visit.
  int64_t Visit(int64_t G) {
    const long double PiB = A.FPiB;
    const long double Gain = MCgain * 100;
    if (Mode == 0) {
      if (First) HF = LF = M = 0;
      const long double SU = Dec(0, G), SS = Dec(1, G);
      // How far SS - SU lies from piB, in units of piB. The clamp also keeps the counts below
      // within the int range.
      const long double D = std::clamp((SS - SU - PiB) / PiB, -1000.0L, 1000.0L);
      // A counter that rises with the size of the deviation and falls by 1 on each ordinary
      // sample. With a threshold of 9, a deviation of 27 adds 3, and the mark is gone after three
      // ordinary samples. The clamp limits this tail to ArtifactSpread samples.
      HF += D >= A.XPiBplus() ? static_cast<int32_t>(RoundAwayFromZero(D / A.XPiBplus())) : -1;
      LF += D <= A.XPiBminus() ? static_cast<int32_t>(RoundAwayFromZero(D / A.XPiBminus())) : -1;
      M += SS <= PiB / A.XPiBzero() ? 1 : -1;
      HF = std::clamp(HF, 0, ArtifactSpread);
      LF = std::clamp(LF, 0, ArtifactSpread);
      M = std::clamp(M, 0, ArtifactSpread);
      if (Forward) {
        // The smoothed and gain traces start from 0 here; for the event trace this matters at
        // once, because smoothing holds on it.
        for (const int32_t S : {2, 3, 4, 5, 6, 7, 11, 12, 13}) At(S, G) = 0;
        At(8, G) = static_cast<int16_t>(HF);
        At(9, G) = static_cast<int16_t>(LF);
        At(10, G) = static_cast<int16_t>(M);
      } else {
        // The backward counts are added to the forward ones, so an artifact is marked on both
        // sides and not just after it.
        At(8, G) = static_cast<int16_t>(At(8, G) + HF);
        At(9, G) = static_cast<int16_t>(At(9, G) + LF);
        At(10, G) = static_cast<int16_t>(At(10, G) + M);
      }
      First = false;
      return Forward ? G + 1 : G - 1;
    }
    if (Mode == 2) {
      for (auto* Line : {&SUp, &SUm, &SSp, &SSm}) Shift(*Line);
      SUp[0] = Dec(2, G);
      SUm[0] = Dec(3, G);
      SSp[0] = Dec(4, G);
      SSm[0] = Dec(5, G);
      const size_t N = MCEventSamples;
      // Compares the gain inside a window of N samples on either side of G with that outside it.
      // At G - N the backward smoother looks into the window and the forward one away from it; at
      // G + N it is the other way round. The forward pass can reach only G - N, so it parks its
      // half in signals 12 and 13.
      if (Forward) {
        At(12, G) = Encode((SUm[N] - SUp[N]) / 2);
        At(13, G) = Encode((SSm[N] + SSp[N]) / 2);
      } else {
        // The parked half from G - N is joined with that from G + N. Signal 13 then takes the
        // event in gain digits, and signal 12 is cleared for the jump trace.
        const long double F = Dec(12, G) + (SUp[N] - SUm[N]) / 2;
        const long double Gs = Dec(13, G) + (SSp[N] + SSm[N]) / 2;
        At(13, G) = GainDigits(Gs != 0 ? Gain * F / Gs : 0);
        At(12, G) = 0;
      }
      First = false;
      return Forward ? G + 1 : G - 1;
    }
    // Modes 1 and 3: smoothing, with jump restarts in mode 3.
    if (First) {
      SUState = 0;
      SSState = PiB;
      if (Mode == 3) ResetTracker(G);
    }
    // The input is ignored on any artifact mark, on an event larger than FE in either direction,
    // and for the samples still held after a restart.
    const bool IsHeld = At(8, G) > 0 || At(9, G) > 0 || At(10, G) > 0 || std::abs(At(13, G)) > A.FE || Held > 0;
    if (Held > 0) --Held;
    SmoothStep(Dec(0, G), Dec(1, G), IsHeld);
    if (Forward) {
      At(2, G) = Encode(SUState);
      At(4, G) = Encode(SSState);
      Shift(SUp);
      Shift(SSp);
      SUm[0] = Dec(3, G);
      SSm[0] = Dec(5, G);
      SUp[0] = Dec(2, G);
      SSp[0] = Dec(4, G);
      // The forward smoother up to the sample before G is set against the backward one from G on.
      // They share no sample, so the difference shows a change of gain that falls exactly between
      // the two.
      const long double W = SSp[1] + SSm[0];
      const long double Jump = W > 0 ? (SUm[0] - SUp[1]) / W : 0;
      At(12, G) = JumpDigits(Jump * Gain);
    } else {
      At(3, G) = Encode(SUState);
      At(5, G) = Encode(SSState);
      Shift(SUm);
      Shift(SSm);
      SUp[0] = Dec(2, G);
      SSp[0] = Dec(4, G);
      SUm[0] = Dec(3, G);
      SSm[0] = Dec(5, G);
      // The forward value at G and the backward value at the sample after it cover both sides
      // without counting G twice.
      const long double V = SSp[0] + SSm[1];
      const long double Gn = V > 0 ? (SUm[1] + SUp[0]) / V : 0;
      At(6, G) = Encode(V / 2);
      // SS0 is the part of SSP that the gain does not explain: a gain of 0.6 with an SSP of 50
      // leaves 20.
      At(7, G) = Encode((1 - Gn) * V / 2);
      At(11, G) = GainDigits(Gn * Gain);
    }
    First = false;
    if (Mode == 3) return Track(G);
    return Forward ? G + 1 : G - 1;
  }

  // The peak value starts at the threshold FJ, so a jump has to reach that size before it counts
  // as a peak.
  void ResetTracker(int64_t G) {
    Jump.NoPeak = 1;
    Jump.PeakValue = A.FJ;
    Jump.PeakIndex = static_cast<int32_t>(G);
  }

  // The jump tracker after sample G: the next sample, or the peak to restart from.
  int64_t Track(int64_t G) {
    const double Value = At(12, G);
    if (std::fabs(Value) >= std::fabs(Jump.PeakValue)) {
      Jump.NoPeak = 0;
      Jump.PeakValue = Value;
      Jump.PeakIndex = static_cast<int32_t>(G);
    }
    const int64_t Peak = Jump.PeakIndex;
    // A peak is settled once FW samples have passed without a larger one, or as soon as the jump
    // trace changes sign.
    const bool Far = Forward ? G - Peak >= A.FW : Peak - G >= A.FW;
    const bool Opposite = !(Value / Jump.PeakValue >= 0);
    if (Jump.NoPeak == 0 && (Far || Opposite)) {
      // The jump at Peak lies between Peak - 1 and Peak. The forward pass therefore starts again
      // at Peak and the backward pass at Peak - 1, in each case the first sample beyond the jump.
      const int64_t Restart = Forward ? std::min(Peak, G) : std::max(G, Peak - 1);
      // Restarts move strictly on through the pass, so a pass always ends.
      if (Forward ? Restart > LastRestart : Restart < LastRestart) {
        LastRestart = Restart;
        if (Forward) {
          // The new state comes from the smoother of the other direction, a little beyond the
          // jump, where it has seen only the new level. With FW 61 and FL 4, a forward peak at
          // 1000 is settled at 1061; the state is read at 1004 and the pass goes on from 1000.
          const int64_t From = std::min<int64_t>(Peak + A.FL, Total - 1);
          SUState = DecodeAnywhere(3, From);
          SSState = DecodeAnywhere(5, From);
        } else {
          const int64_t From = std::max<int64_t>(0, Peak - A.FL);
          SUState = DecodeAnywhere(2, From);
          SSState = DecodeAnywhere(4, From);
        }
        // The first samples after a restart are held, so the state just taken over is not changed
        // by the input around the jump itself.
        Held = static_cast<int32_t>(std::min<int64_t>(std::llabs(G - Restart), A.FL));
        ResetTracker(Restart);
        return Restart;
      }
    }
    return Forward ? G + 1 : G - 1;
  }

  TNeuroLoopGainAnalysis& A;
  int32_t Mode;
  TEDFFile& File;
  int32_t PerRecord = 0;
  int64_t Total = 0;
  TDynSmallIntArray Buffer, Scratch;
  int32_t Current = -1;
  size_t Lines = 2;
  // The lines ending in p follow signals 2 and 4 of the forward pass, those ending in m signals 3
  // and 5 of the backward pass. Index 0 is the newest value in the direction of the scan.
  std::vector<long double> SUp, SUm, SSp, SSm;
  bool Forward = true;
  bool First = true;
  int32_t HF = 0, LF = 0, M = 0;
  long double SUState = 0, SSState = 0;
  int32_t Held = 0;
  int64_t LastRestart = -1;
  TMCJump Jump;
};

// Each scan gets a fresh TScan, so what passes from one scan to the next is in the output file.
// Without records there is nothing to scan, which also avoids dividing by their number in the
// progress.
bool TNeuroLoopGainAnalysis::RunScan(int32_t Mode, double From, double To) {
  if (FRecords <= 0) return true;
  TScan Scan(*this, Mode);
  return Scan.Run(From, To);
}

}  // namespace quorvel
