// Mask matching and the attribute-filtered folder listing.
#include "foundation/FileMask.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace quorvel {

namespace {

char Lower(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

// The end of the set that opens at Mask[Pos] ("[" ... "]"), or npos when it is not closed.
size_t SetEnd(std::string_view Mask, size_t Pos) {
  size_t End = Pos + 1;
  if (End < Mask.size() && Mask[End] == '!') ++End;
  if (End < Mask.size()) ++End;  // a first "]" belongs to the set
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
      StarM = M++;
      StarN = N;
    } else if (StarM != std::string_view::npos) {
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
  if (Mask.size() >= 2 && Mask.substr(Mask.size() - 2) == ".*") {
    return Wild(Name, Mask.substr(0, Mask.size() - 2), Sets);
  }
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
  if (!S_ISLNK(Info.st_mode) && (Info.st_mode & S_IWUSR) == 0) Attr |= faReadOnly;
  if (!Name.empty() && Name[0] == '.') Attr |= faHidden;
  return Attr;
}

std::string NameOf(const std::string& Path) {
  size_t Slash = Path.find_last_of('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

}  // namespace

bool MatchesMask(std::string_view Name, std::string_view Mask) { return MatchesWithExtensionRules(Name, Mask, false); }

bool MatchesMaskWithSets(std::string_view Name, std::string_view Mask) {
  return MatchesWithExtensionRules(Name, Mask, true);
}

bool GetFileAttributesOf(const std::string& Path, TSearchRec& Info) {
  struct stat St {};
  if (::lstat(Path.c_str(), &St) != 0) return false;
  Info.Name = NameOf(Path);
  Info.Attr = AttributesOf(Info.Name, St);
  Info.Size = S_ISREG(St.st_mode) ? static_cast<int64_t>(St.st_size) : 0;
  Info.ModifiedUnixTime = static_cast<int64_t>(St.st_mtim.tv_sec);
  return true;
}

std::vector<TSearchRec> FindFiles(const std::string& Folder, std::string_view Mask, int32_t Attr) {
  std::vector<TSearchRec> Found;
  if (Mask.empty()) return Found;
  const std::string Dir = Folder.empty() ? std::string(".") : Folder;
  std::unique_ptr<DIR, int (*)(DIR*)> Handle(::opendir(Dir.c_str()), ::closedir);
  if (!Handle) return Found;
  const int32_t Excluded = ~Attr & (faHidden | faSysFile | faDirectory);
  const std::string Prefix = Dir.back() == '/' ? Dir : Dir + "/";
  while (dirent* Entry = ::readdir(Handle.get())) {
    std::string Name = Entry->d_name;
    if (Name == "." || Name == ".." || !MatchesMask(Name, Mask)) continue;
    TSearchRec Info;
    if (!GetFileAttributesOf(Prefix + Name, Info)) continue;
    if ((Info.Attr & Excluded) != 0) continue;
    Found.push_back(std::move(Info));
  }
  std::sort(Found.begin(), Found.end(), [](const TSearchRec& A, const TSearchRec& B) { return A.Name < B.Name; });
  return Found;
}

}  // namespace quorvel
