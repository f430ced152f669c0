// The checker's common steps on broken fixtures, one per message family with its golden
// list of (text, code): the raw header, the main and signal headers judged strictly, the
// status word, log-float prefilters, hypnogram signals, the range and clipping scans; the
// severity table; aborting; exceptions; and that a check never writes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CheckerTestSupport.h"
#include "recording/checker/EDFFileChecker.h"
#include "recording/checker/EDFplusFileChecker.h"
#include "recording/edf/BufferedEDFFile.h"

namespace quorvel {
namespace {

using namespace edftest;
using namespace checkertest;

// Writes the builder's file and checks it with a fresh checker of class TChecker.
template <typename TChecker = TEDFFileChecker>
std::vector<TMsg> Check(const tb::EdfBuilder& B, uint8_t Flags, const std::string& Name = "fixture.edf") {
  TTempFolder Dir;
  const std::string Path = Place(Dir, Name, B);
  TChecker Checker;
  // CheckFile closes its stream before it returns, so the file is no longer held open when the
  // messages are copied.
  const bool Result = CheckFile(Checker, Path, Flags);
  std::vector<TMsg> Found = Messages(Checker);
  // Each test that goes through this helper also checks the return value: Check gives true exactly
  // when the list is empty. A lone warning or a remark with code 0 is enough for false, so
  // severity plays no part in the result.
  EXPECT_EQ(Result, Found.empty());
  return Found;
}

// One signal "S", digital and physical -100..100, 50 samples per 1-s record, four records,
// with the given samples (repeated when shorter than the recording).
tb::EdfBuilder ScanFixture(std::vector<int16_t> Samples) {
  // Four records of 50 samples make 200, so one sample is 0.5% in the clipping messages. A list of
  // four values is repeated 50 times: {0, 101, -101, 0} gives 100 samples outside the range.
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::Edf)
      .Records(4)
      .AddSignal(tb::EdfSignal("S").Physical(-100, 100).Digital(-100, 100).SamplesPerRecord(50).DigitalValues(
          std::move(Samples)));
  return B;
}

// The parentheses matter: braces would select the initializer-list constructor of vector instead
// of making Count copies of Value.
std::vector<int16_t> Samples(size_t Count, int16_t Value) { return std::vector<int16_t>(Count, Value); }

// The tail of a list when the header is too broken for the scans but the check was not cut short.
// Both scans must have been asked for, as with AllChecks, and the range message comes first. A
// check with CheckHeaderFlag alone produces neither line.
const std::vector<TMsg> Unscanned = {{"Unable to check signal ranges (invalid file format).", 0},
                                     {"Unable to check for clipped signals (invalid file format).", 0}};

std::vector<TMsg> Join(std::vector<TMsg> A, const std::vector<TMsg>& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

// Codes from 11000 on belong to signals: 11000 + 500 x the zero-based index + an offset naming the
// finding. So 11504 is offset 4 of the second signal and has the severity of 11004.
TEST(EDFFileChecker, SeverityOfCodes) {
  struct TCase {
    int32_t Code, Severity;
  };
  // The cases sit on both sides of the borders between known and unknown codes: 11004 gives 1
  // while 11005 gives 0, and 1050 gives 3 while 1099 gives 0. A code the checker does not know
  // must yield 0, not the severity of its neighbour.
  const std::vector<TCase> Cases = {
      {0, 0},
      {999, 0},
      {1000, 2},
      {1002, 2},
      // A record beyond the recommended size is no fault of the format.
      {1004, 1},
      {1009, 2},
      {1010, 1},
      {1011, 2},
      {1012, 1},
      // A gap in an EDF+C file, a record without time-keeping, annotations left unchecked.
      {1013, 2},
      {1015, 2},
      {1016, 0},
      {1050, 3},
      {1099, 0},
      {1100, 2},
      {1106, 2},
      {1107, 0},
      {1110, 1},
      {1162, 2},
      {1265, 2},
      {1280, 2},
      {1290, 1},
      {11000, 0},
      {11001, 2},
      {11002, 1},
      {11003, 2},
      {11004, 1},
      {11005, 0},
      {11019, 0},
      {11020, 2},
      {11030, 1},
      {11031, 0},
      {11166, 2},
      {11200, 2},
      {11520, 2},
      {11504, 1},
      // Signals from index 131 on: 500 x i no longer fits 16 bits.
      {11000 + 500 * 131 + 166, 2},
      {11000 + 500 * 140 + 4, 1},
      {11000 + 500 * 200 + 30, 1},
      {11000 + 500 * 200 + 3, 2},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Code);
    EXPECT_EQ(TCustomEDFFileChecker::GetCodeSeverity(C.Code), C.Severity);
  }
  // The larger value stands second in one call and first in the other, so returning a fixed
  // argument would fail one of them.
  EXPECT_EQ(TCustomEDFFileChecker::MaxSeverity(1, 3), 3);
  EXPECT_EQ(TCustomEDFFileChecker::MaxSeverity(2, 0), 2);

  // A high-density recording: the scan findings of its 140th signal keep their severities.
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::Edf).Records(4);
  for (int I = 1; I <= 140; ++I) B.AddSignal(tb::EdfSignal("S" + std::to_string(I)).Digital(-10, 10).Physical(-1, 1));
  // Signal takes a zero-based index, whereas messages count from 1, hence "Signal 140". The four
  // values are the whole recording of this signal: 20 lies beyond the limit of 10, and the run of
  // 10s that returns to 0 counts as one clipped sample, 1 of 4 or 25%. The codes are 11000 + 500 x
  // 139 = 80500 plus 3 and 4.
  B.Signal(139).DigitalValues({20, 10, 10, 0});
  const std::vector<TMsg> Found = Check(B, CheckSignalRangesFlag | CheckClippingFlag);
  // ASSERT rather than EXPECT, because the lines below index Found[0] and Found[1], which must not
  // happen on a shorter list.
  ASSERT_EQ(Found, (std::vector<TMsg>{
                       {"Signal 140 (S140): 1 samples are not inside the specified digital min/max range.", 80503},
                       {"Signal 140 (S140): 1 samples (25%) seem to be clipped against the digital range", 80504}}));
  EXPECT_EQ(TCustomEDFFileChecker::GetCodeSeverity(Found[0].Code), SeverityError);
  EXPECT_EQ(TCustomEDFFileChecker::GetCodeSeverity(Found[1].Code), SeverityWarning);
}

