// The terms of a combination signal: one recorded signal of one open file, added or
// subtracted. A sampled term knows its calibration and maps times to sample indices
// and back (continuous files by arithmetic, EDF+D files through the onsets of their
// data records); an annotation term knows its annotation signal number. Also the
// exception class of every combination fault.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/Exceptions.h"
#include "foundation/HPDateTime.h"
#include "recording/edf/EDFFile.h"

namespace quorvel {

// Every fault of a combination signal, its sources and its arrays.
QUORVEL_DECLARE_EXCEPTION(TEDFSignalCombiException, Exception);

// Kinds of a source (and of a combination).
inline constexpr uint8_t CombiSourceSamples = 1;
inline constexpr uint8_t CombiSourceAnnotation = 2;

// One term of a combination. It keeps a reference to its file (owned by the open-files
// list) and reads the file's headers again in UpdateFromHeader.
class TCustomEDFCombinationSignalSource {
 public:
  TCustomEDFCombinationSignalSource(TCustomBaseEDFFile* SourceFile, bool Negate, int32_t SignalIndex,
                                    uint8_t SourceKind);
  virtual ~TCustomEDFCombinationSignalSource() = default;
  TCustomEDFCombinationSignalSource(const TCustomEDFCombinationSignalSource&) = delete;
  TCustomEDFCombinationSignalSource& operator=(const TCustomEDFCombinationSignalSource&) = delete;

  // Reads IsContinuous from the file header (the sampled term also its signal header).
  virtual void UpdateFromHeader();
  // Stores the index and reads the headers again.
  virtual void SetSignalIndex(int32_t Value);

  // The header of the term's signal.
  const TCustomEDFSignalInfo& SignalInfo() const { return FSourceFile->SignalInfo(FSignalIndex); }

  // The file holds data without gaps (plain EDF or EDF+C).
  bool IsContinuous() const { return FIsContinuous; }
  TCustomBaseEDFFile* SourceFile() const { return FSourceFile; }
  bool Negate() const { return FNegate; }
  int32_t SignalIndex() const { return FSignalIndex; }
  uint8_t SourceKind() const { return FSourceKind; }

 protected:
  bool FIsContinuous = true;
  TCustomBaseEDFFile* FSourceFile;
  bool FNegate;
  int32_t FSignalIndex;
  uint8_t FSourceKind;
};

// A sampled term. Samples are numbered from 0 at the start of the file's first data
// record; sample k lies in record k div SamplesPerRecord at offset k mod
// SamplesPerRecord. Times are absolute high-precision date-times; the sample period is
// the record duration / SamplesPerRecord.
class TEDFCombiSamplesSignalSource : public TCustomEDFCombinationSignalSource {
 public:
  TEDFCombiSamplesSignalSource(TCustomBaseEDFFile* SourceFile, bool Negate, int32_t SignalIndex);

  void UpdateFromHeader() override;

  // records x SamplesPerRecord - 1 (-1 without records).
  int64_t LastSampleIndex() const;
  // (record, offset) of sample K, (-1, -1) outside 0..LastSampleIndex.
  void SplitSampleIndex(int64_t K, int32_t& Record, int32_t& Offset) const;
  // Record x SamplesPerRecord + Offset; -1 when either is out of range.
  int64_t SampleIndexOf(int32_t Record, int32_t Offset) const;
  // The sample at time T: rounding up the first sample at or after T, else the last
  // sample strictly before T; Centred compares with the centres of the samples. In a
  // gap of an EDF+D file: the first sample after it (up) or the last before it (down).
  // -1 for a time before the first sample when rounding down (and for an unusable
  // header); otherwise clamped to 0..LastSampleIndex.
  int64_t SampleIndexOfTime(const IHPDateTime& T, bool RoundUp, bool Centred) const;
  // The time of sample K: its centre (AtStart and Centre), its start (AtStart) or its
  // end; empty for K out of range.
  IHPDateTime GetSampleTime(int64_t K, bool AtStart, bool Centre) const;
  // The end of the gap-free run of data records that starts at From, when the run ends
  // before To (the end time of its last sample); otherwise a copy of To.
  IHPDateTime ContiguousEnd(const IHPDateTime& From, const IHPDateTime& To) const;
  // Adds (or, negated, subtracts) N values of this signal from the data record Record,
  // starting at Offset within the signal, to Samples[0..N-1]; calibrated values are
  // physical values in the combination's dimension, otherwise digital values.
  void AddSourceSamples(const TDynSmallIntArray& Record, int32_t Offset, int32_t N, bool Calibrated,
                        double* Samples) const;

