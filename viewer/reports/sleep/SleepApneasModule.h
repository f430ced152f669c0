// The respiratory report modules: the apnea module counts the scored breathing events (obstructive, central,
// mixed apnea, apnea, hypopnea, RERA) of the report period, the desaturation module the desaturations; both turn
// their counts into indexes per hour of four reference times and write them into category "PSG_Respiratory".
// Only events lying wholly inside the period count (LiesInPeriod), their texts in any letter case. Durations and
// times are seconds.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "viewer/reports/sleep/SleepModule.h"

namespace quorvel {

// Count, total, minimum, maximum and mean of event durations. The minimum is that of the events added, a zero
// duration included; all values are 0 (the mean NaN) until an event is added.
struct TEventDurations {
  int32_t Count = 0;
  long double Total = 0;
  long double Minimum = 0;
  long double Maximum = 0;
  long double Mean = std::numeric_limits<long double>::quiet_NaN();
  bool HasMinimum = false;

  void Clear();
  void Add(long double Duration);
  // Mean := Total / Count when there are events.
  void Finish();
};

// The reference times of the indexes, in the order of their arrays.
enum TReferenceTime : uint8_t { rtReport = 0, rtTST = 1, rtTSP = 2, rtScore = 3 };
inline constexpr int32_t ReferenceTimeCount = 4;
using TReferenceIndexes = std::array<long double, ReferenceTimeCount>;

// The respiratory event classes of the apnea module.
inline constexpr int32_t ApneaClassCount = 6;
inline constexpr int32_t ApneaClassHypopnea = 4;
inline constexpr int32_t ApneaClassRERA = 5;

// What both modules share: the taking of events wholly inside the period, the onsets of the first and last
// event and the reference hours.
class TCustomRespiratorySleepModule : public TCustomSleepModule {
 public:
  using TCustomSleepModule::TCustomSleepModule;

  void ClearResults() override;
  // The base's, then every event of the iterator lying wholly inside the period goes to CountEvent; the
  // derived values follow. False when the base fails; an exception of CountEvent passes to the caller.
  bool Execute() override;

  const TEventDurations& Durations() const { return FDurations; }
  // Seconds from the annotation file start; NaN while no event counted.
  long double FirstOnset() const { return FFirstOnset; }
  long double LastOnset() const { return FLastOnset; }
  // The hours of a reference time, NaN when it is not used: the period, the hypnogram module's TST and TSP
  // (when there is one and the value is above 0), and the span from the first to the last counted onset.
  long double ReferenceHours(TReferenceTime Reference) const;
  // Events per hour of each reference time (NaN where the time is not used; 0 where it is and no event counts).
  TReferenceIndexes IndexesOf(int32_t Events) const;

 protected:
  // Counts one event taken (its class, its duration statistics).
  virtual void CountEvent(const TEDFPlusAnnotation& Annotation) = 0;
  // Means and indexes from the counts.
  virtual void FinishResults() = 0;

  TEventDurations FDurations;

 private:
  long double FFirstOnset = std::numeric_limits<long double>::quiet_NaN();
  long double FLastOnset = std::numeric_limits<long double>::quiet_NaN();
};

class TSleepApneasModule : public TCustomRespiratorySleepModule {
 public:
  std::string PartName() const override { return "The respiratory events"; }
  // Takes the respiratory-event family.
  explicit TSleepApneasModule(TCustomEDFplusAnalysisModuleList* ModuleList);

  void ClearResults() override;
  // The base's, then the counts, percentages, durations and indexes of category "PSG_Respiratory".
  bool WriteXML() override;

  int32_t Count() const { return FDurations.Count; }
  const std::array<int32_t, ApneaClassCount>& ClassCount() const { return FClassCount; }
  // Classes 0 to 3.
  int32_t AllApneaCount() const { return FAllApneaCount; }
  const TEventDurations& ApneaDurations() const { return FApnea; }
  const TEventDurations& HypopneaDurations() const { return FHypopnea; }
  const TEventDurations& ApneaHypopneaDurations() const { return FApneaHypopnea; }
  const TEventDurations& RERADurations() const { return FRERA; }
  const TReferenceIndexes& AI() const { return FAI; }
  const TReferenceIndexes& HI() const { return FHI; }
  const TReferenceIndexes& AHI() const { return FAHI; }
  const TReferenceIndexes& RDI() const { return FRDI; }
  // The texts of the period that look like respiratory events but are none (UnreadTexts), as the answer
  // "PSGResp_Unread" gives them; empty when there are none.
  const std::string& Unread() const { return FUnread; }

 protected:
  // EEDFplusAnalysisException "Unrecognized Apnea annotation" for a text of the family without a known code.
  void CountEvent(const TEDFPlusAnnotation& Annotation) override;
  void FinishResults() override;

 private:
  std::array<int32_t, ApneaClassCount> FClassCount{};
  int32_t FAllApneaCount = 0;
  TEventDurations FApnea;
  TEventDurations FHypopnea;
  TEventDurations FApneaHypopnea;
  TEventDurations FRERA;
  TReferenceIndexes FAI{};
  TReferenceIndexes FHI{};
  TReferenceIndexes FAHI{};
  TReferenceIndexes FRDI{};
  std::string FUnread;
};

class TSleepDesaturationsModule : public TCustomRespiratorySleepModule {
 public:
  std::string PartName() const override { return "The desaturations"; }
  // Takes "Desaturation".
  explicit TSleepDesaturationsModule(TCustomEDFplusAnalysisModuleList* ModuleList);

  void ClearResults() override;
  // The base's, then the desaturation count, durations, indexes and unread texts of category "PSG_Respiratory".
  bool WriteXML() override;

  int32_t Count() const { return FDurations.Count; }
  const TReferenceIndexes& DI() const { return FDI; }
  // The texts of the period that look like desaturations but are none ("SpO2 desaturation", "Desat"), as the
  // answer "PSGResp_DesatUnread" gives them; empty when there are none.
  const std::string& Unread() const { return FUnread; }

 protected:
  void CountEvent(const TEDFPlusAnnotation& Annotation) override;
  void FinishResults() override;

 private:
  TReferenceIndexes FDI{};
  std::string FUnread;
};

}  // namespace quorvel
