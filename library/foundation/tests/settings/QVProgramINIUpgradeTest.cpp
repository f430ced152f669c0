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
  std::string Text;
  for (const std::string& Line : U.NewLines()) Text += Line + "\n";
  return Text;
}

}  // namespace

TEST(UserINIUpgrade, MRUListsMoveToTheirOwnSections) {
  TQVUserINIUpgradeV0toV2 U;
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
  TLogCapture Log;
  TQVUserINIUpgradeV0toV2 U;
  U.SetAppendOldAsComments(false);
  U.UpgradeText("[SleepScoring]\nAutoPage=maybe\nDefaultReportTemplate=r\n");
  EXPECT_EQ(NewText(U), "[Main]\nFileVersion=2\n\n[SleepAnalysis]\nDefaultReportTemplate=r\n\n");
  ASSERT_EQ(Log.Lines.size(), 1u);
  EXPECT_TRUE(Log.Contains("SleepScoring/AutoPage = \"maybe\" is not a Boolean value"));
}

TEST(UserINIUpgrade, AHugeMRUCountIsCut) {
  TQVUserINIUpgradeV0toV2 U;
  U.UpgradeText("[MRUItems]\nTemplates_Count=2147483647\n");
  const auto& L = U.NewLines();
  EXPECT_NE(std::find(L.begin(), L.end(), "Filename_Count=1000"), L.end());
  EXPECT_LT(L.size(), 3100u);
}
