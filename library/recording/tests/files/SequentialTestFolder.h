// A temporary folder for tests that write recordings, removed with everything in it when
// the test ends, and a way to read back every file's bytes to show that nothing changed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include "edf-builder/EdfBuilder.h"

namespace quorvel::testsupport {

class TTestFolder {
 public:
  TTestFolder() {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string Name = std::string(Info->test_suite_name()) + "_" + Info->name();
    for (char& C : Name) {
      if (C == '/') C = '_';
    }
    FPath = std::filesystem::temp_directory_path() / ("quorvel_" + Name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(FPath);
    std::filesystem::create_directories(FPath);
  }
  ~TTestFolder() {
    std::error_code Error;
    std::filesystem::remove_all(FPath, Error);
  }
  TTestFolder(const TTestFolder&) = delete;
  TTestFolder& operator=(const TTestFolder&) = delete;

  std::string Path() const { return FPath.string(); }
  std::string File(const std::string& Name) const { return (FPath / Name).string(); }
  std::string Write(const std::string& Name, const EdfBuilder& Builder) const {
    const std::string Full = File(Name);
    std::filesystem::create_directories(std::filesystem::path(Full).parent_path());
    Builder.WriteTo(Full);
    return Full;
  }

  // Every regular file below the folder with its bytes and modification time.
  std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> Snapshot() const {
    std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> Result;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(FPath)) {
      if (!Entry.is_regular_file()) continue;
      std::ifstream In(Entry.path(), std::ios::binary);
      std::ostringstream Bytes;
      Bytes << In.rdbuf();
      Result[Entry.path().string()] = {Bytes.str(), Entry.last_write_time()};
    }
    return Result;
  }

 private:
  std::filesystem::path FPath;
};

}  // namespace quorvel::testsupport
