// The command ids of the EDF screen's own menu items and keys, beside the container's
// (PopupMenuItems.h), and the tables its menus add to the container's.
#pragma once

#include <cstdint>
#include <span>

#include "viewer/display/container/PopupMenuItems.h"

namespace quorvel {

inline constexpr int32_t cmWindowProperties = -10200;
inline constexpr int32_t cmDurationTimes10 = -10103;
inline constexpr int32_t cmDurationDiv10 = -10102;
inline constexpr int32_t cmDurationTimes2 = -10101;
inline constexpr int32_t cmDurationDiv2 = -10100;
inline constexpr int32_t cmAllLogScaleOff = -10024;
inline constexpr int32_t cmAllLogScaleOn = -10023;
inline constexpr int32_t cmAllLogScaleMenu = -10022;
inline constexpr int32_t cmLogScale = -10021;
inline constexpr int32_t cmSetMarkerSizes = -10020;
inline constexpr int32_t cmPreviousEvent = -10019;
inline constexpr int32_t cmNextEvent = -10018;
inline constexpr int32_t cmAllClipOff = -10017;
inline constexpr int32_t cmAllClipOn = -10016;
inline constexpr int32_t cmComposeAnnotations = -10015;
inline constexpr int32_t cmAddSignals = -10014;
inline constexpr int32_t cmFrequencyAnalysis = -10013;
inline constexpr int32_t cmShowValues = -10012;
inline constexpr int32_t cmShowAsHypnogram = -10011;
inline constexpr int32_t cmSetMarkerSize = -10010;
inline constexpr int32_t cmSetFilters = -10009;
inline constexpr int32_t cmSetCalibrations = -10008;
inline constexpr int32_t cmAllPanesEqualSize = -10007;
inline constexpr int32_t cmAllScaleToDefault = -10006;
inline constexpr int32_t cmAllScaleToFit = -10005;
inline constexpr int32_t cmComposeSignals = -10004;
inline constexpr int32_t cmSignalFilter = -10003;
inline constexpr int32_t cmClipToPane = -10002;
inline constexpr int32_t cmScaleToDefault = -10001;
inline constexpr int32_t cmScaleToFit = -10000;
// Submenu parents (no command of their own).
inline constexpr int32_t cmAllScaleMenu = -30000;
inline constexpr int32_t cmAllClipMenu = -30001;
inline constexpr int32_t cmPageMenu = -30002;
inline constexpr int32_t cmDurationMenu = -30003;

// The tables the screen adds to the container's menus of the start time (260), the end
// time (261), a row (768 to 772) and the space below the rows (773); empty for another area.
std::span<const TQVPopupMenuItem> EDFPopupMenuTable(TPanelArea Area);

}  // namespace quorvel
