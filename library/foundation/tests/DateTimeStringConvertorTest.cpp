// Tests of date-time texts: format tokens, rendering and parsing of plain and
// high-precision values, locale independence of English texts, carries when the
// seconds round up, duration texts and time ranges.
#include "foundation/DateTimeStringConvertor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace quorvel;

namespace {

// One second counted in picoseconds, 10^12 of them, so expected values can be written as exact
// integers: Sec / 4 is 0.25 s, and 43205 * Sec + Sec / 4 is 12:00:05.25.
constexpr int64_t Sec = PicosecondsPerSecond;

// Adds the whole day number and the fraction of the day. 5 March 2004 is day 38051, so 12:00 on
// that day is 38051.5.
TDateTime At(uint16_t Y, uint16_t Mo, uint16_t D, uint16_t H, uint16_t Mi, uint16_t S, uint16_t MS) {
  return EncodeDate(Y, Mo, D) + EncodeTime(H, Mi, S, MS);
}

// Builds a value from a day and the picoseconds since its midnight. The count must lie within the
// day, from 0 to PicosecondsPerDay - 1.
IHPDateTime HP(uint16_t Y, uint16_t Mo, uint16_t D, int64_t Ps) {
  auto V = THPDateTime::CreateDateSeconds(EncodeDate(Y, Mo, D), 0);
  // A day has 8.64e16 picoseconds, more than the 2^53 (about 9.0e15) a 53-bit double can count one
  // by one. The division therefore runs in long double, which has to be wider than double for
  // single picoseconds to survive.
  V->SetSecondsOfDay(static_cast<long double>(Ps) / 1e12L);
  return V;
}

// Settings unlike English in every respect the convertor reads.
TFormatSettings OddSettings() {
  TFormatSettings FS = DutchFormatSettings();
  FS.DateSeparator = '-';
  FS.TimeSeparator = '.';
  // With empty half-day strings an AM/PM token adds nothing to the text and has nothing to match
  // when a text is read.
  FS.TimeAMString = "";
  FS.TimePMString = "";
  return FS;
}

}  // namespace

// Checks how runs of letters become token kinds. Case does not matter, so dDdDdDd is one run of
// seven and gives kind 8. The run is taken whole: tTT is three letters long, has no kind and
// yields no token, rather than a tt followed by a t.
TEST(DateTimeFormatTokenizer, KindsOfLetterRunsAndLiterals) {
  struct Case {
    const char* Format;
    std::vector<uint8_t> Kinds;
    bool Complete;  // every character became a token
  };
  const std::vector<Case> Cases = {
      {"d dd ddd dddd", {2, 34, 3, 34, 4, 34, 5}, true},
      {"ddddd.DDDDDD.dDdDdDd", {6, 34, 7, 34, 8}, true},
      {"m.MM.mmm.MMMM", {9, 34, 10, 34, 11, 34, 12}, true},
      {"yy.YYYY.h.HH.n.NN", {13, 34, 14, 34, 15, 34, 16, 34, 17, 34, 18}, true},
      {"s.SS.sss.SSSS.sssss.Z.zzz", {19, 34, 20, 34, 21, 34, 22, 34, 23, 34, 24, 34, 25}, true},
      {"t.TT.cC", {26, 34, 27, 34, 1, 1}, true},
      {"tTT", {}, false},
      {"AM/PMa/pampmAx", {28, 29, 30}, false},
      {"/:?.'it''s'\"x", {31, 32, 33, 34, 34, 34, 34}, true},
      {"dd.yyy", {3, 34}, false},
      {"zz", {}, false},
      {"y", {}, false},
      {"ssssss", {}, false},
      {"dddddddd", {}, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Format);
    TDateTimeFormatTokenizer T;
    T.SetData(C.Format);
    std::vector<uint8_t> Kinds;
    // The walk ends both at the end of the format and at the first run it cannot classify, so the
    // kinds alone do not tell the two apart. Comparing Position with the length does: dd.yyy
    // yields 3 and 34, then stops short of its six characters.
    for (bool Ok = T.First(); Ok; Ok = T.Next()) Kinds.push_back(T.TokenKind());
    EXPECT_EQ(Kinds, C.Kinds);
    EXPECT_EQ(static_cast<size_t>(T.Position()) == std::string(C.Format).size(), C.Complete);
  }
  TDateTimeFormatTokenizer T;
  T.SetData("hh'at'nn");
  ASSERT_TRUE(T.First());
  ASSERT_TRUE(T.Next());
  EXPECT_EQ(T.TokenText(), "'at'");
  // Current reads the same token again without moving on. The token text keeps its quotes.
  EXPECT_TRUE(T.Current());
  EXPECT_EQ(T.TokenText(), "'at'");
}

