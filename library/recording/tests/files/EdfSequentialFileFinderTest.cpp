// The finder of continuing recordings and its selector, on folders of generated
// recordings: the literal prefix, exclusions by file identity, the patient test, folders
// and sub-folders, the chaining by the largest gap, and a scan that leaves every byte as
// it was.
#include "recording/files/EdfSequentialFileFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "EDFTestSupport.h"
#include "foundation/DateTime.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EdfSequentialFileFinderSelector.h"

namespace quorvel {
namespace {

using edftest::Place;
using testsupport::EdfBuilder;
using testsupport::EdfFormat;
using testsupport::EdfSignal;
using testsupport::TTempFolder;

const std::string PatientA = "P-0001 F 16-SEP-1987 Test_Subject";

struct TNight {
  int Day = 1, Hour = 22, Minute = 0, Second = 0;
  double Seconds = 8 * 3600;
  double Fraction = 0;  // the sub-second start of an EDF+ file
  std::string Patient = PatientA;
  EdfFormat Format = EdfFormat::EdfPlusC;
};

// One recording of a single record that lasts the whole night.
EdfBuilder NightBuilder(const TNight& Night) {
  EdfBuilder Builder;
  Builder.Format(Night.Format)
      .Patient(Night.Patient)
      .Start(2024, 1, Night.Day, Night.Hour, Night.Minute, Night.Second)
      .RecordDuration(Night.Seconds)
      .AddSignal(EdfSignal("EEG").SamplesPerRecord(1));
  if (Night.Format != EdfFormat::Edf) {
    Builder.AddAnnotationSignal();
    Builder.RecordOnsets({Night.Fraction});
  }
  return Builder;
}

std::vector<std::string> NamesOf(const TCustomEDFSequentialFileFinder& Finder) {
  std::vector<std::string> Names;
  for (int32_t I = 0; I < Finder.Count(); ++I) {
    Names.push_back(std::filesystem::path(Finder.Items(I)->FileName()).filename().string());
  }
  std::sort(Names.begin(), Names.end());
  return Names;
}

TEST(EdfSequentialFileFinderTest, FindsFilesOfTheSamePatientWithThePrefix) {
  TTempFolder Folder;
  const std::string Source = Place(Folder, "night_1.edf", NightBuilder({}));
  Place(Folder, "night_2.edf", NightBuilder({.Day = 2, .Hour = 6, .Minute = 5}));
  Place(Folder, "NIGHT_3.edf", NightBuilder({.Day = 2, .Hour = 8, .Minute = 20}));
  Place(Folder, "night_other.edf", NightBuilder({.Patient = "P-0002 F 16-SEP-1987 Test_Subject"}));
  Place(Folder, "day_1.edf", NightBuilder({}));
  Place(Folder, "night_excluded.edf", NightBuilder({}));
  Place(Folder, "night_plain.edf", NightBuilder({.Format = EdfFormat::Edf}));
  // EDF+ in its reserved field but without an annotation signal: valid only as plain EDF.
  {
    EdfBuilder Broken = NightBuilder({.Format = EdfFormat::Edf});
    Broken.RawField(testsupport::MainField::Reserved, "EDF+C");
    Place(Folder, "night_broken.edf", Broken);
  }
  std::ofstream(Folder.File("night_junk.edf")) << "not a recording";
  Place(Folder, "night_dir.edf/night_sub.edf", NightBuilder({}));
  const auto Before = Folder.Snapshot();

  // The excluded file is named through another spelling of the same path; a name that
  // differs only in letter case is another file on Linux and excludes nothing.
  const std::vector<std::string> Exclude{Folder.Path() + "/night_dir.edf/../night_excluded.edf",
                                         Folder.File("NIGHT_2.EDF")};
  auto Finder = TEdfSequentialFileFinder::CreateByName(Source, &Exclude, 5, "*.*", false);
  ASSERT_NE(Finder->SourceInfo(), nullptr);
  EXPECT_TRUE(Finder->SourceInfo()->IsEDFplus());
  EXPECT_EQ(NamesOf(*Finder),
            (std::vector<std::string>{"NIGHT_3.edf", "night_2.edf", "night_broken.edf", "night_plain.edf"}));
  for (int32_t I = 0; I < Finder->Count(); ++I) {
    const std::string Name = std::filesystem::path(Finder->Items(I)->FileName()).filename().string();
    SCOPED_TRACE(Name);
    EXPECT_EQ(Finder->Items(I)->IsEDFplus(), Name == "night_2.edf" || Name == "NIGHT_3.edf");
  }

  // Sub-folders on request; with no prefix every file is examined.
  Finder = TEdfSequentialFileFinder::CreateByName(Source, &Exclude, 5, "*.*", true);
  EXPECT_EQ(NamesOf(*Finder), (std::vector<std::string>{"NIGHT_3.edf", "night_2.edf", "night_broken.edf",
                                                        "night_plain.edf", "night_sub.edf"}));
  Finder = TEdfSequentialFileFinder::CreateByName(Source, nullptr, 0, "*.edf", false);
  EXPECT_EQ(NamesOf(*Finder), (std::vector<std::string>{"NIGHT_3.edf", "day_1.edf", "night_2.edf", "night_broken.edf",
                                                        "night_excluded.edf", "night_plain.edf"}));
  // A prefix longer than the base name: no other name agrees in that many characters.
  Finder = TEdfSequentialFileFinder::CreateByName(Source, nullptr, 100, "*.*", false);
  EXPECT_EQ(Finder->Count(), 0);

  // Scanning a folder never writes to a file.
  EXPECT_EQ(Folder.Snapshot(), Before);
}

// The setting holds for short names too: beside "PSG01.edf" (5 characters) nothing agrees in 10, so neither the
// recording "PSG01_b.edf" that follows it nor anything else is offered; at 5 the recording is, while the scorer's
// file over the same hour (annotations only) continues no recording at any setting.
TEST(EdfSequentialFileFinderTest, NamesAgreeInTheSettingsCharactersAndScoringFilesContinueNothing) {
  TTempFolder Folder;
  const std::string Source = Place(Folder, "PSG01.edf", NightBuilder({.Seconds = 3600}));
  Place(Folder, "PSG01_b.edf", NightBuilder({.Hour = 23, .Seconds = 3600}));
  EdfBuilder Scoring;
  Scoring.Format(EdfFormat::EdfPlusC).Patient(PatientA).Start(2024, 1, 1, 22, 0, 0).RecordDuration(0);
  Scoring.AddAnnotationSignal().RecordOnsets({0});
  Place(Folder, "PSG01_jd.edf", Scoring);
  struct TCase {
    int32_t Prefix;
    std::vector<std::string> Found;
  };
  for (const TCase& Case : {TCase{10, {}}, TCase{6, {}}, TCase{5, {"PSG01_b.edf"}}, TCase{0, {"PSG01_b.edf"}}}) {
    SCOPED_TRACE(Case.Prefix);
    auto Finder = TEdfSequentialFileFinder::CreateByName(Source, nullptr, Case.Prefix, "*.*", false);
    ASSERT_NE(Finder->SourceInfo(), nullptr);
    EXPECT_EQ(NamesOf(*Finder), Case.Found);
  }
}

TEST(EdfSequentialFileFinderTest, PrefixIsLiteral) {
  TTempFolder Folder;
  const std::string Source = Place(Folder, "ab*c?[1]_1.edf", NightBuilder({}));
  Place(Folder, "ab*c?[1]_2.edf", NightBuilder({}));
  Place(Folder, "AB*C?[1]_3.edf", NightBuilder({}));
  // Each of these would match if "*", "?" or "[1]" were wildcards.
  Place(Folder, "abXXcQ[1]_4.edf", NightBuilder({}));
  Place(Folder, "ab*cQ[1]_5.edf", NightBuilder({}));
  Place(Folder, "ab*c?1_6.edf", NightBuilder({}));
  auto Finder = TEdfSequentialFileFinder::CreateByName(Source, nullptr, 9, "*.*", false);
  EXPECT_EQ(NamesOf(*Finder), (std::vector<std::string>{"AB*C?[1]_3.edf", "ab*c?[1]_2.edf"}));
}

TEST(EdfSequentialFileFinderTest, InvalidSourceFindsNothing) {
  TTempFolder Folder;
  std::ofstream(Folder.File("night_1.edf")) << "not a recording";
  Place(Folder, "night_2.edf", NightBuilder({}));
  auto Finder = TEdfSequentialFileFinder::CreateByName(Folder.File("night_1.edf"), nullptr, 5, "*.*", false);
  EXPECT_EQ(Finder->SourceInfo(), nullptr);
  EXPECT_EQ(Finder->Count(), 0);
  Finder = TEdfSequentialFileFinder::CreateByName(Folder.File("missing.edf"), nullptr, 5, "*.*", false);
  EXPECT_EQ(Finder->SourceInfo(), nullptr);
}

TEST(EdfSequentialFileFinderTest, CreateByFileReadsTheOpenObject) {
  TTempFolder Folder;
  const std::string Source = Place(Folder, "night_1.edf", NightBuilder({}));
  Place(Folder, "night_2.edf", NightBuilder({.Day = 2, .Hour = 6, .Minute = 5}));
  TEDFplusFile File;
  File.SetFileName(Source);
  File.SetReadOnly(true);
  File.SetActive(true);
  auto Finder = TEdfSequentialFileFinder::CreateByFile(File, nullptr, 5, "*.*", false);
  ASSERT_NE(Finder->SourceInfo(), nullptr);
  EXPECT_EQ(Finder->SourceInfo()->FileName(), Source);
  EXPECT_EQ(NamesOf(*Finder), (std::vector<std::string>{"night_2.edf"}));
  EXPECT_TRUE(File.Active());
}

TEST(EdfSequentialFileFinderTest, SamePatientRules) {
  struct TCase {
    std::string A, B;
    bool Same;
  };
  const std::vector<TCase> Cases{
      {"ABC F 16-SEP-1987 Name", "abc F 16-SEP-1987 name", true},
      {"ABC F 16-SEP-1987 Name", "ABD F 16-SEP-1987 Name", false},
      {"ABC F 16-SEP-1987 Name", "ABC F 16-SEP-1987 Other", false},
      {"ABC F 16-SEP-1987 Name", "ABC M 16-SEP-1987 Name", false},
      {"ABC f 16-SEP-1987 Name", "ABC F 16-SEP-1987 Name", true},
      {"ABC F X Name", "ABC F X Name", true},
      {"ABC F 16-SEP-1987 Name", "ABC F X Name", false},
      {"ABC F 16-SEP-1987 Name", "ABC F 17-SEP-1987 Name", false},
      // Additional texts do not take part.
      {"ABC F X Name one", "ABC F X Name two", true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.A + " / " + C.B);
    TEDFPatientInfo A, B;
    A.SetText(C.A);
    B.SetText(C.B);
    EXPECT_EQ(SamePatient(A, B), C.Same);
  }
}

TEST(EdfSequentialFileFinderTest, SortOrdersByStart) {
  TTempFolder Folder;
  const std::string Source = Place(Folder, "n_0.edf", NightBuilder({}));
  Place(Folder, "n_a.edf", NightBuilder({.Day = 3}));
  Place(Folder, "n_b.edf", NightBuilder({.Day = 2}));
  Place(Folder, "n_c.edf", NightBuilder({.Day = 2, .Hour = 21}));
  auto Finder = TEdfSequentialFileFinder::CreateByName(Source, nullptr, 2, "*.*", false);
  Finder->Sort();
  ASSERT_EQ(Finder->Count(), 3);
  EXPECT_EQ(std::filesystem::path(Finder->Items(0)->FileName()).filename(), "n_c.edf");
  EXPECT_EQ(std::filesystem::path(Finder->Items(1)->FileName()).filename(), "n_b.edf");
  EXPECT_EQ(std::filesystem::path(Finder->Items(2)->FileName()).filename(), "n_a.edf");
}

// ---- The selector ----

struct TChainCase {
  std::string Name;
  std::vector<std::pair<std::string, TNight>> Candidates;
  int32_t Limit;
  std::vector<std::string> Selected;  // in the finder's order
};

TEST(EdfSequentialFileFinderTest, SelectorChainsByTheLargestGap) {
  // The source runs from 22:00 to 06:00.
  const TNight A{.Day = 2, .Hour = 6, .Minute = 5, .Seconds = 6900};   // 06:05 - 08:00
  const TNight B{.Day = 2, .Hour = 8, .Minute = 20, .Seconds = 2400};  // 08:20 - 09:00
  const std::vector<TChainCase> Cases{
      {"limit 600: only A", {{"s_a.edf", A}, {"s_b.edf", B}}, 600, {"s_a.edf"}},
      {"limit 1200: A and B", {{"s_a.edf", A}, {"s_b.edf", B}}, 1200, {"s_a.edf", "s_b.edf"}},
      {"limit 299: nothing", {{"s_a.edf", A}, {"s_b.edf", B}}, 299, {}},
      {"no limit: every candidate", {{"s_b.edf", B}, {"s_c.edf", {.Day = 5}}}, -1, {"s_b.edf", "s_c.edf"}},
      {"gap 600.4 s rounds to 600",
       {{"s_a.edf", {.Day = 2, .Hour = 6, .Minute = 10, .Fraction = 0.4}}},
       600,
       {"s_a.edf"}},
      {"gap 600.5 s rounds to 601", {{"s_a.edf", {.Day = 2, .Hour = 6, .Minute = 10, .Fraction = 0.5}}}, 600, {}},
      // A recording inside the source keeps the chain's end at the source's end, so one that
      // starts 300 s after it still chains; one ending 20 min before the source does not.
      {"inside, after and before",
       {{"s_a.edf", {.Day = 1, .Hour = 23, .Seconds = 7200}},
        {"s_b.edf", {.Day = 2, .Hour = 6, .Minute = 5, .Seconds = 1000}},
        {"s_c.edf", {.Day = 1, .Hour = 20, .Seconds = 6000}}},
       600,
       {"s_a.edf", "s_b.edf"}},
      {"overlapping the source's start", {{"s_a.edf", {.Day = 1, .Hour = 21, .Seconds = 7200}}}, 0, {"s_a.edf"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempFolder Folder;
    const std::string Source = Place(Folder, "s_0.edf", NightBuilder({}));
    for (const auto& [Name, Night] : C.Candidates) Place(Folder, Name, NightBuilder(Night));
    auto Finder = TEdfSequentialFileFinder::CreateByName(Source, nullptr, 2, "*.*", false);
    ASSERT_EQ(Finder->Count(), static_cast<int32_t>(C.Candidates.size()));
    TEdfSequentialFileFinderSelectorMaxInterFileDuration Selector(Finder.get());
    Selector.SetMaxInterFileDuration(C.Limit);
    std::vector<std::string> Selected;
    for (int32_t I = 0; I < Selector.Count(); ++I) {
      Selected.push_back(std::filesystem::path(Selector.Items(I)->FileName()).filename().string());
    }
    EXPECT_EQ(Selected, C.Selected);
  }
}

TEST(EdfSequentialFileFinderTest, SelectorStartsWithLimitZeroAndReselects) {
  TTempFolder Folder;
  const std::string Source = Place(Folder, "s_0.edf", NightBuilder({}));
  // Starts exactly when the source ends: a gap of 0 s.
  Place(Folder, "s_a.edf", NightBuilder({.Day = 2, .Hour = 6, .Seconds = 600}));
  Place(Folder, "s_b.edf", NightBuilder({.Day = 2, .Hour = 6, .Minute = 11, .Seconds = 600}));
  auto Finder = TEdfSequentialFileFinder::CreateByName(Source, nullptr, 2, "*.*", false);
  TEdfSequentialFileFinderSelectorMaxInterFileDuration Selector(Finder.get());
  EXPECT_EQ(Selector.MaxInterFileDuration(), 0);
  EXPECT_EQ(Selector.Count(), 1);
  Selector.SetMaxInterFileDuration(60);
  EXPECT_EQ(Selector.Count(), 2);
  Selector.SetMaxInterFileDuration(59);
  EXPECT_EQ(Selector.Count(), 1);
}

}  // namespace
}  // namespace quorvel
