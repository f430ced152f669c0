// Shared by ConfigMigrator's tests: the texts of old and upgraded files; scratch
// folders and whole-file reads come from the test kit.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/FileBytes.h"
#include "testkit/TempFolder.h"

namespace quorvel::configmigrator::test {

using testsupport::ReadFileIfPresent;
using testsupport::TTempFolder;
using testsupport::WriteWholeFile;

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
