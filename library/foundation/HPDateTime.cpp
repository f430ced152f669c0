// High-precision date-times: day number plus exact picoseconds of the day, their
// arithmetic, comparison, copies and texts.
#include "foundation/HPDateTime.h"

#include "foundation/DateTimeStringConvertor.h"
#include "foundation/NumericHelpers.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace quorvel {

namespace {

constexpr long double PicosecondsPerSecondL = 1e12L;

// Half away from zero into a 64-bit integer; NaN, infinities and values beyond the
// 64-bit range raise instead of saturating into a plausible-looking time.
int64_t RoundToInt64(long double X) {
  if (!std::isfinite(X) || std::fabs(X) >= 9.2e18L) throw EInvalidOp("Invalid floating point operation");
  return RoundAwayFromZero(X);
}

const THPDateTime& Deref(const IHPDateTime& Other) {
  if (!Other) throw EConvertError("No date-time to compare with");
  return *Other;
}

}  // namespace

THPDateTime::THPDateTime() { THPDateTime::SetDefaultFormat(); }

IHPDateTime THPDateTime::Create(TDateTime Value) {
  auto Result = std::make_shared<THPDateTime>();
  Result->SetDateTime(Value);
  return Result;
}

IHPDateTime THPDateTime::CreateFrom(const IHPDateTime& Other) {
  auto Result = std::make_shared<THPDateTime>();
  Result->Assign(Other);
  return Result;
}

IHPDateTime THPDateTime::CreateDateSeconds(TDateTime Date, long double Seconds) {
  if (!std::isfinite(Date)) throw EInvalidOp("Invalid floating point operation");
  auto Result = std::make_shared<THPDateTime>();
  Result->FDatePart = std::trunc(Date);
  Result->FPicoseconds = 0;
  Result->AddSeconds(Seconds);
  return Result;
}

IHPDateTime THPDateTime::CreateOffset(const IHPDateTime& Other, long double Seconds) {
  auto Result = std::make_shared<THPDateTime>();
  Result->Assign(Other);
  Result->AddSeconds(Seconds);
  return Result;
}

void THPDateTime::SetDefaultFormat() { FDisplayFormat = "dd.mmm.yyyy hh:nn:ssss"; }

TDateTime THPDateTime::AsDateTime() const {
  return static_cast<double>(static_cast<long double>(FDatePart) + SecondsOfDay() / 86400.0L);
}

long double THPDateTime::SecondsOfDay() const { return static_cast<long double>(FPicoseconds) / PicosecondsPerSecondL; }

void THPDateTime::Normalize() {
  if (FPicoseconds >= 0 && FPicoseconds < PicosecondsPerDay) return;
  int64_t Days = FPicoseconds / PicosecondsPerDay;
  int64_t Rest = FPicoseconds % PicosecondsPerDay;
  if (Rest < 0) {
    Rest += PicosecondsPerDay;
    --Days;
  }
  FDatePart += static_cast<double>(Days);
  FPicoseconds = Rest;
}

void THPDateTime::SetSecondsOfDay(long double Seconds) {
  FPicoseconds = RoundToInt64(Seconds * PicosecondsPerSecondL);
  Normalize();
}

void THPDateTime::SetDateTime(TDateTime Value) {
  if (!std::isfinite(Value)) throw EInvalidOp("Invalid floating point operation");
  const double Whole = std::trunc(Value);
  // The time of day in whole milliseconds, as the split into hours, minutes, seconds
  // and milliseconds gives it; exactly representable in picoseconds.
  const int64_t MSecs = RoundToInt64(static_cast<long double>(std::fabs(Value - Whole)) * 86400000.0L);
  FDatePart = Whole;
  FPicoseconds = MSecs * 1000000000LL;
  Normalize();
}

void THPDateTime::SetTimeOfDay(int32_t Hours, int32_t Minutes, long double Seconds) {
  SetSecondsOfDay(static_cast<long double>(Hours) * 3600.0L + static_cast<long double>(Minutes) * 60.0L + Seconds);
}

void THPDateTime::AddSeconds(long double Seconds) {
  if (!std::isfinite(Seconds) || std::fabs(Seconds) > 8.64e19L) throw EInvalidOp("Invalid floating point operation");
  const long double Days = std::trunc(Seconds / 86400.0L);
  const long double Rest = Seconds - Days * 86400.0L;
  const int64_t Moved = FPicoseconds + RoundToInt64(Rest * PicosecondsPerSecondL);
  FDatePart = static_cast<double>(static_cast<long double>(FDatePart) + Days);
  FPicoseconds = Moved;
  // |Rest| is below one day and the time of day was inside the day: at most one carry,
  // but a Rest that rounds to a whole day is carried the same way.
  Normalize();
}