// Renders one format at a time under English settings. The expected texts were chosen to pin down
// how a token's meaning depends on its neighbours.
TEST(DateTimeStringConvertor, RendersWithEnglishSettings) {
  const TDateTime V = At(2004, 3, 5, 14, 7, 9, 250);  // a Friday
  struct Case {
    const char* Format;
    TDateTime Value;
    const char* Text;
  };
  // An mm after hh and a colon means minutes (14:07), but after hh and a dot it means the month
  // (14.03). A half-day token later in the format switches the hour before it to the 12-hour
  // clock, so 14 becomes 02 or 2, while hour 0 stays 0. Single letters do not pad: z shows 7 where
  // zzz shows 007.
  const std::vector<Case> Cases = {
      {"dd-mmm-yyyy hh:nn:ss", V, "05-Mar-2004 14:07:09"},
      {"hh:nn AM/PM", V, "02:07 PM"},
      {"h:nn AM/PM", At(2004, 3, 5, 0, 30, 0, 0), "0:30 AM"},
      {"h:nn am/pm", At(2004, 3, 5, 12, 30, 0, 0), "12:30 pm"},
      {"h:nnA/P", V, "2:07P"},
      {"h AMPM", At(2004, 3, 5, 9, 0, 0, 0), "9 AM"},
      {"hh:mm", V, "14:07"},
      {"hh.mm", V, "14.03"},
      {"h:m:s.z", At(2004, 3, 5, 4, 5, 6, 7), "4:5:6.7"},
      {"nn:ss.zzz", At(2004, 3, 5, 4, 5, 6, 7), "05:06.007"},
      {"d/m/yy", V, "5/3/04"},
      {"ddd dddd mmmm", V, "Fri Friday March"},
      {"ddd", EncodeDate(2004, 3, 7), "Sun"},
      {"ddddd", V, "3/5/2004"},
      {"dddddd", V, "Friday, March 5, 2004"},
      {"c", V, "3/5/2004 2:07:09 PM"},
      {"t|tt", V, "2:07 PM|2:07:09 PM"},
      {"ddddddd", V, "38051"},
      {"yyyy'y at' \"mm\"?", V, "2004y at mm?"},
      // Milliseconds are rounded and carried into the next day.
      {"dd hh:nn:ss.zzz", EncodeDate(2004, 3, 5) + 0.99999999999, "06 00:00:00.000"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Format);
    EXPECT_EQ(DateTimeToStrFmt(C.Format, EnglishLCID, C.Value), C.Text);
  }
}

// Covers a convertor that has no value yet and formats the plain convertor refuses, then shows
// where the high-precision one differs.
TEST(DateTimeStringConvertor, UnsetValuesAndUnsupportedFormats) {
  TDateTimeStringConvertor C;
  C.SetLocale(EnglishLCID);
  C.SetFormat("dd.mm.yyyy");
  EXPECT_TRUE(C.Valid());
  // Each token renders as NAN while no date is set, separators included: dd, dot, mm, dot and yyyy
  // give it five times. Valid is still true because the format itself is supported.
  EXPECT_EQ(C.Text(), "NANNANNANNANNAN");
  C.SetDateTime(EncodeDate(2004, 3, 5));
  EXPECT_EQ(C.Text(), "05.03.2004");

  // One bad run disqualifies the whole format, as in dd.mm.yyy. The convertor still holds the date
  // set above, so the empty text comes from the format alone, and setting a well-formed date text
  // does not make it valid again.
  for (const char* Format : {"yyy", "dd.mm.yyy", "ssssss", "zz", "ssss"}) {
    SCOPED_TRACE(Format);
    C.SetFormat(Format);
    EXPECT_FALSE(C.IsFormatSupported());
    EXPECT_FALSE(C.Valid());
    EXPECT_EQ(C.Text(), "");
    C.SetText("05.03.2004");
    EXPECT_FALSE(C.Valid());
  }
  // The high-precision convertor knows the fraction-of-second tokens.
  THPDateTimeStringConvertor H;
  H.SetFormat("ssss");
  EXPECT_TRUE(H.IsFormatSupported());
  H.SetFormat("ssssss");
  EXPECT_FALSE(H.IsFormatSupported());
  H.SetText("05");
  EXPECT_FALSE(H.Valid());
}

