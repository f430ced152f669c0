// Shared by ConfigMigrator's tests: the texts of old and upgraded files; scratch
// folders and whole-file reads come from the test kit.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/accounts/ManualAnalysisUserList.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "testkit/FileBytes.h"
#include "testkit/ScopedEnvironment.h"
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

// The program settings file FileName as the viewer's own settings code writes it once an
// administrator has set a password, added two scorer accounts and answered the set-up
// question; the settings' other folders lie below Dir. Returns the file's text.
inline std::string WriteViewerProgramIni(const TTempFolder& Dir, const std::string& FileName) {
  testsupport::TScopedEnvironment Env;
  Env.Set("XDG_CONFIG_HOME", Dir / "config");
  Env.Set("XDG_DATA_HOME", Dir / "data");
  Env.Set("XDG_STATE_HOME", Dir / "state");
  Env.Set("QUORVEL_COMMON_APPDATA", Dir / "common");
  TUpgradingQuorvelSettingsINIStorage Settings(FileName);
  Settings.SetAutoSave(true);
  EXPECT_TRUE(Settings.SetValue(kvAdminPasswordMD5, TManualAnalysisUser::PasswordDigest("admin"), slProgram));
  TManualAnalysisUserList Users;
  Users.SetSettingsStore(&Settings);
  for (const char* Name : {"anna", "bob"}) {
    TManualAnalysisUser& User = Users.GetUser(Users.Add(Name));
    User.SetPassword(TManualAnalysisUser::PasswordDigest(std::string(Name) + "pw"));
    User.SetFileExt(Name);
    User.SetFullName(std::string(Name) + " Scorer");
  }
  EXPECT_TRUE(Users.Save(slProgram));
  EXPECT_TRUE(Settings.SetValue(kvAskSetupManualAnalysis, "False", slProgram));
  return ReadFileIfPresent(FileName).value_or("");
}

}  // namespace quorvel::configmigrator::test
