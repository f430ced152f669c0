// Rows of a layout that follow their stored signal labels, and the notes of those that cannot.
#include "viewer/display/helpers/layout/LayoutStoredLabels.h"

#include <numeric>
#include <unordered_map>
#include <utility>

#include "foundation/QuotedStretch.h"
#include "foundation/TextHelpers.h"
#include "recording/signals/CombinationDefinition.h"
#include "viewer/display/helpers/layout/LayoutTemplate.h"

namespace quorvel {

namespace {

// How often each label occurs in Labels.
std::unordered_map<std::string, int32_t> LabelCounts(const std::vector<std::string>& Labels) {
  std::unordered_map<std::string, int32_t> Counts;
  for (const std::string& Label : Labels) ++Counts[Label];
  return Counts;
}

// A text of the layout or of a recording as a message quotes it.
std::string Quoted(const std::string& Text) { return "\"" + QuotedStretch(Text, 0) + "\""; }

}  // namespace

// Both maps are worked out once here, so that following a row later only looks them up. The stored
// labels must be trimmed before that, because they are matched by exact text; the labels of the
// open files are taken as given.
TStoredLabelCheck::TStoredLabelCheck(std::vector<TLayoutFile> Stored, std::vector<TLayoutFile> Open)
    : FStored(std::move(Stored)), FOpen(std::move(Open)) {
  // A recording's labels are read without the blanks that pad them in its header; a layout
  // may have stored them with those blanks.
  for (TLayoutFile& File : FStored)
    for (std::string& Label : File.SignalLabels) Label = TrimRight(Label);
  // Layout file p is read as open file p.
  TDynIntegerArray FileMap(FStored.size(), -1);
  std::vector<TDynStringArray> OpenLabels;
  for (const TLayoutFile& File : FOpen) OpenLabels.push_back(File.SignalLabels);
  // A stored file beyond the end of the open list keeps -1.
  for (size_t P = 0; P < FStored.size() && P < FOpen.size(); ++P) FileMap[P] = static_cast<int32_t>(P);
  FSignalMap = BuildSignalMap(FStored, FileMap, OpenLabels);
  // A stored file without an open counterpart keeps an empty inner vector, so FUnique[P][J] may
  // only be read once P is known to lie within both lists.
  FUnique.resize(FStored.size());
  for (size_t P = 0; P < FStored.size() && P < FOpen.size(); ++P) {
    const std::vector<std::string>& Labels = FStored[P].SignalLabels;
    const auto StoredCounts = LabelCounts(Labels);
    const auto OpenCounts = LabelCounts(FOpen[P].SignalLabels);
    FUnique[P].resize(Labels.size());
    for (size_t J = 0; J < Labels.size(); ++J) {
      const auto Carried = OpenCounts.find(Labels[J]);
      // With stored labels C3, C4, C4 and open labels C4, C3, only C3 gets true: C4 is carried
      // once but stored twice, so it cannot tell which signal was meant.
      FUnique[P][J] = StoredCounts.at(Labels[J]) == 1 && Carried != OpenCounts.end() && Carried->second == 1;
    }
  }
}

// Leaves the list empty, so notes already taken no longer count when a later one is compared for
// duplicates.
std::vector<TStoredLabelNote> TStoredLabelCheck::TakeNotes() { return std::exchange(FNotes, {}); }

// The search runs back from the end and stops at the first note of another row, so duplicates are
// found only while the terms of one row are followed without another row in between.
void TStoredLabelCheck::AddNote(TStoredLabelNote Note) {
  // One line per signal of a row, however often the row reads it.
  for (auto It = FNotes.rbegin(); It != FNotes.rend() && It->Window == Note.Window && It->Row == Note.Row; ++It)
    if (*It == Note) return;
  FNotes.push_back(std::move(Note));
}

// The result is either the whole definition moved or the text exactly as it came in, never a
// mixture.
std::string TStoredLabelCheck::FollowDefinition(const std::string& Definition, const std::string& RowLabel,
                                                int32_t Window, int32_t RowIndex) {
  TDynIntegerArrayArray Weights;
  // A text that does not read is left to the restore, which reports it.
  if (!ParseCombinationWeights(Trim(Definition), nullptr, Weights)) return Definition;
  // Files keep their index; only signals within a file move.
  TDynIntegerArray FileMap(Weights.size());
  std::iota(FileMap.begin(), FileMap.end(), 0);
  TDynIntegerArrayArray SignalMap(Weights.size());
  struct TTerm {
    size_t File;
    size_t Signal;
  };
  std::vector<TTerm> Differing;
  bool AllFollow = true;
  for (size_t P = 0; P < Weights.size(); ++P) {
    SignalMap[P].resize(Weights[P].size());
    // Starting from the identity keeps every term that already matches, or cannot be compared, on
    // its own signal when the definition is remapped.
    std::iota(SignalMap[P].begin(), SignalMap[P].end(), 0);
    if (P >= FStored.size() || P >= FOpen.size()) continue;
    const std::vector<std::string>& Stored = FStored[P].SignalLabels;
    const std::vector<std::string>& Labels = FOpen[P].SignalLabels;
    for (size_t J = 0; J < Weights[P].size(); ++J) {
      // A weight of 0 means the definition does not read that signal, so a changed label there is
      // of no interest.
      if (Weights[P][J] == 0 || J >= Stored.size() || Stored[J].empty()) continue;
      if (J < Labels.size() && Labels[J] == Stored[J]) continue;
      Differing.push_back({P, J});
      // With stored labels C3, C4 and open labels C4, C3, a term on index 0 finds C4 there instead
      // of C3 and is sent to index 1.
      if (FSignalMap[P][J] >= 0 && FUnique[P][J]) {
        SignalMap[P][J] = FSignalMap[P][J];
      } else {
        // One such term holds back the whole definition, since moving only the others would
        // combine signals that the layout never combined.
        AllFollow = false;
      }
    }
  }
  if (Differing.empty()) return Definition;
  if (AllFollow) {
    std::string Moved = RemapCombination(Definition, FileMap, SignalMap);
    // An empty result counts as a failed move: the definition stays as stored and its terms are
    // noted below, with the reason Differs.
    if (!Moved.empty()) return Moved;
  }
  // Terms that could have followed are noted too, because they are now read at their stored index
  // along with the rest.
  for (const TTerm& Term : Differing) {
    TStoredLabelNote Note;
    Note.Window = Window;
    Note.Row = RowIndex;
    Note.RowLabel = RowLabel;
    Note.FileName = FOpen[Term.File].FileName;
    Note.StoredLabel = FStored[Term.File].SignalLabels[Term.Signal];
    const std::vector<std::string>& Labels = FOpen[Term.File].SignalLabels;
    if (Term.Signal < Labels.size()) Note.Label = Labels[Term.Signal];
    // This test has to come first: FUnique is also false for a label that no signal carries, which
    // would otherwise be reported as naming several.
    if (FSignalMap[Term.File][Term.Signal] < 0) {
      Note.Reason = TStoredLabelNote::TReason::NoSignal;
    } else if (!FUnique[Term.File][Term.Signal]) {
      Note.Reason = TStoredLabelNote::TReason::SeveralSignals;
    }
    AddNote(std::move(Note));
  }
  return Definition;
}

TLayoutRow TStoredLabelCheck::Follow(const TLayoutRow& Row, int32_t Window, int32_t RowIndex) {
  TLayoutRow Result = Row;
  if (!Row.Combination.empty()) {
    // Each part on its own, as the restore reads them; the filters keep their places.
    std::string Joined;
    bool Changed = false;
    bool First = true;
    for (const TLayoutSourceText& Part : SplitLayoutSources(Row.Combination, Row.Filter)) {
      const std::string Followed = FollowDefinition(Part.Definition, Row.ScreenLabel, Window, RowIndex);
      Changed = Changed || Followed != Part.Definition;
      if (!First) Joined += ';';
      Joined += Followed;
      First = false;
    }
    // The parts come back trimmed, so joining them can alter the text even when nothing moved; the
    // stored text is replaced only if a part really changed.
    if (Changed) Result.Combination = std::move(Joined);
  }
  if (Result.LinkedAnnotations)
    for (TLayoutAnnotationSource& Source : Result.LinkedAnnotations->Sources)
      Source.Combination = FollowDefinition(Source.Combination, Row.ScreenLabel, Window, RowIndex);
  return Result;
}

std::string StoredLabelsMessage(const std::vector<TStoredLabelNote>& Notes) {
  if (Notes.empty()) return "";
  std::string Text =
      "The recordings have changed since the layout was saved. These rows read a signal under another label than "
      "the one the layout stored for it:\r\n";
  for (size_t I = 0; I < Notes.size() && I < MaxStoredLabelLines; ++I) {
    const TStoredLabelNote& Note = Notes[I];
    Text += "\r\nTime window " + std::to_string(Note.Window + 1) + ", row " + std::to_string(Note.Row + 1);
    if (!Note.RowLabel.empty()) Text += " " + Quoted(Note.RowLabel);
    Text += ": reads " + Quoted(Note.Label) + " of " + LayoutBaseName(Note.FileName) + " where the layout stored " +
            Quoted(Note.StoredLabel);
    switch (Note.Reason) {
      case TStoredLabelNote::TReason::NoSignal: Text += ", which no signal of the file carries"; break;
      case TStoredLabelNote::TReason::SeveralSignals: Text += ", which names more than one signal"; break;
      case TStoredLabelNote::TReason::Differs: break;
    }
    Text += ".";
  }
  // With 25 notes the text lists 20 and ends with "... and 5 more."
  if (Notes.size() > MaxStoredLabelLines)
    Text += "\r\n... and " + std::to_string(Notes.size() - MaxStoredLabelLines) + " more.";
  return Text;
}

}  // namespace quorvel
