// The mouse areas of the screen's panels: every point of a panel belongs to one area, named
// by a 16-bit code from one table for the whole screen. The area decides the cursor, the
// hint, the popup menu and whether a drag may start, and it is reported with every mouse
// event.
#pragma once

#include <cstdint>

namespace quorvel {

using TPanelArea = uint16_t;

inline constexpr TPanelArea acNone = 0;
// Every panel: the edge bands (resize the window).
inline constexpr TPanelArea acTopEdge = 2;
inline constexpr TPanelArea acBottomEdge = 3;
inline constexpr TPanelArea acLeftEdge = 4;
inline constexpr TPanelArea acRightEdge = 5;
// Timing panels: the marked period (navigator: the active window's period).
inline constexpr TPanelArea acPeriod = 6;
// File panel: the period's start and end handles (Ctrl held), the borders of the side
// panels of the active window (Shift held).
inline constexpr TPanelArea acPeriodStart = 7;
inline constexpr TPanelArea acPeriodEnd = 8;
inline constexpr TPanelArea acLeftSidePanelBorder = 10;
inline constexpr TPanelArea acRightSidePanelBorder = 11;
// File panel: the left and right margin of the drawn annotation whose margins the owner lets
// the user move (no key held).
inline constexpr TPanelArea acItemLeftMargin = 12;
inline constexpr TPanelArea acItemRightMargin = 13;
// File panel.
inline constexpr TPanelArea acSignalArea = 256;
inline constexpr TPanelArea acTimeBar = 257;
inline constexpr TPanelArea acPageBack = 258;
inline constexpr TPanelArea acPageForward = 259;
inline constexpr TPanelArea acStartTimeText = 260;
inline constexpr TPanelArea acEndTimeText = 261;
inline constexpr TPanelArea acCaptionText = 262;
inline constexpr TPanelArea acTimeMarker = 263;
// Time navigator.
inline constexpr TPanelArea acFirstStartLabel = 512;
inline constexpr TPanelArea acLastEndLabel = 513;
inline constexpr TPanelArea acPatientText = 514;
// Calibration panel (the label column).
inline constexpr TPanelArea acRowBody = 768;
inline constexpr TPanelArea acRowLabel = 769;
inline constexpr TPanelArea acRowTopValue = 770;
inline constexpr TPanelArea acRowBottomValue = 771;
inline constexpr TPanelArea acRowBorder = 772;
inline constexpr TPanelArea acBelowRows = 773;

// The edge bands a panel has (EdgeFlags), as a set of bits.
using TPanelEdges = uint8_t;
inline constexpr TPanelEdges peLeft = 1;
inline constexpr TPanelEdges peTop = 2;
inline constexpr TPanelEdges peRight = 4;
inline constexpr TPanelEdges peBottom = 8;

// Drag phases of OnPanelDrag.
inline constexpr uint16_t dpStart = 1;
inline constexpr uint16_t dpMove = 2;
inline constexpr uint16_t dpEnd = 3;

}  // namespace quorvel
