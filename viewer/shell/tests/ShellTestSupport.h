// Helpers of the shell tests: a temporary folder tree with files of chosen dates, the
// names a search found relative to the tree, and the application log kept in memory.
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/log/ApplicINI.h"
#include "foundation/log/ApplicationLog.h"

namespace quorvel::test {

class TTree {
 public:
  TTree() {
    static std::atomic<int> Counter{0};
    FRoot = std::filesystem::temp_directory_path() /
            ("quorvel-shell-test-" + std::to_string(::getpid()) + "-" + std::to_string(Counter++));
    std::filesystem::remove_all(FRoot);
    std::filesystem::create_directories(FRoot);
  }
  ~TTree() {
    std::error_code Ec;
    std::filesystem::remove_all(FRoot, Ec);
  }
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
  std::filesystem::path FRoot;
};

// The application log writes into Lines (and into a folder of its own) while this lives.
class TLogLines {
 public:
  TLogLines() {
    Set("QUORVEL_SITE_INI", FTree / "Applic.INI");
    Set("XDG_STATE_HOME", FTree / "state");
    InitializeApplicINI();
    FreeApplicationLog();
    ApplicationLog().Client().SetDestinationDetails("");
    ApplicationLog().Client().AddDestination(std::make_unique<TSink>(Lines));
  }
  ~TLogLines() {
    FreeApplicationLog();
    for (const auto& [Name, Old] : FSaved) {
      if (Old.empty()) {
        ::unsetenv(Name.c_str());
      } else {
        ::setenv(Name.c_str(), Old.c_str(), 1);
      }
    }
    InitializeApplicINI();
  }
  TLogLines(const TLogLines&) = delete;
  TLogLines& operator=(const TLogLines&) = delete;

  bool Contains(const std::string& Text) const {
    for (const std::string& Line : Lines) {
      if (Line.find(Text) != std::string::npos) return true;
    }
    return false;
  }

  std::vector<std::string> Lines;

 private:
  class TSink : public TLogDestination {
   public:
    explicit TSink(std::vector<std::string>& Lines) : FLines(Lines) {}
    void WriteLine(const std::string& Line) override { FLines.push_back(Line); }

   private:
    std::vector<std::string>& FLines;
  };
  void Set(const std::string& Name, const std::string& Value) {
    const char* Old = std::getenv(Name.c_str());
    FSaved.emplace_back(Name, Old != nullptr ? Old : "");
    ::setenv(Name.c_str(), Value.c_str(), 1);
  }
  TTree FTree;
  std::vector<std::pair<std::string, std::string>> FSaved;
};

}  // namespace quorvel::test
