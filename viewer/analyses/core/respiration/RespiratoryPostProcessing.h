// The chain that turns the raw candidates of the respiratory detectors and the desaturations of the SaO2
// input into scored apneas (obstructive 2000, central 2001, mixed 2002, unclassified 2003) and hypopneas
// (2004). Each step is a free function over the event list (sorted by onset unless a step says otherwise);
// events of the same input are those with equal input tags.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "viewer/analyses/core/framework/AnalysisSignals.h"

namespace quorvel {

// The scored codes.
inline constexpr int32_t RespCodeObstructiveApnea = 2000;
inline constexpr int32_t RespCodeCentralApnea = 2001;
inline constexpr int32_t RespCodeMixedApnea = 2002;
inline constexpr int32_t RespCodeApnea = 2003;
inline constexpr int32_t RespCodeHypopnea = 2004;

// Joins follow-on events: every event of StartCode (up to the second-last) absorbs the first following event
// of the same input with one of the Partners codes whose onset lies in [its onset, its end + Gap] (both
// inclusive): it runs to the partner's end and takes the partner's code. At most one partner per event.
void JoinFollowOnEvents(TDetectedEventList& Events, int32_t StartCode, std::initializer_list<int32_t> Partners,
                        long double Gap);
// Flow apneas of the same input that overlap strictly are merged into the earlier one.
void JoinOverlappingFlowApneas(TDetectedEventList& Events);
// Deletes the events of Codes shorter than Seconds.
void DeleteShorterThan(TDetectedEventList& Events, std::initializer_list<int32_t> Codes, long double Seconds);
// Deletes flow hypopneas at least 30 % covered by flow apneas of the same input.
void DeleteHypopneasCoveredByApneas(TDetectedEventList& Events);
// Flow hypopneas followed by a desaturation (from 20 s after their onset to 45 s after their end) become
// hypopneas (2004); the other flow hypopneas are deleted.
void ScoreHypopneasWithDesaturation(TDetectedEventList& Events);
// Effort apneas seen on two signals become their intersection (input -1); the others are deleted.
void IntersectEffortApneas(TDetectedEventList& Events);
// Classifies the flow apneas by the effort apneas they overlap (2000, 2001, 2002; 2003 without an effort
// input), then deletes the effort apneas.
void ClassifyFlowApneas(TDetectedEventList& Events, bool HasEffortInput);
// Deletes hypopneas whose desaturation follows an apnea-family event that starts at least 20 s before it.
void DeleteHypopneasOfOtherDesaturations(TDetectedEventList& Events);
// The whole chain after the histograms (steps sort, join, filter, score, classify); false when a step raised.
bool PostProcessRespiratoryEvents(TDetectedEventList& Events, bool HasEffortInput);

}  // namespace quorvel
