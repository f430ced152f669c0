/*
 * Checks how settings ids and text keys such as "Directories/Layout" map to each other, how a key
 * divides into section and name, how a set of ids behaves, and what text the built-in defaults
 * hold. The id table is tested by a round trip, id to key and back, so a new or removed id has to
 * be matched here in the gap list and the count.
 */
#include "foundation/settings/QuorvelKeyValueId.h"

#include <gtest/gtest.h>

#include "foundation/settings/IniDocument.h"

using namespace quorvel;

TEST(QuorvelKeyValueId, KeyToIdFindsTheFirstIdWhoseKeyStartsTheText) {
  const TQuorvelSettingsKeyIdConverter C;
  struct TCase {
    std::string Key;
    int32_t Id;
  };
  // The stored key only has to start the text, so one id serves a whole family: DefTextColor7
  // gives kvDefaultAnnotationTextColor, and both Filename_Item2 and Filename_Count give
  // kvMRUOpenFile. Case is ignored, as the first row shows: the defaults spell that key
  // SystemInfo/AdminId.
  const std::vector<TCase> Cases{
      {"systeminfo/adminid", kvAdminPasswordMD5},
      {"Annotations/DefTextColor7", kvDefaultAnnotationTextColor},
      {"Annotations/DefBarColor0", kvDefaultAnnotationBarColor},
      {"ManualAnalysisUsers/User3", kvManualAnalysisUsers},
      {"MRUOpenFile/Filename_Item2", kvMRUOpenFile},
      {"MRUOpenFile/Filename_Count", kvMRUOpenFile},
      {"DlgMainForm/WindowState", kvDlgMainForm},
      {"SleepAnalysis/AutoPage", kvSleepAnalysisAutopage},
  };
  for (const TCase& T : Cases) {
    SCOPED_TRACE(T.Key);
    EXPECT_EQ(C.KeyToId(T.Key), T.Id);
  }
  // Sharing a section is not enough: DlgMainForm/Left fails because the key's name is WindowState.
  // Annotations/DefBar fails because it is shorter than the key it resembles; the key must start
  // the text, not the text the key. The empty text is a miss as well.
  for (const char* Missing : {"DlgMainForm/Left", "", "Main", "Annotations/DefBar"}) {
    SCOPED_TRACE(Missing);
    try {
      C.KeyToId(Missing);
      FAIL();
    } catch (const ESettingsKeyConverter& E) {
      EXPECT_STREQ(E.what(), "Key not found");
    }
  }
}

TEST(QuorvelKeyValueId, EveryIdHasItsOwnKeyAndName) {
  const TQuorvelSettingsKeyIdConverter C;
  int32_t Count = 0;
  // Starts one below the first id and goes up to QuorvelKeyValueIdCount itself, so that numbers
  // just outside the range are asked for at both ends.
  for (int32_t Id = -1; Id <= QuorvelKeyValueIdCount; ++Id) {
    SCOPED_TRACE(Id);
    const bool Gap = Id < 0 || Id == 45 || Id == 48 || Id == 49 || Id == 50 || Id == 72 || Id >= 87;
    EXPECT_EQ(IsQuorvelKeyValueId(Id), !Gap);
    if (Gap) {
      EXPECT_EQ(C.IdToKey(Id), "");
      EXPECT_EQ(QuorvelKeyValueIdName(Id), "");
      continue;
    }
    ++Count;
    std::string Section, Name;
    // SplitKey returns true only when both parts are there, so this holds the table to keys with a
    // section and a name.
    EXPECT_TRUE(TCustomKeyIdConverter::SplitKey(C.IdToKey(Id), Section, true, Name));
    EXPECT_EQ(C.KeyToId(C.IdToKey(Id)), Id);  // no key of the table starts another one
    EXPECT_EQ(QuorvelKeyValueIdName(Id).substr(0, 2), "kv");
  }
  // 0 to 86 are 87 numbers; without the five gaps 45, 48, 49, 50 and 72, 82 remain. Filling a gap
  // or adding an id changes both this count and Gap above.
  EXPECT_EQ(Count, 82);
  EXPECT_EQ(QuorvelKeyValueIdName(kvDirUserLayout), "kvDirUserLayout");
  EXPECT_EQ(QuorvelKeyText(kvUserIniFilename), "Main/UserINIFileName");
}

