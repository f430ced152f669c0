// The leg-movement module: movements, stages, sequences, counts and answers. The CSV export is in
// LMAnalysisModule_Export.cpp.
#include "viewer/reports/sleep/LMAnalysisModule.h"

#include <cmath>
#include <exception>

#include "foundation/Format.h"
#include "foundation/log/ApplicationLog.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/SleepStage.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "viewer/reports/framework/EDFplusAnalysisModuleList.h"
#include "viewer/reports/info/HistogramModules.h"
#include "viewer/reports/sleep/CustomHypnogramModule.h"

namespace quorvel {

namespace {

// Marks a value that cannot be computed, such as a rate over a category without recorded time, so
// that it differs from a real 0.
constexpr long double LMNaN = std::numeric_limits<long double>::quiet_NaN();
// Stands for a window edge that does not exist. With both edges at this value no ordinary onset
// lies between them, so the comparisons need no special case for a night without sleep.
constexpr long double LMNoTime = std::numeric_limits<long double>::max();
constexpr int32_t LMStageClassNone = 7;

// Indexed by the LMCategory constants, so the order must match them. The names also become the
// endings of the answer Ids, so changing one changes the Ids written to the report.
const char* const LMCategoryNames[LMCategoryCount] = {"Wake", "TST", "NREM", "REM", "TIB"};

// Texts that look like limb movements: those the module does not read are named in its answers.
const char* const LooksLikeLimbMovement = "(?i)(limb|leg\\ ?mov|\\bplms?\\b|\\blms?\\b)";

// The stage category of a stage class: wake, NREM (stages 1 to 4) or REM; -1 for the others.
int32_t StageCategoryOfClass(int32_t StageClass) {
  // The result is a category index, not a stage class. Stage classes 1 to 4 collapse into NREM,
  // and a class without a category gives -1, which ForCategories takes as TIB only.
  if (StageClass == StageClassWake) return LMCategoryWake;
  if (StageClass >= 1 && StageClass <= 4) return LMCategoryNREM;
  if (StageClass == StageClassREM) return LMCategoryREM;
  return -1;
}

// The answer Ids of a family: the base Id (TIB), then the categories 0 to 3.
std::vector<std::pair<std::string, size_t>> FamilyIds(const std::string& BaseId) {
  std::vector<std::pair<std::string, size_t>> Ids{{BaseId, LMCategoryTIB}};
  // Stops before TIB, the last category, because TIB already has the bare Id. A base "X" gives X,
  // X_Wake, X_TST, X_NREM and X_REM.
  for (int32_t C = 0; C < LMCategoryTIB; ++C)
    Ids.emplace_back(BaseId + "_" + LMCategoryNames[C], static_cast<size_t>(C));
  return Ids;
}

// The types are those of IntervalWindow, and the two must be extended together. Any other type
// throws, so a wrong parameter also makes GetParameterDescriptions throw.
std::string IntervalTypeName(int32_t IntervalType) {
  if (IntervalType == 0) return "TIB";
  if (IntervalType == 1) return "TSP";
  throw ERangeError("Invalid interval type");
}

long double LMOnsetOf(const TLMAnnotationList& Movements, int32_t Index) {
  return Movements[static_cast<size_t>(Index)]->Annotation->Onset();
}

}  // namespace

std::string LMCategoryName(int32_t Category) {
  if (Category < 0 || Category >= LMCategoryCount) throw ERangeError("Invalid period");
  return LMCategoryNames[Category];
}

// Assigning a fresh object zeroes the counts, sums and means. The rates are then set to NaN,
// because FinishStatistics leaves them untouched where a category has no seconds.
void TLMStatistics::Clear() {
  *this = TLMStatistics();
  PerHour.fill(LMNaN);
  ArousalPerHour.fill(LMNaN);
}

// ---- TCustomLMAnalysisModule ----

TCustomLMAnalysisModule::TCustomLMAnalysisModule(TCustomEDFplusAnalysisModuleList* ModuleList)
    : TCustomSleepModule(ModuleList) {
  SetName("SleepLM");
  // The movements in any letter case; their stages are the hypnogram module's epochs.
  Iterator().SetFilter(TEDFplusLMAnnotations::Class().AnyCaseRegExpr());
  auto Histogram = std::make_unique<THistogram2DModule>(ModuleList);
  Histogram->SetTableName("InterLMIntervalHistogram");
  if (ModuleList != nullptr) {
    // The list owns the module from here on, and the raw pointer is kept only to fill it and to
    // find it again in the destructor.
    FHistogramModule = static_cast<THistogram2DModule*>(ModuleList->Add(std::move(Histogram)));
  } else {
    FOwnHistogramModule = std::move(Histogram);
    // Taken from the member after the move, since the local pointer is empty by then.
    FHistogramModule = FOwnHistogramModule.get();
  }
  // The members start with rates of 0; clearing them here makes the rates NaN even before the
  // first Execute.
  FLM.Clear();
  FPLM.Clear();
  FILM.Clear();
}

TCustomLMAnalysisModule::~TCustomLMAnalysisModule() {
  TCustomEDFplusAnalysisModuleList* List = ModuleList();
  // Without a list, or with a histogram module of its own, there is nothing to remove: the
  // unique_ptr frees it.
  if (List == nullptr || FOwnHistogramModule) return;
  for (int32_t I = 0; I < List->Count(); ++I) {
    // Searches by address instead of keeping an index, since positions in the list can shift. If
    // the module is no longer in the list, nothing is deleted.
    if (List->Items(I) == FHistogramModule) {
      List->Delete(I);
      break;
    }
  }
}

void TCustomLMAnalysisModule::SetExportInfo(std::unique_ptr<TLMAnalysisLMIntervalHistogramExportInfo> Info) {
  FExportInfo = std::move(Info);
}

void TCustomLMAnalysisModule::ClearResults() {
  TCustomSleepModule::ClearResults();
  FMovements.clear();
  FUnread.clear();
  FLM.Clear();
  FPLM.Clear();
  FILM.Clear();
  FPeriodicityIndex.fill(0);
  // Makes one zeroed row of bins per category, so that HistogramText and CountIntervalHistogram
  // can index a row without a size check.
  FBins.assign(LMCategoryCount, {});
  // Empties the table as well, so that it does not go on showing the curve of an earlier run.
  if (FHistogramModule != nullptr) FHistogramModule->SetHistogramData("");
  // New results may be exported again; WriteXML sets the flag once their line has been written.
  FResultsExported = false;
}

bool TCustomLMAnalysisModule::Execute() {
  try {
    if (!TCustomSleepModule::Execute()) return false;
    // Must come before the texts and movements are read, so that annotations just outside the
    // period edge are visited too. LiesInPeriod then decides which of them count.
    WidenIteratorByTolerance();
    FUnread = UnreadTexts(LooksLikeLimbMovement, TEDFplusLMAnnotations::Class());
    if (!GetLimbMovements() || FMovements.empty()) return true;
    // Comes before every count: ForCategories reads the sleep window and FinishStatistics the
    // category seconds that are set here.
    PrepareStages();
    // The order matters. CountPeriodicity divides by the counts CountAllLM has made, and each
    // FindSequences call resets the sequence flags, so after a full run the flags describe the
    // periodicity sequences, not the PLM ones. The first step that fails ends the chain.
    return CountAllLM() && CountIntervalHistogram() && CountPLM() && CountILM() && CountPeriodicity();
  } catch (const std::exception& E) {
    ApplicationLog().LogException(E);
    return false;
  }
}

bool TCustomLMAnalysisModule::GetLimbMovements() {
  FMovements.clear();
  try {
    const TCustomHypnogramModule* H = HypnogramModule();
    for (bool Found = Iterator().First(); Found; Found = Iterator().Next()) {
      TEDFPlusAnnotation* A = Iterator().Current();
      // The widened iterator also returns annotations beyond the period, which are dropped here.
      if (!LiesInPeriod(A->Onset(), A->Duration())) continue;
      const int32_t Code = TEDFplusLMAnnotations::Class().CodeOfText(StripAnnotationTag(A->Text()));
      // 3001 is the movement with arousal, as AddMovement counts it. Another code throws, and the
      // handler below then drops the movements collected so far, so no partial list remains.
      if (Code != 3000 && Code != 3001) throw EEDFplusAnalysisException("Unrecognized LM annotation");
      // The stage of the report's epoch that holds the movement's onset.
      const int32_t StageClass = H != nullptr ? H->StageClassAt(CountedAt(A->Onset())) : LMStageClassNone;
      FMovements.push_back(std::make_unique<TLMAnnotation>(A, Code, StageClass));
    }
    return true;
  } catch (const std::exception& E) {
    ApplicationLog().LogExceptionIn(E, this, "GetLimbMovements", lcException);
    FMovements.clear();
    return false;
  }
}

void TCustomLMAnalysisModule::PrepareStages() {
  // Without a hypnogram module the stage categories keep 0 seconds, which FinishStatistics reads
  // as "no rate".
  FCategorySeconds.fill(0);
  FSleepWindowStart = LMNoTime;
  FSleepWindowEnd = LMNoTime;
  if (const TCustomHypnogramModule* H = HypnogramModule()) {
    // From the start of the sleep-onset epoch to the end of the last epoch of the sleep period; none without sleep.
    if (H->SleepOnsetEpoch() >= 0 && H->LastSleepEpoch() >= 0) {
      const long double Start = H->GetIteratorStart();
      // An epoch index becomes seconds on the annotation time axis: with a grid start of 600 and
      // 30 s epochs, sleep onset in epoch 10 gives 600 + 10 x 30 = 900.
      FSleepWindowStart = Start + static_cast<long double>(H->SleepOnsetEpoch()) * H->Epoch();
      // The end of the sleep period is an offset from the grid start, so the same start is added.
      FSleepWindowEnd = Start + H->GetTSPEnd();
    }
    const TStageCounts& Stages = H->StageCount();
    const long double Epoch = H->Epoch();
    FCategorySeconds[LMCategoryWake] = Stages[StageClassWake] * Epoch;
    // Taken from the hypnogram module, not summed from the stage counts, because sleep time
    // follows that module's own rules. ForCategories likewise restricts TST movements to the sleep
    // window.
    FCategorySeconds[LMCategoryTST] = H->TST();
    // Stages 1 to 4 together: 20, 100, 30 and 10 epochs of 30 s give 160 x 30 = 4800 seconds.
    FCategorySeconds[LMCategoryNREM] = static_cast<long double>(Stages[1] + Stages[2] + Stages[3] + Stages[4]) * Epoch;
    FCategorySeconds[LMCategoryREM] = Stages[StageClassREM] * Epoch;
  }
  // Set outside the hypnogram branch, because the period length is known without any stages.
  FCategorySeconds[LMCategoryTIB] = PeriodEnd() - PeriodStart();
}

bool TCustomLMAnalysisModule::InSleepPeriod(long double EpochStart) const {
  // Half open: an epoch that starts exactly at the window's end is already outside. Without sleep
  // both edges are LMNoTime and the test is false.
  return FSleepWindowStart <= EpochStart && EpochStart < FSleepWindowEnd;
}

// The single place that decides where a movement counts, shared by the statistics, the histogram
// and the periodicity index. A movement in stage 2 inside the sleep window is added to NREM, TST
// and TIB; one in NREM after the window only to NREM and TIB. The categories therefore overlap and
// must not be summed.
void TCustomLMAnalysisModule::ForCategories(int32_t Index, const std::function<void(size_t Category)>& Add) const {
  const TLMAnnotation& M = *FMovements[static_cast<size_t>(Index)];
  const int32_t Stage = StageCategoryOfClass(M.StageClass);
  if (Stage >= 0) {
    Add(static_cast<size_t>(Stage));
    // In sleep: in an NREM or REM epoch of the sleep period.
    if ((Stage == LMCategoryNREM || Stage == LMCategoryREM) && InSleepPeriod(CountedAt(M.Annotation->Onset())))
      Add(LMCategoryTST);
  }
  Add(LMCategoryTIB);
}

void TCustomLMAnalysisModule::AddMovement(TLMStatistics& S, int32_t Index, long double Interval,
                                          bool HasInterval) const {
  const TLMAnnotation& M = *FMovements[static_cast<size_t>(Index)];
  // An interval counts in the categories of the movement that opens it, even if the next movement
  // lies in another stage.
  ForCategories(Index, [&](size_t C) {
    ++S.Count[C];
    if (M.Code == 3001) ++S.ArousalCount[C];
    S.DurationSum[C] += M.Annotation->Duration();
    ++S.DurationCount[C];
    // A movement without a successor still adds its duration but no interval, which is why
    // durations and intervals have separate divisors.
    if (HasInterval) {
      S.IntervalSum[C] += Interval;
      ++S.IntervalCount[C];
    }
  });
}

void TCustomLMAnalysisModule::FinishStatistics(TLMStatistics& S, bool PerHour) const {
  for (size_t C = 0; C < LMCategoryCount; ++C) {
    // Skips categories without time, which avoids a division by zero and leaves their rates NaN.
    if (PerHour && FCategorySeconds[C] > 0) {
      // 40 movements in 14400 seconds give 40 x 3600 / 14400 = 10 per hour.
      S.PerHour[C] = S.Count[C] * 3600 / FCategorySeconds[C];
      S.ArousalPerHour[C] = S.ArousalCount[C] * 3600 / FCategorySeconds[C];
    }
    // A category without movements keeps the mean of 0 set by Clear, unlike the rates.
    if (S.DurationCount[C] > 0) S.MeanDuration[C] = S.DurationSum[C] / S.DurationCount[C];
    if (S.IntervalCount[C] > 0) S.MeanInterval[C] = S.IntervalSum[C] / S.IntervalCount[C];
  }
}

bool TCustomLMAnalysisModule::CountAllLM() {
  const int32_t Count = static_cast<int32_t>(FMovements.size());
  for (int32_t I = 0; I < Count; ++I) {
    ApplicationLog().LogInteger(I, "Adding LM at index", lcProgress);
    ApplicationLog().LogInteger(I, "Adding LM duration at index", lcProgress);
    const bool HasNext = I + 1 < Count;
    if (HasNext) ApplicationLog().LogInteger(I, "Adding LM interval at index", lcProgress);
    // Intervals run from onset to onset, not from the end of one movement to the start of the
    // next. The last movement has none.
    AddMovement(FLM, I, HasNext ? LMOnsetOf(FMovements, I + 1) - LMOnsetOf(FMovements, I) : 0, HasNext);
  }
  // Without a hypnogram module no rates are computed here, not even for TIB.
  FinishStatistics(FLM, HypnogramModule() != nullptr);
  return true;
}

bool TCustomLMAnalysisModule::CountIntervalHistogram() {
  for (int32_t I = 0; I + 1 < static_cast<int32_t>(FMovements.size()); ++I) {
    const long double X = LMOnsetOf(FMovements, I + 1) - LMOnsetOf(FMovements, I);
    // Both limits are included. Intervals outside them are left out rather than put into the first
    // or last bin.
    if (X < HistogramMinInterval || X > HistogramMaxInterval) continue;
    // Bins are 2 seconds wide: 37.4 / 2 = 18.7 falls into bin 18, and exactly 100 into bin 50, the
    // last one.
    const auto Bin = static_cast<size_t>(std::trunc(X / 2));
    // Guards the array when HistogramMaxInterval is set higher than the bins reach: 102 / 2 = 51
    // is one past the last bin.
    if (Bin >= LMHistogramBinCount) continue;
    ForCategories(I, [&](size_t C) { ++FBins[C][Bin]; });
  }
  return true;
}

void TCustomLMAnalysisModule::IntervalWindow(int32_t IntervalType, long double& Start, long double& End) const {
  // The sleep window falls back to the whole period when there is no hypnogram module to define
  // it. With a hypnogram but no sleep it does not: both edges are then LMNoTime and no movement
  // qualifies.
  if (IntervalType == 0 || (IntervalType == 1 && HypnogramModule() == nullptr)) {
    // Every movement counted in the period (LiesInPeriod) lies in this window.
    Start = PeriodStart() - ReportEdgeTolerance;
    End = PeriodEnd() + ReportEdgeTolerance;
  } else if (IntervalType == 1) {
    Start = FSleepWindowStart;
    End = FSleepWindowEnd;
  } else {
    throw ERangeError("Invalid interval");
  }
}

std::optional<std::vector<int32_t>> TCustomLMAnalysisModule::FindSequences(int32_t IntervalType, int32_t MinCount,
                                                                           long double MinInterval,
                                                                           long double MaxInterval) {
  try {
    long double Start = 0;
    long double End = 0;
    IntervalWindow(IntervalType, Start, End);
    // Clears the flags of an earlier search, which may have used other limits.
    for (const auto& M : FMovements) M->FirstOfSequence = M->LastOfSequence = false;
    const auto InWindow = [&](int32_t I) {
      const long double Onset = LMOnsetOf(FMovements, I);
      // Both edges are included, unlike in InSleepPeriod; CountILM applies the same test to the
      // isolated movements.
      return Start <= Onset && Onset <= End;
    };
    std::vector<int32_t> Result;
    const int32_t Count = static_cast<int32_t>(FMovements.size());
    // MinCount is a number of movements, not of intervals: with 4, a run needs three linked
    // intervals. Shorter runs leave neither indexes nor flags.
    const auto Close = [&](int32_t First, int32_t Last) {
      if (Last - First + 1 < MinCount) return;
      for (int32_t I = First; I <= Last; ++I) Result.push_back(I);
      FMovements[static_cast<size_t>(First)]->FirstOfSequence = true;
      FMovements[static_cast<size_t>(Last)]->LastOfSequence = true;
    };
    int32_t SequenceStart = -1;
    // Looks at the interval from J to J + 1. With limits of 5 to 90 and a minimum of 4, onsets 0,
    // 20, 45, 70 and 200 link the first four; the interval of 130 closes the run, and the result
    // is 0, 1, 2, 3.
    for (int32_t J = 0; J + 1 < Count; ++J) {
      // No run can be open here: a link requires J + 1 to lie in the window too, so a run has been
      // closed before its successor falls outside.
      if (!InWindow(J)) continue;
      const long double Interval = LMOnsetOf(FMovements, J + 1) - LMOnsetOf(FMovements, J);
      const bool Link = InWindow(J + 1) && MinInterval <= Interval && Interval <= MaxInterval;
      if (SequenceStart < 0) {
        if (Link) SequenceStart = J;
      } else if (!Link) {
        // J still belongs to the run, since the interval leading to it was a link; only J + 1 is
        // left out.
        Close(SequenceStart, J);
        SequenceStart = -1;
      }
    }
    // A run that is still open reaches the last movement, because the loop ends with the interval
    // that leads to it.
    if (SequenceStart >= 0) Close(SequenceStart, Count - 1);
    return Result;
  } catch (const std::exception& E) {
    ApplicationLog().LogExceptionIn(E, this, "FindSequences", lcException);
    // Differs from an empty list, which means that the search worked and found no sequence.
    return std::nullopt;
  }
}

bool TCustomLMAnalysisModule::CountPLM() {
  const auto Sequences = FindSequences(PLMIntervalType, PLMMinCount, PLMMinInterval, PLMMaxInterval);
  if (!Sequences) return false;
  const std::vector<int32_t>& S = *Sequences;
  for (size_t K = 0; K < S.size(); ++K) {
    // The flag stops the pause between two sequences from counting as a PLM interval. Within a
    // sequence the next entry is also the next movement of the period.
    const bool HasNext = !FMovements[static_cast<size_t>(S[K])]->LastOfSequence && K + 1 < S.size();
    AddMovement(FPLM, S[K], HasNext ? LMOnsetOf(FMovements, S[K + 1]) - LMOnsetOf(FMovements, S[K]) : 0, HasNext);
  }
  FinishStatistics(FPLM, true);
  return true;
}

bool TCustomLMAnalysisModule::CountILM() {
  // The same search as in CountPLM, so that each movement in the window is either periodic or
  // isolated, never both.
  const auto Sequences = FindSequences(PLMIntervalType, PLMMinCount, PLMMinInterval, PLMMaxInterval);
  if (!Sequences) return false;
  std::vector<bool> InSequence(FMovements.size(), false);
  for (const int32_t I : *Sequences) InSequence[static_cast<size_t>(I)] = true;
  long double Start = 0;
  long double End = 0;
  IntervalWindow(PLMIntervalType, Start, End);
  const int32_t Count = static_cast<int32_t>(FMovements.size());
  for (int32_t I = 0; I < Count; ++I) {
    const long double Onset = LMOnsetOf(FMovements, I);
    // Movements outside the window are neither periodic nor isolated, though CountAllLM has
    // counted them.
    if (InSequence[static_cast<size_t>(I)] || Onset < Start || Onset > End) continue;
    const bool HasNext = I + 1 < Count;
    // Measured to the next movement of the period, whether that one is isolated or part of a
    // sequence.
    AddMovement(FILM, I, HasNext ? LMOnsetOf(FMovements, I + 1) - Onset : 0, HasNext);
  }
  FinishStatistics(FILM, HypnogramModule() != nullptr);
  return true;
}

bool TCustomLMAnalysisModule::CountPeriodicity() {
  // Uses its own limits; by default the shortest interval is 10 seconds instead of 5, so these
  // sequences can differ from the PLM ones.
  const auto Sequences = FindSequences(PIIntervalType, PIMinCount, PIMinInterval, PIMaxInterval);
  if (!Sequences) return false;
  TLMCategoryCounts Periodic{};
  for (const int32_t I : *Sequences) {
    // A sequence of n movements has n - 1 intervals, so its last movement adds none.
    if (!FMovements[static_cast<size_t>(I)]->LastOfSequence) ForCategories(I, [&](size_t C) { ++Periodic[C]; });
  }
  for (size_t C = 0; C < LMCategoryCount; ++C) {
    // Periodic intervals over all intervals: 11 movements with one sequence of 5 give 4 / 10 = 0.4
    // for TIB. Fewer than two movements have no interval, which would mean dividing by zero or
    // less, so the index is NaN.
    FPeriodicityIndex[C] =
        FLM.Count[C] >= 2 ? static_cast<long double>(Periodic[C]) / static_cast<long double>(FLM.Count[C] - 1) : LMNaN;
  }
  return true;
}

std::string TCustomLMAnalysisModule::HistogramText(int32_t Category) const {
  if (FBins.empty()) return "";
  // The checked access throws for a category outside the table.
  const auto& Bins = FBins.at(static_cast<size_t>(Category));
  // The first bin gets a single point at 1, not a pair starting at 0.
  std::string Text = "[[1," + std::to_string(Bins[0]) + "]";
  for (int32_t K = 1; K < LMHistogramBinCount; ++K) {
    const std::string Count = std::to_string(Bins[static_cast<size_t>(K)]);
    // Two points of equal height draw the flat top of a step: bin 1 gives [2,n][3,n] and bin 50
    // gives [100,n][101,n]. The points follow each other without a separator.
    for (const int32_t X : {2 * K, 2 * K + 1})
      Text.append("[").append(std::to_string(X)).append(",").append(Count).append("]");
  }
  return Text + "]";
}

bool TCustomLMAnalysisModule::WriteXML() {
  if (!TCustomSleepModule::WriteXML()) return false;
  try {
    TXMLNode Category = FindOrAddCategory("PSG_LimbMovements");
    if (Category == nullptr) return false;
    // Writes one value per category under the Ids of FamilyIds; Floats does the same for rates,
    // means and the index.
    const auto Counts = [&](const std::string& BaseId, const TLMCategoryCounts& Values) {
      for (const auto& [Id, C] : FamilyIds(BaseId)) SetIntegerAnswer(Category, Id, Values[C]);
    };
    const auto Floats = [&](const std::string& BaseId, const TLMCategoryValues& Values) {
      for (const auto& [Id, C] : FamilyIds(BaseId))
        SetFloatAnswer(Category, Id, Values[C], TFloatFormat::ffGeneral, 18, 0);
    };
    Counts("20081021_PSGLM_LM_Count", FLM.Count);
    Floats("20081021_PSGLM_LM_PerHour", FLM.PerHour);
    Counts("20081021_PSGLM_LMarrousal_Count", FLM.ArousalCount);
    Floats("20081021_PSGLM_LMarrousal_PerHour", FLM.ArousalPerHour);
    Floats("20120319_PSGLM_LM_MeanDuration", FLM.MeanDuration);
    Floats("20120319_PSGLM_LM_MeanInterval", FLM.MeanInterval);
    Counts("20120319_PSGLM_PLM_Count", FPLM.Count);
    Floats("20120319_PSGLM_PLM_PerHour", FPLM.PerHour);
    Counts("20120319_PSGLM_PLMarrousal_Count", FPLM.ArousalCount);
    Floats("20120319_PSGLM_PLMarrousal_PerHour", FPLM.ArousalPerHour);
    Floats("20120319_PSGLM_PLM_MeanDuration", FPLM.MeanDuration);
    Floats("20120319_PSGLM_PLM_MeanInterval", FPLM.MeanInterval);
    Counts("20120319_PSGLM_ILM_Count", FILM.Count);
    Floats("20120319_PSGLM_ILM_PerHour", FILM.PerHour);
    Counts("20120319_PSGLM_ILMarr_Count", FILM.ArousalCount);
    Floats("20120319_PSGLM_ILMarr_PerHour", FILM.ArousalPerHour);
    Floats("20120319_PSGLM_ILM_MeanDuration", FILM.MeanDuration);
    Floats("20120319_PSGLM_ILM_MeanInterval", FILM.MeanInterval);
    Floats("20120319_PSGLM_PeriodicityIndex", FPeriodicityIndex);
    SetStringAnswer(Category, "PSGLM_Unread", FUnread);
    // The table shows one category only, the same one that is exported below.
    if (FHistogramModule != nullptr) FHistogramModule->SetHistogramData(HistogramText(HistogramCategory));
    // One line per analysis made, not one per rendering of the report.
    if (!FResultsExported) FResultsExported = ExportIntervalHistogram(HistogramCategory);
    // After a failed export the flag stays false, so the next WriteXML tries again; after a
    // successful one this returns true without touching the file.
    return FResultsExported;
  } catch (const std::exception& E) {
    ApplicationLog().LogExceptionIn(E, this, "WriteXML", lcException);
    return false;
  }
}

bool TCustomLMAnalysisModule::GetParameterDescriptions(TNameValueLines& Lines) {
  // Built from the current parameters, so the text follows changed limits. The defaults give
  // "Sequence of at least 4 LM's, onset-onset interval 5-90 seconds (analysed period TIB)".
  Lines.SetValue("PLM",
                 Format("Sequence of at least %d LM's, onset-onset interval %g-%g seconds ",
                        {PLMMinCount, static_cast<double>(PLMMinInterval), static_cast<double>(PLMMaxInterval)}) +
                     "(analysed period " + IntervalTypeName(PLMIntervalType) + ")");
  Lines.SetValue(
      "Periodicity Index",
      Format("#Periodic LM intervals (at least %d LM's, onset-onset interval %g-%g seconds) / #LM intervals ",
             {PIMinCount, static_cast<double>(PIMinInterval), static_cast<double>(PIMaxInterval)}) +
          "(analysed period " + IntervalTypeName(PIIntervalType) + ")");
  // The bin width of 2 is written out here and must be kept equal to the divisor in
  // CountIntervalHistogram and the point spacing in HistogramText.
  Lines.SetValue("LM interval histogram",
                 Format("LM onset-onset interval (%g-%gs), bin width %ds, counted during %s",
                        {static_cast<double>(HistogramMinInterval), static_cast<double>(HistogramMaxInterval), 2,
                         LMCategoryName(HistogramCategory)}));
  return true;
}

}  // namespace quorvel
