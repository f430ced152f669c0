// Writing settings files without ever losing one: every new content goes to a temporary file
// of a fresh name in the same folder (created exclusively), is synced and then renamed over
// its target in one step; a backup copy is made the same way, so that it replaces whatever
// stood at its name (a symbolic link among them) and never writes through it; and the ".old"
// name of ConfigMigrator's interactive save is a second name of the old file, made only when
// that name is free. The viewer's upgrade of the user file at start and ConfigMigrator both
// write through these.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/FileWriter.h"

namespace quorvel {

// The lines of a text file, each ended by CR, LF or CR LF (a last line without a break
// counts). False with Error when the file cannot be read.
bool ReadTextLines(const std::string& FileName, std::vector<std::string>& Lines, std::string& Error);

// Text as the new content of FileName (created or replaced). A file that is replaced keeps
// its permission bits; a symbolic link keeps pointing at the file it names, which gets the
// new content. Only a regular file is replaced: a target that is anything else (a device,
// a pipe, a folder) is refused with "not a regular file".
// False with Error when anything fails; the target then keeps its old content (or stays
// absent). With ChosenInputs FileName is a name the user chose for an output that reads those
// files: it is checked as every such name is (ChosenNameReason).
bool SaveTextReplacing(const std::string& FileName, const std::string& Text, std::string& Error,
                       const TWriteHook& Hook = {}, const TProtectedFiles* ChosenInputs = nullptr);

// Copies Source to Backup (an existing Backup is replaced), keeping Source's modification
// time and permission bits. A symbolic link named Backup is replaced by the copy, never
// written through; anything else but a regular file there is refused as SaveTextReplacing
// refuses it. False with Error when anything fails. Every copy that replaces what stands at
// its name is made so (the shell's demo layouts at start too).
bool CopyToBackup(const std::string& Source, const std::string& Backup, std::string& Error,
                  const TWriteHook& Hook = {});

// Gives FileName's present content the second name OldName, only when no file of that name
// exists: a hard link, or a copy where the file system has no links or FileName is a
// symbolic link. False with Error
// (and nothing changed) when OldName is taken or cannot be made.
bool KeepAsOld(const std::string& FileName, const std::string& OldName, std::string& Error);

}  // namespace quorvel
