// Locale identifiers and the English, Dutch and user-default format settings.
#include "foundation/Locale.h"

#include <clocale>
#include <cstdlib>
#include <langinfo.h>
#include <clocale>
#include <mutex>
#include <optional>

namespace quorvel {

// Supplies format settings from three sources: fixed English and Dutch tables, a POSIX locale read
// through nl_langinfo_l, and one process-wide user default. The user default sits in an optional
// slot behind a mutex; it is filled from the environment on first use unless a caller has set it
// before. Lookup by identifier compares only the language part and falls back to the user default.
// The POSIX reader starts from the English table, so whatever a locale does not supply keeps a
// usable value.
const TLCID EnglishLCID = 0x0409;
const TLCID DutchLCID = 0x0413;

// The primary language takes the low 10 bits and the sublanguage the bits above: 0x09 with 0x01
// gives 0x09 | 0x0400 = 0x0409.
uint16_t MakeLangID(uint16_t Primary, uint16_t Sub) { return static_cast<uint16_t>(Primary | (Sub << 10)); }
uint32_t MakeLCID(uint16_t LangID, uint16_t SortID) {
  return static_cast<uint32_t>(LangID) | (static_cast<uint32_t>(SortID) << 16);
}
// Drops the sort identifier that MakeLCID put into the upper 16 bits: 0x00010409 gives 0x0409.
uint16_t LangIDFromLCID(uint32_t LCID) { return static_cast<uint16_t>(LCID & 0xFFFFu); }

namespace {

TFormatSettings MakeEnglish() {
  TFormatSettings FS;
  FS.DecimalSeparator = '.';
  FS.ThousandSeparator = ',';
  FS.DateSeparator = '/';
  FS.TimeSeparator = ':';
  FS.ListSeparator = ',';
  FS.ShortDateFormat = "M/d/yyyy";
  FS.LongDateFormat = "dddd, MMMM d, yyyy";
  FS.ShortTimeFormat = "h:mm AMPM";
  FS.LongTimeFormat = "h:mm:ss AMPM";
  FS.TimeAMString = "AM";
  FS.TimePMString = "PM";
  FS.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  FS.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                       "July",    "August",   "September", "October", "November", "December"};
  FS.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  FS.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  FS.TwoDigitYearCenturyWindow = 50;
  return FS;
}

TFormatSettings MakeDutch() {
  TFormatSettings FS;
  FS.DecimalSeparator = ',';
  FS.ThousandSeparator = '.';
  FS.DateSeparator = '-';
  FS.TimeSeparator = ':';
  FS.ListSeparator = ';';
  FS.ShortDateFormat = "d-M-yyyy";
  FS.LongDateFormat = "dddd d MMMM yyyy";
  FS.ShortTimeFormat = "H:mm";
  FS.LongTimeFormat = "H:mm:ss";
  // The Dutch time formats use the 24-hour clock without an AMPM part, so both marks are empty.
  FS.TimeAMString = "";
  FS.TimePMString = "";
  FS.ShortMonthNames = {"jan", "feb", "mrt", "apr", "mei", "jun", "jul", "aug", "sep", "okt", "nov", "dec"};
  FS.LongMonthNames = {"januari", "februari", "maart",     "april",   "mei",      "juni",
                       "juli",    "augustus", "september", "oktober", "november", "december"};
  FS.ShortDayNames = {"zo", "ma", "di", "wo", "do", "vr", "za"};
  FS.LongDayNames = {"zondag", "maandag", "dinsdag", "woensdag", "donderdag", "vrijdag", "zaterdag"};
  FS.TwoDigitYearCenturyWindow = 50;
  return FS;
}

// Turns a strftime date or time format ("%m/%d/%y", "%H:%M:%S") into the
// program's format letters ("mm/dd/yy", "hh:nn:ss").
std::string ConvertStrftimeFormat(const std::string& F) {
  std::string Out;
  for (size_t i = 0; i < F.size(); ++i) {
    // A "%" at the very end has no conversion letter after it and is copied as plain text.
    if (F[i] != '%' || i + 1 >= F.size()) {
      Out += F[i];
      continue;
    }
    char C = F[++i];
    // Modifiers and padding flags are skipped and only the letter behind them counts: "%-d" gives
    // "dd" like "%d", and "%Ey" gives "yy".
    if (C == 'E' || C == 'O' || C == '-' || C == '_' || C == '0') {
      if (i + 1 >= F.size()) break;
      C = F[++i];
    }
    switch (C) {
      case 'd': Out += "dd"; break;
      case 'e': Out += "d"; break;
      case 'm': Out += "mm"; break;
      case 'b':
      case 'h': Out += "mmm"; break;
      case 'B': Out += "mmmm"; break;
      case 'y': Out += "yy"; break;
      case 'Y': Out += "yyyy"; break;
      case 'H':
      // Both hour clocks become "hh"; the 12-hour clock shows only in the "AMPM" that "%p" adds.
      case 'I': Out += "hh"; break;
      case 'M': Out += "nn"; break;
      case 'S': Out += "ss"; break;
      case 'p': Out += "AMPM"; break;
      case 'a': Out += "ddd"; break;
      case 'A': Out += "dddd"; break;
      case 'T': Out += "hh:nn:ss"; break;
      case 'R': Out += "hh:nn"; break;
      case 'D': Out += "mm/dd/yy"; break;
      case 'F': Out += "yyyy-mm-dd"; break;
      case '%': Out += '%'; break;
      // An unknown conversion adds nothing, while the text around it stays. "%r" alone therefore
      // gives an empty result, which the caller takes as "keep the English format".
      default: break;
    }
  }
  return Out;
}

// The first character of a format that is neither a format letter nor a blank.
char FirstSeparator(const std::string& Format, char Default) {
  for (char C : Format) {
    bool Letter = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
    // "dd-mm-yyyy" gives "-" and "hh:nn:ss" gives ":"; a format of letters and blanks only gives
    // Default.
    if (!Letter && C != ' ' && C != '%') return C;
  }
  return Default;
}

// The mutex and the slot are function-local statics, built on first use, so they also work when
// called during the static initialization of another source file.
std::mutex& UserMutex() {
  static std::mutex M;
  return M;
}
std::optional<TFormatSettings>& UserSettingsSlot() {
  static std::optional<TFormatSettings> S;
  return S;
}

TFormatSettings SystemUserSettings() {
  const char* Name = std::getenv("LC_ALL");
  // An empty variable counts as unset, so the search goes on to the next one. The single name
  // found serves numbers and dates alike; with none, "C" leads to the English settings.
  if (Name == nullptr || *Name == '\0') Name = std::getenv("LC_NUMERIC");
  if (Name == nullptr || *Name == '\0') Name = std::getenv("LANG");
  return FormatSettingsFromPosixLocale(Name != nullptr ? Name : "C");
}

}  // namespace

