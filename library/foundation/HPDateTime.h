// High-precision date-times: a whole day number plus a signed 64-bit count of
// picoseconds since midnight. A plain TDateTime resolves only about a microsecond at
// present-day dates, too coarse for sample-exact positions in long recordings, so every
// absolute time of a recording, data record, window or annotation is held this way.
#pragma once

#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"
#include "foundation/Locale.h"

#include <cstdint>
#include <memory>
#include <string>

namespace quorvel {

// An invalid floating-point operation or operator.
QUORVEL_DECLARE_EXCEPTION(EInvalidOp, Exception);

class THPDateTime;

// The shared handle through which all code holds a high-precision date-time; an empty
// handle means that there is no time. Values are mutable: code that keeps a time it was
// given stores a copy (CopyHPDateTime), never the caller's handle. Reference counting is
// atomic, so handles may pass between threads; a thread changes only values that it
// created or copied itself.
using IHPDateTime = std::shared_ptr<THPDateTime>;

// Operator codes of THPDateTime::Compare.
constexpr uint16_t opCmpEQ = 14;
constexpr uint16_t opCmpNE = 15;
constexpr uint16_t opCmpLT = 16;
constexpr uint16_t opCmpLE = 17;
constexpr uint16_t opCmpGT = 18;
constexpr uint16_t opCmpGE = 19;

// Picoseconds in one day (8.64e16) and in one second.
constexpr int64_t PicosecondsPerDay = 86400000000000000LL;
constexpr int64_t PicosecondsPerSecond = 1000000000000LL;

// One high-precision date-time. The time of day always lies in 0 .. one day (exclusive):
// every operation that moves the value carries whole days into DatePart. Seconds given
// as extended numbers are rounded to whole picoseconds, half away from zero.
class THPDateTime {
 public:
  // Day 0 (30 December 1899), midnight.
  THPDateTime();
  virtual ~THPDateTime() = default;
  THPDateTime(const THPDateTime&) = default;
  THPDateTime& operator=(const THPDateTime&) = default;

  // The day of Value and its time of day in whole milliseconds.
  static IHPDateTime Create(TDateTime Value);
  // A copy of Other's day and time of day; raises EConvertError for an empty Other.
  static IHPDateTime CreateFrom(const IHPDateTime& Other);
  // The whole day of Date moved by Seconds (how a recording's start plus an offset
  // becomes an absolute time).
  static IHPDateTime CreateDateSeconds(TDateTime Date, long double Seconds);
  // A copy of Other moved by Seconds; raises EConvertError for an empty Other.
  static IHPDateTime CreateOffset(const IHPDateTime& Other, long double Seconds);

  virtual const char* ClassName() const noexcept { return "THPDateTime"; }

  // Sets DisplayFormat to "dd.mmm.yyyy hh:nn:ssss".
  virtual void SetDefaultFormat();
  const std::string& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const std::string& Format) { FDisplayFormat = Format; }

  // The day as a whole TDateTime and the exact time of day.
  double DatePart() const { return FDatePart; }
  int64_t Picoseconds() const { return FPicoseconds; }

  // DatePart + SecondsOfDay / 86400 as a double (resolves about a microsecond).
  TDateTime AsDateTime() const;
  // Picoseconds / 1e12 as an extended number.
  long double SecondsOfDay() const;

  // The value rendered with DisplayFormat and the user's default format settings.
  std::string ToString() const;
  // Raises EConvertError "Invalid date/time string format" when Text does not parse
  // with DisplayFormat under the user's default settings; the value is not changed.
  void CheckText(const std::string& Text) const;

  // Sets the time of day (seconds since midnight, rounded to picoseconds); a value
  // outside one day carries into DatePart as AddSeconds does.
  void SetSecondsOfDay(long double Seconds);
  // The whole day of Value and its time of day rounded to the nearest millisecond.
  void SetDateTime(TDateTime Value);
  void SetTimeOfDay(int32_t Hours, int32_t Minutes, long double Seconds);

  // Moves the value by Seconds (negative or fractional).
  void AddSeconds(long double Seconds);
  void AddHMS(uint16_t Hours, uint16_t Minutes, long double Seconds);
  void AddDHMS(uint16_t Days, uint16_t Hours, uint16_t Minutes, long double Seconds);

  // Copies Other's day and time of day (not its DisplayFormat); an empty Other raises
  // EConvertError "Cannot assign a Nil to a THPDateTime" and leaves the value unchanged.
  void Assign(const IHPDateTime& Other);
  void Assign(const THPDateTime& Other);

