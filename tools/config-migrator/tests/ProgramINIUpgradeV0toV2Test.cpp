// The program-file upgrade: a full old file against its golden result, the AutoPage
// values, and files that need no upgrade.
#include "tools/config-migrator/ProgramINIUpgradeV0toV2.h"

#include <gtest/gtest.h>

#include "MigratorTestSupport.h"
#include "foundation/Exceptions.h"
#include "foundation/settings/SettingsFiles.h"

namespace quorvel::configmigrator::test {
namespace {

std::vector<std::string> Lines(const std::string& FileName) {
  std::vector<std::string> Result;
  std::string Error;
  EXPECT_TRUE(ReadTextLines(FileName, Result, Error)) << Error;
  return Result;
}

// Every row of the key table, old names in other cases, scorer sections with and without
// a suffix, sections that are dropped, and the old text appended as comments.
TEST(ProgramINIUpgradeV0toV2Test, GoldenFile) {
  TQVProgramINIUpgradeV0toV2 Upgrade;
  Upgrade.Upgrade(GOLDEN_DIR "/program-v0.ini");
  EXPECT_EQ(Upgrade.OldLines(), Lines(GOLDEN_DIR "/program-v0.ini"));
  const std::vector<std::string> Expected = Lines(GOLDEN_DIR "/program-v0.upgraded.ini");
  ASSERT_EQ(Upgrade.NewLines().size(), Expected.size());
  for (size_t I = 0; I < Expected.size(); ++I) EXPECT_EQ(Upgrade.NewLines()[I], Expected[I]) << "line " << I + 1;
  EXPECT_TRUE(Upgrade.IsChanged());
}

TEST(ProgramINIUpgradeV0toV2Test, AutoPageValues) {
  struct TCase {
    std::string Old;
    const char* New;  // null: the upgrade fails
  };
  const std::vector<TCase> Cases{{"1", "True"},      {"0", "False"}, {"-2", "True"},  {"true", "True"},
                                 {"FALSE", "False"}, {"", nullptr},  {"yes", nullptr}};
  for (const auto& C : Cases) {
    SCOPED_TRACE("AutoPage=" + C.Old);
    TTempFolder Dir;
    WriteWholeFile(Dir / "p.ini", "[Scoring_RK]\r\nAutoPage=" + C.Old + "\r\n");
    TQVProgramINIUpgradeV0toV2 Upgrade;
    if (!C.New) {
      EXPECT_THROW(Upgrade.Upgrade(Dir / "p.ini"), EConvertError);
      EXPECT_EQ(Upgrade.OldLines(), (std::vector<std::string>{"[Scoring_RK]", "AutoPage=" + C.Old}));
      EXPECT_TRUE(Upgrade.NewLines().empty());
      continue;
    }
    Upgrade.Upgrade(Dir / "p.ini");
    EXPECT_EQ(Upgrade.NewLines(), (std::vector<std::string>{"[Main]", "FileVersion=2", "", "[SleepAnalysis]",
                                                            std::string("Autopage=") + C.New, "", "; [Scoring_RK]",
                                                            "; AutoPage=" + C.Old}));
  }
}

// Files that are current (or newer) come back unchanged; a missing file gives nothing.
TEST(ProgramINIUpgradeV0toV2Test, NothingToUpgrade) {
  struct TCase {
    const char* Name;
    std::string Text;
  };
  const std::vector<TCase> Cases{
      {"version 2", "[Main]\r\nFileVersion=2\r\n[Scoring_RK]\r\nAutoPage=\r\n"},
      {"version 3, section in other case", "[MAIN]\r\nfileversion=3\r\nLocalINIFileName=x\r\n"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempFolder Dir;
    WriteWholeFile(Dir / "p.ini", C.Text);
    TQVProgramINIUpgradeV0toV2 Upgrade;
    Upgrade.Upgrade(Dir / "p.ini");
    EXPECT_FALSE(Upgrade.OldLines().empty());
    EXPECT_EQ(Upgrade.NewLines(), Upgrade.OldLines());
    EXPECT_FALSE(Upgrade.IsChanged());
  }
  TTempFolder Dir;
  TQVProgramINIUpgradeV0toV2 Upgrade;
  Upgrade.Upgrade(Dir / "missing.ini");
  EXPECT_TRUE(Upgrade.OldLines().empty());
  EXPECT_TRUE(Upgrade.NewLines().empty());
  EXPECT_FALSE(Upgrade.IsChanged());
}

// A file without a format version is taken as current when it holds keys the viewer reads
// where they are now and none that the upgrade moves: it comes back unchanged. Any old key
// or section still makes the upgrade run, as do keys both formats keep in one place.
TEST(ProgramINIUpgradeV0toV2Test, CurrentFormatWithoutVersion) {
  struct TCase {
    const char* Name;
    std::string Text;  // "VIEWER": the file as the viewer writes it
    bool Upgraded;
  };
  const std::vector<TCase> Cases{
      {"written by the viewer", "VIEWER", false},
      {"the set-up flag alone", "[Main]\r\nAskSetupManualAnalysis=False\r\n", false},
      {"a scorer line and a folder", "[ManualAnalysisUsers]\r\nUser0=x\r\n[Directories]\r\nLayout=/l\r\n", false},
      {"written by the viewer, with an old scorer section", "VIEWER[Scorers2]\r\nName=carl\r\n", true},
      {"a current key beside an old one in a shared section",
       "[Main]\r\nAskSetupManualAnalysis=False\r\nLocalINIFileName=u.ini\r\n", true},
      {"only a key both formats keep in one place", "[SystemInfo]\r\nAdminId=abc\r\n", true},
      {"only a section neither format knows", "[Colors]\r\nGrid=clSilver\r\n", true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempFolder Dir;
    const std::string File = Dir / "p.ini";
    if (C.Text.rfind("VIEWER", 0) == 0) {
      const std::string Viewer = WriteViewerProgramIni(Dir, File);
      ASSERT_NE(Viewer.find("[ManualAnalysisUsers]"), std::string::npos) << Viewer;
      ASSERT_NE(Viewer.find("AskSetupManualAnalysis"), std::string::npos) << Viewer;
      WriteWholeFile(File, Viewer + C.Text.substr(6));
    } else {
      WriteWholeFile(File, C.Text);
    }
    TQVProgramINIUpgradeV0toV2 Upgrade;
    Upgrade.Upgrade(File);
    EXPECT_EQ(Upgrade.IsChanged(), C.Upgraded);
    if (!C.Upgraded) {
      EXPECT_EQ(Upgrade.NewLines(), Upgrade.OldLines());
    } else {
      EXPECT_EQ(Upgrade.NewLines().at(1), "FileVersion=2");
    }
  }
}

// Version 1 still needs the upgrade; an old key with an empty value gives an empty new key.
TEST(ProgramINIUpgradeV0toV2Test, VersionOneAndEmptyValues) {
  TTempFolder Dir;
  WriteWholeFile(Dir / "p.ini", "[Main]\nFileVersion=1\nLocalINIFileName=\n");
  TQVProgramINIUpgradeV0toV2 Upgrade;
  Upgrade.Upgrade(Dir / "p.ini");
  EXPECT_EQ(Upgrade.NewLines(), (std::vector<std::string>{"[Main]", "FileVersion=2", "UserINIFileName=", "", "; [Main]",
                                                          "; FileVersion=1", "; LocalINIFileName="}));
}

}  // namespace
}  // namespace quorvel::configmigrator::test
