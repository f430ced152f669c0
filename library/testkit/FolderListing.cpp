// Folder listings of the tests.
#include "testkit/FolderListing.h"

#include <filesystem>

#include "testkit/FileBytes.h"

namespace quorvel::testsupport {

TFolderListing FolderListing(const std::string& Folder) {
  namespace fs = std::filesystem;
  TFolderListing Listing;
  for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Folder)) {
    const std::string Name = Entry.path().lexically_relative(Folder).generic_string();
    const fs::file_status Status = Entry.symlink_status();
    switch (Status.type()) {
      case fs::file_type::symlink: Listing[Name] = "-> " + fs::read_symlink(Entry.path()).string(); break;
      case fs::file_type::regular: Listing[Name] = ReadWholeFile(Entry.path().string()); break;
      case fs::file_type::directory: Listing[Name] = "<folder>"; break;
      case fs::file_type::fifo: Listing[Name] = "<fifo>"; break;
      default: Listing[Name] = "<other>"; break;
    }
  }
  return Listing;
}

}  // namespace quorvel::testsupport
