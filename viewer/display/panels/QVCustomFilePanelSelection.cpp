// The selections of a page and their ordered list.
#include "viewer/display/panels/QVCustomFilePanelSelection.h"

#include <algorithm>
#include <string>

#include "foundation/Exceptions.h"

namespace quorvel {

namespace {

// Left and Right are stored as given, in either order: a selection from 90 to 40 sorts as 40.
int32_t Key(const TQVCustomFilePanelSelection& S) { return std::min(S.Left, S.Right); }

}  // namespace

TQVCustomFilePanelSelection* TQVCustomFilePanelSelectionList::GetItem(int32_t Index) const {
  // A negative index must be caught before the cast, which would turn it into a huge size_t.
  if (Index < 0 || Index >= Count()) throw ERangeError("List index out of bounds (" + std::to_string(Index) + ")");
  return FItems[static_cast<size_t>(Index)].get();
}

int32_t TQVCustomFilePanelSelectionList::IndexOf(const TQVCustomFilePanelSelection* Selection) const {
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I].get() == Selection) return static_cast<int32_t>(I);
  return -1;
}

int32_t TQVCustomFilePanelSelectionList::Add(std::unique_ptr<TQVCustomFilePanelSelection> Selection) {
  // Sort may put the new selection anywhere, so its address is kept to find it again: 30 added to
  // keys 10 and 50 returns 1. The handler runs before the lookup; if it deletes the selection, the
  // result is -1.
  const TQVCustomFilePanelSelection* Added = Selection.get();
  FItems.push_back(std::move(Selection));
  Sort();
  Changed();
  return IndexOf(Added);
}

void TQVCustomFilePanelSelectionList::Delete(int32_t Index) {
  // Called only for its range check, since erasing outside the vector is undefined.
  GetItem(Index);
  FItems.erase(FItems.begin() + Index);
  Changed();
}

void TQVCustomFilePanelSelectionList::Clear() {
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

void TQVCustomFilePanelSelectionList::EndUpdate() {
  // An EndUpdate without a BeginUpdate is ignored.
  if (FUpdateCount <= 0) return;
  --FUpdateCount;
  if (FUpdateCount == 0 && !FNotifyDisabled && OnChange) OnChange(this);
}

void TQVCustomFilePanelSelectionList::Sort() {
  const size_t N = FItems.size();
  // Written as I + 1 < N because N - 1 would wrap around for an empty list.
  for (size_t I = 0; I + 1 < N; ++I) {
    size_t Smallest = I + 1;
    for (size_t J = I + 2; J < N; ++J)
      if (Key(*FItems[J]) < Key(*FItems[Smallest])) Smallest = J;
    if (Key(*FItems[Smallest]) < Key(*FItems[I])) {
      // Moved, not swapped: the selections between keep their order.
      std::rotate(FItems.begin() + static_cast<std::ptrdiff_t>(I),
                  FItems.begin() + static_cast<std::ptrdiff_t>(Smallest),
                  FItems.begin() + static_cast<std::ptrdiff_t>(Smallest) + 1);
    }
  }
}

void TQVCustomFilePanelSelectionList::Changed() {
  if (!FNotifyDisabled && OnChange) OnChange(this);
}

}  // namespace quorvel
