// Test-side writer of EDF and EDF+ files. It lays out every byte itself, without the recording library, so
// that the reader's tests compare against files made another way, and it can break any header field on
// purpose. Data records are produced and written one at a time, so long recordings cost little memory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace quorvel::testsupport {

// Plain EDF (reserved field blank), EDF+ continuous ("EDF+C") or discontinuous ("EDF+D").
enum class EdfFormat { Edf, EdfPlusC, EdfPlusD };

// The fields of the 256-byte main header, in file order.
enum class MainField {
  Version,
  Patient,
  Recording,
  StartDate,
  StartTime,
  HeaderBytes,
  Reserved,
  NumberOfRecords,
  RecordDuration,
  NumberOfSignals
};

// The fields of a signal header, in file order (each stored for all signals before the next field).
enum class SignalField {
  Label,
  Transducer,
  PhysicalDimension,
  PhysicalMinimum,
  PhysicalMaximum,
  DigitalMinimum,
  DigitalMaximum,
  Prefiltering,
  SamplesPerRecord,
  Reserved
};

// Byte offset and width of a main-header field.
int MainFieldOffset(MainField Field);
int MainFieldWidth(MainField Field);
// Width of a signal-header field, and the byte offset of that field of signal Index in a file of SignalCount
// signals.
int SignalFieldWidth(SignalField Field);
int64_t SignalFieldOffset(SignalField Field, int SignalCount, int Index);

// A number as EDF headers and TALs spell it: "." as decimal point, no exponent, no trailing zeros, at most 15
// significant digits, whatever the process locale. With MaxLength > 0 the fraction is rounded off until the
// text fits; std::invalid_argument when even the integer part does not fit or the value is not finite.
std::string EdfNumberText(double Value, int MaxLength = 0);

// One time-stamped annotation list: sign and onset, byte 21 and the duration when given, byte 20, every text
// followed by byte 20, and the closing byte 0. EdfTimeKeepingTal(Onset) is the "+onset" 20 20 0 list that opens
// each data record.
std::string EdfTal(double Onset, std::optional<double> Duration, const std::vector<std::string>& Texts);
std::string EdfTimeKeepingTal(double Onset);

// The description of one signal. The setters return the signal so that they chain:
//   EdfSignal("EEG C3-A2").Dimension("uV").Physical(-200, 200).SamplesPerRecord(256).Values(F)
// The samples come from the first of these that is set: digital values, a block generator, a generator of the
// physical value at a time; without any, every sample is digital 0 (clamped to the digital range).
class EdfSignal {
 public:
  // Physical value at Seconds from the file's start date and time.
  using Generator = std::function<double(double Seconds)>;
  // Fills the physical values of one data record; sample k lies at Onset + k * SampleInterval seconds. It
  // must give the same values whenever it is asked for the same record (the expected-value queries call it
  // again).
  using BlockGenerator =
      std::function<void(int64_t Record, double Onset, double SampleInterval, std::span<double> Values)>;
  // Digital value of sample SampleIndex, counted over all data records (record r, sample k: r * spr + k).
  using DigitalGenerator = std::function<int(int64_t SampleIndex)>;

  // An ordinary signal: range -32768..32767 digital, -32768..32767 physical, 1 sample per record.
  explicit EdfSignal(std::string Label = "");
  // An EDF+ annotation signal: "EDF Annotations", digital -32768..32767, physical -1..1, texts empty.
  // SamplesPerRecord 0 sizes it to the largest annotation block of any record.
  static EdfSignal Annotations(int SamplesPerRecord = 0);

  EdfSignal& Label(std::string Text);
  EdfSignal& Transducer(std::string Text);
  EdfSignal& Dimension(std::string Text);
  EdfSignal& Prefiltering(std::string Text);
  EdfSignal& Reserved(std::string Text);
  EdfSignal& Physical(double Minimum, double Maximum);
  EdfSignal& Digital(int Minimum, int Maximum);
  EdfSignal& SamplesPerRecord(int Count);
  EdfSignal& Values(Generator Function);
  EdfSignal& Blocks(BlockGenerator Function);
  // Consecutive digital samples from the first record on, repeated when the recording is longer.
  EdfSignal& DigitalValues(std::vector<int16_t> Values);
  // Digital samples by index; results outside -32768..32767 are clamped to it (not to the digital range).
  EdfSignal& DigitalValues(DigitalGenerator Function);
  // Writes Text (cut or padded with blanks to the field width) into the header instead of the field's value.
  // The data records still follow the typed values.
  EdfSignal& RawField(SignalField Field, std::string Text);

