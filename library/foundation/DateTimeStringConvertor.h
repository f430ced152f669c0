// Date-time texts: a tokenizer for format texts such as "dd.mmm.yyyy hh:nn:ssss", a
// convertor that renders and parses plain TDateTime values with them, its
// high-precision subclass with the fraction-of-second tokens, duration texts, closed
// time ranges and the time units of the screen-time dialogs.
#pragma once

#include "foundation/DateTime.h"
#include "foundation/HPDateTime.h"
#include "foundation/Locale.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {

// Token kinds of date-time format texts (letters match ignoring case).
enum TDateTimeTokenKind : uint8_t {
  dtkInvalid = 0,          // no (valid) token
  dtkDateTime = 1,         // c: short date format, a blank, long time format
  dtkDay = 2,              // d
  dtkDay2 = 3,             // dd
  dtkDayNameShort = 4,     // ddd
  dtkDayNameLong = 5,      // dddd
  dtkShortDate = 6,        // ddddd
  dtkLongDate = 7,         // dddddd
  dtkExtraDays = 8,        // ddddddd: a number of whole days
  dtkMonth = 9,            // m (minutes right after an hour token)
  dtkMonth2 = 10,          // mm (minutes right after an hour token)
  dtkMonthNameShort = 11,  // mmm
  dtkMonthNameLong = 12,   // mmmm
  dtkYear2 = 13,           // yy
  dtkYear4 = 14,           // yyyy
  dtkHour = 15,            // h
  dtkHour2 = 16,           // hh
  dtkMinute = 17,          // n
  dtkMinute2 = 18,         // nn
  dtkSecond = 19,          // s
  dtkSecond2 = 20,         // ss
  dtkFracSeconds = 21,     // sss: seconds of the minute with fraction digits
  dtkFracSeconds2 = 22,    // ssss: two-digit seconds of the minute with fraction digits
  dtkFracDaySeconds = 23,  // sssss: seconds of the day with fraction digits
  dtkMSec = 24,            // z
  dtkMSec3 = 25,           // zzz
  dtkShortTime = 26,       // t
  dtkLongTime = 27,        // tt
  dtkAmPm = 28,            // AM/PM
  dtkAP = 29,              // A/P
  dtkAmPmLocale = 30,      // AMPM: the locale's morning and afternoon strings
  dtkDateSeparator = 31,   // /
  dtkTimeSeparator = 32,   // :
  dtkAnyChar = 33,         // ?
  dtkLiteral = 34,         // a quoted text or any other single character
};

// A reader of tokens one after another.
class TCustomTokenizer {
 public:
  virtual ~TCustomTokenizer() = default;
  // Each returns whether a token was read.
  virtual bool First() = 0;
  virtual bool Current() = 0;
  virtual bool Next() = 0;
};

// A tokenizer over a text; positions are 0-based byte indices.
class TStringTokenizer : public TCustomTokenizer {
 public:
  bool First() override;
  bool Current() override;
  bool Next() override;

  const std::string& Data() const { return FData; }
  // Setting the text restarts at its beginning.
  void SetData(const std::string& Data);
  int32_t Position() const { return FPosition; }
  const std::string& TokenText() const { return FTokenText; }
  uint8_t TokenKind() const { return FTokenKind; }

 protected:
  // Reads the token at Position into TokenText and TokenKind and moves Position past it.
  virtual bool ReadToken(int32_t& Position) = 0;

  int32_t FPosition = 0;
  std::string FData;
  std::string FTokenText;
  uint8_t FTokenKind = dtkInvalid;
};

// Splits date-time format texts into tokens (TDateTimeTokenKind). A letter run of a
// length its kind does not have gives dtkInvalid and does not advance.
class TDateTimeFormatTokenizer : public TStringTokenizer {
 protected:
  bool ReadToken(int32_t& Position) override;
};

// One token of an expanded format text.
struct TDateTimeFormatToken {
  uint8_t Kind = dtkInvalid;
  std::string Text;
};

