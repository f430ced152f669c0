// Prefix exchange, moved folders and the pairing with open files.
#include "viewer/shell/DefaultAutoMatchFileNames.h"

#include <sys/stat.h>

#include <algorithm>

#include "foundation/FileOperations.h"
#include "foundation/FileNamePatterns.h"
#include "foundation/Paths.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

namespace {

bool IsUnmatched(const std::string& Entry) { return Trim(Entry).empty(); }

bool AllMatched(const TDynStringArray& Matched) { return std::none_of(Matched.begin(), Matched.end(), IsUnmatched); }

// Name is the file of another entry already (under any name that leads to it).
bool IsHeld(const TDynStringArray& Matched, const std::string& Name) {
  // Blank entries of Matched hold nothing, so only names already given out can block a candidate.
  // SubstitutePrefix asks this before each assignment, which keeps two expected names from getting
  // the same file.
  return IndexOfSameFileOrName(Name, Matched) >= 0;
}

bool FileExists(const std::string& Name) {
  // stat follows links, so a link to a plain file counts as existing, while a folder of that name
  // does not.
  struct stat Info {};
  return ::stat(Name.c_str(), &Info) == 0 && S_ISREG(Info.st_mode);
}

bool StartsWithText(const std::string& S, const std::string& Prefix) {
  // The length test comes first, so a shorter S is simply no match. Callers pass a folder that
  // ends in "/", so "/old/" is not taken for the beginning of "/older/".
  return S.size() >= Prefix.size() && SameText(std::string_view(S).substr(0, Prefix.size()), Prefix);
}

// The folder one level up ("/a/b/" gives "/a/", "a/" gives ""); "" for the root's parent.
std::string ParentFolder(std::string Folder) {
  while (!Folder.empty() && Folder.back() == '/') Folder.pop_back();
  // With the trailing "/" gone, the last folder name is cut off like a file name. The result
  // becomes empty at the top, which ends the climb in SubstituteInMovedFolders.
  return ExtractFilePath(Folder);
}

std::string SearchFolderName(const std::string& Folder) {
  if (Folder.size() > 1 && Folder.back() == '/') return Folder.substr(0, Folder.size() - 1);
  return Folder;
}

}  // namespace

std::string TDefaultAutoMatchFileNames::CommonPrefix(const TDynStringArray& Names) const {
  // Only the part before the extension and before the first "*" is kept: a pattern "night*.edf"
  // becomes "night*" and then "night".
  std::string Pattern = CommonFileNamePattern(Names, MinPrefixLength, false);
  const size_t Dot = Pattern.find_last_of('.');
  if (Dot != std::string::npos) Pattern.erase(Dot);
  const size_t Star = Pattern.find('*');
  if (Star != std::string::npos) Pattern.erase(Star);
  // The pattern keeps a shorter whole name; a prefix to exchange must be as long as asked.
  if (static_cast<int64_t>(Pattern.size()) < MinPrefixLength) Pattern.clear();
  return Pattern;
}

void TDefaultAutoMatchFileNames::AutoMatch(const TDynStringArray& Expected, TDynStringArray& Matched) {
  // A longer array is cut and a shorter one gets empty entries, so both arrays share their indexes
  // from here on.
  Matched.resize(Expected.size());
  const std::string OldPrefix = CommonPrefix(Expected);
  std::string NewPrefix = CommonPrefix(Matched);
  // Without a matched name there is no new prefix to learn from. An empty OldPrefix must not go on
  // either, as it would be found at position 0 of every file name.
  if (OldPrefix.empty() || NewPrefix.empty()) return;
  // Each round either fills at least one entry, after which the prefix is taken anew from all
  // matches, or shortens the prefix by one character, so the loop ends. With the minimum of 5,
  // "night7" is tried, then "night", and "nigh" is too short.
  while (!AllMatched(Matched) && !NewPrefix.empty() && static_cast<int32_t>(NewPrefix.size()) >= MinPrefixLength) {
    bool Found = SubstitutePrefix(Expected, Matched, NewPrefix, OldPrefix);
    if (!Found) Found = SubstituteInMovedFolders(Expected, Matched, NewPrefix, OldPrefix);
    if (AllMatched(Matched)) break;
    if (Found) {
      NewPrefix = CommonPrefix(Matched);
    } else {
      NewPrefix.pop_back();
    }
  }
}

