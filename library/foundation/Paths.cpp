// Path texts and temporary names.
#include "foundation/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "foundation/Placeholders.h"

namespace quorvel {

namespace {

// Builds, splits, shortens, checks and expands path texts, and draws names for temporary files and
// folders. The functions that take a path apart split at the last "/" and treat "\" as an ordinary
// character, so stored paths have to pass through ExpandPath or NormalizePathDelimiters first.
// Temporary names come from a random engine and are drawn again or counted up while Exists finds
// them on disk. Nothing is created, so a name is known to be free only at the moment of the test.
bool Exists(const std::string& Path) {
  struct stat Info {};
  // lstat looks at a link itself, so a link that leads nowhere still counts as a taken name.
  return ::lstat(Path.c_str(), &Info) == 0;
}

std::mt19937_64& Random() {
  // Each thread has its own engine, seeded on its first call, so drawing needs no lock.
  static thread_local std::mt19937_64 Engine{std::random_device{}()};
  return Engine;
}

}  // namespace

std::string NormalizePathDelimiters(std::string S) {
  for (char& C : S) {
    if (C == '\\') C = '/';
  }
  return S;
}

std::string PathJoin(const std::string& Dir, const std::string& Name) {
  if (Dir.empty()) return Name;
  if (Name.empty()) return Dir;
  return Dir.back() == '/' ? Dir + Name : Dir + "/" + Name;
}

std::string ExtractFilePath(const std::string& Path) {
  size_t Slash = Path.find_last_of('/');
  return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

std::string ExtractFileName(const std::string& Path) {
  size_t Slash = Path.find_last_of('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

namespace {

// Replaces the first folder of Dir ("/a/b/" or "/.../a/b/") by "...": "/.../b/".
void CutFirstDirectory(std::string& Dir) {
  const bool Root = !Dir.empty() && Dir[0] == '/';
  if (Root) Dir.erase(0, 1);
  // An earlier ".../" must go first, or it would count as the first folder and the text would
  // never get shorter. "/.../a/b/" becomes "a/b/" here, then ".../b/", and gets its root back as
  // "/.../b/".
  if (Dir.rfind(".../", 0) == 0) Dir.erase(0, 4);
  const size_t Slash = Dir.find('/');
  Dir = Slash == std::string::npos ? std::string() : ".../" + Dir.substr(Slash + 1);
  if (Root && !Dir.empty()) Dir.insert(0, "/");
}

}  // namespace

std::string MinimizeName(const std::string& Path, int32_t MaxWidth,
                         const std::function<int32_t(std::string_view)>& TextWidth) {
  std::string Dir = ExtractFilePath(Path);
  const std::string Name = ExtractFileName(Path);
  std::string Result = Path;
  // Each round shortens Dir until it is empty, so the loop ends even when the bare name is still
  // too wide. "/a/b/n.edf" goes through "/.../b/n.edf", "/.../n.edf" and ".../n.edf" to "n.edf".
  while (!Dir.empty() && TextWidth(Result) > MaxWidth) {
    if (Dir == "/.../") {
      Dir = ".../";
    } else {
      CutFirstDirectory(Dir);
    }
    Result = Dir + Name;
  }
  return Result;
}

std::string ExtractFileExt(const std::string& Path) {
  // Only the name part is searched, so the dot in "a.b/c" starts no extension.
  std::string Name = ExtractFileName(Path);
  size_t Dot = Name.find_last_of('.');
  return Dot == std::string::npos ? std::string() : Name.substr(Dot);
}

std::string ExtractFileBaseName(const std::string& Path) {
  std::string Name = ExtractFileName(Path);
  size_t Dot = Name.find_last_of('.');
  return Dot == std::string::npos ? Name : Name.substr(0, Dot);
}

bool HasWildcards(const std::string& S) { return S.find_first_of("*?") != std::string::npos; }

bool IsValidFileName(const std::string& Name) {
  return !Name.empty() && Name.find_first_of("\\/:*?\"<>|") == std::string::npos;
}

bool IsValidPath(const std::string& Path) {
  std::string Rest = NormalizePathDelimiters(Path);
  bool Rooted = false;
  const size_t Colon = Rest.find(':');
  if (Colon != std::string::npos) {
    if (Rest.find(':', Colon + 1) != std::string::npos) return false;
    // A colon anywhere but at index 1 leaves Drive at zero, which fails the letter test below:
    // "ab:c" is refused.
    const char Drive = Colon == 1 ? Rest[0] : '\0';
    if (!((Drive >= 'A' && Drive <= 'Z') || (Drive >= 'a' && Drive <= 'z'))) return false;
    Rest.erase(0, 2);
    if (!Rest.empty() && Rest[0] == '/') Rest.erase(0, 1);
    Rooted = true;
  } else if (Rest.rfind("//", 0) == 0) {
    Rest.erase(0, 2);  // a network path
  } else if (!Rest.empty() && Rest[0] == '/') {
    Rest.erase(0, 1);  // an absolute path
    Rooted = true;
  }
  // A root alone is valid, while an empty text and "//" are not.
  if (Rest.empty()) return Rooted;  // "/" or "C:\"
  size_t Start = 0;
  for (;;) {
    size_t Slash = Rest.find('/', Start);
    std::string Part = Rest.substr(Start, Slash == std::string::npos ? std::string::npos : Slash - Start);
    // Trim blanks at both ends, as the token cutter does.
    size_t First = Part.find_first_not_of(' ');
    size_t Last = Part.find_last_not_of(' ');
    Part = First == std::string::npos ? std::string() : Part.substr(First, Last - First + 1);
    if (Slash == std::string::npos) return IsValidFileName(Part);
    // This refuses the empty part in "a//b" and also a part made of blanks only.
    if (!IsValidFileName(Part)) return false;
    Start = Slash + 1;
    if (Start == Rest.size()) return true;  // a trailing delimiter
  }
}

std::string ExpandPath(const std::string& S) {
  // Delimiters are replaced last so that a "\" brought in by a placeholder's value is turned as
  // well.
  std::string Expanded = NormalizePathDelimiters(ExpandEnvironmentPlaceholders(ExpandCSIDLPlaceholders(S)));
  if (Expanded.empty()) return Expanded;
  std::error_code Ec;
  std::filesystem::path Absolute = std::filesystem::absolute(Expanded, Ec);
  if (Ec) return Expanded;
  // Works on the text alone: "." and ".." are resolved without following symbolic links.
  return Absolute.lexically_normal().string();
}

std::string GetTempDirectory() {
  std::error_code Ec;
  std::string Dir = std::filesystem::temp_directory_path(Ec).string();
  if (Ec || Dir.empty()) Dir = "/tmp";
  return Dir.back() == '/' ? Dir : Dir + "/";
}

std::string GetUniqueTempDirName() {
  for (;;) {
    std::uniform_int_distribution<uint32_t> Digit(0, 15);
    std::string Guid = "{";
    for (int I = 0; I < 32; ++I) {
      if (I == 8 || I == 12 || I == 16 || I == 20) Guid += '-';
      uint32_t D = Digit(Random());
      if (I == 12) D = 4;            // version 4: random
      // Keeps the two low bits and sets the top one, giving 8, 9, A or B: a drawn 13 becomes 9.
      if (I == 16) D = 8 | (D & 3);  // RFC 4122 variant
      Guid += "0123456789ABCDEF"[D];
    }
    Guid += "}";
    std::string Name = GetTempDirectory() + Guid;
    if (!Exists(Name)) return Name;
  }
}

std::string GetUniqueTempFileName(const std::string& Dir, const std::string& Prefix) {
  std::uniform_int_distribution<uint32_t> Start(0, 9999);
  uint32_t Number = Start(Random());
  const std::string Head = Prefix.substr(0, 3);
  std::string Name;
  // The number is 16 bits wide, as in the system's rule; every value is tried once.
  for (int Tries = 0; Tries < 0x10000; ++Tries, Number = (Number + 1) & 0xFFFF) {
    // Number stays within 0xFFFF, so four digits and the final zero fit.
    char Hex[8];
    std::snprintf(Hex, sizeof(Hex), "%X", Number);
    Name = PathJoin(Dir, Head + Hex + ".TMP");
    if (!Exists(Name)) break;
  }
  return Name;
}

}  // namespace quorvel
