// LinePatcher's reading, replacing and file swap. Every system call is checked; the only
// state a failure can leave besides the untouched F is a stray F.new (or F.old when only
// its final removal failed).
#include "tools/line-patcher/LinePatcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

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

// Reads the whole regular file Name into Content and gives its permission bits, owner and group.
bool ReadWholeFile(const std::string& Name, std::string& Content, struct stat& Info, std::string& Error) {
  const int Fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (Fd < 0) {
    Error = ErrnoText("cannot open", Name, errno);
    return false;
  }
  if (::fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode)) {
    Error = "not a file: " + Name;
    ::close(Fd);
    return false;
  }
  Content.clear();
  char Buffer[65536];
  for (;;) {
    const ssize_t Got = ::read(Fd, Buffer, sizeof Buffer);
    if (Got < 0) {
      if (errno == EINTR) continue;
      Error = ErrnoText("cannot read", Name, errno);
      ::close(Fd);
      return false;
    }
    if (Got == 0) break;
    Content.append(Buffer, static_cast<size_t>(Got));
  }
  ::close(Fd);
  return true;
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

// Creates Name afresh (an earlier file of that name is removed first, so that a link or a
// hard-linked file under that name is never written through), writes Data, gives it the
// mode, owner and group of Like and syncs it. On failure the half-written file is removed
// again.
bool WriteFreshFile(const std::string& Name, std::string_view Data, const struct stat& Like,
                    const TPatchEnvironment& Environment, std::string& Error) {
  if (::unlink(Name.c_str()) != 0 && errno != ENOENT) {
    Error = ErrnoText("cannot replace", Name, errno);
    return false;
  }
  const int Fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (Fd < 0) {
    Error = ErrnoText("cannot create", Name, errno);
    return false;
  }
  bool Ok = WriteAll(Fd, Data);
  if (!Ok) Error = ErrnoText("cannot write", Name, errno);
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
  if (!Ok) ::unlink(Name.c_str());
  return Ok;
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

std::string ReplaceIgnoringAnsiCase(std::string_view Line, std::string_view Search, std::string_view Replacement) {
  if (Search.empty() || Search.size() > Line.size()) return std::string(Line);
  std::string Result;
  Result.reserve(Line.size());
  const auto MatchesAt = [&](size_t Pos) {
    for (size_t K = 0; K < Search.size(); ++K)
      if (AnsiUpperTable[static_cast<uint8_t>(Line[Pos + K])] != AnsiUpperTable[static_cast<uint8_t>(Search[K])])
        return false;
    return true;
  };
  size_t Pos = 0;
  while (Pos + Search.size() <= Line.size()) {
    if (MatchesAt(Pos)) {
      Result.append(Replacement);
      Pos += Search.size();
    } else {
      Result.push_back(Line[Pos]);
      ++Pos;
    }
  }
  Result.append(Line.substr(Pos));
  return Result;
}

std::vector<std::string> SplitLines(std::string_view Text) {
  std::vector<std::string> Lines;
  size_t Start = 0;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] != '\r' && Text[I] != '\n') continue;
    Lines.emplace_back(Text.substr(Start, I - Start));
    if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
    Start = I + 1;
  }
  if (Start < Text.size()) Lines.emplace_back(Text.substr(Start));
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
  const std::string NewName = FileName + ".new";

  std::string Content;
  struct stat Info {};
  if (!ReadWholeFile(FileName, Content, Info, Result.Error)) return Result;

  std::string Patched;
  Patched.reserve(Content.size() + Content.size() / 8);
  for (const std::string& Line : SplitLines(Content)) {
    Patched += ReplaceIgnoringAnsiCase(Line, Search, Replacement);
    Patched += "\r\n";
  }
  if (!WriteFreshFile(NewName, Patched, Info, Environment, Result.Error)) return Result;
  Step(TPatchStep::NewWritten);

  // Keep the old content under F.old without ever taking F away; an existing F.old stops
  // the patch here, F unchanged and F.new left behind.
  if (Link(FileName, OldName) != 0) {
    const int LinkError = errno;
    if (!LinksRefused(LinkError)) {
      Result.Error = ErrnoText("cannot keep the old content as", OldName, LinkError);
      return Result;
    }
    // No hard links on this file system: copy what was read; O_EXCL keeps an existing
    // F.old as it is.
    const int Fd = ::open(OldName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (Fd < 0) {
      Result.Error = ErrnoText("cannot keep the old content as", OldName, errno);
      return Result;
    }
    bool Ok = WriteAll(Fd, Content) && SyncFile(Environment, Fd) == 0;
    int CopyError = Ok ? 0 : errno;
    if (::close(Fd) != 0 && Ok) {
      Ok = false;
      CopyError = errno;
    }
    if (!Ok) {
      ::unlink(OldName.c_str());
      Result.Error = ErrnoText("cannot write", OldName, CopyError);
      return Result;
    }
  }
  SyncFolderOf(FileName);
  Step(TPatchStep::OldKept);

  if (Rename(NewName, FileName) != 0) {
    // The rename either happened whole or not at all: F still has its old content.
    Result.Error = ErrnoText("cannot rename " + NewName + " to", FileName, errno);
    ::unlink(OldName.c_str());
    return Result;
  }
  SyncFolderOf(FileName);
  Result.Patched = true;
  Step(TPatchStep::Swapped);

  if (::unlink(OldName.c_str()) != 0) {
    Result.Error = ErrnoText("patched, but cannot delete", OldName, errno);
    return Result;
  }
  Step(TPatchStep::OldRemoved);
  return Result;
}

std::string RunLinePatcher(const std::vector<std::string>& Arguments) {
  if (Arguments.size() != 3) return LinePatcherUsage;
  struct stat Info {};
  if (::stat(Arguments[0].c_str(), &Info) != 0 || !S_ISREG(Info.st_mode)) return "no such file: " + Arguments[0];
  return PatchFile(Arguments[0], Arguments[1], Arguments[2]).Error;
}

}  // namespace quorvel::linepatcher
