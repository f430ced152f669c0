// The base of the sleep report modules: they consult the hypnogram module of the report (its epochs, its sleep
// times and stage counts), which the sleep report generator hands them before every period, and they count an
// event in the period whose epochs hold it, so that the split periods of a report partition it.
#pragma once

#include <limits>
#include <string>

#include "foundation/Exceptions.h"
#include "viewer/reports/framework/EDFplusAnalysisModule.h"

namespace quorvel {

// A scored annotation that a sleep module cannot analyse ("Unrecognized Apnea annotation").
QUORVEL_DECLARE_EXCEPTION(EEDFplusAnalysisException, Exception);

class TCustomEDFplusAnnotations;
class TCustomHypnogramModule;

// How near an instant must come to an edge of the report's period or epoch grid to lie on it, in seconds. The
// report reads its period to the second, as its clock times and the report dialog's pickers show it: a lights
// mark or an event placed a pixel off an epoch edge on the screen, or a period picked in whole seconds of a
// recording that starts at a fraction of one, still means that edge.
inline constexpr long double ReportEdgeTolerance = 0.5L;

class TCustomSleepModule : public TCustomEDFplusAnalysisModule {
 public:
  explicit TCustomSleepModule(TCustomEDFplusAnalysisModuleList* ModuleList) : TCustomEDFplusAnalysisModule(ModuleList) {
    SetName("SleepAnalysisBase");
  }

  // The hypnogram module of the report (not owned); nullptr for none.
  TCustomHypnogramModule* HypnogramModule() const { return FHypnogramModule; }
  virtual void SetHypnogramModule(TCustomHypnogramModule* Module) { FHypnogramModule = Module; }

  // The span of the report period (period 0 of a run: the report's epochs) that the split periods partition; the
  // sleep report generator sets it before every period. NaN (at creation) for a module that runs on its own, whose
  // own period is then the report period.
  void SetReportSpan(long double Start, long double End) {
    FReportSpanStart = Start;
    FReportSpanEnd = End;
  }
  long double ReportSpanStart() const { return FReportSpanStart; }
  long double ReportSpanEnd() const { return FReportSpanEnd; }

  // The instant an event that starts at Onset is counted at: Onset held to the report period, and with the
  // hypnogram module's epochs the start of the report's epoch that holds it (an onset on an epoch edge belongs to
  // the epoch that starts there; one within half a second outside the report's epochs to the nearest of them).
  long double CountedAt(long double Onset) const;
  // Whether an event counts in the module's period: it lies wholly inside the report period (its ends within
  // ReportEdgeTolerance of the period's edges counting as on them), and in a split period its CountedAt lies in
  // the period's epochs. Every event of the report thus counts in exactly one of its split periods.
  bool LiesInPeriod(long double Onset, long double Duration) const;

 protected:
  // Widens the iterator's span (the period) by ReportEdgeTolerance on both sides, so that it yields every event
  // LiesInPeriod takes: one that ends a little before the period's start, or starts a little after a split
  // period's end, overlaps only the widened span. Modules that count events call it after the base Execute.
  void WidenIteratorByTolerance();
  // What the module could not read: the texts of the annotations of the period (LiesInPeriod) that LooksLike (a
  // regular expression) matches but that are none of Family's texts, each once (ignoring case, without its "@@"
  // tag) with how often it occurs, as '"Obstructive apnoea" (12), "Hypopnoea" (3)'; at most five, then "and N
  // other texts". Empty when there are none.
  std::string UnreadTexts(const std::string& LooksLike, const TCustomEDFplusAnnotations& Family) const;

 private:
  // The report period: the span set, or the module's own period.
  long double ReportLow() const;
  long double ReportHigh() const;

  TCustomHypnogramModule* FHypnogramModule = nullptr;
  long double FReportSpanStart = std::numeric_limits<long double>::quiet_NaN();
  long double FReportSpanEnd = std::numeric_limits<long double>::quiet_NaN();
};

}  // namespace quorvel
