// The arithmetic of the report pictures, kept apart from the drawing so that it is checked case by case: the
// rounding every picture coordinate goes through, the time axis's ticks, the columns of an event bar, the rows of
// the CPAP and hypnogram strips, the columns of a hypnogram's epochs and how a container shares its height among its
// strips.
#pragma once

#include <cstdint>
#include <vector>

#include "recording/annotations/SleepStageEpochs.h"

namespace quorvel {

// A picture coordinate: rounded half away from zero and held within the 32-bit range; NaN gives 0. Every
// conversion of a computed coordinate goes through here, so no NaN or infinity reaches an integer.
int32_t PictureRound(double Value);

// The time axis's tick step in seconds for a period of SpanSeconds with room for Labels labels: the step before
// the first step (from the second on) that is at least SpanSeconds / Labels, unless that one is below half of
// it (its labels would overlap), then that first step; a day when none is. Labels >= 1.
int32_t TimeAxisStep(double SpanSeconds, int32_t Labels);
// Seconds from a start at SecondsOfDay to the first tick: the time of day rounded up to a multiple of Step.
double TimeAxisFirstTick(double SecondsOfDay, int32_t Step);
// How far an overview row's scale texts keep from the row's top and bottom edges, so that a row's lower text and
// the next row's upper text do not read as one: a quarter of the text height where the row holds its three
// texts with that room, less in a lower row, none in one lower than three texts.
int32_t ScaleTextInset(int32_t RowHeight, int32_t TextHeight);

// The pixel columns of an event from Onset for Duration seconds in the window [S, E] drawn from XStart to XEnd:
// false when nothing is drawn (an empty window, or an event ending left of the start column); else First and
// Last, both within [XStart, XEnd], so an event in the window is at least one column wide.
bool EventBarColumns(double Onset, double Duration, double S, double E, int32_t XStart, int32_t XEnd, int32_t& First,
                     int32_t& Last);
// The x of a time T in the window [S, E] drawn from XStart to XEnd (XStart for an empty window).
int32_t WindowColumn(double T, double S, double E, int32_t XStart, int32_t XEnd);

// CPAP pressure of a code of the CPAP family: -1 for "CPAP OFF", 4 .. 16 cm H2O, 0 for anything else.
int32_t CPAPPressureOfCode(int32_t Code);
// The row of a pressure P on a strip of BarHeight pixels whose value texts are TextHeight high: 0 cm lies at
// BarHeight - TextHeight, 20 cm at the top.
int32_t CPAPPressureY(double P, int32_t BarHeight, int32_t TextHeight);

// The value a hypnogram strip gives an epoch that no stage covers: its stroke leaves the epoch out (the engine's
// unscored level), so that an unscored epoch is told from one scored "Sleep stage ?", as on the screen.
inline constexpr double kHypnogramUnscored = 8;
// The value a hypnogram strip draws for a stage: wake 0, stages 1 .. 4, REM 5, movement time 6, unknown ("Sleep
// stage ?") 9, unscored kHypnogramUnscored. AASM joins the R&K stages 3 and 4 as N3: in AASM mode stage 4 is drawn on
// N3's line, and movement time, which AASM does not score and whose line the AASM strip does not draw, on the line of
// "Unknown".
double HypnogramValueOfStage(TSleepStage Stage, bool AASM);

// The stroke of a hypnogram strip whose window [S, E] (seconds on the stages' time base) is drawn from XStart to
// XEnd: the epochs First .. First + Count - 1 of Epochs that the window reaches into, and the columns X1 and X2
// where, spread evenly, the first of them starts and the last ends. Each epoch so lies at the columns of its own
// time; the epochs the window cuts at either edge reach beyond XStart or XEnd, and the drawing clips them there.
// An end within half a millisecond of a grid line ends on it. Without epochs (no stage), one epoch from XStart to
// XEnd. Count is 0 for an empty window or drawing area, and may be far larger than any picture draws (a window
// far from the stages).
struct TStageStroke {
  int64_t First = 0;
  int64_t Count = 0;
  int32_t X1 = 0;
  int32_t X2 = 0;
};
TStageStroke StageStroke(const TSleepStageEpochs& Epochs, long double S, long double E, int32_t XStart, int32_t XEnd);

// The heights of a container's strips. When the container is lower than the strips' own heights together, it
// grows to their sum and each strip keeps its own height; otherwise each strip but the last gets its share of
// the container's height (rounded) and the last the rest. ContainerHeight is updated.
std::vector<int32_t> StripHeights(int32_t& ContainerHeight, const std::vector<int32_t>& OwnHeights);

}  // namespace quorvel
