// The container's menu tables and the shortcut texts of its menus.
#include "viewer/display/container/PopupMenuItems.h"

#include <array>
#include <string_view>

#include "foundation/TextHelpers.h"
#include "viewer/display/panels/PanelInput.h"

namespace quorvel {

namespace {

constexpr TQVPopupMenuItem GoForwardItems[] = {
    {"Page Forward", cmPageForward, 0, "Right"},
    {"10 Pages Forward", cmPageForward10, 1, "Shift+Right"},
};
constexpr TQVPopupMenuItem GoBackwardItems[] = {
    {"Page Back", cmPageBack, 0, "Left"},
    {"10 Pages Back", cmPageBack10, 1, "Shift+Left"},
};

// The 1 after each sub-table is the index of its last record, not a count: Children() makes a span
// of 1 + 1 = 2 items from it. A sub-item added above needs this number raised.
constexpr TQVPopupMenuItem StartTimeItems[] = {
    {"First Page", cmFirstPage, 0, "Home"},
    {"Last Page", cmLastPage, 1, "End"},
    {"-", 0, 2, ""},
    {"Go Forward...", 0, 3, "", GoForwardItems, 1},
    {"Go Backward...", 0, 4, "", GoBackwardItems, 1},
    {"-", 0, 5, ""},
    {"User Defined...", cmEditWindowTimes, 6, "Ctrl+F10"},
};

// The first item's command id is the duration itself: the positive id 1 sets the window to 1
// second.
constexpr TQVPopupMenuItem EndTimeItems[] = {
    {"Duration 1 second", 1, 0, ""},
    {"-", 0, 1, ""},
    {"Whole recording", cmWholeRecording, 2, ""},
    {"User Defined...", cmEditWindowTimes, 3, "Ctrl+F10"},
};

constexpr TQVPopupMenuItem RowItems[] = {
    {"Set Label...", cmSetLabel, 0, ""},
    {"Set Calibration...", cmSetCalibration, 1, ""},
    {"-", 0, 2, ""},
    {"Remove Pane", cmRemovePane, 3, ""},
};

constexpr TQVPopupMenuItem BelowRowsItems[] = {
    {"Remove Pane(s)...", cmRemovePanes, 0, ""},
    {"Remove All Panes", cmRemoveAllPanes, 1, ""},
    {"-", 0, 2, ""},
    {"Remove timewindow", cmRemoveTimeWindow, 3, ""},
    {"Remove all timewindows", cmRemoveAllTimeWindows, 4, ""},
    {"Move timewindow up", cmMoveTimeWindowUp, 5, "Ctrl+PgUp"},
    {"Move timewindow down", cmMoveTimeWindowDown, 6, "Ctrl+PgDn"},
};

struct TKeyName {
  const char* Name;
  uint16_t Key;
};

constexpr TKeyName KeyNames[] = {
    {"BkSp", VK_BACK},  {"Tab", VK_TAB},     {"Enter", VK_RETURN}, {"Esc", VK_ESCAPE}, {"Space", VK_SPACE},
    {"PgUp", VK_PRIOR}, {"PgDn", VK_NEXT},   {"End", VK_END},      {"Home", VK_HOME},  {"Left", VK_LEFT},
    {"Up", VK_UP},      {"Right", VK_RIGHT}, {"Down", VK_DOWN},    {"Ins", VK_INSERT}, {"Del", VK_DELETE},
};

constexpr std::array<std::pair<std::string_view, TShortCut>, 3> Modifiers = {{
    {"Shift+", scShift},
    {"Ctrl+", scCtrl},
    {"Alt+", scAlt},
}};

// Gives 0 for a name it does not know. Letters and digits need no table, because their virtual-key
// codes equal their upper-case ASCII codes.
uint16_t KeyOfName(std::string_view Name) {
  if (Name.size() == 1) {
    const char C = static_cast<char>(std::toupper(static_cast<unsigned char>(Name[0])));
    if ((C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9')) return static_cast<uint16_t>(C);
  }
  // "F10" gives N = 10 and so VK_F1 + 9, while "F25" gives 0. Returning 0 here skips the table
  // below, which is fine as long as no name in it of two or three characters starts with F.
  if (Name.size() >= 2 && Name.size() <= 3 && (Name[0] == 'F' || Name[0] == 'f')) {
    int N = 0;
    for (size_t I = 1; I < Name.size(); ++I) {
      if (!std::isdigit(static_cast<unsigned char>(Name[I]))) return 0;
      N = N * 10 + (Name[I] - '0');
    }
    return N >= 1 && N <= 24 ? static_cast<uint16_t>(VK_F1 + N - 1) : 0;
  }
  for (const TKeyName& K : KeyNames) {
    if (SameText(Name, K.Name)) return K.Key;
  }
  return 0;
}

std::string NameOfKey(uint16_t Key) {
  if ((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9')) return std::string(1, static_cast<char>(Key));
  if (Key >= VK_F1 && Key < VK_F1 + 24) return "F" + std::to_string(Key - VK_F1 + 1);
  for (const TKeyName& K : KeyNames) {
    if (K.Key == Key) return K.Name;
  }
  return {};
}

}  // namespace

std::span<const TQVPopupMenuItem> PopupMenuTable(TPanelArea Area) {
  switch (Area) {
    case acStartTimeText: return StartTimeItems;
    case acEndTimeText: return EndTimeItems;
    case acRowBody:
    case acRowLabel:
    case acRowTopValue:
    case acRowBottomValue:
    case acRowBorder: return RowItems;
    case acBelowRows: return BelowRowsItems;
    default: return {};
  }
}

bool BelowRowsItemEnabled(int32_t CommandId, int32_t RowCount, int32_t Window, int32_t WindowCount) {
  switch (CommandId) {
    case cmRemovePanes:
    case cmRemoveAllPanes: return RowCount > 0;
    case cmRemoveAllTimeWindows: return WindowCount > 1;
    // Window 0 cannot go up; in the next case the last window, WindowCount - 1, cannot go down.
    case cmMoveTimeWindowUp: return WindowCount >= 2 && Window > 0;
    case cmMoveTimeWindowDown: return WindowCount > 1 && Window < WindowCount - 1;
    default: return true;
  }
}

TShortCut TextToShortCut(const std::string& Text) {
  std::string_view Rest = Text;
  TShortCut Result = 0;
  // Passes over the prefixes repeat until one removes nothing, which allows any order.
  // "Ctrl+Shift+Right" loses "Ctrl+" in the first pass and "Shift+" in the second; the third finds
  // nothing, and VK_RIGHT is joined with 0x4000 and 0x2000.
  for (bool Found = true; Found;) {
    Found = false;
    for (const auto& [Prefix, Bit] : Modifiers) {
      // The text must be longer than the prefix, so a bare "Ctrl+" is not stripped to nothing;
      // KeyOfName then rejects it and the result is 0.
      if (Rest.size() > Prefix.size() && SameText(Rest.substr(0, Prefix.size()), Prefix)) {
        Result |= Bit;
        Rest.remove_prefix(Prefix.size());
        Found = true;
      }
    }
  }
  const uint16_t Key = KeyOfName(Rest);
  // An unknown key drops the modifiers as well, so a result never consists of modifier bits alone.
  return Key == 0 ? 0 : static_cast<TShortCut>(Result | Key);
}

std::string ShortCutToText(TShortCut ShortCut) {
  // The key sits in the low byte and the modifier bits above it. The prefixes are written in table
  // order, so "Ctrl+Shift+Right" comes back as "Shift+Ctrl+Right".
  const std::string Key = NameOfKey(ShortCut & 0xFF);
  if (Key.empty()) return {};
  std::string Text;
  for (const auto& [Prefix, Bit] : Modifiers) {
    if ((ShortCut & Bit) != 0) Text += Prefix;
  }
  return Text + Key;
}

}  // namespace quorvel
