// Helpers of the shell tests: a temporary folder tree with files of chosen dates and the
// names a search found relative to the tree.
#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "testkit/TempFolder.h"

namespace quorvel::test {

// A folder tree in a temporary folder of the test kit.
class TTree {
 public:
  TTree() : FRoot(FFolder.Path()) {}
  TTree(const TTree&) = delete;
  TTree& operator=(const TTree&) = delete;

  std::string Root() const { return FRoot.string(); }
  std::string operator/(const std::string& Name) const { return (FRoot / Name).string(); }

  // Makes the file (and its folders); a positive Age gives it a modification time that many
  // hours ago.
  std::string File(const std::string& Name, int Age = 0) const {
    const std::filesystem::path P = FRoot / Name;
    std::filesystem::create_directories(P.parent_path());
    std::ofstream(P, std::ios::binary) << Name;
    if (Age > 0) {
      std::filesystem::last_write_time(P, std::filesystem::file_time_type::clock::now() - std::chrono::hours(Age));
    }
    return P.string();
  }
  std::string Folder(const std::string& Name) const {
    std::filesystem::create_directories(FRoot / Name);
    return (FRoot / Name).string();
  }
  void Link(const std::string& Name, const std::string& Target) const {
    std::filesystem::create_symlink(Target, FRoot / Name);
  }
  bool Exists(const std::string& Name) const {
    std::error_code Ec;
    return std::filesystem::symlink_status(FRoot / Name, Ec).type() != std::filesystem::file_type::not_found;
  }
  // Full names with the root and its "/" taken off.
  std::vector<std::string> Relative(const std::vector<std::string>& Names) const {
    std::vector<std::string> Result;
    const std::string Prefix = Root() + "/";
    for (const std::string& Name : Names) {
      Result.push_back(Name.rfind(Prefix, 0) == 0 ? Name.substr(Prefix.size()) : Name);
    }
    return Result;
  }

 private:
  testsupport::TTempFolder FFolder;
  std::filesystem::path FRoot;
};

}  // namespace quorvel::test
