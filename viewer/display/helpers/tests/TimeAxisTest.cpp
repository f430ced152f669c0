// The time axis of the timing panels: mapping, resolution, formats and fraction digits.
#include "viewer/display/helpers/TimeAxis.h"

#include <gtest/gtest.h>

#include "foundation/DateTime.h"
#include "foundation/Locale.h"

namespace quorvel {
namespace {

// A fixed date keeps the expected texts independent of the day the tests run.
const TDateTime Day = EncodeDate(2024, 3, 14);

// Seconds may be negative, which gives a time before the date; Date lets a test reach other days.
IHPDateTime At(long double SecondsOfDay, TDateTime Date = Day) {
  return THPDateTime::CreateDateSeconds(Date, SecondsOfDay);
}

// Uses English and a fixed format, so the system's regional settings play no part. Fractions
// appear only when there are some, as in 04:00:28.8 against 04:00:00.
std::string Text(const IHPDateTime& T) {
  return T ? HPDateTimeToStrLCID("dd-mm-yyyy hh:nn:ssss", T, EnglishLCID, -1) : "nil";
}

TEST(TimeAxis, TimesToColumnsAndBack) {
  const IHPDateTime Start = At(0), End = At(8 * 3600);
  struct TCase {
    long double Seconds;
    bool AtStart;
    int32_t R;
    int32_t Pixel;
  };
  // R is the index of the last column, so 0 still leaves one column. The axis spans 8 hours: 4
  // hours fall at R / 2, and an hour before the start at -1000 / 8 = -125. With AtStart false the
  // column is the one that ends at the time, one further left: 1000 becomes 999.
  const TCase Cases[] = {
      {4 * 3600, true, 1000, 500},  {4 * 3600, true, 959, 480},  // 479.5 rounded away from zero
      {0, true, 1000, 0},           {0, false, 1000, 0},
      {8 * 3600, true, 1000, 1000}, {8 * 3600, false, 1000, 999},
      {-3600, true, 1000, -125},    {-3600, false, 1000, -125},  // only columns above 0 move left
      {4 * 3600, true, 0, 0},                                    // a panel of one column
      {4 * 3600, true, -1, -1},                                  // a panel of none
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Seconds << " " << C.AtStart << " R " << C.R);
    EXPECT_EQ(TimeToPixelIn(At(C.Seconds), C.AtStart, Start, End, C.R), C.Pixel);
  }
  EXPECT_EQ(Text(PixelToTimeIn(500, true, Start, End, 1000)), "14-03-2024 04:00:00");
  // With AtStart false the result is the end of the column. A column lasts 28800 / 1000 = 28.8 s,
  // so column 500 ends at 501 * 28.8 = 14428.8 s. By the same rule column -1 ends at the axis
  // start.
  EXPECT_EQ(Text(PixelToTimeIn(500, false, Start, End, 1000)), "14-03-2024 04:00:28.8");
  EXPECT_EQ(Text(PixelToTimeIn(-1, false, Start, End, 1000)), "14-03-2024 00:00:00");
  // Without a scale every column is the axis start.
  EXPECT_EQ(Text(PixelToTimeIn(7, true, Start, End, 0)), "14-03-2024 00:00:00");
  EXPECT_EQ(Text(PixelToTimeIn(7, true, Start, End, -1)), "14-03-2024 00:00:00");
}

// An axis without an end, of zero length or running backwards has no scale. Columns then come back
// as -1 and times as null, as does the column of a missing time.
TEST(TimeAxis, MissingOrEmptyAxes) {
  const IHPDateTime T = At(10);
  EXPECT_EQ(TimeToPixelIn(T, true, nullptr, At(20), 100), -1);
  EXPECT_EQ(TimeToPixelIn(T, true, At(20), At(20), 100), -1);
  EXPECT_EQ(TimeToPixelIn(T, true, At(30), At(20), 100), -1);
  EXPECT_EQ(TimeToPixelIn(nullptr, true, At(0), At(20), 100), -1);
  EXPECT_EQ(PixelToTimeIn(5, true, At(20), At(20), 100), nullptr);
  EXPECT_EQ(PixelToTimeIn(5, true, At(20), nullptr, 100), nullptr);
}

// A century is about 3.2e9 s, which at 1919 columns a second is far beyond 32 bits. The column
// stops at the limit instead of wrapping round; with AtStart false the step of one to the left
// comes after that, giving 2147483646.
TEST(TimeAxis, TimesFarOutsideTheAxisSaturate) {
  const IHPDateTime Start = At(0), End = At(1);
  const TDateTime Later = EncodeDate(2124, 3, 14), Earlier = EncodeDate(1924, 3, 14);
  for (const bool AtStart : {true, false}) {
    EXPECT_EQ(TimeToPixelIn(At(0, Later), AtStart, Start, End, 1919), AtStart ? 2147483647 : 2147483646);
    EXPECT_EQ(TimeToPixelIn(At(0, Earlier), AtStart, Start, End, 1919), -2147483647);
  }
}

TEST(TimeAxis, ResolutionOfAPixel) {
  struct TCase {
    const char* Name;
    long double SecondsPerPixel;
    int32_t Decimals;
    long double Time;
    const char* Rounded;
  };
  // Fractions and whole seconds are rounded, coarser units are cut off. At 43.2 s a pixel
  // 12:00:59.5 rounds up to 12:01:00, while at 86.4 s a pixel 12:59:59.9 drops to 12:59:00. A unit
  // takes over once a pixel exceeds the one below it: hours above 3600 s, days above 86400 s,
  // months above 30 days and years above 365 days. A duration of 0 or less leaves the time
  // unrounded.
  const TCase Cases[] = {
      {"30 s on 1000 pixels", 0.03L, 2, 12 * 3600 + 0.1234L, "14-03-2024 12:00:00.12"},
      {"0.1 s a pixel", 0.1L, 1, 12 * 3600 + 0.15L, "14-03-2024 12:00:00.2"},
      {"12 h on 1000 pixels", 43.2L, 0, 12 * 3600 + 59.5L, "14-03-2024 12:01:00"},
      {"12 h on 500 pixels", 86.4L, 0, 12 * 3600 + 59 * 60 + 59.9L, "14-03-2024 12:59:00"},
      {"hours", 3601, 0, 13 * 3600 + 59 * 60, "14-03-2024 13:00:00"},
      {"days", 86401, 0, 13 * 3600, "14-03-2024 00:00:00"},
      {"months", 2592001, 0, 13 * 3600, "01-03-2024 00:00:00"},
      {"years", 31536001, 0, 13 * 3600, "01-01-2024 00:00:00"},
      {"rounding up carries into the next day", 2, 0, 86399.6L, "15-03-2024 00:00:00"},
      {"picoseconds at most", 1e-15L, 12, 1, "14-03-2024 00:00:01"},
      {"no duration", 0, 0, 7.25L, "14-03-2024 00:00:07.25"},
      {"a negative one", -3, 0, 7.25L, "14-03-2024 00:00:07.25"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The decimals found here feed the rounding below, so the two functions are tested as a pair.
    const int32_t Decimals = PixelResolutionDecimals(C.SecondsPerPixel);
    EXPECT_EQ(Decimals, C.Decimals);
    EXPECT_EQ(Text(RoundToResolution(At(C.Time), C.SecondsPerPixel, Decimals)), C.Rounded);
  }
  EXPECT_EQ(RoundToResolution(nullptr, 1, 0), nullptr);
}

// The format depends on which parts differ, not on the distance. 10.2 and 10.9 share their whole
// second and need only seconds; 10.2 and 11 are 0.8 s apart but need the time. Another day or a
// missing neighbour brings the full format.
TEST(TimeAxis, TickFormats) {
  const std::string D = "dd-MMM-yyyy hh:nn:ssss", T = "hh:nn:ssss", S = "sss";
  EXPECT_EQ(GetTickFormat(At(10.2L), At(10.9L), D, T, S), S);
  EXPECT_EQ(GetTickFormat(At(10.2L), At(11), D, T, S), T);
  EXPECT_EQ(GetTickFormat(At(10), At(10, Day + 1), D, T, S), D);
  EXPECT_EQ(GetTickFormat(nullptr, At(10), D, T, S), D);
}

TEST(TimeAxis, CommonFractionDigits) {
  const std::string F = "dd-MMM-yyyy hh:nn:ssss";
  struct TCase {
    long double A, B;
    const char* Format;
    int32_t Digits;
  };
  // Only texts of different length need a common number of digits, and the longer one sets it: .5
  // beside .25 gives 2, in either order. Equal lengths, as with .5 and .5, give -1.
  const TCase Cases[] = {
      {36000.5L, 36001.25L, "dd-MMM-yyyy hh:nn:ssss", 2},
      {36001.25L, 36000.5L, "dd-MMM-yyyy hh:nn:ssss", 2},
      {36000.5L, 36001.5L, "dd-MMM-yyyy hh:nn:ssss", -1},
      {36000, 36001.125L, "hh:nn:sss", 3},
      {36000, 36001, "hh:nn:ss", -1},  // no run of three to five
      {5, 36000, "sssss", 0},          // seconds of the day: longer, yet no fraction
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Format);
    EXPECT_EQ(CommonFractionDigits(At(C.A), At(C.B), C.Format), C.Digits);
  }
  EXPECT_EQ(CommonFractionDigits(nullptr, At(1), F), -1);
}

}  // namespace
}  // namespace quorvel
