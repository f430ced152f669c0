// The pattern that the names of a set of files share (common base-name prefix, "*",
// common extension) and the pairing of two sets of file names by similarity, used to
// tie the files named in a stored layout to the files that are open. Names may be
// stored paths: a "\" is read as "/". Letter case is compared over ASCII only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/DynamicArray.h"

namespace quorvel {

// True for fewer than 2 names. Otherwise the reference is the extension of the first
// name that has one (true when none has one); every non-empty name must carry it
// (ignoring case); a non-empty name without extension does not.
bool HaveSameExtension(const TDynStringArray& Names);
// The same with the folder part of the names.
bool HaveSameDirectory(const TDynStringArray& Names);

// The longest common prefix of the base names (ignoring case, kept in the first
// name's case; empty when 0, or when shorter than MinPrefix unless it is the whole
// base name of one of the names: "n.edf" alone gives "n.edf", with "n_jd.edf"
// "n*.edf"), then "*" when some base name is longer, then the common extension or
// ".*"; with WithDirectory and a common folder, that folder in front. Empty names are
// skipped; no usable name gives "".
std::string CommonFileNamePattern(const TDynStringArray& Names, int32_t MinPrefix, bool WithDirectory);
inline std::string CommonFileNamePatternOfList(const std::vector<std::string>& Lines, int32_t MinPrefix,
                                               bool WithDirectory) {
  return CommonFileNamePattern(Lines, MinPrefix, WithDirectory);
}

// How alike A and B are, 0..100, once the prefixes of their sets' patterns are set
// aside: 100 for equal names or when exchanging the prefixes turns A into B;
// otherwise 20 for the same folder, 20 for the same extension and up to 20 for the
// longest common run of the name parts after the prefixes.
int32_t FileNameSimilarity(const std::string& A, const std::string& PatternA, const std::string& B,
                           const std::string& PatternB);

// One entry per name of A: the index of its partner in B, or -1. The best positive
// score is fixed first (the earlier row, then the earlier column on ties); each name
// of either set gets at most one partner.
void MatchFileNames(const TDynStringArray& A, const TDynStringArray& B, TDynIntegerArray& Pairing);
// The pairing of MatchFileNames filled only into the negative entries of Pairing;
// entries of 0 or more stay as they are.
void MatchFileNamesKeeping(const TDynIntegerArray& Pairing, const TDynStringArray& A, const TDynStringArray& B,
                           TDynIntegerArray& Result);
inline void MatchFileNamesOfList(const std::vector<std::string>& ListA, const std::vector<std::string>& ListB,
                                 TDynIntegerArray& Pairing) {
  MatchFileNames(ListA, ListB, Pairing);
}
inline void MatchFileNamesKeepingOfList(const TDynIntegerArray& Pairing, const std::vector<std::string>& ListA,
                                        const std::vector<std::string>& ListB, TDynIntegerArray& Result) {
  MatchFileNamesKeeping(Pairing, ListA, ListB, Result);
}

}  // namespace quorvel
