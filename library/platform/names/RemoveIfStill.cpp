// The removal of a name only while it leads to a given file, and the move of such a file to a free name. See the
// header for the steps and what another program may do between them.
#include "platform/names/RemoveIfStill.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace quorvel::names {

namespace {

// The highest count a private name is tried with in one call.
constexpr int32_t LastPrivateName = 1000;
// The longest name of a folder entry.
constexpr size_t LongestLeaf = 255;

// The calls of TNameCalls, the system's where the table has none.
class TSteps {
 public:
  explicit TSteps(const TNameCalls& Calls) : FCalls(Calls) {}
  int MoveNoReplace(int FromFolder, const std::string& From, int ToFolder, const std::string& To) const {
    if (FCalls.MoveNoReplace) return FCalls.MoveNoReplace(FromFolder, From.c_str(), ToFolder, To.c_str());
    return ::renameat2(FromFolder, From.c_str(), ToFolder, To.c_str(), RENAME_NOREPLACE);
  }
  int Move(int FromFolder, const std::string& From, int ToFolder, const std::string& To) const {
    if (FCalls.Move) return FCalls.Move(FromFolder, From.c_str(), ToFolder, To.c_str());
    return ::renameat(FromFolder, From.c_str(), ToFolder, To.c_str());
  }
  int Link(int FromFolder, const std::string& From, int ToFolder, const std::string& To) const {
    if (FCalls.Link) return FCalls.Link(FromFolder, From.c_str(), ToFolder, To.c_str());
    return ::linkat(FromFolder, From.c_str(), ToFolder, To.c_str(), 0);
  }
  int Unlink(int Folder, const std::string& Name) const {
    if (FCalls.Unlink) return FCalls.Unlink(Folder, Name.c_str());
    return ::unlinkat(Folder, Name.c_str(), 0);
  }

