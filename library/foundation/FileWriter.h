// The one way the program writes a file. Every file it creates, replaces, appends to or removes goes
// through here:
//
// - A new or replaced file (TOutputFile, WriteWholeFile): the content goes to a temporary file created
//   exclusively beside the target (never through a link, a name that anything holds is passed over),
//   is written (streamed, or whole), flushed to disk, then renamed over the target on the open folder,
//   and the folder is flushed. A crash leaves the old file or the new one, whole. The replaced file's
//   permission bits (and, where allowed, its owner and group) are kept. The temporary file is removed
//   only while its name still leads to the file that was made (the open file's device and inode).
// - An append (TAppendFile): the file is opened where it stands (made when missing), under an
//   exclusive lock that every appending writer takes, written at its end and flushed; an append
//   that fails under the lock is cut off again, so the file is as it was before it (one written
//   without the lock, the log, is left as the failed write left it, and the error says so).
// - A removal (RemoveFile) or a rename (RenameFile): a plain file only; a link is never deleted,
//   moved or replaced by them.
//
// A name the user chose (TWriteOptions::Chosen, ChosenNameOptions) is refused before anything is made
// when it stands for a file no output may take: the writer's own inputs, a file open in the program or
// one of the program's own files (settings of every layer, the site file, the log and its parts, the
// report templates, the screen layouts), by any name, a symbolic or hard link included, also one that is
// not there yet (ChosenNameReason). A writer of one kind of own file (the layouts) says so
// (TWriteOptions::OwnFileKind) and replaces files of that kind, never any other.
//
// Links: a name the user chose and the program's own documents in its own folders follow a symbolic
// link as other programs do (TLinks::Follow): the file the link names, also one that does not exist
// yet, is written, and the link stays. Names the program makes for itself (temporaries, journals,
// backups) are never followed (TLinks::NotFollowed): a backup replaces what stands at its name. Only a
// regular file is ever replaced or appended to: a folder, a pipe or a device at the name is refused
// without being opened.
//
// Errors are returned as texts that name the file and say why in the system's words:
//   Cannot create file "<name>": <reason>     (no temporary file, or no new file, could be made)
//   Cannot write file "<name>": <reason>      (a write or the flush failed; also "not a regular file")
//   Cannot replace file "<name>": <reason>    (the rename over the target failed)
//   Cannot delete file "<name>": <reason>
//   Cannot rename file "<name>": <reason>
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/FileOperations.h"
#include "foundation/FileStream.h"

