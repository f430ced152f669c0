// LinePatcher's reading, replacing and file swap. Every system call is checked; a failure
// leaves F untouched and removes the temporary file (only F.old stays when its final
// removal alone failed).
#include "tools/line-patcher/LinePatcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>

namespace quorvel::linepatcher {

namespace {

constexpr std::array<uint8_t, 256> MakeAnsiUpperTable() {
  std::array<uint8_t, 256> Table{};
  for (int I = 0; I < 256; ++I) Table[I] = static_cast<uint8_t>(I);
  for (int I = 'a'; I <= 'z'; ++I) Table[I] = static_cast<uint8_t>(I - 0x20);
  // à..þ to À..Þ, except ÷ (F7), which is not a letter.
  for (int I = 0xE0; I <= 0xFE; ++I)
    if (I != 0xF7) Table[I] = static_cast<uint8_t>(I - 0x20);
  Table[0x9A] = 0x8A;  // š Š
  Table[0x9C] = 0x8C;  // œ Œ
  Table[0x9E] = 0x8E;  // ž Ž
  Table[0xFF] = 0x9F;  // ÿ Ÿ
  return Table;
}

constexpr std::array<uint8_t, 256> AnsiUpperTable = MakeAnsiUpperTable();

std::string ErrnoText(const std::string& What, const std::string& Name, int Error) {
  return What + " " + Name + ": " + std::strerror(Error);
}

// Closes a file descriptor when it goes out of scope.
class TFdCloser {
 public:
  explicit TFdCloser(int Fd) : FFd(Fd) {}
  ~TFdCloser() {
    if (FFd >= 0) ::close(FFd);
  }
  TFdCloser(const TFdCloser&) = delete;
  TFdCloser& operator=(const TFdCloser&) = delete;