// Runs each text through both the parsing and the checking function, which must agree on whether
// it is valid.
TEST(DateTimeStringConvertor, Parses) {
  struct Case {
    const char* Format;
    const char* Text;
    bool Valid;
    TDateTime Value;
  };
  const TDateTime Day = EncodeDate(2004, 3, 5);
  // Two-letter number tokens want exactly two digits, so 5.3.2004 fails dd.mm.yyyy but passes
  // d.m.yyyy. Text left over after the last token is ignored (12:30:00xyz), whereas a leading
  // blank or a missing field fails. The slash stands for the date separator of the settings and
  // the question mark for any one character. Names and quoted text match without regard to case.
  // An empty format reads the date and time in the form the settings give.
  const std::vector<Case> Cases = {
      {"hh:nn AM/PM", "12:30 AM", true, EncodeTime(12, 30, 0, 0)},
      {"hh:nn AM/PM", "01:30 PM", true, EncodeTime(13, 30, 0, 0)},
      {"hh:nn AM/PM", "01:30 pm", true, EncodeTime(13, 30, 0, 0)},
      {"hh:nn AM/PM", "01:30 XM", false, 0},
      {"h:nnA/P", "1:30p", true, EncodeTime(13, 30, 0, 0)},
      {"hh:nn:ss", "12:30:00xyz", true, EncodeTime(12, 30, 0, 0)},
      {"hh:nn:ss", " 12:30:00", false, 0},
      {"hh:nn:ss", "12:30", false, 0},
      {"hh:nn:ss", "12:60:00", false, 0},
      {"hh:nn:ss", "24:00:00", false, 0},
      {"h:n:s.z", "1:2:3.4", true, EncodeTime(1, 2, 3, 4)},
      {"hh:nn:ss.zzz", "01:02:03.04", false, 0},
      {"dd-mmm-yyyy", "05-mar-2004", true, Day},
      {"dd-mmmm-yyyy", "05-MARCH-2004", true, Day},
      {"dd-mmm-yyyy", "05-Mrz-2004", false, 0},
      {"dddd dd.mm.yyyy", "Friday 05.03.2004", true, Day},
      {"dd.mm.yyyy", "5.3.2004", false, 0},
      {"d.m.yyyy", "5.3.2004", true, Day},
      {"d.m.yyyy", "+5.3.2004", true, Day},
      {"dd.mm.yyyy", "32.01.2004", false, 0},
      {"dd.mm.yyyy", "29.02.2001", false, 0},
      {"dd.mm.yyyy", "05.03.04", false, 0},
      {"dd/mm/yyyy", "05/03/2004", true, Day},
      {"dd/mm/yyyy", "05.03.2004", false, 0},
      {"dd?mm?yyyy", "05x03y2004", true, Day},
      {"dd.mm.yyyy 'at' hh:nn", "05.03.2004 AT 14:07", true, Day + EncodeTime(14, 7, 0, 0)},
      {"ddddddd hh:nn", "38051 14:07", true, Day + EncodeTime(14, 7, 0, 0)},
      {"", "3/5/2004 2:07:09 PM", true, Day + EncodeTime(14, 7, 9, 0)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Format) + " <- " + C.Text);
    // Starts at a value that none of the cases produces, so a failed parse that wrote to its
    // output would be noticed.
    TDateTime V = -1;
    EXPECT_EQ(TryStrToDateTimeFmt(C.Text, C.Format, V, EnglishLCID), C.Valid);
    EXPECT_EQ(IsValidDateTimeStr(C.Text, C.Format, EnglishLCID), C.Valid);
    if (C.Valid) {
      // The tolerance of 1e-9 day is about 0.09 ms, which absorbs floating-point error yet still
      // tells neighbouring milliseconds apart.
      EXPECT_NEAR(V, C.Value, 1e-9);
    } else {
      EXPECT_EQ(V, -1);  // untouched
    }
  }
  // The throwing form accepts blanks around the text, although TryStrToDateTimeFmt refuses the
  // leading blank in the cases above.
  EXPECT_NEAR(StrToDateTimeFmt(" 12:30:00 ", "hh:nn:ss", EnglishLCID), EncodeTime(12, 30, 0, 0), 1e-12);
  try {
    StrToDateTimeFmt("12:3x", "hh:nn:ss", EnglishLCID);
    // FAIL returns from the test, so the handler below runs only for a real exception. The try
    // block is used because the message is checked as well as the type.
    FAIL() << "no exception";
  } catch (const EConvertError& E) {
    EXPECT_STREQ(E.what(), "Invalid date/time string format");
  }
}

