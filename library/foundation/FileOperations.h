// File and folder operations: write and creation tests, sizes, attributes and locks, drive queries and the program
// that opens a file type.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/FileMask.h"
#include "foundation/FileStream.h"

namespace quorvel {

// For every entry that matches Mask (a folder and a file mask; the search admits the
// given bits), clears those attribute bits. Only read-only can be cleared on Linux (it
// gives the owner write permission); symbolic links are not touched.
void ClearFileAttributes(const std::string& Mask, int32_t Attributes);

// Whether files can be made in Dir (the working folder when empty): it is a folder (a link to one
// counts) and this process may write and enter it. Decided by looking only: nothing is made there.
bool IsDirectoryWritable(const std::string& Dir);

// Whether the name part of Name (after its last "/" or "\\") can name a file: not empty, not "." or
// "..", no NUL, at most NAME_MAX bytes. Decided from the text alone: nothing is made anywhere.
bool CanCreateFileName(const std::string& Name);

// The size of the file; -1 when it does not exist or is not a file.
int64_t GetFileSize64(const std::string& Name);

// Whether Target names the same file as Other: the same device and inode once symbolic links are followed, so
// that a link, a hard link or another spelling of the path all count. A name that does not exist (or cannot be
// looked at) is the same file as nothing: a target that is not written yet never matches. Writers ask it before
// they write, so that an output never replaces one of their inputs or a file open in the program.
bool IsSameFile(const std::string& Target, const std::string& Other);

// The index of the first of Others that Target is the same file as (IsSameFile); -1 when none.
int32_t IndexOfSameFile(const std::string& Target, const std::vector<std::string>& Others);

// A file that an output must never replace, with why, worded to end "that file is ...": "the report template".
struct TProtectedFile {
  std::string FileName;
  std::string Reason;
};
using TProtectedFiles = std::vector<TProtectedFile>;

// Appends each of Names (empty ones skipped) with Reason.
void AddProtectedFiles(TProtectedFiles& Files, const std::vector<std::string>& Names, const std::string& Reason);
// The Reason of the first of Files that Target stands for (IsSameFileOrName: links count, and a file of Files that
// does not exist yet is refused under every name that would make it); empty when Target is none of them.
std::string ProtectedTargetReason(const std::string& Target, const TProtectedFiles& Files);
// Why Target may not be written: "<What> cannot be saved as <Target>: that file is <Reason>" (ProtectedTargetReason);
// empty when Target is none of Files.
std::string ProtectedTargetRefusal(const std::string& What, const std::string& Target, const TProtectedFiles& Files);

// What a name stands for, as a key for maps and sets: while the name leads to a file, that file's device and
// inode (links followed). A name that leads to no file stands for the file that would be made there: a
// symbolic link at its end is followed to the name it holds, then the nearest folder above it that exists is
// found by the system (folder links and ".." lead where they lead) and the key is that folder's device and
// inode with the components below it, letter case kept. So a new file named through a folder link and
// directly has one key, and "deeplink/../x.edf" is "x.edf" beside the folder deeplink leads to, not beside
// the link. Empty for an empty name.
std::string FileIdentityKey(const std::string& Name);

// Whether A and B stand for one file by FileIdentityKey: the same file, or (for a name that leads to none yet,
// or an open file that another program deleted) the same place by the key's rule. Never by names compared
// ignoring letter case: on Linux "A_jd.edf" and "a_jd.edf" are two files. An empty name is the same as
// nothing.
bool IsSameFileOrName(const std::string& A, const std::string& B);

// The index of the first of Others that Target stands for the same file as (IsSameFileOrName); -1 when none.
int32_t IndexOfSameFileOrName(const std::string& Target, const std::vector<std::string>& Others);

// All given attribute bits are set; for a missing file every bit counts as clear.
bool FileHasAttributes(const std::string& Name, uint16_t Attributes);

// Why the file Name (a link at it followed) cannot be written, in the system's words ("Read-only file system",
// "Permission denied", "No such file or directory", NotRegularFileText for a pipe or device); empty when it can.
// Decided by looking (stat and access): nothing is opened, so a pipe at the name holds nothing up.
std::string FileWriteRefusal(const std::string& Name);

// The file cannot be written (FileWriteRefusal is not empty; a missing file counts as locked).
bool IsFileLocked(const std::string& Name);

// Linux has no drive letters: every letter names a drive without a medium, and a
// character that is not a letter raises EConvertError "Not a valid drive ID".
bool IsDriveValid(char Letter);
// The drive type codes of the design: 0 unknown (not a letter), 1 no root folder
// (every letter on Linux).
inline constexpr uint32_t DRIVE_UNKNOWN = 0;
inline constexpr uint32_t DRIVE_NO_ROOT_DIR = 1;
uint32_t GetDriveTypeOf(char Letter);

// The program that opens files of Extension (".edf"), from the registry stand-in: the
// class name is the default value of the key Extension under the classes root, the
// command the default value of "<class>\Shell\Open\Command"; the result is the quoted
// first part of the command, or its first blank-separated word. Empty when anything is
// missing.
std::string GetAssociatedProgram(const std::string& Extension);

}  // namespace quorvel