// After a fatal finding the list ends with the code 1000 line. Unlike the cases that end in
// Unscanned, there is no word about the scans, although AllChecks asks for them.
TEST(EDFFileChecker, FatalRawHeaderStopsTheCheck) {
  const std::string Fatal = "Fatal error(s). Unable to check other header fields.";
  const std::string Control5(5, '\x81');
  struct TCase {
    const char* Name;
    tb::EdfBuilder B;
    std::vector<TMsg> Expected;
  };
  std::vector<TCase> Cases;
  // 200 bytes do not even hold the main header, which takes 256.
  Cases.push_back({"200 bytes",
                   SmallEdf().TruncateAt(200),
                   {{"File is too small to be a valid EDF/EDF+ file", 1002}, {Fatal, 1000}}});
  // The field is 8 bytes wide, and the expected text shows the five bytes after "0.1" as U+0081,
  // each written as the two UTF-8 bytes C2 81. In the 4-byte field of the next case "ab" leaves
  // two such characters.
  Cases.push_back({"version 0.1",
                   SmallEdf().RawField(tb::MainField::Version, "0.1"),
                   {{"Invalid field: Version (0.1\xC2\x81\xC2\x81\xC2\x81\xC2\x81\xC2\x81)", 1100}, {Fatal, 1000}}});
  Cases.push_back({"signals not a number",
                   SmallEdf().RawField(tb::MainField::NumberOfSignals, "ab"),
                   {{"Invalid field: Nr of Signals (ab\xC2\x81\xC2\x81)", 1280}, {Fatal, 1000}}});
  // A number that parses but is negative shares code 1280 with text that is no number; only the
  // message tells them apart.
  Cases.push_back({"negative signals",
                   SmallEdf().RawField(tb::MainField::NumberOfSignals, "-1"),
                   {{"Number of signals should be >= 0", 1280}, {Fatal, 1000}}});
  // 3 x 256 bytes are the main header and the headers of the two signals, with no data after them.
  // Complete headers alone are still too small a file.
  Cases.push_back({"headers only",
                   SmallEdf().TruncateAt(int64_t{3} * 256),
                   {{"File is too small to be a valid EDF/EDF+ file", 1002}, {Fatal, 1000}}});
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Check(C.B, AllChecks), C.Expected);
    // The EDF+ checker must give the same list for these plain EDF files: the check ends before
    // any EDF+ rule, such as the one on the reserved field, is applied.
    EXPECT_EQ(Check<TEDFplusFileChecker>(C.B, AllChecks), C.Expected);
  }
}

