// A layout names every signal by its index in its file and stores the labels the file's
// signals had when it was written. A recording that has changed since (its signals reordered,
// renamed or left out) may hold another signal at that index: the rows then follow their
// stored labels where those identify the signals unambiguously, as a template does, and every
// row that still reads a signal under another label than the stored one is noted, so that the
// user is told instead of seeing one signal under another's name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/DynamicArray.h"
#include "viewer/display/helpers/layout/LayoutModel.h"

namespace quorvel {

// A term of a row that reads a signal whose label differs from the label stored for it.
struct TStoredLabelNote {
  enum class TReason : uint8_t {
    // The stored label names another signal, but another term of the same definition could
    // not follow its label, so the definition was read as stored.
    Differs,
    // No signal of the file carries the stored label.
    NoSignal,
    // Several signals of the file carry it, or the layout stored it for several signals.
    SeveralSignals,
  };
  int32_t Window = 0;  // 0-based
  int32_t Row = 0;     // 0-based
  std::string RowLabel;
  std::string FileName;
  std::string StoredLabel;
  std::string Label;  // of the signal read; empty when the file has no signal at that index
  TReason Reason = TReason::Differs;
  bool operator==(const TStoredLabelNote&) const = default;
};

// Compares the rows of one restore with the files it reads. Stored: the layout's files in its
// order, with the labels it stored; Open: the open files by the index the layout's definitions
// use (the restore reads layout file p as open file p). A stored label that is blank, or that
// the layout did not store at all, is not compared: such layouts read as before.
class TStoredLabelCheck {
 public:
  TStoredLabelCheck(std::vector<TLayoutFile> Stored, std::vector<TLayoutFile> Open);

  // The row as it is to be read: each definition (each ";" part of its combination, each
  // annotation source) whose terms' stored labels now name other signals is moved to them when
  // every such term can follow its label (the label stored once and carried by one signal of
  // the file); otherwise it stays as stored and its differing terms are noted.
  TLayoutRow Follow(const TLayoutRow& Row, int32_t Window, int32_t RowIndex);

  const std::vector<TStoredLabelNote>& Notes() const { return FNotes; }
  std::vector<TStoredLabelNote> TakeNotes();

 private:
  std::string FollowDefinition(const std::string& Definition, const std::string& RowLabel, int32_t Window,
                               int32_t RowIndex);
  void AddNote(TStoredLabelNote Note);

  std::vector<TLayoutFile> FStored;
  std::vector<TLayoutFile> FOpen;
  // Per stored file and label: the index of the signal of the open file that carries it (the
  // template's signal map), and whether that signal is the only one and the label stored once.
  TDynIntegerArrayArray FSignalMap;
  std::vector<std::vector<bool>> FUnique;
  std::vector<TStoredLabelNote> FNotes;
};

// The text of the box that tells the user of the notes (empty without notes): one line per
// note, at most MaxStoredLabelLines, then how many more there are.
inline constexpr size_t MaxStoredLabelLines = 20;
std::string StoredLabelsMessage(const std::vector<TStoredLabelNote>& Notes);
inline constexpr const char* StoredLabelsCaption = "Layout signals";

}  // namespace quorvel
