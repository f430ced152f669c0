// Key texts of the scoring windows.
#include "viewer/shell/scoring/ScoringKeys.h"

#include <QKeyEvent>

#include "viewer/display/container/PopupMenuItems.h"

namespace quorvel {

TScoringKey ScoringKeyFromEvent(const QKeyEvent& Event) {
  TScoringKey Result;
  Result.Key = VirtualKeyFromQtKey(Event.key());
  // A key event carries no mouse button, so none is passed on to the shift state.
  Result.Shift = ShiftStateFromQt(Event.modifiers(), Qt::NoButton);
  Result.Text = Event.text().toStdString();
  return Result;
}

// A typed "?" comes back as "?" even though Shift is down, because the character already shows it.
// F3 with Shift and Ctrl has no printable character, so its name is built from the key code and
// both modifier flags.
std::string ScoringKeyText(const TScoringKey& Key) {
  // With Ctrl or Alt down a key names a command, whatever character the keyboard gives it.
  if (Key.Text.size() == 1 && (Key.Shift & (ssCtrl | ssAlt)) == 0) {
    const auto C = static_cast<unsigned char>(Key.Text[0]);
    // Control characters such as Enter (13) or Backspace (8) and the Delete character (127) fall
    // through to the menu name. So does a letter outside ASCII, whose UTF-8 form is longer than
    // one byte.
    if (C >= 32 && C <= 126) return Key.Text;
  }
  if (Key.Key == 0) return {};
  TShortCut ShortCut = Key.Key;
  if ((Key.Shift & ssShift) != 0) ShortCut |= scShift;
  if ((Key.Shift & ssCtrl) != 0) ShortCut |= scCtrl;
  if ((Key.Shift & ssAlt) != 0) ShortCut |= scAlt;
  return ShortCutToText(ShortCut);
}

// Looks at the pressed key and not at the modifiers held with it: Ctrl+A is not a modifier event,
// Ctrl alone is.
bool IsModifierKeyEvent(const QKeyEvent& Event) {
  switch (Event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return true;
    default: return false;
  }
}

TScoringScreenKeyAction ScoringScreenKeyAction(uint16_t Key, TShiftState Shift, bool SleepAnalysis) {
  // Other bits of the shift state are masked out, so they cannot spoil the exact comparisons
  // below: Shift+Delete gives None, and so does Ctrl+Home outside sleep analysis.
  const TShiftState Modifiers = Shift & (ssShift | ssCtrl | ssAlt);
  if (Key == VK_DELETE && Modifiers == 0) return TScoringScreenKeyAction::DeleteSelectedAnnotation;
  if (Key == VK_HOME && Modifiers == ssCtrl && SleepAnalysis) return TScoringScreenKeyAction::GoToFirstUnscored;
  return TScoringScreenKeyAction::None;
}

}  // namespace quorvel