 private:
  int FFd;
};

// The size of the blocks read, and of the patched text gathered before it is written.
constexpr size_t BlockBytes = 1 << 16;
constexpr size_t WriteBytes = 1 << 20;

// Opens the regular file Name for reading and gives its permission bits, owner and group;
// -1 with Error otherwise.
int OpenRegularInput(const std::string& Name, struct stat& Info, std::string& Error) {
  const int Fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (Fd < 0) {
    Error = ErrnoText("cannot open", Name, errno);
    return -1;
  }
  if (::fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode)) {
    Error = "not a regular file: " + Name;
    ::close(Fd);
    return -1;
  }
  return Fd;
}

// Reads the next block of Fd into Block (empty at the end); false with errno on failure.
bool ReadBlock(int Fd, std::string& Block) {
  Block.resize(BlockBytes);
  for (;;) {
    const ssize_t Got = ::read(Fd, Block.data(), Block.size());
    if (Got < 0 && errno == EINTR) continue;
    if (Got < 0) return false;
    Block.resize(static_cast<size_t>(Got));
    return true;
  }
}

int SyncFile(const TPatchEnvironment& Environment, int Fd) {
  return Environment.Sync ? Environment.Sync(Fd) : ::fsync(Fd);
}

bool WriteAll(int Fd, std::string_view Data) {
  while (!Data.empty()) {
    const ssize_t Put = ::write(Fd, Data.data(), Data.size());
    if (Put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    Data.remove_prefix(static_cast<size_t>(Put));
  }
  return true;
}

// Removes Name only while it still leads to the file of Device and Inode, which the patch made (names::RemoveIfStill:
// a file another program put there meanwhile stays): empty, or what remains to be said.
std::string RemoveOwn(const std::string& Name, const struct stat& Made, const TPatchEnvironment& Environment) {
  int Error = 0;
  std::string Aside;
  const names::TRemoval Removal =
      names::RemoveIfStill(AT_FDCWD, Name, static_cast<uint64_t>(Made.st_dev), static_cast<uint64_t>(Made.st_ino),
                           Error, Aside, Environment.Removal);
  const std::string Named = Aside.empty() ? "" : "; what stood there is now named " + Aside;
  switch (Removal) {
    case names::TRemoval::Removed: return {};
    case names::TRemoval::Gone:
      return Aside.empty() ? Name + " was removed by another program" : ErrnoText("cannot delete", Name, Error) + Named;
    case names::TRemoval::Replaced: return Name + " was replaced by another program and stays" + Named;
    case names::TRemoval::Failed: break;
  }
  return ErrnoText("cannot delete", Name, Error) + Named;
}

// Appends Note, a further thing to say, to Error.
void Append(std::string& Error, const std::string& Note) {
  if (!Note.empty()) Error += (Error.empty() ? "" : "; ") + Note;
}

// Where the content of a fresh file comes from: it writes into Fd, and on failure says
// why in Error (a failed write leaves Error empty and errno set).
using TContentWriter = std::function<bool(int Fd, std::string& Error)>;

// Creates a temporary file under a fresh name in the folder of Beside (Beside followed by
// six random characters; the name is taken only when no file of that name exists, so no
// earlier file is ever replaced or written through), lets Write fill it, gives it the mode,
// owner and group of Like and syncs it. Name receives the file's name. On failure the
// temporary file is removed again.
bool WriteTemporaryFile(const std::string& Beside, std::string& Name, struct stat& Made, const TContentWriter& Write,
                        const struct stat& Like, const TPatchEnvironment& Environment, std::string& Error) {
  Name = Beside + ".XXXXXX";
  const int Fd = ::mkostemp(Name.data(), O_CLOEXEC);
  if (Fd < 0 || ::fstat(Fd, &Made) != 0) {
    Error = ErrnoText("cannot create a temporary file beside", Beside, errno);
    if (Fd >= 0) {
      ::close(Fd);
      ::unlink(Name.c_str());
    }
    Name.clear();
    return false;
  }
  Error.clear();
  bool Ok = false;
  try {
    Ok = Write(Fd, Error);
  } catch (const std::bad_alloc&) {
    Error = "not enough memory to write " + Name;
    errno = ENOMEM;
  }
  if (!Ok && Error.empty()) Error = ErrnoText("cannot write", Name, errno);
  // The owner and group go first: changing them may clear set-id bits of the mode. Who
  // may not give the file away (not root) keeps at least the group when it can.
  if (Ok && ::fchown(Fd, Like.st_uid, Like.st_gid) != 0 && errno == EPERM) {
    (void)::fchown(Fd, static_cast<uid_t>(-1), Like.st_gid);
  }
  if (Ok && ::fchmod(Fd, Like.st_mode & 07777) != 0) {
    Ok = false;
    Error = ErrnoText("cannot set the permissions of", Name, errno);
  }
  if (Ok && SyncFile(Environment, Fd) != 0) {
    Ok = false;
    Error = ErrnoText("cannot sync", Name, errno);
  }
  if (::close(Fd) != 0 && Ok) {
    Ok = false;
    Error = ErrnoText("cannot write", Name, errno);
  }
  if (!Ok) {
    Append(Error, RemoveOwn(Name, Made, Environment));
    Name.clear();
  }
  return Ok;
}

// Removes the temporary file of a patch when it goes out of scope, unless it has been
// renamed into place, and only while its name still leads to the file that was made.
class TTemporaryFile {
 public:
  explicit TTemporaryFile(const TPatchEnvironment& Environment) : FEnvironment(Environment) {}
  ~TTemporaryFile() {
    if (!FName.empty()) (void)RemoveOwn(FName, FMade, FEnvironment);
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  std::string& Name() { return FName; }
  struct stat& Made() {
    return FMade;
  }
  // The file now has its final name: nothing to remove.
  void Placed() { FName.clear(); }
  // Removes the file now: empty, or what remains to be said.
  std::string Remove() {
    std::string Note = RemoveOwn(FName, FMade, FEnvironment);
    FName.clear();
    return Note;
  }

 private:
  const TPatchEnvironment& FEnvironment;
  std::string FName;
  struct stat FMade {};
};

// Streams the lines of In, patched and each ended by CR LF, into Out. A failed read says
// so in Error; a failed write leaves Error empty. The patched text is written whenever
// about WriteBytes of it have gathered: a line is fed to the replacer in slices small
// enough that even the longest replacement of every byte of a slice stays near that size.
bool WritePatchedLines(int In, const std::string& InName, int Out, std::string_view Search,
                       std::string_view Replacement, std::string& Error) {
  TLineScanner Scanner;
  TLineReplacer Replacer(Search, Replacement);
  const size_t Slice = std::max<size_t>(1, WriteBytes / (Replacement.size() + 1));
  std::string Block, Patched;
  // A slice or a break adds at most about WriteBytes to less than WriteBytes.
  Patched.reserve(2 * WriteBytes + 2);
  bool WriteFailed = false;
  const auto WriteIfFull = [&] {
    if (WriteFailed || Patched.size() < WriteBytes) return;
    WriteFailed = !WriteAll(Out, Patched);
    Patched.clear();
  };
  const auto OnBytes = [&](std::string_view Bytes) {
    for (size_t At = 0; At < Bytes.size() && !WriteFailed; At += Slice) {
      Replacer.Feed(Bytes.substr(At, Slice), Patched);
      WriteIfFull();
    }
  };
  const auto OnBreak = [&] {
    Replacer.EndLine(Patched);
    Patched += "\r\n";
    WriteIfFull();
  };
  for (;;) {
    if (!ReadBlock(In, Block)) {
      Error = ErrnoText("cannot read", InName, errno);
      return false;
    }
    if (Block.empty()) break;
    Scanner.Feed(Block, OnBytes, OnBreak);
    if (WriteFailed) return false;
  }
  Scanner.Finish(OnBreak);
  return !WriteFailed && WriteAll(Out, Patched);
}

// Copies In from its start into Out.
bool CopyFrom(int In, const std::string& InName, int Out, std::string& Error) {
  if (::lseek(In, 0, SEEK_SET) != 0) {
    Error = ErrnoText("cannot read", InName, errno);
    return false;
  }
  std::string Block;
  for (;;) {
    if (!ReadBlock(In, Block)) {
      Error = ErrnoText("cannot read", InName, errno);
      return false;
    }
    if (Block.empty()) return true;
    if (!WriteAll(Out, Block)) return false;
  }
}

// Makes the directory entries of the folder of Name durable; a failure only weakens the
// guarantee after a power loss, so it is not reported.
void SyncFolderOf(const std::string& Name) {
  std::filesystem::path Folder = std::filesystem::path(Name).parent_path();
  if (Folder.empty()) Folder = ".";
  const int Fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return;
  ::fsync(Fd);
  ::close(Fd);
}

// Errors of link() that mean the file system does not do hard links here (rather than a
// name that is taken or a folder we may not write).
bool LinksRefused(int Error) {
  // EOPNOTSUPP and ENOTSUP are one code on Linux, two elsewhere.
  // NOLINTBEGIN(misc-redundant-expression)
  return Error == EPERM || Error == EOPNOTSUPP || Error == ENOTSUP || Error == ENOSYS || Error == EMLINK;
  // NOLINTEND(misc-redundant-expression)
}

}  // namespace

uint8_t AnsiUpperByte(uint8_t Byte) { return AnsiUpperTable[Byte]; }

TLineReplacer::TLineReplacer(std::string_view Search, std::string_view Replacement)
    : FSearch(Search), FReplacement(Replacement), FFallback(Search.size(), 0) {
  for (char& C : FSearch) C = static_cast<char>(AnsiUpperTable[static_cast<uint8_t>(C)]);
  // The failure function of the search text: after a mismatch with Q bytes matched, the
  // match may go on with FFallback[Q - 1] bytes matched.
  size_t Border = 0;
  for (size_t I = 1; I < FSearch.size(); ++I) {
    while (Border > 0 && FSearch[I] != FSearch[Border]) Border = FFallback[Border - 1];
    if (FSearch[I] == FSearch[Border]) ++Border;
    FFallback[I] = Border;
  }
}

void TLineReplacer::Feed(std::string_view Bytes, std::string& Out) {
  if (FSearch.empty()) {
    Out.append(Bytes);
    return;
  }
  for (const char C : Bytes) {
    const char Folded = static_cast<char>(AnsiUpperTable[static_cast<uint8_t>(C)]);
    size_t Matched = FHeld.size() - FHeldStart;
    // The bytes that can no longer start a match are certain: they go out as they were read.
    while (Matched > 0 && FSearch[Matched] != Folded) {
      const size_t Kept = FFallback[Matched - 1];
      Out.append(FHeld, FHeldStart, Matched - Kept);
      FHeldStart += Matched - Kept;
      Matched = Kept;
    }
    if (FSearch[Matched] != Folded) {
      Out.push_back(C);
      FHeld.clear();
      FHeldStart = 0;
      continue;
    }
    FHeld.push_back(C);
    if (Matched + 1 == FSearch.size()) {
      // A whole match: replaced, and the search starts afresh after it.
      Out.append(FReplacement);
      FHeld.clear();
      FHeldStart = 0;
    } else if (FHeldStart > 4096 && FHeldStart * 2 > FHeld.size()) {
      FHeld.erase(0, FHeldStart);
      FHeldStart = 0;
    }
  }
}

void TLineReplacer::EndLine(std::string& Out) {
  Out.append(FHeld, FHeldStart);
  FHeld.clear();
  FHeldStart = 0;
}

std::string ReplaceIgnoringAnsiCase(std::string_view Line, std::string_view Search, std::string_view Replacement) {
  std::string Result;
  Result.reserve(Line.size());
  TLineReplacer Replacer(Search, Replacement);
  Replacer.Feed(Line, Result);
  Replacer.EndLine(Result);
  return Result;
}

std::vector<std::string> SplitLines(std::string_view Text) {
  std::vector<std::string> Lines;
  std::string Line;
  TLineScanner Scanner;
  const auto OnBreak = [&] {
    Lines.push_back(std::move(Line));
    Line.clear();
  };
  Scanner.Feed(
      Text, [&](std::string_view Bytes) { Line.append(Bytes); }, OnBreak);
  Scanner.Finish(OnBreak);
  return Lines;
}

TPatchResult PatchFile(const std::string& Given, std::string_view Search, std::string_view Replacement,
                       const TPatchEnvironment& Environment) {
  TPatchResult Result;
  const auto Step = [&](TPatchStep S) {
    if (Environment.OnStep) Environment.OnStep(S);
  };
  const auto Link = [&](const std::string& A, const std::string& B) {
    return Environment.Link ? Environment.Link(A.c_str(), B.c_str()) : ::link(A.c_str(), B.c_str());
  };
  const auto Rename = [&](const std::string& A, const std::string& B) {
    return Environment.Rename ? Environment.Rename(A.c_str(), B.c_str()) : ::rename(A.c_str(), B.c_str());
  };
  // A symbolic link keeps pointing at the file it names: that file is patched.
  std::string FileName = Given;
  std::error_code FollowError;
  if (std::filesystem::is_symlink(Given, FollowError)) {
    const std::filesystem::path Resolved = std::filesystem::weakly_canonical(Given, FollowError);
    if (FollowError) {
      Result.Error = "cannot follow the link " + Given + ": " + FollowError.message();
      return Result;
    }
    FileName = Resolved.string();
  }
  const std::string OldName = FileName + ".old";

  struct stat Info {};
  const int In = OpenRegularInput(FileName, Info, Result.Error);
  if (In < 0) return Result;
  const TFdCloser CloseIn(In);

  const auto Patch = [&](int Out, std::string& Error) {
    return WritePatchedLines(In, FileName, Out, Search, Replacement, Error);
  };
  TTemporaryFile Temporary(Environment);
  if (!WriteTemporaryFile(FileName, Temporary.Name(), Temporary.Made(), Patch, Info, Environment, Result.Error))
    return Result;
  const std::string NewName = Temporary.Name();
  Step(TPatchStep::NewWritten);

  // Keep the old content under F.old without ever taking F away; an existing F.old stops
  // the patch here, F unchanged (the temporary file goes). F.old is F's file itself (a hard
  // link), or the copy made below: only that file is removed again.
  struct stat Old = Info;
  if (Link(FileName, OldName) != 0) {
    const int LinkError = errno;
    if (!LinksRefused(LinkError)) {
      Result.Error = ErrnoText("cannot keep the old content as", OldName, LinkError);
      Append(Result.Error, Temporary.Remove());
      return Result;
    }
    // No hard links on this file system: a copy of the file that was read (the same open
    // file); O_EXCL keeps an existing F.old as it is.
    const int Fd = ::open(OldName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (Fd < 0) {
      Result.Error = ErrnoText("cannot keep the old content as", OldName, errno);
      Append(Result.Error, Temporary.Remove());
      return Result;
    }
    std::string CopyError;
    bool Ok = ::fstat(Fd, &Old) == 0;
    if (!Ok) CopyError = ErrnoText("cannot write", OldName, errno);
    if (Ok) Ok = CopyFrom(In, FileName, Fd, CopyError);
    if (!Ok && CopyError.empty()) CopyError = ErrnoText("cannot write", OldName, errno);
    if (Ok && SyncFile(Environment, Fd) != 0) {
      Ok = false;
      CopyError = ErrnoText("cannot write", OldName, errno);
    }
    if (::close(Fd) != 0 && Ok) {
      Ok = false;
      CopyError = ErrnoText("cannot write", OldName, errno);
    }
    if (!Ok) {
      Result.Error = CopyError;
      Append(Result.Error, RemoveOwn(OldName, Old, Environment));
      Append(Result.Error, Temporary.Remove());
      return Result;
    }
  }
  SyncFolderOf(FileName);
  Step(TPatchStep::OldKept);

  if (Rename(NewName, FileName) != 0) {
    // The rename either happened whole or not at all: F still has its old content.
    Result.Error = ErrnoText("cannot rename " + NewName + " to", FileName, errno);
    Append(Result.Error, RemoveOwn(OldName, Old, Environment));
    Append(Result.Error, Temporary.Remove());
    return Result;
  }
  Temporary.Placed();
  SyncFolderOf(FileName);
  Result.Patched = true;
  Step(TPatchStep::Swapped);

  if (const std::string Note = RemoveOwn(OldName, Old, Environment); !Note.empty()) {
    Result.Error = "patched, but " + Note;
    return Result;
  }
  Step(TPatchStep::OldRemoved);
  return Result;
}

std::string RunLinePatcher(const std::vector<std::string>& Arguments) {
  if (Arguments.size() != 3) return LinePatcherUsage;
  // stat never opens the file, so a pipe cannot hold the program up here.
  struct stat Info {};
  if (::stat(Arguments[0].c_str(), &Info) != 0) {
    const int Error = errno;
    if (Error == ENOENT || Error == ENOTDIR) return "no such file: " + Arguments[0];
    return ErrnoText("cannot open", Arguments[0], Error);
  }
  if (!S_ISREG(Info.st_mode)) return "not a regular file: " + Arguments[0];
  return PatchFile(Arguments[0], Arguments[1], Arguments[2]).Error;
}

}  // namespace quorvel::linepatcher
