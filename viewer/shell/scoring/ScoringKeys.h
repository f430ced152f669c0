// The text by which the scoring windows name a key press, the same text the annotation
// definitions store as their shortcuts: a printable character as typed ("w", "W", "?"),
// any other key as the menus name it with its modifiers ("Ctrl+A", "Shift+Ctrl+F3", "F5").
// Beside them, the keys of the scoring screen itself and the palette's own actions, which the
// user guide's keyboard page lists too.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/display/panels/PanelInput.h"

class QKeyEvent;

namespace quorvel {

// A key press as the scoring windows see it: the virtual-key code, the shift state and the
// character text the press produced.
struct TScoringKey {
  uint16_t Key = 0;
  TShiftState Shift = 0;
  std::string Text;
};

TScoringKey ScoringKeyFromEvent(const QKeyEvent& Event);
// One character from 32 to 126 typed without Ctrl or Alt is the key's text; otherwise the
// menu text of the key and its Shift, Ctrl and Alt state; empty for a key without a name.
std::string ScoringKeyText(const TScoringKey& Key);
// Shift, Ctrl, Alt (and the other modifier keys) pressed by themselves.
bool IsModifierKeyEvent(const QKeyEvent& Event);

// What a key does on the scoring screen before the screen's own keys take it.
enum class TScoringScreenKeyAction : uint8_t {
  None,                      // the screen's own keys
  DeleteSelectedAnnotation,  // Delete: the selected annotation of the scoring file goes
  GoToFirstUnscored,         // Ctrl+Home in sleep analysis: the first epoch without a stage
};
TScoringScreenKeyAction ScoringScreenKeyAction(uint16_t Key, TShiftState Shift, bool SleepAnalysis);

// An action the annotation palette offers beside the annotation lists, with its key.
struct TScoringPaletteAction {
  const char* Text;
  int32_t ActionId;
  const char* Hint;
  bool Sticky;
  const char* ShortCut;
};
// Delta-percentage marking, the one action of sleep analysis.
inline constexpr TScoringPaletteAction cDeltaPaletteAction{"Toggle Add to delta%", 1000,
                                                           "Toggle add current selection to delta%", true, "d"};

}  // namespace quorvel
