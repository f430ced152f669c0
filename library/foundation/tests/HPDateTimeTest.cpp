// Tests of the calendar helpers and of high-precision date-times: carries across
// midnight, picosecond rounding, the tolerant comparison and differences.
#include "foundation/DateTime.h"
#include "foundation/HPDateTime.h"
#include "foundation/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace quorvel;

namespace {

// A value of day Day at exactly Ps picoseconds after midnight.
IHPDateTime At(double Day, int64_t Ps) {
  auto V = THPDateTime::CreateDateSeconds(Day, 0);
  V->SetSecondsOfDay(static_cast<long double>(Ps) / 1e12L);
  return V;
}

constexpr int64_t Sec = PicosecondsPerSecond;

}  // namespace

TEST(DateTime, CalendarEncodingAndDecoding) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
  EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
  TDateTime D;
  EXPECT_FALSE(TryEncodeDate(2001, 2, 29, D));
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, D));
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, D));
  EXPECT_FALSE(TryEncodeDate(2000, 13, 1, D));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, D));
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  // 5 March 2004 was a Friday, 2 January 2000 a Sunday.
  EXPECT_EQ(DayOfWeekOfDay(static_cast<int64_t>(EncodeDate(2004, 3, 5))), 6);
  EXPECT_EQ(DayOfWeekOfDay(static_cast<int64_t>(EncodeDate(2000, 1, 2))), 1);
  EXPECT_EQ(DayOfWeekOfDay(-1), 6);  // 29 December 1899, a Friday

  // Every day of four centuries decodes to the date it was encoded from.
  for (int64_t Day = static_cast<int64_t>(EncodeDate(1850, 1, 1)); Day < static_cast<int64_t>(EncodeDate(2250, 1, 1));
       ++Day) {
    uint16_t Y, M, Dd;
    DecodeDay(Day, Y, M, Dd);
    ASSERT_EQ(EncodeDate(Y, M, Dd), static_cast<double>(Day)) << Day;
  }
}

TEST(DateTime, DecodeRoundsToMillisecondsAndCarriesIntoTheNextDay) {
  TDateTimeParts P;
  ASSERT_TRUE(TryDecodeDateTime(EncodeDate(2004, 3, 5) + EncodeTime(14, 7, 9, 250), P));
  EXPECT_EQ(P.Year, 2004);
  EXPECT_EQ(P.Month, 3);
  EXPECT_EQ(P.Day, 5);
  EXPECT_EQ(P.Hour, 14);
  EXPECT_EQ(P.Minute, 7);
  EXPECT_EQ(P.Second, 9);
  EXPECT_EQ(P.MSec, 250);
  EXPECT_EQ(P.DayOfWeek, 6);
  ASSERT_TRUE(TryDecodeDateTime(EncodeDate(2004, 12, 31) + 0.9999999999, P));
  EXPECT_EQ(P.Year, 2005);
  EXPECT_EQ(P.Month, 1);
  EXPECT_EQ(P.Day, 1);
  EXPECT_EQ(P.Hour, 0);
  EXPECT_EQ(P.MSec, 0);
  EXPECT_FALSE(TryDecodeDateTime(std::numeric_limits<double>::quiet_NaN(), P));
  EXPECT_FALSE(TryDecodeDateTime(1e12, P));
}

