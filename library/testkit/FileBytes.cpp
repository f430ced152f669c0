// Whole-file reads and writes of the tests.
#include "testkit/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quorvel::testsupport {

std::string ReadWholeFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) throw std::runtime_error("cannot read " + Path);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

std::optional<std::string> ReadFileIfPresent(const std::string& Path) {
  // A missing file gives false here, not an exception. A folder or a pipe counts as absent too.
  if (!std::filesystem::is_regular_file(Path)) return std::nullopt;
  return ReadWholeFile(Path);
}

void WriteWholeFile(const std::string& Path, std::string_view Bytes) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  // Closed before the check, because buffered bytes may reach the disk only now, and a full disk
  // would otherwise go unnoticed.
  Out.close();
  if (!Out) throw std::runtime_error("cannot write " + Path);
}

void RewriteInPlace(const std::string& Path, std::string_view Bytes, bool KeepTimes) {
  // Neither O_CREAT nor O_TRUNC: the file must exist, and old bytes past the end of Bytes stay.
  const int Handle = ::open(Path.c_str(), O_WRONLY | O_CLOEXEC);
  if (Handle < 0) throw std::runtime_error("cannot open " + Path);
  struct stat Before {};
  bool Ok = ::fstat(Handle, &Before) == 0;
  // pwrite may write less than asked, so the loop goes on from where it stopped.
  for (size_t Done = 0; Ok && Done < Bytes.size();) {
    const ssize_t N = ::pwrite(Handle, Bytes.data() + Done, Bytes.size() - Done, static_cast<off_t>(Done));
    // A result of 0 counts as failure too, or the loop might never end.
    Ok = N > 0;
    if (Ok) Done += static_cast<size_t>(N);
  }
  // Only after the last write, which would set the modification time anew.
  if (Ok && KeepTimes) {
    const timespec Times[2] = {Before.st_atim, Before.st_mtim};
    Ok = ::futimens(Handle, Times) == 0;
  }
  // close stands first so that the handle is released even when an earlier step failed.
  Ok = ::close(Handle) == 0 && Ok;
  if (!Ok) throw std::runtime_error("cannot rewrite " + Path);
}

}  // namespace quorvel::testsupport