  // Self Op Other for the operator codes 14..19 (opCmpEQ .. opCmpGE); any other code
  // raises EInvalidOp. Equality allows for the resolution of an extended number: late in
  // the day two times a few picoseconds apart count as the same time. An empty Other
  // raises EConvertError (as it does for SecondsSince).
  bool Compare(const IHPDateTime& Other, uint16_t Op) const;
  bool Compare(const THPDateTime& Other, uint16_t Op) const;
  bool CompareDateTime(TDateTime Value, uint16_t Op) const;

  // Self minus Other in seconds (extended, exact to well below a picosecond over a day).
  long double SecondsSince(const IHPDateTime& Other) const;
  long double SecondsSince(const THPDateTime& Other) const;
  long double SecondsSinceDateTime(TDateTime Value) const;

 private:
  void Normalize();

  std::string FDisplayFormat;
  double FDatePart = 0;
  int64_t FPicoseconds = 0;
};

// A new copy of Value, or an empty handle for an empty Value.
IHPDateTime CopyHPDateTime(const IHPDateTime& Value);
// A new copy of Value moved by Seconds, or an empty handle for an empty Value.
IHPDateTime CopyHPDateTimePlusSeconds(const IHPDateTime& Value, long double Seconds);

// An instant as a clock reads it, to the second: the one rule of every instant a report prints. The second is
// decided on the instant's exact value, its picoseconds: to the nearest second, half a second up (22:30:59.5 reads
// 22:31:00, 22:30:59.5 less a picosecond 22:30:59).
// - ClockSecondsOf: whole seconds since 1899-12-30 00:00:00 of that second; 0 for an empty handle.
// - ClockSecondOfDateTime: a date-time (days since 1899-12-30) put on the second it reads as by the same rule, decided
//   on its binary value (the report templates' FormatDateTime, which is given doubles); NaN, infinities and dates
//   before day 0 as they are.
// - ClockDateTimeOf: the date-time a report is given for an instant, so that ClockSecondOfDateTime puts it on the
//   second ClockSecondsOf gives, however its binary fraction of a day falls: its value in extended precision, except
//   within a few microseconds of a half second, where it is the double nearest to it on the side the instant lies
//   on (a microsecond or so away). NaN for an empty handle.
int64_t ClockSecondsOf(const IHPDateTime& Instant);
double ClockSecondOfDateTime(double Value);
long double ClockDateTimeOf(const IHPDateTime& Instant);

// Texts of high-precision date-times with the date-time format letters ("dd-mmm-yyyy
// hh:nn:ssss"). Decimals > 0 gives exactly that many fraction digits of the seconds
// tokens; 0 or less gives up to 9 digits without trailing zeros (callers pass -1). An
// empty Value renders as day 0. Texts written into files use EnglishLCID.
std::string HPDateTimeToStr(const std::string& Format, const IHPDateTime& Value, int32_t Decimals);
std::string HPDateTimeToStrLCID(const std::string& Format, const IHPDateTime& Value, TLCID LCID, int32_t Decimals);
std::string HPDateTimeToStrFS(const std::string& Format, const IHPDateTime& Value, const TFormatSettings& FS,
                              int32_t Decimals);
// An instant to the tenth of a second, as the dialogs print the periods a file or a report will hold: the exact
// value rounded to the nearest tenth (half up, on its picoseconds, carrying into the next second, minute and day),
// the seconds tokens of Format ("ssss") with one fraction digit where that tenth is not a whole second and none
// where it is ("22:00:00.4", "22:00:01" for 22:00:00.96).
std::string HPDateTimeToTenthsStrLCID(const std::string& Format, const IHPDateTime& Value, TLCID LCID);

// Whether Text parses with Format.
bool IsValidHPDateTimeStrLCID(const std::string& Text, const std::string& Format, TLCID LCID);
bool IsValidHPDateTimeStrFS(const std::string& Text, const std::string& Format, const TFormatSettings& FS);
// A new value parsed from Text; raises EConvertError "'<Text>' is not a valid date and
// time" when Text does not parse.
IHPDateTime StrToHPDateTimeLCID(const std::string& Text, const std::string& Format, TLCID LCID);
IHPDateTime StrToHPDateTimeFS(const std::string& Text, const std::string& Format, const TFormatSettings& FS);
// Value is emptied first and set only on success.
bool TryStrToHPDateTimeLCID(const std::string& Text, const std::string& Format, IHPDateTime& Value, TLCID LCID);
bool TryStrToHPDateTimeFS(const std::string& Text, const std::string& Format, IHPDateTime& Value,
                          const TFormatSettings& FS);

}  // namespace quorvel