TEST(EDFFileChecker, MainHeaderFieldsAreJudgedStrictly) {
  // Plain EDF: the file object reads the header leniently, the checker judges it strictly.
  tb::EdfBuilder B = SmallEdf();
  // Each value breaks one rule: a byte above 127, a date without two-digit day and month, a number
  // after a leading blank, and text in place of a number. " 3" is faulted only for its position,
  // not as a number, while "abc" draws two messages, 1264 for the format and 1260 for the value.
  B.RawField(tb::MainField::Patient, "P\xE9")
      .RawField(tb::MainField::StartDate, "1.2.03")
      .RawField(tb::MainField::NumberOfRecords, " 3")
      .RawField(tb::MainField::RecordDuration, "abc");
  EXPECT_EQ(Check(B, AllChecks), Join({{"There are one or more FileInfo field errors:", 0},
                                       {"- Field Patient Information contains invalid ASCII character(s)", 1121},
                                       {"- Start date is not properly formatted (dd.mm.yy)", 1162},
                                       {"- Field Nr datarecords is not left justified", 1240},
                                       {"- Datarecord duration is not a valid floating point value", 1264},
                                       {"- Invalid Datarecord duration", 1260},
                                       {"", 0}},
                                      Unscanned));

  // EDF+: the reserved field.
  tb::EdfBuilder Plus = SmallEdfPlus();
  // The messages follow the order of the fields in the header, not the order of these calls, so
  // the header size comes before the reserved field. "12x" must be rejected as a whole rather than
  // read as 12. The reserved remark has code 0, so a test of codes alone would miss it.
  Plus.RawField(tb::MainField::Reserved, "EDF+Q").RawField(tb::MainField::HeaderBytes, "12x");
  EXPECT_EQ(Check<TEDFplusFileChecker>(Plus, AllChecks), Join({{"There are one or more FileInfo field errors:", 0},
                                                               {"- Header size is not a valid integer value", 1203},
                                                               {"- Reserved should be \"EDF+D\" or \"EDF+C\"", 0},
                                                               {"", 0},
                                                               {"The annotations are not checked: the main header "
                                                                "does not follow the EDF+ rules",
                                                                1015}},
                                                              Unscanned));
}

