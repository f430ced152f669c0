// The lines of the undo drop-down.
#include "viewer/display/helpers/layout/UndoRedoLines.h"

#include <algorithm>

#include "foundation/UndoRedo.h"

namespace quorvel {

TUndoRedoLines::TUndoRedoLines() {
  FLines.push_back({AbortText, AbortIdle});
  FLines.push_back({"-", -1});
}

void TUndoRedoLines::AddItem(const std::string& Text, int32_t StepIndex) { FLines.push_back({Text, StepIndex}); }

void TUndoRedoLines::AddHistory(const TCustomUndoRedoList& History) {
  for (int32_t I = History.Count() - 1; I >= 0; --I) {
    const TCustomUndoRedoListItem& Item = History.GetItem(I);
    if (TCustomUndoRedoList::IsLastKnownStateItem(Item)) continue;
    AddItem("\"" + std::string(Item.Flagged ? "TIMEACTION: " : "") + Item.Text + "\"", I);
  }
  Position = History.Position();
}

void TUndoRedoLines::SetActionRunning(bool Running) {
  FActionRunning = Running;
  FLines[0].Value = Running ? AbortRunning : AbortIdle;
}

void TUndoRedoLines::Prepare() {
  FLines.erase(std::remove_if(FLines.begin() + 2, FLines.end(), [](const TLine& L) { return L.Value < 0; }),
               FLines.end());
  FCurrentLine = Count();
  for (int32_t I = 2; I < Count(); ++I) {
    if (Line(I).Value < Position) {
      FCurrentLine = I;
      break;
    }
  }
  FLines.insert(FLines.begin() + FCurrentLine, TLine{CurrentText, -1});
}

std::string TUndoRedoLines::DisplayText(int32_t Index) const {
  const std::string& Text = Line(Index).Text;
  if (FCurrentLine < 0 || Index < 2 || Index == FCurrentLine) return Text;
  return (Index < FCurrentLine ? "Redo " : "Undo ") + Text;
}

bool TUndoRedoLines::IsHighlighted(int32_t Index, int32_t Selected) const {
  if (!IsChoosable(Index)) return false;
  if (Index == 0) return FActionRunning && Selected == 0;
  if (Selected >= 2 && Index >= Selected && Index < FCurrentLine) return true;
  return FCurrentLine < Index && Index <= Selected;
}

std::optional<int32_t> TUndoRedoLines::ChoiceFor(int32_t Index) const {
  if (!IsChoosable(Index)) return std::nullopt;
  const int32_t Value = Line(Index).Value;
  return Index < FCurrentLine && Value != AbortRequest ? Value + 1 : Value;
}

std::pair<int32_t, int32_t> TUndoRedoLines::Size(const std::function<int32_t(const std::string&)>& TextWidth,
                                                 int32_t LineHeight) const {
  int32_t Widest = 0;
  for (int32_t I = 0; I < Count(); ++I) Widest = std::max(Widest, TextWidth(DisplayText(I)));
  return {Widest + 40, Count() * LineHeight + 10};
}

}  // namespace quorvel
