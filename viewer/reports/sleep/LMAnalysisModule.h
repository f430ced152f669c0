// The leg-movement module: it counts the scored limb movements ("Limb movement", "Limb movement +Arousal") of
// the report period by the sleep stage they occur in, finds periodic limb movements (PLM) as runs of movements
// with regular onset-to-onset intervals, computes a periodicity index and the histogram of the intervals,
// writes them into category "PSG_LimbMovements", offers the histogram as the table "InterLMIntervalHistogram"
// and appends it as one line to a CSV file when it is given an export file. Seconds count from the annotation
// file start.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DateTime.h"
#include "viewer/reports/sleep/SleepModule.h"

namespace quorvel {

class THistogram2DModule;

// The categories of every count: movements in wake, in sleep within the sleep window, in NREM, in REM, and all.
inline constexpr int32_t LMCategoryWake = 0;
inline constexpr int32_t LMCategoryTST = 1;
inline constexpr int32_t LMCategoryNREM = 2;
inline constexpr int32_t LMCategoryREM = 3;
inline constexpr int32_t LMCategoryTIB = 4;
inline constexpr int32_t LMCategoryCount = 5;
// "Wake", "TST", "NREM", "REM", "TIB"; ERangeError "Invalid period" outside 0 to 4.
std::string LMCategoryName(int32_t Category);

// Bins of 2 s: bin k holds intervals x with Trunc(x / 2) = k, the last one only intervals of exactly 100 s.
inline constexpr int32_t LMHistogramBinCount = 51;

using TLMCategoryCounts = std::array<int32_t, LMCategoryCount>;
using TLMCategoryValues = std::array<long double, LMCategoryCount>;
using TLMHistogramBins = std::vector<std::array<int32_t, LMHistogramBinCount>>;

// One limb movement of the period: its annotation (owned by the annotation list), code 3000 or 3001, the stage
// class in which it occurs and its place in a sequence.
class TLMAnnotation : public TObject {
 public:
  TLMAnnotation(TEDFPlusAnnotation* Annotation, int32_t Code, int32_t StageClass)
      : Annotation(Annotation), Code(Code), StageClass(StageClass) {}

  TEDFPlusAnnotation* Annotation;
  int32_t Code;
  int32_t StageClass;
  bool FirstOfSequence = false;
  bool LastOfSequence = false;
};

// The movements of a period, in list order.
using TLMAnnotationList = std::vector<std::unique_ptr<TLMAnnotation>>;

// What the CSV export of the interval histogram writes about the patient; made by the report generator.
class TLMAnalysisLMIntervalHistogramExportInfo : public TObject {
 public:
  std::string FileName;
  // NaN when unknown.
  TDateTime BirthDate = std::numeric_limits<double>::quiet_NaN();
  // 'F', 'M', or 0 when unknown.
  char Gender = 0;
  std::string PatientId;
  std::string PatientName;
  TDateTime RecordingStart = 0;
};

// The counts of one kind of movement (all, periodic, isolated) per category.
struct TLMStatistics {
  TLMCategoryCounts Count{};
  TLMCategoryCounts ArousalCount{};
  TLMCategoryValues PerHour{};
  TLMCategoryValues ArousalPerHour{};
  TLMCategoryValues MeanDuration{};
  TLMCategoryValues MeanInterval{};
  TLMCategoryValues DurationSum{};
  TLMCategoryCounts DurationCount{};
  TLMCategoryValues IntervalSum{};
  TLMCategoryCounts IntervalCount{};

  // Counts and sums 0, per-hour values NaN, means 0.
  void Clear();
};

// The pauses between the attempts of the CSV export: a random pause of 0 to 99 ms and the sleep. Tests replace
// them.
struct TLMExportPauses {
  std::function<int32_t()> RandomMilliseconds;
  std::function<void(int32_t Milliseconds)> Sleep;
};

class TCustomLMAnalysisModule : public TCustomSleepModule {
 public:
  std::string PartName() const override { return "The limb movements"; }
  // Takes the limb movements and every sleep stage; adds its histogram module to ModuleList at once (before
  // itself), or keeps it itself without a list.
  explicit TCustomLMAnalysisModule(TCustomEDFplusAnalysisModuleList* ModuleList);
  // Removes its histogram module from the list (and frees it).
  ~TCustomLMAnalysisModule() override;

  void ClearResults() override;
  // Collects the movements and counts them; false when the base fails or a step fails (logged).
  bool Execute() override;
  // The base's, then category "PSG_LimbMovements", the histogram's data and the CSV export, whose result it
  // returns. The export runs once for the results of each Execute: the answers are written again whenever the
  // report is shown or saved, and those writes add no line.
  bool WriteXML() override;
  bool GetParameterDescriptions(TNameValueLines& Lines) override;

  // Frees the previous export info and keeps Info.
  void SetExportInfo(std::unique_ptr<TLMAnalysisLMIntervalHistogramExportInfo> Info);
  const TLMAnalysisLMIntervalHistogramExportInfo* ExportInfo() const { return FExportInfo.get(); }
  void SetExportPauses(TLMExportPauses Pauses) { FExportPauses = std::move(Pauses); }

