// The signals of an automatic analysis: the output signals that collect computed samples for an output EDF+
// file, and the input signals that read one (or a group of) combination signals block by block and turn
// the samples into events or output samples. Each analysis derives its own input class from one of the
// leaves below.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/HPDateTime.h"
#include "recording/filters/FIFOBuffer.h"

namespace quorvel {

class TCustomEDFCombiSignalArray;
class TEDFplusFile;
class TCustomEDFplusAnnotationList;

// Errors of the analysis framework and its analyses.
QUORVEL_DECLARE_EXCEPTION(ESignalAnalysis, Exception);

// One detected event: an annotation code (or, with code -1, a free text), onset and duration in seconds from
// the analysis start, and the input that found it (-1: none).
class TEDFSignalAnalysisDetectedEvent {
 public:
  // By code; the text is empty.
  TEDFSignalAnalysisDetectedEvent(int32_t InputIndex, long double Onset, long double Duration, int32_t Code)
      : FCode(Code), FDuration(Duration), FInputIndex(InputIndex), FOnset(Onset) {}
  // By text; the code is -1.
  TEDFSignalAnalysisDetectedEvent(int32_t InputIndex, std::string Text, long double Onset, long double Duration)
      : FText(std::move(Text)), FDuration(Duration), FInputIndex(InputIndex), FOnset(Onset) {}

  const std::string& Text() const { return FText; }
  int32_t Code() const { return FCode; }
  long double Duration() const { return FDuration; }
  void SetDuration(long double Seconds) { FDuration = Seconds; }
  int32_t InputIndex() const { return FInputIndex; }
  long double Onset() const { return FOnset; }
  long double End() const { return FOnset + FDuration; }

 private:
  std::string FText;
  int32_t FCode = -1;
  long double FDuration = 0;
  int32_t FInputIndex = -1;
  long double FOnset = 0;
};

// The events of one run, shared by the analysis and its inputs (owned by the analysis).
using TDetectedEventList = std::vector<std::unique_ptr<TEDFSignalAnalysisDetectedEvent>>;

// Name and header texts of an output file.
class TEDFSignalAnalysisOutputFileInfo {
 public:
  TEDFSignalAnalysisOutputFileInfo(std::string FileName, std::string PatientIdentification,
                                   std::string RecordingIdentification)
      : FFileName(std::move(FileName)),
        FPatientIdentification(std::move(PatientIdentification)),
        FRecordingIdentification(std::move(RecordingIdentification)) {}
  const std::string& FileName() const { return FFileName; }
  const std::string& PatientIdentification() const { return FPatientIdentification; }
  const std::string& RecordingIdentification() const { return FRecordingIdentification; }

 private:
  std::string FFileName;
  std::string FPatientIdentification;
  std::string FRecordingIdentification;
};

// Kind of an output signal that owns a sample FIFO (a sampled signal of the output file).
inline constexpr uint8_t AnalysisOutputSamples = 1;

// The base of the output signals: the file it writes into and, for outputs that carry annotations, the
// file's annotation list. Belongs to the input that created it.
class TCustomEDFAnalysisOutputSignal {
 public:
  virtual ~TCustomEDFAnalysisOutputSignal() = default;
  uint8_t Kind() const { return FKind; }
  TEDFplusFile* OutputFile() const { return FOutputFile; }
  int32_t SignalIndex() const { return FSignalIndex; }
  TCustomEDFplusAnnotationList* Annotations() const { return FAnnotations; }
  // The file and the signal's place in it (set when the output file is created).
  void Bind(TEDFplusFile* File, int32_t SignalIndex) {
    FOutputFile = File;
    FSignalIndex = SignalIndex;
  }
  void SetAnnotations(TCustomEDFplusAnnotationList* List) { FAnnotations = List; }

 protected:
  explicit TCustomEDFAnalysisOutputSignal(uint8_t Kind) : FKind(Kind) {}

 private:
  TEDFplusFile* FOutputFile = nullptr;
  int32_t FSignalIndex = -1;
  TCustomEDFplusAnnotationList* FAnnotations = nullptr;
  uint8_t FKind;
};

// A sampled output: its header fields and the FIFO of digital samples waiting for a whole data record.
class TEDFAnalysisSamplesOutputSignal : public TCustomEDFAnalysisOutputSignal {
 public:
  TEDFAnalysisSamplesOutputSignal(std::string Label, int16_t DigitalMinimum, std::string Description,
                                  std::string Reserved, std::string Prefiltering, double PhysicalMaximum,
                                  double PhysicalMinimum, std::string Dimension, int16_t DigitalMaximum,
                                  double SampleRate);

