// Temporary folders of the tests, made by mkdtemp so that concurrent runs never share one.
#include "testkit/TempFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "testkit/FileBytes.h"

namespace quorvel::testsupport {

namespace fs = std::filesystem;

TTempFolder::TTempFolder(TTempPlace Place) {
  std::error_code Error;
  // The error_code form makes a missing /dev/shm count as false instead of throwing, so the choice
  // falls back to the system's temporary folder.
  const fs::path Base = Place == TTempPlace::MemoryWherePossible && fs::is_directory("/dev/shm", Error)
                            ? fs::path("/dev/shm")
                            : fs::temp_directory_path();
  std::string Template = (Base / "quorvel-test-XXXXXX").string();
  // mkdtemp overwrites the six X characters in place, so it needs a writable buffer ending in a
  // null; Template stays unchanged for the error message.
  std::vector<char> Name(Template.begin(), Template.end());
  Name.push_back('\0');
  if (::mkdtemp(Name.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "cannot make a temporary folder from " + Template);
  }
  FPath = Name.data();
}

TTempFolder::~TTempFolder() {
  std::error_code Error;
  // Give back write permission first so that read-only leftovers go too.
  for (auto It = fs::recursive_directory_iterator(FPath, Error); !Error && It != fs::recursive_directory_iterator();
       It.increment(Error)) {
    // Links are skipped because fs::permissions follows them and would change a target that may
    // lie outside the folder. A folder is visited before its contents, so it becomes readable
    // before the iterator descends into it.
    if (!It->is_symlink()) fs::permissions(It->path(), fs::perms::owner_all, fs::perm_options::add, Error);
  }
  // A failure lands in Error and is ignored, since a destructor must not throw; what could not be
  // removed stays behind.
  fs::remove_all(FPath, Error);
}

std::string TTempFolder::MakeFile(const std::string& Name, const std::string& Content) const {
  // Name must be relative, because an absolute path would replace FPath in the join.
  const fs::path P = FPath / Name;
  fs::create_directories(P.parent_path());
  WriteWholeFile(P.string(), Content);
  return P.string();
}

std::string TTempFolder::MakeFolder(const std::string& Name) const {
  fs::create_directories(FPath / Name);
  return (FPath / Name).string();
}

TTempFolder::TSnapshot TTempFolder::Snapshot() const {
  TSnapshot Result;
  for (const auto& Entry : fs::recursive_directory_iterator(FPath)) {
    // Folders are left out, so an empty folder leaves no trace in a snapshot.
    if (!Entry.is_regular_file()) continue;
    Result[Entry.path().string()] = {ReadWholeFile(Entry.path().string()), Entry.last_write_time()};
  }
  return Result;
}

TTempFolder::TListing TTempFolder::Listing() const { return FolderListing(FPath.string()); }

}  // namespace quorvel::testsupport
