// The combination-signal array of the screen's rows: its annotation combinations keep one
// selected flag per collected annotation, so that a click on an annotation of the page can
// mark it and the row layout draws it selected.
#pragma once

#include <cstdint>
#include <vector>

#include "recording/signals/EDFAnnotationCombiSignal.h"
#include "recording/signals/EDFCombiSignalArray.h"

namespace quorvel {

// An annotation combination with a selected flag per collected annotation. Every new
// collection clears the flags; dropping an annotation from the collection drops its flag.
class TEDFAnnotationCombiSignalSelected : public TEDFAnnotationCombiSignal {
 public:
  // The inherited collection; when it ran, one false flag per collected annotation; when it
  // raises, no flags.
  bool CollectAnnotations() override;
  // The inherited window change, which empties the collection, and no flags.
  void SetTimeWindow(const IHPDateTime& Start, const IHPDateTime& End) override;
  // The annotation and its flag.
  void DeleteCollected(int32_t I) override;

  // The flag of collected annotation I; false outside the flags.
  bool IsSelected(int32_t I) const;
  // Sets the flag of collected annotation I; an index outside the flags does nothing.
  void SetSelected(int32_t I, bool Value);
  // All flags false (their number kept); whether one was set, false without flags.
  bool ClearSelection();
  int32_t SelectedFlagCount() const { return static_cast<int32_t>(FSelected.size()); }

 private:
  std::vector<uint8_t> FSelected;
};

// The array whose annotation combinations carry selected flags.
class TCombiSelectedSignalArray : public TEDFCombiSignalArray {
 public:
  // Kind 1 a sampled combination, kind 2 a TEDFAnnotationCombiSignalSelected, appended with
  // the array's files list; its index. Another kind raises TEDFSignalCombiException
  // "Invalid SignalType".
  int32_t CreateSignal(int32_t Kind) override;
};

}  // namespace quorvel
