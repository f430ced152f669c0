// TAL parsing and writing: byte-exact round trips, every error code from a small
// fixture, the number forms written, and refusal of what a TAL cannot hold.
#include "recording/annotations/EDFplusAnnotationList.h"
#include "recording/annotations/TALCodec.h"

#include "foundation/Locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

// TAL bytes from a text (which may contain \0, \x14, \x15), padded with zeros to Size.
std::vector<uint8_t> Bytes(const std::string& Text, size_t Size = 0) {
  std::vector<uint8_t> Result(Text.begin(), Text.end());
  if (Result.size() < Size) Result.resize(Size, 0);
  return Result;
}

// A text from a literal, embedded zero bytes included.
template <size_t N>
std::string S(const char (&Text)[N]) {
  return std::string(Text, N - 1);
}

struct TParsed {
  bool Ok;
  uint16_t Errors;
  long double RecordOnset;
};

TParsed Parse(TCustomEDFplusAnnotationList& List, const std::vector<uint8_t>& B, int32_t Signal = 0,
              int32_t Record = 0) {
  List.ParseBlockTALs(Record, B.data(), Signal, static_cast<int32_t>(B.size()));
  TEDFPlusAnnotationDataBlock* Block = List.GetBlock(Record);
  return {!Block->ParseFailed(), Block->TALErrors(), Block->RecordOnset()};
}

uint16_t Bit(int Code) { return static_cast<uint16_t>(1u << Code); }

}  // namespace