void THPDateTime::AddHMS(uint16_t Hours, uint16_t Minutes, long double Seconds) {
  AddSeconds(static_cast<long double>(Hours) * 3600.0L + static_cast<long double>(Minutes) * 60.0L + Seconds);
}

void THPDateTime::AddDHMS(uint16_t Days, uint16_t Hours, uint16_t Minutes, long double Seconds) {
  AddSeconds(static_cast<long double>(Days) * 86400.0L + static_cast<long double>(Hours) * 3600.0L +
             static_cast<long double>(Minutes) * 60.0L + Seconds);
}

void THPDateTime::Assign(const IHPDateTime& Other) {
  if (!Other) throw EConvertError(std::string("Cannot assign a Nil to a ") + ClassName());
  Assign(*Other);
}

void THPDateTime::Assign(const THPDateTime& Other) {
  FDatePart = Other.FDatePart;
  FPicoseconds = Other.FPicoseconds;
}

bool THPDateTime::Compare(const IHPDateTime& Other, uint16_t Op) const { return Compare(Deref(Other), Op); }

bool THPDateTime::Compare(const THPDateTime& Other, uint16_t Op) const {
  const double D1 = FDatePart;
  const double D2 = Other.FDatePart;
  const long double T1 = SecondsOfDay();
  const long double T2 = Other.SecondsOfDay();
  const long double Tolerance = std::fmax(std::fmin(std::fabs(T1), std::fabs(T2)) * 1e-16L, 1e-16L);
  const bool SameTime = std::fabs(T1 - T2) <= Tolerance;
  switch (Op) {
    case opCmpEQ: return D2 == D1 && SameTime;
    case opCmpNE: return !(D2 == D1 && SameTime);
    case opCmpLT: return D2 > D1 || (D2 == D1 && T2 > T1);
    case opCmpLE: return D2 > D1 || (D2 == D1 && (SameTime || T2 > T1));
    case opCmpGT: return D2 < D1 || (D2 == D1 && T2 < T1);
    case opCmpGE: return D2 < D1 || (D2 == D1 && (SameTime || T2 < T1));
    default: throw EInvalidOp("Operation not supported");
  }
}

bool THPDateTime::CompareDateTime(TDateTime Value, uint16_t Op) const { return Compare(*Create(Value), Op); }

long double THPDateTime::SecondsSince(const IHPDateTime& Other) const { return SecondsSince(Deref(Other)); }

long double THPDateTime::SecondsSince(const THPDateTime& Other) const {
  // Days and picoseconds are brought to the same sign first, so that whole seconds and
  // the picoseconds below them are added without cancellation: two values 1 ps apart
  // on either side of midnight differ by exactly 1e-12 s.
  long double Days = static_cast<long double>(FDatePart) - static_cast<long double>(Other.FDatePart);
  int64_t Ps = FPicoseconds - Other.FPicoseconds;
  if (Days > 0 && Ps < 0) {
    Days -= 1;
    Ps += PicosecondsPerDay;
  } else if (Days < 0 && Ps > 0) {
    Days += 1;
    Ps -= PicosecondsPerDay;
  }
  const long double WholeSeconds =
      Days * 86400.0L +
      static_cast<long double>(Ps / PicosecondsPerSecond);  // NOLINT(bugprone-integer-division): whole seconds
  return WholeSeconds + static_cast<long double>(Ps % PicosecondsPerSecond) / PicosecondsPerSecondL;
}

long double THPDateTime::SecondsSinceDateTime(TDateTime Value) const { return SecondsSince(*Create(Value)); }

IHPDateTime CopyHPDateTime(const IHPDateTime& Value) {
  if (!Value) return nullptr;
  return THPDateTime::CreateFrom(Value);
}

IHPDateTime CopyHPDateTimePlusSeconds(const IHPDateTime& Value, long double Seconds) {
  if (!Value) return nullptr;
  return THPDateTime::CreateOffset(Value, Seconds);
}

int64_t ClockSecondsOf(const IHPDateTime& Instant) {
  if (!Instant || !std::isfinite(Instant->DatePart())) return 0;
  const auto Days = static_cast<int64_t>(std::floor(Instant->DatePart()));
  return Days * 86400 + (Instant->Picoseconds() + PicosecondsPerSecond / 2) / PicosecondsPerSecond;
}

double ClockSecondOfDateTime(double Value) {
  if (!std::isfinite(Value) || Value < 0) return Value;
  constexpr double SecondsPerDay = 86400;
  const double Days = std::floor(Value);
  const double Seconds = std::floor((Value - Days) * SecondsPerDay + 0.5);
  return Days + Seconds / SecondsPerDay;
}

