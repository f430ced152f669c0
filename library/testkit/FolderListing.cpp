// Folder listings of the tests.
#include "testkit/FolderListing.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "testkit/FileBytes.h"

namespace quorvel::testsupport {

TFolderListing FolderListing(const std::string& Folder) {
  namespace fs = std::filesystem;
  TFolderListing Listing;
  for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Folder)) {
    // Generic form, so that the parts of a name are separated by "/".
    const std::string Name = Entry.path().lexically_relative(Folder).generic_string();
    // The status of the entry itself: a plain status() would follow a link and report its target's
    // type.
    const fs::file_status Status = Entry.symlink_status();
    switch (Status.type()) {
      case fs::file_type::symlink: Listing[Name] = "-> " + fs::read_symlink(Entry.path()).string(); break;
      // Raises when the file cannot be read, so an unreadable file never passes for an empty one.
      case fs::file_type::regular: Listing[Name] = ReadWholeFile(Entry.path().string()); break;
      case fs::file_type::directory: Listing[Name] = "<folder>"; break;
      case fs::file_type::fifo: Listing[Name] = "<fifo>"; break;
      default: Listing[Name] = "<other>"; break;
    }
  }
  return Listing;
}

namespace {

// 1 January 2000, long before any test runs.
constexpr time_t LongAgo = 946684800;

}  // namespace

bool BackdateFolder(const std::string& Folder) {
  // The access time first, then the modification time; only the second is checked later.
  const struct timespec Times[2] = {{LongAgo, 0}, {LongAgo, 0}};
  return ::utimensat(AT_FDCWD, Folder.c_str(), Times, 0) == 0;
}

bool FolderUntouched(const std::string& Folder) {
  struct stat Info {};
  // The nanoseconds must be zero as well, exactly as they were set. Making, removing or renaming
  // an entry sets the folder's modification time to the present, even if the entry is gone again.
  return ::stat(Folder.c_str(), &Info) == 0 && Info.st_mtim.tv_sec == LongAgo && Info.st_mtim.tv_nsec == 0;
}

}  // namespace quorvel::testsupport
