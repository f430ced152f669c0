#include "platform/os/Registry.h"
#include "platform/os/SpecialFolders.h"

#include <cstdlib>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace quorvel::os;

TEST(Registry, ReadsStringValuesFromTheIniStandIn) {
  char Template[] = "/tmp/quorvel-registry-XXXXXX";
  ASSERT_NE(::mkdtemp(Template), nullptr);
  const std::string Dir = Template;
  const char* Old = std::getenv("XDG_CONFIG_HOME");
  const std::string Saved = Old ? Old : "";
  ::setenv("XDG_CONFIG_HOME", Dir.c_str(), 1);
  EXPECT_EQ(ReadRegistryString(TRegistryRoot::CurrentUser, "Software\\Krel", "KrelPath"), "");
  std::filesystem::create_directories(Dir + "/Quorvel");
  std::ofstream(Dir + "/Quorvel/registry.ini") << "; comment\n[Software\\Krel]\n KrelPath = /opt/krel \n"
                                               << "[Software\\Other]\nKrelPath=/wrong\n";
  EXPECT_EQ(RegistryFileName(), Dir + "/Quorvel/registry.ini");
  EXPECT_EQ(ReadRegistryString(TRegistryRoot::CurrentUser, "Software\\Krel", "KrelPath"), "/opt/krel");
  EXPECT_EQ(ReadRegistryString(TRegistryRoot::CurrentUser, "software\\KREL\\", "krelpath"), "/opt/krel");
  EXPECT_EQ(ReadRegistryString(TRegistryRoot::CurrentUser, "Software\\Krel", "Missing"), "");
  EXPECT_EQ(ReadRegistryString(TRegistryRoot::ClassesRoot, "Krel", "KrelPath"), "");
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_APPDATA), Dir);
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_WINDOWS), "");
  if (Old) {
    ::setenv("XDG_CONFIG_HOME", Saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  std::filesystem::remove_all(Dir);
}
