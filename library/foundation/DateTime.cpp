// Calendar arithmetic on TDateTime values (proleptic Gregorian calendar, day 0 is
// 30 December 1899; a negative value counts whole days back and keeps its time of day
// in the absolute value of its fraction).
#include "foundation/DateTime.h"

#include "foundation/Exceptions.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace quorvel {

namespace {

// Converts between civil dates with times of day and a double that counts days. Both directions go
// through a whole day number: one pair of helpers converts dates to and from days since 1970, and
// this constant shifts them to the 1899 base. The encoders check their ranges before computing,
// and the throwing forms wrap the ones that return false. Decoding rounds to milliseconds first
// and splits afterwards, so that a carry reaches the date.
constexpr int64_t DaysFrom1970To1899 = 25569;  // 1970-01-01 is day 25569
constexpr double MSecsPerDay = 86400000.0;

// Days since 1970-01-01 of a civil date (valid for every year of the proleptic calendar).
int64_t DaysFromCivil(int64_t Y, unsigned M, unsigned D) {
  // The year is counted from March, which puts the leap day last; January and February therefore
  // belong to the year before.
  Y -= M <= 2;
  // Division truncates toward zero, so 399 is taken off a negative year first: -1 gives era -1,
  // not 0.
  const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
  const unsigned YoE = static_cast<unsigned>(Y - Era * 400);
  // Days since 1 March. Five months from March hold 153 days; the formula starts March at 0, April
  // at 31 and January at 306.
  const unsigned DoY = (153 * (M > 2 ? M - 3 : M + 9) + 2) / 5 + D - 1;
  const unsigned DoE = YoE * 365 + YoE / 4 - YoE / 100 + DoY;
  // 400 years have 146097 days; 1970-01-01 gives 4 * 146097 + 135080 - 719468 = 0.
  return Era * 146097 + static_cast<int64_t>(DoE) - 719468;
}

void CivilFromDays(int64_t Z, int64_t& Y, unsigned& M, unsigned& D) {
  Z += 719468;
  const int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const unsigned DoE = static_cast<unsigned>(Z - Era * 146097);
  // Takes out the leap days before dividing; the last day of an era, 146096, gives year 399
  // instead of 400.
  const unsigned YoE = (DoE - DoE / 1460 + DoE / 36524 - DoE / 146096) / 365;
  const unsigned DoY = DoE - (365 * YoE + YoE / 4 - YoE / 100);
  const unsigned MP = (5 * DoY + 2) / 153;
  D = DoY - (153 * MP + 2) / 5 + 1;
  M = MP < 10 ? MP + 3 : MP - 9;
  Y = static_cast<int64_t>(YoE) + Era * 400 + (M <= 2);
}

// Day numbers of 1 January 1 and 31 December 9999.
const int64_t MinDayNumber = DaysFromCivil(1, 1, 1) + DaysFrom1970To1899;
const int64_t MaxDayNumber = DaysFromCivil(9999, 12, 31) + DaysFrom1970To1899;

}  // namespace

bool IsLeapYear(uint16_t Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

uint16_t DaysInMonth(uint16_t Year, uint16_t Month) {
  static const uint16_t Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Month < 1 || Month > 12) return 0;
  return static_cast<uint16_t>(Days[Month - 1] + (Month == 2 && IsLeapYear(Year) ? 1 : 0));
}

bool TryEncodeDate(uint16_t Year, uint16_t Month, uint16_t Day, TDateTime& Date) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month)) return false;
  Date = static_cast<double>(DaysFromCivil(Year, Month, Day) + DaysFrom1970To1899);
  return true;
}

