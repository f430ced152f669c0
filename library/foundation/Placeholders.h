// Expansion of the placeholders that configured paths may contain: special folders
// ("%APPDATA%", "%COMMON_APPDATA%", ... after the Linux folder map) and environment
// variables between "%" signs. A placeholder whose value refers to itself again is
// left as it is instead of being expanded for ever.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quorvel {

struct TCSIDLDescription {
  int32_t Number;
  const char* Name;
  const char* Description;
};

// The 15 special folders whose names may appear between "%" signs, in expansion order.
extern const std::array<TCSIDLDescription, 15> CSIDLDescription;

// The path of a special folder (see the folder map in platform/os/SpecialFolders.h);
// empty when it has none.
std::string GetSpecialFolderPath(int32_t FolderNumber);

// For each row of the table in order: every "%NAME%" (found with exact case, replaced
// wherever it occurs ignoring case) becomes the folder's path. Folders without a path
// leave their placeholder alone. Text inserted by one replacement is not scanned again
// for the same name.
std::string ExpandCSIDLPlaceholders(const std::string& S);

// The values that stand for the user and machine names a Windows session sets in its
// environment, which a Linux desktop mostly leaves unset: "USERNAME" is $USER (else the
// account name), "USERDOMAIN" the host's domain (else the host name), "COMPUTERNAME" the
// host name; names compared without case. Empty for any other name.
std::string IdentityPlaceholderValue(const std::string& Name);

// Replaces "%NAME%" by the environment variable NAME (for the three names above, their
// value when the variable is unset or empty), from the first "%" on, and goes
// on from the start while a "%" follows the inserted value (so values may hold further
// placeholders). Stops at the first placeholder whose variable is unset or empty, and
// at a placeholder that came out of its own variable's value (directly or through
// others).
std::string ExpandEnvironmentPlaceholders(const std::string& S);

// Like ExpandEnvironmentPlaceholders, but an unset or empty variable is replaced by
// the user's application-data folder (the registry stand-in's "AppData" value under
// "Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders", else the
// APPDATA folder); when even that is empty the placeholder stays and the scan goes on
// after it.
std::string ExpandEnvironmentOrAppData(const std::string& S);

}  // namespace quorvel