// Renders and parses TDateTime values with a format text. Set the format settings,
// then the format, then a value (SetDateTime) or a text (SetText); Text and Valid give
// the result. Names, date and time separators and half-day strings come from the
// convertor's own format settings (the user's default after creation), so that a text
// written with the English settings stays English whatever the user's locale.
class TDateTimeStringConvertor {
 public:
  TDateTimeStringConvertor();
  virtual ~TDateTimeStringConvertor() = default;
  TDateTimeStringConvertor(const TDateTimeStringConvertor&) = delete;
  TDateTimeStringConvertor& operator=(const TDateTimeStringConvertor&) = delete;

  const TFormatSettings& FormatSettings() const { return FFormatSettings; }
  // Copies FS; re-renders Text when the format is supported.
  void SetFormatSettings(const TFormatSettings& FS);
  // The settings of a locale identifier (its low 16 bits).
  void SetLocale(TLCID LCID);

  // Expands F (locale formats, minutes after an hour token) into FormatText; renders
  // Text and sets Valid when the format is supported, else empties Text and clears Valid.
  void SetFormat(const std::string& F);
  const std::string& FormatText() const { return FFormatText; }
  bool IsFormatSupported() const { return FSupported; }
  bool HasHalfDayMarker() const { return FHasHalfDayMarker; }

  // Parses S; Valid tells whether it matched the format. Nothing skips blanks and text
  // after the last token is not examined.
  virtual void SetText(const std::string& S);
  const std::string& Text() const { return FText; }
  bool Valid() const { return FValid; }

  // Sets the value and renders it (NaN means unset: every token renders "NAN").
  virtual void SetDateTime(TDateTime Value);
  virtual TDateTime GetDateTime() const;

  // Expands a format text with the convertor's settings.
  std::string ExpandFormat(const std::string& F) const;

 protected:
  // The value as rendered: calendar parts and the time of day, all from one value.
  struct TRenderValue {
    bool Valid = false;  // false: every token renders "NAN"
    int64_t DayNumber = 0;
    TDateTimeParts Parts;
    int64_t PicosecondsOfDay = 0;  // the time of day rounded as rendered
  };

  // Re-renders Text when the format is supported.
  void Render();
  virtual std::string RenderText();
  // The parts of the current value for rendering (milliseconds rounded).
  virtual TRenderValue RenderValue() const;
  virtual std::string FormatToken(uint8_t Kind, const std::string& TokenText);
  virtual bool IsTokenSupported(uint8_t Kind) const;
  virtual void ClearParts();
  virtual bool EncodeParts();
  virtual bool ParseToken(uint8_t Kind, const std::string& TokenText, size_t& Position, const std::string& S);

  // Whether the format has one of the given token kinds.
  bool HasToken(uint8_t First, uint8_t Last) const;
  // The date of Year, Month, Day (or none when all are 0: a time alone) plus the
  // time Hour, Minute, Second, MSec; false when any is out of range.
  bool EncodeDateTimeParts(TDateTime& Result) const;

  TFormatSettings FFormatSettings;
  // The parsed parts.
  uint16_t FYear = 0;
  uint16_t FMonth = 0;
  int16_t FDayOfWeek = 0;
  int16_t FDay = 0;
  uint16_t FHour = 0;
  uint16_t FMinute = 0;
  int16_t FSecond = 0;
  uint16_t FMSec = 0;
  uint16_t FExtraDays = 0;
  bool FIsAfternoon = false;

  TDateTimeFormatTokenizer FTokenizer;
  std::vector<TDateTimeFormatToken> FTokens;
  TDateTime FValue;
  std::string FFormatText;
  std::string FText;
  bool FValid = false;
  bool FSupported = true;
  bool FHasHalfDayMarker = false;
  TRenderValue FRender;

 private:
  void ExpandInto(const std::string& F, std::string& Out, int Depth) const;
};

// Renders and parses high-precision date-times. Adds the tokens sss, ssss and sssss
// (seconds of the minute, two-digit seconds of the minute, seconds of the day), each
// with Decimals fraction digits, or up to MaxDecimals digits without trailing zeros
// when Decimals is 0 or less. Every field of a text comes from one exact value rounded
// once to the finest unit shown, so "12:34:59.9996" never shows a rounded-up minute,
// a text never shows second 60, and a parsed text renders back to itself.
class THPDateTimeStringConvertor : public TDateTimeStringConvertor {
 public:
  THPDateTimeStringConvertor() = default;