TEST(QuorvelKeyValueId, SplitKey) {
  struct TCase {
    std::string Key;
    bool AsSection;
    bool Ok;
    std::string Section;
    std::string Name;
  };
  // The cut is at the last separator: "A/B/ c " gives section A/B and name c, with the spaces
  // round the name trimmed. AsSection decides whether the section loses its closing slash. The
  // result is false when either part is empty, yet the other part is still handed out.
  const std::vector<TCase> Cases{
      {"Directories/Layout", false, true, "Directories/", "Layout"},
      {"Directories/Layout", true, true, "Directories", "Layout"},
      {"A/B/ c ", true, true, "A/B", "c"},
      {"NoSeparator", true, false, "", "NoSeparator"},
      {"/Name", true, false, "", "Name"},
      {"Section/", false, false, "Section/", ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Key);
    // Preset so that an output left unwritten shows up, also in the rows where SplitKey returns
    // false.
    std::string Section = "junk", Name = "junk";
    EXPECT_EQ(TCustomKeyIdConverter::SplitKey(C.Key, Section, C.AsSection, Name), C.Ok);
    EXPECT_EQ(Section, C.Section);
    EXPECT_EQ(Name, C.Name);
  }
}

TEST(QuorvelKeyValueId, IdSet) {
  TQuorvelKeyValueIds Ids;
  EXPECT_TRUE(Ids.Empty());
  // Included in the opposite order to the one Ids() is expected to give, so the list cannot simply
  // follow insertion.
  Ids.Include(kvVideoFileSearchMinCharacters);
  Ids.Include(kvAdminPasswordMD5);
  EXPECT_TRUE(Ids.Contains(kvAdminPasswordMD5));
  EXPECT_EQ(Ids.Ids(), (std::vector<TQuorvelKeyValueId>{kvAdminPasswordMD5, kvVideoFileSearchMinCharacters}));
  Ids.Exclude(kvAdminPasswordMD5);
  EXPECT_FALSE(Ids.Contains(kvAdminPasswordMD5));
}

