// Mask matching and the attribute-filtered folder listing.
#include "foundation/FileMask.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace quorvel {

namespace {

// Matches names against wildcard masks and lists a folder's entries filtered by mask and attribute
// bits. The public mask functions add the extension rules on top of one backtracking matcher.
// TFolderListing reads the folder once into a sorted snapshot, and its queries filter that
// snapshot, using the still open folder handle when an entry must be looked up. Attributes come
// either from the listed type or from a stat result; the two mappings must agree, because Find
// drops entries on the listed type before it looks them up.
char Lower(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

// The end of the set that opens at Mask[Pos] ("[" ... "]"), or npos when it is not closed.
size_t SetEnd(std::string_view Mask, size_t Pos) {
  size_t End = Pos + 1;
  if (End < Mask.size() && Mask[End] == '!') ++End;
  if (End < Mask.size()) ++End;  // a first "]" belongs to the set
  // For "[]a]" at 0 the search starts at 2 and returns 3. For "[]" it finds nothing, so Wild takes
  // the "[" literally.
  End = Mask.find(']', End);
  return End;
}

// Whether C is in the set Mask[Open..Close] ("[" and "]" included).
bool InSet(char C, std::string_view Mask, size_t Open, size_t Close) {
  size_t I = Open + 1;
  bool Negated = false;
  if (I < Close && Mask[I] == '!') {
    Negated = true;
    ++I;
  }
  const char L = Lower(C);
  bool Found = false;
  for (; I < Close; ++I) {
    // A "-" counts as a range only with a character after it inside the set: "[a-]" holds "a" and
    // "-". A range whose ends are reversed matches nothing.
    if (I + 2 < Close && Mask[I + 1] == '-') {
      Found = Found || (L >= Lower(Mask[I]) && L <= Lower(Mask[I + 2]));
      I += 2;
    } else {
      Found = Found || L == Lower(Mask[I]);
    }
  }
  return Found != Negated;
}

// Wildcard match with backtracking to the last "*": linear in practice. With Sets,
// "[...]" matches one character of the set.
bool Wild(std::string_view Name, std::string_view Mask, bool Sets) {
  size_t N = 0, M = 0, StarM = std::string_view::npos, StarN = 0;
  while (N < Name.size()) {
    size_t Next = M + 1;
    bool One = false;
    if (M < Mask.size() && Mask[M] != '*') {
      // Without Sets, or with an unclosed "[", Close is npos and the "[" is compared as an
      // ordinary character.
      const size_t Close = Sets && Mask[M] == '[' ? SetEnd(Mask, M) : std::string_view::npos;
      if (Close != std::string_view::npos) {
        One = InSet(Name[N], Mask, M, Close);
        Next = Close + 1;
      } else {
        One = Mask[M] == '?' || Lower(Mask[M]) == Lower(Name[N]);
      }
    }
    if (One) {
      ++N;
      M = Next;
    } else if (M < Mask.size() && Mask[M] == '*') {
      // The "*" first takes no characters; both positions are kept so that a later mismatch can
      // return here.
      StarM = M++;
      StarN = N;
    } else if (StarM != std::string_view::npos) {
      // Lets the last "*" take one more character and retries. "aab" against "*ab" fails at the
      // second "a", restarts with N = 1 and then matches. Earlier stars need no retry, since their
      // shortest match leaves the most of the name to the rest.
      M = StarM + 1;
      N = ++StarN;
    } else {
      return false;
    }
  }
  while (M < Mask.size() && Mask[M] == '*') ++M;
  return M == Mask.size();
}

bool MatchesWithExtensionRules(std::string_view Name, std::string_view Mask, bool Sets) {
  if (Wild(Name, Mask, Sets)) return true;
  // "report.*" fails on "report" for want of a dot, so the mask is tried again as "report";
  // likewise "*.*" becomes "*".
  if (Mask.size() >= 2 && Mask.substr(Mask.size() - 2) == ".*") {
    return Wild(Name, Mask.substr(0, Mask.size() - 2), Sets);
  }
  // "*." accepts "readme" but not "readme.txt". Masks made only of dots are kept out of this rule.
  if (!Mask.empty() && Mask.back() == '.' && Mask.find_first_not_of('.') != std::string_view::npos) {
    return Name.find('.') == std::string_view::npos && Wild(Name, Mask.substr(0, Mask.size() - 1), Sets);
  }
  return false;
}

int32_t AttributesOf(const std::string& Name, const struct stat& Info) {
  int32_t Attr = 0;
  if (S_ISLNK(Info.st_mode)) {
    Attr |= faSymLink | faArchive;
  } else if (S_ISDIR(Info.st_mode)) {
    Attr |= faDirectory;
  } else if (S_ISREG(Info.st_mode)) {
    Attr |= faArchive;
  } else {
    Attr |= faSysFile;
  }
  // A link's own permission bits say nothing about its target, so links are never marked
  // read-only.
  if (!S_ISLNK(Info.st_mode) && (Info.st_mode & S_IWUSR) == 0) Attr |= faReadOnly;
  if (!Name.empty() && Name[0] == '.') Attr |= faHidden;
  return Attr;
}

// A path that ends in "/" gives an empty name.
std::string NameOf(const std::string& Path) {
  size_t Slash = Path.find_last_of('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

}  // namespace

bool MatchesMask(std::string_view Name, std::string_view Mask) { return MatchesWithExtensionRules(Name, Mask, false); }

bool MatchesMaskWithSets(std::string_view Name, std::string_view Mask) {
  return MatchesWithExtensionRules(Name, Mask, true);
}

namespace {

void FillSearchRec(std::string Name, const struct stat& St, TSearchRec& Info) {
  // Must come before the move below, because the hidden bit is read from the name's first
  // character.
  Info.Attr = AttributesOf(Name, St);
  Info.Name = std::move(Name);
  Info.Size = S_ISREG(St.st_mode) ? static_cast<int64_t>(St.st_size) : 0;
  Info.ModifiedUnixTime = static_cast<int64_t>(St.st_mtim.tv_sec);
}

// The attribute bits that the type a listing reports tells, without looking the entry up;
// -1 when it tells too little (unknown type). Read-only is never told this way.
int32_t AttributesOfType(const std::string& Name, unsigned char Type) {
  int32_t Attr = 0;
  switch (Type) {
    case DT_DIR: Attr = faDirectory; break;
    case DT_REG: Attr = faArchive; break;
    case DT_LNK: Attr = faSymLink | faArchive; break;
    case DT_FIFO:
    case DT_CHR:
    case DT_BLK:
    case DT_SOCK: Attr = faSysFile; break;
    default: return -1;
  }
  if (!Name.empty() && Name[0] == '.') Attr |= faHidden;
  return Attr;
}

}  // namespace

bool GetFileAttributesOf(const std::string& Path, TSearchRec& Info) {
  struct stat St {};
  // Any failure of lstat gives false, and Info is then left as it was.
  if (::lstat(Path.c_str(), &St) != 0) return false;
  FillSearchRec(NameOf(Path), St, Info);
  return true;
}

TFolderListing::TFolderListing(const std::string& Folder)
    : FHandle(::opendir(Folder.empty() ? "." : Folder.c_str()), ::closedir) {
  if (!FHandle) return;
  while (dirent* Entry = ::readdir(FHandle.get())) {
    // Copied at once, because the next readdir may overwrite the entry.
    std::string Name = Entry->d_name;
    if (Name == "." || Name == "..") continue;
    const unsigned char Type = Entry->d_type;
    FEntries.push_back({std::move(Name), Type});
  }
  // Plain byte order, so "B" sorts before "a" although masks ignore letter case.
  std::sort(FEntries.begin(), FEntries.end(), [](const TEntry& A, const TEntry& B) { return A.Name < B.Name; });
}

int32_t TFolderListing::Attributes(const TEntry& Entry) const {
  int32_t Attr = AttributesOfType(Entry.Name, Entry.Type);
  if (Attr >= 0) return Attr;
  // Some file systems do not tell the type while listing.
  struct stat St {};
  if (::fstatat(::dirfd(FHandle.get()), Entry.Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  return AttributesOf(Entry.Name, St);
}

std::vector<TSearchRec> TFolderListing::Find(std::string_view Mask, int32_t Attr) const {
  std::vector<TSearchRec> Found;
  if (Mask.empty() || !FHandle) return Found;
  // The bits that bar an entry: with Attr = faDirectory (0x10) this is 0x06, so hidden and special
  // entries drop out. Read-only, archive and link bits never bar one.
  const int32_t Excluded = ~Attr & (faHidden | faSysFile | faDirectory);
  for (const TEntry& Entry : FEntries) {
    if (!MatchesMask(Entry.Name, Mask)) continue;
    const int32_t Told = AttributesOfType(Entry.Name, Entry.Type);
    // Saves the look-up for entries already barred by name or type; an unknown type (-1) goes on
    // to it.
    if (Told >= 0 && (Told & Excluded) != 0) continue;
    // Looked up beside the open folder: no walk along the whole path for every entry.
    struct stat St {};
    // An entry removed since the folder was read is left out without an error.
    if (::fstatat(::dirfd(FHandle.get()), Entry.Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0) continue;
    TSearchRec Info;
    FillSearchRec(Entry.Name, St, Info);
    // Decides the entries of unknown type, and those replaced by another type since the reading.
    if ((Info.Attr & Excluded) != 0) continue;
    Found.push_back(std::move(Info));
  }
  return Found;
}

std::vector<std::string> TFolderListing::FindNames(std::string_view Mask, int32_t Attr) const {
  std::vector<std::string> Names;
  if (Mask.empty() || !FHandle) return Names;
  const int32_t Excluded = ~Attr & (faHidden | faSysFile | faDirectory);
  for (const TEntry& Entry : FEntries) {
    if (!MatchesMask(Entry.Name, Mask)) continue;
    const int32_t Found = Attributes(Entry);
    // Testing the sign first matters: -1 has every bit set and marks a failed look-up, not
    // attributes.
    if (Found >= 0 && (Found & Excluded) == 0) Names.push_back(Entry.Name);
  }
  return Names;
}

std::vector<std::string> TFolderListing::SubFolders(bool IncludeHidden) const {
  std::vector<std::string> Names;
  for (const TEntry& Entry : FEntries) {
    if (!IncludeHidden && Entry.Name[0] == '.') continue;
    // Unknown types stay in, since Attributes can still look them up without following links; a
    // link therefore fails the folder test below.
    if (Entry.Type != DT_DIR && Entry.Type != DT_UNKNOWN) continue;
    const int32_t Attr = Attributes(Entry);
    if (Attr >= 0 && (Attr & faDirectory) != 0) Names.push_back(Entry.Name);
  }
  return Names;
}

std::vector<TSearchRec> FindFiles(const std::string& Folder, std::string_view Mask, int32_t Attr) {
  if (Mask.empty()) return {};
  // The temporary listing closes the folder once Find has returned; the records hold their own
  // copies of the names.
  return TFolderListing(Folder).Find(Mask, Attr);
}

}  // namespace quorvel
