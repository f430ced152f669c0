// The one conversion between recording times and EDF+ onsets: the base of a first sample at a
// fraction of a second, and a file made with it, as its bytes and the program's reader say.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/FileWriter.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/EDFplusTimeBase.h"
#include "testkit/TempFolder.h"

namespace quorvel {
namespace {

struct TStartCase {
  const char* Name;
  // Seconds past 22:00:00 at which the first sample lies; both tests add it to 22 * 3600.
  long double Fraction;
  const char* TimeKeeping;  // record 0's time-keeping as written
};

const std::vector<TStartCase>& StartCases() {
  static const std::vector<TStartCase> Cases = {
      {"whole second", 0.0L, "+0\x14\x14"},
      {"0.4 s", 0.4L, "+0.4\x14\x14"},
      {"0.6 s", 0.6L, "+0.6\x14\x14"},
      {"0.3945312 s", 0.3945312L, "+0.3945312\x14\x14"},
  };
  return Cases;
}

// Seconds count from midnight of the fixed day, so 22 * 3600 + 0.4 = 79200.4 means 22:00:00.4.
// They stay long double because a double near 79200 has steps of about 1.5e-11, too coarse for
// these comparisons.
IHPDateTime NightAt(long double Seconds) { return THPDateTime::CreateDateSeconds(EncodeDate(2024, 1, 1), Seconds); }

TEST(EDFplusTimeBase, OnsetsCountFromTheStartsWholeSecond) {
  for (const TStartCase& C : StartCases()) {
    SCOPED_TRACE(C.Name);
    const IHPDateTime First = NightAt(22 * 3600 + C.Fraction);
    const TEDFplusTimeBase Base = TEDFplusTimeBase::OfFirstSample(First);
    ASSERT_FALSE(Base.Empty());
    // The origin is cut down to the whole second, not rounded: a start at 22:00:00.6 still has its
    // origin at 22:00:00, and the 0.6 goes to Subsecond.
    EXPECT_EQ(Base.Origin->SecondsSince(NightAt(22 * 3600)), 0);
    EXPECT_NEAR(static_cast<double>(Base.Subsecond), static_cast<double>(C.Fraction), 1e-15);
    EXPECT_TRUE(Base.FirstSample()->Compare(First, opCmpEQ));
    // An arousal 10 s into the recording lies 10 s plus the fraction after the header's second.
    EXPECT_NEAR(static_cast<double>(Base.Onset(CopyHPDateTimePlusSeconds(First, 10))),
                static_cast<double>(10 + C.Fraction), 1e-12);
    // Records follow each other from the first sample, without overlap.
    EXPECT_EQ(Base.RecordOnset(3, 1), Base.Subsecond + 3);
    // A time 1e-12 s off the record grid must give exactly the onset of record 2, such as 2.4 for
    // a start at 0.4 s, so tiny errors do not reach the file.
    EXPECT_EQ(Base.RecordOnsetAt(CopyHPDateTimePlusSeconds(First, 2 + 1e-12L), 1), Base.Subsecond + 2);
    // The start time in an EDF header has whole seconds only, so a plain EDF file cannot hold the
    // other starts.
    EXPECT_EQ(PlainEDFCanStartAt(First), C.Fraction == 0);
  }
  EXPECT_TRUE(TEDFplusTimeBase::OfFirstSample(nullptr).Empty());
}

TEST(EDFplusTimeBase, AFileMadeWithTheStartReadsBackAtTheSameInstants) {
  testsupport::TTempFolder Dir;
  for (const TStartCase& C : StartCases()) {
    SCOPED_TRACE(C.Name);
    const std::string Path = Dir / "scoring.edf";
    const IHPDateTime First = NightAt(22 * 3600 + C.Fraction);
    {
      // The inner block ends the lives of the writer and its output before the file is read back.
      TWriteOptions Options;
      TOutputFile Output(Path, Options);
      ASSERT_TRUE(Output.IsOpen()) << Output.Error();
      TEDFplusFile File;
      File.UseOutputFile(Output);
      File.CreateNew(0, true);
      SetEDFStartTime(File, First);
      File.FileInfo().SetRecordDuration(0);
      File.SignalInfo(0).SetSamplesPerRecord(512);
      File.Flush();
      File.WriteDataRecord(0);
      // The base comes from the file being written, not from First, so the onset is counted as a
      // reader will count it: 30 s after a start at 0.4 s becomes 30.4.
      const TEDFplusTimeBase Base = TEDFplusTimeBase::OfFile(File);
      ASSERT_GE(File.Annotations().Add("Sleep stage 2", 0, 30, Base.Onset(CopyHPDateTimePlusSeconds(First, 30))), 0);
      ASSERT_TRUE(File.SaveAnnotations());
      // Close before the commit, so that anything closing still writes is part of the committed
      // file.
      File.Close();
      std::string Error;
      ASSERT_TRUE(Output.Commit(Error)) << Error;
    }
    std::ifstream In(Path, std::ios::binary);
    const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    // The EDF header keeps the start time in the 8 bytes from offset 176. It is the same for each
    // case; the fraction stands only in record 0's time-keeping.
    EXPECT_EQ(Bytes.substr(176, 8), "22.00.00");
    EXPECT_NE(Bytes.find(C.TimeKeeping), std::string::npos);
    TEDFplusFile Read;
    Read.SetFileName(Path);
    Read.SetReadOnly(true);
    Read.SetActive(true);
    ASSERT_TRUE(Read.IsValid());
    Read.SetAnnotationLoadMode(AnnotationsAtOpening);
    // The time-keeping entry of record 0 is not counted as an annotation.
    ASSERT_EQ(Read.Annotations().Count(), 1);
    const TEDFplusTimeBase Base = TEDFplusTimeBase::OfFile(Read);
    EXPECT_TRUE(Base.FirstSample()->Compare(First, opCmpEQ));
    EXPECT_TRUE(
        Read.Annotations().Items(0)->GetOnsetDateTime()->Compare(CopyHPDateTimePlusSeconds(First, 30), opCmpEQ));
  }
}

}  // namespace
}  // namespace quorvel
