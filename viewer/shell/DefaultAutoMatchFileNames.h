// The automatic part of matching the files a layout template names to the files at their
// new places: from one file the user has matched, the others are found by exchanging the
// shared name prefix and by following the moved folders; files that are open are paired
// with the template's files by name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "foundation/DynamicArray.h"
#include "viewer/shell/FindFiles.h"

namespace quorvel {

// Made for one matching: the folder searches it makes are kept and reused until it goes.
// Entries of a matched array are full names; an empty (or blank) entry is unmatched.
class TDefaultAutoMatchFileNames {
 public:
  // The shortest shared beginning of the base names that counts as a prefix (5 unless set).
  int32_t MinPrefixLength = 5;

  // The shared beginning of the base names (without folder) of the non-empty names; empty
  // when it is shorter than MinPrefixLength.
  std::string CommonPrefix(const TDynStringArray& Names) const;

  // Fills what it can of the unmatched entries of Matched (made as long as Expected).
  void AutoMatch(const TDynStringArray& Expected, TDynStringArray& Matched);
  // For every unmatched entry: the expected name with OldPrefix exchanged for NewPrefix
  // when that file exists, else the one file of the expected folder whose name starts
  // like NewPrefix and ends in the expected extension; never a file another entry holds.
  // True when some entry got a match.
  bool SubstitutePrefix(const TDynStringArray& Expected, TDynStringArray& Matched, const std::string& NewPrefix,
                        const std::string& OldPrefix);
  // SubstitutePrefix on the expected names moved as each matched entry moved: the folder
  // of its expected name exchanged for the folder of its match, then both one level up.
  bool SubstituteInMovedFolders(const TDynStringArray& Expected, TDynStringArray& Matched, const std::string& NewPrefix,
                                const std::string& OldPrefix);
  // Matched gets one entry per expected name: the name derived from the open file it pairs
  // with (foundation/FileNamePatterns.h) when that file exists, else empty.
  void MatchWithOpenFiles(const TDynStringArray& Expected, const TDynStringArray& OpenFiles, TDynStringArray& Matched);

  // The name that B gives to A: empty when their base names share no beginning (letter
  // case ignored); B itself when one base name is the shared beginning; otherwise B's
  // folder, the shared beginning, the part of B between the shared beginning and the
  // shared ending, the shared ending and B's extension. The letters come from B, so the
  // name is B's on a file system that tells letter case apart.
  static std::string DeriveName(const std::string& A, const std::string& B);

 private:
  // The search of Folder, made and run on first use.
  TFindFiles& CachedSearch(const std::string& Folder, bool Recursive);

  std::map<std::pair<std::string, bool>, std::unique_ptr<TFindFiles>> FSearches;
};

}  // namespace quorvel
