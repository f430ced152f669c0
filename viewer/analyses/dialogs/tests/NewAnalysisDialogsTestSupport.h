// What the tests of the single-signal analysis dialogs share: settings in a temporary folder (with a program
// file the test may fill first), a scripted prompter, and recordings opened writable as file 0.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/Prompter.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"

namespace quorvel::testsupport {

class TSingleSignalDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Env.Set("XDG_CONFIG_HOME", Dir / "config");
    Env.Set("XDG_DATA_HOME", Dir / "data");
    Env.Set("XDG_STATE_HOME", Dir / "state");
    Env.Set("QUORVEL_COMMON_APPDATA", Dir / "common");
    Env.Set("QUORVEL_SITE_INI", Dir / "Applic.INI");
  }
  void TearDown() override {
    Files.reset();
    FreeSettings();
    Env.Restore();
  }
  // The settings with Program as the program file's text.
  void Settings(const std::string& Program = "") {
    Dir.MakeFolder("common");
    Dir.MakeFolder("common/Quorvel");
    Dir.MakeFile("common/Quorvel/quorvel.ini", Program);
    CreateSettings(Dir / "common/Quorvel/quorvel.ini");
  }
  // Opens the recordings, the first writable.
  void Open(const std::vector<std::string>& Paths) {
    Files = std::make_unique<TEDFFilesList>();
    for (size_t I = 0; I < Paths.size(); ++I)
      ASSERT_EQ(Files->Add(Paths[I], false, I > 0, false), static_cast<int32_t>(I));
  }
  TEDFplusAnnotationList& Annotations() { return static_cast<TCustomEDFPlusFile*>(Files->Files(0))->Annotations(); }
  std::vector<std::string> Texts() {
    std::vector<std::string> T;
    for (int32_t I = 0; I < Annotations().Count(); ++I) T.push_back(Annotations().Items(I)->Text());
    return T;
  }
  std::string LastPrompt() const { return Prompter.Prompts.empty() ? "" : Prompter.Prompts.back().Text; }

  TTempFolder Dir;
  TScopedEnvironment Env;
  std::unique_ptr<TEDFFilesList> Files;
  TScriptedPrompter Prompter;
  TScopedPrompter Scoped{Prompter};
};

}  // namespace quorvel::testsupport
