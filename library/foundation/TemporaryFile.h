// The files the program makes for itself beside the files it writes: a temporary file that an
// output is written into and that takes the output's name once it is whole, and a small file
// written whole under a name of its own (a rollback journal). Both are created exclusively: a
// name that anything holds (a file, a folder, a symbolic link, also one that leads nowhere) is
// never opened, emptied or written through, and what is removed again is only the file that
// was created, never another that took its name meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/FileStream.h"
#include "platform/names/RemoveIfStill.h"

namespace quorvel {

// The names a temporary file is tried under: Prefix + Suffix, then Prefix + "1" + Suffix, and
// so on up to Prefix + "1000" + Suffix; with Numbered, every name carries its number, from
// Prefix + "0" + Suffix on.
struct TTemporaryName {
  std::string Prefix;
  std::string Suffix;
  bool Numbered = false;
};

// The temporary names of an output named Target: "<Target>.partial", "<Target>.partial1", ...
// They never end in the target's extension, so that one left behind by a crash is never taken
// for a recording (or any other document) of its kind, and they name the file they were for.
TTemporaryName PartialNameOf(const std::string& Target);

// What RemoveIfStill found: Removed, Gone, Replaced or Failed.
using TRemoval = names::TRemoval;

// Removes the name Name in the open folder Folder (-1: Name from the working folder) only while
// it still leads to the file of Device and Inode itself (a link never followed), so that a file
// another program put at the name meanwhile stays: the one removal of a file the program made,
// which LinePatcher shares (platform/names/RemoveIfStill.h says each step and what another
// program may do between them).
//
// In short: when Name leads to the file, whatever stands there is moved in one step to a private
// name beside it ("<Name>.removing-<process>-<count>", a name of this process and call alone), by a
// rename that replaces nothing or, where the file system cannot refuse to replace (NFS, CIFS), by
// a plain rename onto a private name at which nothing stood. What was moved is looked at there: the
// file itself is removed under that name; anything else goes back to Name, again replacing
// nothing (Replaced). A file whose removal fails goes back too (Failed). Where nothing can be
// moved aside the result is Failed with the reason, and Name is not removed by its own name.
// What cannot go back (Name taken again meanwhile, no second names, a disk that refuses) stays
// under its private name, which Aside (when given) receives (otherwise Aside is emptied):
// another program's file with Replaced, the file itself, when its removal failed too, with Gone
// and the removal's reason in Error.
// The moves and the removal pass DiskCall (Rename, Replace, SecondName, Remove, with the names
// whole); the folder is not flushed. Error is the system's reason of a Failed removal.
TRemoval RemoveIfStill(int Folder, const std::string& Name, uint64_t Device, uint64_t Inode, int& Error,
                       std::string* Aside = nullptr);

// Gives the file of Device and Inode at From the name To in the same open folder Folder (-1: names
// from the working folder), replacing nothing, only while From still leads to that file: one
// rename that refuses to replace, or, where the file system cannot refuse (NFS, CIFS), a second
// name at To and the removal of From by RemoveIfStill, so that a file another program renames
// over From at any step is neither moved nor removed (platform/names/RemoveIfStill.h). False with
// Error: EEXIST when To is taken, ENOENT when From no longer leads to the file, else the system's
// reason. The steps pass DiskCall; the folder is not flushed.
bool MoveIfStill(int Folder, const std::string& From, const std::string& To, uint64_t Device, uint64_t Inode,
                 int& Error);

// Why no temporary file could be made when every one of Name's names is taken: "every name for a temporary
// file is taken (<first name> to <last name>)".
std::string TakenNamesText(const TTemporaryName& Name);

class TTemporaryFile {
 public:
  // Creates the file under the first of Name's names at which nothing exists (O_CREAT, O_EXCL
  // and O_NOFOLLOW: a taken name is passed over, whatever holds it) and keeps it open for
  // reading and writing, under an exclusive lock (TFileStream::TryLockExclusive). Raises
  // EFCreateError "Cannot create a temporary file <first name>: <reason>" when none can be,
  // with errno set to the reason (EEXIST when every name is taken: the reason is then
  // TakenNamesText).
  explicit TTemporaryFile(const TTemporaryName& Name);
  // Discard, unless the file has taken its target's name.
  ~TTemporaryFile();
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  const std::string& FileName() const { return FFileName; }
  // The stream on the file as it was created (it is never opened again by its name). Valid
  // until MoveTo or Discard; raises EStreamError after them.
  TFileStream& Stream();
  // Flushes what was written to the disk; false with the reason in Stream().LastError().
  bool Sync();
  // Gives the file the name Target and closes it: over a file that stands there with Replace
  // (a symbolic link at Target is replaced, not followed), else only while nothing does (a
  // name taken meanwhile gives false with "File exists"; where the file system cannot refuse
  // to replace, MoveIfStill's steps). The rename is made on the open folders, just after the
  // open file was found still at its name (its device and inode), so that a file another
  // program put there meanwhile is never moved, and the folder is flushed after it. False,
  // with Error in the system's words and errno set to the reason, when the temporary file no
  // longer stands at its name or the rename fails; the temporary file then stays where it is
  // until it is discarded or kept.
  bool MoveTo(const std::string& Target, bool Replace, std::string& Error);
  // MoveTo for a Target named by Leaf in the temporary file's own folder (the folder as it was
  // opened, whatever its name leads to now).
  bool MoveWithin(const std::string& Leaf, bool Replace, std::string& Error);
  // Closes the file and removes it while its name still leads to it (the same device and
  // inode, by RemoveIfStill on the open folder): a file that another program put at that name
  // stays. Does nothing the second time.
  void Discard() noexcept;
  // Closes the file and leaves it at its name for good (a backup that could not be put back).
  void Keep() noexcept;

 private:
  // Whether the temporary file's name in its folder still leads to the file created.
  bool StillAtItsName() const;
  bool MoveInto(int Folder, const std::string& Leaf, bool Replace, std::string& Error);

  std::string FFileName;
  // The folder the file was made in (held open) and its name there.
  int FFolder = -1;
  std::string FLeaf;
  std::unique_ptr<TFileStream> FStream;
  uint64_t FDevice = 0;
  uint64_t FInode = 0;
  bool FDone = false;
};

// Writes Content as a new file named FileName and flushes it to disk, exclusively: when anything
// stands at that name (a file, a folder, a link, also one that leads nowhere) nothing is written
// and the result is false with Error EEXIST. Where the file system has unnamed files (O_TMPFILE),
// the name appears only once the whole content is on disk, so that no crash leaves part of it
// there; elsewhere the file is created at its name and removed again when writing fails. False
// with Error (errno) when anything fails; nothing of the call's own is left then. Writes, the
// flush and the naming pass DiskCall. The folder is not flushed.
bool WriteNewFile(const std::string& FileName, std::string_view Content, int& Error);

}  // namespace quorvel
