// The site-wide INI file: read-only settings shared by every user of a site (the
// application log's destinations). It is $QUORVEL_SITE_INI when that is set, else
// "Applic.INI" ("Applic_Debug.INI" under a debugger) in /etc/quorvel, else a file of
// that name in "/"; when none exists every read gives its default. Also the program
// file's INI name and base name.
#pragma once

#include <string>

namespace quorvel {

// The site INI's folder and file names.
inline constexpr const char* SiteINIFolder = "/etc/quorvel/";
inline constexpr const char* SiteININame = "Applic.INI";
inline constexpr const char* SiteINIDebugName = "Applic_Debug.INI";

// Locates the site INI and sets the program file's names (see above). Runs on first
// use of the three names; tests run it again after changing the environment.
void InitializeApplicINI();

// Path of the site-wide INI file.
const std::string& ApplicINIFileName();
// The program file's path with its extension replaced by ".ini".
const std::string& ExeINIFileName();
// The program file's name without folder and extension.
const std::string& ExeBaseName();

// When the file exists: the key's value (Default when the key is missing), trimmed;
// otherwise Default. A file that cannot be read counts as missing.
std::string ReadIniString(const std::string& FileName, const std::string& Section, const std::string& Key,
                          const std::string& Default);
// ReadIniString on ApplicINIFileName.
std::string ReadApplicINIString(const std::string& Section, const std::string& Key, const std::string& Default);

}  // namespace quorvel
