#include "foundation/Paths.h"
#include "foundation/Placeholders.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"
#include "testkit/TableCheck.h"

using namespace quorvel;
using testsupport::CheckCalls;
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
  CheckCalls({
      QUORVEL_CALL(ExpandCSIDLPlaceholders("%APPDATA%\\x"), R + "/config\\x"),
      QUORVEL_CALL(ExpandCSIDLPlaceholders("%LOCAL_APPDATA%/a"), R + "/state/a"),
      QUORVEL_CALL(ExpandCSIDLPlaceholders("%COMMON_APPDATA%/a"), R + "/data/a"),
      QUORVEL_CALL(ExpandCSIDLPlaceholders("%INTERNET_CACHE%"), R + "/cache"),
      // Found with exact case, then replaced wherever it occurs ignoring case.
      QUORVEL_CALL(ExpandCSIDLPlaceholders("%appdata%/a"), "%appdata%/a"),
      QUORVEL_CALL(ExpandCSIDLPlaceholders("%APPDATA%:%AppData%"), R + "/config:" + R + "/config"),
      // No Linux equivalent: the placeholder stays.
      QUORVEL_CALL(ExpandCSIDLPlaceholders("%WINDOWS%\\x"), "%WINDOWS%\\x"),
      QUORVEL_CALL(ExpandCSIDLPlaceholders("%PERSONAL%"), R + "/home"),
      QUORVEL_CALL(ExpandPath("%APPDATA%\\x\\%USERNAME%"), R + "/config/x/alice"),
      QUORVEL_CALL(ExpandPath("%COMMON_APPDATA%\\Quorvel\\..\\Q2\\"), R + "/data/Q2/"),
  });
  Env.Set("QUORVEL_COMMON_APPDATA", Root / "common");
  Env.Set("XDG_CONFIG_HOME", "relative/ignored");
  Env.Unset("XDG_STATE_HOME");
  Root.MakeFolder("home/Documents");
  CheckCalls({
      QUORVEL_CALL(ExpandCSIDLPlaceholders("%COMMON_APPDATA%"), R + "/common"),
      QUORVEL_CALL(ExpandCSIDLPlaceholders("%APPDATA%"), R + "/home/.config"),
      QUORVEL_CALL(ExpandCSIDLPlaceholders("%LOCAL_APPDATA%"), R + "/home/.local/state"),
      QUORVEL_CALL(ExpandCSIDLPlaceholders("%PERSONAL%"), R + "/home/Documents"),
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
  CheckCalls({
      QUORVEL_CALL(ExpandEnvironmentPlaceholders("%QV_DIR%/x"), "/data/x"),
      QUORVEL_CALL(ExpandEnvironmentPlaceholders("%QV_DIR%:%QV_DIR%"), "/data:/data"),
      // A value's own placeholders are expanded only while a "%" follows the value.
      QUORVEL_CALL(ExpandEnvironmentPlaceholders("%QV_OUTER%"), "%QV_INNER%/o"),
      QUORVEL_CALL(ExpandEnvironmentPlaceholders("%QV_OUTER%:%QV_DIR%"), "/i/o:/data"),
      QUORVEL_CALL(ExpandEnvironmentPlaceholders("%NOSUCHVAR%\\x"), "%NOSUCHVAR%\\x"),
      QUORVEL_CALL(ExpandEnvironmentPlaceholders("%QV_EMPTY%/%QV_DIR%"), "%QV_EMPTY%/%QV_DIR%"),
      QUORVEL_CALL(ExpandEnvironmentPlaceholders("100%"), "100%"),
      QUORVEL_CALL(ExpandEnvironmentPlaceholders("%USERNAME%"), "alice"),
      // Self-reference stops instead of looping, directly or through another variable.
      QUORVEL_CALL(ExpandEnvironmentPlaceholders("%QV_SELF%/%QV_DIR%"), "a%QV_SELF%/%QV_DIR%"),
      QUORVEL_CALL(ExpandEnvironmentPlaceholders("%QV_PING%/%QV_DIR%"), "x%QV_PING%/%QV_DIR%"),
      // Unset variables fall back to the application-data folder.
      QUORVEL_CALL(ExpandEnvironmentOrAppData("%APPDATA%/Quorvel"), Root / "config/Quorvel"),
      QUORVEL_CALL(ExpandEnvironmentOrAppData("%NOSUCHVAR%/%QV_DIR%"), Root / "config" + "//data"),
      QUORVEL_CALL(ExpandEnvironmentOrAppData("%QV_SELF%/%QV_DIR%"), "a%QV_SELF%/%QV_DIR%"),
      QUORVEL_CALL(ExpandEnvironmentOrAppData("100%"), "100%"),
  });
}

TEST_F(Placeholders, UserAndMachineNamesStandInForTheWindowsSessionVariables) {
  // The kernel's own record of the names, read without the code under test.
  const auto KernelName = [](const char* File) {
    std::string Line;
    std::ifstream(std::string("/proc/sys/kernel/") + File) >> Line;
    return Line;
  };
  const std::string Host = KernelName("hostname");
  const std::string NisDomain = KernelName("domainname");
  const std::string Domain = NisDomain.empty() || NisDomain == "(none)" ? Host : NisDomain;
  Env.Unset("USERNAME");
  Env.Unset("USERDOMAIN");
  Env.Unset("COMPUTERNAME");
  Env.Set("USER", "bob");
  CheckCalls({
      QUORVEL_CALL(ExpandEnvironmentPlaceholders("%USERNAME%"), "bob"),
      QUORVEL_CALL(ExpandEnvironmentPlaceholders("%UserName%/x"), "bob/x"),
      QUORVEL_CALL(ExpandEnvironmentPlaceholders("%COMPUTERNAME%"), Host),
      QUORVEL_CALL(ExpandEnvironmentPlaceholders("%USERDOMAIN%"), Domain),
      // Not the application-data folder, as an unset variable would give.
      QUORVEL_CALL(ExpandEnvironmentOrAppData("%USERNAME%"), "bob"),
      QUORVEL_CALL(IdentityPlaceholderValue("HOME"), ""),
  });
  // Without $USER the account of the process names the user; a set variable still wins.
  Env.Unset("USER");
  const passwd* Account = ::getpwuid(::geteuid());
  ASSERT_NE(Account, nullptr);
  EXPECT_EQ(ExpandEnvironmentPlaceholders("%USERNAME%"), Account->pw_name);
  Env.Set("COMPUTERNAME", "desk");
  EXPECT_EQ(ExpandEnvironmentPlaceholders("%COMPUTERNAME%"), "desk");
}