TEST(DateTimeStringConvertor, TwoDigitYearsFollowTheCenturyWindow) {
  TDateTimeParts Today;
  ASSERT_TRUE(TryDecodeDateTime(Now(), Today));
  // The result for a two-digit year depends on the clock, so outside these years the test is
  // skipped instead of failing. Within them both 04 and 85 land in the 2000s, 85 giving 2085 and
  // not 1985.
  if (Today.Year < 2000 || Today.Year > 2049) GTEST_SKIP() << "the cases assume the years 2000-2049";
  TDateTime V = 0;
  ASSERT_TRUE(TryStrToDateTimeFmt("05.03.04", "dd.mm.yy", V, EnglishLCID));
  EXPECT_EQ(V, EncodeDate(2004, 3, 5));
  ASSERT_TRUE(TryStrToDateTimeFmt("05.03.85", "dd.mm.yy", V, EnglishLCID));
  EXPECT_EQ(V, EncodeDate(2085, 3, 5));
}

TEST(DateTimeStringConvertor, SeparatorsAndNamesComeFromTheConvertorsSettings) {
  // Whatever the user's locale, a convertor set to English writes and reads English.
  TScopedUserFormatSettings Odd(OddSettings());
  // Line by line the English texts below use slash, colon and PM, although the user's settings now
  // have a dash, a dot and empty half-day strings.
  const TDateTime V = At(2004, 3, 5, 14, 7, 9, 0);
  EXPECT_EQ(DateTimeToStrFmt("dd/mm/yyyy hh:nn:ss AMPM mmm", EnglishLCID, V), "05/03/2004 02:07:09 PM Mar");
  TDateTime Parsed = 0;
  ASSERT_TRUE(TryStrToDateTimeFmt("05/03/2004 02:07:09 PM", "dd/mm/yyyy hh:nn:ss AMPM", Parsed, EnglishLCID));
  EXPECT_NEAR(Parsed, V, 1e-9);
  ASSERT_TRUE(TryStrToDateTimeFmt("05/03/2004 02:07:09 AM", "dd/mm/yyyy hh:nn:ss AMPM", Parsed, EnglishLCID));
  // The same digits with AM instead of PM give a time twelve hours earlier, which is half a day.
  EXPECT_NEAR(Parsed, V - 0.5, 1e-9);

  // The user's own settings: their separators, and no half-day strings at all.
  TDateTimeStringConvertor C;
  // No locale is set here, so this convertor takes the user's settings installed above.
  C.SetFormat("dd/mm/yyyy hh:nn:ss AMPM");
  // Half a day earlier is 02:07:09, an hour that reads the same on a 12-hour and a 24-hour clock,
  // so the missing half-day string leaves no doubt when the text is read back.
  C.SetDateTime(V - 0.5);
  // The trailing blank is the literal before the AMPM token, which itself renders as nothing.
  EXPECT_EQ(C.Text(), "05-03-2004 02.07.09 ");
  C.SetText("05-03-2004 02.07.09 ");
  ASSERT_TRUE(C.Valid());
  EXPECT_NEAR(C.GetDateTime(), V - 0.5, 1e-9);
}

