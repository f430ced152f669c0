// Removing a name only while it still leads to a given file, and giving such a file a free name, on every file
// system: where the system cannot refuse to replace a name (renameat2's RENAME_NOREPLACE answers EINVAL on NFS and
// CIFS), in other steps that never remove another program's file. The writing module and LinePatcher remove and move
// their own files through it alone. Standard C++ and POSIX only: it links nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quorvel::names {

// The calls by which a removal or a move changes a folder, each answering 0, or -1 with errno set, as the system's
// call does; an empty one is the system's call. Tests put faults, a file system without RENAME_NOREPLACE and other
// programs' renames between the steps through them. Names are relative to the folder handle beside them (an open
// folder, or AT_FDCWD).
struct TNameCalls {
  using TMove = std::function<int(int FromFolder, const char* From, int ToFolder, const char* To)>;
  // renameat2 with RENAME_NOREPLACE: EEXIST when To is taken; EINVAL where the file system cannot refuse to replace.
  TMove MoveNoReplace;
  // renameat: whatever stands at To is replaced.
  TMove Move;
  // linkat, no link followed: the entry From gets the second name To; EEXIST when To is taken.
  TMove Link;
  // unlinkat of a file's name.
  std::function<int(int Folder, const char* Name)> Unlink;
};

// What RemoveIfStill found.
enum class TRemoval {
  Removed,   // the file was there and is gone
  Gone,      // nothing stands at the name any more (see Aside)
  Replaced,  // another file (or a link) stands at the name: it stays
  Failed,    // the removal failed (Error); the file is at its name
};

// Removes Name in Folder only while it still leads to the file of Device and Inode itself (a link never followed),
// so that a file another program put at the name meanwhile stays. The caller holds the file open, so that its
// device and inode cannot pass to another file meanwhile.
//
// The steps, and what another program may do between them:
// 1. Name is looked at: nothing there gives Gone, another file Replaced; nothing is changed.
// 2. Whatever stands at Name is moved, in one step, to a private name beside it,
//    "<Name>.removing-<process>-<count>" (the count runs per process and call, so no other program and no other
//    call makes that name): by renameat2 with RENAME_NOREPLACE, or, where the file system answers EINVAL, by a
//    plain rename onto a private name at which nothing stood just before (no other program has a reason to make
//    it, and a name a crash left behind is passed over). A rename is one step either way: what moved is what stood
//    at Name at that instant, so a file renamed over Name at any moment before it is moved, never removed. Where
//    nothing can be moved aside (the move is refused, every private name is taken) the result is Failed, Error the
//    reason, and Name stays as it is: Name is never removed by its own name.
// 3. The private name is looked at. The file of Device and Inode is removed there (Removed); a program that renames
//    a file onto the private name between the look and the removal loses that file.
// 4. Anything else goes back to Name, replacing nothing (Replaced): by renameat2 with RENAME_NOREPLACE or, where the
//    file system answers EINVAL, by a second name at Name (link, which fails on a taken name) and the removal of
//    the private one. Between these two the file has both names: a program that renames its file over Name then
//    replaces it there as it would have without the removal, and the file goes with its private name.
//    A file whose removal failed goes back the same way (Failed).
// What cannot go back (Name taken again meanwhile, no second names on this file system, a disk that refuses) stays
// under its private name, never removed, and Aside receives that name (Aside is empty otherwise): another program's
// file with Replaced, the file itself, when its removal failed too, with Gone and the removal's reason in Error;
// where only the removal of the private name after the way back failed, the file has both names (Failed).
// A crash between the move and the removal leaves the file under its private name. Once the entry is aside,
// nothing stands at Name for the file any more, whatever fails after that.
TRemoval RemoveIfStill(int Folder, const std::string& Name, uint64_t Device, uint64_t Inode, int& Error,
                       std::string& Aside, const TNameCalls& Calls = {});

// Gives the file of Device and Inode at From (in FromFolder) the name To (in ToFolder), replacing nothing, only
// while From still leads to it: by renameat2 with RENAME_NOREPLACE just after a look at From or, where the file
// system answers EINVAL, by a second name at To (link, which fails on a taken name), a look at what that name leads
// to (another program's file renamed over From before the link loses the name made for it again and stays at From),
// and then RemoveIfStill of From (a file renamed over From after the link stays). False with Error: EEXIST when To is
// taken, ENOENT when From no longer leads to the file, else the system's reason; a removal of From that fails takes
// the name To away again. Not said, as the move itself has succeeded (true): a name RemoveIfStill has to leave aside
// (a file renamed over From after the link while From is taken once more, or the file itself where the removal of
// its private name and the way back both fail).
bool MoveIfStill(int FromFolder, const std::string& From, int ToFolder, const std::string& To, uint64_t Device,
                 uint64_t Inode, int& Error, const TNameCalls& Calls = {});

}  // namespace quorvel::names