  // Seconds from the start of the file's first data record to the start of data record
  // Record (record x duration for continuous files, onset differences for EDF+D).
  long double RecordStartSeconds(int32_t Record) const;
  // The start time of the file's first data record.
  IHPDateTime FileStartTime() const;

  double InverseGain() const { return FInverseGain; }
  int32_t DigitalMaximum() const { return FDigitalMaximum; }
  int32_t DigitalMinimum() const { return FDigitalMinimum; }
  double PhysicalAt32767() const { return FPhysicalAt32767; }
  double PhysicalAtMinus32767() const { return FPhysicalAtMinus32767; }
  // Factor from this term's dimension to the combination's (1.0 at creation).
  double Scale() const { return FScale; }
  void SetScale(double Value) { FScale = Value; }
  int32_t SamplesPerRecord() const { return FSamplesPerRecord; }
  bool Calibrated() const { return FCalibrated; }
  bool IsLogFloat() const { return FIsLogFloat; }
  double LogYmin() const { return FLogYmin; }
  double LogA() const { return FLogA; }
  const std::string& PhysicalDimension() const { return FPhysicalDimension; }
  double PhysicalMaximum() const { return FPhysicalMaximum; }
  double PhysicalMinimum() const { return FPhysicalMinimum; }
  // Hz; 0 when the record duration is not positive.
  long double SampleFrequency() const { return FSampleFrequency; }
  // Seconds.
  long double RecordDuration() const { return FRecordDuration; }
  int32_t NumberOfRecords() const { return FNumberOfRecords; }

 private:
  // The data record whose onset is the last one at or before Seconds (relative to record
  // 0); -1 before record 0.
  int32_t RecordOfSeconds(long double Seconds) const;
  // X snapped to the nearest whole number when it lies within rounding distance of it.
  long double SnapToSample(long double X) const;
  bool Usable() const { return FSamplesPerRecord > 0 && FRecordDuration > 0 && FNumberOfRecords > 0; }

  double FInverseGain = 0;
  int32_t FDigitalMaximum = 0;
  int32_t FDigitalMinimum = 0;
  double FPhysicalAt32767 = 0;
  double FPhysicalAtMinus32767 = 0;
  double FScale = 1.0;
  int32_t FSamplesPerRecord = 0;
  bool FCalibrated = false;
  bool FIsLogFloat = false;
  double FLogYmin = 0;
  double FLogA = 0;
  std::string FPhysicalDimension;
  double FPhysicalMaximum = 0;
  double FPhysicalMinimum = 0;
  long double FSampleFrequency = 0;
  long double FRecordDuration = 0;
  int32_t FNumberOfRecords = 0;
  int32_t FBufferOffset = 0;  // the signal's first sample within a data record
};

// An annotation term: an "EDF Annotations" signal of an EDF+ file, never subtracted.
class TEDFCombiAnnotationSignalSource : public TCustomEDFCombinationSignalSource {
 public:
  // Raises "Invalid operator" for Negate, "Source file is not an EDF+ file" and "Signal is
  // not an annotation signal".
  TEDFCombiAnnotationSignalSource(TCustomBaseEDFFile* SourceFile, bool Negate, int32_t SignalIndex);

  void UpdateFromHeader() override;

  // The position of the signal among its file's annotation signals.
  int32_t AnnotationSignalNumber() const { return FAnnotationSignalNumber; }

 private:
  int32_t FAnnotationSignalNumber = -1;
};

}  // namespace quorvel
