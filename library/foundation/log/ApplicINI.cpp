// Locating and reading the site-wide INI file.
#include "foundation/log/ApplicINI.h"

#include <cstdlib>
#include <mutex>

#include "foundation/Paths.h"
#include "foundation/Root.h"
#include "foundation/TextHelpers.h"
#include "foundation/settings/KeyValueStorage.h"
#include "platform/os/PlatformOS.h"

namespace quorvel {

namespace {

// Finds the site-wide INI file and the program's own names, keeps them for the process, and reads
// single settings from INI files. The name functions go through Current, which fills the shared
// Data under the lock on first use, while InitializeApplicINI fills it again on request. Reads are
// not cached: each opens the file anew and gives the caller's default when the file or key is
// missing or loading fails.
struct TApplicINIData {
  bool Initialized = false;
  std::string ApplicINIFileName;
  std::string ExeINIFileName;
  std::string ExeBaseName;
};

std::mutex DataLock;
TApplicINIData Data;

// Expects the caller to hold DataLock.
void Locate(TApplicINIData& D) {
  const char* Override = std::getenv("QUORVEL_SITE_INI");
  // A variable that is set but empty counts as not set.
  if (Override != nullptr && *Override != '\0') {
    D.ApplicINIFileName = Override;
  } else {
    const std::string Name = os::IsDebuggerAttached() ? SiteINIDebugName : SiteININame;
    const std::string Candidate = std::string(SiteINIFolder) + Name;
    // A missing file is still the one named: every read then gives its default.
    const bool InRoot = !PathExists(Candidate) && PathExists("/" + Name);
    // The root folder is used only when the file is missing in the site folder and present in "/".
    D.ApplicINIFileName = InRoot ? "/" + Name : Candidate;
  }
  const std::string Exe = os::ExecutablePath();
  // An INI name once set survives later runs, whereas the base name is worked out again each time.
  if (D.ExeINIFileName.empty() && !Exe.empty()) {
    const std::string Folder = ExtractFilePath(Exe);
    D.ExeINIFileName = Folder + ExtractFileBaseName(Exe) + ".ini";
  }
  D.ExeBaseName = ExtractFileBaseName(Exe);
  D.Initialized = true;
}

const TApplicINIData& Current() {
  std::lock_guard<std::mutex> Guard(DataLock);
  if (!Data.Initialized) {
    NotifyUnitInitialized("uApplicINI");
    Locate(Data);
  }
  return Data;
}

}  // namespace

void InitializeApplicINI() {
  std::lock_guard<std::mutex> Guard(DataLock);
  Locate(Data);
}

const std::string& ApplicINIFileName() { return Current().ApplicINIFileName; }
const std::string& ExeINIFileName() { return Current().ExeINIFileName; }
const std::string& ExeBaseName() { return Current().ExeBaseName; }

std::string ReadIniString(const std::string& FileName, const std::string& Section, const std::string& Key,
                          const std::string& Default) {
  if (!PathExists(FileName)) return Default;
  std::string Value;
  try {
    if (!LoadIniDocument(FileName).ReadString(Section, Key, Value)) return Default;
  } catch (const Exception&) {
    return Default;
  }
  // Only a value found in the file is trimmed; Default goes back exactly as it was given.
  return Trim(Value);
}

std::string ReadApplicINIString(const std::string& Section, const std::string& Key, const std::string& Default) {
  return ReadIniString(ApplicINIFileName(), Section, Key, Default);
}

}  // namespace quorvel