namespace quorvel {

class TTemporaryFile;

// How a symbolic link at the name written is treated.
enum class TLinks {
  Follow,       // the file the link names is written; the link stays
  NotFollowed,  // the name itself is written: a link there is replaced, never written through
};

// Called after each change on disk: the temporary file written and flushed, or renamed over its
// target. Tests end the process there to check what a crash would leave.
enum class TWriteStep { TempWritten, Renamed };
using TWriteHook = std::function<void(TWriteStep Step, const std::string& Target)>;

struct TWriteOptions {
  TLinks Links = TLinks::Follow;
  // Only a new file: when anything stands at the name (a link too) nothing is written and the
  // result is "File exists".
  bool OnlyNew = false;
  TWriteHook Hook;
  // The name is one the user chose: refused (before anything is made) when it stands for one of
  // Inputs, a file open in the program or one of the program's own files (ChosenNameReason).
  bool Chosen = false;
  // What the writer reads, each with why ("one of the report's inputs"); only with Chosen.
  TProtectedFiles Inputs;
  // The kind of the program's own files the writer makes, by the reason they are listed with
  // (LayoutFileReason for the layout writer): it may replace those; empty for every other writer.
  // Only with Chosen.
  std::string OwnFileKind;
};

// The options of a name the user chose whose writer reads Inputs and makes own files of
// OwnFileKind (if any): links followed, the name checked.
TWriteOptions ChosenNameOptions(TProtectedFiles Inputs = {}, std::string OwnFileKind = {});

// Why no output may be written at the name the user chose Name, worded to end "that file is ...":
// it stands for one of Inputs, a file open in the program (RegisterOpenFiles) or one of the
// program's own files (QuorvelOwnFiles); empty when it may. The check every writer of a chosen name
// makes (TOutputFile, WriteWholeFile and TAppendFile with Chosen), also for a process that writes
// no log. A writer of OwnFileKind (TWriteOptions::OwnFileKind) may take the own files of that kind.
std::string ChosenNameReason(const std::string& Name, const TProtectedFiles& Inputs = {},
                             const std::string& OwnFileKind = {});

// The files open in the program: each open-files list registers a source of its file names for
// its lifetime (Owner is the list), and every check of a chosen name asks them all. Sources are
// called on the thread that checks.
using TOpenFilesSource = std::function<std::vector<std::string>()>;
void RegisterOpenFiles(const void* Owner, TOpenFilesSource Source);
void UnregisterOpenFiles(const void* Owner);
// The names every registered source gives now.
std::vector<std::string> RegisteredOpenFiles();

// The file a name leads to once symbolic links at its end are followed (relative link texts read
// from the link's folder); Name itself when it is no link. The one link follower of the program:
// writing, looking at an output name and a name's identity all follow links by it. A chain that
// does not end (ELOOP) or a link that cannot be read gives false with Error (errno), and Resolved
// then is the last name reached (the link that could not be followed).
bool FollowLinks(const std::string& Name, std::string& Resolved, int& Error);

// The folder part of a name, as spelt up to its last "/": "." for a bare name, "/" for a name in
// the root ("a/b/.." gives "a/b"). The one reading of "the folder of a name".
std::string FolderOfName(const std::string& Name);

// A new content for a file, written through a temporary file and renamed over it by Commit.
//
//   TOutputFile Out(Name);
//   if (!Out.IsOpen()) return Fail(Out.Error());
//   Out.Stream().WriteBuffer(...);           // or Out.Write(Text), as often as needed
//   if (!Out.Commit(Error)) return Fail(Error);
//
// Without a Commit (an exception, a refusal) the object's end removes the temporary file and the
// target is left as it was.
class TOutputFile {
 public:
  // Looks at Target (following a link at it with TLinks::Follow), refuses what is not a regular
  // file there without opening it, and creates the temporary file beside the file that will be
  // written, with the permission bits (and owner) of the file it replaces. Never raises: see
  // IsOpen and Error.
  explicit TOutputFile(const std::string& Target, TWriteOptions Options = {});
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  bool IsOpen() const;
  // Why the file could not be opened, or why the last Write or Commit failed.
  const std::string& Error() const { return FError; }
  // The name given, and the file written (the file a link at the name leads to).
  const std::string& Target() const { return FTarget; }
  const std::string& FileName() const { return FFileName; }
  // The temporary file's name (empty when none was made).
  std::string TemporaryName() const;
  // Whether a file stood at FileName when the object was made (it is replaced).
  bool Replaces() const { return FReplaces; }

  // The stream on the temporary file, for writers that stream a large output; raises EStreamError
  // when the file is not open or already committed. Its write errors are found again by Commit.
  TFileStream& Stream();
  // Writes Text at the stream's position; false with Error when it cannot be written whole.
  bool Write(std::string_view Text);
  // Why a write into Stream() failed: "Cannot write file "<FileName>": <reason>" (a writer that
  // streams through a file object says it in place of the object's own words); empty while none did.
  std::string WriteError() const;
  // Flushes the temporary file to disk, renames it over FileName on the open folder and flushes the
  // folder. False with Error when anything failed (the target then is as it was, and the temporary
  // file is removed while it is still ours).
  bool Commit(std::string& Error);
  // Removes the temporary file (while it is still ours) and leaves the target as it was.
  void Discard() noexcept;

 private:
  bool Fail(const std::string& What, int Error);
  // Sets the refusal as Error when the chosen Name may not be written (ChosenNameReason).
  bool RefuseChosen(const std::string& Name);