  // Appends the bins of Category as one line to the export file: a file that does not exist is made (never
  // through a link) with the header line first, an empty one gets the header too, and any other file takes the
  // line only when its first line is the export's header (IsExportHeader). True without doing anything when
  // there is no export info, no file name or no bins. The file is locked for the write; a lock held by another
  // writer is tried 20 times with random pauses. False, with nothing written, when the lock is not had or the
  // file cannot be opened, and with the reason as the error text when the file is refused (a protected file,
  // one that is not such a histogram or not a regular file); false when the write fails.
  bool ExportIntervalHistogram(int32_t Category);
  // The header line and the data line of the export (each with its line end).
  static std::string ExportHeaderLine();
  // Whether Line (without its line end) is the export's header, as written now or, one column shorter, before
  // the last bin had a column of its own.
  static bool IsExportHeader(std::string_view Line);
  std::string ExportDataLine(int32_t Category) const;

  // The movements in the sequences of the window of IntervalType (0 the period, 1 the sleep window) with at
  // least MinCount movements whose consecutive onsets lie MinInterval to MaxInterval apart, as indexes into
  // Movements in their order; the first and last of each get their flags. Nothing when it fails (logged).
  std::optional<std::vector<int32_t>> FindSequences(int32_t IntervalType, int32_t MinCount, long double MinInterval,
                                                    long double MaxInterval);
  // The window of an interval type: ERangeError "Invalid interval" for another type.
  void IntervalWindow(int32_t IntervalType, long double& Start, long double& End) const;

  // Parameters.
  int32_t HistogramCategory = LMCategoryTST;
  long double HistogramMaxInterval = 100;
  long double HistogramMinInterval = 0.5;
  int32_t PIIntervalType = 0;
  int32_t PIMinCount = 4;
  long double PIMaxInterval = 90;
  long double PIMinInterval = 10;
  int32_t PLMIntervalType = 0;
  int32_t PLMMinCount = 4;
  long double PLMMaxInterval = 90;
  long double PLMMinInterval = 5;

  // Results.
  const TLMAnnotationList& Movements() const { return FMovements; }
  const TLMStatistics& LM() const { return FLM; }
  const TLMStatistics& PLM() const { return FPLM; }
  const TLMStatistics& ILM() const { return FILM; }
  const TLMCategoryValues& PeriodicityIndex() const { return FPeriodicityIndex; }
  // 5 x 51 bins after ClearResults; empty before.
  const TLMHistogramBins& HistogramBins() const { return FBins; }
  // The step curve of a category's bins as the histogram module's data text; empty without bins.
  std::string HistogramText(int32_t Category) const;
  THistogram2DModule* HistogramModule() const { return FHistogramModule; }
  long double SleepWindowStart() const { return FSleepWindowStart; }
  long double SleepWindowEnd() const { return FSleepWindowEnd; }
  const TLMCategoryValues& CategorySeconds() const { return FCategorySeconds; }
  // The texts of the period that look like limb movements but are none (UnreadTexts), as the answer
  // "PSGLM_Unread" gives them; empty when there are none.
  const std::string& Unread() const { return FUnread; }

 protected:
  // The movements of the period (LiesInPeriod) with the stage class of the report's epoch that holds each onset
  // (the hypnogram module's epochs; 7 without a hypnogram module); false when it fails.
  bool GetLimbMovements();
  void PrepareStages();
  bool CountAllLM();
  bool CountIntervalHistogram();
  bool CountPLM();
  bool CountILM();
  bool CountPeriodicity();

 private:
  // Calls Add for the categories of movement Index: its stage category (and TST for a sleep movement in the
  // sleep window), then TIB.
  void ForCategories(int32_t Index, const std::function<void(size_t Category)>& Add) const;
  // Whether the report's epoch that starts at EpochStart lies in the sleep period.
  bool InSleepPeriod(long double EpochStart) const;
  // Per hour of the category seconds (only those above 0) and the means.
  void FinishStatistics(TLMStatistics& S, bool PerHour) const;
  void AddMovement(TLMStatistics& S, int32_t Index, long double Interval, bool HasInterval) const;

  TLMAnnotationList FMovements;
  std::string FUnread;
  TLMStatistics FLM;
  TLMStatistics FPLM;
  TLMStatistics FILM;
  TLMCategoryValues FPeriodicityIndex{};
  TLMHistogramBins FBins;
  TLMCategoryValues FCategorySeconds{};
  long double FSleepWindowStart = std::numeric_limits<long double>::max();
  long double FSleepWindowEnd = std::numeric_limits<long double>::max();
  THistogram2DModule* FHistogramModule = nullptr;
  // The histogram module when there is no module list to own it.
  std::unique_ptr<THistogram2DModule> FOwnHistogramModule;
  std::unique_ptr<TLMAnalysisLMIntervalHistogramExportInfo> FExportInfo;
  TLMExportPauses FExportPauses;
  // The results of the last Execute are in the export file.
  bool FResultsExported = false;
};

// The leg-movement module of the report.
class TLMAnalysisModule : public TCustomLMAnalysisModule {
 public:
  using TCustomLMAnalysisModule::TCustomLMAnalysisModule;
};

}  // namespace quorvel
