// The one conversion between recording times and EDF+ onsets.
#include "recording/edf/EDFplusTimeBase.h"

#include <cmath>

#include "foundation/Exceptions.h"
#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFplusFile.h"

namespace quorvel {

namespace {

// Records of a continuous stretch reached by different sums may differ by rounding: within this many
// seconds of the time line a record onset is put on it.
constexpr long double RecordOnsetSnap = 1e-9L;

}  // namespace

TEDFplusTimeBase TEDFplusTimeBase::OfFirstSample(const IHPDateTime& FirstSample) {
  TEDFplusTimeBase Base;
  if (!FirstSample) return Base;
  const int64_t Picoseconds = FirstSample->Picoseconds();
  const int64_t Fraction = Picoseconds % PicosecondsPerSecond;
  const int64_t WholeSeconds = Picoseconds / PicosecondsPerSecond;  // the whole seconds of the day, exactly
  Base.Origin = THPDateTime::CreateDateSeconds(FirstSample->DatePart(), static_cast<long double>(WholeSeconds));
  Base.Subsecond = static_cast<long double>(Fraction) / static_cast<long double>(PicosecondsPerSecond);
  return Base;
}

TEDFplusTimeBase TEDFplusTimeBase::OfFile(const TCustomBaseEDFFile& File) {
  TEDFplusTimeBase Base;
  const TCustomEDFFileInfo& Header = File.FileInfo();
  Base.Origin = THPDateTime::Create(Header.StartDateTime());
  if (dynamic_cast<const TCustomEDFPlusFile*>(&File) != nullptr) {
    const long double Subsecond = Header.SubsecondStart();
    Base.Subsecond = std::isfinite(Subsecond) ? Subsecond : 0;
  }
  return Base;
}

IHPDateTime TEDFplusTimeBase::FirstSample() const { return CopyHPDateTimePlusSeconds(Origin, Subsecond); }

long double TEDFplusTimeBase::Onset(const IHPDateTime& Time) const {
  if (!Origin || !Time) throw EConvertError("Cannot assign a Nil to a THPDateTime");
  return Time->SecondsSince(Origin);
}

IHPDateTime TEDFplusTimeBase::TimeOf(long double Seconds) const { return CopyHPDateTimePlusSeconds(Origin, Seconds); }

long double TEDFplusTimeBase::RecordOnset(int64_t Record, long double Duration) const {
  return Subsecond + static_cast<long double>(Record) * Duration;
}

long double TEDFplusTimeBase::RecordOnsetAt(const IHPDateTime& Time, long double Duration) const {
  const long double At = Onset(Time);
  if (!(Duration > 0)) return At;
  const long double K = std::round((At - Subsecond) / Duration);
  if (K >= 0 && std::fabs(Subsecond + K * Duration - At) <= RecordOnsetSnap) return Subsecond + K * Duration;
  return At;
}

void SetEDFStartTime(TCustomBaseEDFFile& File, const IHPDateTime& FirstSample) {
  const TEDFplusTimeBase Base = TEDFplusTimeBase::OfFirstSample(FirstSample);
  TCustomEDFFileInfo& Header = File.FileInfo();
  auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(&File);
  if (Base.Empty() || Plus == nullptr) {
    Header.SetStartTime(Base.Origin);
    return;
  }
  Header.SetStartTime(FirstSample);
  // The fraction as the picoseconds of the time give it (the seconds of the day less their whole part
  // would carry the rounding of a large number into it).
  Header.SetSubsecondStart(Base.Subsecond);
  Plus->MoveAnnotationStart(FirstSample, Base.Subsecond);
}

bool PlainEDFCanStartAt(const IHPDateTime& Time) { return Time && Time->Picoseconds() % PicosecondsPerSecond == 0; }

}  // namespace quorvel