// Shows what the number of decimals does to the fraction tokens. With -1 or 0 only the digits
// needed appear (05.25), while a positive count fixes their number (05.250 for 3).
TEST(HPDateTimeText, RendersFractionsOfSeconds) {
  auto V = HP(2000, 1, 1, 43205 * Sec + Sec / 4);  // 12:00:05.25
  const char* F = "dd-mmm-yyyy hh:nn:ssss";
  EXPECT_EQ(HPDateTimeToStrLCID(F, V, EnglishLCID, -1), "01-Jan-2000 12:00:05.25");
  EXPECT_EQ(HPDateTimeToStrLCID(F, V, EnglishLCID, 3), "01-Jan-2000 12:00:05.250");
  EXPECT_EQ(HPDateTimeToStrLCID(F, V, EnglishLCID, 0), "01-Jan-2000 12:00:05.25");
  EXPECT_EQ(HPDateTimeToStrLCID("sss|sssss", V, EnglishLCID, -1), "5.25|43205.25");
  EXPECT_EQ(HPDateTimeToStrFS("ssss", V, DutchFormatSettings(), 3), "05,250");
  EXPECT_EQ(HPDateTimeToStrLCID("ssss", HP(2000, 1, 1, 5 * Sec), EnglishLCID, -1), "05");
  EXPECT_EQ(HPDateTimeToStrLCID("ssss", HP(2000, 1, 1, 5 * Sec + 1), EnglishLCID, 12), "05.000000000001");
  // A count above twelve pads with zeros, since the value itself has no digits finer than a
  // picosecond.
  EXPECT_EQ(HPDateTimeToStrLCID("ssss", HP(2000, 1, 1, 5 * Sec + 1), EnglishLCID, 14), "05.00000000000100");
  // A null value renders as day zero, 30.12.1899, with zero seconds.
  EXPECT_EQ(HPDateTimeToStrLCID("dd.mm.yyyy ssss", nullptr, EnglishLCID, -1), "30.12.1899 0");

  THPDateTimeStringConvertor C;
  C.SetFormatSettings(EnglishFormatSettings());
  C.SetFormat("hh:nn:ssss");
  C.SetHPDateTime(V);
  EXPECT_EQ(C.Text(), "12:00:05.25");
  C.SetDecimals(2);
  EXPECT_EQ(C.Text(), "12:00:05.25");
  C.SetDecimals(1);
  // At one decimal 5.25 lies exactly halfway and rounds up to 5.3.
  EXPECT_EQ(C.Text(), "12:00:05.3");
  C.SetDateTime(std::numeric_limits<double>::quiet_NaN());
  // Setting a NaN date empties the convertor: the high-precision value is null and the plain one
  // reads as 0.
  EXPECT_EQ(C.HPDateTime(), nullptr);
  EXPECT_EQ(C.GetDateTime(), 0);
}