  TSmallIntFIFOBuffer& Fifo() { return FFifo; }
  int16_t DigitalMaximum() const { return FDigitalMaximum; }
  int16_t DigitalMinimum() const { return FDigitalMinimum; }
  int32_t SamplesPerRecord() const { return FSamplesPerRecord; }
  // Sets the samples per record and a FIFO capacity of twice that number.
  void SetSamplesPerRecord(int32_t Count);
  int32_t SampleOffset() const { return FSampleOffset; }
  void SetSampleOffset(int32_t Offset) { FSampleOffset = Offset; }
  const std::string& Dimension() const { return FDimension; }
  double PhysicalMaximum() const { return FPhysicalMaximum; }
  double PhysicalMinimum() const { return FPhysicalMinimum; }
  const std::string& Prefiltering() const { return FPrefiltering; }
  const std::string& Reserved() const { return FReserved; }
  // Hz.
  double SampleRate() const { return FSampleRate; }
  const std::string& Label() const { return FLabel; }
  const std::string& Description() const { return FDescription; }

  // The digital value of a physical one (rounded half away from zero, clamped to the digital range; NaN
  // gives the digital minimum).
  int16_t PhysicalToDigital(double Value) const;
  // Appends one sample (physical value) to the FIFO.
  void PushPhysical(double Value) { FFifo.PushValue(PhysicalToDigital(Value)); }

 private:
  TSmallIntFIFOBuffer FFifo{0};
  int16_t FDigitalMaximum;
  int16_t FDigitalMinimum;
  int32_t FSamplesPerRecord = 0;
  int32_t FSampleOffset = 0;
  std::string FDimension;
  double FPhysicalMaximum;
  double FPhysicalMinimum;
  std::string FPrefiltering;
  std::string FReserved;
  double FSampleRate;
  std::string FLabel;
  std::string FDescription;
};

// An output of the debug file.
class TEDFAnalysisDebugOutputSignal : public TEDFAnalysisSamplesOutputSignal {
 public:
  using TEDFAnalysisSamplesOutputSignal::TEDFAnalysisSamplesOutputSignal;
};

// The base of the input signals. Refers to the analysis' combination array and event list (both owned by
// the analysis); owns its output signals. GUI thread only.
class TCustomEDFAnalysisInputSignal {
 public:
  explicit TCustomEDFAnalysisInputSignal(TCustomEDFCombiSignalArray& Array);
  virtual ~TCustomEDFAnalysisInputSignal() = default;
  TCustomEDFAnalysisInputSignal(const TCustomEDFAnalysisInputSignal&) = delete;
  TCustomEDFAnalysisInputSignal& operator=(const TCustomEDFAnalysisInputSignal&) = delete;

  // ---- Virtual operations ----
  // Takes the samples of the array's current step; false stops the run.
  virtual bool ProcessBlock() = 0;
  // After the last block; true.
  virtual bool Finish() { return true; }
  // Sample counter 0 and the sample-range widening of the main combination switched off; true.
  virtual bool Initialise();
  virtual void ClearOutputSignals() { FOutputSignals.clear(); }
  // The combination of slot Slot (slot 0 is the main signal).
  virtual void SetCombiSignalIndex(int32_t Slot, int32_t Index);
  virtual void SetValidMaximum(double Value) { FValidMaximum = Value; }
  virtual void SetValidMinimum(double Value) { FValidMinimum = Value; }
  virtual void SetMainCombiSignal(int32_t Index) { SetCombiSignalIndex(0, Index); }

  // ---- Fields ----
  double ValidMaximum() const { return FValidMaximum; }
  double ValidMinimum() const { return FValidMinimum; }
  TCustomEDFCombiSignalArray& CombiArray() const { return FArray; }
  // Samples processed so far (the basis of the progress).
  int64_t SampleCounter() const { return FSampleCounter; }
  void SetEvents(TDetectedEventList* Events) { FEvents = Events; }
  TDetectedEventList* Events() const { return FEvents; }
  int32_t SlotCount() const { return FSlotCount; }
  void SetSlotCount(int32_t Count);
  int32_t CombiSignalIndex(int32_t Slot) const { return FCombiSignalIndices.at(static_cast<size_t>(Slot)); }
  int32_t MainCombiSignal() const { return FCombiSignalIndices.at(0); }
  const std::string& Label() const { return FLabel; }
  void SetLabel(std::string Text) { FLabel = std::move(Text); }
  const IHPDateTime& StartTime() const { return FStartTime; }
  const IHPDateTime& EndTime() const { return FEndTime; }
  void SetStartTime(const IHPDateTime& Time) { FStartTime = CopyHPDateTime(Time); }
  void SetEndTime(const IHPDateTime& Time) { FEndTime = CopyHPDateTime(Time); }
  const std::vector<std::unique_ptr<TEDFAnalysisSamplesOutputSignal>>& OutputSignals() const { return FOutputSignals; }

