// The command ids of the screen and the static tables from which the container builds its
// popup menus: one record per item with its caption, command id, insertion position,
// shortcut text and sub-items. Shortcut texts stay as the menus show them ("Ctrl+PgDn") and
// become keys through the table here, not through Qt's key names (which know no "PgDn").
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "viewer/display/panels/PanelAreas.h"

namespace quorvel {

// Command ids of DoCommand: negative ids name commands, a positive one sets the window's
// duration in seconds.
inline constexpr int32_t cmEditWindowTimes = -1000;
inline constexpr int32_t cmFirstPage = -1001;
inline constexpr int32_t cmLastPage = -1002;
inline constexpr int32_t cmPageBack = -1003;
inline constexpr int32_t cmPageForward = -1004;
inline constexpr int32_t cmPageBack10 = -1005;
inline constexpr int32_t cmPageForward10 = -1006;
inline constexpr int32_t cmWholeRecording = -1100;
inline constexpr int32_t cmSetLabel = -2003;
inline constexpr int32_t cmSetCalibration = -2004;
inline constexpr int32_t cmRemovePane = -2005;
inline constexpr int32_t cmRemovePanes = -2006;
inline constexpr int32_t cmRemoveAllPanes = -2008;
inline constexpr int32_t cmRemoveTimeWindow = -2009;
inline constexpr int32_t cmRemoveAllTimeWindows = -2010;
inline constexpr int32_t cmMoveTimeWindowUp = -2011;
inline constexpr int32_t cmMoveTimeWindowDown = -2012;

// One item of a menu table. Position >= 0 inserts the item at that index; a negative
// Position -n deletes the existing item at index n instead. Caption "-" is a separator.
// SubItems, when not null, holds SubItemsHigh + 1 records.
struct TQVPopupMenuItem {
  const char* Caption = "";
  int32_t CommandId = 0;
  int32_t Position = 0;
  const char* ShortCut = "";
  const TQVPopupMenuItem* SubItems = nullptr;
  int32_t SubItemsHigh = -1;

  std::span<const TQVPopupMenuItem> Children() const {
    return SubItems ? std::span<const TQVPopupMenuItem>(SubItems, static_cast<size_t>(SubItemsHigh + 1))
                    : std::span<const TQVPopupMenuItem>();
  }
};
using TQVPopupMenuItemArray = std::vector<TQVPopupMenuItem>;

// The table of an area: the start time (260), the end time (261), a row (768 to 772), the
// empty area below the rows (773); empty for any other area.
std::span<const TQVPopupMenuItem> PopupMenuTable(TPanelArea Area);

// Whether an item of the menu below the rows (773) is enabled, for a window with RowCount
// rows that is window Window of WindowCount.
bool BelowRowsItemEnabled(int32_t CommandId, int32_t RowCount, int32_t Window, int32_t WindowCount);

// A key with its modifiers, as the menus' shortcut texts give it: the Windows virtual-key
// code in the low byte, plus the modifier bits.
using TShortCut = uint16_t;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

// "Ctrl+F10", "Shift+Right", "PgDn", "Home", ... (modifiers "Shift+", "Ctrl+", "Alt+" in any
// order and case; key names of the menus: letters, digits, F1..F24, Home, End, PgUp, PgDn,
// Left, Right, Up, Down, Ins, Del, Esc, Enter, Space, Tab, BkSp). 0 for an empty or unknown
// text.
TShortCut TextToShortCut(const std::string& Text);
// The text of a shortcut in the same form ("Ctrl+PgDn"); empty for 0 or an unknown key.
std::string ShortCutToText(TShortCut ShortCut);

}  // namespace quorvel