// These findings differ in what they block. A wrong file size or a missing annotation signal keeps
// the scans from running, so those lists end in Unscanned; after an unknown record count, a large
// or short record or a late first onset the scans still run.
TEST(EDFFileChecker, StatusWordMessages) {
  struct TCase {
    const char* Name;
    // Chooses the checker class for the case: TEDFplusFileChecker when true, TEDFFileChecker
    // otherwise.
    bool Plus;
    tb::EdfBuilder B;
    std::vector<TMsg> Expected;
  };
  const std::string Heading = "Extended file header errors and warnings:";
  std::vector<TCase> Cases;
  // The records of a file that does not state their number are still scanned.
  Cases.push_back({"unknown number of records",
                   false,
                   ScanFixture({0, 101, -101, 0}).RawField(tb::MainField::NumberOfRecords, "-1"),
                   {{Heading, 0},
                    {"- The number of datarecords should be specified (<> -1)", 1003},
                    {"", 0},
                    {"Signal 1 (S): 100 samples are not inside the specified digital min/max range.", 11003}}});
  // 30721 samples of 2 bytes are 61442 bytes, one sample above the limit of 61440. In the EDF+
  // case that follows, only "late" is reported: its onset of 2.5 belongs to record 2 but it is
  // stored in record 0, while the annotation at 0.5 is in place.
  Cases.push_back(
      {"large records",
       false,
       tb::EdfBuilder().Format(tb::EdfFormat::Edf).AddSignal(tb::EdfSignal("S").SamplesPerRecord(30721)),
       {{Heading, 0}, {"- The datarecord size is larger than the recommended maximum size (61440)", 1004}, {"", 0}}});
  // An EDF+ file of large records is read, and its annotations checked, as any other.
  Cases.push_back({"large records, EDF+",
                   true,
                   tb::EdfBuilder()
                       .Format(tb::EdfFormat::EdfPlusC)
                       .Records(3)
                       .AddSignal(tb::EdfSignal("S").SamplesPerRecord(30721))
                       .AddAnnotationSignal(30)
                       .Annotate(0.5, "in place")
                       .AnnotateInRecord(0, 2.5, "late", 1.0),
                   {{Heading, 0},
                    {"- The datarecord size is larger than the recommended maximum size (61440)", 1004},
                    {"", 0},
                    {"Wrong datarecord (0 should be 2): Onset 2.5 Annotation \"late\"", 1012}}});
  Cases.push_back({"short records",
                   false,
                   tb::EdfBuilder()
                       .Format(tb::EdfFormat::Edf)
                       .RecordDuration(0.5)
                       .Records(2)
                       .AddSignal(tb::EdfSignal("S").SamplesPerRecord(10)),
                   {{Heading, 0}, {"- The datarecord duration is invalid", 1005}, {"", 0}}});
  // Two extra bytes are enough to break the match between size and header. The annotation check is
  // refused with its own 1015 line, which comes before the two lines of the scans.
  Cases.push_back({"file size", true, SmallEdfPlus().AppendBytes("xx"),
                   Join({{Heading, 0},
                         {"- The filesize does not match the specified file and signal information", 1006},
                         {"", 0},
                         {"The annotations are not checked: the file size does not match the header", 1015}},
                        Unscanned)});
  Cases.push_back({"no annotation signal", true,
                   tb::EdfBuilder().Format(tb::EdfFormat::EdfPlusC).AddSignal(tb::EdfSignal("S")),
                   Join({{Heading, 0}, {"- The annotation signal is missing", 1008}, {"", 0}}, Unscanned)});
  // The onsets stay one second apart, so the start at 1.5, outside the range from 0 up to but not
  // including 1, is the only fault.
  Cases.push_back(
      {"first onset",
       true,
       SmallEdfPlus().RecordOnsets({1.5, 2.5, 3.5}),
       {{Heading, 0}, {"- The onset of the first time stamp annotation should be >= 0s and < 1s", 1010}, {"", 0}}});
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(C.Plus ? Check<TEDFplusFileChecker>(C.B, AllChecks) : Check(C.B, AllChecks), C.Expected);
  }
}

// Each faulty signal gets its own block, a heading with code 0, its findings and an empty line.
// The codes of the second signal are 500 higher: 11520 is offset 20 and 11645 is offset 145.
TEST(EDFFileChecker, SignalHeaderFields) {
  tb::EdfBuilder B = SmallEdf();
  // The minimum and maximum are valid numbers on their own and wrong only as a pair, which is
  // reported after the single fields. 40000 on the second signal is a valid number too, but beyond
  // the 16-bit maximum of 32767.
  B.Signal(0)
      .RawField(tb::SignalField::PhysicalMinimum, "abc")
      .RawField(tb::SignalField::DigitalMinimum, "100")
      .RawField(tb::SignalField::DigitalMaximum, "-100");
  B.Signal(1).RawField(tb::SignalField::Label, " SpO2").RawField(tb::SignalField::DigitalMaximum, "40000");
  EXPECT_EQ(Check(B, CheckHeaderFlag),
            (std::vector<TMsg>{{"Signal 1 info has one or more field errors:", 0},
                               {"- Physical minimum is not a valid floating point value", 11084},
                               {"- Digital minumum value > Digital maximum value", 11001},
                               {"", 0},
                               {"Signal 2 info has one or more field errors:", 0},
                               {"- Field Label is not left justified", 11520},
                               {"- Digital maximum value is out of range", 11645},
                               {"", 0}}));
}