bool TryEncodeTime(uint16_t Hour, uint16_t Minute, uint16_t Second, uint16_t MSec, TDateTime& Time) {
  if (Hour >= 24 || Minute >= 60 || Second >= 60 || MSec >= 1000) return false;
  const uint32_t MS = ((Hour * 60u + Minute) * 60u + Second) * 1000u + MSec;
  Time = MS / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(uint16_t Year, uint16_t Month, uint16_t Day) {
  TDateTime Result;
  if (!TryEncodeDate(Year, Month, Day, Result)) throw EConvertError("Invalid argument to date encode");
  return Result;
}

TDateTime EncodeTime(uint16_t Hour, uint16_t Minute, uint16_t Second, uint16_t MSec) {
  TDateTime Result;
  if (!TryEncodeTime(Hour, Minute, Second, MSec, Result)) throw EConvertError("Invalid argument to time encode");
  return Result;
}

// Year is narrowed to 16 bits, so the caller has to keep DayNumber in range.
void DecodeDay(int64_t DayNumber, uint16_t& Year, uint16_t& Month, uint16_t& Day) {
  int64_t Y;
  unsigned M, D;
  CivilFromDays(DayNumber - DaysFrom1970To1899, Y, M, D);
  Year = static_cast<uint16_t>(Y);
  Month = static_cast<uint16_t>(M);
  Day = static_cast<uint16_t>(D);
}

uint16_t DayOfWeekOfDay(int64_t DayNumber) {
  // Day 0 (30 December 1899) was a Saturday.
  int64_t W = (DayNumber + 6) % 7;
  if (W < 0) W += 7;
  return static_cast<uint16_t>(W + 1);
}

bool TryDecodeDateTime(TDateTime Value, TDateTimeParts& Parts) {
  Parts = TDateTimeParts{};
  if (!std::isfinite(Value)) return false;
  // Truncation, not floor, fits the absolute fraction: -1.25 is day -1 at 06:00.
  const double Whole = std::trunc(Value);
  // Tested before the cast, which is undefined for a double outside int64_t. The day of slack lets
  // a time that rounds up to midnight carry into the range.
  if (Whole < static_cast<double>(MinDayNumber) - 1 || Whole > static_cast<double>(MaxDayNumber) + 1) return false;
  int64_t DayNumber = static_cast<int64_t>(Whole);
  // Half up on a value that is never negative, as the design rounds it.
  int64_t MS =
      static_cast<int64_t>(std::fabs(Value - Whole) * MSecsPerDay + 0.5);  // NOLINT(bugprone-incorrect-roundings)
  if (MS >= static_cast<int64_t>(MSecsPerDay)) {
    MS -= static_cast<int64_t>(MSecsPerDay);
    ++DayNumber;
  }
  if (DayNumber < MinDayNumber || DayNumber > MaxDayNumber) return false;
  DecodeDay(DayNumber, Parts.Year, Parts.Month, Parts.Day);
  Parts.DayOfWeek = DayOfWeekOfDay(DayNumber);
  Parts.MSec = static_cast<uint16_t>(MS % 1000);
  MS /= 1000;
  Parts.Second = static_cast<uint16_t>(MS % 60);
  MS /= 60;
  Parts.Minute = static_cast<uint16_t>(MS % 60);
  Parts.Hour = static_cast<uint16_t>(MS / 60);
  return true;
}

TDateTime Now() {
  const auto SinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const int64_t MSecs = std::chrono::duration_cast<std::chrono::milliseconds>(SinceEpoch).count();
  const std::time_t Seconds = static_cast<std::time_t>(MSecs / 1000);
  std::tm Local{};
  localtime_r(&Seconds, &Local);
  TDateTime Date = 0, Time = 0;
  TryEncodeDate(static_cast<uint16_t>(Local.tm_year + 1900), static_cast<uint16_t>(Local.tm_mon + 1),
                static_cast<uint16_t>(Local.tm_mday), Date);
  // A leap second (60) is held at 59, because TryEncodeTime would refuse it and leave Time at 0.
  TryEncodeTime(static_cast<uint16_t>(Local.tm_hour), static_cast<uint16_t>(Local.tm_min),
                static_cast<uint16_t>(Local.tm_sec > 59 ? 59 : Local.tm_sec), static_cast<uint16_t>(MSecs % 1000),
                Time);
  return Date + Time;
}

}  // namespace quorvel
