// Special-folder and environment placeholders.
#include "foundation/Placeholders.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "platform/os/Registry.h"
#include "platform/os/SpecialFolders.h"

namespace quorvel {

// Replaces %NAME% placeholders in texts by folder paths and environment values.
// ExpandCSIDLPlaceholders goes through this table and asks the system for each folder it finds
// named. ExpandEnvironment looks names up in the environment, then among the identity names, and
// scans again after a replacement, so values may hold placeholders themselves. Its two public
// forms differ in what an unknown name does: it ends the expansion, or it gives the application
// data folder.
const std::array<TCSIDLDescription, 15> CSIDLDescription = {{
    {0x05, "PERSONAL", "My Documents"},
    {0x1A, "APPDATA", "Application Data"},
    {0x1C, "LOCAL_APPDATA", "Application Data (non roaming)"},
    {0x20, "INTERNET_CACHE", "Internet cache"},
    {0x21, "COOKIES", "Cookies"},
    {0x22, "HISTORY", "History"},
    {0x23, "COMMON_APPDATA", "All users application data"},
    {0x24, "WINDOWS", "Windows directory"},
    {0x25, "SYSTEM", "System directory"},
    {0x26, "PROGRAM_FILES", "Program Files"},
    {0x27, "MYPICTURES", "My pictures"},
    {0x2B, "PROGRAM_FILES_COMMON", "Common Program Files"},
    {0x2E, "COMMON_DOCUMENTS", "All users\\Documents"},
    {0x2F, "COMMON_ADMINTOOLS", "All Users Administrative Tools"},
    {0x30, "ADMINTOOLS", "Administrative Tools"},
}};

std::string GetSpecialFolderPath(int32_t FolderNumber) { return os::GetSpecialFolderPath(FolderNumber); }

namespace {

std::string Upper(std::string S) {
  for (char& C : S) {
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
  }
  return S;
}

// Every occurrence of Pattern in S, found ignoring case, replaced by Value in one pass.
std::string ReplaceAllIgnoringCase(const std::string& S, const std::string& Pattern, const std::string& Value) {
  // Upper changes no lengths, so positions found in US are valid in S. Pattern must not be empty,
  // or From would stop advancing.
  const std::string US = Upper(S);
  const std::string UP = Upper(Pattern);
  std::string Result;
  size_t From = 0;
  for (size_t At = US.find(UP); At != std::string::npos; At = US.find(UP, From)) {
    Result.append(S, From, At - From);
    Result += Value;
    // The search goes on behind the match in the original text, so a Value that contains Pattern
    // is not replaced again.
    From = At + UP.size();
  }
  Result.append(S, From, std::string::npos);
  return Result;
}

std::string HostName() {
  std::array<char, 256> Buffer{};
  // One byte less is offered than the buffer holds, so the text ends in a zero even if the name
  // was cut.
  if (::gethostname(Buffer.data(), Buffer.size() - 1) != 0) return {};
  return Buffer.data();
}

// The NIS domain when one is set; Linux reports "(none)" for none.
std::string DomainName() {
  std::array<char, 256> Buffer{};
  if (::getdomainname(Buffer.data(), Buffer.size() - 1) != 0) return {};
  const std::string Name = Buffer.data();
  return Name == "(none)" ? std::string() : Name;
}

std::string AccountName() {
  if (const char* User = std::getenv("USER"); User != nullptr && *User != 0) return User;
  if (const passwd* Entry = ::getpwuid(::geteuid()); Entry != nullptr && Entry->pw_name != nullptr)
    return Entry->pw_name;
  return {};
}

std::string EnvironmentValue(const std::string& Name) {
  const char* Value = std::getenv(Name.c_str());
  // A variable that is set but empty counts as missing, and the identity names get their turn.
  if (Value != nullptr && *Value != 0) return Value;
  return IdentityPlaceholderValue(Name);
}

std::string AppDataFolder() {
  std::string Path =
      os::ReadRegistryString(os::TRegistryRoot::CurrentUser,
                             "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "AppData");
  return Path.empty() ? os::GetSpecialFolderPath(os::CSIDL_APPDATA) : Path;
}

// The environment expansion with its guard against self-reference: every character
// of the text carries the expansion it came from, and each expansion knows the one
// its placeholder came from, so a placeholder can tell which variables it lies inside.
std::string ExpandEnvironment(const std::string& Source, bool AppDataFallback) {
  struct TOrigin {
    std::string Name;
    int Parent;
  };
  std::vector<TOrigin> Origins;  // index + 1 is the origin id; 0 is the original text
  std::string S = Source;
  // Owner runs parallel to S, one entry per character, and must be changed together with it.
  std::vector<int> Owner(S.size(), 0);
  size_t SearchFrom = 0;
  for (;;) {
    size_t Open = S.find('%', SearchFrom);
    if (Open == std::string::npos) break;
    size_t Close = S.find('%', Open + 1);
    if (Close == std::string::npos) break;
    const std::string Name = S.substr(Open + 1, Close - Open - 1);
    // A placeholder inside the value of its own variable (at any depth) stops here.
    bool Recursive = false;
    // Walks from the expansion that holds this placeholder up to the original text. With A="%B%"
    // and B="%A%x", "%A%/%C%" becomes "%B%/%C%", then "%A%x/%C%". The "%A%" now lies inside B,
    // which lies inside A, so the expansion ends there.
    for (int Id = Owner[Open]; Id != 0; Id = Origins[static_cast<size_t>(Id - 1)].Parent) {
      if (Upper(Origins[static_cast<size_t>(Id - 1)].Name) == Upper(Name)) Recursive = true;
    }
    if (Recursive) break;
    std::string Value = EnvironmentValue(Name);
    if (Value.empty() && AppDataFallback) {
      Value = AppDataFolder();
      if (Value.empty()) {
        // The placeholder stays; the scan goes on after it.
        SearchFrom = Close + 1;
        continue;
      }
    }
    // Without the fallback an unknown name ends the whole expansion, and the placeholders after it
    // stay as they are.
    if (Value.empty()) break;
    // The parent is read from Owner[Open], so this has to come before the entries there are
    // replaced.
    Origins.push_back({Name, Owner[Open]});
    const int Id = static_cast<int>(Origins.size());
    S.replace(Open, Close - Open + 1, Value);
    Owner.erase(Owner.begin() + static_cast<std::ptrdiff_t>(Open),
                Owner.begin() + static_cast<std::ptrdiff_t>(Close + 1));
    // For "%A%" with the value "xy", three entries were removed and two with the new id go in.
    Owner.insert(Owner.begin() + static_cast<std::ptrdiff_t>(Open), Value.size(), Id);
    // The scan starts again only while a "%" follows the inserted value. With A="%B%", the text
    // "%A%" ends as "%B%", but in "%A%;%C%" the "%B%" is looked at next.
    if (S.find('%', Open + Value.size()) == std::string::npos) break;
    SearchFrom = 0;
  }
  return S;
}

}  // namespace

std::string IdentityPlaceholderValue(const std::string& Name) {
  // These names match in any case, unlike the getenv lookup before them, so "%username%" works
  // too.
  const std::string Key = Upper(Name);
  if (Key == "USERNAME") return AccountName();
  if (Key == "COMPUTERNAME") return HostName();
  if (Key == "USERDOMAIN") {
    const std::string Domain = DomainName();
    return Domain.empty() ? HostName() : Domain;
  }
  return {};
}

std::string ExpandCSIDLPlaceholders(const std::string& S) {
  std::string Result = S;
  for (const TCSIDLDescription& Row : CSIDLDescription) {
    // With both "%" signs in the pattern, "APPDATA" does not match inside "%LOCAL_APPDATA%".
    const std::string Placeholder = std::string("%") + Row.Name + "%";
    if (Result.find(Placeholder) == std::string::npos) continue;
    const std::string Path = GetSpecialFolderPath(Row.Number);
    // A folder the system does not know leaves its placeholder in the text, where a later
    // environment pass can still fill it.
    if (Path.empty()) continue;
    Result = ReplaceAllIgnoringCase(Result, Placeholder, Path);
  }
  return Result;
}

std::string ExpandEnvironmentPlaceholders(const std::string& S) { return ExpandEnvironment(S, false); }

std::string ExpandEnvironmentOrAppData(const std::string& S) { return ExpandEnvironment(S, true); }

}  // namespace quorvel