TEST(HPDateTime, AddSecondsCarriesAndRoundsToPicoseconds) {
  struct Case {
    const char* Name;
    int64_t StartPs;
    long double Seconds;
    double Day;
    int64_t Ps;
  };
  const double D = 40000;
  const std::vector<Case> Cases = {
      {"half a second back over midnight", 0, -0.5L, D - 1, 86399 * Sec + Sec / 2},
      {"a whole day changes only the day", 5 * Sec, 86400.0L, D + 1, 5 * Sec},
      {"minus a whole day", 5 * Sec, -86400.0L, D - 1, 5 * Sec},
      {"0.4 ps is lost", 12 * (3600 * Sec), 0.4e-12L, D, 12 * (3600 * Sec)},
      {"0.5 ps rounds up", 12 * (3600 * Sec), 0.5e-12L, D, 12 * (3600 * Sec) + 1},
      {"-0.5 ps rounds away from zero", 12 * (3600 * Sec), -0.5e-12L, D, 12 * (3600 * Sec) - 1},
      {"one picosecond back over midnight", 0, -1e-12L, D - 1, PicosecondsPerDay - 1},
      {"one picosecond forward over midnight", PicosecondsPerDay - 1, 1e-12L, D + 1, 0},
      {"many days and a fraction", 3600 * Sec, 10 * 86400.0L + 0.25L, D + 10, 3600 * Sec + Sec / 4},
      {"many days back", 3600 * Sec, -(3 * 86400.0L + 7200.0L), D - 4, 23 * (3600 * Sec)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto V = At(D, C.StartPs);
    V->AddSeconds(C.Seconds);
    EXPECT_EQ(V->DatePart(), C.Day);
    EXPECT_EQ(V->Picoseconds(), C.Ps);
  }
  auto V = At(D, 0);
  V->AddHMS(1, 2, 3.5L);
  EXPECT_EQ(V->Picoseconds(), 3723 * Sec + Sec / 2);
  V->AddDHMS(2, 23, 0, 0);
  EXPECT_EQ(V->DatePart(), D + 3);
  EXPECT_EQ(V->Picoseconds(), 123 * Sec + Sec / 2);
}

TEST(HPDateTime, RejectsNonFiniteSeconds) {
  auto V = At(100, 5 * Sec);
  EXPECT_THROW(V->AddSeconds(std::numeric_limits<long double>::quiet_NaN()), EInvalidOp);
  EXPECT_THROW(V->AddSeconds(std::numeric_limits<long double>::infinity()), EInvalidOp);
  EXPECT_THROW(V->SetSecondsOfDay(std::numeric_limits<long double>::quiet_NaN()), EInvalidOp);
  EXPECT_THROW(THPDateTime::Create(std::numeric_limits<double>::quiet_NaN()), EInvalidOp);
  EXPECT_EQ(V->DatePart(), 100);
  EXPECT_EQ(V->Picoseconds(), 5 * Sec);
}

TEST(HPDateTime, ConstructionFromPlainDateTimes) {
  // A TDateTime keeps only whole milliseconds of its time of day.
  const TDateTime T = EncodeDate(2004, 3, 5) + (14 * 3600 + 7 * 60 + 9.2506) / 86400.0;
  auto V = THPDateTime::Create(T);
  EXPECT_EQ(V->DatePart(), EncodeDate(2004, 3, 5));
  EXPECT_EQ(V->Picoseconds(), 50829 * Sec + 251 * Sec / 1000);
  EXPECT_NEAR(V->AsDateTime(), EncodeDate(2004, 3, 5) + 50829.251 / 86400.0, 1e-10);
  EXPECT_EQ(V->DisplayFormat(), "dd.mmm.yyyy hh:nn:ssss");

  // A time of day that rounds up to midnight belongs to the next day.
  auto Late = THPDateTime::Create(100.99999999999);
  EXPECT_EQ(Late->DatePart(), 101);
  EXPECT_EQ(Late->Picoseconds(), 0);

  auto S = THPDateTime::CreateDateSeconds(200.75, 90000.0000000000004L);
  EXPECT_EQ(S->DatePart(), 201);
  EXPECT_EQ(S->Picoseconds(), 3600 * Sec);

  auto O = THPDateTime::CreateOffset(S, -3600.5L);
  EXPECT_EQ(O->DatePart(), 200);
  EXPECT_EQ(O->Picoseconds(), PicosecondsPerDay - Sec / 2);
  EXPECT_EQ(S->Picoseconds(), 3600 * Sec);  // the source is not moved

  auto Tod = At(10, 0);
  Tod->SetTimeOfDay(23, 59, 59.999999999999L);
  EXPECT_EQ(Tod->Picoseconds(), PicosecondsPerDay - 1);
  Tod->SetTimeOfDay(24, 0, 1);  // beyond the day: carried as AddSeconds would
  EXPECT_EQ(Tod->DatePart(), 11);
  EXPECT_EQ(Tod->Picoseconds(), Sec);
}

TEST(HPDateTime, CopiesAndNilHandles) {
  EXPECT_EQ(CopyHPDateTime(nullptr), nullptr);
  EXPECT_EQ(CopyHPDateTimePlusSeconds(nullptr, 5), nullptr);

  auto A = At(300, 7 * Sec);
  A->SetDisplayFormat("hh:nn");
  auto B = CopyHPDateTime(A);
  ASSERT_NE(B, A);
  EXPECT_TRUE(B->Compare(A, opCmpEQ));
  EXPECT_EQ(B->DisplayFormat(), "dd.mmm.yyyy hh:nn:ssss");  // the format is not copied
  B->AddSeconds(1);
  EXPECT_EQ(A->Picoseconds(), 7 * Sec);
  auto C = CopyHPDateTimePlusSeconds(A, 86400.5L);
  EXPECT_EQ(C->DatePart(), 301);
  EXPECT_EQ(C->Picoseconds(), 7 * Sec + Sec / 2);

  try {
    THPDateTime::CreateFrom(nullptr);
    FAIL() << "no exception";
  } catch (const EConvertError& E) {
    EXPECT_STREQ(E.what(), "Cannot assign a Nil to a THPDateTime");
  }
  EXPECT_THROW(THPDateTime::CreateOffset(nullptr, 1), EConvertError);
  EXPECT_THROW(A->Assign(IHPDateTime()), EConvertError);
  EXPECT_EQ(A->Picoseconds(), 7 * Sec);
  EXPECT_THROW(A->Compare(IHPDateTime(), opCmpEQ), EConvertError);
  EXPECT_THROW(A->SecondsSince(IHPDateTime()), EConvertError);
}

TEST(HPDateTime, CompareOperators) {
  struct Case {
    const char* Name;
    IHPDateTime Self, Other;
    bool EQ, NE, LT, LE, GT, GE;
  };
  const int64_t At23 = int64_t{23} * 3600 * Sec;
  const std::vector<Case> Cases = {
      {"equal", At(5, At23), At(5, At23), true, false, false, true, false, true},
      // Late in the day 3 ps are below the resolution of an extended number of seconds:
      // the times count as the same, yet the exact less-than still sees the difference.
      {"3 ps apart at 23:00", At(5, At23), At(5, At23 + 3), true, false, true, true, false, true},
      {"3 ps apart at 23:00, reversed", At(5, At23 + 3), At(5, At23), true, false, false, true, true, true},
      {"3 ps apart at 00:00:01", At(5, Sec), At(5, Sec + 3), false, true, true, true, false, false},
      {"earlier day, later time", At(4, At23), At(5, Sec), false, true, true, true, false, false},
      {"later day, earlier time", At(6, 0), At(5, At23), false, true, false, false, true, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(C.Self->Compare(C.Other, opCmpEQ), C.EQ);
    EXPECT_EQ(C.Self->Compare(C.Other, opCmpNE), C.NE);
    EXPECT_EQ(C.Self->Compare(C.Other, opCmpLT), C.LT);
    EXPECT_EQ(C.Self->Compare(C.Other, opCmpLE), C.LE);
    EXPECT_EQ(C.Self->Compare(C.Other, opCmpGT), C.GT);
    EXPECT_EQ(C.Self->Compare(C.Other, opCmpGE), C.GE);
  }
  auto V = At(5, Sec);
  for (uint16_t Bad : {0, 13, 20}) {
    SCOPED_TRACE(Bad);
    try {
      V->Compare(V, Bad);
      FAIL() << "no exception";
    } catch (const EInvalidOp& E) {
      EXPECT_STREQ(E.what(), "Operation not supported");
    }
  }
  EXPECT_TRUE(V->CompareDateTime(5 + 1.0 / 86400, opCmpEQ));
  EXPECT_TRUE(V->CompareDateTime(5 + 2.0 / 86400, opCmpLT));
  EXPECT_TRUE(V->CompareDateTime(4.9, opCmpGT));
}

TEST(HPDateTime, SecondsSince) {
  // One picosecond either side of midnight.
  EXPECT_EQ(At(8, 0)->SecondsSince(At(7, PicosecondsPerDay - 1)), 1e-12L);
  EXPECT_EQ(At(7, PicosecondsPerDay - 1)->SecondsSince(At(8, 0)), -1e-12L);
  // Days apart: exact to well below a picosecond.
  const long double Diff = At(40010, 5 * Sec + 1)->SecondsSince(At(40000, 7 * Sec));
  EXPECT_NEAR(static_cast<double>(Diff - (10 * 86400.0L - 2.0L)), 1e-12, 1e-13);
  EXPECT_EQ(At(5, int64_t{6} * 3600 * Sec)->SecondsSinceDateTime(5.0), 21600.0L);
}

// An instant reads as the second its exact value rounds to, half a second up, however its date-time is carried: the
// date-time ClockDateTimeOf gives, as it is and as the 18 digits of a report's answer give it back, reads as that
// second by the rule a report prints with, and lies within two microseconds of the instant. The seconds of the last
// 20 minutes of two days (2024-03-01 and 2080-01-01, where a double resolves a coarser step; the last one reads as
// the next day's midnight), a half second into each
// and a picosecond either side of it, and instants just clear of it and further; half of the half seconds read as
// the second before when their plain date-time is rounded.
TEST(HPDateTime, AnInstantReadsAsTheSecondItsExactValueRoundsTo) {
  const int64_t Half = Sec / 2;
  const std::vector<int64_t> Offsets{Half, Half - 1, Half + 1, Half - 10'000'001, Half + 10'000'001, Half - 20'000'000,
                                     0,    Sec - 1};
  int64_t PlainMisread = 0;
  for (const double Day : {45352.0, 65746.0}) {
    for (int64_t S = int64_t{23} * 3600 + int64_t{40} * 60; S < int64_t{24} * 3600; ++S) {
      for (const int64_t Offset : Offsets) {
        const IHPDateTime Instant = At(Day, S * Sec + Offset);
        const int64_t Expected = static_cast<int64_t>(Day) * 86400 + S + (Offset >= Half ? 1 : 0);
        SCOPED_TRACE(::testing::Message() << Day << " " << S << " s + " << Offset << " ps");
        ASSERT_EQ(ClockSecondsOf(Instant), Expected);
        const long double Given = ClockDateTimeOf(Instant);
        const auto SecondOf = [](double Value) {
          return std::llround(static_cast<long double>(ClockSecondOfDateTime(Value)) * 86400.0L);
        };
        ASSERT_EQ(SecondOf(static_cast<double>(Given)), Expected);
        double Read = 0;
        ASSERT_TRUE(TryStrToFloat(FloatToStrF(Given, TFloatFormat::ffGeneral, 18, 0, EnglishFormatSettings()), Read,
                                  EnglishFormatSettings()));
        ASSERT_EQ(SecondOf(Read), Expected);
        const long double Exact = Day + static_cast<long double>(S * Sec + Offset) / (86400.0L * Sec);
        ASSERT_LT(std::fabs(static_cast<double>((Given - Exact) * 86400)), 2e-6);
        if (SecondOf(Instant->AsDateTime()) != Expected) ++PlainMisread;
      }
    }
  }
  EXPECT_GT(PlainMisread, 100);
  EXPECT_EQ(ClockSecondsOf(nullptr), 0);
  EXPECT_TRUE(std::isnan(ClockDateTimeOf(nullptr)));
}

TEST(HPDateTime, TenthsTextsShowAFractionDigitOnlyWhereTheTenthHasOne) {
  struct TCase {
    int64_t Ps;  // after midnight of 2024-01-01
    const char* Text;
  };
  const int64_t Ten = int64_t{22} * 3600 * Sec;
  const std::vector<TCase> Cases{
      {Ten, "01-Jan-2024 22:00:00"},
      {Ten + 4 * Sec / 10, "01-Jan-2024 22:00:00.4"},
      {Ten + 6 * Sec / 10, "01-Jan-2024 22:00:00.6"},
      // Rounded to the nearest tenth, half up, on the picoseconds.
      {Ten + 3945312 * Sec / 10000000, "01-Jan-2024 22:00:00.4"},
      {Ten + Sec / 20, "01-Jan-2024 22:00:00.1"},
      {Ten + Sec / 20 - 1, "01-Jan-2024 22:00:00"},
      {Ten + 96 * Sec / 100, "01-Jan-2024 22:00:01"},
      {int64_t{86400} * Sec - Sec / 50, "02-Jan-2024 00:00:00"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(HPDateTimeToTenthsStrLCID("dd-mmm-yyyy hh:nn:ssss", At(EncodeDate(2024, 1, 1), C.Ps), EnglishLCID),
              C.Text);
  }
}