// The seconds of a value are rounded to the digits shown; the minutes, hours and day
// must follow that rounding instead of a separately rounded value.
TEST(HPDateTimeText, RoundingCarriesIntoEveryField) {
  struct Case {
    const char* Name;
    int64_t Ps;
    int32_t Decimals;
    const char* Format;
    const char* Text;
  };
  const int64_t At123459 = (12 * 3600 + 34 * 60 + 59) * Sec;
  // The tokens and decimals pick the rounding step first, and the fields are then split from the
  // rounded value. 59.9996 s at 3 digits is 60.000, so 12:34 becomes 12:35:00.000; at 4 digits
  // nothing rounds, and zzz merely cuts to 999. With -1 the step is the ninth digit: 400 ps below
  // the minute is less than half of 1 ns and carries, while 12 digits keep it as 59.999999999600.
  // Just below midnight the carry reaches the day, month and year.
  const std::vector<Case> Cases = {
      {"0.9996 s, all digits", At123459 + 9996 * Sec / 10000, -1, "hh:nn:ssss", "12:34:59.9996"},
      {"0.9996 s, 3 digits", At123459 + 9996 * Sec / 10000, 3, "hh:nn:ssss", "12:35:00.000"},
      {"0.9996 s, without fraction tokens", At123459 + 9996 * Sec / 10000, -1, "hh:nn:ss", "12:35:00"},
      {"just below the next minute", At123459 + Sec - 400, -1, "hh:nn:ssss", "12:35:00"},
      {"just below the next minute, 12 digits", At123459 + Sec - 400, 12, "hh:nn:ssss", "12:34:59.999999999600"},
      {"seconds of the minute", At123459 + Sec - 400, -1, "sss", "0"},
      {"seconds of the day", At123459 + Sec - 400, -1, "sssss", "45300"},
      {"milliseconds and fraction", At123459 + 9996 * Sec / 10000, 4, "ss.zzz ssss", "59.999 59.9996"},
      {"just below midnight", PicosecondsPerDay - 400, -1, "dd-mmm-yyyy hh:nn:ssss", "01-Jan-2000 00:00:00"},
      {"just below midnight, 12 digits", PicosecondsPerDay - 400, 12, "dd.mm.yyyy hh:nn:ssss",
       "31.12.1999 23:59:59.999999999600"},
      {"date only, just below midnight", PicosecondsPerDay - 400, -1, "dd.mm.yyyy", "01.01.2000"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto V = HP(1999, 12, 31, C.Ps);
    const std::string Text = HPDateTimeToStrLCID(C.Format, V, EnglishLCID, C.Decimals);
    EXPECT_EQ(Text, C.Text);
    // A :60 would mean that the seconds were rounded without carrying into the minutes.
    EXPECT_EQ(Text.find(":60"), std::string::npos);
  }
}

TEST(HPDateTimeText, Parses) {
  IHPDateTime V;
  ASSERT_TRUE(TryStrToHPDateTimeLCID("01-Jan-2000 12:00:05.25", "dd-mmm-yyyy hh:nn:ssss", V, EnglishLCID));
  EXPECT_EQ(V->DatePart(), EncodeDate(2000, 1, 1));
  EXPECT_EQ(V->Picoseconds(), 43205 * Sec + Sec / 4);
  // 43205.25 has an exact binary form, so comparing for equality is sound here.
  EXPECT_EQ(V->SecondsOfDay(), 43205.25L);

  struct Case {
    const char* Format;
    const char* Text;
    bool Valid;
    int64_t Ps;
  };
  // The seconds token takes a free decimal number: one digit, a bare leading or trailing point and
  // an exponent all pass, but a sole point or an unfinished exponent does not. Digits past the
  // twelfth are rounded, with half a picosecond going up to 1. The range is checked on the number
  // as typed: 60 is refused, yet 59.9999999999999 is below 60, passes, and then rounds to 60 full
  // seconds.
  const std::vector<Case> Cases = {
      {"hh:nn:ssss", "23:59:59.999999999999", true, PicosecondsPerDay - 1},
      {"hh:nn:ssss", "00:00:00.0000000000004", true, 0},
      {"hh:nn:ssss", "00:00:00.0000000000005", true, 1},
      {"hh:nn:ssss", "00:00:5", true, 5 * Sec},
      {"hh:nn:ssss", "00:00:5.", true, 5 * Sec},
      {"hh:nn:ssss", "00:00:.5", true, Sec / 2},
      {"hh:nn:ssss", "00:00:5e-1", true, Sec / 2},
      {"hh:nn:ssss", "00:00:59.9999999999999", true, 60 * Sec},
      {"hh:nn:ssss", "00:00:60", false, 0},
      {"hh:nn:ssss", "00:00:-1", false, 0},
      {"hh:nn:ssss", "00:00:.", false, 0},
      {"hh:nn:ssss", "00:00:1e", false, 0},
      {"hh:nn:ssss", "00:00:", false, 0},
      {"hh:nn:ss.zzz", "01:02:03.004", true, 3723 * Sec + 4 * Sec / 1000},
      {"sssss", "86399.5", true, 86399 * Sec + Sec / 2},
      {"sssss", "86400", false, 0},
      {"dd.mm.yyyy sssss", "01.01.2000 3723.000000000001", true, 3723 * Sec + 1},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Format) + " <- " + C.Text);
    // Starts with a non-null value so that a failed parse can be seen to clear it. The plain
    // TryStrToDateTimeFmt, by contrast, leaves its output as it was.
    IHPDateTime P = HP(2000, 1, 1, 0);
    EXPECT_EQ(TryStrToHPDateTimeLCID(C.Text, C.Format, P, EnglishLCID), C.Valid);
    if (C.Valid) {
      ASSERT_NE(P, nullptr);
      EXPECT_EQ(P->Picoseconds(), C.Ps);
    } else {
      EXPECT_EQ(P, nullptr);  // emptied
    }
  }
  // A decimal comma under Dutch settings.
  auto D = StrToHPDateTimeFS("05-03-2004 14:07:09,5", "dd-mm-yyyy hh:nn:ssss", DutchFormatSettings());
  EXPECT_EQ(D->DatePart(), EncodeDate(2004, 3, 5));
  EXPECT_EQ(D->Picoseconds(), (14 * 3600 + 7 * 60 + 9) * Sec + Sec / 2);
  try {
    StrToHPDateTimeLCID("01-Foo-2000", "dd-mmm-yyyy", EnglishLCID);
    FAIL() << "no exception";
  } catch (const EConvertError& E) {
    // This error quotes the rejected text, unlike the fixed message of the plain convertor.
    EXPECT_STREQ(E.what(), "'01-Foo-2000' is not a valid date and time");
  }
  EXPECT_FALSE(IsValidHPDateTimeStrLCID("01-Jan-2000 12:00:60", "dd-mmm-yyyy hh:nn:ssss", EnglishLCID));
  EXPECT_TRUE(IsValidHPDateTimeStrFS("01-Jan-2000", "dd-mmm-yyyy", EnglishFormatSettings()));
}