TEST(TALCodec, TimeKeepingOnlyAndOneAnnotationRoundTripByteExact) {
  struct TCase {
    const char* Name;
    std::string Text;
    size_t Annotations;
  };
  const std::vector<TCase> Cases = {
      {"time-keeping only", S("+0\x14\x14\0"), 0},
      {"one annotation", S("+0\x14\x14Recording starts\x14\0"), 1},
      {"sub-second onset", S("+0.5\x14\x14\0"), 0},
      {"separate TALs",
       S("+1234.25\x14\x14\0+1240\x15"
         "30\x14Sleep stage W\x14\0"),
       1},
      {"two texts share a TAL",
       S("+0\x14\x14\0+5\x15"
         "2.5\x14"
         "A\x14"
         "B\x14\0"),
       2},
      {"negative onset", S("+0\x14\x14\0-2.25\x14x\x14\0"), 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TCustomEDFplusAnnotationList List(30);
    std::vector<uint8_t> In = Bytes(C.Text, 64);
    TParsed P = Parse(List, In);
    EXPECT_TRUE(P.Ok);
    EXPECT_EQ(P.Errors, 0);
    EXPECT_EQ(static_cast<size_t>(List.Count()), C.Annotations);
    std::vector<uint8_t> Out(64, 0xAA);
    ASSERT_TRUE(List.WriteBlockTALs(0, Out.data(), 0, 64));
    EXPECT_EQ(Out, In);
  }
}

TEST(TALCodec, ParsingGivesOnsetsDurationsAndUTF8Texts) {
  TCustomEDFplusAnnotationList List(30);
  Parse(List, Bytes(S("+12.5\x14\x14Recording starts\x14\0+20\x15"
                      "3.25\x14"
                      "仰卧\x14\0")));
  ASSERT_EQ(List.Count(), 2);
  EXPECT_EQ(List.GetBlock(0)->RecordOnset(), 12.5L);
  const TEDFPlusAnnotation* A = List.Items(0);
  EXPECT_EQ(A->Text(), "Recording starts");
  EXPECT_EQ(A->Onset(), 12.5L);
  EXPECT_EQ(A->Duration(), 0);
  EXPECT_EQ(A->DataRecord(), 0);
  EXPECT_FALSE(A->Modified());
  const TEDFPlusAnnotation* B = List.Items(1);
  EXPECT_EQ(B->Text(), "仰卧");
  EXPECT_EQ(B->Onset(), 20);
  EXPECT_EQ(B->Duration(), 3.25L);
  EXPECT_GE(B->OrderKey(), 0);
  EXPECT_TRUE(List.GetBlock(0)->Loaded());
  EXPECT_FALSE(List.GetBlock(0)->IsModified());
}

// One fixture per TAL error code, with whether it ends parsing.
TEST(TALCodec, EachMalformedTALSetsItsErrorBit) {
  struct TCase {
    const char* Name;
    std::string Text;
    int32_t Signal;
    uint16_t Errors;
    bool Ok;
    size_t Annotations;
  };
  const std::vector<TCase> Cases = {
      {"0 unterminated text",
       S("+0\x14\x14\0+1\x14"
         "A\x14\0+2\x14"
         "B\x14"),
       0, Bit(0), false, 1},
      {"1 time-keeping TAL with text and duration",
       S("+30\x15"
         "30\x14Sleep stage W\x14\0"),
       0, Bit(1), false, 0},
      {"1 time-keeping TAL with text", S("+0\x14x\x14\0"), 0, Bit(1), false, 0},
      {"2 empty first text on signal 1", S("+3\x14\x14\0"), 1, Bit(2), true, 1},
      {"4 no separator", S("+0\x14\x14\0garbage\0"), 0, Bit(4), false, 0},
      {"4 not ending in byte 20",
       S("+0\x14\x14\0+1\x14"
         "A\0"),
       0, Bit(4), false, 0},
      {"5 onset without sign",
       S("+0\x14\x14\0"
         "30\x14"
         "A\x14\0"),
       0, Bit(5), false, 0},
      {"5 exponent is a warning",
       S("+0\x14\x14\0+3E1\x14"
         "A\x14\0"),
       0, Bit(5), true, 1},
      {"5 malformed onset",
       S("+0\x14\x14\0+1.2.3\x14"
         "A\x14\0"),
       0, Bit(5), false, 0},
      {"5 comma decimal",
       S("+0\x14\x14\0+1,5\x14"
         "A\x14\0"),
       0, Bit(5), false, 0},
      {"6 signed duration is a warning",
       S("+0\x14\x14\0+1\x15-5\x14"
         "A\x14\0"),
       0, Bit(6), true, 1},
      {"6 malformed duration",
       S("+0\x14\x14\0+1\x15x\x14"
         "A\x14\0"),
       0, Bit(6), false, 0},
      {"6 empty duration",
       S("+0\x14\x14\0+1\x15\x14"
         "A\x14\0"),
       0, Bit(6), false, 0},
      // Times that no date can hold; the largest one that can is kept.
      {"5 onset beyond any date",
       S("+0\x14\x14\0+1000000000000001\x14"
         "A\x14\0"),
       0, Bit(5), false, 0},
      {"5 largest onset",
       S("+0\x14\x14\0-1000000000000000\x14"
         "A\x14\0"),
       0, 0, true, 1},
      {"6 duration beyond any date",
       S("+0\x14\x14\0+1\x15"
         "1e19\x14"
         "A\x14\0"),
       0, Bit(6), false, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TCustomEDFplusAnnotationList List(1);
    std::vector<int32_t> Reported;
    List.OnTALError = [&](TEDFPlusAnnotationDataBlock*, int32_t Record, int32_t Code, std::string&, int32_t Signal) {
      EXPECT_EQ(Record, 0);
      EXPECT_EQ(Signal, C.Signal);
      Reported.push_back(Code);
    };
    std::vector<uint8_t> In = Bytes(C.Text);
    TParsed P = Parse(List, In, C.Signal);
    EXPECT_EQ(P.Ok, C.Ok);
    EXPECT_EQ(P.Errors, C.Errors);
    EXPECT_EQ(List.LastError(), C.Errors);
    EXPECT_EQ(static_cast<size_t>(List.Count()), C.Annotations);
    EXPECT_EQ(Reported.empty(), C.Errors == 0);
  }
}

// Malformed numbers that can still be read are warnings: the onset and a signed duration keep
// their values, except that a negative duration, which no TAL can hold, reads as none, so
// that the annotation shown is the one a save writes.
TEST(TALCodec, WarningsKeepTheirValues) {
  TCustomEDFplusAnnotationList List(1);
  Parse(List, Bytes(S("+0\x14\x14\0+3E1\x15-5\x14"
                      "A\x14\0+0.5\x15+2\x14"
                      "B\x14\0")));
  ASSERT_EQ(List.Count(), 2);
  EXPECT_EQ(List.Items(0)->Text(), "B");
  EXPECT_EQ(List.Items(0)->Duration(), 2);
  EXPECT_EQ(List.Items(1)->Onset(), 30);
  EXPECT_EQ(List.Items(1)->Duration(), 0);
  EXPECT_EQ(List.GetBlock(0)->TALErrors(), Bit(5) | Bit(6));
  // Written back, the annotation is what was shown.
  EXPECT_EQ(FormatTAL(List.Items(1)->Onset(), List.Items(1)->Duration(), "A"), S("+30\x14"
                                                                                 "A\x14"));
}

TEST(TALCodec, FailedTimeKeepingLeavesOnsetUnknownAndBlocksRewriting) {
  TCustomEDFplusAnnotationList List(1);
  TParsed P = Parse(List, Bytes(S("+30\x15"
                                  "30\x14Sleep stage W\x14\0")));
  EXPECT_TRUE(std::isnan(P.RecordOnset));
  std::vector<uint8_t> Out(32);
  EXPECT_FALSE(List.WriteBlockTALs(0, Out.data(), 0, 32));
  EXPECT_EQ(TALBytesNeeded(*List.GetBlock(0), 0), -1);
}

TEST(TALCodec, ErrorsOfARecordSurviveItsOtherSignals) {
  TCustomEDFplusAnnotationList List(1);
  std::vector<uint8_t> Signal0 =
      Bytes(S("+0\x14\x14\0+1\x14"
              "A\x14\0+2\x14"
              "B"));
  std::vector<uint8_t> Signal1 =
      Bytes(S("+0\x14"
              "C\x14\0"));
  Parse(List, Signal0, 0);
  TParsed P = Parse(List, Signal1, 1);
  EXPECT_EQ(P.Errors, Bit(0));
  EXPECT_FALSE(P.Ok);
  EXPECT_EQ(List.Count(), 2);
  // Parsing the record again starts with signal 0 and forgets the old errors.
  TCustomEDFplusAnnotationList Fresh(1);
  Parse(Fresh, Bytes(S("+0\x14\x14\0")), 0);
  EXPECT_EQ(Parse(Fresh, Signal1, 1).Errors, 0);
}

TEST(TALCodec, WritingIntoTooSmallABuffer) {
  TCustomEDFplusAnnotationList List(1);
  Parse(List, Bytes(S("+0\x14\x14\0")));
  ASSERT_GE(List.AddToBlock(0, "Sleep stage W", 0, 30, 0), 0);
  TEDFPlusAnnotationDataBlock& Block = *List.GetBlock(0);
  std::vector<uint8_t> Out(20, 0x55);
  EXPECT_GT(WriteTALBlock(Block, Out.data(), 20, 0), 20);
  EXPECT_TRUE(Block.TALErrors() & Bit(3));
  EXPECT_FALSE(List.WriteBlockTALs(0, Out.data(), 0, 20));
  EXPECT_EQ(List.LastError(), Bit(3));
  // Only whole TALs are copied: the time-keeping TAL, then the old bytes.
  EXPECT_EQ(std::string(Out.begin(), Out.begin() + 5), S("+0\x14\x14\0"));
  EXPECT_EQ(Out[5], 0x55);
  EXPECT_EQ(TALBytesNeeded(Block, 0), 5 + static_cast<int32_t>(FormatTAL(0, 30, "Sleep stage W").size()) + 1);
}

TEST(TALCodec, NumberForms) {
  struct TCase {
    long double Value;
    int Digits;
    const char* Text;
  };
  const std::vector<TCase> Cases = {
      {0.5L, 15, "+0.5"},
      {1234.25L, 15, "+1234.25"},
      {-0.0L, 18, "+0"},
      {0, 18, "+0"},
      {-2.25L, 18, "-2.25"},
      {1e-7L, 18, "+0.0000001"},
      {1e20L, 18, "+100000000000000000000"},
      {0.1L, 18, "+0.1"},
      {86399.999999999L, 15, "+86399.999999999"},
      {1.0L / 3.0L, 18, "+0.333333333333333333"},
      {123456789.125L, 5, "+123460000"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(FormatTALOnset(C.Value, C.Digits), C.Text);
  }
  EXPECT_EQ(FormatTAL(-0.0L, 1e-5L, "x"), S("+0\x15"
                                            "0.00001\x14x\x14"));
  // A positive duration only.
  EXPECT_EQ(FormatTAL(2, -5, "x"), S("+2\x14x\x14"));
}

// Onsets and durations are the correctly rounded values of their texts, whichever way
// the reader takes (plain decimals of up to 19 digits by integer arithmetic, the rest by
// the general conversion), compared with the C library's conversion.
TEST(TALCodec, NumbersReadAsTheirCorrectlyRoundedValue) {
  // Signs, fractions, long digit strings, 27 and 28 places (10^28 is no longer exact in
  // extended precision), exponents.
  std::vector<std::string> Valid;
  std::istringstream Texts(
      "0 -0 +0 7 +12 -12 0.1 -0.1 .5 5. +0.0000001 86399.999999999 3600.12345678901 0.333333333333333333 "
      "1234567890123456789 9999999999999999999 12345678901234567891 0.1234567890123456789 0.12345678901234567891 "
      "123456789.0000000001 1000000000000000000.5 1.000000000000000000000000000000001 "
      "000000000000000000000000000123.5 123.450000000000000000000000000000 100000000000000000000000000 "
      "1000000000000000000000000000 10000000000000000000000000000 0.000000000000000000000000001 "
      "0.0000000000000000000000000001 0.000000000351626568970043246 0.0000000003516265689700432462 "
      "0.0000000001387828560950575246 1387828560950575246000000000000000000000000000 "
      "13878285609505752460000000000000000000000000000 1e3 1E-2 -1.5e+2 2.5E10 4.9406564584124654e-324");
  for (std::string T; Texts >> T;) Valid.push_back(T);
  for (const std::string& Text : Valid) {
    SCOPED_TRACE(Text);
    long double Value = -1;
    ASSERT_TRUE(ParseTALNumber(Text, Value));
    char* End = nullptr;
    const long double Expected = std::strtold(Text.c_str(), &End);
    ASSERT_EQ(End, Text.c_str() + Text.size());
    EXPECT_EQ(Value, Expected);
    EXPECT_EQ(std::signbit(Value), Text[0] == '-');
  }
  const std::vector<std::string> Malformed = {"",      "+",   "-",   ".",    "+.",      "+-1", "--1",   "1..2",
                                              "1.2.3", "1a",  "abc", "1e",   "e5",      " 1",  "1 ",    "1,5",
                                              "1+2",   "inf", "nan", "0x10", "1e99999", "+e1", "1.5e+", "١"};
  for (const std::string& Text : Malformed) {
    SCOPED_TRACE(Text);
    long double Value = 42;
    EXPECT_FALSE(ParseTALNumber(Text, Value));
    EXPECT_EQ(Value, 42);
  }
}

TEST(TALCodec, NumbersIgnoreTheUserLocale) {
  TFormatSettings Comma = EnglishFormatSettings();
  Comma.DecimalSeparator = ',';
  Comma.ThousandSeparator = '.';
  TScopedUserFormatSettings Scope(Comma);
  TCustomEDFplusAnnotationList List(1);
  Parse(List, Bytes(S("+0.25\x14\x14\0+1.5\x15"
                      "0.75\x14"
                      "A\x14\0")));
  ASSERT_EQ(List.Count(), 1);
  EXPECT_EQ(List.Items(0)->Onset(), 1.5L);
  EXPECT_EQ(FormatTAL(1.5L, 0.75L, "A"), S("+1.5\x15"
                                           "0.75\x14"
                                           "A\x14"));
}

TEST(TALCodec, TextsATALCannotHoldAreRefused) {
  TCustomEDFplusAnnotationList List(1);
  Parse(List, Bytes(S("+0\x14\x14\0")));
  // Also at a text's end, where the reader would trim them: the text is refused, not trimmed into another.
  for (const std::string& Bad : {S("a\0b"),
                                 S("a\x14"
                                   "b"),
                                 S("a\x15"
                                   "b"),
                                 S("Apnea\x14"),
                                 S("\x15"
                                   "Apnea")}) {
    EXPECT_EQ(List.AddToBlock(0, Bad, 0, 0, 1), -1);
    EXPECT_EQ(List.LastError(), AnnListErrAddFailed);
  }
  ASSERT_GE(List.AddToBlock(0, "fine", 0, 0, 1), 0);
  TEDFPlusAnnotation* A = List.Items(0);
  EXPECT_THROW(A->SetText(S("x\x14y")), EEDFplusTAL);
  EXPECT_EQ(A->Text(), "fine");
}

// A text is held as the file will read it back, however it enters the list (added, changed, made for a search):
// blanks and control characters at its ends go, as the reader drops them; what lies inside (a blank before a tag, a
// tab), letter case and UTF-8 stay. Written and read again, every text is the one the list held.
TEST(TALCodec, TextsAreHeldAsTheFileReadsThemBack) {
  struct TCase {
    const char* Name;
    std::string Given;
    std::string Held;
  };
  const std::vector<TCase> Cases = {
      {"a leading blank", " Sleep stage 2", "Sleep stage 2"},
      {"blanks about a tagged text", "  Sleep stage 2@@Resp nasal flow ", "Sleep stage 2@@Resp nasal flow"},
      {"control characters at the ends", "\tApnea\r\n", "Apnea"},
      {"bytes 1 and 31",
       "\x01"
       "Arousal\x1f",
       "Arousal"},
      {"a blank before the tag and a tab inside", "Obstructive apnea \t@@EEG", "Obstructive apnea \t@@EEG"},
      {"letter case and UTF-8", "SLEEP STAGE W 仰卧", "SLEEP STAGE W 仰卧"},
      {"blanks only", "   ", ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(TEDFPlusAnnotation(nullptr, 0, C.Given, 0, 0, 0).Text(), C.Held);
    TCustomEDFplusAnnotationList List(1);
    Parse(List, Bytes(S("+0\x14\x14\0")));
    ASSERT_GE(List.Add(C.Given, 0, 30, 60), 0);
    ASSERT_GE(List.Add("Hypopnea", 0, 10.65L, 64.59L), 0);
    List.Items(1)->SetText(C.Given);
    ASSERT_EQ(List.Count(), 2);
    EXPECT_EQ(List.Items(0)->Text(), C.Held);
    EXPECT_EQ(List.Items(1)->Text(), C.Held);
    std::vector<uint8_t> Record(256);
    ASSERT_TRUE(List.WriteBlockTALs(0, Record.data(), 0, static_cast<int32_t>(Record.size())));
    TCustomEDFplusAnnotationList Read(1);
    EXPECT_TRUE(Parse(Read, Record).Ok);
    ASSERT_EQ(Read.Count(), 2);
    for (int32_t I = 0; I < 2; ++I) EXPECT_EQ(Read.Items(I)->Text(), List.Items(I)->Text()) << I;
  }
}
