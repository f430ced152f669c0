// Which period of a sleep report an event counts in.
#include "viewer/reports/sleep/SleepModule.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "foundation/TextHelpers.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "viewer/reports/sleep/CustomHypnogramModule.h"

namespace quorvel {

namespace {

// Grid lines worked out from one phase and epoch agree to far less than this; period edges are grid lines.
constexpr long double SameLine = 1e-6L;

// How many texts UnreadTexts names.
constexpr size_t UnreadTextsNamed = 5;

}  // namespace

long double TCustomSleepModule::ReportLow() const {
  return std::isnan(FReportSpanStart) ? PeriodStart() : FReportSpanStart;
}

long double TCustomSleepModule::ReportHigh() const { return std::isnan(FReportSpanEnd) ? PeriodEnd() : FReportSpanEnd; }

long double TCustomSleepModule::CountedAt(long double Onset) const {
  const long double Low = ReportLow();
  const long double High = ReportHigh();
  const long double At = std::clamp(Onset, Low, std::max(Low, High));
  const TCustomHypnogramModule* H = FHypnogramModule;
  if (H == nullptr || H->StageEpochs().Epoch <= 0) return At;
  const long double Epoch = H->StageEpochs().Epoch;
  const long double Start = H->EpochStartAt(At);
  // The report's first and last epochs take what lies within half a second outside them.
  return std::clamp(Start, Low, std::max(Low, High - Epoch));
}

bool TCustomSleepModule::LiesInPeriod(long double Onset, long double Duration) const {
  const long double Low = ReportLow();
  const long double High = ReportHigh();
  if (!(Onset >= Low - ReportEdgeTolerance && Onset + Duration <= High + ReportEdgeTolerance)) return false;
  // The report period itself (and a module on its own) counts every event inside it.
  if (PeriodStart() <= Low + SameLine && PeriodEnd() >= High - SameLine) return true;
  // A split period counts those held by its epochs: from its start up to its end, the report's end included.
  const long double At = CountedAt(Onset);
  if (At < PeriodStart() - SameLine) return false;
  return At < PeriodEnd() - SameLine || (PeriodEnd() >= High - SameLine && PeriodStart() < High - SameLine);
}

void TCustomSleepModule::WidenIteratorByTolerance() {
  Iterator().SetStartTime(PeriodStart() - ReportEdgeTolerance);
  Iterator().SetEndTime(PeriodEnd() + ReportEdgeTolerance);
}

std::string TCustomSleepModule::UnreadTexts(const std::string& LooksLike,
                                            const TCustomEDFplusAnnotations& Family) const {
  if (Iterator().List() == nullptr) return {};
  TEDFplusAnnotationListIterator It;
  It.SetList(Iterator().List());
  It.SetFilter(LooksLike);
  It.SetStartTime(Iterator().StartTime());
  It.SetEndTime(Iterator().EndTime());
  // Each text once, in the order first met, with its count.
  std::vector<std::pair<std::string, int32_t>> Texts;
  std::unordered_map<std::string, size_t> IndexOf;
  for (bool Found = It.First(); Found; Found = It.Next()) {
    const TEDFPlusAnnotation& A = *It.Current();
    const std::string Text = StripAnnotationTag(A.Text());
    if (Family.CodeOfText(Text) >= 0 || !LiesInPeriod(A.Onset(), A.Duration())) continue;
    const auto [At, Added] = IndexOf.emplace(UpperCase(Text), Texts.size());
    if (Added) Texts.emplace_back(Text, 0);
    ++Texts[At->second].second;
  }
  std::string Result;
  for (size_t I = 0; I < Texts.size() && I < UnreadTextsNamed; ++I)
    Result += (I == 0 ? "\"" : ", \"") + Texts[I].first + "\" (" + std::to_string(Texts[I].second) + ")";
  if (Texts.size() > UnreadTextsNamed)
    Result += " and " + std::to_string(Texts.size() - UnreadTextsNamed) + " other texts";
  return Result;
}

}  // namespace quorvel
