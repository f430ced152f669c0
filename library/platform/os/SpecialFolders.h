// The Linux folder map: where the special folders of the design (the shell's
// numbered folders such as "Application Data") live on a Linux desktop, after the XDG
// base-directory rules. Folders that have no Linux equivalent give an empty path, so
// their placeholders stay unexpanded.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel::os {

inline constexpr int32_t CSIDL_PERSONAL = 0x05;
inline constexpr int32_t CSIDL_APPDATA = 0x1A;
inline constexpr int32_t CSIDL_LOCAL_APPDATA = 0x1C;
inline constexpr int32_t CSIDL_INTERNET_CACHE = 0x20;
inline constexpr int32_t CSIDL_COOKIES = 0x21;
inline constexpr int32_t CSIDL_HISTORY = 0x22;
inline constexpr int32_t CSIDL_COMMON_APPDATA = 0x23;
inline constexpr int32_t CSIDL_WINDOWS = 0x24;
inline constexpr int32_t CSIDL_SYSTEM = 0x25;
inline constexpr int32_t CSIDL_PROGRAM_FILES = 0x26;
inline constexpr int32_t CSIDL_MYPICTURES = 0x27;
inline constexpr int32_t CSIDL_PROGRAM_FILES_COMMON = 0x2B;
inline constexpr int32_t CSIDL_COMMON_DOCUMENTS = 0x2E;
inline constexpr int32_t CSIDL_COMMON_ADMINTOOLS = 0x2F;
inline constexpr int32_t CSIDL_ADMINTOOLS = 0x30;

// The user's home folder: $HOME, else the password database; empty when unknown.
std::string HomeFolder();

// The path of a special folder, without a trailing "/"; empty when it has no Linux
// equivalent or the home folder is unknown:
//   APPDATA         $XDG_CONFIG_HOME, else ~/.config
//   LOCAL_APPDATA   $XDG_STATE_HOME, else ~/.local/state
//   COMMON_APPDATA  $QUORVEL_COMMON_APPDATA, else $XDG_DATA_HOME, else ~/.local/share
//   INTERNET_CACHE  $XDG_CACHE_HOME, else ~/.cache
//   PERSONAL        $XDG_DOCUMENTS_DIR, else ~/Documents when it exists, else ~
//   MYPICTURES      $XDG_PICTURES_DIR, else ~/Pictures when it exists, else ~
// XDG variables count only when they hold an absolute path (as the XDG rules say).
std::string GetSpecialFolderPath(int32_t FolderNumber);

}  // namespace quorvel::os
