// The annotation side of an EDF+ file object as far as the file itself needs it: the
// onset of every data record, read from the time-keeping annotation that opens the
// first annotation signal of the record and written back there. The annotation list
// takes these methods over.
#include <cmath>
#include <limits>
#include <string>

#include "recording/EDFplusFile.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

namespace {

constexpr long double Unknown = std::numeric_limits<long double>::quiet_NaN();
constexpr char TALSeparator = 20;
constexpr char TALDuration = 21;

// The bytes of one signal of a record, in file order (two per sample, low byte first).
std::string SignalBytes(const TDynSmallIntArray& Samples, int32_t Offset, int32_t Count) {
  std::string Bytes;
  Bytes.reserve(static_cast<size_t>(Count) * 2);
  for (int32_t I = 0; I < Count; ++I) {
    const auto U = static_cast<uint16_t>(Samples[static_cast<size_t>(Offset + I)]);
    Bytes += static_cast<char>(U & 0xFF);
    Bytes += static_cast<char>(U >> 8);
  }
  return Bytes;
}

void PutSignalBytes(TDynSmallIntArray& Samples, int32_t Offset, int32_t Count, const std::string& Bytes) {
  for (int32_t I = 0; I < Count; ++I) {
    const auto Low = static_cast<size_t>(2 * I) < Bytes.size() ? static_cast<uint8_t>(Bytes[2 * I]) : 0;
    const auto High = static_cast<size_t>(2 * I + 1) < Bytes.size() ? static_cast<uint8_t>(Bytes[2 * I + 1]) : 0;
    Samples[static_cast<size_t>(Offset + I)] = static_cast<int16_t>(static_cast<uint16_t>(Low | (High << 8)));
  }
}

// Reads the time-keeping annotation at the start of the first annotation signal: a
// signed onset, no duration, an empty first text. False when the first annotation list
// is malformed; true with an unknown onset when there is none at all.
bool ReadTimeKeepingOnset(const std::string& Bytes, long double& Onset) {
  Onset = Unknown;
  size_t Start = 0;
  while (Start < Bytes.size() && Bytes[Start] == 0) ++Start;
  if (Start == Bytes.size()) return true;
  const size_t End = Bytes.find('\0', Start);
  if (End == std::string::npos) return false;
  const std::string_view Tal = std::string_view(Bytes).substr(Start, End - Start);
  if (Tal.back() != TALSeparator || Tal.find(TALDuration) != std::string_view::npos) return false;
  const size_t First = Tal.find(TALSeparator);
  const std::string Token = Trim(Tal.substr(0, First));
  if (Token.empty() || (Token[0] != '+' && Token[0] != '-') ||
      Token.find_first_not_of("0123456789+-.Ee") != std::string::npos) {
    return false;
  }
  long double Value = 0;
  if (!TryStrToFloat(Token, Value, EnglishFormatSettings())) return false;
  const size_t Second = Tal.find(TALSeparator, First + 1);
  if (Second == std::string_view::npos || !Trim(Tal.substr(First + 1, Second - First - 1)).empty()) {
    return false;
  }
  Onset = Value;
  return true;
}

// "+onset" 20 20 0, the onset with up to 15 significant digits.
std::string TimeKeepingTAL(long double Onset) {
  std::string Text = FloatToStrF(Onset, TFloatFormat::ffGeneral, 15, 0, EnglishFormatSettings());
  if (Onset >= 0) Text.insert(0, "+");
  Text += TALSeparator;
  Text += TALSeparator;
  Text += '\0';
  return Text;
}

}  // namespace

void TCustomEDFPlusFile::ClearAnnotations() { FRecordOnsets.clear(); }

bool TCustomEDFPlusFile::HasAnnotationBlock(int32_t Record) const { return FRecordOnsets.count(Record) != 0; }

long double TCustomEDFPlusFile::RecordOnset(int32_t Record) const {
  const auto Found = FRecordOnsets.find(Record);
  return Found != FRecordOnsets.end() ? Found->second : Unknown;
}

void TCustomEDFPlusFile::SetBlockOnset(int32_t Record, long double Onset) {
  if (Record >= 0) FRecordOnsets[Record] = Onset;
}

bool TCustomEDFPlusFile::ReadAnnotationBlock(int32_t Record) {
  if (!FActive || Record < 0 || Record >= FileInfo().NumberOfRecords()) return false;
  if (!HasAnnotationBlock(Record)) SetBlockOnset(Record, Unknown);
  if (FAnnotationRecord.size() != static_cast<size_t>(FRecordSize)) FAnnotationRecord.assign(FRecordSize, 0);
  if (!ReadRecord(Record, FAnnotationRecord)) return false;
  return ParseRecordAnnotations(Record, FAnnotationRecord);
}

bool TCustomEDFPlusFile::ParseRecordAnnotations(int32_t Record, const TDynSmallIntArray& Samples) {
  if (!HasAnnotationBlock(Record)) SetBlockOnset(Record, Unknown);
  if (FAnnotationSignals.empty()) return true;
  const TCustomEDFSignalInfo& Signal = SignalInfo(FAnnotationSignals.front());
  const int64_t End = static_cast<int64_t>(Signal.RecordOffset()) + Signal.SamplesPerRecord();
  if (Signal.RecordOffset() < 0 || End > static_cast<int64_t>(Samples.size())) return false;
  long double Onset = Unknown;
  if (!ReadTimeKeepingOnset(SignalBytes(Samples, Signal.RecordOffset(), Signal.SamplesPerRecord()), Onset)) {
    return false;
  }
  if (!std::isnan(Onset)) SetBlockOnset(Record, Onset);
  return true;
}

void TCustomEDFPlusFile::FillAnnotationSignals(int32_t Record, TDynSmallIntArray& Samples) const {
  for (size_t K = 0; K < FAnnotationSignals.size(); ++K) {
    const TCustomEDFSignalInfo& Signal = SignalInfo(FAnnotationSignals[K]);
    const int32_t Count = Signal.SamplesPerRecord();
    if (Signal.RecordOffset() < 0 || static_cast<int64_t>(Signal.RecordOffset()) + Count > std::ssize(Samples)) {
      continue;
    }
    std::string Bytes;
    const long double Onset = RecordOnset(Record);
    if (K == 0 && !std::isnan(Onset)) {
      Bytes = TimeKeepingTAL(Onset);
      if (Bytes.size() > static_cast<size_t>(Count) * 2) Bytes.clear();
    }
    PutSignalBytes(Samples, Signal.RecordOffset(), Count, Bytes);
  }
}

IHPDateTime TCustomEDFPlusFile::GetLastAnnotationEndTime() const { return nullptr; }

void TCustomEDFPlusFile::MoveAnnotationStart(const IHPDateTime& /*Start*/, long double Block0Onset) {
  SetBlockOnset(0, Block0Onset);
}

void TCustomEDFPlusFile::AnnotationsSetRecordDuration(long double Seconds) { FAnnotationRecordDuration = Seconds; }

}  // namespace quorvel
