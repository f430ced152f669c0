// The rules of the panel container that need no window: how the time windows share the
// container's height, how far an edge drag may go, whether the windows still fit a new
// height, which window stays active when windows go or trade places, when a window's period
// must be set, how a window follows another one's period, and the names of the undo steps
// that carry a number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/DynamicArray.h"
#include "foundation/Exceptions.h"
#include "foundation/HPDateTime.h"

namespace quorvel {

// Misuse of the panel container (a window index that does not exist, ...).
QUORVEL_DECLARE_EXCEPTION(EPanelContainer, Exception);

// No time window is laid out lower than this (pixels).
inline constexpr int32_t MinWindowHeight = 42;
// Each drawn signal needs this much of the client area's height (pixels).
inline constexpr int32_t PixelsPerDrawnSignal = 4;

// Shares Total pixels among the windows whose heights Heights holds, one entry a window.
// Adjustable lists the windows that may change (empty: all), Fixed those that may not (a
// single window is always adjustable). Equal gives the adjustable windows equal shares, the
// fractions carried from window to window; otherwise they are scaled in proportion to their
// heights (equal shares when those add up to 0), and a window that would fall below
// MinHeight is held at MinHeight while the others share the rest. A negative MinHeight
// means no minimum. When shrinking, a fixed window not above MinHeight is raised to it.
// Heights changes only when the result is true: false when no window is adjustable, or a
// window would end below MinHeight. Rounding is half to even. Raises EPanelContainer for an
// index in Adjustable or Fixed that names no window.
bool DistributeWindowHeights(bool Equal, int32_t Total, int32_t MinHeight, TDynIntegerArray& Heights,
                             const TDynIntegerArray& Adjustable, const TDynIntegerArray& Fixed);
// The same with a minimum of each window's own (MinHeights, one entry a window; negative: none),
// such as the height a window needs to keep its rows' labels. Raises EPanelContainer when
// MinHeights and Heights differ in size.
bool DistributeWindowHeights(bool Equal, int32_t Total, const TDynIntegerArray& MinHeights, TDynIntegerArray& Heights,
                             const TDynIntegerArray& Adjustable, const TDynIntegerArray& Fixed);

// Holds the Y of an edge drag (relative to the dragged window, whose height is PanelHeight)
// so that neither the window nor its neighbour (NeighbourHeight; above it for the top edge,
// area 2, below it for the bottom edge, area 3) falls below MinWindowHeight. Other areas leave
// Y alone.
void ConstrainEdgeDrag(uint16_t AreaCode, int32_t PanelHeight, int32_t NeighbourHeight, int32_t& Y);
// The heights after an edge drag of window Panel released at Y (constrained), the neighbour
// taking what the window gives up.
void ApplyEdgeDrag(TDynIntegerArray& Heights, int32_t Panel, int32_t Neighbour, uint16_t AreaCode, int32_t Y);

// Whether windows of Heights fit a client area NewHeight pixels high with Frame pixels of
// border and bevel: their heights can be shared out proportionally over NewHeight - Frame
// with the minimum, and NewHeight keeps MinWindowHeight a window and PixelsPerDrawnSignal a
// drawn signal. With no window anything fits.
bool WindowsFit(int32_t NewHeight, int32_t Frame, const TDynIntegerArray& Heights, int32_t DrawnSignals);
// The lowest height the windows' area may take: MinWindowHeight a window and
// PixelsPerDrawnSignal a drawn signal (with Frame added, WindowsFit always holds there).
int32_t MinimumWindowsHeight(int32_t WindowCount, int32_t DrawnSignals);

// The active window after window Removed of Count goes (Count counted before): the window
// below it when the active one goes (else the one above), the same window at its new index
// when one above it goes. -1 when none is left.
int32_t ActiveAfterRemove(int32_t Active, int32_t Removed, int32_t Count);
// The active window after windows I and J trade places.
int32_t ActiveAfterSwap(int32_t Active, int32_t I, int32_t J);

// Whether a window whose period is PanelStart .. PanelEnd must take Start .. End: not when
// both are given and equal to its period, nor when it has a period and only one is given;
// always when it lacks a start or an end, or when both new values are empty (clearing).
bool PeriodNeedsSetting(const IHPDateTime& PanelStart, const IHPDateTime& PanelEnd, const IHPDateTime& Start,
                        const IHPDateTime& End);
// Whether a window whose start is WindowStart moves forward to Start (also without either).
bool PeriodMovesForward(const IHPDateTime& WindowStart, const IHPDateTime& Start);
// The following of a window's period S .. E when another window takes Start .. End: a window
// that neither contains the new period nor lies inside it keeps its length and is aligned
// to the new start (forward) or end (backward); a window that does not contain it is then
// held inside FirstStart .. LastEnd (limits that are empty are not applied). S and E are
// replaced by new values; nothing changes when any of S, E, Start, End is empty.
void FollowPeriod(IHPDateTime& S, IHPDateTime& E, const IHPDateTime& Start, const IHPDateTime& End, bool Forward,
                  const IHPDateTime& FirstStart, const IHPDateTime& LastEnd);

// The undo step of paging N pages: "Page forward", "3 pages forward", "Page backward", ...
std::string PageStepName(int32_t N);
// The undo step of setting a window's duration: "Active TimeWindow duration 30".
std::string DurationStepName(long double Seconds);

}  // namespace quorvel