TEST(EDFFileChecker, LogFloatPrefilters) {
  // The three bracketed fields, dimension, Ymin and a, are 8 characters wide each and padded with
  // blanks. The blanks are part of the rule: "(uV)" without them is a finding, so they must
  // survive any edit of these strings.
  const std::string Good = "sign*LN[sign*(uV      )/(0.001   )]/(10      )";
  struct TCase {
    std::string Prefilter;
    std::string Dimension;
    int DigitalMinimum;
    std::vector<std::string> Remarks;
  };
  // An empty Remarks list means that the checker stays silent, either because the coding is right
  // or because the prefilter holds no log coding at all.
  const std::vector<TCase> Cases = {
      {Good, "Filtered", -32767, {}},
      {"no log coding", "Filtered", -32767, {}},
      {"SIGN*LN[SIGN*(uV      )/(0.001   )]/(10      )",
       "Filtered",
       -32767,
       {"Character case is not ok. String should start with 'sign*LN[sign*'"}},
      {"sign*LN[sign*(uV)/(0.001   )]/(10      )", "Filtered", -32767, {"Dimension field is not 8 characters long"}},
      {"sign*LN[sign*( uV     )/(0.001   )]/(10      )", "Filtered", -32767, {"Dimension field is not left justified"}},
      {"sign*LN[sign*(uV      )/(-1      )]/(abc     )",
       "Filtered",
       -32767,
       {"Ymin field is out of range (<= 0)", "'a' field is not a valid float value"}},
      {Good, "uV", -32767, {"Physical dimension: value should be 'Filtered'"}},
      // A prefilter that names the dimension after the coding is taken as it stands.
      {Good + "=uV", "uV", -32767, {}},
      {Good, "Filtered", -32768, {"Digital minimum: value should be -32767"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Prefilter + " / " + C.Dimension);
    tb::EdfBuilder B;
    B.Format(tb::EdfFormat::Edf)
        .AddSignal(tb::EdfSignal("Log")
                       .Dimension(C.Dimension)
                       .Prefiltering(C.Prefilter)
                       .Physical(-32767, 32767)
                       .Digital(C.DigitalMinimum, 32767));
    std::vector<TMsg> Expected;
    // The heading is expected only together with remarks. It carries the code, 11166, while the
    // remarks below it have code 0.
    if (!C.Remarks.empty()) {
      Expected.push_back(
          {"Signal 1 (Log): prefilter indicates that the signal is log converted. However the "
           "following errors where found:",
           11166});
      for (const std::string& R : C.Remarks) Expected.push_back({"- " + R, 0});
    }
    EXPECT_EQ(Check(B, CheckHeaderFlag), Expected);
  }
}

TEST(EDFFileChecker, HypnogramRecommendations) {
  // Only the first of the three signals is reported. The second already has the range 0 to 9 in
  // both units, and the third has the word inside its label rather than at the start, so its range
  // of -1 to 1 draws no remark. The text is compared character by character, spelling included.
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::Edf)
      .AddSignal(tb::EdfSignal("Hypnogram").Physical(-1, 1))
      .AddSignal(tb::EdfSignal("hypnogram R&K").Physical(0, 9).Digital(0, 9))
      .AddSignal(tb::EdfSignal("My hypnogram").Physical(-1, 1));
  EXPECT_EQ(Check(B, CheckHeaderFlag),
            (std::vector<TMsg>{{"Signal 1 (Hypnogram): signallabel indicates that the signal is a marvek type "
                                "hypnogram. Please review the following recommendations:",
                                11002},
                               {"- RECOMMENDED: Digital Minimum = 0", 0},
                               {"- RECOMMENDED: Digital Maximum = 9", 0},
                               {"- RECOMMENDED: Physical Minimum = 0", 0},
                               {"- RECOMMENDED: Physical Maximum = 9", 0}}));
}

