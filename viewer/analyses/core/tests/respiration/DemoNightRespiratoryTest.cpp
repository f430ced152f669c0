// The respiratory analysis against the plan of the demo night: over the whole night, the class of every planned
// and every scored apnea; on a one-hour cut, per class of event, the share of planned events found (sensitivity),
// the share of scored events that were planned (precision) and the mean onset error, kept as floors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "AnalysisTestSupport.h"
#include "testkit/TempFolder.h"
#include "tools/demo-data/DemoNight.h"
#include "tools/demo-data/DemoRecording.h"
#include "viewer/analyses/core/respiration/RespiratoryAnalysis.h"

namespace quorvel {
namespace {

using demodata::DemoNight;
using demodata::RespiratoryKind;
using testsupport::EdfBuilder;
using testsupport::EdfSignal;

// Flow, thorax, abdomen and SpO2 of the demo night from From for Seconds, in 1-s records (signals 0..3).
EdfBuilder DemoCut(const std::shared_ptr<const DemoNight>& Night, int64_t From, int64_t Seconds) {
  auto Full = std::make_shared<EdfBuilder>(demodata::MakeDemoRecording(Night));
  EdfBuilder Cut;
  Cut.Format(testsupport::EdfFormat::EdfPlusC).Start(2024, 1, 1, 22, 0, 0).RecordDuration(1).Records(Seconds);
  for (const char* Label : {"Resp nasal flow", "Resp thorax", "Resp abdomen", "SpO2"}) {
    int Index = 0;
    while (Full->Signal(Index).Label() != Label) ++Index;
    EdfSignal Signal = Full->Signal(Index);
    Signal.Blocks([Full, Index, From](int64_t Record, double, double, std::span<double> Out) {
      const EdfSignal& Source = Full->Signal(Index);
      std::vector<int16_t> Digital(Out.size());
      std::vector<double> Scratch;
      Source.FillRecord(Record + From, static_cast<double>(Record + From), 1, static_cast<int>(Out.size()), Digital,
                        Scratch);
      for (size_t K = 0; K < Out.size(); ++K) Out[K] = Source.ToPhysical(Digital[K]);
    });
    Cut.AddSignal(Signal);
  }
  Cut.AddAnnotationSignal(64);
  return Cut;
}

struct TClassScore {
  int32_t Planned = 0, Found = 0, Scored = 0, Right = 0;
  double OnsetError = 0;
  double Sensitivity() const { return Planned > 0 ? static_cast<double>(Found) / Planned : 1; }
  double Precision() const { return Scored > 0 ? static_cast<double>(Right) / Scored : 1; }
  double MeanOnsetError() const { return Found > 0 ? OnsetError / Found : 0; }
};

int32_t CodeOf(RespiratoryKind Kind) {
  switch (Kind) {
    case RespiratoryKind::ObstructiveApnea: return 2000;
    case RespiratoryKind::CentralApnea: return 2001;
    case RespiratoryKind::Hypopnea: return 2004;
  }
  return -1;
}

// Scores per code (2000, 2001, 2004) of the events against the planned events inside [From, From + Seconds):
// an event and a planned one match when they overlap and have the same class.
std::map<int32_t, TClassScore> Score(const DemoNight& Night, const TCustomEDFSignalAnalysis& A, double From,
                                     double Seconds) {
  std::map<int32_t, TClassScore> Result;
  struct TPlanned {
    int32_t Code;
    double Start, End;
  };
  std::vector<TPlanned> Plan;
  for (const auto& E : Night.Respiratory())
    if (E.Start >= From + 100 && E.End < From + Seconds) Plan.push_back({CodeOf(E.Kind), E.Start - From, E.End - From});
  for (const TPlanned& P : Plan) {
    TClassScore& S = Result[P.Code];
    ++S.Planned;
    for (int32_t I = 0; I < A.EventCount(); ++I) {
      const auto& E = A.GetEvent(I);
      if (E.Code() == P.Code && E.Onset() < P.End && E.End() > P.Start) {
        ++S.Found;
        S.OnsetError += std::fabs(static_cast<double>(E.Onset()) - P.Start);
        break;
      }
    }
  }
  for (int32_t I = 0; I < A.EventCount(); ++I) {
    const auto& E = A.GetEvent(I);
    if (E.Code() < 2000 || E.Code() > 2004 || E.Onset() < 100) continue;
    TClassScore& S = Result[E.Code()];
    ++S.Scored;
    for (const TPlanned& P : Plan)
      if (P.Code == E.Code() && E.Onset() < P.End && E.End() > P.Start) {
        ++S.Right;
        break;
      }
  }
  return Result;
}

// The truth table of the night's apneas against the analysis over the whole night: each planned apnea is scored
// in its class (obstructive or central), and every apnea scored was planned in the class it got.
TEST(DemoNightRespiratory, EveryPlannedApneaIsScoredInItsClass) {
  auto Night = std::make_shared<const DemoNight>();
  const auto Seconds = static_cast<int64_t>(Night->Seconds());
  testsupport::TTempFolder Dir;
  DemoCut(Night, 0, Seconds).WriteTo(Dir / "night.edf");
  auto List = testsupport::OpenList(Dir / "night.edf");
  TRespiratoryAnalysis A;
  A.SetFilesList(List.get());
  for (const int32_t Kind : {0, 1, 1, 2}) A.AddSignalOfKind("0:(" + std::to_string(A.InputCount()) + ")", Kind);
  ASSERT_TRUE(A.Run()) << A.Errors.GetText();
  // The class an event of the apnea family over [Start, End) was scored in; 0 when none was.
  const auto ScoredOver = [&A](double Start, double End) {
    for (int32_t I = 0; I < A.EventCount(); ++I) {
      const auto& E = A.GetEvent(I);
      if (E.Code() >= 2000 && E.Code() <= 2003 && E.Onset() < End && E.End() > Start) return E.Code();
    }
    return 0;
  };
  int32_t Central = 0;
  for (const auto& E : Night->Respiratory()) {
    if (E.Kind == RespiratoryKind::Hypopnea) continue;
    SCOPED_TRACE(::testing::Message() << "planned at " << E.Start << " s for " << E.End - E.Start << " s");
    EXPECT_EQ(ScoredOver(E.Start, E.End), CodeOf(E.Kind));
    Central += E.Kind == RespiratoryKind::CentralApnea ? 1 : 0;
  }
  EXPECT_GE(Central, 5);
  for (int32_t I = 0; I < A.EventCount(); ++I) {
    const auto& E = A.GetEvent(I);
    if (E.Code() < 2000 || E.Code() > 2003) continue;
    SCOPED_TRACE(::testing::Message() << "scored at " << E.Onset() << " s");
    const auto Planned = std::find_if(Night->Respiratory().begin(), Night->Respiratory().end(), [&E](const auto& P) {
      return P.Kind != RespiratoryKind::Hypopnea && E.Onset() < P.End && E.End() > P.Start;
    });
    ASSERT_NE(Planned, Night->Respiratory().end());
    EXPECT_EQ(E.Code(), CodeOf(Planned->Kind));
  }
}

TEST(DemoNightRespiratory, TheFifthHourKeepsItsFloors) {
  // The night's fifth hour with 100 s before it for the lead-in and the levels; the first 100 s of the cut
  // are not scored.
  auto Night = std::make_shared<const DemoNight>();
  const int64_t From = 5 * 3600 - 100;
  const int64_t Seconds = 3700;
  testsupport::TTempFolder Dir;
  DemoCut(Night, From, Seconds).WriteTo(Dir / "cut.edf");
  auto List = testsupport::OpenList(Dir / "cut.edf");
  TRespiratoryAnalysis A;
  A.SetFilesList(List.get());
  for (const int32_t Kind : {0, 1, 1, 2}) A.AddSignalOfKind("0:(" + std::to_string(A.InputCount()) + ")", Kind);
  ASSERT_TRUE(A.Run()) << A.Errors.GetText();
  auto Scores = Score(*Night, A, static_cast<double>(From), static_cast<double>(Seconds));
  // Measured: obstructive 12 of 13 found, 12 of 12 right, 1.9 s; hypopneas 5 of 9, 5 of 5, 0.7 s (a planned
  // hypopnea whose desaturation stays under the analysis' 4 % is not scored). The hour holds one central apnea:
  // the test above checks them all.
  struct TFloor {
    int32_t Code;
    double Sensitivity, Precision, OnsetError;
  };
  for (const TFloor F : {TFloor{2000, 0.9, 0.85, 2.5}, TFloor{2004, 0.5, 0.9, 1.0}}) {
    SCOPED_TRACE(F.Code);
    const TClassScore& S = Scores[F.Code];
    EXPECT_GE(S.Planned, 5);
    EXPECT_GE(S.Sensitivity(), F.Sensitivity);
    EXPECT_GE(S.Precision(), F.Precision);
    EXPECT_LE(S.MeanOnsetError(), F.OnsetError);
  }
}

}  // namespace
}  // namespace quorvel
