// Whole-file replacement through a temporary file and a rename.
#include "foundation/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "foundation/FileStream.h"

namespace quorvel {

namespace {

// Writes and syncs go through the disk-call hook, so tests can make them fail.
bool WriteAll(int Fd, std::string_view Content) {
  int64_t Offset = 0;
  while (!Content.empty()) {
    TDiskCall Call;
    Call.Operation = TDiskOperation::Write;
    Call.Handle = Fd;
    Call.Offset = Offset;
    Call.Buffer = Content.data();
    Call.Count = static_cast<int64_t>(Content.size());
    const int64_t N = DiskCall(Call);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return false;
    Content.remove_prefix(static_cast<size_t>(N));
    Offset += N;
  }
  return true;
}

bool SyncFile(int Fd) {
  TDiskCall Call;
  Call.Operation = TDiskOperation::Sync;
  Call.Handle = Fd;
  return DiskCall(Call) == 0;
}

}  // namespace

bool ReplaceFileContents(const std::string& FileName, std::string_view Content) {
  if (FileName.empty()) return false;
  std::error_code Ec;
  std::filesystem::path Target(FileName);
  if (std::filesystem::is_symlink(Target, Ec)) {
    const std::filesystem::path Resolved = std::filesystem::weakly_canonical(Target, Ec);
    if (Ec) return false;
    Target = Resolved;
  }
  struct stat Old {};
  const bool Exists = ::stat(Target.c_str(), &Old) == 0;
  if (Exists && !S_ISREG(Old.st_mode)) return false;

  static std::atomic<unsigned> Counter{0};
  const std::string Temp =
      Target.string() + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(Counter.fetch_add(1));
  const int Fd = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (Fd < 0) return false;
  bool Ok = WriteAll(Fd, Content);
  if (Ok && Exists) Ok = ::fchmod(Fd, Old.st_mode & 07777) == 0;
  if (Ok) Ok = SyncFile(Fd);
  if (::close(Fd) != 0) Ok = false;
  if (Ok) Ok = ::rename(Temp.c_str(), Target.c_str()) == 0;
  if (!Ok) ::unlink(Temp.c_str());
  return Ok;
}

}  // namespace quorvel
