// Selected flags of collected annotations and the array that makes such combinations.

#include "viewer/display/helpers/signals/CombiSelectedSignalArray.h"

#include <algorithm>
#include <memory>

namespace quorvel {

// Keeps a selected flag beside each collected annotation, both addressed by the same index.
// Collecting creates the flags, a window change drops them, and deleting an annotation removes its
// flag, so the indices stay in step. CreateSignal is where the array brings this class into use
// for its annotation combinations.
bool TEDFAnnotationCombiSignalSelected::CollectAnnotations() {
  // Read before the inherited call, which may itself change the collected state.
  const bool WasCollected = IsCollected();
  bool Result = false;
  try {
    Result = TEDFAnnotationCombiSignal::CollectAnnotations();
  } catch (...) {
    FSelected.clear();
    throw;
  }
  // A collection that was already done keeps its flags.
  if (!WasCollected) FSelected.assign(static_cast<size_t>(CollectedCount()), 0);
  return Result;
}

void TEDFAnnotationCombiSignalSelected::SetTimeWindow(const IHPDateTime& Start, const IHPDateTime& End) {
  TEDFAnnotationCombiSignal::SetTimeWindow(Start, End);
  FSelected.clear();
}

void TEDFAnnotationCombiSignalSelected::DeleteCollected(int32_t I) {
  if (I < 0 || I >= CollectedCount()) return;
  TEDFAnnotationCombiSignal::DeleteCollected(I);
  // Erasing at the same index moves the later flags along with their annotations: flags 0, 0, 1
  // without entry 1 become 0, 1. The flags may be fewer than the annotations, hence the separate
  // bound.
  if (I < SelectedFlagCount()) FSelected.erase(FSelected.begin() + I);
}

bool TEDFAnnotationCombiSignalSelected::IsSelected(int32_t I) const {
  return I >= 0 && I < SelectedFlagCount() && FSelected[static_cast<size_t>(I)] != 0;
}

void TEDFAnnotationCombiSignalSelected::SetSelected(int32_t I, bool Value) {
  if (I < 0 || I >= SelectedFlagCount()) return;
  FSelected[static_cast<size_t>(I)] = Value ? 1 : 0;
}

bool TEDFAnnotationCombiSignalSelected::ClearSelection() {
  const bool Any = std::any_of(FSelected.begin(), FSelected.end(), [](uint8_t Flag) { return Flag != 0; });
  std::fill(FSelected.begin(), FSelected.end(), 0);
  return Any;
}

int32_t TCombiSelectedSignalArray::CreateSignal(int32_t Kind) {
  switch (Kind) {
    case CombiKindSamplesSignal: return AppendSignal(std::make_unique<TEDFSamplesCombiSignal>());
    case CombiKindAnnotationSignal: return AppendSignal(std::make_unique<TEDFAnnotationCombiSignalSelected>());
    default: throw TEDFSignalCombiException("Invalid SignalType");
  }
}

}  // namespace quorvel
