// Helpers of the shell tests: a temporary folder tree with files of chosen dates and the
// names a search found relative to the tree, the program's settings in such a tree, and the
// one scorer "jd" of the scoring tests. Free of GoogleTest: the scoring benchmark and the
// scripted scoring run use the settings and the scorer too.
#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/accounts/ManualAnalysisUserList.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "testkit/ScopedEnvironment.h"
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

// Points every folder the settings are looked for in below Root: the XDG configuration, data
// and state folders, the common application data and the site INI file.
inline void SetSettingsFolders(testsupport::TScopedEnvironment& Env, const std::string& Root) {
  const std::filesystem::path R(Root);
  Env.Set("XDG_CONFIG_HOME", (R / "config").string());
  Env.Set("XDG_DATA_HOME", (R / "data").string());
  Env.Set("XDG_STATE_HOME", (R / "state").string());
  Env.Set("QUORVEL_COMMON_APPDATA", (R / "common").string());
  Env.Set("QUORVEL_SITE_INI", (R / "Applic.INI").string());
}

// The program's INI file of the settings in Tree.
inline std::string SettingsFile(const TTree& Tree) { return Tree / "common/Quorvel/quorvel.ini"; }

// The settings of a test in Tree: the folders there, the program's settings created over its INI
// file (freed by the test with FreeSettings).
inline void CreateTreeSettings(testsupport::TScopedEnvironment& Env, const TTree& Tree) {
  SetSettingsFolders(Env, Tree.Root());
  CreateSettings(SettingsFile(Tree));
}

// Manual scoring as the scoring tests start it: the scoring files in Scores, R&K, and the set-up
// notice asked for only with AskSetup.
inline void SetManualScoring(TQuorvelSettingsINIStorage& S, const std::string& Scores, bool AskSetup = false) {
  S.SetValue(kvDirManualAnalysis, Scores, slProgram);
  S.SetValue(kvAskSetupManualAnalysis, AskSetup ? "" : "False", slProgram);
  S.SetValue(kvSleepAnalysisMode, "R&K", slProgram);
}

// Adds the scorer of the tests to the program's list: "jd", password "pw", scoring files
// "<recording>_jd.edf", full name "J. Doe". False when the list cannot be saved.
inline bool AddScorerJd(TQuorvelSettingsINIStorage& S) {
  TManualAnalysisUserList Users;
  Users.SetSettingsStore(&S);
  TManualAnalysisUser& Jd = Users.GetUser(Users.Add("jd"));
  Jd.SetPassword(TManualAnalysisUser::PasswordDigest("pw"));
  Jd.SetFileExt("jd");
  Jd.SetFullName("J. Doe");
  return Users.Save(slProgram);
}

// The settings of a scoring test in Tree: CreateTreeSettings, the scoring files in Tree/scores
// (made), manual scoring set and the scorer jd added. False when the scorer cannot be saved.
inline bool CreateScoringSettings(testsupport::TScopedEnvironment& Env, const TTree& Tree) {
  CreateTreeSettings(Env, Tree);
  SetManualScoring(GetSettings(), Tree.Folder("scores"));
  return AddScorerJd(GetSettings());
}

}  // namespace quorvel::test