TEST(EDFFileChecker, RangeAndClippingScans) {
  // Gives 200 samples of 0 with Count samples of Value from index From on. From + Count must not
  // exceed 200, since the loop writes without a bounds check.
  auto WithRun = [](size_t From, size_t Count, int16_t Value) {
    std::vector<int16_t> S = Samples(200, 0);
    for (size_t I = From; I < From + Count; ++I) S[I] = Value;
    return S;
  };
  std::vector<int16_t> Alternating = Samples(200, 0);
  // Each jump to the opposite limit ends one run and starts another, so four single samples count
  // as four, 4 of 200 or 2%.
  Alternating[0] = -100, Alternating[1] = 100, Alternating[2] = -100, Alternating[3] = 100;
  std::vector<int16_t> Outside = Samples(200, 0);
  // Five samples over three records, above and below the range. None equals a limit, so the
  // clipping scan stays silent: it counts samples at the limits, not those beyond them.
  Outside[5] = 101, Outside[60] = 101, Outside[199] = 101, Outside[70] = -101, Outside[71] = -32768;
  struct TCase {
    const char* Name;
    std::vector<int16_t> Samples;
    std::vector<TMsg> Expected;
  };
  // Runs are followed across record borders: the one from index 10 to 109 touches three records
  // and still counts once, 0.5%. The one from 100 to 199 never returns into the range, so its 100
  // samples count, 50%.
  const std::vector<TCase> Cases = {
      {"inside", Samples(200, 7), {}},
      // A run that ends inside the range counts as one sample; at the end it counts whole.
      {"stuck, then back",
       WithRun(10, 100, 100),
       {{"Signal 1 (S): 1 samples (0.5%) seem to be clipped against the digital range", 11004}}},
      {"stuck to the end",
       WithRun(100, 100, 100),
       {{"Signal 1 (S): 100 samples (50%) seem to be clipped against the digital range", 11004}}},
      {"turning between the limits",
       Alternating,
       {{"Signal 1 (S): 4 samples (2%) seem to be clipped against the digital range", 11004}}},
      {"one sample in three records",
       WithRun(199, 1, -100),
       {{"Signal 1 (S): 1 samples (0.5%) seem to be clipped against the digital range", 11004}}},
      {"outside the range",
       Outside,
       {{"Signal 1 (S): 5 samples are not inside the specified digital min/max range.", 11003}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Check(ScanFixture(C.Samples), CheckSignalRangesFlag | CheckClippingFlag), C.Expected);
  }
  // A percentage with decimals rounds to two of them.
  tb::EdfBuilder B;
  // The run of two 5s returns to 0 and counts as one of three samples: 33.33%.
  B.Format(tb::EdfFormat::Edf)
      .Records(1)
      .AddSignal(tb::EdfSignal("T").Digital(-5, 5).Physical(-5, 5).SamplesPerRecord(3).DigitalValues({5, 5, 0}));
  EXPECT_EQ(
      Check(B, CheckClippingFlag),
      (std::vector<TMsg>{{"Signal 1 (T): 1 samples (33.33%) seem to be clipped against the digital range", 11004}}));
}

TEST(EDFFileChecker, AbortStopsTheScansWithoutTheirReports) {
  TTempFolder Dir;
  // These samples hold findings for both scans, 101 outside the range and 100 at its limit. A list
  // with nothing but the abort line therefore shows that a stopped scan drops what it has found so
  // far.
  const std::string Path = Place(Dir, "abort.edf", ScanFixture({101, 100, 100}));
  // One flag at a time, so that each scan is itself the stage that gets aborted; with both flags
  // the abort would always fall into the first.
  for (const uint8_t Flags : {CheckSignalRangesFlag, CheckClippingFlag}) {
    TEDFFileChecker Checker;
    std::vector<double> Seen;
    Checker.OnProgress = [&](TCustomEDFFileChecker& Sender, const std::optional<std::string>&, double Percent) {
      Seen.push_back(Percent);
      if (Percent >= 50) Sender.Abort();
    };
    EXPECT_FALSE(CheckFile(Checker, Path, Flags));
    EXPECT_EQ(Messages(Checker), (std::vector<TMsg>{{"User abort !", 0}}));
    // With four records the reports are 0 at the start and then 25 per record. The abort at 50
    // takes effect before the third record is reported, so 75 never appears.
    EXPECT_EQ(Seen, (std::vector<double>{0, 25, 50}));
  }
}

TEST(EDFFileChecker, ProgressReportsEachStageAndRecord) {
  TTempFolder Dir;
  const std::string Path = Place(Dir, "progress.edf", SmallEdfPlus());
  TEDFplusFileChecker Checker;
  std::vector<std::string> Seen;
  Checker.OnProgress = [&](TCustomEDFFileChecker&, const std::optional<std::string>& Message, double Percent) {
    // The text is present only at the start of a stage and the record reports come without one,
    // which gives entries such as "@33". The cast cuts decimals off, so "@67" for two of three
    // records means that the checker hands over a percentage already rounded.
    Seen.push_back(Message.value_or("") + "@" + std::to_string(static_cast<int>(Percent)));
  };
  EXPECT_TRUE(CheckFile(Checker, Path, AllChecks));
  EXPECT_EQ(Seen,
            (std::vector<std::string>{"Checking annotations@0", "@33", "@67", "@100", "Checking signal ranges@0", "@33",
                                      "@67", "@100", "Checking for clipped signals@0", "@33", "@67", "@100"}));
}

// A stream over bytes in memory that fails every read from FailFrom on.
class TFailingStream : public TStream {
 public:
  TFailingStream(std::string Bytes, int64_t FailFrom) : FBytes(std::move(Bytes)), FFailFrom(FailFrom) {}
  int64_t Read(void* Buffer, int64_t Count) override {
    // A request that merely reaches past FFailFrom fails as a whole: nothing is copied and the
    // position stays where it was.
    if (FPosition + Count > FFailFrom) throw EReadError("the disk went away");
    // Near the end of the bytes the read is short, and at or past the end it returns 0, as Seek
    // accepts positions beyond the end.
    const int64_t N = std::max<int64_t>(0, std::min<int64_t>(Count, static_cast<int64_t>(FBytes.size()) - FPosition));
    std::memcpy(Buffer, FBytes.data() + FPosition, static_cast<size_t>(N));
    FPosition += N;
    return N;
  }
  // A write attempted during the check would throw and so spoil the expected result of the test.
  int64_t Write(const void*, int64_t) override { throw EWriteError("the checker must not write"); }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    FPosition = Origin == TSeekOrigin::soBeginning ? Offset
                : Origin == TSeekOrigin::soCurrent ? FPosition + Offset
                                                   : static_cast<int64_t>(FBytes.size()) + Offset;
    return FPosition;
  }

 private:
  std::string FBytes;
  int64_t FFailFrom;
  int64_t FPosition = 0;
};

