// Helpers of the options tests: settings over a program and a user INI file in a temporary
// folder (the folders of the XDG variables and the site INI point there too), a scripted
// prompter, and the whole text of a file.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "ShellTestSupport.h"
#include "foundation/Prompter.h"
#include "foundation/log/ApplicINI.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "testkit/ScopedEnvironment.h"

namespace quorvel::test {

inline std::string FileText(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

class TOptionsFixture {
 public:
  TOptionsFixture() {
    SetSettingsFolders(Env, Tree.Root());
    InitializeApplicINI();
    std::ofstream(ProgramIni()) << "[Main]\nUserINIFileName=" << UserIni() << "\n";
    OpenSettings();
  }
  ~TOptionsFixture() {
    Settings.reset();
    Env.Restore();
    InitializeApplicINI();
  }
  TOptionsFixture(const TOptionsFixture&) = delete;
  TOptionsFixture& operator=(const TOptionsFixture&) = delete;

  std::string ProgramIni() const { return Tree / "quorvel.ini"; }
  std::string UserIni() const { return Tree / "user.ini"; }
  // The settings over the two files as they are now.
  void OpenSettings() {
    Settings.reset();
    Settings = std::make_unique<TQuorvelSettingsINIStorage>(ProgramIni());
  }
  // Writes the site INI.
  void SiteIni(const std::string& Text) {
    std::ofstream(Tree / "Applic.INI") << Text;
    InitializeApplicINI();
  }

  TTree Tree;
  testsupport::TScopedEnvironment Env;
  TScriptedPrompter Prompts;
  TScopedPrompter PrompterScope{Prompts};
  std::unique_ptr<TQuorvelSettingsINIStorage> Settings;
};

}  // namespace quorvel::test