 private:
  const TNameCalls& FCalls;
};

// What stands at a name, as lstat sees it.
enum class TFound { TheFile, Other, Nothing, Unknown };

TFound LookAt(int Folder, const std::string& Name, uint64_t Device, uint64_t Inode, struct stat& Info) {
  if (::fstatat(Folder, Name.c_str(), &Info, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? TFound::Nothing : TFound::Unknown;
  return static_cast<uint64_t>(Info.st_dev) == Device && static_cast<uint64_t>(Info.st_ino) == Inode ? TFound::TheFile
                                                                                                     : TFound::Other;
}

// The next private name for Name: "<Name>.removing-<process>-<count>", its last component cut where it would
// grow past the longest name a folder holds.
std::string PrivateName(const std::string& Name) {
  static std::atomic<uint64_t> Count{0};
  const std::string Suffix = ".removing-" + std::to_string(::getpid()) + "-" + std::to_string(Count++);
  const size_t Slash = Name.find_last_of('/');
  const size_t LeafStart = Slash == std::string::npos ? 0 : Slash + 1;
  std::string Leaf = Name.substr(LeafStart);
  if (Leaf.size() + Suffix.size() > LongestLeaf) Leaf.resize(LongestLeaf - Suffix.size());
  return Name.substr(0, LeafStart) + Leaf + Suffix;
}

// Moves whatever stands at Name to a fresh private name in one step (Private receives it): false with Error when
// nothing was moved.
bool MoveAside(const TSteps& Steps, int Folder, const std::string& Name, std::string& Private, int& Error) {
  for (int32_t N = 0; N <= LastPrivateName; ++N) {
    Private = PrivateName(Name);
    if (Steps.MoveNoReplace(Folder, Name, Folder, Private) == 0) return true;
    if (errno == EEXIST) continue;
    if (errno != EINVAL) {
      Error = errno;
      return false;
    }
    // The file system cannot refuse to replace: a plain rename, onto a private name at which nothing stands.
    struct stat Info {};
    if (::fstatat(Folder, Private.c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0) continue;
    if (errno != ENOENT || Steps.Move(Folder, Name, Folder, Private) != 0) {
      Error = errno;
      return false;
    }
    return true;
  }
  Error = EEXIST;
  return false;
}

// Gives what stands at Private the name Name again, replacing nothing; Aside receives Private where it stays there.
TRemoval MoveBack(const TSteps& Steps, int Folder, const std::string& Private, const std::string& Name,
                  TRemoval Outcome, std::string& Aside) {
  if (Steps.MoveNoReplace(Folder, Private, Folder, Name) == 0) return Outcome;
  if (errno == EINVAL && Steps.Link(Folder, Private, Folder, Name) == 0) {
    // Back at Name; the private name goes, or stays beside it (said).
    if (Steps.Unlink(Folder, Private) != 0) Aside = Private;
    return Outcome;
  }
  Aside = Private;
  return Outcome == TRemoval::Failed ? TRemoval::Gone : Outcome;
}

}  // namespace

TRemoval RemoveIfStill(int Folder, const std::string& Name, uint64_t Device, uint64_t Inode, int& Error,
                       std::string& Aside, const TNameCalls& Calls) {
  Error = 0;
  Aside.clear();
  const TSteps Steps(Calls);
  struct stat Info {};
  switch (LookAt(Folder, Name, Device, Inode, Info)) {
    case TFound::TheFile: break;
    case TFound::Other: return TRemoval::Replaced;
    case TFound::Nothing: return TRemoval::Gone;
    case TFound::Unknown: Error = errno; return TRemoval::Failed;
  }
  std::string Private;
  if (!MoveAside(Steps, Folder, Name, Private, Error)) {
    if (Error != ENOENT) return TRemoval::Failed;
    Error = 0;
    return TRemoval::Gone;
  }
  switch (LookAt(Folder, Private, Device, Inode, Info)) {
    case TFound::TheFile: break;
    case TFound::Other: return MoveBack(Steps, Folder, Private, Name, TRemoval::Replaced, Aside);
    // Taken from the private name by another program: nothing of it stands at Name.
    case TFound::Nothing: return TRemoval::Gone;
    case TFound::Unknown: Error = errno; return MoveBack(Steps, Folder, Private, Name, TRemoval::Failed, Aside);
  }
  if (Steps.Unlink(Folder, Private) == 0) return TRemoval::Removed;
  if (errno == ENOENT) return TRemoval::Gone;
  Error = errno;
  return MoveBack(Steps, Folder, Private, Name, TRemoval::Failed, Aside);
}

bool MoveIfStill(int FromFolder, const std::string& From, int ToFolder, const std::string& To, uint64_t Device,
                 uint64_t Inode, int& Error, const TNameCalls& Calls) {
  Error = 0;
  const TSteps Steps(Calls);
  struct stat Info {};
  switch (LookAt(FromFolder, From, Device, Inode, Info)) {
    case TFound::TheFile: break;
    case TFound::Other:
    case TFound::Nothing: Error = ENOENT; return false;
    case TFound::Unknown: Error = errno; return false;
  }
  if (Steps.MoveNoReplace(FromFolder, From, ToFolder, To) == 0) return true;
  if (errno != EINVAL || Steps.Link(FromFolder, From, ToFolder, To) != 0) {
    Error = errno;
    return false;
  }
  // To leads to what stood at From at the instant of the link. Another program's file loses that name again.
  std::string Aside;
  int Ignored = 0;
  switch (LookAt(ToFolder, To, Device, Inode, Info)) {
    case TFound::TheFile: break;
    case TFound::Other:
      (void)RemoveIfStill(ToFolder, To, static_cast<uint64_t>(Info.st_dev), static_cast<uint64_t>(Info.st_ino), Ignored,
                          Aside, Calls);
      Error = ENOENT;
      return false;
    case TFound::Nothing: Error = ENOENT; return false;
    case TFound::Unknown:
      Error = errno;
      (void)RemoveIfStill(ToFolder, To, Device, Inode, Ignored, Aside, Calls);
      return false;
  }
  switch (RemoveIfStill(FromFolder, From, Device, Inode, Error, Aside, Calls)) {
    case TRemoval::Removed:
    case TRemoval::Gone:
    case TRemoval::Replaced: Error = 0; return true;
    case TRemoval::Failed: break;
  }
  // The file keeps its old name only.
  (void)RemoveIfStill(ToFolder, To, Device, Inode, Ignored, Aside, Calls);
  return false;
}

}  // namespace quorvel::names
