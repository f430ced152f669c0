// The base of every automatic analysis: it reads the chosen signals block by block through one combination
// array, hands each block to its input signals, collects their events, writes computed samples into an
// optional output EDF+ file, reports progress through a callback and stops when its abort flag is raised.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ErrorMessage.h"
#include "foundation/FileOperations.h"
#include "foundation/FileWriter.h"
#include "foundation/HPDateTime.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/signals/EDFCombiSignalArray.h"
#include "viewer/analyses/core/framework/AnalysisSignals.h"

namespace quorvel {

class TCustomEDFFilesList;
class TCustomEDFplusAnnotationList;
class TCustomEDFSignalAnalysis;

// The period crosses a gap of a discontinuous recording.
inline constexpr const char* AnalysisNotContinuousText =
    "The input signal is not continuous for the selected period.\r\nThis is currently not supported by this "
    "analysis.";

// Largest data record of an output file, in bytes.
inline constexpr int32_t AnalysisMaxRecordBytes = 61440;

// The data-record duration (whole seconds) of an output file with the sampled outputs' rates (Hz) and
// AnnotationSamplesPerSecond annotation samples a second; -1 when even the shortest possible record does not
// fit in 61440 bytes (or no whole number of samples per record is found).
int32_t AnalysisOutputRecordDuration(const std::vector<double>& Rates, int32_t AnnotationSamplesPerSecond);

// Why an analysis may not write its output file FileName (ForbiddenOutputRefusal): it is one of Protected, one of
// the open recordings of Files or one of the program's own files (the same file by device and inode, links
// followed): "The results cannot be saved as <name>: that file is open in Quorvel" (or the protected file's
// reason). Empty when it may be written (also without a name).
std::string AnalysisOutputRefusal(const TCustomEDFFilesList* Files, const TProtectedFiles& Protected,
                                  const std::string& FileName);

// Progress: (analysis, event count or -1, text, percent).
using TSignalAnalysisProgressEvent =
    std::function<void(TCustomEDFSignalAnalysis& Sender, int32_t EventCount, const std::string& Text, double Percent)>;

// Owns its combination array, inputs, events and (during Run) its output files; refers to the files list.
// GUI thread only. Created, given the files list, inputs and parameters, run once and freed.
class TCustomEDFSignalAnalysis {
 public:
  TCustomEDFSignalAnalysis();
  virtual ~TCustomEDFSignalAnalysis();
  TCustomEDFSignalAnalysis(const TCustomEDFSignalAnalysis&) = delete;
  TCustomEDFSignalAnalysis& operator=(const TCustomEDFSignalAnalysis&) = delete;

  // ---- Virtual operations ----
  // An input of Class on Expression: made on the array, given the events, its main signal and the filter
  // text; labelled Label or the combination's derived label. The input's index.
  virtual int32_t AddInputSignal(const TEDFAnalysisInputSignalClass& Class, const std::string& Expression,
                                 const std::string& Label, const std::string& FilterText);
  // The same for an input with one slot per expression (FilterTexts[i] goes with expression i).
  virtual int32_t AddInputSignalGroup(const TEDFAnalysisInputSignalClass& Class,
                                      const std::vector<std::string>& Expressions, const std::string& Label,
                                      const std::vector<std::string>& FilterTexts);
  // The block loop (see Run).
  virtual bool Execute();
  virtual std::unique_ptr<TCustomEDFAnalysisInputSignal> CreateInputSignal(const TEDFAnalysisInputSignalClass& Class);
  // Finish of every input, then the remaining complete records of the output file.
  virtual bool FinishInputs();
  virtual bool Initialise();
  // Sorts the events by onset when sorting is on (equal onsets keep their order); true.
  virtual bool PostProcessEvents();
  // Adds every event to List inside one update; false when anything raised.
  virtual bool EventsToAnnotations(TCustomEDFplusAnnotationList& List);
  virtual void SetValidMaximum(double Value);
  virtual void SetValidMinimum(double Value);
  virtual int32_t AddSignal(const std::string& Expression, const std::string& Label, const std::string& FilterText) = 0;

  // ---- Non-virtual operations ----
  // Binds the array to the open recordings, then clears the inputs and the array's signals.
  void SetFilesList(TCustomEDFFilesList* List);
  TCustomEDFFilesList* FilesList() const { return FFilesList; }
  // "%d:(%d)" of the file and signal, through AddExpressionSignal.
  int32_t AddFileSignal(int32_t FileIndex, int32_t SignalIndex);
  int32_t AddExpressionSignal(const std::string& Expression) { return AddSignal(Expression, "", ""); }
  void SetStartDateTime(const IHPDateTime& Time);
  void SetEndDateTime(const IHPDateTime& Time);
  // The stored time, else the earliest start (latest end) of the inputs' main signals; empty without inputs.
  IHPDateTime GetStartDateTime();
  IHPDateTime GetEndDateTime();
  // Takes ownership.
  void SetOutputFileInfo(std::unique_ptr<TEDFSignalAnalysisOutputFileInfo> Info) { FOutputFileInfo = std::move(Info); }
  void SetDebugFileInfo(std::unique_ptr<TEDFSignalAnalysisOutputFileInfo> Info) { FDebugFileInfo = std::move(Info); }
  // Files that neither output file may replace besides the open recordings, each with why (the program's own
  // files, when the name comes from the settings).
  void SetProtectedFiles(TProtectedFiles Files) { FProtectedFiles = std::move(Files); }
  const TProtectedFiles& ProtectedFiles() const { return FProtectedFiles; }
  // Initialise, Execute, save the output file's annotations; the output files exist only during the run:
  // they are written under a temporary name beside their target and renamed over it only after success.
  bool Run();
  int32_t EventCount() const { return static_cast<int32_t>(FEvents.size()); }
  const TEDFSignalAnalysisDetectedEvent& GetEvent(int32_t Index) const {
    return *FEvents.at(static_cast<size_t>(Index));
  }
  int32_t InputCount() const { return static_cast<int32_t>(FInputs.size()); }
  TCustomEDFAnalysisInputSignal& Input(int32_t Index) const { return *FInputs.at(static_cast<size_t>(Index)); }
  TEDFCombiSignalArray& CombiArray() { return FCombiArray; }