TEST(EDFFileChecker, FailuresOfTheStreamAreReportedAndThePositionIsKept) {
  const std::string Bytes = SmallEdf().Bytes();
  struct TCase {
    const char* Name;
    int64_t FailFrom;
    std::vector<TMsg> Expected;
  };
  // Byte 300 lies within the first signal header, after the 256 bytes of the main header. That
  // failure ends the check with a single line of code 0. A failure in the last record is caught by
  // each scan for itself, so the clipping scan still runs after the range scan has failed and 1050
  // appears twice.
  const std::vector<TCase> Cases = {
      {"signal headers", 300, {{"EXCEPTION: the disk went away", 0}}},
      // Each scan stops at the record it cannot read.
      {"last record",
       static_cast<int64_t>(Bytes.size()) - 10,
       {{"Error reading signal data from the file.", 1050}, {"Error reading signal data from the file.", 1050}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFailingStream Stream(Bytes, C.FailFrom);
    // A position that is neither the start nor the end tells restoring it apart from rewinding the
    // stream. It must be put back even when the check ends in an exception.
    Stream.SetPosition(77);
    TEDFFileChecker Checker;
    EXPECT_FALSE(Checker.Check(&Stream, "x.edf", AllChecks));
    EXPECT_EQ(Messages(Checker), C.Expected);
    EXPECT_EQ(Stream.Position(), 77);
    EXPECT_EQ(Checker.FileUnderCheck(), nullptr);
  }
  TEDFFileChecker Checker;
  // A null stream is reported as a message like other failures; the exception does not reach the
  // caller.
  EXPECT_FALSE(Checker.Check(nullptr, "x.edf", AllChecks));
  EXPECT_EQ(Messages(Checker), (std::vector<TMsg>{{"EXCEPTION: No stream to check", 0}}));
}

TEST(EDFFileChecker, ACheckNeverWritesTheFile) {
  // An EDF+ file whose check reads every annotation again: a broken TAL and an annotation
  // in the wrong record.
  tb::EdfBuilder B = SmallEdfPlus();
  // The lengths of 5 are needed because each part ends in a zero byte, at which a plain string
  // literal would be cut. The first part is the time-keeping entry of record 1; the second is the
  // broken one, its onset "1" lacking the sign that EDF+ requires.
  B.AnnotateInRecord(0, 2.5, "late")
      .RawAnnotationBytes(1, 0, std::string("+1\x14\x14\0", 5) + std::string("1\x14x\x14\0", 5));
  TTempFolder Dir;
  const std::string Path = Place(Dir, "untouched.edf", B);
  const std::string Before = ReadWholeFile(Path);

  TEDFplusFileChecker Alone;
  EXPECT_FALSE(CheckFile(Alone, Path, AllChecks));
  EXPECT_EQ(ReadWholeFile(Path), Before);

  // Through the stream of a recording opened for writing, as the viewer holds it.
  TBufferedEDFplusFile Viewer;
  Viewer.SetFileName(Path);
  Viewer.Open();
  // The check moves the position of the stream it borrows, so the owner's position is noted here
  // and compared afterwards.
  const int64_t Position = Viewer.Stream()->Position();
  TEDFplusFileChecker Shared;
  EXPECT_FALSE(Shared.Check(Viewer.Stream(), Path, AllChecks));
  EXPECT_EQ(Messages(Shared), Messages(Alone));
  EXPECT_EQ(ReadWholeFile(Path), Before);
  EXPECT_EQ(Viewer.Stream()->Position(), Position);
  // Reading a record after the check shows that the recording still works on the shared stream,
  // not just that the file kept its bytes.
  Viewer.ReadDataRecord(2);
  EXPECT_EQ(Viewer.RecordBuffer()[0], B.DigitalSample(0, 2, 0));

  // A plain EDF file whose header does not state the number of records, on a stream
  // that can write: judging the header strictly reads it again, and the count found at
  // opening is put back without marking the header changed.
  const std::string Plain = Place(Dir, "unknown.edf", SmallEdf().RawField(tb::MainField::NumberOfRecords, "-1"));
  const std::string PlainBefore = ReadWholeFile(Plain);
  {
    // The inner block closes the stream before the file is read again, so the comparison sees
    // whatever closing it might have written.
    TFileStream Writable(Plain, fmOpenReadWrite);
    TEDFFileChecker PlainChecker;
    EXPECT_FALSE(PlainChecker.Check(&Writable, Plain, AllChecks));
  }
  EXPECT_EQ(ReadWholeFile(Plain), PlainBefore);
}

}  // namespace
}  // namespace quorvel
