// The probes, the common time range of several recordings, the gap tests of EDF+D files
// and the record duration aligned to a source's data records, on generated recordings
// whose record onsets are chosen by the test.
#include "recording/files/EDFTools.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "EDFTestSupport.h"
#include "recording/edf/EDFFile.h"
#include "recording/files/EDFFileObjectsList.h"
#include "recording/edf/EDFplusFile.h"

namespace quorvel {
namespace {

using edftest::Place;
using testsupport::EdfBuilder;
using testsupport::EdfFormat;
using testsupport::EdfSignal;
using testsupport::MainField;
using testsupport::TTempFolder;

// Onsets of the discontinuous test recording: gaps after records 0, 1, 7, 8 and 9.
const std::vector<double> GappedOnsets{0, 2, 4, 5, 6, 7, 8, 9, 12, 15, 19};

EdfBuilder Recording(EdfFormat Format, int Hour, int Minute, int Second, int Records) {
  EdfBuilder Builder;
  Builder.Format(Format)
      .Start(2024, 5, 6, Hour, Minute, Second)
      .RecordDuration(1)
      .Records(Records)
      .AddSignal(EdfSignal("EEG").SamplesPerRecord(200));
  if (Format != EdfFormat::Edf) Builder.AddAnnotationSignal();
  return Builder;
}

EdfBuilder Gapped(int Second = 0) {
  EdfBuilder Builder = Recording(EdfFormat::EdfPlusD, 10, 0, Second, 0);
  Builder.RecordOnsets(GappedOnsets);
  return Builder;
}

// Opens recordings read-only and keeps them in an owning list.
class EDFToolsTest : public ::testing::Test {
 protected:
  TCustomBaseEDFFile* Open(const std::string& Name, const EdfBuilder& Builder) {
    const std::string Path = Place(Folder, Name, Builder);
    std::unique_ptr<TCustomBaseEDFFile> File;
    if (Builder.Format() == EdfFormat::Edf) {
      File = std::make_unique<TEDFFile>();
    } else {
      File = std::make_unique<TEDFplusFile>();
    }
    File->SetFileName(Path);
    File->SetReadOnly(true);
    File->SetActive(true);
    EXPECT_TRUE(File->IsValid()) << Name;
    TCustomBaseEDFFile* Opened = File.get();
    Owned.Add(std::move(File));
    return Opened;
  }
  // 6 May 2024, 10:00:00 plus Seconds.
  static IHPDateTime At(long double Seconds) {
    return THPDateTime::CreateOffset(THPDateTime::Create(EncodeDate(2024, 5, 6) + 10.0 / 24), Seconds);
  }
  static long double SecondsOf(const IHPDateTime& T) { return T->SecondsSince(At(0)); }

