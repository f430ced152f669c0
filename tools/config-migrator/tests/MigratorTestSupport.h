// Shared by ConfigMigrator's tests: one application object, a scratch folder per test and
// byte-exact file helpers.
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace quorvel::configmigrator::test {

class TAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { FApp = std::make_unique<QApplication>(FArgc, FArgv); }
  void TearDown() override { FApp.reset(); }

 private:
  int FArgc = 1;
  char FName[32] = "quorvel_config_migrator_tests";
  char* FArgv[2] = {FName, nullptr};
  std::unique_ptr<QApplication> FApp;
};

// A fresh folder for one test, removed with its contents afterwards.
class TScratch {
 public:
  TScratch() {
    static int Counter = 0;
    FPath = std::filesystem::temp_directory_path() /
            ("quorvel-configmigrator-" + std::to_string(::getpid()) + "-" + std::to_string(Counter++));
    std::filesystem::remove_all(FPath);
    std::filesystem::create_directories(FPath);
  }
  ~TScratch() {
    std::error_code Ec;
    std::filesystem::remove_all(FPath, Ec);
  }
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;
  std::string operator/(const std::string& Name) const { return (FPath / Name).string(); }

 private:
  std::filesystem::path FPath;
};

inline void WriteBytes(const std::string& Name, const std::string& Bytes) {
  std::ofstream(Name, std::ios::binary | std::ios::trunc) << Bytes;
}

// The file's bytes, or nothing when it does not exist.
inline std::optional<std::string> ReadBytes(const std::string& Name) {
  if (!std::filesystem::is_regular_file(Name)) return std::nullopt;
  std::ifstream In(Name, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

// Lines joined with CR LF after each, as the tool writes them.
inline std::string CrLfText(const std::vector<std::string>& Lines) {
  std::string Text;
  for (const auto& Line : Lines) Text += Line + "\r\n";
  return Text;
}

// An old program file: every old section the tests need, AutoPage as given.
inline std::string OldProgramIni(const std::string& AutoPage = "1") {
  return "[Main]\r\nLocalINIFileName=user.ini\r\n[Scoring_RK]\r\nAutoPage=" + AutoPage + "\r\nTimeGrid=30\r\n";
}

// The upgraded text of OldProgramIni("1"), as saved.
inline std::string NewProgramIni() {
  return CrLfText({"[Main]", "FileVersion=2", "UserINIFileName=user.ini", "", "[SleepAnalysis]", "Autopage=True",
                   "EpochDuration=30", "", "; [Main]", "; LocalINIFileName=user.ini", "; [Scoring_RK]", "; AutoPage=1",
                   "; TimeGrid=30"});
}

inline const std::string CurrentIni = "[Main]\r\nFileVersion=2\r\nUserINIFileName=user.ini\r\n";

}  // namespace quorvel::configmigrator::test
