/*
 * Checks the upgrade of user settings text from the older formats to format 2. Most tests hand a
 * text to the upgrader, then read back whether it changed and which lines came out, so each is a
 * comparison of old text with new. They cover the renaming and dropping of keys, the decision
 * whether a file needs upgrading at all, bad values, and the refusal of program settings files.
 * Files on disk are used only for the missing, empty and unreadable cases.
 */
#include "foundation/settings/QVProgramINIUpgrade.h"

#include <gtest/gtest.h>

#include "testkit/log/LogCapture.h"
#include "testkit/TempFolder.h"
#include "foundation/FileStream.h"

using namespace quorvel;
using testsupport::TLogCapture;
using testsupport::TTempFolder;

namespace {

// The upgraded text with LF line ends, for readable expectations.
std::string NewText(const TCustomQVProgramINIUpgrade& U) {
  // Line ends are lost here, so tests that need the text unchanged to the byte use JoinTextLines
  // or the upgrader's own NewText instead.
  std::string Text;
  for (const std::string& Line : U.NewLines()) Text += Line + "\n";
  return Text;
}

}  // namespace

TEST(UserINIUpgrade, MRUListsMoveToTheirOwnSections) {
  TQVUserINIUpgradeV0toV2 U;
  // One old section feeds three new ones. The two lists that have no old entries are still
  // written, with a count of 0, and the old text follows as comments because appending it is on by
  // default.
  U.UpgradeText("[MRUItems]\r\nTemplates_Count=2\r\nTemplates_Item0=a.xml\r\nTemplates_Item1=b.xml\r\n");
  EXPECT_TRUE(U.IsChanged());
  EXPECT_EQ(NewText(U),
            "[Main]\n"
            "FileVersion=2\n"
            "\n"
            "[MRUApplyTemplate]\n"
            "Filename_Count=2\n"
            "Filename_Item0=a.xml\n"
            "Filename_Item1=b.xml\n"
            "\n"
            "[MRUOpenFile]\n"
            "Filename_Count=0\n"
            "\n"
            "[MRUOpenTemplate]\n"
            "Filename_Count=0\n"
            "\n"
            "; [MRUItems]\n"
            "; Templates_Count=2\n"
            "; Templates_Item0=a.xml\n"
            "; Templates_Item1=b.xml\n");
}

TEST(UserINIUpgrade, EveryKnownSectionIsCarriedOver) {
  TQVUserINIUpgradeV0toV2 U;
  // With the old text left out, the expected output holds converted settings only, so a dropped
  // key shows up as plainly missing.
  U.SetAppendOldAsComments(false);
  U.UpgradeText(
      "[Main]\nFileVersion=1\nOther=x\n"
      "[SystemInfo]\nAdminId=abc\n"
      "[lastbrowsepath]\nopenfilesdialog=/data\nOpenTemplate=/t\n"
      "[DlgMainForm]\nLeft=10\nWindowState=wsMaximized\n"
      "[DlgRKScoring]\nTop=5\n"
      "[SleepScoring]\nAutoPage=1\nDefaultReportTemplate=r.fr3\nMode=R&K\n"
      "[TimeWindow]\nSidePanelWidthLeft=3\nSidePanelWidthRight=4\nAnnotationTransparency=50\n"
      "TimeTickFormat=S\nMouseMoveDrawOptions=1\nShowRangeInSignalPane=2\nUnknown=9\n"
      "[AutomaticRespiratoryAnalysis]\nRespFlow_Count=1\nRespFlow_Item0=Flow\nOxygenSaturation_Count=x\n"
      "[AutomaticLMAnalysis]\nEMGLAT_Count=2\nEMGLAT_Item1=LAT\n"
      "[AutomaticBodyPositionAnalysis]\nBodyPos_Count=-3\n");
  // Old names match in any letter case, and keys with no place in the new format (Other, AdminId,
  // OpenTemplate, Mode, Unknown) vanish. AutoPage=1 becomes True. A count that is no number
  // becomes 0, while -3 is carried over with no items. EMGLAT has a count of 2 but no Item0, so an
  // empty Item0 is written and LAT keeps its index 1. The template lists are absent because there
  // was no MRUItems section.
  EXPECT_EQ(NewText(U),
            "[Main]\nFileVersion=2\n\n"
            "[LastBrowsePath]\nOpenFile=/data\n\n"
            "[DlgMainForm]\nLeft=10\nWindowState=wsMaximized\n\n"
            "[DlgRKScoring]\nTop=5\n\n"
            "[SleepAnalysis]\nAutopage=True\nDefaultReportTemplate=r.fr3\n\n"
            "[TimeWindow]\nSidePanelWidthLeft=3\nSidePanelWidthRight=4\nAnnotationTransparency=50\n"
            "TimeTickFormat=S\nMouseMoveDrawOptions=1\nShowRangeInSignalPane=2\n\n"
            "[MRUAutomaticRespiratoryAnalysis]\nSignalRespFlow_Count=1\nSignalRespFlow_Item0=Flow\n"
            "SignalChestEffort_Count=0\nSignalAbdomenEffort_Count=0\nSignalOxygenSaturation_Count=0\n\n"
            "[MRUAutomaticLMAnalysis]\nSignalEMGRAT_Count=0\nSignalEMGLAT_Count=2\nSignalEMGLAT_Item0=\n"
            "SignalEMGLAT_Item1=LAT\n\n"
            "[MRUAutomaticPositionAnalysis]\nSignal_Count=-3\n\n");
}

