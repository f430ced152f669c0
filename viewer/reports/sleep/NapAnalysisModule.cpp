// Naps of a daytime nap test: their latencies, the patient's reports and the average sleep-onset latencies.
#include "viewer/reports/sleep/NapAnalysisModule.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "foundation/NumericHelpers.h"
#include "foundation/TextHelpers.h"
#include "foundation/log/ApplicationLog.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/edf/EDFFile.h"

namespace quorvel {

namespace {

// Pairs the nap start and end annotations of a file, measures each pair against the sleep-stage
// epochs and averages the latencies. Execute points FStages at the epochs of the run and hands
// each pair to AnalyseNap, which appends to FNaps; ComputeAverages then fills MinLatency and both
// averages. GetValue and WriteXML only hand out what that run left, so Execute has to come first.
// NaN stands for a latency that does not exist until GetValue turns it into -1.
constexpr long double NaN = std::numeric_limits<long double>::quiet_NaN();
// The latency counted for a nap without sleep in the average of a multiple sleep latency test.
constexpr long double NoSleepLatency = 1200;

// Equal within the tolerance of extended numbers, NaN equal to NaN.
bool SameValue(long double A, long double B) {
  if (std::isnan(A) || std::isnan(B)) return std::isnan(A) && std::isnan(B);
  return CompareFloatEps(A, B, 0) == 0;
}

// The code of an annotation text without its "@@" tag in a family; -1 for none.
int32_t CodeIn(const TCustomEDFplusAnnotations& Family, const std::string& Text) {
  // The text is cut at the first "@@", so "Nap starts@@X" is looked up as "Nap starts".
  const size_t Tag = Text.find("@@");
  return Family.CodeOfText(Tag == std::string::npos ? Text : Text.substr(0, Tag));
}

}  // namespace

// The latencies must begin as NaN: AnalyseNap writes one only while it is still NaN, which is how
// the first epoch of a stage wins over later ones.
TNapInfo::TNapInfo() : Latency1(NaN), Latency2(NaN), Latency3(NaN), Latency4(NaN), LatencyREM(NaN), MinLatency(NaN) {}

TNapAnalysisModule::TNapAnalysisModule(TCustomEDFplusAnalysisModuleList* ModuleList)
    : TCustomHypnogramModule(ModuleList), FAvgMSLTSleepOnset(NaN), FAvgSleepOnset(NaN) {
  SetName("NapAnalysisModule");
  SetHasTable(true);
  SetTableName("NapAnalysis");
  // GetValue compares against these same names. A column added here without a branch there yields
  // an empty value.
  ColumnList() = {"NapStart",
                  "NapEnd",
                  "NapDuration",
                  "Latency1",
                  "Latency2",
                  "Latency3",
                  "Latency4",
                  "LatencyREM",
                  "PatientReportsSleep",
                  "PatientReportsDream",
                  "SleepLatency"};
  Iterator().SetFilter(TEDFplusNapAnnotations::Class().AnyCaseRegExpr());
}

void TNapAnalysisModule::ClearResults() {
  TCustomHypnogramModule::ClearResults();
  FNaps.clear();
}

void TNapAnalysisModule::SetSleepScoreSet(uint8_t ScoreSet) {
  // Emptying the list first matters: AnalyseNap drops a nap that is already listed, so the
  // latencies measured under the former score set would otherwise stay.
  ClearResults();
  TCustomHypnogramModule::SetSleepScoreSet(ScoreSet);
  // The score set chooses the stages of a nap (AnalyseNap), not the annotations the module walks.
  Iterator().SetFilter(TEDFplusNapAnnotations::Class().AnyCaseRegExpr());
}

bool TNapAnalysisModule::Execute() {
  TCustomEDFplusAnnotationList* List = AnnotationList();
  Iterator().SetStartTime(List != nullptr ? List->FirstAnnotationOffset() : 0);
  Iterator().SetEndTime(List != nullptr ? List->LastAnnotationEndOffset() : 0);
  // The report's epochs, read once by its hypnogram module; on its own the module reads them itself.
  FStages = nullptr;
  // FStages borrows epochs that the hypnogram module or this module owns. If neither has any, it
  // stays null and the first complete nap makes Execute return false; a file without a complete
  // nap still succeeds.
  const TCustomHypnogramModule* H = HypnogramModule();
  if (H != nullptr && H->StageEpochsRead()) {
    FStages = &H->StageEpochs();
  } else if (ReadStageEpochs()) {
    FStages = &StageEpochs();
  }
  bool Result = true;
  const TEDFPlusAnnotation* Start = nullptr;
  for (bool Found = Iterator().First(); Found && Result; Found = Iterator().Next()) {
    const TEDFPlusAnnotation* A = Iterator().Current();
    const int32_t Code = CodeIn(TEDFplusNapAnnotations::Class(), A->Text());
    // Code 4 opens a nap and code 5 closes it. A second start before an end replaces the first:
    // starts at 100 s and 160 s with an end at 400 s give one nap from 160 s. An end without a
    // start is passed over, and so is a start that is never closed.
    if (Code == 4) {
      Start = A;
    } else if (Code == 5 && Start != nullptr) {
      Result = AnalyseNap(Start->Onset(), A->Onset());
      Start = nullptr;
    }
  }
  // Runs after a failed nap too, so that the averages and the row count match the naps that remain
  // in the list.
  ComputeAverages();
  SetRowCount(NapCount());
  return Result;
}

bool TNapAnalysisModule::AnalyseNap(long double Start, long double End) {
  // Stages refused (the reason is in the ErrorText of whoever read them) give no nap.
  if (FStages == nullptr || FStages->Fault != TSleepStageEpochsFault::None) {
    if (FStages != nullptr && ErrorText().empty()) {
      const std::string FileName = EDFFile() != nullptr ? EDFFile()->FileName() : std::string("the annotation file");
      SetErrorText(ReportStageRefusalText(*FStages, FileName));
    }
    return false;
  }
  const TSleepStageEpochs& Stages = *FStages;
  // The epochs the nap reaches into, on the scoring's grid; without stages, epochs of the default length from the
  // file start. A mark a little off an epoch edge keeps to it.
  const long double Length = Stages.Epoch > 0 ? Stages.Epoch : DefaultEpoch();
  const long double Phase = Stages.Epoch > 0 ? Stages.Start : 0;
  // The nap grows outwards to whole epochs. With 30 s epochs from 0, marks at 95 s and 290 s
  // become 90 s and 300 s, a duration of 210 s. The max keeps the duration from turning negative
  // when the end lies before the start.
  const long double S0 = GridLineAtOrBefore(Start, Phase, Length);
  const long double E0 = std::max(S0, GridLineAtOrAfter(End, Phase, Length));

  auto Nap = std::make_unique<TNapInfo>();
  TNapInfo& N = *Nap;
  // The nap joins the list before it is filled in. N stays valid because the list holds a pointer
  // to the object, but each way out that rejects the nap must take this last entry off again.
  FNaps.push_back(std::move(Nap));
  try {
    N.NapStart = static_cast<TDateTime>(ListStartPlusSeconds(S0));
    N.NapEnd = static_cast<TDateTime>(ListStartPlusSeconds(E0));
    N.NapDuration = E0 - S0;
    // The latency to a stage is the time from the nap's start to its first epoch of that stage.
    if (Stages.Epoch > 0) {
      const int64_t First = Stages.EpochIndexAt(S0);
      // Both edges lie on the grid, so the quotient is whole apart from floating-point error,
      // which the rounding removes: 210 s over 30 s gives 7 epochs.
      const auto Count = static_cast<int64_t>(std::llround((E0 - S0) / Length));
      for (int64_t I = 0; I < Count; ++I) {
        long double* Latency = nullptr;
        switch (Stages.StageOfEpoch(First + I)) {
          case TSleepStage::Stage1: Latency = &N.Latency1; break;
          case TSleepStage::Stage2: Latency = &N.Latency2; break;
          case TSleepStage::Stage3: Latency = &N.Latency3; break;
          case TSleepStage::Stage4: Latency = &N.Latency4; break;
          case TSleepStage::REM: Latency = &N.LatencyREM; break;
          default: break;
        }
        // Only the first epoch of a stage counts. If stage 2 first appears at I = 4 with 30 s
        // epochs, its latency is 120 s; a stage in the nap's first epoch gives 0, which is a real
        // latency and not a missing one.
        if (Latency != nullptr && std::isnan(*Latency)) *Latency = static_cast<long double>(I) * Length;
      }
    }
    // '-' remains when the nap holds no report of that kind. Of several reports on the same
    // question, the last one the iterator delivers decides.
    N.PatientReportsSleep = '-';
    N.PatientReportsDream = '-';
    TEDFplusAnnotationListIterator Reports;
    Reports.SetList(AnnotationList());
    Reports.SetFilter(TEDFplusPatientReportsAnnotations::Class().AnyCaseRegExpr());
    Reports.SetStartTime(S0);
    Reports.SetEndTime(E0);
    for (bool Found = Reports.First(); Found; Found = Reports.Next()) {
      switch (CodeIn(TEDFplusPatientReportsAnnotations::Class(), Reports.Current()->Text())) {
        case 6: N.PatientReportsSleep = 'Y'; break;
        case 7: N.PatientReportsSleep = 'N'; break;
        case 8: N.PatientReportsDream = 'Y'; break;
        case 9: N.PatientReportsDream = 'N'; break;
        default: break;
      }
    }
    // The search leaves out the last entry, which is N itself and would match at once. Only start,
    // end and duration are compared, so the entry found earlier stays, and N must not be used
    // after the pop.
    const bool Known = std::any_of(FNaps.begin(), FNaps.end() - 1, [&N](const std::unique_ptr<TNapInfo>& Other) {
      return SameValue(Other->NapStart, N.NapStart) && SameValue(Other->NapEnd, N.NapEnd) &&
             SameValue(Other->NapDuration, N.NapDuration);
    });
    if (Known) FNaps.pop_back();
    return true;
  } catch (const std::exception& E) {
    FNaps.pop_back();
    ApplicationLog().LogException(E);
    return false;
  }
}

// FAvgSleepOnset leaves out naps without sleep, while FAvgMSLTSleepOnset counts them as 1200 s.
// Naps with smallest latencies of 300 s, 600 s and none give 450 s and 700 s. When no nap has
// sleep, the first is NaN and the second 1200.
void TNapAnalysisModule::ComputeAverages() {
  if (FNaps.empty()) {
    FAvgSleepOnset = NaN;
    FAvgMSLTSleepOnset = NaN;
    return;
  }
  long double Sum = 0;
  long double MSLTSum = 0;
  int32_t Asleep = 0;
  for (const auto& N : FNaps) {
    N->MinLatency = NaN;
    for (long double L : {N->Latency1, N->Latency2, N->Latency3, N->Latency4, N->LatencyREM}) {
      if (!std::isnan(L) && (std::isnan(N->MinLatency) || L < N->MinLatency)) N->MinLatency = L;
    }
    if (!std::isnan(N->MinLatency)) {
      Sum += N->MinLatency;
      ++Asleep;
    }
    MSLTSum += std::isnan(N->MinLatency) ? NoSleepLatency : N->MinLatency;
  }
  FAvgSleepOnset = Asleep > 0 ? Sum / Asleep : NaN;
  FAvgMSLTSleepOnset = MSLTSum / static_cast<long double>(FNaps.size());
}

void TNapAnalysisModule::GetValue(const std::string& Column, TVariant& Value) {
  // The value stays empty without a data set, for a row outside the naps and for an unknown
  // column.
  Value = std::monostate();
  if (DataSet() == nullptr) return;
  const int32_t Row = DataSet()->RecNo();
  if (Row < 0 || Row >= NapCount()) return;
  const TNapInfo& N = *FNaps[static_cast<size_t>(Row)];
  const auto Latency = [&Value](long double L) {
    if (std::isnan(L))
      Value = int32_t{-1};
    else
      Value = static_cast<double>(std::max(L, 0.0L));
  };
  if (SameText(Column, "NapStart"))
    Value = N.NapStart;
  else if (SameText(Column, "NapEnd"))
    Value = N.NapEnd;
  else if (SameText(Column, "NapDuration"))
    Value = static_cast<double>(N.NapDuration);
  else if (SameText(Column, "Latency1"))
    Latency(N.Latency1);
  else if (SameText(Column, "Latency2"))
    Latency(N.Latency2);
  else if (SameText(Column, "Latency3"))
    Latency(N.Latency3);
  else if (SameText(Column, "Latency4"))
    Latency(N.Latency4);
  else if (SameText(Column, "LatencyREM"))
    Latency(N.LatencyREM);
  else if (SameText(Column, "PatientReportsSleep"))
    Value = std::string(1, N.PatientReportsSleep);
  else if (SameText(Column, "PatientReportsDream"))
    Value = std::string(1, N.PatientReportsDream);
  else if (SameText(Column, "SleepLatency"))
    Latency(N.MinLatency);
}

bool TNapAnalysisModule::WriteXML() {
  if (!TCustomHypnogramModule::WriteXML()) return false;
  TXMLNode Category = FindOrAddCategory("PSG_Nap");
  if (Category == nullptr) return false;
  SetFloatAnswer(Category, "20090403_PSGNap_AvgSleepOnset", FAvgSleepOnset, TFloatFormat::ffGeneral, 18, 0);
  SetFloatAnswer(Category, "20090403_PSGNap_AvgMSLTSleepOnset", FAvgMSLTSleepOnset, TFloatFormat::ffGeneral, 18, 0);
  return true;
}

}  // namespace quorvel
