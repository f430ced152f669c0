// Reading the registry stand-in's INI file.
#include "platform/os/Registry.h"

#include <fstream>

#include "platform/os/SpecialFolders.h"

namespace quorvel::os {

namespace {

std::string Trimmed(const std::string& S) {
  size_t First = 0;
  size_t Last = S.size();
  while (First < Last && static_cast<unsigned char>(S[First]) <= ' ') ++First;
  while (Last > First && static_cast<unsigned char>(S[Last - 1]) <= ' ') --Last;
  return S.substr(First, Last - First);
}

// Upper case, "/" read as "\", no leading or trailing "\".
std::string KeyForm(const std::string& S) {
  std::string R;
  // For example " /Software/Krel/ " becomes "SOFTWARE\KREL". Only ASCII letters are folded, so
  // other bytes must match exactly.
  for (char C : Trimmed(S)) {
    if (C == '/') C = '\\';
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
    R += C;
  }
  while (!R.empty() && R.front() == '\\') R.erase(R.begin());
  while (!R.empty() && R.back() == '\\') R.pop_back();
  return R;
}

}  // namespace

std::string RegistryFileName() {
  std::string Config = GetSpecialFolderPath(CSIDL_APPDATA);
  return Config.empty() ? std::string() : Config + "/Quorvel/registry.ini";
}

std::string ReadRegistryString(TRegistryRoot Root, const std::string& KeyPath, const std::string& ValueName) {
  std::string FileName = RegistryFileName();
  if (FileName.empty()) return {};
  std::ifstream File(FileName);
  if (!File) return {};
  // CurrentUser and LocalMachine read the same sections, as only the classes root changes the
  // path: "Krel" there looks for "SOFTWARE\CLASSES\KREL".
  const std::string Wanted = KeyForm(Root == TRegistryRoot::ClassesRoot ? "Software\\Classes\\" + KeyPath : KeyPath);
  const std::string Name = KeyForm(ValueName.empty() ? "@" : ValueName);
  bool InKey = false;
  std::string Line;
  while (std::getline(File, Line)) {
    std::string T = Trimmed(Line);
    // Blank and comment lines go first, so T.front() and T.back() below have a character to look
    // at.
    if (T.empty() || T[0] == ';' || T[0] == '#') continue;
    if (T.front() == '[' && T.back() == ']') {
      // Each header decides anew whether the following entries count, so a key may be split over
      // several sections of the same name.
      InKey = KeyForm(T.substr(1, T.size() - 2)) == Wanted;
      continue;
    }
    if (!InKey) continue;
    size_t Eq = T.find('=');
    // The first "=" divides name from value, so the value may hold more of them: "Cmd = a=b" gives
    // "a=b". Only the name is compared in key form; the value keeps its case and slashes. The
    // first matching entry wins.
    if (Eq != std::string::npos && KeyForm(T.substr(0, Eq)) == Name) return Trimmed(T.substr(Eq + 1));
  }
  return {};
}

}  // namespace quorvel::os