TEST(UserINIUpgrade, VersionsAndFiles) {
  struct TCase {
    std::string Version;
    bool Upgrades;
  };
  // The number is parsed, not compared as text: "0x2" and " 2 " both read as 2. Later formats such
  // as 3 are left alone. "two" and the empty value give no number, and as [X] holds no current
  // setting, the text counts as old.
  const std::vector<TCase> Cases{{"2", false}, {"3", false}, {"0x2", false}, {" 2 ", false},
                                 {"1", true},  {"-5", true}, {"two", true},  {"", true}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Version);
    TQVUserINIUpgradeV0toV2 U;
    const std::string Old = "[Main]\r\nFileVersion=" + C.Version + "\r\n[X]\r\na=1\r\n";
    U.UpgradeText(Old);
    EXPECT_EQ(U.IsChanged(), C.Upgrades);
    if (!C.Upgrades) {
      EXPECT_EQ(JoinTextLines(U.NewLines()), Old);
    }
  }

  TTempFolder Tmp;
  TQVUserINIUpgradeV0toV2 U;
  // A missing file is no error and leaves nothing to upgrade, whereas a path that exists but
  // cannot be read, such as a folder, throws.
  U.Upgrade(Tmp / "missing.ini");
  EXPECT_TRUE(U.OldLines().empty());
  EXPECT_TRUE(U.NewLines().empty());
  EXPECT_FALSE(U.IsChanged());
  U.Upgrade(Tmp.MakeFile("empty.ini", ""));
  EXPECT_FALSE(U.IsChanged());
  EXPECT_EQ(U.FileName(), Tmp / "empty.ini");
  EXPECT_THROW(U.Upgrade(Tmp.MakeFolder("folder.ini")), EFOpenError);
  // The documents live only while the upgrade runs.
  EXPECT_THROW(U.WriteKey(kvFileVersion, "2"), EProgram);
}

TEST(UserINIUpgrade, ABadAutoPageIsLoggedAndDropped) {
  // Has to exist before the upgrade runs, since the message is logged during it.
  TLogCapture Log;
  TQVUserINIUpgradeV0toV2 U;
  U.SetAppendOldAsComments(false);
  U.UpgradeText("[SleepScoring]\nAutoPage=maybe\nDefaultReportTemplate=r\n");
  // Only the bad key is lost; its neighbour in the same section is still carried over.
  EXPECT_EQ(NewText(U), "[Main]\nFileVersion=2\n\n[SleepAnalysis]\nDefaultReportTemplate=r\n\n");
  ASSERT_EQ(Log.Lines.size(), 1u);
  EXPECT_TRUE(Log.Contains("SleepScoring/AutoPage = \"maybe\" is not a Boolean value"));
}

TEST(UserINIUpgrade, AHugeMRUCountIsCut) {
  TQVUserINIUpgradeV0toV2 U;
  // Missing items are written as empty ones, so without a limit this single line would produce
  // over two billion lines. The count itself is cut to 1000 as well, which keeps it in step with
  // the items.
  U.UpgradeText("[MRUItems]\nTemplates_Count=2147483647\n");
  const auto& L = U.NewLines();
  EXPECT_NE(std::find(L.begin(), L.end(), "Filename_Count=1000"), L.end());
  EXPECT_LT(L.size(), 3100u);
}

