// The nap module: naps put on the epoch grid, their latencies and patient reports in the data set, the
// averages of a nap test, and reruns that add no nap.
#include "viewer/reports/sleep/NapAnalysisModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ReportsTestSupport.h"
#include "foundation/Variant.h"
#include "viewer/reports/framework/AnswersDocument.h"
#include "viewer/reports/sleep/HypnogramAnalysisModule.h"
#include "viewer/reports/sleep/SleepAnalysisXMLReportGenerator.h"

namespace quorvel {
namespace {

using reportstest::TAnnotationFile;

// The report's data set as far as a module sees it: a row pointer.
class TRowPointer : public IReportDataSet {
 public:
  void SetRangeEndCount(int32_t Count) override { Rows = Count; }
  int32_t RecNo() const override { return Row; }
  int32_t Rows = -1;
  int32_t Row = 0;
};

struct TNapTest {
  TNapTest() : Module(nullptr) {
    Module.SetEDFFile(&Night.File);
    Module.SetDataSet(&Rows);
  }
  // The data set's value of a column in a row, as text ("-1" for the integer -1).
  std::string Value(int32_t Row, const std::string& Column) {
    Rows.Row = Row;
    TVariant V;
    Module.GetValue(Column, V);
    return VarIsNull(V) ? "<null>" : VarToStr(V);
  }

