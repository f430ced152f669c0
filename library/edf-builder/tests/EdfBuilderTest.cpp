// Tests of the test-side EDF builder: the byte layout of a tiny file computed by hand, number texts, the
// quantisation behind the expected-value queries, annotation placement and the ways of breaking a file.
#include "edf-builder/EdfBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "testkit/FileBytes.h"
#include "testkit/TempFolder.h"

using namespace quorvel::testsupport;

namespace {

// Resizing also cuts a text longer than Width, so the result has exactly Width characters either
// way.
std::string Pad(const std::string& Text, size_t Width) {
  std::string Result = Text;
  Result.resize(Width, ' ');
  return Result;
}

std::string Blanks(size_t Width) { return std::string(Width, ' '); }

// Reads one main-header field out of the written bytes, blanks included, so the comparisons below
// also check the padding.
std::string Field(const std::string& File, MainField F) {
  return File.substr(static_cast<size_t>(MainFieldOffset(F)), static_cast<size_t>(MainFieldWidth(F)));
}

}  // namespace

TEST(EdfBuilder, TinyFileMatchesHandComputedBytes) {
  EdfBuilder B;
  // The four digital values run on across both records, two in each. The annotation at 0.75 falls
  // into record 1, which covers 0.5 to 1.0 s.
  B.Format(EdfFormat::EdfPlusC)
      .Start(2024, 3, 2, 4, 5, 6)
      .RecordDuration(0.5)
      .Records(2)
      .AddSignal(EdfSignal("S").Dimension("uV").Physical(-10, 10).Digital(-100, 100).SamplesPerRecord(2).DigitalValues(
          {1, -2, 300, 0x1234}))
      .AddAnnotationSignal(10)
      .Annotate(0.75, "Hi");

  // The main-header widths add up to 256 bytes. The header size text is 768 because each of the
  // two signals adds another 256.
  std::string Expected = "0       " + Pad("X X X X", 80) + Pad("Startdate 02-MAR-2024 X X X", 80) + "02.03.24" +
                         "04.05.06" + "768     " + Pad("EDF+C", 44) + "2       " + "0.5     " + "2   ";
  // From here on each field is written for both signals before the next field starts: two labels
  // of 16 bytes, then two transducers of 80, and so on.
  Expected += "S               EDF Annotations ";
  Expected += Blanks(160);             // transducers
  Expected += "uV      " + Blanks(8);  // dimensions
  Expected += "-10     -1      ";      // physical minima
  Expected += "10      1       ";      // physical maxima
  Expected += "-100    -32768  ";      // digital minima
  Expected += "100     32767   ";      // digital maxima
  Expected += Blanks(160);             // prefiltering
  // Ten samples of two bytes give the annotation signal 20 bytes in each record, the size both
  // record texts below are filled up to.
  Expected += "2       10      ";      // samples per record
  Expected += Blanks(64);              // reserved
  ASSERT_EQ(Expected.size(), 768u);
  // Record 0: samples 1 and -2, then the time-keeping TAL padded to 20 bytes.
  Expected += std::string("\x01\x00\xFE\xFF", 4) + std::string("+0\x14\x14\0", 5) + std::string(15, '\0');
  // Record 1: 300 and 0x1234 little-endian, then the time-keeping TAL and the annotation.
  Expected += std::string("\x2C\x01\x34\x12", 4) + std::string("+0.5\x14\x14\0", 7) +
              std::string("+0.75\x14Hi\x14\0", 10) + std::string(3, '\0');

  std::string File = B.Bytes();
  EXPECT_EQ(File, Expected);
  EXPECT_EQ(B.FileSize(), static_cast<int64_t>(Expected.size()));
  EXPECT_EQ(B.HeaderSize(), 768);
  // 2 samples and 10 samples of two bytes each: 4 + 20.
  EXPECT_EQ(B.RecordSize(), 24);
  EXPECT_EQ(B.DigitalSample(0, 1, 1), 0x1234);
  // The gain is 20 / 200 = 0.1, so digital 1 becomes -10 + (1 + 100) * 0.1 = 0.1. The tolerance
  // absorbs the binary rounding of that sum.
  EXPECT_NEAR(B.PhysicalSample(0, 0, 0), 0.1, 1e-12);
  // An annotation signal can be queried like any other: its first sample is the first two TAL
  // bytes, the sign in the low byte and the digit in the high one.
  EXPECT_EQ(B.DigitalSample(1, 0, 0), static_cast<int16_t>('+' | ('0' << 8)));
}