TEST(HPDateTimeText, ToStringAndCheckTextUseTheUsersSettings) {
  TScopedUserFormatSettings English(EnglishFormatSettings());
  // ToString and CheckText take no settings, so the English ones installed above decide the month
  // name, the separators and the decimal point.
  auto V = HP(2000, 1, 1, 43205 * Sec + Sec / 4);
  EXPECT_EQ(V->ToString(), "01.Jan.2000 12:00:05.25");
  V->SetDisplayFormat("hh:nn");
  EXPECT_EQ(V->ToString(), "12:00");
  // CheckText judges the text by the display format just set. 13:45 fits hh:nn, while 13-45 lacks
  // the time separator.
  EXPECT_NO_THROW(V->CheckText("13:45"));
  try {
    V->CheckText("13-45");
    FAIL() << "no exception";
  } catch (const EConvertError& E) {
    EXPECT_STREQ(E.what(), "Invalid date/time string format");
  }
}

// Render, parse and render again random picosecond values: the second text equals the
// first, and values shown with all twelve digits come back exactly.
TEST(HPDateTimeText, RandomValuesRoundTrip) {
  struct Format {
    const char* Text;
    int32_t Decimals;
    const TFormatSettings* FS;
  };
  // The table keeps pointers to the settings, so the objects returned by reference must outlive
  // the loop. The formats mix the second-of-minute and second-of-day tokens, different precisions,
  // and both a decimal point and a comma.
  const std::vector<Format> Formats = {
      {"dd.mmm.yyyy hh:nn:ssss", -1, &EnglishFormatSettings()},
      {"dd-mmm-yyyy hh:nn:ssss", 12, &EnglishFormatSettings()},
      {"yyyy/mm/dd hh:nn:sss", 3, &EnglishFormatSettings()},
      {"dd.mm.yyyy sssss", 12, &EnglishFormatSettings()},
      {"dd mmmm yyyy hh:nn:ssss", 12, &DutchFormatSettings()},
      {"d/m/yyyy h:n:sss", 6, &DutchFormatSettings()},
  };
  // The fixed seed makes a failure repeatable with the same standard library.
  std::mt19937_64 Random(20240229);
  const int64_t FirstDay = static_cast<int64_t>(EncodeDate(1985, 1, 1));
  const int64_t LastDay = static_cast<int64_t>(EncodeDate(2084, 12, 31));
  std::uniform_int_distribution<int64_t> Days(FirstDay, LastDay);
  std::uniform_int_distribution<int64_t> Picoseconds(0, PicosecondsPerDay - 1);
  // Distances of 1 to 2000 ps lie on both sides of 500 ps, half a unit of the ninth digit, so some
  // values carry into the next minute and others do not.
  std::uniform_int_distribution<int64_t> NearEdge(1, 2000);
  for (int I = 0; I < 3000; ++I) {
    int64_t Ps = Picoseconds(Random);
    // Every third value lies a few hundred picoseconds below a minute or the midnight.
    if (I % 3 == 1) Ps = (Ps / (60 * Sec) + 1) * 60 * Sec - NearEdge(Random);
    // These values lie 2 to 2001 ps before midnight, still inside the day but close enough for
    // coarser formats to roll over to the next date.
    if (I % 3 == 2) Ps = PicosecondsPerDay - 1 - NearEdge(Random);
    const auto V = THPDateTime::CreateDateSeconds(static_cast<double>(Days(Random)), 0);
    V->SetSecondsOfDay(static_cast<long double>(Ps) / 1e12L);
    // Confirms that the conversion through long double lost no picosecond; otherwise the exact
    // comparisons below would blame the text functions.
    ASSERT_EQ(V->Picoseconds(), Ps);
    for (const auto& F : Formats) {
      const std::string Text = HPDateTimeToStrFS(F.Text, V, *F.FS, F.Decimals);
      SCOPED_TRACE(std::string(F.Text) + ": " + Text);
      ASSERT_EQ(Text.find(":60"), std::string::npos);
      IHPDateTime Back;
      ASSERT_TRUE(TryStrToHPDateTimeFS(Text, F.Text, Back, *F.FS));
      ASSERT_EQ(HPDateTimeToStrFS(F.Text, Back, *F.FS, F.Decimals), Text);
      // With -1 decimals at most nine digits are shown, so the error is measured against the
      // ninth.
      const int32_t Digits = F.Decimals > 0 ? F.Decimals : 9;
      // Measured as a span between the two values, because rounding may have moved the parsed one
      // to the next day, where comparing the times of day would show almost 24 hours.
      const long double Error = std::fabs(Back->SecondsSince(V));
      // Rounding may shift a value by at most half a unit of the last digit, 0.0005 s for 3
      // digits. The extra 1e-13 s allows for floating-point error and is well below one
      // picosecond.
      ASSERT_LE(Error, 0.5L * std::pow(10.0L, -Digits) + 1e-13L);
      if (Digits == 12) {
        ASSERT_EQ(Back->DatePart(), V->DatePart());
        ASSERT_EQ(Back->Picoseconds(), Ps);
      }
    }
  }
}