bool TDefaultAutoMatchFileNames::SubstitutePrefix(const TDynStringArray& Expected, TDynStringArray& Matched,
                                                  const std::string& NewPrefix, const std::string& OldPrefix) {
  bool Found = false;
  const size_t Count = std::min(Expected.size(), Matched.size());
  for (size_t I = 0; I < Count; ++I) {
    if (!IsUnmatched(Matched[I])) continue;
    // Matched entries are skipped above, so a name the user chose is never replaced. The folder
    // stays as expected here; SubstituteInMovedFolders passes in names whose folders it has
    // already exchanged.
    const std::string Name = NormalizePathDelimiters(Expected[I]);
    const std::string Folder = ExtractFilePath(Name);
    const std::string FileName = ExtractFileName(Name);
    // The prefix is looked for in the file name only: a folder may hold the same letters.
    const size_t Pos = UpperCase(FileName).find(UpperCase(OldPrefix));
    if (Pos == std::string::npos) continue;
    std::string Candidate = Folder;
    Candidate.append(FileName, 0, Pos).append(NewPrefix).append(FileName, Pos + OldPrefix.size());
    if (FileExists(Candidate) && !IsHeld(Matched, Candidate)) {
      Matched[I] = Candidate;
      Found = true;
      continue;
    }
    // No exact file, so a looser search: the new prefix is cut to the length of the old one. For
    // "study1_ab.edf" with "study1" exchanged for "trial27", the mask is "trial2*.edf".
    const std::string Mask =
        FileName.substr(0, Pos) + NewPrefix.substr(0, OldPrefix.size()) + "*" + ExtractFileExt(FileName);
    TFindFiles& Search = CachedSearch(Folder, false);
    Search.SetIncludeMasks(Mask);
    std::string Single;
    int32_t Free = 0;
    // Counting stops at the second free file, because two candidates already make the choice
    // ambiguous and the entry then stays unmatched.
    for (int32_t J = 0; J < Search.Count() && Free < 2; ++J) {
      const std::string FullName = Search.Items(J).FullName();
      if (IsHeld(Matched, FullName)) continue;
      Single = FullName;
      ++Free;
    }
    if (Free == 1) {
      Matched[I] = Single;
      Found = true;
    }
  }
  return Found;
}

bool TDefaultAutoMatchFileNames::SubstituteInMovedFolders(const TDynStringArray& Expected, TDynStringArray& Matched,
                                                          const std::string& NewPrefix, const std::string& OldPrefix) {
  bool Found = false;
  const size_t Count = std::min(Expected.size(), Matched.size());
  for (size_t I = 0; I < Count && !AllMatched(Matched); ++I) {
    // Only matched entries can show how a folder moved. Entries filled during this loop serve as
    // examples too when their turn comes later.
    if (IsUnmatched(Matched[I])) continue;
    std::string OldFolder = ExtractFilePath(NormalizePathDelimiters(Expected[I]));
    std::string NewFolder = ExtractFilePath(NormalizePathDelimiters(Matched[I]));
    while (!OldFolder.empty() && !NewFolder.empty() && !AllMatched(Matched)) {
      // Each level starts again from the expected names, so exchanges of different levels never
      // pile up. If "/old/s1/" moved to "/new/s1/", the second level exchanges "/old/" for "/new/"
      // and "/old/s2/b.edf" is looked for as "/new/s2/b.edf".
      TDynStringArray Moved = Expected;
      for (size_t J = 0; J < Moved.size(); ++J) {
        if (J == I) continue;
        const std::string Name = NormalizePathDelimiters(Moved[J]);
        if (StartsWithText(ExtractFilePath(Name), OldFolder)) Moved[J] = NewFolder + Name.substr(OldFolder.size());
      }
      if (SubstitutePrefix(Moved, Matched, NewPrefix, OldPrefix)) Found = true;
      // Both folders climb in step, so they stay counterparts; the loop ends when either runs out.
      OldFolder = ParentFolder(OldFolder);
      NewFolder = ParentFolder(NewFolder);
    }
  }
  return Found;
}