long double ClockDateTimeOf(const IHPDateTime& Instant) {
  if (!Instant || !std::isfinite(Instant->DatePart())) return std::numeric_limits<long double>::quiet_NaN();
  const long double Exact = static_cast<long double>(Instant->DatePart()) +
                            static_cast<long double>(Instant->Picoseconds()) / (PicosecondsPerSecondL * 86400.0L);
  // A double of a date in this century is exact to about 0.6 microseconds (1.3 after 2079), and the 18 digits of
  // its text keep it: an instant further than this from a half second reads as its own second however it is carried.
  constexpr int64_t NearHalf = 10'000'000;  // picoseconds
  const int64_t IntoSecond = Instant->Picoseconds() % PicosecondsPerSecond;
  if (Instant->DatePart() < 0 || std::llabs(IntoSecond - PicosecondsPerSecond / 2) > NearHalf) return Exact;
  const int64_t Second = ClockSecondsOf(Instant);
  const auto SecondOf = [](double Value) {
    return std::llround(static_cast<long double>(ClockSecondOfDateTime(Value)) * 86400.0L);
  };
  const double Toward = IntoSecond >= PicosecondsPerSecond / 2 ? std::numeric_limits<double>::infinity()
                                                               : -std::numeric_limits<double>::infinity();
  auto Value = static_cast<double>(Exact);
  // A few steps of a double at most: the rule's own arithmetic errs by far less than one.
  for (int32_t Step = 0; Step < 64 && SecondOf(Value) != Second; ++Step) Value = std::nextafter(Value, Toward);
  return Value;
}

std::string THPDateTime::ToString() const {
  return HPDateTimeToStr(FDisplayFormat, std::make_shared<THPDateTime>(*this), -1);
}

void THPDateTime::CheckText(const std::string& Text) const {
  if (!IsValidHPDateTimeStrFS(Text, FDisplayFormat, UserDefaultFormatSettings()))
    throw EConvertError("Invalid date/time string format");
}

std::string HPDateTimeToStr(const std::string& Format, const IHPDateTime& Value, int32_t Decimals) {
  return HPDateTimeToStrFS(Format, Value, UserDefaultFormatSettings(), Decimals);
}

std::string HPDateTimeToStrLCID(const std::string& Format, const IHPDateTime& Value, TLCID LCID, int32_t Decimals) {
  return HPDateTimeToStrFS(Format, Value, LocaleFormatSettings(LangIDFromLCID(LCID)), Decimals);
}

std::string HPDateTimeToStrFS(const std::string& Format, const IHPDateTime& Value, const TFormatSettings& FS,
                              int32_t Decimals) {
  THPDateTimeStringConvertor C;
  C.SetFormatSettings(FS);
  C.SetFormat(Format);
  C.SetDecimals(Decimals);
  C.SetHPDateTime(Value);
  return C.Text();
}

std::string HPDateTimeToTenthsStrLCID(const std::string& Format, const IHPDateTime& Value, TLCID LCID) {
  THPDateTimeStringConvertor C;
  C.SetFormatSettings(LocaleFormatSettings(LangIDFromLCID(LCID)));
  C.SetFormat(Format);
  // Up to one digit without a trailing zero: the value is rounded to the tenth once, a whole second shows none.
  C.SetDecimals(0);
  C.SetMaxDecimals(1);
  C.SetHPDateTime(Value);
  return C.Text();
}

bool IsValidHPDateTimeStrLCID(const std::string& Text, const std::string& Format, TLCID LCID) {
  return IsValidHPDateTimeStrFS(Text, Format, LocaleFormatSettings(LangIDFromLCID(LCID)));
}

bool IsValidHPDateTimeStrFS(const std::string& Text, const std::string& Format, const TFormatSettings& FS) {
  IHPDateTime Value;
  return TryStrToHPDateTimeFS(Text, Format, Value, FS);
}

IHPDateTime StrToHPDateTimeLCID(const std::string& Text, const std::string& Format, TLCID LCID) {
  return StrToHPDateTimeFS(Text, Format, LocaleFormatSettings(LangIDFromLCID(LCID)));
}

IHPDateTime StrToHPDateTimeFS(const std::string& Text, const std::string& Format, const TFormatSettings& FS) {
  IHPDateTime Value;
  if (!TryStrToHPDateTimeFS(Text, Format, Value, FS))
    throw EConvertError("'" + Text + "' is not a valid date and time");
  return Value;
}

bool TryStrToHPDateTimeLCID(const std::string& Text, const std::string& Format, IHPDateTime& Value, TLCID LCID) {
  return TryStrToHPDateTimeFS(Text, Format, Value, LocaleFormatSettings(LangIDFromLCID(LCID)));
}

bool TryStrToHPDateTimeFS(const std::string& Text, const std::string& Format, IHPDateTime& Value,
                          const TFormatSettings& FS) {
  Value = nullptr;
  THPDateTimeStringConvertor C;
  C.SetFormatSettings(FS);
  C.SetFormat(Format);
  C.SetText(Text);
  if (!C.Valid() || !C.HPDateTime()) return false;
  Value = C.HPDateTime();
  return true;
}

}  // namespace quorvel