  // ---- Public fields ----
  TSignalAnalysisProgressEvent OnProgress;
  // Raised from outside (the cancel button); checked after every block.
  bool Abort = false;
  // The messages of the last run.
  TErrorMessage Errors;

  double ValidMaximum() const { return FValidMaximum; }
  double ValidMinimum() const { return FValidMinimum; }
  bool KeepReadingOnChange() const { return FKeepReadingOnChange; }
  void SetKeepReadingOnChange(bool Value) { FKeepReadingOnChange = Value; }
  bool Debug() const { return FDebug; }
  void SetDebug(bool Value) { FDebug = Value; }
  int32_t AnnotationSamplesPerSecond() const { return FAnnotationSamplesPerSecond; }
  void SetAnnotationSamplesPerSecond(int32_t Value) { FAnnotationSamplesPerSecond = Value; }
  bool SortEvents() const { return FSortEvents; }
  void SetSortEvents(bool Value) { FSortEvents = Value; }
  // Seconds read before the period without processing, so that filters settle.
  int32_t LeadIn() const { return FLeadIn; }
  void SetLeadIn(int32_t Seconds) { FLeadIn = Seconds; }
  // The output file during a run (nullptr otherwise).
  TEDFplusFile* OutputFile() const { return FOutputFile.get(); }

 protected:
  // Calls the progress callback when there is one.
  void Progress(int32_t EventCount, const std::string& Text, double Percent);
  // Percent of the window read, from the first input's counter.
  double ReadPercent() const;
  // Sets the array's window to [Start, End] and clears the change marks; the number of samples of the first
  // input's main signal in it.
  void SetReadWindow(const IHPDateTime& Start, const IHPDateTime& End);
  // Reads the window [start, start + Seconds] without processing (filters settle).
  void PreRead(int32_t Seconds);
  // Adds the discontinuity message and returns false when the period crosses a gap of an input's data.
  bool CheckContinuousPeriod();
  // Writes every complete data record the outputs hold into the output and debug files.
  void WriteRecords();
  // The message of a filter of the chain that failed: "Filter %s is unstable." with the filter's
  // readable text, and, when the signal is sampled below the lowest rate the filter works at,
  // the signal's name and rate and the rate its whole chain needs.
  std::string FilterFailureText(const TEDFSignalCombiFilterException& Error) const;
  TDetectedEventList& Events() { return FEvents; }

  double FValidMaximum = 0;
  double FValidMinimum = 0;

 private:
  // Creates the output file from the sampled outputs in a temporary file beside its target; false on failure.
  bool CreateOutputFile(const std::vector<TEDFAnalysisSamplesOutputSignal*>& Outputs,
                        const TEDFSignalAnalysisOutputFileInfo& Info, std::unique_ptr<TEDFplusFile>& File,
                        std::unique_ptr<TOutputFile>& Writer, int32_t& NextRecord);
  void WriteFileRecords(const std::vector<TEDFAnalysisSamplesOutputSignal*>& Outputs, TEDFplusFile* File,
                        int32_t& NextRecord, long double RecordDuration);
  // Closes the files; renames the output files into place when Keep, else deletes them.
  void CloseFiles(bool Keep);

  bool FKeepReadingOnChange = false;
  TEDFCombiSignalArray FCombiArray;
  bool FDebug = false;
  int32_t FAnnotationSamplesPerSecond = 32;
  // The files the output files are written in until they take their names (they outlive the
  // file objects that write them).
  std::unique_ptr<TOutputFile> FOutputWriter;
  std::unique_ptr<TOutputFile> FDebugWriter;
  std::unique_ptr<TEDFplusFile> FDebugFile;
  std::unique_ptr<TEDFSignalAnalysisOutputFileInfo> FDebugFileInfo;
  TProtectedFiles FProtectedFiles;
  TDetectedEventList FEvents;
  std::unique_ptr<TEDFplusFile> FOutputFile;
  std::unique_ptr<TEDFSignalAnalysisOutputFileInfo> FOutputFileInfo;
  std::vector<std::unique_ptr<TCustomEDFAnalysisInputSignal>> FInputs;
  bool FSortEvents = false;
  IHPDateTime FEndTime;
  IHPDateTime FStartTime;
  int32_t FLeadIn = 0;
  std::vector<TEDFAnalysisSamplesOutputSignal*> FDebugOutputs;
  std::vector<TEDFAnalysisSamplesOutputSignal*> FOutputs;
  TCustomEDFFilesList* FFilesList = nullptr;
  // Samples of the first input's main signal in the window being read.
  int64_t FWindowSamples = 0;
  int32_t FOutputNextRecord = 0;
  int32_t FDebugNextRecord = 0;
  long double FOutputRecordDuration = 0;
  long double FDebugRecordDuration = 0;
};

}  // namespace quorvel
