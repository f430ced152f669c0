// The respiratory-event and desaturation modules.
#include "viewer/reports/sleep/SleepApneasModule.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "viewer/reports/sleep/CustomHypnogramModule.h"

namespace quorvel {

namespace {

// Stands for "no value" in onsets and indexes. NaN compares unequal to everything, itself
// included, so it has to be tested with std::isnan.
constexpr long double RespNaN = std::numeric_limits<long double>::quiet_NaN();

const char* const RespiratoryCategory = "PSG_Respiratory";

// Texts that look like respiratory events: those the apnea module does not read are named in its answers.
const char* const LooksLikeRespiratoryEvent = "(?i)(apn|hypopn|\\brera)";
// Texts that look like desaturations ("SpO2 desaturation", "Desat"): those the desaturation module does not read.
const char* const LooksLikeDesaturation = "(?i)desat";

// Names one value for each reference time. If ReferenceTimeCount grew without another NaN here,
// the added slot would start as 0 and read as a real index of no events per hour.
TReferenceIndexes NaNIndexes() { return {RespNaN, RespNaN, RespNaN, RespNaN}; }

}  // namespace

// ---- TEventDurations ----

void TEventDurations::Clear() { *this = TEventDurations(); }

// Leaves Mean alone until Finish runs. Durations of 12, 0 and 18 give Count 3, Total 30, Minimum 0
// and Maximum 18, and Finish then sets Mean to 10.
void TEventDurations::Add(long double Duration) {
  ++Count;
  Total += Duration;
  // A zero duration is a minimum like any other: "unset" is a flag of its own, not the value 0.
  Minimum = HasMinimum ? std::min(Minimum, Duration) : Duration;
  HasMinimum = true;
  // Needs no flag like the minimum's, because a start value of 0 cannot exceed a real duration;
  // this relies on durations not being negative.
  Maximum = std::max(Maximum, Duration);
}

// The mean is a snapshot: an event added afterwards changes it only when this runs again. Without
// events it stays NaN.
void TEventDurations::Finish() {
  if (Count > 0) Mean = Total / Count;
}

// ---- TCustomRespiratorySleepModule ----

void TCustomRespiratorySleepModule::ClearResults() {
  TCustomSleepModule::ClearResults();
  FDurations.Clear();
  FFirstOnset = RespNaN;
  FLastOnset = RespNaN;
}

// Runs the loop both modules share and leaves to them only CountEvent, once for each event taken,
// and FinishResults, once at the end. Nothing here resets the totals or onsets, so they must be
// clear before the loop starts.
bool TCustomRespiratorySleepModule::Execute() {
  if (!TCustomSleepModule::Execute()) return false;
  // Has to come before First, which searches the span set here. UnreadTexts later copies the same
  // widened span from the iterator, while PeriodStart and PeriodEnd, and so the reference hours,
  // stay unwidened.
  WidenIteratorByTolerance();
  for (bool Found = Iterator().First(); Found; Found = Iterator().Next()) {
    const TEDFPlusAnnotation& A = *Iterator().Current();
    // The iterator yields every event overlapping the period; only those wholly inside it count.
    if (!LiesInPeriod(A.Onset(), A.Duration())) continue;
    // Comes before the shared statistics, so an event that makes CountEvent throw enters neither
    // FDurations nor the onsets. Events counted earlier stay in, but no means or indexes are
    // worked out for them.
    CountEvent(A);
    FDurations.Add(A.Duration());
    // The onsets are taken in the iterator's order and never compared, so they bound the span only
    // while events arrive by ascending onset.
    if (std::isnan(FFirstOnset)) FFirstOnset = A.Onset();
    FLastOnset = A.Onset();
  }
  // Finishes the shared durations before the hook, so FinishResults can use their count and mean
  // and a subclass need finish only the statistics it adds.
  FDurations.Finish();
  FinishResults();
  return true;
}

// Hours starts as NaN and stays so when the hypnogram module or a counted event is absent. The
// result is therefore either above 0 or NaN, which lets IndexesOf divide without a zero check of
// its own.
long double TCustomRespiratorySleepModule::ReferenceHours(TReferenceTime Reference) const {
  long double Hours = RespNaN;
  const TCustomHypnogramModule* Hypnogram = HypnogramModule();
  switch (Reference) {
    case rtReport: Hours = (PeriodEnd() - PeriodStart()) / 3600; break;
    case rtTST:
      if (Hypnogram != nullptr) Hours = Hypnogram->TST() / 3600.0L;
      break;
    case rtTSP:
      if (Hypnogram != nullptr) Hours = Hypnogram->TSP() / 3600.0L;
      break;
    case rtScore:
      // Runs from onset to onset, leaving out the last event's duration. Onsets at 3600 and 10800
      // give 2 hours; a single event gives 0, which the return below turns into NaN.
      if (!std::isnan(FFirstOnset) && !std::isnan(FLastOnset)) Hours = (FLastOnset - FFirstOnset) / 3600;
      break;
  }
  // A comparison with NaN is false, so this one test turns away unset, zero and negative times
  // alike.
  return Hours > 0 ? Hours : RespNaN;
}

TReferenceIndexes TCustomRespiratorySleepModule::IndexesOf(int32_t Events) const {
  // A period without events has an index of 0 per hour of each time it has (a split period with sleep and no
  // apnea has an AHI of 0); the span of the events' onsets is then none, and its index NaN.
  TReferenceIndexes Result = NaNIndexes();
  // The enum values double as array positions, so they must run from 0 without gaps. For 12
  // events, a period of 8 hours gives 1.5 in slot rtReport and a TST of 6 hours gives 2 in slot
  // rtTST.
  for (int32_t R = 0; R < ReferenceTimeCount; ++R) {
    const long double Hours = ReferenceHours(static_cast<TReferenceTime>(R));
    if (!std::isnan(Hours)) Result[static_cast<size_t>(R)] = Events / Hours;
  }
  return Result;
}

// ---- TSleepApneasModule ----

TSleepApneasModule::TSleepApneasModule(TCustomEDFplusAnalysisModuleList* ModuleList)
    : TCustomRespiratorySleepModule(ModuleList) {
  SetName("SleepApneas");
  Iterator().SetFilter(TEDFplusApneaAnnotations::Class().AnyCaseRegExpr());
  // Named with its class because a virtual call in a constructor does not reach a further derived
  // class. It also turns the index arrays, which their initializers fill with zeros, into NaN.
  TSleepApneasModule::ClearResults();
}

void TSleepApneasModule::ClearResults() {
  TCustomRespiratorySleepModule::ClearResults();
  FUnread.clear();
  FClassCount.fill(0);
  FAllApneaCount = 0;
  FApnea.Clear();
  FHypopnea.Clear();
  FApneaHypopnea.Clear();
  FRERA.Clear();
  FAI = FHI = FAHI = FRDI = NaNIndexes();
}

void TSleepApneasModule::CountEvent(const TEDFPlusAnnotation& Annotation) {
  // The tag is stripped first so that tagged and untagged texts get the same code; UnreadTexts
  // strips it in the same way.
  const int32_t Code = TEDFplusApneaAnnotations::Class().CodeOfText(StripAnnotationTag(Annotation.Text()));
  // Maps codes 2000 to 2005 onto classes 0 to 5, so 2004 becomes 4, the hypopnea class.
  const int32_t Class = Code - 2000;
  // Class indexes FClassCount next, so the range check must precede it. Throwing here also leaves
  // every counter of this event untouched.
  if (Code < 0 || Class < 0 || Class >= ApneaClassCount)
    throw EEDFplusAnalysisException("Unrecognized Apnea annotation");
  ++FClassCount[static_cast<size_t>(Class)];
  const long double Duration = Annotation.Duration();
  // The groups overlap on purpose: class 1 enters FApnea and FApneaHypopnea, class 4 enters
  // FHypopnea and FApneaHypopnea, and class 5 enters FRERA alone.
  if (Class < ApneaClassHypopnea) FApnea.Add(Duration);
  if (Class == ApneaClassHypopnea) FHypopnea.Add(Duration);
  if (Class <= ApneaClassHypopnea) FApneaHypopnea.Add(Duration);
  if (Class == ApneaClassRERA) FRERA.Add(Duration);
}

void TSleepApneasModule::FinishResults() {
  FUnread = UnreadTexts(LooksLikeRespiratoryEvent, TEDFplusApneaAnnotations::Class());
  FAllApneaCount = FApnea.Count;
  FApnea.Finish();
  FHypopnea.Finish();
  FApneaHypopnea.Finish();
  FRERA.Finish();
  // Each index adds a group to the one before it, apart from FHI, which stands alone. With 10
  // apneas, 5 hypopneas, 3 RERAs and a TST of 6 hours, the rtTST slots hold about 1.67 for FAI,
  // 0.83 for FHI, 2.5 for FAHI and 3 for FRDI.
  FAI = IndexesOf(FAllApneaCount);
  FHI = IndexesOf(FHypopnea.Count);
  FAHI = IndexesOf(FAllApneaCount + FHypopnea.Count);
  FRDI = IndexesOf(FAllApneaCount + FHypopnea.Count + FRERA.Count);
}

// Only reads what Execute left behind, so it has to run after it. When the base fails or the
// category cannot be had, it returns before writing any answer of its own.
bool TSleepApneasModule::WriteXML() {
  if (!TCustomRespiratorySleepModule::WriteXML()) return false;
  TXMLNode Category = FindOrAddCategory(RespiratoryCategory);
  if (Category == nullptr) return false;
  // Both ends are included: Classes(0, 3) sums the four apnea classes, and Classes(3, 3) gives
  // class 3 alone.
  const auto Classes = [this](int32_t From, int32_t To) {
    int32_t Sum = 0;
    for (int32_t C = From; C <= To; ++C) Sum += FClassCount[static_cast<size_t>(C)];
    return Sum;
  };
  struct TCountAnswer {
    const char* Id;
    int32_t From, To;
  };
  for (const TCountAnswer& A : {TCountAnswer{"20081021_PSGResp_Count", 0, 5},
                                {"20081021_PSGResp_Count_Obstructive", 0, 0},
                                {"20081021_PSGResp_Count_Central", 1, 1},
                                {"20081021_PSGResp_Count_Mixed", 2, 2},
                                {"20081021_PSGResp_Count_Apnea", 3, 3},
                                {"20081021_PSGResp_Count_AllApnea", 0, 3},
                                {"20081021_PSGResp_Count_ApneaHypopnea", 0, 4},
                                {"20081021_PSGResp_Count_Hypopnea", 4, 4},
                                {"20081021_PSGResp_Count_RERA", 5, 5}}) {
    // The full range takes the shared count, which equals the sum of the classes because
    // CountEvent puts each accepted event in exactly one.
    SetIntegerAnswer(Category, A.Id, A.From == 0 && A.To == 5 ? Count() : Classes(A.From, A.To));
  }
  for (const TCountAnswer& A : {TCountAnswer{"20081021_PSGResp_Percentage_Obstructive", 0, 0},
                                {"20081021_PSGResp_Percentage_Central", 1, 1},
                                {"20081021_PSGResp_Percentage_Mixed", 2, 2},
                                {"20081021_PSGResp_Percentage_Apnea", 3, 3},
                                {"20081021_PSGResp_Percentage_AllApnea", 0, 3},
                                {"20081021_PSGResp_Percentage_Hypopnea", 4, 4},
                                {"20081021_PSGResp_Percentage_RERA", 5, 5}}) {
    // Keeps the division below from a zero denominator; a period without events reports 0 percent
    // for each group.
    if (Count() == 0) {
      SetIntegerAnswer(Category, A.Id, 0);
    } else {
      const int32_t Group = Classes(A.From, A.To);
      // The denominator is all counted events, RERAs included: 3 central apneas among 12 events
      // give 25. The all-apnea, hypopnea and RERA shares together make 100, while the single apnea
      // classes only split up the all-apnea share.
      SetFloatAnswer(Category, A.Id, Group == 0 ? 0 : static_cast<long double>(Group) / Count() * 100,
                     TFloatFormat::ffGeneral, 18, 0);
    }
  }
  struct TDurationAnswers {
    const char* Prefix;
    const TEventDurations* Durations;
  };
  for (const TDurationAnswers& D : {TDurationAnswers{"20081021_PSGResp_", &FDurations},
                                    {"20081021_PSGResp_Apnea_", &FApnea},
                                    {"20081021_PSGResp_Hypopnea_", &FHypopnea},
                                    {"20081021_PSGResp_ApneaHypopnea_", &FApneaHypopnea},
                                    {"20081021_PSGResp_RERA_", &FRERA}}) {
    // Made a std::string because two character pointers cannot be joined with +.
    const std::string Prefix = D.Prefix;
    SetFloatAnswer(Category, Prefix + "TotalDuration", D.Durations->Total, TFloatFormat::ffGeneral, 18, 0);
    SetFloatAnswer(Category, Prefix + "MinDuration", D.Durations->Minimum, TFloatFormat::ffGeneral, 18, 0);
    SetFloatAnswer(Category, Prefix + "MaxDuration", D.Durations->Maximum, TFloatFormat::ffGeneral, 18, 0);
    // Without events the mean is passed on as NaN, while the total, minimum and maximum are passed
    // as 0.
    SetFloatAnswer(Category, Prefix + "MeanDuration", D.Durations->Mean, TFloatFormat::ffGeneral, 18, 0);
  }
  struct TIndexAnswer {
    const char* Id;
    const TReferenceIndexes* Values;
    TReferenceTime Reference;
  };
  // The identifiers are spelled out because their prefixes differ between the indexes, so they
  // cannot be built from one pattern. Each row's Reference picks the array slot and must match the
  // ending of its identifier.
  for (const TIndexAnswer& A : {TIndexAnswer{"20081021_PSGResp_AItsp", &FAI, rtTSP},
                                {"20081021_PSGResp_AItst", &FAI, rtTST},
                                {"20081021_PSGResp_AIscore", &FAI, rtScore},
                                {"20081021_PSGResp_AIreport", &FAI, rtReport},
                                {"20090304_PSGResp_HItsp", &FHI, rtTSP},
                                {"20090304_PSGResp_HItst", &FHI, rtTST},
                                {"20090304_PSGResp_HIscore", &FHI, rtScore},
                                {"20090304_PSGResp_HIreport", &FHI, rtReport},
                                {"20081021_PSGResp_AHIreport", &FAHI, rtReport},
                                {"20081021_PSGResp_AHItsp", &FAHI, rtTSP},
                                {"20081021_PSGResp_AHItst", &FAHI, rtTST},
                                {"20081021_PSGResp_AHIscore", &FAHI, rtScore},
                                {"20081021_PSGResp_RDIreport", &FRDI, rtReport},
                                {"20081021_PSGResp_RDItsp", &FRDI, rtTSP},
                                {"20081021_PSGResp_RDItst", &FRDI, rtTST},
                                {"20081021_PSGResp_RDIscore", &FRDI, rtScore}}) {
    SetFloatAnswer(Category, A.Id, (*A.Values)[A.Reference], TFloatFormat::ffGeneral, 18, 0);
  }
  SetStringAnswer(Category, "PSGResp_Unread", FUnread);
  return true;
}

// ---- TSleepDesaturationsModule ----

TSleepDesaturationsModule::TSleepDesaturationsModule(TCustomEDFplusAnalysisModuleList* ModuleList)
    : TCustomRespiratorySleepModule(ModuleList) {
  SetName("SleepDesaturations");
  Iterator().SetFilter(TEDFplusDesaturationAnnotations::Class().AnyCaseRegExpr());
  TSleepDesaturationsModule::ClearResults();
}

void TSleepDesaturationsModule::ClearResults() {
  TCustomRespiratorySleepModule::ClearResults();
  FUnread.clear();
  FDI = NaNIndexes();
}

// Empty because desaturations have no classes: Execute already records the duration and onsets of
// each one.
void TSleepDesaturationsModule::CountEvent(const TEDFPlusAnnotation&) {}

void TSleepDesaturationsModule::FinishResults() {
  FUnread = UnreadTexts(LooksLikeDesaturation, TEDFplusDesaturationAnnotations::Class());
  // Uses the shared count directly, as there are no subgroups to add up.
  FDI = IndexesOf(FDurations.Count);
}

bool TSleepDesaturationsModule::WriteXML() {
  if (!TCustomRespiratorySleepModule::WriteXML()) return false;
  // The apnea module asks for the same category, so whichever module writes first adds it and the
  // other finds it.
  TXMLNode Category = FindOrAddCategory(RespiratoryCategory);
  if (Category == nullptr) return false;
  SetIntegerAnswer(Category, "20111025_PSGResp_DesatCount", Count());
  SetFloatAnswer(Category, "20111025_PSGResp_DesatTotalDuration", FDurations.Total, TFloatFormat::ffGeneral, 18, 0);
  SetFloatAnswer(Category, "20111025_PSGResp_DesatMinDuration", FDurations.Minimum, TFloatFormat::ffGeneral, 18, 0);
  SetFloatAnswer(Category, "20111025_PSGResp_DesatMaxDuration", FDurations.Maximum, TFloatFormat::ffGeneral, 18, 0);
  SetFloatAnswer(Category, "20111025_PSGResp_DesatMeanDuration", FDurations.Mean, TFloatFormat::ffGeneral, 18, 0);
  SetFloatAnswer(Category, "20081021_PSGResp_DIreport", FDI[rtReport], TFloatFormat::ffGeneral, 18, 0);
  SetFloatAnswer(Category, "20081021_PSGResp_DItsp", FDI[rtTSP], TFloatFormat::ffGeneral, 18, 0);
  SetFloatAnswer(Category, "20081021_PSGResp_DItst", FDI[rtTST], TFloatFormat::ffGeneral, 18, 0);
  SetFloatAnswer(Category, "20081021_PSGResp_DIscore", FDI[rtScore], TFloatFormat::ffGeneral, 18, 0);
  SetStringAnswer(Category, "PSGResp_DesatUnread", FUnread);
  return true;
}

}  // namespace quorvel