TEST(QuorvelKeyValueId, BuiltInDefaults) {
  // The whole of layer 1, as the settings files show it.
  const std::string Expected =
      "[Main]\n"
      "UserINIFileName=%APPDATA%\\Quorvel\\quorvel_user.ini\n"
      "\n"
      "[SystemInfo]\n"
      "AdminId=\n"
      "HistoryNrApplyTemplate=10\n"
      "HistoryNrOpenFile=10\n"
      "HistoryNrOpenTemplate=10\n"
      "MaxNrUserLayoutFilesToKeep=-1\n"
      "\n"
      "[Directories]\n"
      "AutomaticAnalysis=%COMMON_APPDATA%\\Quorvel\\AutomaticAnalysis\n"
      "ConsensusHypnogram=%APPDATA%\\Quorvel\\Consensus\n"
      "Export=%APPDATA%\\Quorvel\\Export\n"
      "LabTemplate=%COMMON_APPDATA%\\Quorvel\\Template\n"
      "Layout=%APPDATA%\\Quorvel\\Layout\n"
      "ManualAnalysis=%COMMON_APPDATA%\\Quorvel\\ManualAnalysis\n"
      "NeuroLoopGainAnalysis=%APPDATA%\\Quorvel\\NeuroLoopGainAnalysis\n"
      "TonicEMGAnalysis=%APPDATA%\\Quorvel\\TonicEMGAnalysis\n"
      "Krel=%COMMON_APPDATA%\\Quorvel\\Krel\n"
      "Overview=%COMMON_APPDATA%\\Quorvel\\Overview\n"
      "ReportTemplate=%COMMON_APPDATA%\\Quorvel\\ReportTemplate\n"
      "ThresholdResults=%APPDATA%\\Quorvel\\ThresholdAnalysis\n"
      "UserTemplate=%APPDATA%\\Quorvel\\Template\n"
      "VideoInfoFiles=%COMMON_APPDATA%\\Quorvel\\Video\n"
      "VideoFiles=%COMMON_APPDATA%\\Quorvel\\Video\n"
      "\n"
      "[Files]\n"
      "SequentialFileSearchEnabled=True\n"
      "SequentialFileSearchMinCharacters=10\n"
      "SequentialFileSearchMaxSeparation=600\n"
      "SequentialFileSearchSubdirectories=False\n"
      "VideoFileSearchEnabled=True\n"
      "VideoFileSearchMinCharacters=10\n"
      "\n"
      "[TimeWindow]\n"
      "AnnotationTransparency=0\n"
      "MouseMoveDrawOptions=3\n"
      "ShowRangeInSignalPane=0\n"
      "SidePanelWidthLeft=0\n"
      "SidePanelWidthRight=0\n"
      "TimeTickFormat=H\n"
      "ShowHintAnnotation=True\n"
      "ShowHintSignal=True\n"
      "\n"
      "[Annotations]\n"
      "DefBarColor0=clRed\n"
      "DefBarColor1=clLime\n"
      "DefBarColor2=clYellow\n"
      "DefBarColor3=clBlue\n"
      "DefBarColor4=clFuchsia\n"
      "DefBarColor5=clTeal\n"
      "DefBarColor6=clPurple\n"
      "DefBarColor7=clOlive\n"
      "DefTextColor0=clBlack\n"
      "DefTextColor1=clBlack\n"
      "DefTextColor2=clBlack\n"
      "DefTextColor3=clWhite\n"
      "DefTextColor4=clBlack\n"
      "DefTextColor5=clWhite\n"
      "DefTextColor6=clWhite\n"
      "DefTextColor7=clWhite\n"
      "FontName=Tahoma\n"
      "FontSize=8\n"
      "\n"
      "[Calibration]\n"
      "DefaultCalibrationValues=\"EEG\",50,-50,\"uV\";\"EMG\",-100,100,\"uV\";\"EOG\",-125,125,\"uV\";"
      "\"ECG\",-100,100,\"uV\";\"Pulse\",50,200,\"BPM\";\"SaO2\",75,100,\"%\";\"Hypnogram\",-0.9,6.9,\"\"\n"
      "DefaultMarkerSizes=\"\"EEG\",\"((?i)^EEG)\",75,\"uV\",1\";\"\"EMG\",\"((?i)^EMG)\",7,\"uV\",0.5\";"
      "\"\"Respiration\",\"((?i)^Resp)\",25%,\"\",10\"\n"
      "\n"
      "[ManualAnalysis]\n"
      "AutoSaveInterval=5\n"
      "\n"
      "[SleepAnalysis]\n"
      "AutoPage=True\n"
      "EpochDuration=30\n"
      "Mode=AASM2007\n"
      "SidePanelWidthLeft=5\n"
      "SidePanelWidthRight=5\n"
      "\n"
      "[AutomaticPositionAnalysis]\n"
      "Devices=\n"
      "\n"
      "[AutomaticRespiratoryAnalysis]\n"
      "DesaturationDurationMin=1\n"
      "DesaturationThreshold=4\n"
      "SaO2ValidMax=100\n"
      "SaO2ValidMin=50\n"
      "\n"
      "[AutomaticLMAnalysis]\n"
      "Threshold=7\n"
      "LMIntervalHistogramExportFilename=\n"
      "\n"
      "[AutomaticPulseRateAnalysis]\n"
      "PulseRateValidMax=150\n"
      "PulseRateValidMin=40\n"
      "\n"
      "[LastBrowsePath]\n"
      "OpenTemplate=%COMMON_APPDATA%\\Quorvel\\Template\n"
      "\n";
  // Compared line by line, so the order of sections and keys and the blank line after each section
  // count as much as the values. Other tests lean on these values: a bad epoch duration is
  // expected to fall back to the 30 given here.
  EXPECT_EQ(SplitTextLines(Expected), QuorvelDefaultSettingsLines());
}
