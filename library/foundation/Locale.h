// Locale identifiers and format settings. Texts that other programs read are
// written with the English (United States) settings whatever the user's locale;
// texts for the user take the process-wide user-default settings, which start
// from the system locale and can be replaced (tests install their own).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quorvel {

// The locale conventions the program uses (decimal and thousands separators,
// date and time separators and formats, names of months and days). Formats use
// the date-time format letters of the program (d, m, y, h, n, s, ...).
struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  char ListSeparator = ',';
  std::string ShortDateFormat = "M/d/yyyy";
  std::string LongDateFormat = "dddd, MMMM d, yyyy";
  std::string ShortTimeFormat = "h:mm AMPM";
  std::string LongTimeFormat = "h:mm:ss AMPM";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::array<std::string, 12> ShortMonthNames{};
  std::array<std::string, 12> LongMonthNames{};
  std::array<std::string, 7> ShortDayNames{};  // Sunday first
  std::array<std::string, 7> LongDayNames{};   // Sunday first
  uint16_t TwoDigitYearCenturyWindow = 50;
};

using TLCID = uint32_t;
using TLangID = uint16_t;

uint16_t MakeLangID(uint16_t Primary, uint16_t Sub);
uint32_t MakeLCID(uint16_t LangID, uint16_t SortID);
uint16_t LangIDFromLCID(uint32_t LCID);

// 0x0409, English (United States), and 0x0413, Dutch (Netherlands).
extern const TLCID EnglishLCID;
extern const TLCID DutchLCID;

// The English (United States) settings: "." decimal, "," thousands, "Jan".."Dec".
const TFormatSettings& EnglishFormatSettings();
// The Dutch (Netherlands) settings: "," decimal, "." thousands.
const TFormatSettings& DutchFormatSettings();

// The settings of a locale; 0 gives the user's default settings. Locales the
// program knows by identifier are English (United States) and Dutch
// (Netherlands); any other identifier gives the user's default settings.
void LocaleFormatSettings(TLCID LCID, TFormatSettings& FormatSettings);
TFormatSettings LocaleFormatSettings(TLCID LCID);

// A copy of Source with the decimal and thousands separators replaced.
void FormatSettingsWithSeparators(const TFormatSettings& Source, char DecimalSeparator, char ThousandSeparator,
                                  TFormatSettings& Result);
void DefaultFormatSettingsWithSeparators(char DecimalSeparator, char ThousandSeparator, TFormatSettings& Result);

// The process-wide user-default settings. They are read from the system locale
// (LC_NUMERIC, LC_TIME) the first time they are asked for, unless set before.
const TFormatSettings& UserDefaultFormatSettings();
void SetUserDefaultFormatSettings(const TFormatSettings& Settings);
// Reads the user-default settings from the system locale again.
void ResetUserDefaultFormatSettings();

// Builds format settings from a POSIX locale name ("de_DE.UTF-8", "C").
// Unknown names give the English (United States) settings.
TFormatSettings FormatSettingsFromPosixLocale(const std::string& LocaleName);

// Installs settings as the user default for the lifetime of the object and
// restores the previous ones afterwards (tests use it to pin a locale).
class TScopedUserFormatSettings {
 public:
  explicit TScopedUserFormatSettings(const TFormatSettings& Settings);
  ~TScopedUserFormatSettings();
  TScopedUserFormatSettings(const TScopedUserFormatSettings&) = delete;
  TScopedUserFormatSettings& operator=(const TScopedUserFormatSettings&) = delete;

 private:
  TFormatSettings FPrevious;
};

}  // namespace quorvel