  const std::string& Label() const { return FLabel; }
  const std::string& Transducer() const { return FTransducer; }
  const std::string& Dimension() const { return FDimension; }
  const std::string& Prefiltering() const { return FPrefiltering; }
  const std::string& Reserved() const { return FReserved; }
  double PhysicalMinimum() const { return FPhysicalMinimum; }
  double PhysicalMaximum() const { return FPhysicalMaximum; }
  int DigitalMinimum() const { return FDigitalMinimum; }
  int DigitalMaximum() const { return FDigitalMaximum; }
  int SamplesPerRecord() const { return FSamplesPerRecord; }
  bool IsAnnotations() const { return FIsAnnotations; }

  // (physical maximum - physical minimum) / (digital maximum - digital minimum).
  double Gain() const;
  // The digital value a physical value is stored as: rounded half away from zero and clamped to the digital
  // range; NaN and a signal without a usable gain give the digital minimum.
  int16_t ToDigital(double Physical) const;
  // The physical value of a digital one: physical minimum + (Digital - digital minimum) * gain.
  double ToPhysical(int Digital) const;

  // The header text of a field: the raw override when there is one, else the typed value's text.
  std::string FieldText(SignalField Field) const;
  bool HasRawField(SignalField Field) const;

  // The digital samples of one data record with the given onset and duration.
  void FillRecord(int64_t Record, double Onset, double Duration, int SamplesPerRecord, std::span<int16_t> Out,
                  std::vector<double>& Scratch) const;

 private:
  std::string FLabel;
  std::string FTransducer;
  std::string FDimension;
  std::string FPrefiltering;
  std::string FReserved;
  double FPhysicalMinimum = -32768;
  double FPhysicalMaximum = 32767;
  int FDigitalMinimum = -32768;
  int FDigitalMaximum = 32767;
  int FSamplesPerRecord = 1;
  bool FIsAnnotations = false;
  Generator FGenerator;
  BlockGenerator FBlockGenerator;
  std::vector<int16_t> FDigitalValues;
  DigitalGenerator FDigitalGenerator;
  std::vector<std::optional<std::string>> FRawFields;
};

// One annotation to be written into an annotation signal.
struct EdfAnnotation {
  double Onset = 0;                // seconds from the file's start date and time
  std::optional<double> Duration;  // none: no duration written
  std::string Text;                //
  int AnnotationSignal = 0;        // position among the annotation signals (0 = first)
  std::optional<int64_t> Record;   // none: the record whose time holds the onset
};

// The description of a whole file, written with Bytes() or WriteTo(). Defaults: EDF+C, start 01.01.24
// 00.00.00, record duration 1 s, 1 data record, no signals; EDF+ patient "X X X X" and recording
// "Startdate 01-JAN-2024 X X X" (following the start date), plain EDF patient and recording empty.
// Record onsets are i * duration unless given. Builder mistakes (an annotation without annotation signal,
// annotations that do not fit a fixed annotation signal, ...) raise std::invalid_argument or std::logic_error.
class EdfBuilder {
 public:
  EdfBuilder& Format(EdfFormat Value);
  EdfBuilder& Patient(std::string Text);
  EdfBuilder& Recording(std::string Text);
  EdfBuilder& Start(int Year, int Month, int Day, int Hour = 0, int Minute = 0, int Second = 0);
  EdfBuilder& RecordDuration(double Seconds);
  EdfBuilder& Records(int64_t Count);
  // The onset of every data record (seconds from the start; gaps for EDF+D); also sets the record count.
  EdfBuilder& RecordOnsets(std::vector<double> Onsets);
  EdfBuilder& AddSignal(EdfSignal Signal);
  EdfBuilder& AddAnnotationSignal(int SamplesPerRecord = 0);

