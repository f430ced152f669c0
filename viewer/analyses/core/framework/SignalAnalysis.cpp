// The analysis base: inputs on the combination array, the analysis period, the block loop with its progress
// and abort, and the output files (record duration, creation under a temporary name, record writing).
#include "viewer/analyses/core/framework/SignalAnalysis.h"

#include <algorithm>
#include <cmath>

#include "foundation/FileOperations.h"
#include "foundation/Format.h"
#include "foundation/Locale.h"
#include "foundation/MessagePump.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "foundation/settings/QuorvelOwnFiles.h"
#include "recording/edf/EDFplusTimeBase.h"
#include "recording/files/EDFFilesList.h"
#include "recording/filters/FilterFactory.h"
#include "viewer/analyses/core/framework/AnnotationImport.h"

namespace quorvel {

namespace {

// Text for a header field: printable ASCII only (others become '_'), cut to Width.
std::string HeaderText(const std::string& Text, size_t Width) {
  // Width counts bytes and the cut comes before the replacement, so a character stored in two
  // bytes becomes two '_', or one when the cut falls between its bytes.
  std::string Result = Text.substr(0, std::min(Text.size(), Width));
  for (char& C : Result)
    if (static_cast<unsigned char>(C) < 32 || static_cast<unsigned char>(C) > 126) C = '_';
  return Result;
}

// The tolerance absorbs the error of a rate that binary cannot hold exactly: 10 times the double
// 0.1 is not quite 1 in long double, yet counts as whole.
bool IsWhole(long double Value) { return std::fabs(Value - std::nearbyintl(Value)) < 1e-9L; }

// A frequency for a message: at most 15 significant digits, with a decimal point.
std::string HzText(double Hz) { return FloatToStrF(Hz, TFloatFormat::ffGeneral, 15, 0, EnglishFormatSettings()); }

}  // namespace

// Without a signal, or with a filter index outside its chain, there is nothing to look up and the
// exception's own text is returned.
std::string TCustomEDFSignalAnalysis::FilterFailureText(const TEDFSignalCombiFilterException& Error) const {
  const TCustomEDFCombiSignal* Signal = Error.Signal();
  if (Signal == nullptr || Error.FilterIndex() < 0 || Error.FilterIndex() >= Signal->FilterCount()) return Error.what();
  const TCustomFilter& Failed = Signal->Filter(Error.FilterIndex());
  std::string Text = Format("Filter %s is unstable.", {Failed.ReadableFilterString()});
  const double Rate = Failed.GetSampleFrequency();
  // The rate is high enough for this filter, so the sampling rate is not to blame and the message
  // ends here.
  if (LowestSampleFrequency(Failed) <= Rate) return Text;
  // The rate the whole chain needs, not only the filter that failed first.
  double Needed = 0;
  for (int32_t I = 0; I < Signal->FilterCount(); ++I)
    Needed = std::max(Needed, LowestSampleFrequency(Signal->Filter(I)));
  // The name the user chose the signal by, where the signal is an input's own.
  std::string Label = Signal->DerivedLabel();
  // Inputs are matched through their main signal only. A filter that fails in another slot is
  // therefore reported under the signal's derived label, or under its definition when that label
  // is empty.
  for (const auto& Input : FInputs)
    if (&FCombiArray.Signals(Input->MainCombiSignal()) == Signal && !Input->Label().empty()) Label = Input->Label();
  if (Label.empty()) Label = Signal->Definition();
  return Text + Format("\r\nThe signal \"%s\" is sampled at %s Hz, but this analysis needs at least %s Hz.",
                       {Label, HzText(Rate), HzText(Needed)});
}

// Tries durations of 1, 2, 3... seconds until each rate gives a whole number of samples, then
// lengthens that duration while keeping it a multiple. With 32 annotation samples a second the
// search ends at D = 961 at the latest, as 2 * 32 * 961 = 61504 bytes is over the limit.
int32_t AnalysisOutputRecordDuration(const std::vector<double>& Rates, int32_t AnnotationSamplesPerSecond) {
  for (const double Rate : Rates)
    if (!std::isfinite(Rate) || Rate < 0) return -1;
  for (int64_t D = 1;; ++D) {
    // S counts the samples of a record of D seconds, two bytes each. It starts with the annotation
    // signal, whose minimum of 32 samples must agree with the one CreateOutputFile applies.
    int64_t S = std::max<int64_t>(32, D * AnnotationSamplesPerSecond);
    bool Whole = true;
    for (const double Rate : Rates) {
      S += RoundAwayFromZero(static_cast<long double>(D) * Rate);
      Whole = Whole && IsWhole(static_cast<long double>(D) * Rate);
    }
    // S does not shrink as D grows, so once a record is too large no longer one can fit and the
    // search gives up.
    if (2 * S > AnalysisMaxRecordBytes) return -1;
    if (Whole) {
      // A duration that is a multiple of D keeps every sample count whole; D itself fits (checked above).
      const int64_t Duration = AnalysisMaxRecordBytes / (2 * S * D);
      // One rate of 256 Hz with 32 annotation samples a second: D = 1, S = 288, 61440 / 576 = 106
      // seconds. One rate of 0.01 Hz: D = 100, S = 3201, the division gives 0 and the maximum
      // brings back D = 100.
      return static_cast<int32_t>(std::max(D, Duration / D * D));
    }
  }
}

TCustomEDFSignalAnalysis::TCustomEDFSignalAnalysis() = default;

// After Run both files are already gone and this does nothing. Files left by an Initialise called
// on its own are dropped here without taking their final name.
TCustomEDFSignalAnalysis::~TCustomEDFSignalAnalysis() { CloseFiles(false); }

int32_t TCustomEDFSignalAnalysis::AddInputSignal(const TEDFAnalysisInputSignalClass& Class,
                                                 const std::string& Expression, const std::string& Label,
                                                 const std::string& FilterText) {
  return AddInputSignalGroup(Class, {Expression}, Label, {FilterText});
}

int32_t TCustomEDFSignalAnalysis::AddInputSignalGroup(const TEDFAnalysisInputSignalClass& Class,
                                                      const std::vector<std::string>& Expressions,
                                                      const std::string& Label,
                                                      const std::vector<std::string>& FilterTexts) {
  // The main signal and the default label below both use the first expression, so there must be
  // one.
  if (Expressions.empty()) throw ESignalAnalysis("No signal definition");
  std::unique_ptr<TCustomEDFAnalysisInputSignal> Input = CreateInputSignal(Class);
  Input->SetEvents(&FEvents);
  Input->SetSlotCount(static_cast<int32_t>(Expressions.size()));
  // SetDebug on the analysis does not reach inputs that already exist, so it has to be called
  // before the inputs are added.
  if (auto* Debug = dynamic_cast<TCustomEDFAnalysisInputSignalDebug*>(Input.get())) Debug->SetDebug(FDebug);
  // All definitions are added before any slot is filled. When one is refused the exception frees
  // the new input and FInputs is unchanged, but the definitions added before it stay in the array.
  std::vector<int32_t> Indices;
  for (const std::string& Expression : Expressions) {
    const int32_t Index = FCombiArray.AddDefinition(Expression);
    if (Index < 0) throw ESignalAnalysis(Format("Invalid signal definition \"%s\"", {Expression}));
    Indices.push_back(Index);
  }
  for (size_t Slot = 0; Slot < Indices.size(); ++Slot) {
    // Slot 0 is the main signal: the default period, the default label and, for the first input,
    // the read percentage are taken from it.
    if (Slot == 0)
      Input->SetMainCombiSignal(Indices[0]);
    else
      Input->SetCombiSignalIndex(static_cast<int32_t>(Slot), Indices[Slot]);
    // A missing filter text counts as empty, and texts beyond the last expression are ignored.
    const std::string Filter = Slot < FilterTexts.size() ? FilterTexts[Slot] : std::string();
    FCombiArray.Signals(Indices[Slot]).SetFilterText(Filter);
  }
  Input->SetLabel(!Label.empty() ? Label : FCombiArray.Signals(Indices[0]).DerivedLabel());
  // The period and the valid range are handed over here as well as in their setters, so it does
  // not matter whether they are set before or after the inputs are added.
  Input->SetStartTime(FStartTime);
  Input->SetEndTime(FEndTime);
  Input->SetValidMaximum(FValidMaximum);
  Input->SetValidMinimum(FValidMinimum);
  FInputs.push_back(std::move(Input));
  return static_cast<int32_t>(FInputs.size()) - 1;
}

std::unique_ptr<TCustomEDFAnalysisInputSignal> TCustomEDFSignalAnalysis::CreateInputSignal(
    const TEDFAnalysisInputSignalClass& Class) {
  return Class(FCombiArray);
}

// Inputs added earlier are lost, so the list has to be set first. The inputs go before the array's
// signals because they were made on that array and refer to its signals by index.
void TCustomEDFSignalAnalysis::SetFilesList(TCustomEDFFilesList* List) {
  FFilesList = List;
  FCombiArray.SetFilesList(List);
  FInputs.clear();
  FCombiArray.Clear();
}

// File 0 and signal 3 give the expression "0:(3)".
int32_t TCustomEDFSignalAnalysis::AddFileSignal(int32_t FileIndex, int32_t SignalIndex) {
  return AddExpressionSignal(Format("%d:(%d)", {FileIndex, SignalIndex}));
}

void TCustomEDFSignalAnalysis::SetStartDateTime(const IHPDateTime& Time) {
  FStartTime = CopyHPDateTime(Time);
  for (auto& Input : FInputs) Input->SetStartTime(FStartTime);
}

void TCustomEDFSignalAnalysis::SetEndDateTime(const IHPDateTime& Time) {
  FEndTime = CopyHPDateTime(Time);
  for (auto& Input : FInputs) Input->SetEndTime(FEndTime);
}

// A start derived from the inputs is passed on to them but not stored in FStartTime, so the next
// call works it out again and takes in inputs added since. Main signals starting at 22:00 and
// 22:05 give 22:00; signals without a start are skipped.
IHPDateTime TCustomEDFSignalAnalysis::GetStartDateTime() {
  if (FStartTime) return CopyHPDateTime(FStartTime);
  IHPDateTime Result;
  for (const auto& Input : FInputs) {
    const IHPDateTime Start = FCombiArray.Signals(Input->MainCombiSignal()).GetStartTime();
    if (Start && (!Result || Start->Compare(Result, opCmpLT))) Result = Start;
  }
  for (auto& Input : FInputs) Input->SetStartTime(Result);
  return Result;
}

// The counterpart of GetStartDateTime, with the latest end: 06:00 and 06:10 give 06:10. The
// default period thus spans all main signals, and not just the part they have in common.
IHPDateTime TCustomEDFSignalAnalysis::GetEndDateTime() {
  if (FEndTime) return CopyHPDateTime(FEndTime);
  IHPDateTime Result;
  for (const auto& Input : FInputs) {
    const IHPDateTime End = FCombiArray.Signals(Input->MainCombiSignal()).GetEndTime();
    if (End && (!Result || End->Compare(Result, opCmpGT))) Result = End;
  }
  for (auto& Input : FInputs) Input->SetEndTime(Result);
  return Result;
}

void TCustomEDFSignalAnalysis::SetValidMaximum(double Value) {
  FValidMaximum = Value;
  for (auto& Input : FInputs) Input->SetValidMaximum(Value);
}

void TCustomEDFSignalAnalysis::SetValidMinimum(double Value) {
  FValidMinimum = Value;
  for (auto& Input : FInputs) Input->SetValidMinimum(Value);
}

// Failures come back in two ways: false, with messages in Errors where there are any, or an
// exception, for an unusable filter and for errors other than a failed write. Abort is not lowered
// here, so while it stays raised a further run ends after its first block at the latest.
bool TCustomEDFSignalAnalysis::Run() {
  Errors.Clear();
  bool Result = false;
  try {
    if (Initialise()) {
      // The debug annotations of the whole run are added inside one update. It has to be closed on
      // both ways out of Execute, and before the annotations are saved.
      if (FDebugFile) FDebugFile->Annotations().BeginUpdate();
      try {
        Result = Execute();
      } catch (...) {
        if (FDebugFile) FDebugFile->Annotations().EndUpdate();
        throw;
      }
      if (FDebugFile) FDebugFile->Annotations().EndUpdate();
      // Annotations are saved while the files are still open, and only after a successful Execute.
      // A failed save turns the result to false, so CloseFiles discards both files.
      if (Result && FOutputFile) Result = FOutputFile->SaveAnnotations();
      if (Result && FDebugFile) Result = FDebugFile->SaveAnnotations();
    }
  } catch (const TEDFSignalCombiFilterException& Error) {
    // A filter that cannot run on its signal (most often one sampled too slowly for it): say which
    // signal and what it would need.
    CloseFiles(false);
    throw ESignalAnalysis(FilterFailureText(Error));
  } catch (...) {
    // A write that failed (the disk full among the records) ends the run with the file's name and the
    // system's reason among its errors, which CloseFiles adds.
    const bool WriteFailed = (FOutputWriter && !FOutputWriter->WriteError().empty()) ||
                             (FDebugWriter && !FDebugWriter->WriteError().empty());
    // WriteFailed has to be worked out before this call, which destroys the writers that hold the
    // error text.
    CloseFiles(false);
    if (WriteFailed) return false;
    throw;
  }
  CloseFiles(Result);
  // Result can still be true when closing a file or giving it its final name failed inside
  // CloseFiles; the check of Errors turns that into a failure.
  return Result && !Errors.HasErrors;
}

// Handles the output file and then the debug file, independently: an error with the first does not
// keep the second from being committed. A file that was not created is skipped, so a second call
// does nothing.
void TCustomEDFSignalAnalysis::CloseFiles(bool Keep) {
  struct TPending {
    std::unique_ptr<TEDFplusFile>& File;
    std::unique_ptr<TOutputFile>& Writer;
    const TEDFSignalAnalysisOutputFileInfo* Info;
  };
  for (TPending P : {TPending{FOutputFile, FOutputWriter, FOutputFileInfo.get()},
                     TPending{FDebugFile, FDebugWriter, FDebugFileInfo.get()}}) {
    if (!P.File) continue;
    bool Closed = Keep;
    if (Keep) {
      // An exception from Close clears Closed, which skips the commit, so an existing file of the
      // target name is not replaced by an incomplete one.
      try {
        P.File->Close();
      } catch (const std::exception& E) {
        const std::string WriteError = P.Writer ? P.Writer->WriteError() : std::string();
        Errors.Add(WriteError.empty() ? std::string(E.what()) : WriteError);
        Closed = false;
      }
    } else if (P.Writer && !P.Writer->WriteError().empty()) {
      // A run that ended on a failed write says which file and why.
      Errors.Add(P.Writer->WriteError());
    }
    // The file object writes through the writer, so it has to go first; the commit then works on a
    // file nobody is writing to.
    P.File.reset();
    std::string Error;
    if (Closed && P.Info != nullptr && P.Writer && !P.Writer->Commit(Error)) Errors.Add(Error);
    // Without the commit the temporary file goes (only the file it made).
    P.Writer.reset();
  }
}

std::string AnalysisOutputRefusal(const TCustomEDFFilesList* Files, const TProtectedFiles& Protected,
                                  const std::string& FileName) {
  // Initialise relies on this: it passes an empty name for a file that will not be made.
  if (FileName.empty()) return std::string();
  return ForbiddenOutputRefusal("The results", FileName, Protected,
                                Files != nullptr ? Files->FileNames() : std::vector<std::string>());
}

// Compares, for signals that are not continuous, the samples remaining in the period with the
// count the window holds. A recording with gaps passes when the first is not the larger, so a
// period lying between two gaps can still be analysed.
bool TCustomEDFSignalAnalysis::CheckContinuousPeriod() {
  const IHPDateTime Start = GetStartDateTime();
  const IHPDateTime End = GetEndDateTime();
  // A period without a start or an end passes here; Execute ends such a run with false.
  if (!Start || !End) return true;
  // This moves the array's window to the whole period. Execute sets its own windows afterwards, so
  // nothing needs restoring.
  FCombiArray.SetTimeWindow(Start, End);
  for (const auto& Input : FInputs) {
    // The slots beside the main signal are checked too, since a gap in one of them matters just as
    // much.
    for (int32_t Slot = 0; Slot < Input->SlotCount(); ++Slot) {
      TCustomEDFCombiSignal& Signal = FCombiArray.Signals(Input->CombiSignalIndex(Slot));
      auto* Samples = dynamic_cast<TEDFSamplesCombiSignal*>(&Signal);
      if (Samples == nullptr || Samples->IsContinuous()) continue;
      if (Samples->TotalRemaining() > Samples->WindowSampleCount()) {
        Errors.Add(AnalysisNotContinuousText);
        return false;
      }
    }
  }
  return true;
}

// The order matters: the inputs are initialised before their outputs are collected, and the gap
// and file name checks come before any file is created. After a false return Run calls CloseFiles,
// which drops an output file already made when the debug file fails.
bool TCustomEDFSignalAnalysis::Initialise() {
  FEvents.clear();
  FCombiArray.FinishSignals();
  for (auto& Input : FInputs) {
    Input->SetEvents(&FEvents);
    if (!Input->Initialise()) return false;
  }
  // These are plain pointers to signals owned by the inputs, gathered anew for each run. The
  // inputs must not be removed while a run uses them.
  FOutputs.clear();
  FDebugOutputs.clear();
  for (auto& Input : FInputs) {
    for (const auto& Output : Input->OutputSignals()) FOutputs.push_back(Output.get());
    if (auto* Debug = dynamic_cast<TCustomEDFAnalysisInputSignalDebug*>(Input.get()))
      for (const auto& Output : Debug->DebugOutputSignals()) FDebugOutputs.push_back(Output.get());
  }
  if (!FKeepReadingOnChange && !CheckContinuousPeriod()) return false;
  // An output file never replaces a recording: nothing is written when one would.
  for (const auto* Info : {FOutputs.empty() ? nullptr : FOutputFileInfo.get(), FDebug ? FDebugFileInfo.get() : nullptr})
    if (const std::string Refusal =
            AnalysisOutputRefusal(FFilesList, FProtectedFiles, Info != nullptr ? Info->FileName() : "");
        !Refusal.empty()) {
      Errors.Add(Refusal);
      return false;
    }
  // Without computed signals no output file is made, even when file info was given.
  if (!FOutputs.empty()) {
    if (!FOutputFileInfo) {
      Errors.Add("No output file info");
      return false;
    }
    if (!CreateOutputFile(FOutputs, *FOutputFileInfo, FOutputFile, FOutputWriter, FOutputNextRecord)) {
      // CreateOutputFile has already added the reason when the file could not be opened or
      // written. This is the only message when no record duration fits or the start time is
      // missing.
      Errors.Add("Unable to initialise output file");
      return false;
    }
    FOutputRecordDuration = FOutputFile->FileInfo().RecordDuration();
  }
  // Unlike the output file, the debug file is made even without sampled signals, to carry
  // annotations. At 32 annotation samples a second its records then last 61440 / 64 = 960 seconds.
  if (FDebug) {
    if (!FDebugFileInfo ||
        !CreateOutputFile(FDebugOutputs, *FDebugFileInfo, FDebugFile, FDebugWriter, FDebugNextRecord)) {
      Errors.Add("Unable to initialise debug output file");
      return false;
    }
    FDebugRecordDuration = FDebugFile->FileInfo().RecordDuration();
    // The inputs get a pointer into FDebugFile, which is valid only until CloseFiles destroys that
    // file.
    for (auto& Input : FInputs)
      if (auto* Debug = dynamic_cast<TCustomEDFAnalysisInputSignalDebug*>(Input.get()))
        Debug->SetDebugAnnotations(&FDebugFile->Annotations());
  }
  return true;
}

bool TCustomEDFSignalAnalysis::CreateOutputFile(const std::vector<TEDFAnalysisSamplesOutputSignal*>& Outputs,
                                                const TEDFSignalAnalysisOutputFileInfo& Info,
                                                std::unique_ptr<TEDFplusFile>& File,
                                                std::unique_ptr<TOutputFile>& Writer, int32_t& NextRecord) {
  NextRecord = 0;
  std::vector<double> Rates;
  for (const auto* Output : Outputs) Rates.push_back(Output->SampleRate());
  const int32_t Duration = AnalysisOutputRecordDuration(Rates, FAnnotationSamplesPerSecond);
  const IHPDateTime Start = GetStartDateTime();
  // Checked before the writer is made, so no temporary file appears for a run that cannot be
  // written.
  if (Duration <= 0 || !Start) return false;
  try {
    // Written under a temporary name beside the output, which takes its name once it is whole (a link at the name
    // is followed: the file it names is replaced). Why it cannot be made is said. The name is the user's: never an
    // open file nor one of the program's own files.
    Writer = std::make_unique<TOutputFile>(Info.FileName(), ChosenNameOptions());
    if (!Writer->IsOpen()) {
      Errors.Add(Writer->Error());
      Writer.reset();
      return false;
    }
    File = std::make_unique<TEDFplusFile>();
    File->UseOutputFile(*Writer);
    File->CreateNew(static_cast<int32_t>(Outputs.size()), true);
    TCustomEDFFileInfo& Header = File->FileInfo();
    // The widths given to HeaderText here and below are those of the EDF header fields; the format
    // holds them as fixed-width printable ASCII.
    Header.SetPatient(HeaderText(Info.PatientIdentification(), 80));
    Header.SetRecording(HeaderText(Info.RecordingIdentification(), 80));
    SetEDFStartTime(*File, Start);
    Header.SetRecordDuration(Duration);
    for (size_t I = 0; I < Outputs.size(); ++I) {
      TEDFAnalysisSamplesOutputSignal& Output = *Outputs[I];
      const auto Index = static_cast<int32_t>(I);
      Output.Bind(File.get(), Index);
      // The duration was chosen to make this product whole, so the rounding removes only
      // floating-point error: 106 seconds at 256 Hz give 27136 samples.
      Output.SetSamplesPerRecord(static_cast<int32_t>(RoundAwayFromZero(Duration * Output.SampleRate())));
      TCustomEDFSignalInfo& Signal = File->SignalInfo(Index);
      Signal.SetLabel(HeaderText(Output.Label(), 16));
      Signal.SetDigitalMinimum(Output.DigitalMinimum());
      Signal.SetDigitalMaximum(Output.DigitalMaximum());
      Signal.SetPhysicalMinimum(Output.PhysicalMinimum());
      Signal.SetPhysicalMaximum(Output.PhysicalMaximum());
      Signal.SetPhysicalDimension(HeaderText(Output.Dimension(), 8));
      Signal.SetPrefiltering(HeaderText(Output.Prefiltering(), 80));
      Signal.SetSamplesPerRecord(Output.SamplesPerRecord());
      Signal.SetReserved(HeaderText(Output.Reserved(), 32));
    }
    // The same rule as in AnalysisOutputRecordDuration, which already reserved this room. In the
    // example of 106 seconds it gives 3392 samples, and the record takes 2 * (27136 + 3392) =
    // 61056 bytes, within the limit.
    const auto AnnotationSamples = std::max<int64_t>(
        32, static_cast<int64_t>(std::ceil(static_cast<long double>(Duration) * FAnnotationSamplesPerSecond)));
    // The annotation signal comes after the sampled ones, so its index equals their number.
    File->SignalInfo(static_cast<int32_t>(Outputs.size())).SetSamplesPerRecord(static_cast<int32_t>(AnnotationSamples));
    File->Flush();
    // Caught just below, so the caller sees false and the text is in Errors.
    if (!File->IsValid()) throw ESignalAnalysis("Invalid output file");
    // A signal's place in the record depends on the sizes of those before it, so the offsets are
    // read only once all sample counts are set.
    for (size_t I = 0; I < Outputs.size(); ++I)
      Outputs[I]->SetSampleOffset(File->SignalInfo(static_cast<int32_t>(I)).RecordOffset());
    return true;
  } catch (const std::exception& E) {
    // Said with the file and the reason: a write that failed in the system's words, else the object's.
    const std::string WriteError = Writer ? Writer->WriteError() : std::string();
    Errors.Add(WriteError.empty() ? std::string(E.what()) : WriteError);
    // The file goes before the writer it writes through, as in CloseFiles.
    File.reset();
    Writer.reset();
    return false;
  }
}

// Writes a record only when all outputs hold enough samples for it, which keeps them in step
// within the file. With 27136 samples per record and 30000 waiting, one record is written and 2864
// samples stay for the next call. A remainder shorter than a record is not written.
void TCustomEDFSignalAnalysis::WriteFileRecords(const std::vector<TEDFAnalysisSamplesOutputSignal*>& Outputs,
                                                TEDFplusFile* File, int32_t& NextRecord, long double) {
  // Without outputs nothing would ever stop the loop below.
  if (File == nullptr || Outputs.empty()) return;
  for (;;) {
    for (const auto* Output : Outputs)
      if (Output->SamplesPerRecord() <= 0 ||
          const_cast<TEDFAnalysisSamplesOutputSignal*>(Output)->Fifo().Count() < Output->SamplesPerRecord())
        return;
    // One buffer holds the whole record; each output fills its own stretch, starting at the offset
    // set in CreateOutputFile.
    TDynSmallIntArray& Buffer = File->RecordBuffer();
    for (auto* Output : Outputs)
      Output->Fifo().Pop(std::span<int16_t>(Buffer.data(), Buffer.size()), Output->SampleOffset(),
                         Output->SamplesPerRecord());
    File->WriteDataRecord(NextRecord++);
  }
}

void TCustomEDFSignalAnalysis::WriteRecords() {
  WriteFileRecords(FOutputs, FOutputFile.get(), FOutputNextRecord, FOutputRecordDuration);
  WriteFileRecords(FDebugOutputs, FDebugFile.get(), FDebugNextRecord, FDebugRecordDuration);
}

void TCustomEDFSignalAnalysis::Progress(int32_t EventCount, const std::string& Text, double Percent) {
  if (OnProgress) OnProgress(*this, EventCount, Text, Percent);
}

// The first input stands for all of them: 2560 of 10240 samples read is 25 percent. The result is
// 0 when the window's size is unknown, which also avoids a division by zero.
double TCustomEDFSignalAnalysis::ReadPercent() const {
  if (FInputs.empty() || FWindowSamples <= 0) return 0;
  return static_cast<double>(FInputs.front()->SampleCounter()) / static_cast<double>(FWindowSamples) * 100.0;
}

void TCustomEDFSignalAnalysis::SetReadWindow(const IHPDateTime& Start, const IHPDateTime& End) {
  FCombiArray.SetTimeWindow(Start, End);
  FCombiArray.SetChanged(false);
  // Stays 0 when there are no inputs or the first main signal is not a sampled one. The count is
  // taken after the window is set because it depends on it.
  FWindowSamples = 0;
  if (FInputs.empty()) return;
  if (auto* Samples = dynamic_cast<TEDFSamplesCombiSignal*>(&FCombiArray.Signals(FInputs.front()->MainCombiSignal())))
    FWindowSamples = Samples->TotalRemaining();
}

// The lead-in is the first Seconds of the period itself: 30 seconds from 22:00:00 reads up to
// 22:00:30. Execute then sets the window back to 22:00:00, so this stretch is read again, this
// time with processing. No input's ProcessBlock is called here, so it adds no events.
void TCustomEDFSignalAnalysis::PreRead(int32_t Seconds) {
  const IHPDateTime Start = GetStartDateTime();
  if (Seconds <= 0 || !Start) return;
  SetReadWindow(Start, THPDateTime::CreateOffset(Start, Seconds));
  while (FCombiArray.ReadNext()) {
  }
}

bool TCustomEDFSignalAnalysis::Execute() {
  if (FInputs.empty()) return false;
  const IHPDateTime Start = GetStartDateTime();
  const IHPDateTime End = GetEndDateTime();
  if (!Start || !End) return false;
  PreRead(FLeadIn);
  SetReadWindow(Start, End);
  bool Failed = false;
  do {
    // Lets the user interface react during the loop, which is how a cancel button gets to raise
    // Abort. Code outside the analysis can therefore run between blocks.
    ProcessMessages();
    for (auto& Input : FInputs)
      if (!Input->ProcessBlock()) {
        Failed = true;
        break;
      }
    // Reported even when an input has just failed; -1 stands for an event count that is not given
    // yet.
    Progress(-1, "", ReadPercent());
    if (!Failed) WriteRecords();
    // Cancelling counts as a failure, so Run discards the files, including records already
    // written.
    if (Abort) Failed = true;
    if (!Failed && FKeepReadingOnChange && FCombiArray.AnyChanged()) FCombiArray.SetChanged(false);
  } while (!Failed && FCombiArray.ReadNext());
  // Finishing comes before the sorting so that events an input adds at its end are sorted too.
  // Neither runs after a failure or a cancel.
  if (!Failed) Failed = !FinishInputs() || !PostProcessEvents();
  // Sent after a failed or cancelled loop as well, so 100 percent means that the loop has ended
  // and not that it succeeded.
  Progress(EventCount(), "", 100);
  return !Failed;
}

bool TCustomEDFSignalAnalysis::FinishInputs() {
  for (auto& Input : FInputs)
    if (!Input->Finish()) return false;
  // Finish may have completed further records, and this is the last time the run writes any.
  WriteRecords();
  return true;
}

bool TCustomEDFSignalAnalysis::PostProcessEvents() {
  // Without sorting the events keep the order in which they were added, which need not follow time
  // when there are several inputs.
  if (FSortEvents)
    std::stable_sort(FEvents.begin(), FEvents.end(),
                     [](const auto& A, const auto& B) { return A->Onset() < B->Onset(); });
  return true;
}

bool TCustomEDFSignalAnalysis::EventsToAnnotations(TCustomEDFplusAnnotationList& List) {
  try {
    // No old annotations are removed and the onsets are not shifted. The events are turned into
    // annotations inside the try, so a failure there also gives false, before the list is touched.
    ImportAnnotations(List, nullptr, AnnotationsOfEvents(*this, 0));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace quorvel
