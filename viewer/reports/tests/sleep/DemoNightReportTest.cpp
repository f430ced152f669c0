// The respiratory, desaturation and leg-movement figures of a whole synthetic night against the plan of that
// night: the counts and indexes are counted here straight from the demo night's own event lists and hypnogram,
// sharing nothing with the modules.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ReportsTestSupport.h"
#include "tools/demo-data/DemoNight.h"
#include "viewer/reports/sleep/HypnogramAnalysisModule.h"
#include "viewer/reports/sleep/LMAnalysisModule.h"
#include "viewer/reports/sleep/SleepAnalysisXMLReportGenerator.h"
#include "viewer/reports/sleep/SleepApneasModule.h"

namespace quorvel {
namespace {

using demodata::DemoNight;
using demodata::Stage;

TEST(DemoNightReport, CountsAndIndexesMatchThePlannedNight) {
  const DemoNight Plan;
  // The cast drops an epoch that is begun but not complete, and NightEnd below is built from the
  // same whole number.
  const int64_t Records = static_cast<int64_t>(Plan.Seconds() / DemoNight::EpochSeconds);
  reportstest::TAnnotationFile Night(Records);
  Night.File.Annotations().BeginUpdate();
  // An annotation without a duration is stored with 0.
  for (const demodata::Annotation& A : Plan.Annotations()) Night.Add(A.Onset, A.Duration.value_or(0), A.Text);
  Night.File.Annotations().EndUpdate();

  TEDFplusSleepAnalysisXMLReportGenerator Generator;
  Generator.SetEDFFile(&Night.File);
  TCustomEDFplusAnalysisModuleList& List = Generator.ModuleList();
  // The list takes ownership of each module; the plain pointers kept here only read the results
  // and are valid no longer than the generator's list.
  auto* Hypnogram = static_cast<THypnogramModule*>(List.Add(std::make_unique<THypnogramModule>(&List)));
  // Stage 1 has to count as sleep in all three settings, because the count below takes every epoch
  // other than W as sleep.
  Hypnogram->SetSleepOnsetIncludesStage1(true);
  Hypnogram->SetTSPIncludesStage1(true);
  Hypnogram->SetTSTIncludesStage1(true);
  auto* Apneas = static_cast<TSleepApneasModule*>(List.Add(std::make_unique<TSleepApneasModule>(&List)));
  auto* Desats = static_cast<TSleepDesaturationsModule*>(List.Add(std::make_unique<TSleepDesaturationsModule>(&List)));
  auto* LM = static_cast<TLMAnalysisModule*>(List.Add(std::make_unique<TLMAnalysisModule>(&List)));
  const double NightEnd = static_cast<double>(Records) * DemoNight::EpochSeconds;
  // The modules are all added before the run, and their figures are read only after it has
  // succeeded.
  ASSERT_TRUE(Generator.Run(0, NightEnd));

  // The plan's hypnogram: sleep time, sleep onset and the end of the last sleep epoch.
  double TST = 0;
  // -1 stands for no sleep found yet. The start is set once and the end moves with each sleep
  // epoch: with 30-s epochs, sleep in epochs 4 to 10 gives 120 and 330.
  double SleepStart = -1, SleepEnd = -1;
  for (size_t E = 0; E < Plan.Epochs().size() && (static_cast<double>(E) + 1) * DemoNight::EpochSeconds <= NightEnd;
       ++E) {
    if (Plan.Epochs()[E] == Stage::W) continue;
    TST += DemoNight::EpochSeconds;
    if (SleepStart < 0) SleepStart = static_cast<double>(E) * DemoNight::EpochSeconds;
    SleepEnd = (static_cast<double>(E) + 1) * DemoNight::EpochSeconds;
  }
  // Keeps the test from passing on a night with hardly any sleep, and TST is a divisor further
  // down.
  ASSERT_GT(TST, 3600);
  EXPECT_EQ(Hypnogram->TST(), TST);

  int32_t Obstructive = 0, Central = 0, Hypopneas = 0;
  for (const demodata::RespiratoryEvent& E : Plan.Respiratory()) {
    Obstructive += E.Kind == demodata::RespiratoryKind::ObstructiveApnea;
    Central += E.Kind == demodata::RespiratoryKind::CentralApnea;
    Hypopneas += E.Kind == demodata::RespiratoryKind::Hypopnea;
  }
  ASSERT_GT(Obstructive + Central + Hypopneas, 10);
  EXPECT_EQ(Apneas->ClassCount()[0], Obstructive);
  EXPECT_EQ(Apneas->ClassCount()[1], Central);
  EXPECT_EQ(Apneas->ClassCount()[ApneaClassHypopnea], Hypopneas);
  // The total must be these three kinds alone, so an event counted in a further class fails here.
  EXPECT_EQ(Apneas->Count(), Obstructive + Central + Hypopneas);
  // The two indexes differ in both parts: AHI includes hypopneas and divides by hours of sleep, AI
  // leaves them out and divides by the whole period. For example, 48 events in 21600 s of sleep
  // give an AHI of 8.
  EXPECT_NEAR(static_cast<double>(Apneas->AHI()[rtTST]), (Obstructive + Central + Hypopneas) / (TST / 3600), 1e-9);
  EXPECT_NEAR(static_cast<double>(Apneas->AI()[rtReport]), (Obstructive + Central) / (NightEnd / 3600), 1e-9);
  // Every event is followed by one desaturation.
  EXPECT_EQ(Desats->Count(), static_cast<int32_t>(Plan.Respiratory().size()));
  EXPECT_NEAR(static_cast<double>(Desats->DI()[rtTST]), static_cast<double>(Plan.Respiratory().size()) / (TST / 3600),
              1e-9);

  int32_t Movements = 0, WithArousal = 0, InSleep = 0, InWake = 0;
  for (const demodata::LegMovement& M : Plan.LegMovements()) {
    ++Movements;
    WithArousal += M.Arousal;
    // Wake is tested first, so a movement in a wake epoch between sleep onset and the last sleep
    // epoch counts as wake and not as sleep.
    if (Plan.StageAt(M.Start) == Stage::W)
      ++InWake;
    else if (SleepStart <= M.Start && M.Start <= SleepEnd)
      ++InSleep;
  }
  ASSERT_GT(Movements, 20);
  const TLMStatistics& S = LM->LM();
  EXPECT_EQ(S.Count[LMCategoryTIB], Movements);
  EXPECT_EQ(S.ArousalCount[LMCategoryTIB], WithArousal);
  EXPECT_EQ(S.Count[LMCategoryWake], InWake);
  EXPECT_EQ(S.Count[LMCategoryTST], InSleep);
  // Movements in sleep are divided by sleep time, those of the TIB category by the whole night.
  EXPECT_NEAR(static_cast<double>(S.PerHour[LMCategoryTST]), InSleep / (TST / 3600), 1e-9);
  EXPECT_NEAR(static_cast<double>(S.PerHour[LMCategoryTIB]), Movements / (NightEnd / 3600), 1e-9);
}

}  // namespace
}  // namespace quorvel
