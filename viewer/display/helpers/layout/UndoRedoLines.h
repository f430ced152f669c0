// The lines of the undo drop-down: "Abort current action", a separator, the history's steps
// from the newest to the oldest, and the marker of the current layout among them. Steps
// above the marker are redone, steps below it undone; choosing a line gives the history
// position to go to (or the request to abort the running action). Free of windows, so the
// drop-down only draws and forwards the mouse.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {

class TCustomUndoRedoList;

class TUndoRedoLines {
 public:
  // The integer of line 0 while an action runs (choosing it gives AbortRequest) and while
  // none does (not choosable).
  static constexpr int32_t AbortRunning = 2147483646;
  static constexpr int32_t AbortIdle = -2147483647;
  // The choice that asks to abort the running action.
  static constexpr int32_t AbortRequest = 2147483647;
  static constexpr const char* AbortText = "Abort current action";
  static constexpr const char* CurrentText = "-- Current layout --";

  struct TLine {
    std::string Text;
    // Negative: not choosable (separator, marker, line 0 while idle).
    int32_t Value = -1;
  };

  TUndoRedoLines();

  // Appends a step line; the caller adds the steps from the newest to the oldest.
  void AddItem(const std::string& Text, int32_t StepIndex);
  // The steps of History, newest first, without its entry for the state before undoing
  // began, each in double quotes ("TIMEACTION: " before the name of a time action);
  // Position becomes the history's.
  void AddHistory(const TCustomUndoRedoList& History);
  void SetActionRunning(bool Running);
  bool ActionRunning() const { return FActionRunning; }
  // The history position (the number of steps before it), set before Prepare.
  int32_t Position = 0;

  // Before showing: negative step lines go, and the marker goes in before the first step
  // below Position (at the end when there is none).
  void Prepare();

  int32_t Count() const { return static_cast<int32_t>(FLines.size()); }
  const TLine& Line(int32_t Index) const { return FLines.at(static_cast<size_t>(Index)); }
  // The marker's line; -1 before Prepare.
  int32_t CurrentLine() const { return FCurrentLine; }
  bool IsSeparator(int32_t Index) const { return Line(Index).Text == "-"; }
  bool IsChoosable(int32_t Index) const { return Index >= 0 && Index < Count() && Line(Index).Value >= 0; }
  // The text as drawn: "Redo " before the steps above the marker, "Undo " before those below.
  std::string DisplayText(int32_t Index) const;
  // Whether line Index is drawn highlighted while line Selected is under the mouse: line 0
  // itself while an action runs, or every step from the selected one to the marker.
  bool IsHighlighted(int32_t Index, int32_t Selected) const;
  // The result of clicking line Index: the position to go to (one past a redo step, the
  // undo step's own index), AbortRequest for line 0, nothing for lines not choosable.
  std::optional<int32_t> ChoiceFor(int32_t Index) const;
  // The drop-down's size: widest displayed text + 40 by lines x LineHeight + 10.
  std::pair<int32_t, int32_t> Size(const std::function<int32_t(const std::string&)>& TextWidth,
                                   int32_t LineHeight) const;

 private:
  std::vector<TLine> FLines;
  int32_t FCurrentLine = -1;
  bool FActionRunning = false;
};

}  // namespace quorvel
