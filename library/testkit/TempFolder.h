// A fresh folder under the system's temporary folder for one test, with a name no other test or test run
// shares, removed with everything in it when the test ends; and small helpers to fill it and to take a
// snapshot of what it holds.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "testkit/FolderListing.h"

namespace quorvel::testsupport {

// Where a temporary folder lies: under the system's temporary folder, or on the memory file system
// (/dev/shm) where there is one, for tests that flush files to disk thousands of times.
enum class TTempPlace { System, MemoryWherePossible };

class TTempFolder {
 public:
  explicit TTempFolder(TTempPlace Place = TTempPlace::System);
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  std::string Path() const { return FPath.string(); }
  // The path of the relative name Name in the folder (nothing is created).
  std::string File(const std::string& Name) const { return (FPath / Name).string(); }
  std::string operator/(const std::string& Name) const { return File(Name); }

  // Writes Content into the relative file Name (its folders are created); returns its path.
  std::string MakeFile(const std::string& Name, const std::string& Content = "x") const;
  std::string MakeFolder(const std::string& Name) const;

  // Every regular file below the folder with its bytes and modification time, by path.
  using TSnapshot = std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>>;
  TSnapshot Snapshot() const;

  // FolderListing of the folder (testkit/FolderListing.h).
  using TListing = TFolderListing;
  TListing Listing() const;

 private:
  std::filesystem::path FPath;
};

}  // namespace quorvel::testsupport
