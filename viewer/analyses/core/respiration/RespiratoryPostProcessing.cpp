// The post-processing steps of the respiratory analysis, in the order of the chain.
#include "viewer/analyses/core/respiration/RespiratoryPostProcessing.h"

#include <algorithm>

#include "viewer/analyses/core/respiration/RespiratoryAnalysisSignal.h"

namespace quorvel {

namespace {

using TEvent = TEDFSignalAnalysisDetectedEvent;

// Turns the raw candidates into scored events by editing one list in place.
// PostProcessRespiratoryEvents sorts the list by onset and runs the steps in a fixed order:
// fragments are joined, short events dropped, hypopneas kept only with a desaturation, and flow
// apneas classified by the effort apneas. Most steps scan forward from an event and stop at the
// first onset too late to matter, which is why the sort comes first. The raw codes also act as
// markers: an event that has received its final code is no longer matched by the helpers for raw
// flow or effort events.
bool HasCode(const TEvent& Event, std::initializer_list<int32_t> Codes) {
  return std::find(Codes.begin(), Codes.end(), Event.Code()) != Codes.end();
}

bool IsFlowApnea(const TEvent& E) { return HasCode(E, {RespCodeApnoFlow, RespCodeApnoFlowBig}); }
bool IsFlowHypopnea(const TEvent& E) { return HasCode(E, {RespCodeHypoFlow, RespCodeHypoFlowBig}); }
bool IsEffortApnea(const TEvent& E) { return HasCode(E, {RespCodeApnoEffort, RespCodeApnoEffortBig}); }

// The length of the common part of two spans (0 when they do not meet).
long double Overlap(long double OnsetA, long double EndA, long double OnsetB, long double EndB) {
  return std::max(0.0L, std::min(EndA, EndB) - std::max(OnsetA, OnsetB));
}

bool OverlapStrictly(const TEvent& A, const TEvent& B) {
  // Events that merely touch do not overlap: 10 to 20 s and 20 to 30 s give false.
  return std::max(A.Onset(), B.Onset()) < std::min(A.End(), B.End());
}

void Replace(TEvent& Event, int32_t Input, long double Onset, long double Duration, int32_t Code) {
  // Overwrites the object behind the list entry, so references that the loops hold to it stay
  // valid.
  Event = TEvent(Input, Onset, Duration, Code);
}

void Erase(TDetectedEventList& Events, size_t Index) {
  Events.erase(Events.begin() + static_cast<std::ptrdiff_t>(Index));
}

// Whether a desaturation belongs to a hypopnea: it meets [onset + 20 s, end + 45 s].
bool DesaturationFollows(const TEvent& Hypopnea, const TEvent& Desaturation) {
  // For a hypopnea from 100 to 130 s the desaturation has to meet 120 to 175 s; touching a limit
  // is enough.
  return std::max(Desaturation.Onset(), Hypopnea.Onset() + 20) <= std::min(Desaturation.End(), Hypopnea.End() + 45);
}

}  // namespace

void JoinFollowOnEvents(TDetectedEventList& Events, int32_t StartCode, std::initializer_list<int32_t> Partners,
                        long double Gap) {
  for (size_t I = 0; I + 1 < Events.size(); ++I) {
    TEvent& Event = *Events[I];
    if (Event.Code() != StartCode) continue;
    for (size_t J = I + 1; J < Events.size(); ++J) {
      const TEvent& Partner = *Events[J];
      if (Partner.InputIndex() != Event.InputIndex() || !HasCode(Partner, Partners)) continue;
      // With a gap of 3, an event that ends at 50 s accepts a partner beginning no later than 53
      // s.
      if (Partner.Onset() < Event.Onset() || Partner.Onset() > Event.End() + Gap) continue;
      // The joined event takes the partner's code, so a plain event followed by one ended by big
      // breaths becomes a big one.
      Replace(Event, Event.InputIndex(), Event.Onset(), Partner.End() - Event.Onset(), Partner.Code());
      Erase(Events, J);
      // An event takes at most one partner in a call.
      break;
    }
  }
}

void JoinOverlappingFlowApneas(TDetectedEventList& Events) {
  for (size_t I = 0; I + 1 < Events.size(); ++I) {
    TEvent& Event = *Events[I];
    if (!IsFlowApnea(Event)) continue;
    // The end is read again on each pass, so an apnea that has grown can absorb further ones. J
    // stays put after an erase because the next event moves into its place.
    for (size_t J = I + 1; J < Events.size() && Events[J]->Onset() <= Event.End();) {
      const TEvent& Other = *Events[J];
      if (Other.InputIndex() != Event.InputIndex() || !IsFlowApnea(Other) || !OverlapStrictly(Event, Other)) {
        ++J;
        continue;
      }
      if (Other.End() >= Event.End()) {
        // The big code wins when the later apnea sets the new end; an apnea lying wholly inside is
        // dropped without a change of code.
        const int32_t Code = Other.Code() == RespCodeApnoFlowBig ? RespCodeApnoFlowBig : Event.Code();
        Replace(Event, Event.InputIndex(), Event.Onset(), Other.End() - Event.Onset(), Code);
      }
      Erase(Events, J);
    }
  }
}

void DeleteShorterThan(TDetectedEventList& Events, std::initializer_list<int32_t> Codes, long double Seconds) {
  // The comparison is strict: with a limit of 10, an event of exactly 10 s stays.
  std::erase_if(Events, [&](const auto& E) { return HasCode(*E, Codes) && E->Duration() < Seconds; });
}

void DeleteHypopneasCoveredByApneas(TDetectedEventList& Events) {
  for (size_t I = 0; I < Events.size();) {
    const TEvent& Hypopnea = *Events[I];
    if (!IsFlowHypopnea(Hypopnea)) {
      ++I;
      continue;
    }
    long double Covered = 0;
    auto Add = [&](const TEvent& E) {
      if (IsFlowApnea(E) && E.InputIndex() == Hypopnea.InputIndex())
        Covered += Overlap(E.Onset(), E.End(), Hypopnea.Onset(), Hypopnea.End());
    };
    for (size_t K = I; K > 0; --K) {
      Add(*Events[K - 1]);
      if (Events[K - 1]->End() <= Hypopnea.Onset()) break;
    }
    for (size_t J = I + 1; J < Events.size() && Events[J]->Onset() < Hypopnea.End(); ++J) Add(*Events[J]);
    // An apnea from 113 to 125 s covers 7 of the 20 s of a hypopnea from 100 to 120 s; that share
    // of 0.35 reaches 0.3 and the hypopnea goes. A hypopnea without length is kept, which also
    // avoids a division by zero.
    if (Hypopnea.Duration() > 0 && Covered / Hypopnea.Duration() >= 0.3L)
      Erase(Events, I);
    else
      ++I;
  }
}

void ScoreHypopneasWithDesaturation(TDetectedEventList& Events) {
  for (size_t I = 0; I + 1 < Events.size(); ++I) {
    TEvent& Hypopnea = *Events[I];
    if (!IsFlowHypopnea(Hypopnea)) continue;
    for (size_t J = I + 1; J < Events.size() && Events[J]->Onset() <= Hypopnea.End() + 45; ++J) {
      if (Events[J]->Code() == RespCodeDesaturation && DesaturationFollows(Hypopnea, *Events[J])) {
        Replace(Hypopnea, Hypopnea.InputIndex(), Hypopnea.Onset(), Hypopnea.Duration(), RespCodeHypopnea);
        break;
      }
    }
  }
  // Scored hypopneas carry RespCodeHypopnea by now and are not matched, so this removes those
  // without a desaturation. If the list holds no desaturations, no flow hypopnea remains.
  std::erase_if(Events, [](const auto& E) { return IsFlowHypopnea(*E); });
}

void IntersectEffortApneas(TDetectedEventList& Events) {
  for (size_t I = 0; I < Events.size();) {
    TEvent& Event = *Events[I];
    if (!IsEffortApnea(Event)) {
      ++I;
      continue;
    }
    bool Partnered = false;
    for (size_t J = I + 1; J < Events.size() && Events[J]->Onset() <= Event.End();) {
      const TEvent& Other = *Events[J];
      if (!IsEffortApnea(Other) || !OverlapStrictly(Event, Other)) {
        ++J;
        continue;
      }
      const long double Onset = std::max(Event.Onset(), Other.Onset());
      const long double End = std::min(Event.End(), Other.End());
      // Keeps only the common part: 100 to 120 s and 110 to 130 s become 110 to 120 s. The input
      // index is -1 because the result no longer belongs to one input.
      Replace(Event, -1, Onset, End - Onset, RespCodeApnoEffort);
      Erase(Events, J);
      Partnered = true;
    }
    if (Partnered)
      ++I;
    else
      Erase(Events, I);
  }
}

void ClassifyFlowApneas(TDetectedEventList& Events, bool HasEffortInput) {
  for (size_t I = 0; I < Events.size(); ++I) {
    TEvent& Apnea = *Events[I];
    if (!IsFlowApnea(Apnea)) continue;
    int32_t Code = RespCodeApnea;
    if (HasEffortInput) {
      const long double Onset = Apnea.Onset();
      const long double D = Apnea.Duration();
      // Walks back over events that reach the apnea's onset, so that an effort apnea which began
      // earlier is counted as well.
      size_t From = I;
      while (From > 0 && Events[From - 1]->End() >= Onset) --From;
      long double Total = 0;
      bool First = true;
      bool Mixed = false;
      for (size_t J = From; J < Events.size() && Events[J]->Onset() <= Apnea.End(); ++J) {
        const TEvent& Effort = *Events[J];
        if (!IsEffortApnea(Effort)) continue;
        const long double Common = Overlap(Effort.Onset(), Effort.End(), Onset, Apnea.End());
        if (!(Common > 0)) continue;
        Total += Common;
        if (First) {
          First = false;
          // Mixed means that the first overlapping effort apnea touches the part from 10 to 30 %
          // of the flow apnea but misses the part from 70 to 90 %. For a flow apnea from 100 to
          // 120 s, an effort apnea from 100 to 109 s meets 102 to 106 s and ends before 114 s; its
          // share of 0.45 is below 0.5, so the result is mixed.
          Mixed = Overlap(Effort.Onset(), Effort.End(), Onset + 0.1L * D, Onset + 0.3L * D) > 0 &&
                  std::min(Effort.End(), Onset + 0.9L * D) < std::max(Effort.Onset(), Onset + 0.7L * D);
        }
      }
      // The share of the flow apnea during which effort was absent as well: below 0.2 gives
      // obstructive, otherwise central unless mixed. No effort apnea gives 0 and so obstructive.
      const long double F = D > 0 ? Total / D : 0;
      if (Mixed && F < 0.5L)
        Code = RespCodeMixedApnea;
      else
        Code = F < 0.2L ? RespCodeObstructiveApnea : RespCodeCentralApnea;
    }
    Replace(Apnea, Apnea.InputIndex(), Apnea.Onset(), Apnea.Duration(), Code);
  }
  // The effort apneas have served their purpose as evidence and do not appear in the result.
  std::erase_if(Events, [](const auto& E) { return IsEffortApnea(*E); });
}

void DeleteHypopneasOfOtherDesaturations(TDetectedEventList& Events) {
  for (size_t I = 0; I + 1 < Events.size();) {
    const TEvent& Hypopnea = *Events[I];
    bool Delete = false;
    if (Hypopnea.Code() == RespCodeHypopnea) {
      for (size_t J = I + 1; !Delete && J < Events.size() && Events[J]->Onset() <= Hypopnea.End() + 45; ++J) {
        const TEvent& Desaturation = *Events[J];
        if (Desaturation.Code() != RespCodeDesaturation || !DesaturationFollows(Hypopnea, Desaturation)) continue;
        // Another event in this code range that begins at least 20 s before the desaturation
        // claims it. With a hypopnea from 100 to 115 s, such an event at 125 s and a desaturation
        // from 150 s, the hypopnea is deleted. The apneas must already carry their final codes for
        // this.
        for (size_t K = I + 1; K < J && !Delete; ++K)
          Delete = Events[K]->Code() >= RespCodeObstructiveApnea && Events[K]->Code() <= 2005 &&
                   Events[K]->Onset() <= Desaturation.Onset() - 20;
      }
    }
    if (Delete)
      Erase(Events, I);
    else
      ++I;
  }
}

bool PostProcessRespiratoryEvents(TDetectedEventList& Events, bool HasEffortInput) {
  try {
    // Events with the same onset keep their order from the detectors, which makes the joins
    // repeatable.
    std::stable_sort(Events.begin(), Events.end(),
                     [](const auto& A, const auto& B) { return A->Onset() < B->Onset(); });
    JoinFollowOnEvents(Events, RespCodeHypoFlow, {RespCodeHypoFlow, RespCodeHypoFlowBig}, 0);
    JoinOverlappingFlowApneas(Events);
    // Joining comes before the length test: apneas at 0 to 6 s and 8 to 14 s are each too short,
    // but joined they last 14 s and stay.
    JoinFollowOnEvents(Events, RespCodeApnoFlow, {RespCodeApnoFlow, RespCodeApnoFlowBig}, 3);
    DeleteShorterThan(Events, {RespCodeApnoFlow, RespCodeApnoFlowBig}, 10);
    DeleteHypopneasCoveredByApneas(Events);
    // The wider gap is applied only after hypopneas covered by apneas are gone, so those cannot be
    // joined to their neighbours.
    JoinFollowOnEvents(Events, RespCodeHypoFlow, {RespCodeHypoFlow, RespCodeHypoFlowBig}, 3);
    DeleteShorterThan(Events, {RespCodeHypoFlow, RespCodeHypoFlowBig}, 10);
    ScoreHypopneasWithDesaturation(Events);
    // Fragments within one belt are joined before the belts are compared, and the comparison has
    // to be finished before the flow apneas are classified.
    JoinFollowOnEvents(Events, RespCodeApnoEffort, {RespCodeApnoEffort, RespCodeApnoEffortBig}, 3);
    IntersectEffortApneas(Events);
    ClassifyFlowApneas(Events, HasEffortInput);
    DeleteHypopneasOfOtherDesaturations(Events);
    std::erase_if(Events, [](const auto& E) { return E->Code() == RespCodeHypopnea && E->Duration() > 180; });
    return true;
  } catch (const std::exception&) {
    // The steps edit the list directly, so after a failure it may be partly processed.
    return false;
  }
}

}  // namespace quorvel
