/*
 * Checks registry reads against an INI file in a temporary folder. XDG_CONFIG_HOME is pointed at
 * that folder before the first read, and since the file name is worked out and the file opened
 * anew on each read, the file created midway is seen at once.
 */
#include "platform/os/Registry.h"
#include "platform/os/SpecialFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"

using namespace quorvel::os;

TEST(Registry, ReadsStringValuesFromTheIniStandIn) {
  const quorvel::testsupport::TTempFolder Folder;
  const std::string Dir = Folder.Path();
  quorvel::testsupport::TScopedEnvironment Environment;
  Environment.Set("XDG_CONFIG_HOME", Dir);
  // The file does not exist yet, and that gives an empty text, not an error.
  EXPECT_EQ(ReadRegistryString(TRegistryRoot::CurrentUser, "Software\\Krel", "KrelPath"), "");
  // The second section holds the same value name, so a reader that ignored sections could not pass
  // unnoticed once the order changed. The blanks around name and value test the trimming.
  Folder.MakeFile("Quorvel/registry.ini",
                  "; comment\n[Software\\Krel]\n KrelPath = /opt/krel \n[Software\\Other]\nKrelPath=/wrong\n");
  EXPECT_EQ(RegistryFileName(), Dir + "/Quorvel/registry.ini");
  EXPECT_EQ(ReadRegistryString(TRegistryRoot::CurrentUser, "Software\\Krel", "KrelPath"), "/opt/krel");
  EXPECT_EQ(ReadRegistryString(TRegistryRoot::CurrentUser, "software\\KREL\\", "krelpath"), "/opt/krel");
  EXPECT_EQ(ReadRegistryString(TRegistryRoot::CurrentUser, "Software\\Krel", "Missing"), "");
  // The classes root looks for "Software\Classes\Krel", which the file lacks, though
  // "Software\Krel" is there.
  EXPECT_EQ(ReadRegistryString(TRegistryRoot::ClassesRoot, "Krel", "KrelPath"), "");
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_APPDATA), Dir);
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_WINDOWS), "");
}
