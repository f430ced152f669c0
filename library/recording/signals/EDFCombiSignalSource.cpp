// The terms of combination signals: header facts, calibration and the mapping between
// times and sample indices.

#include "recording/signals/EDFCombiSignalSource.h"

#include <algorithm>
#include <cmath>

#include "foundation/NumericHelpers.h"
#include "recording/edf/EDFplusFile.h"

namespace quorvel {

// ---- TCustomEDFCombinationSignalSource ----

TCustomEDFCombinationSignalSource::TCustomEDFCombinationSignalSource(TCustomBaseEDFFile* SourceFile, bool Negate,
                                                                     int32_t SignalIndex, uint8_t SourceKind)
    : FSourceFile(SourceFile), FNegate(Negate), FSignalIndex(SignalIndex), FSourceKind(SourceKind) {
  // Has to come first, since the range check below already asks the file for its signal count.
  if (FSourceFile == nullptr) throw TEDFSignalCombiException("Invalid argument");
  if (FSignalIndex < 0 || FSignalIndex >= FSourceFile->SignalCount())
    throw TEDFSignalCombiException("Signal number is out of range");
  // The qualified name runs just this class's part; the constructors of the derived classes call
  // their own version once their base is complete.
  TCustomEDFCombinationSignalSource::UpdateFromHeader();
}

void TCustomEDFCombinationSignalSource::UpdateFromHeader() { FIsContinuous = FSourceFile->FileInfo().GetContinuous(); }

void TCustomEDFCombinationSignalSource::SetSignalIndex(int32_t Value) {
  // Checked before anything is stored, so a refused index leaves the source on its old signal.
  if (Value < 0 || Value >= FSourceFile->SignalCount()) throw TEDFSignalCombiException("Signal number is out of range");
  FSignalIndex = Value;
  UpdateFromHeader();
}

// ---- TEDFCombiSamplesSignalSource ----

TEDFCombiSamplesSignalSource::TEDFCombiSamplesSignalSource(TCustomBaseEDFFile* SourceFile, bool Negate,
                                                           int32_t SignalIndex)
    : TCustomEDFCombinationSignalSource(SourceFile, Negate, SignalIndex, CombiSourceSamples) {
  TEDFCombiSamplesSignalSource::UpdateFromHeader();
}

void TEDFCombiSamplesSignalSource::UpdateFromHeader() {
  TCustomEDFCombinationSignalSource::UpdateFromHeader();
  const TCustomEDFSignalInfo& Info = SignalInfo();
  const TCustomEDFFileInfo& FileInfo = FSourceFile->FileInfo();
  FCalibrated = Info.Calibrated();
  FDigitalMaximum = Info.DigitalMaximum();
  FDigitalMinimum = Info.DigitalMinimum();
  FPhysicalMaximum = Info.PhysicalMaximum();
  FPhysicalMinimum = Info.PhysicalMinimum();
  if (FCalibrated) {
    // Digital steps per physical unit. With digital -2048..2047 and physical -204.8..204.7 this is
    // 4095 / 409.5 = 10, and the physical value at 32767 becomes 34815 / 10 - 204.8 = 3276.7.
    FInverseGain = (static_cast<double>(FDigitalMaximum) - FDigitalMinimum) / (FPhysicalMaximum - FPhysicalMinimum);
    FPhysicalAt32767 = (32767.0 - FDigitalMinimum) / FInverseGain + FPhysicalMinimum;
    FPhysicalAtMinus32767 = (-32767.0 - FDigitalMinimum) / FInverseGain + FPhysicalMinimum;
  } else {
    // There is no scale to convert with. NaN carries through AddSourceSamples, so asking for
    // calibrated values gives NaN rather than plausible but wrong numbers.
    FInverseGain = std::nan("");
    FPhysicalAt32767 = FPhysicalMaximum;
    FPhysicalAtMinus32767 = FPhysicalMinimum;
  }
  FSamplesPerRecord = Info.SamplesPerRecord();
  FIsLogFloat = Info.IsLogFloat();
  FLogYmin = FIsLogFloat ? static_cast<double>(Info.LogYmin()) : 0.0;
  FLogA = FIsLogFloat ? static_cast<double>(Info.LogA()) : 0.0;
  FPhysicalDimension = Info.GetPhysicalDimension();
  FRecordDuration = FileInfo.RecordDuration();
  // EDF headers hold -1 while the number of records is unknown. Taken as 0, it makes
  // LastSampleIndex -1, so no sample index is valid.
  FNumberOfRecords = std::max<int32_t>(0, FileInfo.NumberOfRecords());
  FSampleFrequency = FRecordDuration > 0 ? FSamplesPerRecord / FRecordDuration : 0;
  FBufferOffset = Info.RecordOffset();
}

IHPDateTime TEDFCombiSamplesSignalSource::FileStartTime() const { return FSourceFile->FileInfo().GetStartTime(); }

int64_t TEDFCombiSamplesSignalSource::LastSampleIndex() const {
  // Widened before multiplying, because records times samples can exceed 32 bits in a long
  // recording. Without records the result is -1.
  return static_cast<int64_t>(FNumberOfRecords) * FSamplesPerRecord - 1;
}

void TEDFCombiSamplesSignalSource::SplitSampleIndex(int64_t K, int32_t& Record, int32_t& Offset) const {
  // The last test also guards the division below. Callers recognise a bad index by Record being
  // -1.
  if (K < 0 || K > LastSampleIndex() || FSamplesPerRecord <= 0) {
    Record = -1;
    Offset = -1;
    return;
  }
  // With 256 samples per record, K = 600 gives record 2 and offset 88.
  Record = static_cast<int32_t>(K / FSamplesPerRecord);
  Offset = static_cast<int32_t>(K % FSamplesPerRecord);
}

int64_t TEDFCombiSamplesSignalSource::SampleIndexOf(int32_t Record, int32_t Offset) const {
  // Inverse of SplitSampleIndex; a position outside the file gives -1 instead of the index of a
  // sample in another record.
  if (Record < 0 || Record >= FNumberOfRecords || Offset < 0 || Offset >= FSamplesPerRecord) return -1;
  return static_cast<int64_t>(Record) * FSamplesPerRecord + Offset;
}

long double TEDFCombiSamplesSignalSource::RecordStartSeconds(int32_t Record) const {
  // The result counts from the start of record 0. Without gaps it is a plain product; otherwise
  // the onsets stored in the EDF+ file decide, less the first one, so record 0 is at 0.
  if (FIsContinuous) return Record * FRecordDuration;
  const auto* Plus = dynamic_cast<const TCustomEDFPlusFile*>(FSourceFile);
  if (Plus == nullptr) return Record * FRecordDuration;
  const long double First = Plus->RecordOnset(0);
  const long double Onset = Plus->RecordOnset(Record);
  // A record whose onset is not known is taken to follow its predecessors without gap.
  if (std::isnan(First) || std::isnan(Onset)) return Record * FRecordDuration;
  return Onset - First;
}

int32_t TEDFCombiSamplesSignalSource::RecordOfSeconds(long double Seconds) const {
  if (FNumberOfRecords <= 0 || Seconds < 0) return -1;
  // The onsets of an EDF+D file ascend: bisect for the last one at or before Seconds.
  int32_t Low = 0;
  int32_t High = FNumberOfRecords - 1;
  while (Low < High) {
    // The middle is rounded up so that Low = Mid always advances; rounded down, Low 3 and High 4
    // would loop for ever. With records starting at 0, 1 and 10 s, 5 s ends at record 1, although
    // it may lie in the gap after it. Times after the end give the last record.
    const int32_t Mid = Low + (High - Low + 1) / 2;
    if (RecordStartSeconds(Mid) <= Seconds)
      Low = Mid;
    else
      High = Mid - 1;
  }
  return Low;
}

long double TEDFCombiSamplesSignalSource::SnapToSample(long double X) const {
  // X counts in samples. Without snapping, a time meant to be on sample 3 but computed as
  // 2.99999999995 would be floored to 2. At 256 samples in a 1 s record the half picosecond allows
  // 1.28e-10 samples, so it becomes 3.
  const long double Nearest = std::round(X);
  // Within the rounding of the arithmetic (relative 1e-16), or within half a picosecond
  // of the sample's time (the resolution of every time we are given), X is on a sample.
  const long double HalfPicosecond = 0.5e-12L * FSamplesPerRecord / FRecordDuration;
  const long double Tolerance = std::max({1e-16L * std::fabs(X), 1e-16L, HalfPicosecond});
  return std::fabs(X - Nearest) <= Tolerance ? Nearest : X;
}

int64_t TEDFCombiSamplesSignalSource::SampleIndexOfTime(const IHPDateTime& T, bool RoundUp, bool Centred) const {
  // RoundUp gives the first sample at or after T, otherwise the last one strictly before T. At 100
  // samples per 1 s record, 0.053 s gives 6 or 5, and 0.05 s gives 5 or 4. A window's start
  // rounded up and its end rounded down therefore never share the sample at a common border.
  if (!T || !Usable()) return -1;
  const long double Period = FRecordDuration / FSamplesPerRecord;
  long double Seconds = T->SecondsSince(FileStartTime());
  // A centred sample stands at the middle of its period, so shifting T back by half a period lets
  // the rest work with sample starts: 0.05 s becomes 4.5 samples, rounded to 5 or 4.
  if (Centred) Seconds -= Period / 2;
  if (!std::isfinite(Seconds)) return -1;
  const int64_t Last = LastSampleIndex();

  int64_t Record = 0;
  long double X = 0;
  if (FIsContinuous) {
    const long double Q = Seconds / FRecordDuration;
    // Times less than one record before the file go on, since the centred shift puts the file's
    // very start at -0.5 samples, which must still round up to sample 0. Truncation keeps Record
    // at 0 there and X negative.
    if (Q <= -1) return -1;
    if (Q >= FNumberOfRecords) return Last;
    Record = static_cast<int64_t>(std::trunc(Q));
    X = SnapToSample((Seconds - Record * FRecordDuration) / FRecordDuration * FSamplesPerRecord);
  } else {
    if (Seconds < 0) return 0;
    Record = RecordOfSeconds(Seconds);
    X = SnapToSample((Seconds - RecordStartSeconds(static_cast<int32_t>(Record))) / FRecordDuration *
                     FSamplesPerRecord);
    // RecordOfSeconds also returns a record for times after its end. The gap holds no samples, so
    // the answer is the first sample of the next record or the last one of this record.
    if (X >= FSamplesPerRecord) {
      // In the gap after Record (or after the last record).
      const int64_t Index = RoundUp ? (Record + 1) * FSamplesPerRecord : (Record + 1) * FSamplesPerRecord - 1;
      return std::min(Index, Last);
    }
  }
  const long double Whole = std::floor(X);
  // On a whole X, rounding down steps back one sample to stay before T. At a record's first sample
  // the offset becomes -1, and the sum below lands on the last sample of the previous record.
  const int64_t Offset = RoundUp ? static_cast<int64_t>(std::ceil(X))
                                 : static_cast<int64_t>(Whole) - (Whole == X ? 1 : 0);  // strictly before T
  const int64_t Index = Record * FSamplesPerRecord + Offset;
  if (Index < 0) return -1;
  return std::min(Index, Last);
}

IHPDateTime TEDFCombiSamplesSignalSource::GetSampleTime(int64_t K, bool AtStart, bool Centre) const {
  int32_t Record = 0;
  int32_t Offset = 0;
  SplitSampleIndex(K, Record, Offset);
  if (Record < 0 || FRecordDuration <= 0) return nullptr;
  const long double Period = FRecordDuration / FSamplesPerRecord;
  long double InRecord = 0;
  // Centre counts only together with AtStart; otherwise the end of the sample is meant. For sample
  // 5 at 100 per second the three cases give 0.05, 0.055 and 0.06 s. Before a gap, the end of a
  // record's last sample is not the start of the next sample.
  if (AtStart && Centre)
    InRecord = Period * (Offset + 0.5L);
  else if (AtStart)
    InRecord = Period * Offset;
  else
    InRecord = Period * (Offset + 1);
  return THPDateTime::CreateOffset(FileStartTime(), RecordStartSeconds(Record) + InRecord);
}

IHPDateTime TEDFCombiSamplesSignalSource::ContiguousEnd(const IHPDateTime& From, const IHPDateTime& To) const {
  if (FIsContinuous) return CopyHPDateTime(To);
  // The samples whose centres lie between From and To fix the range of records to look through for
  // gaps.
  const int64_t First = SampleIndexOfTime(From, true, true);
  const int64_t Last = SampleIndexOfTime(To, false, true);
  if (First < 0 || Last < 0 || FRecordDuration <= 0) return nullptr;
  const auto LastRecord = static_cast<int32_t>(Last / FSamplesPerRecord);
  for (auto Record = static_cast<int32_t>(First / FSamplesPerRecord); Record < LastRecord; ++Record) {
    const long double Expected = RecordStartSeconds(Record) + FRecordDuration;
    const long double Next = RecordStartSeconds(Record + 1);
    // Onsets and durations carry rounding, so only a difference beyond the tolerance counts as a
    // gap. With 1 s records starting at 0, 1 and 5 s, a range from 0.5 to 6 s ends at 2 s, the end
    // of record 1.
    if (CompareFloatEps(Next, Expected, RelativeEpsilon(5, Next, Expected)) != 0)
      return GetSampleTime(static_cast<int64_t>(Record) * FSamplesPerRecord + FSamplesPerRecord - 1, false, false);
  }
  return CopyHPDateTime(To);
}

void TEDFCombiSamplesSignalSource::AddSourceSamples(const TDynSmallIntArray& Record, int32_t Offset, int32_t N,
                                                    bool Calibrated, double* Samples) const {
  if (N <= 0) return;
  // Summed in 64 bits so that a large count cannot wrap past the test. The signal's whole block
  // must fit into the buffer, not just the N values wanted.
  if (Offset < 0 || Offset + static_cast<int64_t>(N) > FSamplesPerRecord ||
      FBufferOffset + static_cast<int64_t>(FSamplesPerRecord) > static_cast<int64_t>(Record.size()))
    throw TEDFSignalCombiException("Invalid argument");
  const int16_t* In = Record.data() + FBufferOffset + Offset;
  const double Sign = FNegate ? -1.0 : 1.0;
  // Values are added to what Samples already holds, so that several sources sum into one
  // combination; the caller must start from zeros. Log-float samples are decoded first and the
  // decoded value takes the place of the digital one in the calibration.
  if (FIsLogFloat) {
    for (int32_t I = 0; I < N; ++I) {
      double V = static_cast<double>(LogFloatDecodeExact(In[I], FLogYmin, FLogA));
      if (Calibrated) V = FScale * ((V - FDigitalMinimum) / FInverseGain + FPhysicalMinimum);
      Samples[I] += Sign * V;
    }
    return;
  }
  if (!Calibrated) {
    // Uncalibrated values keep their digital unit: the sign applies, FScale does not.
    for (int32_t I = 0; I < N; ++I) Samples[I] += Sign * In[I];
    return;
  }
  const double DigitalMinimum = FDigitalMinimum;
  const double InverseGain = FInverseGain;
  const double PhysicalMinimum = FPhysicalMinimum;
  const double Factor = Sign * FScale;
  // With minimum -2048, inverse gain 10, physical minimum -204.8 and scale 1, the digital value 52
  // adds 210 - 204.8 = 5.2, or -5.2 when negated.
  for (int32_t I = 0; I < N; ++I) Samples[I] += Factor * ((In[I] - DigitalMinimum) / InverseGain + PhysicalMinimum);
}

// ---- TEDFCombiAnnotationSignalSource ----

TEDFCombiAnnotationSignalSource::TEDFCombiAnnotationSignalSource(TCustomBaseEDFFile* SourceFile, bool Negate,
                                                                 int32_t SignalIndex)
    : TCustomEDFCombinationSignalSource(SourceFile, Negate, SignalIndex, CombiSourceAnnotation) {
  // Annotations have no value that a minus sign could turn round, so a negated term is refused.
  if (Negate) throw TEDFSignalCombiException("Invalid operator");
  if (dynamic_cast<TCustomEDFPlusFile*>(SourceFile) == nullptr)
    throw TEDFSignalCombiException("Source file is not an EDF+ file");
  if (!SignalInfo().IsAnnotationSignal()) throw TEDFSignalCombiException("Signal is not an annotation signal");
  TEDFCombiAnnotationSignalSource::UpdateFromHeader();
}

void TEDFCombiAnnotationSignalSource::UpdateFromHeader() {
  TCustomEDFCombinationSignalSource::UpdateFromHeader();
  const auto* Plus = dynamic_cast<const TCustomEDFPlusFile*>(FSourceFile);
  // Looked up again with each update, because the number among the annotation signals depends on
  // FSignalIndex.
  FAnnotationSignalNumber = Plus != nullptr ? Plus->AnnotationSignalNumber(FSignalIndex) : -1;
}

}  // namespace quorvel
