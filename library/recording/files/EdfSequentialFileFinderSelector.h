// The selection among a finder's candidates of the recordings that chain to the source in
// time: every candidate touching the run of recordings linked to the source by gaps no
// longer than a limit.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Root.h"
#include "recording/files/EDFInfo.h"
#include "recording/files/EdfSequentialFileFinder.h"

namespace quorvel {

// Holds the finder's snapshots without owning them: it must not be used once the finder is
// freed. GUI thread only.
class TCustomEdfSequentialFileFinderSelector : public TObject {
 public:
  int32_t Count() const { return static_cast<int32_t>(FSelection.size()); }
  // Selected candidate Index; raises EProgram for an index out of range.
  TEDFInfo* Items(int32_t Index) const;
  TCustomEDFSequentialFileFinder* Finder() const { return FFinder; }
  // Empties the selection, then selects again when a finder is set.
  void Reselect();

 protected:
  explicit TCustomEdfSequentialFileFinderSelector(TCustomEDFSequentialFileFinder* Finder) : FFinder(Finder) {}
  // Fills the selection, which is empty on entry.
  virtual void Select() = 0;

  std::vector<TEDFInfo*> FSelection;

 private:
  TCustomEDFSequentialFileFinder* FFinder;
};

class TEdfSequentialFileFinderSelectorMaxInterFileDuration final : public TCustomEdfSequentialFileFinderSelector {
 public:
  // Selects at once, with a limit of 0 s.
  explicit TEdfSequentialFileFinderSelectorMaxInterFileDuration(TCustomEDFSequentialFileFinder* Finder);

  // Seconds; negative means no limit (every candidate in the finder's order).
  int32_t MaxInterFileDuration() const { return FMaxInterFileDuration; }
  // Stores the limit and selects again.
  void SetMaxInterFileDuration(int32_t Seconds);

 protected:
  void Select() override;

 private:
  int32_t FMaxInterFileDuration = 0;
};

}  // namespace quorvel