  // A new sampled output of this input; its index among the input's outputs.
  int32_t AddOutputSignal(const std::string& Label, int16_t DigitalMinimum, const std::string& Description,
                          const std::string& Reserved, const std::string& Prefiltering, double PhysicalMaximum,
                          double PhysicalMinimum, const std::string& Dimension, int16_t DigitalMaximum,
                          double SampleRate);

 protected:
  // Appends an event of this input to the shared list.
  void AddEvent(std::unique_ptr<TEDFSignalAnalysisDetectedEvent> Event) { FEvents->push_back(std::move(Event)); }

  double FValidMaximum = 0;
  double FValidMinimum = 0;
  int64_t FSampleCounter = 0;

 private:
  TCustomEDFCombiSignalArray& FArray;
  TDetectedEventList* FEvents = nullptr;
  int32_t FSlotCount = 1;
  std::vector<std::unique_ptr<TEDFAnalysisSamplesOutputSignal>> FOutputSignals;
  std::vector<int32_t> FCombiSignalIndices = std::vector<int32_t>(1, -1);
  std::string FLabel;
  IHPDateTime FEndTime;
  IHPDateTime FStartTime;
};

// Adds the debug outputs: made when the main signal is set and debug output is on.
class TCustomEDFAnalysisInputSignalDebug : public TCustomEDFAnalysisInputSignal {
 public:
  using TCustomEDFAnalysisInputSignal::TCustomEDFAnalysisInputSignal;
  void SetMainCombiSignal(int32_t Index) override;
  // Creates the input's debug outputs (none by default).
  virtual void CreateDebugOutputs() {}

  bool Debug() const { return FDebug; }
  void SetDebug(bool Value) { FDebug = Value; }
  const std::vector<std::unique_ptr<TEDFAnalysisDebugOutputSignal>>& DebugOutputSignals() const {
    return FDebugOutputSignals;
  }
  // The annotation list of the debug file (set when the debug file is created).
  void SetDebugAnnotations(TCustomEDFplusAnnotationList* List) { FDebugAnnotations = List; }
  // Adds an annotation to the debug file when debug output is on and the first debug output exists.
  void AddDebugAnnotation(const std::string& Text, long double Onset, long double Duration);

 protected:
  int32_t AddDebugOutputSignal(const std::string& Label, int16_t DigitalMinimum, const std::string& Description,
                               const std::string& Reserved, const std::string& Prefiltering, double PhysicalMaximum,
                               double PhysicalMinimum, const std::string& Dimension, int16_t DigitalMaximum,
                               double SampleRate);

 private:
  bool FDebug = false;
  std::vector<std::unique_ptr<TEDFAnalysisDebugOutputSignal>> FDebugOutputSignals;
  TCustomEDFplusAnnotationList* FDebugAnnotations = nullptr;
};

class TEDFAnalysisInputSignal : public TCustomEDFAnalysisInputSignalDebug {
 public:
  using TCustomEDFAnalysisInputSignalDebug::TCustomEDFAnalysisInputSignalDebug;
};

// Inputs whose results are events.
class TCustomEDFAnalysisSamplesInputSignal : public TEDFAnalysisInputSignal {
 public:
  using TEDFAnalysisInputSignal::TEDFAnalysisInputSignal;
};
class TEDFAnalysisSamplesInAnnotationsOutSignal : public TCustomEDFAnalysisSamplesInputSignal {
 public:
  using TCustomEDFAnalysisSamplesInputSignal::TCustomEDFAnalysisSamplesInputSignal;
};

// Inputs that produce output samples: Finish pads every output FIFO that holds part of a record with the
// digital value of physical zero up to a whole record.
class TCustomEDFAnalysisSamplesInOutSignal : public TEDFAnalysisInputSignal {
 public:
  using TEDFAnalysisInputSignal::TEDFAnalysisInputSignal;
  bool Finish() override;
};
class TEDFAnalysisSamplesInOutSignal : public TCustomEDFAnalysisSamplesInOutSignal {
 public:
  using TCustomEDFAnalysisSamplesInOutSignal::TCustomEDFAnalysisSamplesInOutSignal;
};

// How an analysis makes an input of its own class on its combination array (the class reference of the
// design).
using TEDFAnalysisInputSignalClass =
    std::function<std::unique_ptr<TCustomEDFAnalysisInputSignal>(TCustomEDFCombiSignalArray& Array)>;

template <class T>
TEDFAnalysisInputSignalClass InputSignalClass() {
  return [](TCustomEDFCombiSignalArray& Array) { return std::make_unique<T>(Array); };
}

}  // namespace quorvel