  int32_t Decimals() const { return FDecimals; }
  // Re-renders Text when the format is supported (Valid unchanged).
  void SetDecimals(int32_t N);
  int32_t MaxDecimals() const { return FMaxDecimals; }
  void SetMaxDecimals(int32_t N);

  // The value (a copy is kept); an empty handle renders as day 0.
  void SetHPDateTime(const IHPDateTime& Value);
  // The last value set or parsed, or an empty handle.
  const IHPDateTime& HPDateTime() const { return FHPValue; }
  long double FracSeconds() const { return FFracSeconds; }

  // A new value from V (NaN gives an empty handle).
  void SetDateTime(TDateTime Value) override;
  // The value as a TDateTime, 0 when there is none.
  TDateTime GetDateTime() const override;

 protected:
  TRenderValue RenderValue() const override;
  std::string FormatToken(uint8_t Kind, const std::string& TokenText) override;
  bool IsTokenSupported(uint8_t Kind) const override;
  void ClearParts() override;
  bool EncodeParts() override;
  bool ParseToken(uint8_t Kind, const std::string& TokenText, size_t& Position, const std::string& S) override;

 private:
  // Fraction digits shown by the fraction-of-second tokens and whether they are fixed.
  int32_t ShownDecimals(bool& Fixed) const;

  int32_t FDecimals = -1;
  int32_t FMaxDecimals = 9;
  IHPDateTime FHPValue;
  long double FFracSeconds = 0;
};

// Whether S parses with Format under the settings of LCID.
bool IsValidDateTimeStr(const std::string& S, const std::string& Format, TLCID LCID);
// S with leading and trailing blanks removed, parsed; raises EConvertError
// "Invalid date/time string format" when it does not parse.
TDateTime StrToDateTimeFmt(const std::string& S, const std::string& Format, TLCID LCID);
// Value is set only on success; S is not trimmed.
bool TryStrToDateTimeFmt(const std::string& S, const std::string& Format, TDateTime& Value, TLCID LCID);
std::string DateTimeToStrFmt(const std::string& Format, TLCID LCID, TDateTime Value);

// "hh:nn:ss" with at least two hour digits and up to Decimals fraction digits of the
// seconds (no trailing zeros); "00:00:00" for a negative number of seconds.
std::string SecondsToDurationStrFS(long double Seconds, int32_t Decimals, const TFormatSettings& FS);
std::string SecondsToDurationStr(long double Seconds, int32_t Decimals);
// Seconds as a TDateTime span (days).
double SecondsToDays(long double Seconds);

// A unit of the screen-time dialogs: its name, its format token and its length.
struct TTimeUnits {
  const char* Name;
  const char* Token;
  int32_t Seconds;
};
extern const std::array<TTimeUnits, 4> TimeUnits;

// A closed time range Start .. Stop.
class TDateTimeRange {
 public:
  TDateTimeRange(TDateTime Start, TDateTime Stop) : Stop(Stop), Start(Start) {}
  // Start <= T <= Stop.
  bool Contains(TDateTime T) const { return Start <= T && T <= Stop; }
  // Either range holds a bound of the other.
  bool Overlaps(const TDateTimeRange& Other) const {
    return Contains(Other.Start) || Contains(Other.Stop) || (Other.Start <= Start && Stop <= Other.Stop);
  }

  TDateTime Stop;
  TDateTime Start;
};

// An owning list of ranges.
class TDateTimeRangeList {
 public:
  // Takes ownership; returns the index of the new range.
  int32_t Add(std::unique_ptr<TDateTimeRange> Range);
  void Clear() { FItems.clear(); }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // Raises EProgram for an index out of range.
  TDateTimeRange& Items(int32_t Index) const;

 private:
  std::vector<std::unique_ptr<TDateTimeRange>> FItems;
};

}  // namespace quorvel