// A file without a format number is judged by its keys: settings of the current format where
// the viewer reads them, and nothing the upgrade would move, make it current, and it is kept
// whole. A format number below 2 is upgraded whatever the keys.
TEST(UserINIUpgrade, AFileWithoutAFormatNumberIsJudgedByItsKeys) {
  struct TCase {
    const char* Name;
    std::string Text;
    bool Upgrades;
  };
  // A single old key outweighs any number of current ones, as the SleepScoring case shows.
  // Language and the DlgMainForm keys prove neither format, so a file with nothing else is taken
  // as old.
  const std::vector<TCase> Cases{
      {"current settings", "[Main]\r\nLanguage=EN\r\n[SleepAnalysis]\r\nAutopage=True\r\n", false},
      {"a current MRU list", "[MRUAutomaticLMAnalysis]\r\nSignalEMGLAT_Count=1\r\nSignalEMGLAT_Item0=LAT\r\n", false},
      {"time-window keys, which stay where they were", "[TimeWindow]\r\nTimeTickFormat=S\r\n", false},
      {"current settings with a format number 1", "[Main]\r\nFileVersion=1\r\n[SleepAnalysis]\r\nAutopage=True\r\n",
       true},
      {"an old section beside current settings", "[SleepAnalysis]\r\nMode=R&K\r\n[SleepScoring]\r\nAutoPage=1\r\n",
       true},
      {"the old browse-path key", "[LastBrowsePath]\r\nOpenTemplate=/t\r\nOpenFilesDialog=/d\r\n", true},
      {"an old signal list", "[Annotations]\r\nFontSize=9\r\n[AutomaticLMAnalysis]\r\nemglat_Count=1\r\n", true},
      {"nothing current: the older format", "[Main]\r\nLanguage=EN\r\n[DlgMainForm]\r\nLeft=10\r\n", true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TQVUserINIUpgradeV0toV2 U;
    U.UpgradeText(C.Text);
    EXPECT_EQ(U.IsChanged(), C.Upgrades);
    if (!C.Upgrades) {
      // Compared with the line ends included: a current file must come back exactly as it was,
      // with no format number added.
      EXPECT_EQ(U.NewText(), C.Text);
    }
  }
}

// The keys only a program settings file holds, which the migration tool's user upgrade refuses;
// the viewer's own upgrade of the user file does not ask.
TEST(UserINIUpgrade, AProgramSettingsFileIsRecognised) {
  struct TCase {
    std::string Text;
    std::string Key;
  };
  // The expected key is spelled as in the file, "systeminfo/adminid" included. An empty key marks
  // a text that must be accepted: the SystemInfo section alone is not enough, since
  // HistoryNrOpenFile there does not count and AdminId does.
  const std::vector<TCase> Cases{
      {"[Directories]\nLayout=/l\n[ManualAnalysisUsers]\nUser0=\"jd\",x,\"jd\",\"J D\",1\n",
       "ManualAnalysisUsers/User0"},
      {"[systeminfo]\nadminid=0123\n", "systeminfo/adminid"},
      {"[Main]\nUserINIFileName=%APPDATA%\\u.ini\n", "Main/UserINIFileName"},
      {"[Main]\nAskSetupManualAnalysis=False\n", "Main/AskSetupManualAnalysis"},
      {"[Main]\nLocalINIFileName=u.ini\n", "Main/LocalINIFileName"},
      {"[SCORERS2]\nName=jd\n", "SCORERS2/Name"},
      {"[SleepScoring]\nAutoPage=1\n[SystemInfo]\nHistoryNrOpenFile=5\n[ManualAnalysis]\nAutoSaveInterval=5\n", ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(ProgramSettingsKeyIn(TIniTextIndex(C.Text)), C.Key);
    TQVUserINIUpgradeV0toV2 Tool;
    Tool.RefuseProgramFile = true;
    TQVUserINIUpgradeV0toV2 Viewer;
    // The viewer's upgrader leaves the refusal off and has to get through every text, program
    // settings or not.
    Viewer.UpgradeText(C.Text);
    if (C.Key.empty()) {
      Tool.UpgradeText(C.Text);
      // Turning the refusal on must not alter the result for a file that passes it.
      EXPECT_EQ(Tool.NewText(), Viewer.NewText());
      continue;
    }
    try {
      Tool.UpgradeText(C.Text);
      // ADD_FAILURE records the failure without leaving the test, so the remaining cases still
      // run.
      ADD_FAILURE() << "upgraded";
    } catch (const ESettingsUpgrade& E) {
      EXPECT_EQ(E.Message(), "it is a program settings file (it holds " + C.Key + "), not a user settings file");
    }
    // The refusal comes before any output is kept, so a caller that catches the error finds no
    // half-converted text.
    EXPECT_TRUE(Tool.NewText().empty());
  }
}
