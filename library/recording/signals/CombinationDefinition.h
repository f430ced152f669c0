// The definition text of a combination signal ("0:(+2-5)": signal 2 minus signal 5 of
// file 0) and the weights it stands for: writing, reading, the kind test on the
// signals it mixes and the comparison of two definitions. Layouts, settings and the
// display's signal rows store derived signals only in this form, so the reader treats
// every text as outside input: it never raises and never grows arrays without bound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DynamicArray.h"

namespace quorvel {

class TCustomBaseEDFFile;
class TCustomEDFFilesList;

// Kinds of a signal and of a definition.
inline constexpr int32_t CombiKindNone = 0;
inline constexpr int32_t CombiKindSamples = 1;
inline constexpr int32_t CombiKindAnnotation = 2;

// Bounds of the indices that a definition read without a files list may name: the
// weights grow to the highest index that occurs, so a stored text must not be able to
// ask for billions of entries. Real recordings stay far below both.
inline constexpr int32_t CombiMaxSignalIndex = 9999;
inline constexpr int32_t CombiMaxFileIndex = 255;

// The definition text of Weights ([file][signal]: how often each signal is added,
// negative: subtracted): per file in ascending order "i:(terms)", one "+j" or "-j" per
// unit of weight, parts joined by ";". No weight at all gives an empty text.
std::string CombinationWeightsToDefinition(const TDynIntegerArrayArray& Weights);

// Reads a definition. SignalCounts (one entry per file, the signal count of that file)
// gives the shape of a files list: then Weights has one row per file and one entry per
// signal, and indices outside the list make the text invalid. Without it (nullptr) the
// rows grow to the highest indices that occur, up to the bounds above. Returns false,
// leaving Weights untouched, for an invalid text; no kind test is made here.
bool ParseCombinationWeights(std::string_view Text, const TDynIntegerArray* SignalCounts,
                             TDynIntegerArrayArray& Weights);

// The kind test: Kinds[file][signal] is the kind of every signal (0, 1 or 2). All used
// signals must have one kind and no annotation signal may be subtracted. Gives 1 or 2,
// or 0 on failure, when no weight is set, or when a weight lies outside Kinds.
int32_t CheckCombinationWeightKinds(const TDynIntegerArrayArray& Weights, const TDynIntegerArrayArray& Kinds);

// Whether the definition, read without a files list, gives signal SignalIndex of file
// FileIndex a non-zero weight; an invalid text or indices out of range give false.
bool CombinationUsesSignal(std::string_view Text, int32_t FileIndex, int32_t SignalIndex);

// Whether two weight tables are equal everywhere (a missing entry counts as 0).
bool SameCombinationWeights(const TDynIntegerArrayArray& A, const TDynIntegerArrayArray& B);

// ---- Against an open-files list ----

// The kind of signal SignalIndex of File: 1 for a plain EDF signal or an ordinary EDF+
// signal, 2 for an EDF+ annotation signal, 0 otherwise (another file class, an index out
// of range).
int32_t CombinationSignalKindOf(const TCustomBaseEDFFile& File, int32_t SignalIndex);
// Reads Text against the list (one row per file, one entry per signal) and makes the
// kind test; false, Weights untouched, when either fails or there is no list.
bool ParseCombinationDefinition(std::string_view Text, TCustomEDFFilesList* FilesList, TDynIntegerArrayArray& Weights);
// The kind test of Weights over the list's signals: 1, 2, or 0 when it fails.
int32_t CheckCombinationWeights(const TDynIntegerArrayArray& Weights, TCustomEDFFilesList* FilesList);
// The kind of a definition over the list (0 when invalid).
int32_t CombinationSignalKind(std::string_view Text, TCustomEDFFilesList* FilesList);
// The human-readable form: per file "name.edf:(+(EEG Fpz)-2*(EEG Oz))", files joined by
// "+"; empty when the text is not valid for the list.
std::string CombinationDisplayText(TCustomEDFFilesList* FilesList, std::string_view Text);
// Both texts read against the list and give equal weights.
bool SameCombination(std::string_view TextA, std::string_view TextB, TCustomEDFFilesList* FilesList);

// Finds the same derivation (same labels, base dimensions, prefiltering, transducers and
// sample frequencies) in the other files of the list that were recorded before or after
// the file the definition uses (consecutive recordings of one night). The list is not
// owned; Results holds one definition text per matching file.
class TFindSameCombinations {
 public:
  TFindSameCombinations() = default;

  // Each recomputes the results when the value changes.
  void SetFilesList(TCustomEDFFilesList* List);
  void SetDefinition(const std::string& Text);

  TCustomEDFFilesList* FilesList() const { return FFilesList; }
  const std::vector<std::string>& Results() const { return FResults; }
  const std::string& Definition() const { return FDefinition; }
  const TDynIntegerArrayArray& Weights() const { return FWeights; }
  // The only file the definition uses; -1 before it is known.
  int32_t SourceFileIndex() const { return FSourceFileIndex; }

 private:
  void Update();

  TCustomEDFFilesList* FFilesList = nullptr;
  std::vector<std::string> FResults;
  std::string FDefinition;
  TDynIntegerArrayArray FWeights;
  int32_t FSourceFileIndex = -1;
};

}  // namespace quorvel