TEST(EdfBuilder, NumberTextsAreShortDecimalAndFitTheirField) {
  struct Case {
    double Value;
    int MaxLength;
    const char* Text;
  };
  // A length of 0 means no limit. 0.000390625 needs 11 characters, so a limit of 8 leaves six
  // decimals and gives 0.000391, while 12345678.9 loses its whole fraction and rounds up. 3 * 0.1
  // is slightly more than 0.3 as a double, and the limit of 15 significant digits hides that.
  // Negative zero must lose its sign.
  const Case Cases[] = {
      {0.1, 8, "0.1"},
      {1, 8, "1"},
      {30, 0, "30"},
      {-32768, 8, "-32768"},
      {0.000390625, 8, "0.000391"},
      {0.000390625, 0, "0.000390625"},
      {3 * 0.1, 0, "0.3"},
      {-3276.75, 8, "-3276.75"},
      {-0.0, 8, "0"},
      {1e-20, 0, "0"},
      {12345678.9, 8, "12345679"},
      {86399.999999, 0, "86399.999999"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(EdfNumberText(C.Value, C.MaxLength), C.Text);
  }
  // The integer part with its sign already takes nine characters, so dropping the fraction cannot
  // make it fit.
  EXPECT_THROW(EdfNumberText(-12345678.9, 8), std::invalid_argument);
  EXPECT_THROW(EdfNumberText(std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
  // The literal is split after each control byte because a hex escape takes in every hex digit
  // that follows, so "\x14a" would be read as one escape. The 15 counts the closing zero byte.
  EXPECT_EQ(EdfTal(-2.5, 0.25, {"a", "b"}), std::string("-2.5\x15"
                                                        "0.25\x14"
                                                        "a\x14"
                                                        "b\x14\0",
                                                        15));
}

TEST(EdfBuilder, QuantisationRoundsHalfAwayFromZeroAndClamps) {
  EdfSignal S = EdfSignal("X").Physical(-100, 100).Digital(-200, 200);  // gain 0.5
  struct Case {
    double Physical;
    int Digital;
  };
  // With gain 0.5, a physical 0.25 is half a digital step and goes to 1, and -0.25 goes to -1,
  // away from zero. 0.24 is 0.48 steps and falls to 0; -0.74 is -1.48 steps and gives -1.
  const Case Cases[] = {{0, 0},     {0.25, 1},    {-0.25, -1},  {0.24, 0},   {100, 200},
                        {1e9, 200}, {-1e9, -200}, {-100, -200}, {-0.74, -1}, {std::nan(""), -200}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Physical);
    EXPECT_EQ(S.ToDigital(C.Physical), C.Digital);
  }
  EXPECT_DOUBLE_EQ(S.ToPhysical(3), 1.5);
  // A signal without a usable gain stores the digital minimum.
  EXPECT_EQ(EdfSignal("Y").Physical(1, 1).Digital(-5, 5).ToDigital(3), -5);
}

TEST(EdfBuilder, GeneratorsSeeAbsoluteSampleTimesAcrossGaps) {
  EdfBuilder B;
  // The two onsets also set the record count to 2. Record 0 ends at 1 s and record 1 starts at 5.5
  // s, so a generator fed with record number times duration would give different values.
  B.Format(EdfFormat::EdfPlusD)
      .RecordOnsets({0, 5.5})
      .AddSignal(EdfSignal("T").Physical(0, 100).Digital(0, 10000).SamplesPerRecord(4).Values(
          [](double Seconds) { return Seconds; }))
      .AddSignal(EdfSignal("B").Physical(0, 100).Digital(0, 10000).SamplesPerRecord(2).Blocks(
          [](int64_t Record, double Onset, double Interval, std::span<double> Values) {
            // Record number, onset and interval all enter the value, so a wrong argument shows up
            // in the stored sample.
            for (size_t K = 0; K < Values.size(); ++K) Values[K] = static_cast<double>(Record) * 10 + Onset + Interval;
          }))
      .AddAnnotationSignal();
  std::vector<int> Digits;
  for (int K = 0; K < 4; ++K) Digits.push_back(B.DigitalSample(0, 1, K));
  // Samples lie 0.25 s apart from 5.5 s on, and the gain of 0.01 turns 5.5 s into 550.
  EXPECT_EQ(Digits, (std::vector<int>{550, 575, 600, 625}));
  EXPECT_DOUBLE_EQ(B.SampleTime(0, 1, 3), 6.25);
  EXPECT_EQ(B.DigitalSample(1, 1, 1), 1600);  // 10 + 5.5 + 0.5
  EXPECT_EQ(B.AnnotationBytes(1, 0).substr(0, 7), std::string("+5.5\x14\x14\0", 7));

  // The written records hold the same samples as the queries.
  std::string File = B.Bytes();
  size_t Record1 = static_cast<size_t>(B.HeaderSize() + B.RecordSize());
  // The first signal opens the record, so bytes 2 and 3 are its sample 1, low byte first. The
  // casts to uint8_t stop a byte above 7F from being sign-extended before the two are combined.
  EXPECT_EQ(static_cast<uint8_t>(File[Record1 + 2]) | (static_cast<uint8_t>(File[Record1 + 3]) << 8), 575);
}

TEST(EdfBuilder, AnnotationsGoIntoTheRecordHoldingTheirOnset) {
  EdfBuilder B;
  B.RecordDuration(0.1).Records(5).AddAnnotationSignal().AddAnnotationSignal(12);
  B.Annotate(0.3, "third", 0.1)               // 3 * 0.1 is slightly above 0.3 and still belongs to record 3
      .Annotate(-1, "early")                  // before the first record
      .Annotate(99, "late")                   // after the last record
      .AnnotateInRecord(1, 0.45, "explicit")  // placed where the caller says
      .Annotate(0.15, "other signal", std::nullopt, 1);
  auto Tal = [](double Onset, std::optional<double> Duration, const char* Text) {
    return EdfTal(Onset, Duration, {Text});
  };
  // Compares only the start of the block, so an expected text may leave out the zero padding
  // behind it.
  auto Starts = [&](int64_t Record, int Signal, const std::string& Prefix) {
    SCOPED_TRACE(Record);
    EXPECT_EQ(B.AnnotationBytes(Record, Signal).substr(0, Prefix.size()), Prefix);
  };
  // The extra zero byte shows that nothing follows the early annotation.
  Starts(0, 0, EdfTimeKeepingTal(0) + Tal(-1, std::nullopt, "early") + std::string(1, '\0'));
  Starts(1, 0, EdfTimeKeepingTal(0.1) + Tal(0.45, std::nullopt, "explicit"));
  Starts(3, 0, EdfTimeKeepingTal(0.3) + Tal(0.3, 0.1, "third"));
  Starts(4, 0, EdfTimeKeepingTal(0.4) + Tal(99, std::nullopt, "late"));
  // Later annotation signals carry no time-keeping TAL.
  Starts(1, 1, Tal(0.15, std::nullopt, "other signal"));
  // Record 0 has no annotation in this signal, so its 12 samples are 24 zero bytes.
  Starts(0, 1, std::string(24, '\0'));
  // The first annotation signal was sized to its largest block, rounded up to whole samples.
  size_t Largest = (EdfTimeKeepingTal(0.1) + Tal(0.45, std::nullopt, "explicit")).size();
  // The largest block is 7 bytes of time-keeping TAL plus 16 of annotation; 23 bytes round up to
  // 12 samples.
  EXPECT_EQ(B.SamplesPerRecord(0), static_cast<int>((Largest + 1) / 2));
  EXPECT_EQ(B.SamplesPerRecord(1), 12);
}

TEST(EdfBuilder, RawFieldsPatchesAndTruncationBreakFilesByteExactly) {
  EdfBuilder B;
  // The single digital value is repeated, so all six samples of the three records are 7.
  B.Format(EdfFormat::Edf).Records(3).AddSignal(EdfSignal("A").SamplesPerRecord(2).DigitalValues({7}));
  B.RawField(MainField::HeaderBytes, "1024")
      .RawField(MainField::NumberOfRecords, "-1")
      .RawField(MainField::Patient,
                "M\xFC"
                "ller")
      .RawField(MainField::NumberOfSignals, "  1");
  B.Signal(0).RawField(SignalField::DigitalMinimum, "abc").RawField(SignalField::Label, std::string(20, 'L'));
  std::string File = B.Bytes();
  EXPECT_EQ(Field(File, MainField::HeaderBytes), "1024    ");
  EXPECT_EQ(Field(File, MainField::NumberOfRecords), "-1      ");
  EXPECT_EQ(Field(File, MainField::Patient), Pad("M\xFCller", 80));
  EXPECT_EQ(Field(File, MainField::NumberOfSignals), "  1 ");
  EXPECT_EQ(Field(File, MainField::Reserved), Blanks(44));
  EXPECT_EQ(File.substr(static_cast<size_t>(SignalFieldOffset(SignalField::DigitalMinimum, 1, 0)), 8), "abc     ");
  EXPECT_EQ(File.substr(256, 16), std::string(16, 'L'));  // cut to the field width
  EXPECT_EQ(File.size(), 256u + 256u + 3u * 4u);          // the records still follow the real layout
  EXPECT_EQ(File.substr(512, 4), std::string("\x07\0\x07\0", 4));

  // The patch spans the last two header bytes and the low byte of the first sample. The cut at 515
  // then drops the appended text, which starts at 512 + 3 * 4 = 524.
  B.PatchBytes(510, "XYZ").AppendBytes("tail").TruncateAt(515);
  File = B.Bytes();
  EXPECT_EQ(File.size(), 515u);
  EXPECT_EQ(B.FileSize(), 515);
  EXPECT_EQ(File.substr(510, 5), std::string("XYZ\0\x07", 5));
  // A later limit replaces the earlier one, and being beyond the end it cuts nothing, so the tail
  // is back.
  B.TruncateAt(10000);
  EXPECT_EQ(B.Bytes().substr(524), "tail");
}

TEST(EdfBuilder, SignalFieldOffsetsFollowTheFieldByFieldLayout) {
  struct Case {
    SignalField Field;
    int Signals, Index;
    int64_t Offset;
  };
  // 216 is the summed width of the eight fields before the samples per record (16 + 80 + 5 * 8 +
  // 80). Earlier fields count once per signal, the field itself once per preceding signal:
  // transducer 1 of 3 lies after 3 * 16 label bytes and one transducer of 80.
  const Case Cases[] = {{SignalField::Label, 3, 0, 256},
                        {SignalField::Label, 3, 2, 256 + 32},
                        {SignalField::Transducer, 3, 1, 256 + 48 + 80},
                        {SignalField::SamplesPerRecord, 2, 1, 256 + 2 * 216 + 8},
                        {SignalField::Reserved, 1, 0, 256 + 224}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(static_cast<int>(C.Field));
    EXPECT_EQ(SignalFieldOffset(C.Field, C.Signals, C.Index), C.Offset);
  }
}

TEST(EdfBuilder, WriteToStreamsTheSameBytes) {
  EdfBuilder B;
  B.RecordDuration(1).Records(50);
  B.AddSignal(EdfSignal("Sine").Physical(-1, 1).Digital(-2047, 2047).SamplesPerRecord(128).Values([](double T) {
    return std::sin(T * 10);
  }));
  // A duration of 0.0 is still a given duration, unlike std::nullopt, so it is written into the
  // TAL.
  B.AddAnnotationSignal().Annotate(12.5, "Lights off", 0.0).PatchBytes(0, "1");
  const TTempFolder Folder;
  B.WriteTo(Folder.File("day.edf"));
  EXPECT_EQ(ReadWholeFile(Folder.File("day.edf")), B.Bytes());
  EXPECT_THROW(B.WriteTo("/nonexistent-folder/x.edf"), std::runtime_error);
}

TEST(EdfBuilder, BuilderMistakesAreReported) {
  EdfBuilder NoSignal;
  NoSignal.Annotate(1, "x");
  // Annotate accepts the annotation without complaint; the mistake surfaces only when the bytes
  // are asked for, so signals may be added after their annotations.
  EXPECT_THROW(NoSignal.Bytes(), std::logic_error);

  EdfBuilder TooSmall;
  // Three samples are 6 bytes, of which the time-keeping TAL already takes 5.
  TooSmall.AddAnnotationSignal(3).Annotate(0, "a text that does not fit");
  EXPECT_THROW(TooSmall.Bytes(), std::logic_error);
  // Raw annotation bytes are written as given, cut to the signal's size.
  TooSmall.RawAnnotationBytes(0, 0, "+0\x14\x14xyzw");
  // The raw bytes replace the whole block, so the annotation that did not fit no longer raises an
  // error here; the eight given bytes are cut to six.
  EXPECT_EQ(TooSmall.AnnotationBytes(0, 0), "+0\x14\x14xy");

  EdfBuilder WrongSignal;
  WrongSignal.AddAnnotationSignal().Annotate(0, "x", std::nullopt, 1);
  EXPECT_THROW(WrongSignal.Bytes(), std::logic_error);
  EXPECT_THROW(WrongSignal.AnnotateInRecord(5, 0, "x").Bytes(), std::logic_error);
}
