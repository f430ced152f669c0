// The selections on the page of a time window: boxes of pixel columns (and rows) that the
// user drew with a drag in the signal area, filled translucently. The file panel owns their
// list and empties it whenever its page changes; the shell converts a selection to times
// through the panel's PixelToTime and edits the list directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/Colors.h"
#include "foundation/Geometry.h"

namespace quorvel {

class TQVCustomFilePanelSelection {
 public:
  // All zero.
  TQVCustomFilePanelSelection() = default;
  TQVCustomFilePanelSelection(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, TColor Color, uint8_t Opacity)
      : Color(Color), Opacity(Opacity), Left(Left), Right(Right), Top(Top), Bottom(Bottom) {}
  static std::unique_ptr<TQVCustomFilePanelSelection> CreateWithRect(int32_t Left, int32_t Top, int32_t Right,
                                                                     int32_t Bottom, TColor Color, uint8_t Opacity) {
    return std::make_unique<TQVCustomFilePanelSelection>(Left, Top, Right, Bottom, Color, Opacity);
  }

  void SetRect(const TRect& Rect) {
    Left = Rect.Left;
    Top = Rect.Top;
    Right = Rect.Right;
    Bottom = Rect.Bottom;
  }
  // Copies all six fields.
  void Assign(const TQVCustomFilePanelSelection& Source) { *this = Source; }

  // The fill colour and its blending, 0 (invisible) .. 255 (opaque).
  TColor Color = 0;
  uint8_t Opacity = 0;
  // Pixel columns where the selection begins and ends, and its rows (inclusive).
  int32_t Left = 0;
  int32_t Right = 0;
  int32_t Top = 0;
  int32_t Bottom = 0;
};

// Owns its selections and keeps them in the order of their left edges. Every change (add,
// delete, clear) fires OnChange at once unless NotifyDisabled, whatever the update count;
// EndUpdate fires it once more when the count returns to 0. GUI thread only.
class TQVCustomFilePanelSelectionList {
 public:
  using TNotifyEvent = std::function<void(TQVCustomFilePanelSelectionList* Sender)>;

  TQVCustomFilePanelSelectionList() = default;
  TQVCustomFilePanelSelectionList(const TQVCustomFilePanelSelectionList&) = delete;
  TQVCustomFilePanelSelectionList& operator=(const TQVCustomFilePanelSelectionList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // ERangeError outside 0 .. Count - 1.
  TQVCustomFilePanelSelection* GetItem(int32_t Index) const;
  TQVCustomFilePanelSelection* operator[](int32_t Index) const { return GetItem(Index); }
  // Takes the selection, sorts the list and notifies; the index it ended at.
  int32_t Add(std::unique_ptr<TQVCustomFilePanelSelection> Selection);
  // ERangeError outside 0 .. Count - 1.
  void Delete(int32_t Index);
  // Notifies once when there was anything to remove.
  void Clear();
  int32_t IndexOf(const TQVCustomFilePanelSelection* Selection) const;

  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  int32_t UpdateCount() const { return FUpdateCount; }
  bool NotifyDisabled() const { return FNotifyDisabled; }
  void SetNotifyDisabled(bool Value) { FNotifyDisabled = Value; }

  // Ascending by the smaller of Left and Right. Each position in turn takes the first
  // selection of smallest key among those after it, moved there (not swapped) when its key
  // is smaller, so that selections of equal keys keep their order.
  void Sort();

  TNotifyEvent OnChange;

 private:
  void Changed();

  std::vector<std::unique_ptr<TQVCustomFilePanelSelection>> FItems;
  bool FNotifyDisabled = false;
  int32_t FUpdateCount = 0;
};

}  // namespace quorvel