  std::string FTarget;
  std::string FFileName;
  TWriteOptions FOptions;
  std::unique_ptr<TTemporaryFile> FTemporary;
  std::string FError;
  bool FReplaces = false;
  bool FCommitted = false;
};

// Content as the whole new content of FileName, through a TOutputFile. False with Error when
// anything fails; the file then is as it was.
bool WriteWholeFile(const std::string& FileName, std::string_view Content, std::string& Error,
                    const TWriteOptions& Options = {});

// A file that lines are added to at its end: the file a link at the name leads to is opened (made
// when missing, with nothing in it), a folder, pipe or device is refused unopened, and the open
// file is locked exclusively (an open file description lock, which every TAppendFile of the file,
// in this process or another, takes), so that two writers never interleave or lose each other's
// lines.
inline constexpr std::chrono::milliseconds LockPatience{10000};

class TAppendFile {
 public:
  // Opens FileName; never raises: see IsOpen and Error (ErrorCode EISDIR for a folder, EINVAL for
  // a pipe, device or socket: "not a regular file"; EPERM for a chosen name that may not be written,
  // Options.Chosen: ChosenNameReason says why). Of Options only Chosen, Inputs and OwnFileKind count: an appended file
  // is always reached through the links at its name.
  explicit TAppendFile(const std::string& FileName, const TWriteOptions& Options = {});
  ~TAppendFile();
  TAppendFile(const TAppendFile&) = delete;
  TAppendFile& operator=(const TAppendFile&) = delete;

  bool IsOpen() const { return FStream != nullptr; }
  const std::string& Error() const { return FError; }
  // The system's reason (errno) of the last failure, 0 when none.
  int ErrorCode() const { return FErrorCode; }
  // Whether the file was made by this object.
  bool Created() const { return FCreated; }
  // Takes the lock without waiting; false with ErrorCode EAGAIN (or EACCES) while another writer holds it.
  bool TryLock();
  // Waits for the lock while another writer holds it, for LockPatience at most; false with ErrorCode
  // EAGAIN (or EACCES) when it is still held then.
  bool Lock();
  // The file's whole present content (read under the lock), for writers that check what they append to.
  bool ReadAll(std::string& Content);
  // Writes Text at the file's end (the file is open for appending: also past what another
  // program appended meanwhile) and, with Flush, flushes it to disk. False with Error when it fails
  // ("Cannot write file "<name>": No space left on device"). Under the lock (TryLock, Lock), which
  // every appending writer of the file takes, the file is then cut back to where the append began,
  // so that no part of Text stays in it. Without the lock (the log, which other processes append to
  // without it) nothing is cut, since a cut could take another writer's line away: the file stays as
  // the failed write left it, and Error says so when part of Text was written ("...; the part
  // written stays in the file (it is appended to without the lock)").
  bool Append(std::string_view Text, bool Flush = true);
  // The stream on the open file (reads; writes go through Append).
  TFileStream& Stream();

 private:
  bool Fail(const std::string& What, int Error);
  void NotRegular(bool Folder);

  std::string FFileName;
  std::unique_ptr<TFileStream> FStream;
  std::string FError;
  int FErrorCode = 0;
  bool FCreated = false;
  // Whether this object holds the file's lock (TryLock or Lock succeeded); kept until it is closed.
  bool FLocked = false;
};

// Removes the file FileName names: a regular file only (a symbolic link, a folder, a pipe or a
// device is refused unopened and left as it is), removed on its open folder by RemoveIfStill (moved
// aside to a private name, and removed there only when it is still the file looked at; a file
// another program renamed over the name before that stays), then the folder flushed. Nothing is
// opened for reading or writing: a file this process may not read can be removed where its folder
// allows. False with Error when it is refused or fails ("it was replaced by another program"; a
// file left under the private name is named: "...; what stood there is now named "<name>""), and
// errno set to the reason (ENOENT when nothing is there, EPERM for what is refused).
bool RemoveFile(const std::string& FileName, std::string& Error);

// Gives the plain file From the name To (a plain file there is replaced), on the open folders, and
// flushes them. A link at either name is neither moved nor replaced: refused, as is anything but a
// plain file. False with Error otherwise, and errno set to the reason (ENOENT when From is missing).
bool RenameFile(const std::string& From, const std::string& To, std::string& Error);

// Gives the regular file FileName (a link at it not followed) the second name NewName, only while
// nothing stands there, and flushes the folder; false with Error (errno) otherwise.
bool AddSecondName(const std::string& FileName, const std::string& NewName, int& Error);

// Flushes the folder that holds FileName to disk, so that a name made or changed there lasts.
bool SyncFolderOf(const std::string& FileName);

}  // namespace quorvel
