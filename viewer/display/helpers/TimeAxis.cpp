// Time-to-pixel mapping, pixel resolution and time formats of the timing panels.
#include "viewer/display/helpers/TimeAxis.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "foundation/DateTime.h"
#include "foundation/Locale.h"
#include "foundation/NumericHelpers.h"

namespace quorvel {

namespace {

// The clamp is symmetric: a column too far left is held at -2147483647, not at the lowest value an
// int32_t can take.
constexpr long double MaxColumn = 2147483647.0L;
constexpr long double SecondsPerYear = 31536000.0L;
constexpr long double SecondsPerMonth = 2592000.0L;

IHPDateTime AtDay(double Day, long double SecondsOfDay) { return THPDateTime::CreateDateSeconds(Day, SecondsOfDay); }

}  // namespace

int32_t TimeToPixelIn(const IHPDateTime& Time, bool AtStart, const IHPDateTime& AxisStart, const IHPDateTime& AxisEnd,
                      int32_t R) {
  // The GE test keeps the divisor below positive, so a column grows with its time. A regular
  // result may also be negative, since a time before AxisStart is not held at column 0.
  if (!Time || !AxisStart || !AxisEnd || AxisStart->Compare(AxisEnd, opCmpGE)) return -1;
  const long double V = R * Time->SecondsSince(AxisStart) / AxisEnd->SecondsSince(AxisStart);
  int32_t P = 0;
  // NaN fails both range tests below, so without this branch it would come out as the largest
  // column.
  if (std::isnan(V)) {
    P = 0;
  } else if (V >= -MaxColumn && V <= MaxColumn) {
    P = static_cast<int32_t>(RoundAwayFromZero(V));
  } else {
    P = V < 0 ? -2147483647 : 2147483647;
  }
  // The end of a column is the start of the next one. With R = 100 and an axis of 10 s, 2.5 s
  // gives 25 as a start but 24 as an end. Column 0 and negative columns stay as they are.
  if (!AtStart && P > 0) --P;
  return P;
}

IHPDateTime PixelToTimeIn(int32_t X, bool AtStart, const IHPDateTime& AxisStart, const IHPDateTime& AxisEnd,
                          int32_t R) {
  if (!AxisStart || !AxisEnd || AxisStart->Compare(AxisEnd, opCmpEQ)) return nullptr;
  if (R <= 0) return CopyHPDateTime(AxisStart);
  // Undoes the step back in TimeToPixelIn: with R = 100 over 10 s, the end of column 24 is 25 /
  // 100 x 10 = 2.5 s.
  const long double Column = static_cast<long double>(X) + (AtStart ? 0 : 1);
  return CopyHPDateTimePlusSeconds(AxisStart, Column / R * AxisEnd->SecondsSince(AxisStart));
}

int32_t PixelResolutionDecimals(long double SecondsPerPixel) {
  // Written as a negated comparison so that NaN is caught as well; together with the infinity test
  // it keeps the logarithm finite.
  if (!(SecondsPerPixel > 0) || std::isinf(SecondsPerPixel)) return 0;
  // A hair above the logarithm, so that a power of ten read back inexactly (0.1 s) is not
  // taken for the next smaller one.
  const long double Exponent = std::floor(std::log10(SecondsPerPixel) + 1e-9L);
  // For 0.025 s a pixel the logarithm is about -1.6, its floor -2 and the result 2 decimals. A
  // pixel of 1 s or more gives a floor of 0 or above, which the clamp turns into 0.
  return static_cast<int32_t>(std::clamp(-Exponent, 0.0L, 12.0L));
}

IHPDateTime RoundToResolution(const IHPDateTime& Time, long double SecondsPerPixel, int32_t Decimals) {
  if (!Time) return nullptr;
  const long double S = SecondsPerPixel;
  if (!(S > 0)) return CopyHPDateTime(Time);
  const double Day = Time->DatePart();
  // The date is decoded only for these coarse steps. The tests run from the coarsest down, and a
  // pixel between an hour and a day falls through to the whole-hour case below.
  if (S > 3600) {
    TDateTimeParts Parts;
    if (!TryDecodeDateTime(Day, Parts)) return CopyHPDateTime(Time);
    if (S > SecondsPerYear) return AtDay(EncodeDate(Parts.Year, 1, 1), 0);
    if (S > SecondsPerMonth) return AtDay(EncodeDate(Parts.Year, Parts.Month, 1), 0);
    if (S > 86400) return AtDay(Day, 0);
  }
  // Integer division cuts off and never rounds up: 36610 s becomes 36000 for hours and 36600 for
  // minutes.
  const int64_t Seconds = Time->Picoseconds() / PicosecondsPerSecond;
  // Whole hours and whole minutes of the day.
  const int64_t WholeHours = Seconds / 3600 * 3600, WholeMinutes = Seconds / 60 * 60;
  if (S > 3600) return AtDay(Day, static_cast<long double>(WholeHours));
  if (S > 60) return AtDay(Day, static_cast<long double>(WholeMinutes));
  return AtDay(Day, RoundToDecimals(Time->SecondsOfDay(), Decimals));
}

std::string GetTickFormat(const IHPDateTime& Start, const IHPDateTime& End, const std::string& DateTimeFormat,
                          const std::string& TimeFormat, const std::string& SecondsFormat) {
  if (!Start || !End || Start->DatePart() != End->DatePart()) return DateTimeFormat;
  // Both dates are equal here, so comparing the whole seconds of the day is enough.
  const bool SameSecond = Start->Picoseconds() / PicosecondsPerSecond == End->Picoseconds() / PicosecondsPerSecond;
  return SameSecond ? SecondsFormat : TimeFormat;
}

int32_t CommonFractionDigits(const IHPDateTime& Start, const IHPDateTime& End, const std::string& Format) {
  if (!Start || !End) return -1;
  size_t Longest = 0;
  for (size_t I = 0; I < Format.size();) {
    size_t Run = 0;
    while (I + Run < Format.size() && std::toupper(static_cast<unsigned char>(Format[I + Run])) == 'S') ++Run;
    // A run is measured to its full length first, so six "s" in a row count as no run at all, not
    // as five.
    if (Run >= 3 && Run <= 5) Longest = std::max(Longest, Run);
    // Steps over the whole run, or over one character when there is none, so the loop always
    // advances.
    I += std::max<size_t>(Run, 1);
  }
  if (Longest == 0) return -1;
  const std::string Token(Longest, 's');
  const std::string A = HPDateTimeToStrLCID(Token, Start, EnglishLCID, -1);
  const std::string B = HPDateTimeToStrLCID(Token, End, EnglishLCID, -1);
  if (A.size() == B.size()) return -1;
  // With the texts "5.25" and "5" the longer has 4 characters and its point at index 1, which
  // gives 4 - 1 - 1 = 2 digits.
  const std::string& Longer = A.size() > B.size() ? A : B;
  const size_t Separator = Longer.find(EnglishFormatSettings().DecimalSeparator);
  if (Separator == std::string::npos) return 0;
  return static_cast<int32_t>(Longer.size() - Separator - 1);
}

}  // namespace quorvel
