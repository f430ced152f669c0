#include "foundation/Paths.h"
#include "foundation/Placeholders.h"

#include <gtest/gtest.h>

#include "ScopedEnvironment.h"
#include "TempFolder.h"
#include "TextCases.h"

using namespace quorvel;
using testsupport::CheckCases;
using testsupport::TScopedEnvironment;
using testsupport::TTempFolder;

namespace {

// Points every folder variable at a temporary tree.
class Placeholders : public ::testing::Test {
 protected:
  void SetUp() override {
    Env.Set("HOME", Root / "home");
    Env.Set("XDG_CONFIG_HOME", Root / "config");
    Env.Set("XDG_STATE_HOME", Root / "state");
    Env.Set("XDG_DATA_HOME", Root / "data");
    Env.Set("XDG_CACHE_HOME", Root / "cache");
    Env.Unset("QUORVEL_COMMON_APPDATA");
    Env.Unset("APPDATA");
    Env.Set("USERNAME", "alice");
  }
  TTempFolder Root;
  TScopedEnvironment Env;
};

}  // namespace

TEST_F(Placeholders, SpecialFoldersFollowTheXdgVariables) {
  const std::string R = Root.Path();
  CheckCases({
      {ExpandCSIDLPlaceholders("%APPDATA%\\x"), R + "/config\\x"},
      {ExpandCSIDLPlaceholders("%LOCAL_APPDATA%/a"), R + "/state/a"},
      {ExpandCSIDLPlaceholders("%COMMON_APPDATA%/a"), R + "/data/a"},
      {ExpandCSIDLPlaceholders("%INTERNET_CACHE%"), R + "/cache"},
      // Found with exact case, then replaced wherever it occurs ignoring case.
      {ExpandCSIDLPlaceholders("%appdata%/a"), "%appdata%/a"},
      {ExpandCSIDLPlaceholders("%APPDATA%:%AppData%"), R + "/config:" + R + "/config"},
      // No Linux equivalent: the placeholder stays.
      {ExpandCSIDLPlaceholders("%WINDOWS%\\x"), "%WINDOWS%\\x"},
      {ExpandCSIDLPlaceholders("%PERSONAL%"), R + "/home"},
      {ExpandPath("%APPDATA%\\x\\%USERNAME%"), R + "/config/x/alice"},
      {ExpandPath("%COMMON_APPDATA%\\Quorvel\\..\\Q2\\"), R + "/data/Q2/"},
  });
  Env.Set("QUORVEL_COMMON_APPDATA", Root / "common");
  Env.Set("XDG_CONFIG_HOME", "relative/ignored");
  Env.Unset("XDG_STATE_HOME");
  Root.MakeFolder("home/Documents");
  CheckCases({
      {ExpandCSIDLPlaceholders("%COMMON_APPDATA%"), R + "/common"},
      {ExpandCSIDLPlaceholders("%APPDATA%"), R + "/home/.config"},
      {ExpandCSIDLPlaceholders("%LOCAL_APPDATA%"), R + "/home/.local/state"},
      {ExpandCSIDLPlaceholders("%PERSONAL%"), R + "/home/Documents"},
  });
  // A folder whose path holds its own placeholder is replaced once, not for ever.
  Env.Set("XDG_CONFIG_HOME", "/cfg/%APPDATA%");
  EXPECT_EQ(ExpandCSIDLPlaceholders("%APPDATA%/x"), "/cfg/%APPDATA%/x");
}

TEST_F(Placeholders, EnvironmentVariables) {
  Env.Set("QV_DIR", "/data");
  Env.Set("QV_OUTER", "%QV_INNER%/o");
  Env.Set("QV_INNER", "/i");
  Env.Set("QV_SELF", "a%QV_SELF%");
  Env.Set("QV_PING", "%QV_PONG%");
  Env.Set("QV_PONG", "x%QV_PING%");
  Env.Set("QV_EMPTY", "");
  CheckCases({
      {ExpandEnvironmentPlaceholders("%QV_DIR%/x"), "/data/x"},
      {ExpandEnvironmentPlaceholders("%QV_DIR%:%QV_DIR%"), "/data:/data"},
      // A value's own placeholders are expanded only while a "%" follows the value.
      {ExpandEnvironmentPlaceholders("%QV_OUTER%"), "%QV_INNER%/o"},
      {ExpandEnvironmentPlaceholders("%QV_OUTER%:%QV_DIR%"), "/i/o:/data"},
      {ExpandEnvironmentPlaceholders("%NOSUCHVAR%\\x"), "%NOSUCHVAR%\\x"},
      {ExpandEnvironmentPlaceholders("%QV_EMPTY%/%QV_DIR%"), "%QV_EMPTY%/%QV_DIR%"},
      {ExpandEnvironmentPlaceholders("100%"), "100%"},
      {ExpandEnvironmentPlaceholders("%USERNAME%"), "alice"},
      // Self-reference stops instead of looping, directly or through another variable.
      {ExpandEnvironmentPlaceholders("%QV_SELF%/%QV_DIR%"), "a%QV_SELF%/%QV_DIR%"},
      {ExpandEnvironmentPlaceholders("%QV_PING%/%QV_DIR%"), "x%QV_PING%/%QV_DIR%"},
      // Unset variables fall back to the application-data folder.
      {ExpandEnvironmentOrAppData("%APPDATA%/Quorvel"), Root / "config/Quorvel"},
      {ExpandEnvironmentOrAppData("%NOSUCHVAR%/%QV_DIR%"), Root / "config" + "//data"},
      {ExpandEnvironmentOrAppData("%QV_SELF%/%QV_DIR%"), "a%QV_SELF%/%QV_DIR%"},
      {ExpandEnvironmentOrAppData("100%"), "100%"},
  });
}