  TAnnotationFile Night;
  TNapAnalysisModule Module;
  TRowPointer Rows;
};

TEST(NapAnalysisModule, NapsAreAlignedToTheEpoch) {
  struct TCase {
    long double Start, End;
    long double NapStart, NapEnd;
  };
  // Marks a pixel off the epoch edges (27 ms) keep to them.
  for (const TCase& C : {TCase{95, 1290, 90, 1290}, TCase{95, 1291, 90, 1320}, TCase{120, 150, 120, 150},
                         TCase{59.973L, 2039.973L, 60, 2040}, TCase{60.027L, 2040.027L, 60, 2040}}) {
    SCOPED_TRACE(static_cast<double>(C.End));
    TNapTest T;
    T.Night.AddStages("WW", 0);
    T.Night.Add(C.Start, 0, "Nap starts");
    T.Night.Add(C.End, 0, "Nap ends");
    ASSERT_TRUE(T.Module.SetPeriodAndExecute(0, 10));
    ASSERT_EQ(T.Module.NapCount(), 1);
    const TNapInfo& N = T.Module.Naps(0);
    EXPECT_EQ(N.NapDuration, C.NapEnd - C.NapStart);
    EXPECT_NEAR(N.NapStart, reportstest::FileStartDay + (reportstest::FileStartSeconds + C.NapStart) / 86400, 1e-9);
    EXPECT_NEAR(N.NapEnd, reportstest::FileStartDay + (reportstest::FileStartSeconds + C.NapEnd) / 86400, 1e-9);
    EXPECT_EQ(T.Rows.Rows, 1);
  }
}

// Two naps of a test: the first from 600 s with N1 from before its start (overlapping it), stage 2 at +300 s and
// REM at +600 s, the patient saying "no sleep" and then "sleep"; the second from 3000 s with only stage 2 at
// +300 and REM at +240. A stray "Nap ends", a "Nap starts" followed by another and one without an end are
// passed over.
void ScoreTwoNaps(TAnnotationFile& Night) {
  Night.Add(30, 0, "Nap ends");
  Night.Add(500, 0, "Nap starts");
  Night.Add(600, 0, "Nap starts");
  Night.Add(570, 60, "Sleep stage N1@@scorer");
  Night.Add(900, 30, "Sleep stage 2");
  Night.Add(1200, 30, "Sleep stage R");
  Night.Add(1300, 0, "Patient-reports No Sleep");
  Night.Add(1310, 0, "Patient-reports Sleep");
  Night.Add(1800, 0, "Nap ends");
  Night.Add(3000, 0, "Nap starts");
  Night.Add(3240, 30, "Sleep stage R");
  Night.Add(3300, 30, "Sleep stage 2");
  Night.Add(3500, 0, "Patient-reports Dream");
  Night.Add(4200, 0, "Nap ends");
  Night.Add(5000, 0, "Nap starts");
}

TEST(NapAnalysisModule, LatenciesReportsAndTheDataSet) {
  TNapTest T;
  ScoreTwoNaps(T.Night);
  ASSERT_TRUE(T.Module.SetPeriodAndExecute(0, 10));
  ASSERT_EQ(T.Module.NapCount(), 2);
  EXPECT_EQ(T.Rows.Rows, 2);
  // Latencies run to a stage's first epoch in the nap: N1 holds the nap's first epoch.
  const TNapInfo& First = T.Module.Naps(0);
  EXPECT_EQ(First.Latency1, 0);
  EXPECT_EQ(First.Latency2, 300);
  EXPECT_EQ(First.LatencyREM, 600);
  EXPECT_TRUE(std::isnan(First.Latency3));
  EXPECT_EQ(First.MinLatency, 0);
  const TNapInfo& Second = T.Module.Naps(1);
  EXPECT_EQ(Second.MinLatency, 240);
  // A stage that began before the nap gives 0; a stage that does not occur gives the integer -1.
  struct TCase {
    int32_t Row;
    const char* Column;
    const char* Value;
  };
  for (const TCase& C : std::vector<TCase>{{0, "Latency1", "0"},
                                           {0, "Latency2", "300"},
                                           {0, "Latency3", "-1"},
                                           {0, "LatencyREM", "600"},
                                           {0, "NapDuration", "1200"},
                                           {0, "PatientReportsSleep", "Y"},
                                           {0, "PatientReportsDream", "-"},
                                           {1, "Latency1", "-1"},
                                           {1, "Latency2", "300"},
                                           {1, "LatencyREM", "240"},
                                           {1, "PatientReportsSleep", "-"},
                                           {1, "PatientReportsDream", "Y"},
                                           {1, "Unknown", "<null>"},
                                           {2, "Latency1", "<null>"}}) {
    SCOPED_TRACE(std::to_string(C.Row) + " " + C.Column);
    EXPECT_EQ(T.Value(C.Row, C.Column), C.Value);
  }
}

TEST(NapAnalysisModule, AveragesOfANapTestAndReruns) {
  TNapTest T;
  T.Night.AddStages("WW", 0);
  T.Night.Add(600, 0, "Nap starts");
  T.Night.Add(900, 30, "Sleep stage 2");
  T.Night.Add(1800, 0, "Nap ends");
  T.Night.Add(3000, 0, "Nap starts");
  T.Night.Add(3000, 60, "Sleep stage W");
  T.Night.Add(4200, 0, "Nap ends");
  for (int Run = 0; Run < 2; ++Run) {
    SCOPED_TRACE(Run);
    ASSERT_TRUE(T.Module.SetPeriodAndExecute(0, 10));
    EXPECT_EQ(T.Module.NapCount(), 2);
    EXPECT_EQ(T.Module.AvgSleepOnset(), 300);
    EXPECT_EQ(T.Module.AvgMSLTSleepOnset(), 750);
  }
}

TEST(NapAnalysisModule, AnswersInAReport) {
  struct TCase {
    const char* Name;
    bool Naps;
    const char *Average, *MSLT;
  };
  for (const TCase& C : {TCase{"two naps", true, "120", "120"}, TCase{"no nap", false, "NAN", "NAN"}}) {
    SCOPED_TRACE(C.Name);
    TAnnotationFile Night;
    Night.AddStages("WW", 0);
    if (C.Naps) ScoreTwoNaps(Night);
    TEDFplusSleepAnalysisXMLReportGenerator Generator;
    Generator.SetEDFFile(&Night.File);
    TCustomEDFplusAnalysisModuleList& List = Generator.ModuleList();
    List.Add(std::make_unique<THypnogramModule>(&List));
    auto* Nap = static_cast<TNapAnalysisModule*>(List.Add(std::make_unique<TNapAnalysisModule>(&List)));
    // The first nap's N1 began before it, a latency of 0: (0 + 240) / 2.
    // Two report runs, the second with a split period: the naps are the same whole-file naps every time.
    ASSERT_TRUE(Generator.Run(0, 60));
    Night.Add(30, 0, "Split report");
    ASSERT_TRUE(Generator.Run(0, 60));
    EXPECT_EQ(Nap->NapCount(), C.Naps ? 2 : 0);
    EXPECT_EQ(Nap->RowCount(), C.Naps ? 2 : 0);
    TXMLTree& D = Generator.Document();
    for (const char* Attribute : {"Value", "Value1", "Value2"}) {
      SCOPED_TRACE(Attribute);
      const auto Answer = [&](const std::string& Id) {
        TXMLNode Node =
            D.SelectSingleNode("//category[@Name='PSG_Nap']/answer[@Id='" + Id + "']/@" + Attribute, nullptr);
        return Node != nullptr ? XMLNodeValue(Node) : "<none>";
      };
      EXPECT_EQ(Answer("20090403_PSGNap_AvgSleepOnset"), C.Average);
      EXPECT_EQ(Answer("20090403_PSGNap_AvgMSLTSleepOnset"), C.MSLT);
    }
    EXPECT_TRUE(ValidateAnswersDocument(&D));
  }
}

TEST(NapAnalysisModule, AnEpochThatCannotBeHadEndsTheWalk) {
  TNapTest T;
  T.Night.Add(0, 40, "Sleep stage W");
  T.Night.Add(100, 0, "Nap starts");
  T.Night.Add(200, 0, "Nap ends");
  EXPECT_FALSE(T.Module.SetPeriodAndExecute(0, 10));
  EXPECT_EQ(T.Module.NapCount(), 0);
  // A rerun does not take the refused epoch for a grid.
  EXPECT_FALSE(T.Module.SetPeriodAndExecute(0, 10));
  EXPECT_EQ(T.Module.NapCount(), 0);
  EXPECT_TRUE(std::isnan(T.Module.AvgSleepOnset()));
}

}  // namespace
}  // namespace quorvel