  TTempFolder Folder;
  TEDFFileObjectsList Owned{true};
};

TEST_F(EDFToolsTest, ProbesTellEDFPlusPlainAndLenientFiles) {
  Place(Folder, "plus.edf", Recording(EdfFormat::EdfPlusC, 10, 0, 0, 2));
  Place(Folder, "plain.edf", Recording(EdfFormat::Edf, 10, 0, 0, 2));
  EdfBuilder Lenient = Recording(EdfFormat::Edf, 10, 0, 0, 2);
  Lenient.RawField(MainField::StartDate, "6.5.24");
  Place(Folder, "lenient.edf", Lenient);
  std::ofstream(Folder.File("junk.edf")) << "junk";
  struct TCase {
    std::string Name;
    bool Plus, Strict, Lenient;
  };
  const std::vector<TCase> Cases{
      {"plus.edf", true, true, true},    {"plain.edf", false, true, true},     {"lenient.edf", false, false, true},
      {"junk.edf", false, false, false}, {"missing.edf", false, false, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(IsEDFplusFile(Folder.File(C.Name)), C.Plus);
    EXPECT_EQ(IsEDFFile(Folder.File(C.Name), true), C.Strict);
    EXPECT_EQ(IsEDFFile(Folder.File(C.Name), false), C.Lenient);
  }
  EXPECT_FALSE(IsEDFplusFile(Folder.Path()));
  EXPECT_FALSE(IsEDFFile(Folder.Path(), false));
}

TEST_F(EDFToolsTest, CommonRangeOfOverlappingAndDisjointFiles) {
  TEDFFileObjectsList Files(false);
  Files.Add(Open("a.edf", Recording(EdfFormat::Edf, 10, 0, 0, 60)));        // 0 .. 60
  Files.Add(Open("b.edf", Recording(EdfFormat::EdfPlusC, 10, 0, 30, 60)));  // 30 .. 90
  IHPDateTime Start, End;
  ASSERT_TRUE(GetCommonTimeRange(Files, Start, End, false));
  EXPECT_EQ(SecondsOf(Start), 30);
  EXPECT_EQ(SecondsOf(End), 60);
  // Given bounds narrow it further.
  Start = At(40);
  End = At(100);
  ASSERT_TRUE(GetCommonTimeRange(Files, Start, End, true));
  EXPECT_EQ(SecondsOf(Start), 40);
  EXPECT_EQ(SecondsOf(End), 60);

  // One file starts after the other ends: no range, and the bounds stay as they were.
  Files.Add(Open("c.edf", Recording(EdfFormat::Edf, 10, 5, 0, 10)));  // 300 .. 310
  Start = At(1);
  End = At(2);
  EXPECT_FALSE(GetCommonTimeRange(Files, Start, End, false));
  EXPECT_EQ(SecondsOf(Start), 1);
  EXPECT_EQ(SecondsOf(End), 2);
}

// A file of annotations only runs out nowhere and has no gaps: its period is that of its
// annotations and its records' time-keeping, whatever the number of its records (here three
// of 1 s, as other programs write one annotation per record, or of duration 0); it bounds the
// common range only when no file of sampled data does.
TEST_F(EDFToolsTest, CommonRangeOfFilesOfAnnotationsOnly) {
  const auto AnnotationsOnly = [this](const std::string& Name, double Duration, EdfFormat Format) {
    EdfBuilder B;
    B.Format(Format).Start(2024, 5, 6, 10).RecordDuration(Duration).RecordOnsets({0, Duration, 2 * Duration});
    B.AddAnnotationSignal(30).AnnotateInRecord(0, 0, "Sleep stage W", 300);
    B.AnnotateInRecord(1, 300, "Sleep stage 1", 200).AnnotateInRecord(2, 500, "Sleep stage 2", 100);
    auto File = std::make_unique<TEDFplusFile>();
    File->SetFileName(Place(Folder, Name, B));
    File->SetReadOnly(true);
    File->SetAnnotationLoadMode(AnnotationsAtOpening);
    File->SetActive(true);
    EXPECT_TRUE(File->IsValid()) << Name;
    TCustomBaseEDFFile* Opened = File.get();
    Owned.Add(std::move(File));
    return Opened;
  };
  TCustomBaseEDFFile* OneSecond = AnnotationsOnly("one-second.edf", 1, EdfFormat::EdfPlusC);
  TCustomBaseEDFFile* Gapped = AnnotationsOnly("gapped.edf", 1, EdfFormat::EdfPlusD);
  TCustomBaseEDFFile* Zero = AnnotationsOnly("zero.edf", 0, EdfFormat::EdfPlusC);
  TCustomBaseEDFFile* Sampled = Open("sampled.edf", Recording(EdfFormat::EdfPlusC, 10, 0, 0, 60));
  struct TCase {
    const char* Name;
    std::vector<TCustomBaseEDFFile*> Files;
    long double From, To;  // the bounds given; negative: none
    long double Start, End;
  };
  const std::vector<TCase> Cases = {
      {"records of 1 s", {OneSecond}, -1, -1, 0, 600},
      {"records of 1 s with gaps", {Gapped}, -1, -1, 0, 600},
      {"records of duration 0", {Zero}, -1, -1, 0, 600},
      {"two of them", {OneSecond, Zero}, -1, -1, 0, 600},
      {"a window beyond them", {OneSecond, Zero}, 100, 900, 100, 600},
      {"beside a recording, which bounds the range", {Sampled, OneSecond}, -1, -1, 0, 60},
      {"beside a recording, within a window", {OneSecond, Sampled}, 10, 30, 10, 30},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TEDFFileObjectsList Files(false);
    for (TCustomBaseEDFFile* F : C.Files) Files.Add(F);
    for (const bool UseDataEnd : {false, true}) {
      IHPDateTime Start = C.From >= 0 ? At(C.From) : nullptr;
      IHPDateTime End = C.To >= 0 ? At(C.To) : nullptr;
      ASSERT_TRUE(GetCommonTimeRange(Files, Start, End, UseDataEnd));
      EXPECT_EQ(SecondsOf(Start), C.Start);
      EXPECT_EQ(SecondsOf(End), C.End);
      EXPECT_TRUE(AllContinuousBetween(Files, Start, End));
    }
  }
}

TEST_F(EDFToolsTest, CommonRangeMovesOntoTheDataOfAGappedFile) {
  TEDFFileObjectsList Files(false);
  Files.Add(Open("d.edf", Gapped()));
  Files.Add(Open("plain.edf", Recording(EdfFormat::Edf, 10, 0, 0, 30)));
  // A start in the gap after record 0 moves to record 1; an end in the gap after record 7
  // moves back to that record's end.
  IHPDateTime Start = At(1.5L), End = At(10.5L);
  ASSERT_TRUE(GetCommonTimeRange(Files, Start, End, true));
  EXPECT_EQ(SecondsOf(Start), 2);
  EXPECT_EQ(SecondsOf(End), 10);

  // Without the data end an EDF+D file ends after records x duration (11 s); with it, at
  // the end of its last record (20 s).
  Start = nullptr;
  End = nullptr;
  ASSERT_TRUE(GetCommonTimeRange(Files, Start, End, false));
  EXPECT_EQ(SecondsOf(End), 10);  // 11 lies in the gap after record 8 (9..10)
  ASSERT_TRUE(GetCommonTimeRange(Files, Start, End, true));
  EXPECT_EQ(SecondsOf(Start), 0);
  EXPECT_EQ(SecondsOf(End), 10);
  Start = nullptr;
  End = nullptr;
  TEDFFileObjectsList Alone(false);
  Alone.Add(Files.Files(0));
  ASSERT_TRUE(GetCommonTimeRange(Alone, Start, End, true));
  EXPECT_EQ(SecondsOf(End), 20);

  // Two gapped files must share their records: one shifted by a second leaves no range.
  Files.Add(Open("same.edf", Gapped()));
  Start = At(0.5L);
  End = At(8.5L);
  EXPECT_TRUE(GetCommonTimeRange(Files, Start, End, true));
  Files.Add(Open("shifted.edf", Gapped(1)));
  Start = At(0.5L);
  End = At(8.5L);
  EXPECT_FALSE(GetCommonTimeRange(Files, Start, End, true));
}

TEST_F(EDFToolsTest, HasNoGapBetween) {
  TCustomBaseEDFFile* D = Open("d.edf", Gapped());
  TCustomBaseEDFFile* C = Open("c.edf", Recording(EdfFormat::EdfPlusC, 10, 0, 0, 20));
  TCustomBaseEDFFile* Plain = Open("p.edf", Recording(EdfFormat::Edf, 10, 0, 0, 20));
  // Annotations only, in records of no duration: no sampled data to have gaps in.
  EdfBuilder Scoring;
  Scoring.Format(EdfFormat::EdfPlusD).Start(2024, 5, 6, 10, 0, 0).RecordDuration(0).RecordOnsets({0});
  Scoring.AddAnnotationSignal().Annotate(0, "Sleep stage W", 30.0);
  TCustomBaseEDFFile* AnnotationsOnly = Open("s.edf", Scoring);
  struct TCase {
    std::string Name;
    TCustomBaseEDFFile* File;
    long double Start, End;
    bool Expected;
  };
  const std::vector<TCase> Cases{
      {"inside record 0", D, 0.5L, 0.9L, true},
      {"across the gap after record 0", D, 0.5L, 2.5L, false},
      {"records 4 to 9 follow each other", D, 4.2L, 9.8L, true},
      {"start in a gap", D, 1.5L, 2.5L, false},
      {"beyond the data", D, 18.5L, 21, false},
      {"continuous", C, 0.5L, 19.5L, true},
      {"continuous, not covered", C, 0.5L, 25, false},
      {"plain EDF", Plain, 0.5L, 100, true},
      {"annotations only", AnnotationsOnly, 0.5L, 100, true},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(HasNoGapBetween(*Case.File, At(Case.Start), At(Case.End)), Case.Expected);
  }
  TEDFFileObjectsList Files(false);
  EXPECT_TRUE(AllContinuousBetween(Files, At(0), At(1)));
  Files.Add(C);
  Files.Add(Plain);
  EXPECT_TRUE(AllContinuousBetween(Files, At(0.5L), At(10)));
  Files.Add(D);
  EXPECT_FALSE(AllContinuousBetween(Files, At(0.5L), At(10)));
}

TEST_F(EDFToolsTest, HaveSameDiscontinuousRecords) {
  TCustomBaseEDFFile* D1 = Open("d1.edf", Gapped());
  TCustomBaseEDFFile* D2 = Open("d2.edf", Gapped());
  TCustomBaseEDFFile* Shifted = Open("d3.edf", Gapped(1));
  TCustomBaseEDFFile* C = Open("c.edf", Recording(EdfFormat::EdfPlusC, 10, 0, 0, 20));
  EdfBuilder Longer = Gapped();
  Longer.RecordDuration(0.5);
  TCustomBaseEDFFile* HalfSecond = Open("d4.edf", Longer);
  struct TCase {
    std::string Name;
    std::vector<TCustomBaseEDFFile*> Files;
    bool Expected;
  };
  const std::vector<TCase> Cases{
      {"the same records", {D1, D2}, true},
      {"one shifted by a second", {D1, Shifted}, false},
      {"a continuous file", {D1, C}, false},
      {"another record duration", {D1, HalfSecond}, false},
      {"no files", {}, false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TEDFFileObjectsList Files(false);
    for (auto* File : Case.Files) Files.Add(File);
    EXPECT_EQ(HaveSameDiscontinuousRecords(Files, At(0.5L), At(15.5L)), Case.Expected);
  }
}

TEST_F(EDFToolsTest, AlignedRecordDuration) {
  TCustomBaseEDFFile* D = Open("d.edf", Gapped());
  struct TCase {
    std::string Name;
    long double Start, End;
    long double Expected;
  };
  // 200 Hz: the minimal duration is 5 ms.
  const std::vector<TCase> Cases{
      {"0.5 s left, whole records, 0.25 s into the last", 0.5L, 9.25L, 0.25L},
      {"0.7 s, 1 s and 0.5 s", 0.3L, 9.5L, 0.1L},
      {"whole records only", 0, 9, 1},
      {"a rest that is no whole number of samples", 0.5025L, 9, 0},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_NEAR(static_cast<double>(AlignedRecordDuration(*D, {200}, At(Case.Start), 61440, At(Case.End))),
                static_cast<double>(Case.Expected), 1e-12);
  }
}

}  // namespace
}  // namespace quorvel