// Here the decimals are an upper limit and trailing zeros are dropped, so 3725.5 at 3 digits still
// ends in .5.
TEST(DurationText, RendersHoursMinutesAndSeconds) {
  struct Case {
    long double Seconds;
    int32_t Decimals;
    const char* Text;
  };
  // Rounding comes before the split into fields: 59.96 at one digit is 60.0 and shows as 00:01:00.
  // Negative and NaN input give zero. Hours are not folded into days and grow past two digits,
  // 360000 s being 100:00:00.
  const std::vector<Case> Cases = {
      {3725.5L, 1, "01:02:05.5"},
      {3725.5L, 3, "01:02:05.5"},
      {3725.0L, 2, "01:02:05"},
      {-1, 1, "00:00:00"},
      {360000, 0, "100:00:00"},
      {0, 0, "00:00:00"},
      {59.96L, 1, "00:01:00"},
      {3599.9999L, 3, "01:00:00"},
      {0.123456789012L, 12, "00:00:00.123456789012"},
      {std::numeric_limits<long double>::quiet_NaN(), 1, "00:00:00"},
      {300000000, 0, "83333:20:00"},  // beyond 65535 hours: not wrapped
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(SecondsToDurationStrFS(C.Seconds, C.Decimals, EnglishFormatSettings()), C.Text);
  }
  EXPECT_EQ(SecondsToDurationStrFS(3725.5L, 1, DutchFormatSettings()), "01:02:05,5");
  EXPECT_EQ(SecondsToDays(43200), 0.5);
}

// Both ends belong to a range. Ranges that share just one point therefore overlap, as 5..10 and
// 10..20 do at 10.
TEST(DateTimeRange, ContainsOverlapsAndList) {
  const TDateTimeRange R(10, 20);
  EXPECT_TRUE(R.Contains(10));
  EXPECT_TRUE(R.Contains(20));
  EXPECT_FALSE(R.Contains(20.0001));
  EXPECT_FALSE(R.Contains(9.9999));
  struct Case {
    TDateTime Start, Stop;
    bool Overlaps;
  };
  for (const Case& C : std::vector<Case>{
           {12, 15, true}, {5, 10, true}, {20, 25, true}, {5, 25, true}, {5, 9, false}, {21, 25, false}}) {
    SCOPED_TRACE(testing::Message() << C.Start << ".." << C.Stop);
    const TDateTimeRange O(C.Start, C.Stop);
    EXPECT_EQ(R.Overlaps(O), C.Overlaps);
    // Asked the other way round the answer must be the same, which also covers one range lying
    // wholly inside the other from both sides.
    EXPECT_EQ(O.Overlaps(R), C.Overlaps);
  }

  TDateTimeRangeList L;
  // Add takes the range over through a unique_ptr and returns its index, counting from 0.
  EXPECT_EQ(L.Add(std::make_unique<TDateTimeRange>(1, 2)), 0);
  EXPECT_EQ(L.Add(std::make_unique<TDateTimeRange>(3, 4)), 1);
  EXPECT_EQ(L.Count(), 2);
  EXPECT_EQ(L.Items(1).Start, 3);
  // With two items the valid indexes are 0 and 1. An index past the end, a negative one and a null
  // range each raise EProgram.
  EXPECT_THROW(L.Items(2), EProgram);
  EXPECT_THROW(L.Items(-1), EProgram);
  EXPECT_THROW(L.Add(nullptr), EProgram);
  L.Clear();
  EXPECT_EQ(L.Count(), 0);
}
