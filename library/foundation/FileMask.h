// File masks with Windows rules ("*" any run, "?" one character, "*.*" every name,
// letter case ignored) and the folder listing the searches and deletes are built on:
// the entries of one folder that match a mask and an attribute set, with attributes
// mapped from Linux file types and permissions.
#pragma once

#include <dirent.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// File attribute bits. On Linux: read-only = no write permission for the owner,
// hidden = the name starts with ".", system = a special file (device, pipe, socket),
// directory = a real folder (a symbolic link is never one: it is reported with
// faSymLink and never entered), archive = any other entry.
inline constexpr int32_t faReadOnly = 0x01;
inline constexpr int32_t faHidden = 0x02;
inline constexpr int32_t faSysFile = 0x04;
inline constexpr int32_t faVolumeID = 0x08;
inline constexpr int32_t faDirectory = 0x10;
inline constexpr int32_t faArchive = 0x20;
inline constexpr int32_t faAnyFile = 0x3F;
inline constexpr int32_t faSymLink = 0x400;

// One entry of a folder listing.
struct TSearchRec {
  std::string Name;
  int64_t Size = 0;
  int32_t Attr = 0;
  int64_t ModifiedUnixTime = 0;  // seconds since 1970-01-01 UTC
};

// True when Name matches Mask: "*" any run of characters, "?" exactly one, letter case
// ignored (ASCII); a mask ending in ".*" also matches the name without an extension
// ("*.*" matches every name), a mask ending in "." only names without one.
bool MatchesMask(std::string_view Name, std::string_view Mask);
// MatchesMask with character sets as well: "[abc]" one of the characters, "[a-f]" one
// of the range, "[!a-f]" any character outside it (letter case ignored). A "[" without
// its "]" stands for itself.
bool MatchesMaskWithSets(std::string_view Name, std::string_view Mask);

// The attributes of the entry at Path (not following a symbolic link); false when it
// does not exist.
bool GetFileAttributesOf(const std::string& Path, TSearchRec& Info);

// The entries of Folder (not "." and "..") that match Mask and are admitted by Attr:
// hidden, system and directory entries only when Attr has that bit, other entries
// always. Sorted by name, so every walk has one order. Empty when Folder cannot be read.
std::vector<TSearchRec> FindFiles(const std::string& Folder, std::string_view Mask, int32_t Attr);

// One reading of a folder, from which a walk takes the entries of each mask and the
// sub-folders to enter. The listing tells each entry's type, so names and sub-folders need
// no look-up of their own; only Find looks each entry up for its size and time. Entries in
// name order, without "." and "..". The folder stays open while the listing lives.
class TFolderListing {
 public:
  explicit TFolderListing(const std::string& Folder);

  // As FindFiles.
  std::vector<TSearchRec> Find(std::string_view Mask, int32_t Attr) const;
  // The names of the entries Find would give.
  std::vector<std::string> FindNames(std::string_view Mask, int32_t Attr) const;
  // The names of the real sub-folders (never a symbolic link); hidden ones only when asked.
  std::vector<std::string> SubFolders(bool IncludeHidden) const;

 private:
  struct TEntry {
    std::string Name;
    unsigned char Type;
  };
  // The entry's attributes (from its type, else looked up); -1 when it is gone.
  int32_t Attributes(const TEntry& Entry) const;

  std::unique_ptr<DIR, int (*)(DIR*)> FHandle;
  std::vector<TEntry> FEntries;
};

}  // namespace quorvel
