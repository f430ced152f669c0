// The plain date-time value of the program (TDateTime, a double counting days since
// 30 December 1899) and the calendar arithmetic on it: encoding and decoding dates and
// times of day, weekdays and the current time.
#pragma once

#include <cstdint>

namespace quorvel {

// Days since 1899-12-30 00:00; the integral part is the day, the fraction the time of day.
using TDateTime = double;

// The parts of a TDateTime with its time of day rounded to the nearest millisecond
// (a time that rounds up to midnight belongs to the next day).
struct TDateTimeParts {
  uint16_t Year = 0;
  uint16_t Month = 0;
  uint16_t Day = 0;
  uint16_t Hour = 0;
  uint16_t Minute = 0;
  uint16_t Second = 0;
  uint16_t MSec = 0;
  uint16_t DayOfWeek = 0;  // 1 Sunday .. 7 Saturday
};

bool IsLeapYear(uint16_t Year);
uint16_t DaysInMonth(uint16_t Year, uint16_t Month);

// The whole day number of a civil date (1 January 1 .. 31 December 9999), or false.
bool TryEncodeDate(uint16_t Year, uint16_t Month, uint16_t Day, TDateTime& Date);
// The time of day as a day fraction (Hour < 24, Minute < 60, Second < 60, MSec < 1000), or false.
bool TryEncodeTime(uint16_t Hour, uint16_t Minute, uint16_t Second, uint16_t MSec, TDateTime& Time);
// Raise EConvertError for dates and times out of range.
TDateTime EncodeDate(uint16_t Year, uint16_t Month, uint16_t Day);
TDateTime EncodeTime(uint16_t Hour, uint16_t Minute, uint16_t Second, uint16_t MSec);

// The civil date of a whole day number (days since 1899-12-30, may be negative).
void DecodeDay(int64_t DayNumber, uint16_t& Year, uint16_t& Month, uint16_t& Day);
// 1 Sunday .. 7 Saturday for a whole day number.
uint16_t DayOfWeekOfDay(int64_t DayNumber);

// Splits a TDateTime into its parts; false for NaN, infinities and values outside the
// years 1..9999 (Parts is then zeroed).
bool TryDecodeDateTime(TDateTime Value, TDateTimeParts& Parts);

// The local time of the system clock.
TDateTime Now();

}  // namespace quorvel
