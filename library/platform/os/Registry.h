// The read-only registry stand-in: string values the design read from the Windows
// registry (the acquisition program's folder, the program that opens a file type) are
// read from an INI file, $XDG_CONFIG_HOME/Quorvel/registry.ini, whose sections are key
// paths ([Software\Krel]) and whose entries are value names ("@" names a key's default
// value). Keys of the classes root are the sections under "Software\Classes\".
#pragma once

#include <string>

namespace quorvel::os {

enum class TRegistryRoot { ClassesRoot, CurrentUser, LocalMachine };

// The registry file's path.
std::string RegistryFileName();

// The value when the key exists and has a value of that name (an empty ValueName asks
// for the default value); else an empty text. Key paths and value names are compared
// without regard to case, as the registry does.
std::string ReadRegistryString(TRegistryRoot Root, const std::string& KeyPath, const std::string& ValueName);

}  // namespace quorvel::os
