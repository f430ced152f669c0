// Real recordings read through one-signal combinations: the physical values of the EDF+C
// test-generator file equal the independently computed table beside it, and its EDF+D
// cut (records deleted, the rest byte-identical) delivers the same values at the same
// times, one read range per run of records.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "signals/CombiTestSupport.h"
#include "recording/signals/EDFCombiSignalArray.h"
#include "recording/files/EDFFilesList.h"

namespace quorvel {
namespace {

const std::string Folder = std::string(QUORVEL_TESTDATA_DIR) + "/edf/";

// Rows of the expected-values table: time, then one column per signal.
std::vector<std::vector<double>> ReadTable(const std::string& Path) {
  std::ifstream In(Path);
  std::vector<std::vector<double>> Rows;
  std::string Line;
  std::getline(In, Line);  // heading
  while (std::getline(In, Line)) {
    std::vector<double> Row;
    std::stringstream Cells(Line);
    std::string Cell;
    while (std::getline(Cells, Cell, ',')) Row.push_back(std::stod(Cell));
    Rows.push_back(Row);
  }
  return Rows;
}

// Every sample of signal Signal of file 0 of List over the whole file, with the time of
// each (seconds from the file start, sample start) and the number of read ranges.
struct TSignalRead {
  std::vector<double> Times;
  std::vector<double> Values;
  int32_t Ranges = 0;
};

TSignalRead ReadSignal(TEDFFilesList& List, int32_t Signal) {
  TEDFCombiSamplesSignalArray Array;
  Array.SetFilesList(&List);
  EXPECT_EQ(Array.AddDefinition("0:(+" + std::to_string(Signal) + ")"), 0);
  const IHPDateTime Start = List.Files(0)->FileInfo().GetStartTime();
  Array.SetTimeWindow(Start, THPDateTime::CreateOffset(Start, 3600));
  TSignalRead Read;
  const auto Reads = combitest::ReadArray(Array);
  const long double HalfPeriod = 0.5L / Array.SamplesSignal(0).SampleFrequency();
  for (const auto& S : Reads[0].Samples) {
    Read.Values.push_back(S.Value);
    // ReadArray counts time from 2024-01-01; move it to the file's start.
    Read.Times.push_back(static_cast<double>(S.Time - Start->SecondsSince(combitest::TThreeFiles::At(0)) - HalfPeriod));
  }
  Read.Ranges = Reads[0].Restarts;
  return Read;
}

class EDFCombiRecordingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(Folder + "edfreader_edfPlusC_expected_physical_values.csv"))
      GTEST_SKIP() << "the shared test recordings are not present";
    Table = ReadTable(Folder + "edfreader_edfPlusC_expected_physical_values.csv");
    ASSERT_EQ(Table.size(), 4000u);
  }
  std::vector<std::vector<double>> Table;
};

TEST_F(EDFCombiRecordingsTest, ContinuousFileEqualsTheIndependentTable) {
  TEDFFilesList List;
  ASSERT_EQ(List.Add(Folder + "edfreader_edfPlusC.edf", false, true, false), 0);
  for (int32_t Signal = 0; Signal < 11; ++Signal) {
    SCOPED_TRACE("signal " + std::to_string(Signal));
    const TSignalRead Read = ReadSignal(List, Signal);
    EXPECT_EQ(Read.Ranges, 1);
    ASSERT_EQ(Read.Values.size(), Table.size());
    for (size_t Row = 0; Row < Table.size(); ++Row) {
      ASSERT_NEAR(Read.Times[Row], Table[Row][0], 1e-9) << "row " << Row;
      ASSERT_NEAR(Read.Values[Row], Table[Row][static_cast<size_t>(Signal) + 1], 1e-6) << "row " << Row;
    }
  }
}

TEST_F(EDFCombiRecordingsTest, DiscontinuousCutDeliversTheSameValuesAtTheSameTimes) {
  TEDFFilesList List;
  ASSERT_EQ(List.Add(Folder + "edfreader_edfPlusD.edf", false, true, false), 0);
  for (const int32_t Signal : {1, 5, 10}) {
    SCOPED_TRACE("signal " + std::to_string(Signal));
    const TSignalRead Read = ReadSignal(List, Signal);
    // Records at 0 | 2 | 4 5 6 7 8 9 | 12 | 15 | 19.
    EXPECT_EQ(Read.Ranges, 6);
    ASSERT_EQ(Read.Values.size(), 11u * 200);
    for (size_t I = 0; I < Read.Values.size(); ++I) {
      const auto Row = static_cast<size_t>(std::llround(Read.Times[I] * 200));
      ASSERT_LT(Row, Table.size());
      ASSERT_NEAR(Read.Times[I], Table[Row][0], 1e-9) << "sample " << I;
      ASSERT_NEAR(Read.Values[I], Table[Row][static_cast<size_t>(Signal) + 1], 1e-6) << "sample " << I;
    }
  }
}

}  // namespace
}  // namespace quorvel