TFormatSettings FormatSettingsFromPosixLocale(const std::string& LocaleName) {
  // LongDateFormat, ShortTimeFormat and the century window are not read from the locale below, so
  // they keep these English values.
  TFormatSettings FS = MakeEnglish();
  if (LocaleName.empty() || LocaleName == "C" || LocaleName == "POSIX") {
    return FS;
  }
  // A separate locale object leaves the process's global locale alone, which other threads may be
  // using. It must be freed on every path after this succeeds.
  locale_t Loc = newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, LocaleName.c_str(), static_cast<locale_t>(nullptr));
  if (Loc == static_cast<locale_t>(nullptr)) {
    return FS;
  }
  const char* Dec = nl_langinfo_l(RADIXCHAR, Loc);
  const char* Thou = nl_langinfo_l(THOUSEP, Loc);
  // Only single-byte separators can be used in 8-bit texts; others keep the English ones.
  if (Dec != nullptr && Dec[0] != '\0' && Dec[1] == '\0') FS.DecimalSeparator = Dec[0];
  // An empty text means the locale does not group digits; the field still needs a character, so it
  // gets the one the decimal separator leaves free.
  if (Thou != nullptr && Thou[0] != '\0' && Thou[1] == '\0')
    FS.ThousandSeparator = Thou[0];
  else if (Thou != nullptr && Thou[0] == '\0')
    FS.ThousandSeparator = FS.DecimalSeparator == ',' ? '.' : ',';
  // Catches a clash left by the steps above: with decimal "," and a multi-byte thousands
  // separator, the English "," would stay for both, so thousands becomes ".".
  if (FS.ThousandSeparator == FS.DecimalSeparator) FS.ThousandSeparator = FS.DecimalSeparator == ',' ? '.' : ',';
  // With a decimal comma, a list such as "1,5;2,5" can only be split if the list separator is
  // something else.
  FS.ListSeparator = FS.DecimalSeparator == ',' ? ';' : ',';
  std::string DFmt = ConvertStrftimeFormat(nl_langinfo_l(D_FMT, Loc));
  std::string TFmt = ConvertStrftimeFormat(nl_langinfo_l(T_FMT, Loc));
  if (!DFmt.empty()) {
    FS.ShortDateFormat = DFmt;
    FS.DateSeparator = FirstSeparator(DFmt, FS.DateSeparator);
  }
  if (!TFmt.empty()) {
    FS.LongTimeFormat = TFmt;
    FS.TimeSeparator = FirstSeparator(TFmt, FS.TimeSeparator);
  }
  const char* Am = nl_langinfo_l(AM_STR, Loc);
  const char* Pm = nl_langinfo_l(PM_STR, Loc);
  FS.TimeAMString = Am != nullptr ? Am : "";
  FS.TimePMString = Pm != nullptr ? Pm : "";
  // The item numbers are listed one by one because POSIX does not promise that they are
  // consecutive. DAY_1 and ABDAY_1 are Sunday, which matches the Sunday-first arrays.
  static const nl_item Abmon[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                    ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  static const nl_item Mon[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                  MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
  static const nl_item Abday[7] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
  static const nl_item Day[7] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
  for (int i = 0; i < 12; ++i) {
    FS.ShortMonthNames[static_cast<size_t>(i)] = nl_langinfo_l(Abmon[i], Loc);
    FS.LongMonthNames[static_cast<size_t>(i)] = nl_langinfo_l(Mon[i], Loc);
  }
  for (int i = 0; i < 7; ++i) {
    FS.ShortDayNames[static_cast<size_t>(i)] = nl_langinfo_l(Abday[i], Loc);
    FS.LongDayNames[static_cast<size_t>(i)] = nl_langinfo_l(Day[i], Loc);
  }
  // The texts from nl_langinfo_l belong to Loc. They have all been copied into FS by now, so this
  // must stay after the last read.
  freelocale(Loc);
  return FS;
}

const TFormatSettings& EnglishFormatSettings() {
  static const TFormatSettings FS = MakeEnglish();
  return FS;
}

const TFormatSettings& DutchFormatSettings() {
  static const TFormatSettings FS = MakeDutch();
  return FS;
}

const TFormatSettings& UserDefaultFormatSettings() {
  std::lock_guard<std::mutex> Lock(UserMutex());
  auto& Slot = UserSettingsSlot();
  if (!Slot) Slot = SystemUserSettings();
  // The reference points into the shared slot, so a later Set or Reset changes what its holder
  // sees. Take a copy to keep the values.
  return *Slot;
}

void SetUserDefaultFormatSettings(const TFormatSettings& Settings) {
  std::lock_guard<std::mutex> Lock(UserMutex());
  UserSettingsSlot() = Settings;
}

void ResetUserDefaultFormatSettings() {
  // Reads the environment and the locale before locking, so the mutex is held only for the
  // assignment.
  TFormatSettings FS = SystemUserSettings();
  std::lock_guard<std::mutex> Lock(UserMutex());
  UserSettingsSlot() = FS;
}

void LocaleFormatSettings(TLCID LCID, TFormatSettings& FormatSettings) {
  // Only the language part decides, so an English identifier with another sort order still gets
  // the English settings. 0 matches neither language and ends at the user default.
  uint16_t Lang = LangIDFromLCID(LCID);
  if (Lang == LangIDFromLCID(EnglishLCID))
    FormatSettings = EnglishFormatSettings();
  else if (Lang == LangIDFromLCID(DutchLCID))
    FormatSettings = DutchFormatSettings();
  else
    FormatSettings = UserDefaultFormatSettings();
}

TFormatSettings LocaleFormatSettings(TLCID LCID) {
  TFormatSettings FS;
  LocaleFormatSettings(LCID, FS);
  return FS;
}

void FormatSettingsWithSeparators(const TFormatSettings& Source, char DecimalSeparator, char ThousandSeparator,
                                  TFormatSettings& Result) {
  // Everything but the two separators comes from Source, ListSeparator included, which is not
  // adapted to a new decimal separator.
  Result = Source;
  Result.DecimalSeparator = DecimalSeparator;
  Result.ThousandSeparator = ThousandSeparator;
}

void DefaultFormatSettingsWithSeparators(char DecimalSeparator, char ThousandSeparator, TFormatSettings& Result) {
  FormatSettingsWithSeparators(UserDefaultFormatSettings(), DecimalSeparator, ThousandSeparator, Result);
}

// The copy in the initializer list is made before the body replaces the slot. Nested objects
// therefore have to end in reverse order of their creation, as scopes do, to bring back the first
// settings.
TScopedUserFormatSettings::TScopedUserFormatSettings(const TFormatSettings& Settings)
    : FPrevious(UserDefaultFormatSettings()) {
  SetUserDefaultFormatSettings(Settings);
}

TScopedUserFormatSettings::~TScopedUserFormatSettings() { SetUserDefaultFormatSettings(FPrevious); }

}  // namespace quorvel