void TDefaultAutoMatchFileNames::MatchWithOpenFiles(const TDynStringArray& Expected, const TDynStringArray& OpenFiles,
                                                    TDynStringArray& Matched) {
  // Earlier matches are dropped: the result depends on the open files alone.
  Matched.assign(Expected.size(), std::string());
  TDynIntegerArray Pairing;
  MatchFileNames(Expected, OpenFiles, Pairing);
  for (size_t I = 0; I < Expected.size() && I < Pairing.size(); ++I) {
    const int32_t J = Pairing[I];
    // An index outside OpenFiles means no partner, and the entry stays empty.
    if (J < 0 || static_cast<size_t>(J) >= OpenFiles.size() || !Matched[I].empty()) continue;
    const std::string Derived = DeriveName(Expected[I], OpenFiles[static_cast<size_t>(J)]);
    if (!Derived.empty() && FileExists(Derived)) Matched[I] = Derived;
  }
}

std::string TDefaultAutoMatchFileNames::DeriveName(const std::string& A, const std::string& B) {
  const std::string PathB = NormalizePathDelimiters(B);
  // The comparison runs on upper-case copies, but the positions found there cut BaseOfB, so
  // UpperCase has to keep the length of the text.
  const std::string BaseA = UpperCase(ExtractFileBaseName(NormalizePathDelimiters(A)));
  const std::string BaseOfB = ExtractFileBaseName(PathB);
  const std::string BaseB = UpperCase(BaseOfB);
  size_t N = 0;
  while (N < BaseA.size() && N < BaseB.size() && BaseA[N] == BaseB[N]) ++N;
  if (N == 0) return {};
  if (N == BaseA.size() || N == BaseB.size()) return B;
  // The shared ending, never reaching the first character of either name.
  size_t E = 0;
  while (E + 1 < BaseA.size() && E + 1 < BaseB.size() && BaseA[BaseA.size() - 1 - E] == BaseB[BaseB.size() - 1 - E]) {
    ++E;
  }
  // For "night_x_ab" and "night_y_ab" the shared beginning has 6 characters and the shared ending
  // 3, so the middle is B's "y" at position 6 and the name becomes "night_y_ab".
  const size_t MiddleEnd = BaseB.size() - E;
  const std::string Middle = MiddleEnd > N ? BaseOfB.substr(N, MiddleEnd - N) : std::string();
  return ExtractFilePath(PathB) + BaseOfB.substr(0, N) + Middle + BaseOfB.substr(BaseB.size() - E) +
         ExtractFileExt(PathB);
}

TFindFiles& TDefaultAutoMatchFileNames::CachedSearch(const std::string& Folder, bool Recursive) {
  const std::string Root = SearchFolderName(Folder);
  // The key holds the recursive flag as well, so the two kinds of search of one folder stay apart.
  // Callers share the kept object, and new masks set by one replace those of the last.
  std::unique_ptr<TFindFiles>& Search = FSearches[{Root, Recursive}];
  if (!Search) {
    Search = std::make_unique<TFindFiles>(Root);
    // This has to precede Execute, since changing the flag throws away what a scan found. The
    // folder is read once; files that appear later are not seen while this object lives.
    Search->SetRecursive(Recursive);
    Search->Execute();
  }
  return *Search;
}

}  // namespace quorvel
