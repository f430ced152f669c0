// The base panel signal and the panel's signal list.
#include "viewer/display/panels/CustomPanelSignal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "viewer/display/panels/CustomDrawPanel.h"
#include "foundation/NumericHelpers.h"

namespace quorvel {

// Keeps a signal's colours, scale, offset and panel and turns values into pixel rows, while the
// list below owns the signals and fixes their drawing order. RedrawAll calls Redraw from index 0
// upwards, so what a later signal draws lands on top of an earlier one. The base Redraw only
// checks the buffered flag and sets the pen colour through ApplyPen, leaving the drawing itself to
// descendants.
TCustomPanelSignal::TCustomPanelSignal(TCustomDrawPanel* Panel) : FPanel(Panel) {
  // SetScale is virtual, but a constructor reaches only this class's version, as the
  // design's constructor reached the one of the class being made.
  TCustomPanelSignal::SetScale(1.0);
}

void TCustomPanelSignal::ApplyPen() {
  if (FPanel != nullptr) FPanel->GetPen().Color = FSelected ? FSelectedColor : FColor;
}

std::unique_ptr<TCustomPanelSignal> TCustomPanelSignal::Clone() const {
  // The copy has no panel, so the base ApplyPen does nothing on it until SetPanel is called.
  std::unique_ptr<TCustomPanelSignal> Copy = NewOfSameClass(nullptr);
  Copy->FBuffered = FBuffered;
  Copy->FSelectedColor = FSelectedColor;
  Copy->FColor = FColor;
  Copy->FData = FData;
  // Uses the virtual setters so that a descendant's own handling of scale and offset also runs on
  // the copy.
  Copy->SetScale(FScale);
  Copy->SetOffset(FOffset);
  return Copy;
}

int32_t TCustomPanelSignal::HitTest(int32_t X, int32_t Y) {
  int32_t Index = 0;
  return DistanceTo(X, Y, Index);
}

int32_t TCustomPanelSignal::DistanceTo(int32_t, int32_t, int32_t& Index) {
  Index = -2147483647;
  return 2147483647;
}

void TCustomPanelSignal::Redraw() {
  if (!FBuffered) throw EDrawPanelException("Signal is not buffered! (Redraw)");
  ApplyPen();
}

bool TCustomPanelSignal::GetValuesAt(int32_t, double& First, double& Second) {
  First = std::numeric_limits<double>::quiet_NaN();
  Second = std::numeric_limits<double>::quiet_NaN();
  return false;
}

int32_t TCustomPanelSignal::ValueToY(double Value) {
  const long double Y = static_cast<long double>(FOffset) - static_cast<long double>(Value) * FScale;
  // A NaN has no defined conversion to int32_t, so it leaves here. With offset 100 and scale 2,
  // value 10.25 gives 79.5 and so row 80.
  if (std::isnan(Y)) return 0;
  return static_cast<int32_t>(RoundAwayFromZero(std::clamp<long double>(Y, -2147483647.0L, 2147483647.0L)));
}

TCustomPanelSignal* TCustomPanelSignalList::Items(int32_t Index) const {
  CheckIndex(Index);
  return FItems[static_cast<size_t>(Index)].get();
}

int32_t TCustomPanelSignalList::Add(std::unique_ptr<TCustomPanelSignal> Signal) {
  FItems.push_back(std::move(Signal));
  return Count() - 1;
}

int32_t TCustomPanelSignalList::IndexOf(const TCustomPanelSignal* Signal) const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I].get() == Signal) return static_cast<int32_t>(I);
  return -1;
}

void TCustomPanelSignalList::Delete(int32_t Index) {
  CheckIndex(Index);
  // Erasing the owning pointer destroys the signal; pointers to it obtained from Items dangle
  // afterwards.
  FItems.erase(FItems.begin() + Index);
}

void TCustomPanelSignalList::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  std::unique_ptr<TCustomPanelSignal> Item = std::move(FItems[static_cast<size_t>(CurIndex)]);
  FItems.erase(FItems.begin() + CurIndex);
  // NewIndex counts in the list after the removal: moving 0 to 2 in A B C D first leaves B C D,
  // then gives B C A D.
  FItems.insert(FItems.begin() + NewIndex, std::move(Item));
}

void TCustomPanelSignalList::Exchange(int32_t Index1, int32_t Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
}

void TCustomPanelSignalList::RedrawAll() {
  for (const auto& Signal : FItems) Signal->Redraw();
}

void TCustomPanelSignalList::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw ERangeError("List index out of bounds (" + std::to_string(Index) + ")");
}

}  // namespace quorvel