  // An annotation in the record whose time holds its onset (the last record starting at or before it; the
  // first record for earlier onsets), or in the given record.
  EdfBuilder& Annotate(double Onset, std::string Text, std::optional<double> Duration = std::nullopt,
                       int AnnotationSignal = 0);
  EdfBuilder& AnnotateInRecord(int64_t Record, double Onset, std::string Text,
                               std::optional<double> Duration = std::nullopt, int AnnotationSignal = 0);
  // Writes Bytes, padded with zeros (or cut) to the signal's size, as the annotation bytes of one record and
  // annotation signal instead of the TALs the builder would make there (time-keeping TAL included).
  EdfBuilder& RawAnnotationBytes(int64_t Record, int AnnotationSignal, std::string Bytes);

  // Writes Text (cut or padded with blanks to the field width) into the main header instead of the value.
  EdfBuilder& RawField(MainField Field, std::string Text);
  // Overwrites the file's bytes at Offset (anywhere: headers, records, appended bytes).
  EdfBuilder& PatchBytes(int64_t Offset, std::string Bytes);
  // Adds bytes after the last data record.
  EdfBuilder& AppendBytes(const std::string& Bytes);
  // Cuts the file after Size bytes (no effect on a shorter file).
  EdfBuilder& TruncateAt(int64_t Size);

  EdfFormat Format() const { return FFormat; }
  int SignalCount() const { return static_cast<int>(FSignals.size()); }
  // A signal to change after it was added (a reference kept past later builder calls must not be changed).
  EdfSignal& Signal(int Index);
  const EdfSignal& Signal(int Index) const;
  int64_t RecordCount() const;
  double RecordDuration() const { return FRecordDuration; }
  double RecordOnset(int64_t Record) const;
  // Index among all signals of annotation signal AnnotationSignal; -1 when there is none.
  int AnnotationSignalIndex(int AnnotationSignal) const;
  // Samples per record as written (annotation signals sized automatically resolved).
  int SamplesPerRecord(int Signal) const;
  int64_t HeaderSize() const;  // (signals + 1) * 256
  int64_t RecordSize() const;  // bytes of one data record
  // The size of the written file, after appended bytes and truncation.
  int64_t FileSize() const;
  // The main-header text of a field: the raw override when there is one, else the value's text.
  std::string FieldText(MainField Field) const;

  // Time (seconds from the start) of a sample, and its digital and physical value as written.
  double SampleTime(int Signal, int64_t Record, int Sample) const;
  int16_t DigitalSample(int Signal, int64_t Record, int Sample) const;
  double PhysicalSample(int Signal, int64_t Record, int Sample) const;
  // The annotation bytes of one record and annotation signal as written (SamplesPerRecord * 2 bytes).
  std::string AnnotationBytes(int64_t Record, int AnnotationSignal) const;

  std::string HeaderBytes() const;              // main header and signal headers, unpatched
  std::string Bytes() const;                    // the whole file in memory (for small files)
  void WriteTo(const std::string& Path) const;  // streams the file; std::runtime_error when writing fails

 private:
  struct Plan;

  // The layout is worked out once and kept until the builder changes (any non-const call).
  EdfBuilder& Changed();
  const Plan& CurrentPlan() const;
  Plan MakePlan() const;
  void Emit(const std::function<void(const char*, size_t)>& Out) const;

  EdfFormat FFormat = EdfFormat::EdfPlusC;
  std::optional<std::string> FPatient;
  std::optional<std::string> FRecording;
  int FYear = 2024, FMonth = 1, FDay = 1, FHour = 0, FMinute = 0, FSecond = 0;
  double FRecordDuration = 1;
  int64_t FRecordCount = 1;
  std::vector<double> FRecordOnsets;
  std::vector<EdfSignal> FSignals;
  std::vector<EdfAnnotation> FAnnotations;
  std::vector<std::tuple<int64_t, int, std::string>> FRawAnnotationBytes;
  std::vector<std::optional<std::string>> FRawFields = std::vector<std::optional<std::string>>(10);
  std::vector<std::pair<int64_t, std::string>> FPatches;
  std::string FAppended;
  std::optional<int64_t> FTruncateAt;
  mutable std::shared_ptr<const Plan> FPlan;
};

}  // namespace quorvel::testsupport
