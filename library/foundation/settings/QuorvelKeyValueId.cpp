// The key table, the id/key converter and the built-in default text.
#include "foundation/settings/QuorvelKeyValueId.h"

#include <array>
#include <initializer_list>

#include "foundation/TextHelpers.h"
#include "foundation/settings/IniDocument.h"

namespace quorvel {

namespace {

// One row of the key table. The texts are string literals, so pointers to them stay good for the
// whole program and the table can be constexpr. Row order carries no meaning, because rows are
// found by id through IndexById; the numeric order of the ids does matter, to KeyToId.
struct TKeyEntry {
  TQuorvelKeyValueId Id;
  const char* Name;
  // Section and name joined by the last slash, as NamePart cuts them. For a family of keys this is
  // only the common beginning: "MRUOpenFile/Filename" stands for Filename_Count and
  // Filename_ItemN, and "Annotations/DefBarColor" for DefBarColor0 and its followers.
  const char* Key;
  // An empty text is not the same as null: it gives a line with nothing after the equals sign,
  // such as "AdminId=".
  const char* Default;  // null: the built-in text has no line for the key
};

// Default display calibrations: label, minimum, maximum, unit. (The EEG entry has its
// minimum above its maximum: EEG is drawn negative up.)
constexpr const char* DefaultCalibrationsText =
    "\"EEG\",50,-50,\"uV\";\"EMG\",-100,100,\"uV\";\"EOG\",-125,125,\"uV\";\"ECG\",-100,100,\"uV\";"
    "\"Pulse\",50,200,\"BPM\";\"SaO2\",75,100,\"%\";\"Hypnogram\",-0.9,6.9,\"\"";

// Default mouse-marker sizes: each entry enclosed as a whole in one pair of quotes.
constexpr const char* DefaultMarkerSizesText =
    "\"\"EEG\",\"((?i)^EEG)\",75,\"uV\",1\";\"\"EMG\",\"((?i)^EMG)\",7,\"uV\",0.5\";"
    "\"\"Respiration\",\"((?i)^Resp)\",25%,\"\",10\"";

// clang-format off
constexpr std::array<TKeyEntry, 82> KeyTable{{
    {kvAdminPasswordMD5, "kvAdminPasswordMD5", "SystemInfo/AdminId", ""},
    {kvAnalysisAutoSaveInterval, "kvAnalysisAutoSaveInterval", "ManualAnalysis/AutoSaveInterval", "5"},
    {kvAnnotationFontName, "kvAnnotationFontName", "Annotations/FontName", "Tahoma"},
    {kvAnnotationFontSize, "kvAnnotationFontSize", "Annotations/FontSize", "8"},
    {kvAnnotationTransparency, "kvAnnotationTransparency", "TimeWindow/AnnotationTransparency", "0"},
    {kvAskSetupManualAnalysis, "kvAskSetupManualAnalysis", "Main/AskSetupManualAnalysis", nullptr},
    {kvAutomaticLMAnalysisThreshold, "kvAutomaticLMAnalysisThreshold", "AutomaticLMAnalysis/Threshold", "7"},
    {kvAutomaticLMAnalysisLMIntervalHistogramFilename, "kvAutomaticLMAnalysisLMIntervalHistogramFilename",
     "AutomaticLMAnalysis/LMIntervalHistogramExportFilename", ""},
    {kvAutomaticPositionAnalysisDevices, "kvAutomaticPositionAnalysisDevices", "AutomaticPositionAnalysis/Devices", ""},
    {kvAutomaticPulseRateAnalysisValidMin, "kvAutomaticPulseRateAnalysisValidMin",
     "AutomaticPulseRateAnalysis/PulseRateValidMin", "40"},
    {kvAutomaticPulseRateAnalysisValidMax, "kvAutomaticPulseRateAnalysisValidMax",
     "AutomaticPulseRateAnalysis/PulseRateValidMax", "150"},
    {kvAutomaticSaO2AnalysisDurationMin, "kvAutomaticSaO2AnalysisDurationMin",
     "AutomaticRespiratoryAnalysis/DesaturationDurationMin", "1"},
    {kvAutomaticSaO2AnalysisValidMin, "kvAutomaticSaO2AnalysisValidMin", "AutomaticRespiratoryAnalysis/SaO2ValidMin",
     "50"},
    {kvAutomaticSaO2AnalysisValidMax, "kvAutomaticSaO2AnalysisValidMax", "AutomaticRespiratoryAnalysis/SaO2ValidMax",
     "100"},
    {kvAutomaticSaO2AnalysisThreshold, "kvAutomaticSaO2AnalysisThreshold",
     "AutomaticRespiratoryAnalysis/DesaturationThreshold", "4"},
    {kvDefaultAnnotationBarColor, "kvDefaultAnnotationBarColor", "Annotations/DefBarColor", nullptr},
    {kvDefaultAnnotationTextColor, "kvDefaultAnnotationTextColor", "Annotations/DefTextColor", nullptr},
    {kvDefaultCalibrations, "kvDefaultCalibrations", "Calibration/DefaultCalibrationValues", DefaultCalibrationsText},
    {kvDefaultMarkerSizes, "kvDefaultMarkerSizes", "Calibration/DefaultMarkerSizes", DefaultMarkerSizesText},
    {kvDirAutomaticAnalysis, "kvDirAutomaticAnalysis", "Directories/AutomaticAnalysis",
     "%COMMON_APPDATA%\\Quorvel\\AutomaticAnalysis"},
    {kvDirConsensusHypnogram, "kvDirConsensusHypnogram", "Directories/ConsensusHypnogram",
     "%APPDATA%\\Quorvel\\Consensus"},
    {kvDirEDFExport, "kvDirEDFExport", "Directories/Export", "%APPDATA%\\Quorvel\\Export"},
    {kvDirLabTemplate, "kvDirLabTemplate", "Directories/LabTemplate", "%COMMON_APPDATA%\\Quorvel\\Template"},
    {kvDirManualAnalysis, "kvDirManualAnalysis", "Directories/ManualAnalysis",
     "%COMMON_APPDATA%\\Quorvel\\ManualAnalysis"},
    {kvDirNeuroLoopGainAnalysisResult, "kvDirNeuroLoopGainAnalysisResult", "Directories/NeuroLoopGainAnalysis",
     "%APPDATA%\\Quorvel\\NeuroLoopGainAnalysis"},
    {kvDirOverview, "kvDirOverview", "Directories/Overview", "%COMMON_APPDATA%\\Quorvel\\Overview"},
    {kvDirReportTemplate, "kvDirReportTemplate", "Directories/ReportTemplate",
     "%COMMON_APPDATA%\\Quorvel\\ReportTemplate"},
    {kvDirKrel, "kvDirKrel", "Directories/Krel", "%COMMON_APPDATA%\\Quorvel\\Krel"},
    {kvDirThresholdAnalysisResult, "kvDirThresholdAnalysisResult", "Directories/ThresholdResults",
     "%APPDATA%\\Quorvel\\ThresholdAnalysis"},
    {kvDirTonicEMGAnalysisResult, "kvDirTonicEMGAnalysisResult", "Directories/TonicEMGAnalysis",
     "%APPDATA%\\Quorvel\\TonicEMGAnalysis"},
    {kvDirUserLayout, "kvDirUserLayout", "Directories/Layout", "%APPDATA%\\Quorvel\\Layout"},
    {kvDirUserTemplate, "kvDirUserTemplate", "Directories/UserTemplate", "%APPDATA%\\Quorvel\\Template"},
    {kvDirVideoFiles, "kvDirVideoFiles", "Directories/VideoFiles", "%COMMON_APPDATA%\\Quorvel\\Video"},
    {kvDirVideoInfoFiles, "kvDirVideoInfoFiles", "Directories/VideoInfoFiles", "%COMMON_APPDATA%\\Quorvel\\Video"},
    {kvDlgAddUserAnnotation, "kvDlgAddUserAnnotation", "DlgAddUserAnnotation/WindowState", nullptr},
    {kvDlgMainForm, "kvDlgMainForm", "DlgMainForm/WindowState", nullptr},
    {kvDlgShowSelectionPercentage, "kvDlgShowSelectionPercentage", "DlgShowSelectionPercentage/WindowState", nullptr},
    {kvDlgSleepStaging, "kvDlgSleepStaging", "DlgSleepStaging/WindowState", nullptr},
    {kvDontShowAgainAppliedDCunAttenuator, "kvDontShowAgainAppliedDCunAttenuator",
     "DontShowAgain/AppliedDCunAttenuator", nullptr},
    {kvHistoryNrApplyTemplate, "kvHistoryNrApplyTemplate", "SystemInfo/HistoryNrApplyTemplate", "10"},
    {kvHistoryNrOpenFile, "kvHistoryNrOpenFile", "SystemInfo/HistoryNrOpenFile", "10"},
    {kvHistoryNrOpenTemplate, "kvHistoryNrOpenTemplate", "SystemInfo/HistoryNrOpenTemplate", "10"},
    {kvHypnogramJumpOnUnscored, "kvHypnogramJumpOnUnscored", "TimeWindow/HypnogramJumpOnUnscored", nullptr},
    {kvHypnogramJumpOnMovementTime, "kvHypnogramJumpOnMovementTime", "TimeWindow/HypnogramJumpOnMovementTime",
     nullptr},
    {kvFileVersion, "kvFileVersion", "Main/FileVersion", nullptr},
    {kvLastBrowsePathOpenFile, "kvLastBrowsePathOpenFile", "LastBrowsePath/OpenFile", nullptr},
    {kvLastBrowsePathOpenTemplate, "kvLastBrowsePathOpenTemplate", "LastBrowsePath/OpenTemplate",
     "%COMMON_APPDATA%\\Quorvel\\Template"},
    {kvManualAnalysisUsers, "kvManualAnalysisUsers", "ManualAnalysisUsers/User", nullptr},
    {kvMaxNrUserLayoutFilesToKeep, "kvMaxNrUserLayoutFilesToKeep", "SystemInfo/MaxNrUserLayoutFilesToKeep", "-1"},
    {kvMRUAutomaticLMAnalysisSignalEMGLAT, "kvMRUAutomaticLMAnalysisSignalEMGLAT",
     "MRUAutomaticLMAnalysis/SignalEMGLAT", nullptr},
    {kvMRUAutomaticLMAnalysisSignalEMGRAT, "kvMRUAutomaticLMAnalysisSignalEMGRAT",
     "MRUAutomaticLMAnalysis/SignalEMGRAT", nullptr},
    {kvMRUAutomaticPositionAnalysisSignal, "kvMRUAutomaticPositionAnalysisSignal",
     "MRUAutomaticPositionAnalysis/Signal", nullptr},
    {kvMRUAutomaticPulseRateAnalysisSignal, "kvMRUAutomaticPulseRateAnalysisSignal",
     "MRUAutomaticPulseRateAnalysis/Signal", nullptr},
    {kvMRUAutomaticRespiratoryAnalysisSignalRespFlow, "kvMRUAutomaticRespiratoryAnalysisSignalRespFlow",
     "MRUAutomaticRespiratoryAnalysis/SignalRespFlow", nullptr},
    {kvMRUAutomaticRespiratoryAnalysisSignalChestEffort, "kvMRUAutomaticRespiratoryAnalysisSignalChestEffort",
     "MRUAutomaticRespiratoryAnalysis/SignalChestEffort", nullptr},
    {kvMRUAutomaticRespiratoryAnalysisSignalAbdomenEffort, "kvMRUAutomaticRespiratoryAnalysisSignalAbdomenEffort",
     "MRUAutomaticRespiratoryAnalysis/SignalAbdomenEffort", nullptr},
    {kvMRUAutomaticRespiratoryAnalysisSignalOxygenSaturation,
     "kvMRUAutomaticRespiratoryAnalysisSignalOxygenSaturation", "MRUAutomaticRespiratoryAnalysis/SignalOxygenSaturation",
     nullptr},
    {kvMRUAutomaticTonicEMGAnalysisSignal, "kvMRUAutomaticTonicEMGAnalysisSignal",
     "MRUAutomaticTonicEMGAnalysis/SignalTonicEMG", nullptr},
    {kvMRUApplyTemplate, "kvMRUApplyTemplate", "MRUApplyTemplate/Filename", nullptr},
    {kvMRUOpenFile, "kvMRUOpenFile", "MRUOpenFile/Filename", nullptr},
    {kvMRUOpenTemplate, "kvMRUOpenTemplate", "MRUOpenTemplate/Filename", nullptr},
    {kvMRUDlgThresholdAnalysis, "kvMRUDlgThresholdAnalysis", "MRUDlgThresholdAnalysis/Filename", nullptr},
    {kvSequentialFileSearchEnabled, "kvSequentialFileSearchEnabled", "Files/SequentialFileSearchEnabled", "True"},
    {kvSequentialFileSearchMinCharacters, "kvSequentialFileSearchMinCharacters",
     "Files/SequentialFileSearchMinCharacters", "10"},
    {kvSequentialFileSearchMaxSeparation, "kvSequentialFileSearchMaxSeparation",
     "Files/SequentialFileSearchMaxSeparation", "600"},
    {kvSequentialFileSearchSubdirectories, "kvSequentialFileSearchSubdirectories",
     "Files/SequentialFileSearchSubdirectories", "False"},
    {kvShowHintAnnotation, "kvShowHintAnnotation", "TimeWindow/ShowHintAnnotation", "True"},
    {kvShowHintSignal, "kvShowHintSignal", "TimeWindow/ShowHintSignal", "True"},
    {kvSignalPaneShowRange, "kvSignalPaneShowRange", "TimeWindow/ShowRangeInSignalPane", "0"},
    {kvSleepAnalysisAutopage, "kvSleepAnalysisAutopage", "SleepAnalysis/Autopage", "True"},
    {kvSleepAnalysisDefaultReportTemplate, "kvSleepAnalysisDefaultReportTemplate",
     "SleepAnalysis/DefaultReportTemplate", nullptr},
    {kvSleepAnalysisEpochDuration, "kvSleepAnalysisEpochDuration", "SleepAnalysis/EpochDuration", "30"},
    {kvSleepAnalysisMode, "kvSleepAnalysisMode", "SleepAnalysis/Mode", "AASM2007"},
    {kvSleepAnalysisTimeWindowSidePanelWidthLeft, "kvSleepAnalysisTimeWindowSidePanelWidthLeft",
     "SleepAnalysis/SidePanelWidthLeft", "5"},
    {kvSleepAnalysisTimeWindowSidePanelWidthRight, "kvSleepAnalysisTimeWindowSidePanelWidthRight",
     "SleepAnalysis/SidePanelWidthRight", "5"},
    {kvTimeWindowMouseMoveDrawOptions, "kvTimeWindowMouseMoveDrawOptions", "TimeWindow/MouseMoveDrawOptions", "3"},
    {kvTimeWindowSidePanelWidthLeft, "kvTimeWindowSidePanelWidthLeft", "TimeWindow/SidePanelWidthLeft", "0"},
    {kvTimeWindowSidePanelWidthRight, "kvTimeWindowSidePanelWidthRight", "TimeWindow/SidePanelWidthRight", "0"},
    {kvTimeWindowTimetickFormat, "kvTimeWindowTimetickFormat", "TimeWindow/TimeTickFormat", "H"},
    {kvUserIniFilename, "kvUserIniFilename", "Main/UserINIFileName", "%APPDATA%\\Quorvel\\quorvel_user.ini"},
    {kvVideoFileSearchEnabled, "kvVideoFileSearchEnabled", "Files/VideoFileSearchEnabled", "True"},
    {kvVideoFileSearchMinCharacters, "kvVideoFileSearchMinCharacters", "Files/VideoFileSearchMinCharacters", "10"},
}};
// clang-format on

// Index of each id in KeyTable; -1 for the gaps.
const std::array<int, QuorvelKeyValueIdCount>& IndexById() {
  // Built on the first call and shared by later ones. Initialization of a local static runs once
  // even when several threads arrive together.
  static const std::array<int, QuorvelKeyValueIdCount> Index = [] {
    std::array<int, QuorvelKeyValueIdCount> A{};
    // Zero is a real index, that of the first row, so the gaps need a value that cannot be one.
    A.fill(-1);
    // The id itself is the subscript and is not checked here, so an id in the table has to be
    // below QuorvelKeyValueIdCount. Were an id listed twice, the later row would win.
    for (size_t I = 0; I < KeyTable.size(); ++I) A[static_cast<size_t>(KeyTable[I].Id)] = static_cast<int>(I);
    return A;
  }();
  return Index;
}

// The one way from an id to its row, which the other lookups here share. Null means that the
// number is out of range or falls in a gap between ids; callers that take arbitrary numbers must
// test for it.
const TKeyEntry* Entry(int32_t Id) {
  // The range test has to come before the cast below: -1 as size_t would be a huge subscript.
  if (Id < 0 || Id >= QuorvelKeyValueIdCount) return nullptr;
  const int I = IndexById()[static_cast<size_t>(Id)];
  return I < 0 ? nullptr : &KeyTable[static_cast<size_t>(I)];
}

// The part of a key after its last slash, so "SystemInfo/AdminId" gives "AdminId". Without a slash
// rfind returns npos, and npos + 1 wraps to 0, which gives the whole key.
std::string NamePart(const char* Key) {
  const std::string K(Key);
  return K.substr(K.rfind('/') + 1);
}

}  // namespace

// Takes a plain integer, so a number from elsewhere can be tested before it is cast to the
// enumeration. A number inside the range that has no row in the table is refused too.
bool IsQuorvelKeyValueId(int32_t Id) { return Entry(Id) != nullptr; }

// The identifier's spelling as held in the table, not the settings key; an unknown id gives an
// empty string and no exception.
std::string QuorvelKeyValueIdName(int32_t Id) {
  const TKeyEntry* E = Entry(Id);
  return E ? E->Name : "";
}

// Lists the members in ascending id order, whatever order they were added in, because the bit
// position is the id. The bits are not compared with the key table here.
std::vector<TQuorvelKeyValueId> TQuorvelKeyValueIds::Ids() const {
  std::vector<TQuorvelKeyValueId> R;
  for (size_t I = 0; I < FBits.size(); ++I) {
    if (FBits.test(I)) R.push_back(static_cast<TQuorvelKeyValueId>(I));
  }
  return R;
}

// Cuts at the last separator, so if that is a slash, "A/B/Name" gives section "A/B" and name
// "Name". Only the name is trimmed; spaces in the section stay. Both outputs are set even when the
// result is false. Section and Name must be other strings than Key, since one of them is written
// while Key is still to be read.
bool TCustomKeyIdConverter::SplitKey(const std::string& Key, std::string& Section, bool AsSection, std::string& Name) {
  const size_t Slash = Key.rfind(Separator());
  // A key without a separator still yields its name, but the result is false because there is no
  // section.
  if (Slash == std::string::npos) {
    Section.clear();
    Name = Trim(Key);
    return false;
  }
  Name = Trim(std::string_view(Key).substr(Slash + 1));
  Section = Key.substr(0, Slash);
  // Judged before the separator is appended below; afterwards an empty section would hold the
  // separator and pass as filled.
  const bool Ok = !Section.empty() && !Name.empty();
  // With AsSection false the section keeps its separator at the end, so that Section + Name makes
  // a full key again.
  if (!AsSection) Section += Separator();
  return Ok;
}

// Finds the id whose table key begins the given key, so numbered keys lead to their family:
// "Annotations/DefBarColor3" gives kvDefaultAnnotationBarColor. The match is not exact, and
// IdToKey on the result returns the table key without the "3". A key that no row begins, the empty
// one included, raises ESettingsKeyConverter.
int32_t TQuorvelSettingsKeyIdConverter::KeyToId(const std::string& Key) const {
  // Ascending id order decides which family a longer key belongs to.
  for (int32_t Id = 0; Id < QuorvelKeyValueIdCount; ++Id) {
    // Gaps between the ids have no row and are passed over.
    const TKeyEntry* E = Entry(Id);
    if (E != nullptr && StartsTextAscii(E->Key, Key)) return Id;
  }
  throw ESettingsKeyConverter("Key not found");
}

// Unlike KeyToId this does not raise for an unknown id but returns an empty string, which the
// caller has to check for.
std::string TQuorvelSettingsKeyIdConverter::IdToKey(int32_t Id) const {
  const TKeyEntry* E = Entry(Id);
  return E ? E->Key : "";
}

// Spares the caller a converter object of its own; an id without a row gives an empty string, as
// in IdToKey.
std::string QuorvelKeyText(TQuorvelKeyValueId Id) { return TQuorvelSettingsKeyIdConverter().IdToKey(Id); }

// The lines are put together on the first call and kept until the program ends, so the returned
// reference stays valid and later calls cost nothing. Values come from the key table except for
// the colours and AutoPage, which are written out below.
const std::vector<std::string>& QuorvelDefaultSettingsLines() {
  static const std::vector<std::string> Lines = [] {
    std::vector<std::string> L;
    // Adds a heading and one "name=default" line for each id, in the order given. Two rules hold
    // for the ids: each needs a row with a non-null Default, since a null pointer must not be
    // appended to a string, and its key must lie in the section called Name, because only the name
    // part is written and nothing compares the two.
    const auto Section = [&L](const char* Name, std::initializer_list<TQuorvelKeyValueId> Ids) {
      L.push_back(std::string("[") + Name + "]");
      for (TQuorvelKeyValueId Id : Ids) {
        const TKeyEntry* E = Entry(Id);
        L.push_back(NamePart(E->Key) + "=" + E->Default);
      }
    };
    // An empty line closes each section, the last one included, so the list ends with an empty
    // string.
    const auto End = [&L] { L.emplace_back(); };
    Section("Main", {kvUserIniFilename});
    End();
    Section("SystemInfo", {kvAdminPasswordMD5, kvHistoryNrApplyTemplate, kvHistoryNrOpenFile, kvHistoryNrOpenTemplate,
                           kvMaxNrUserLayoutFilesToKeep});
    End();
    // Lines take the name from the key and not from the identifier: kvDirEDFExport becomes
    // "Export=%APPDATA%\Quorvel\Export". The parts between percent signs are written as they stand
    // and not expanded here.
    Section("Directories", {kvDirAutomaticAnalysis, kvDirConsensusHypnogram, kvDirEDFExport, kvDirLabTemplate,
                            kvDirUserLayout, kvDirManualAnalysis, kvDirNeuroLoopGainAnalysisResult,
                            kvDirTonicEMGAnalysisResult, kvDirKrel, kvDirOverview, kvDirReportTemplate,
                            kvDirThresholdAnalysisResult, kvDirUserTemplate, kvDirVideoInfoFiles, kvDirVideoFiles});
    End();
    Section("Files",
            {kvSequentialFileSearchEnabled, kvSequentialFileSearchMinCharacters, kvSequentialFileSearchMaxSeparation,
             kvSequentialFileSearchSubdirectories, kvVideoFileSearchEnabled, kvVideoFileSearchMinCharacters});
    End();
    // kvAnnotationTransparency belongs here and not under Annotations, since its key is
    // "TimeWindow/AnnotationTransparency". The two HypnogramJump ids of this section have a null
    // default and so cannot be listed.
    Section("TimeWindow", {kvAnnotationTransparency, kvTimeWindowMouseMoveDrawOptions, kvSignalPaneShowRange,
                           kvTimeWindowSidePanelWidthLeft, kvTimeWindowSidePanelWidthRight, kvTimeWindowTimetickFormat,
                           kvShowHintAnnotation, kvShowHintSignal});
    End();
    // The table has null defaults for the two colour keys because one row stands for a numbered
    // family; the values are held here instead.
    static constexpr std::array<const char*, 8> BarColors{"clRed",     "clLime", "clYellow", "clBlue",
                                                          "clFuchsia", "clTeal", "clPurple", "clOlive"};
    // Numbered like the bar colours: DefBarColor3 is clBlue and DefTextColor3 is clWhite. A colour
    // added to one list needs its partner in the other.
    static constexpr std::array<const char*, 8> TextColors{"clBlack", "clBlack", "clBlack", "clWhite",
                                                           "clBlack", "clWhite", "clWhite", "clWhite"};
    // Only the heading: the numbered colour lines have no ids of their own, and the font lines are
    // to follow them.
    Section("Annotations", {});
    // The number starts at 0 and is joined directly to the name, giving "DefBarColor0=clRed" up to
    // "DefBarColor7=clOlive".
    for (size_t I = 0; I < BarColors.size(); ++I) L.push_back("DefBarColor" + std::to_string(I) + "=" + BarColors[I]);
    for (size_t I = 0; I < TextColors.size(); ++I) {
      L.push_back("DefTextColor" + std::to_string(I) + "=" + TextColors[I]);
    }
    for (TQuorvelKeyValueId Id : {kvAnnotationFontName, kvAnnotationFontSize}) {
      L.push_back(NamePart(Entry(Id)->Key) + "=" + Entry(Id)->Default);
    }
    End();
    Section("Calibration", {kvDefaultCalibrations, kvDefaultMarkerSizes});
    End();
    Section("ManualAnalysis", {kvAnalysisAutoSaveInterval});
    End();
    // The Autopage key is written "AutoPage" here; lookups ignore case.
    L.emplace_back("[SleepAnalysis]");
    // The value is fixed here and not read from the table, so a new default for
    // kvSleepAnalysisAutopage must be entered in both places.
    L.emplace_back("AutoPage=True");
    // The heading is already written, so these lines are added directly; calling Section would
    // write it a second time. DefaultReportTemplate is left out because its default is null.
    for (TQuorvelKeyValueId Id :
         {kvSleepAnalysisEpochDuration, kvSleepAnalysisMode, kvSleepAnalysisTimeWindowSidePanelWidthLeft,
          kvSleepAnalysisTimeWindowSidePanelWidthRight}) {
      L.push_back(NamePart(Entry(Id)->Key) + "=" + Entry(Id)->Default);
    }
    End();
    Section("AutomaticPositionAnalysis", {kvAutomaticPositionAnalysisDevices});
    End();
    // The ids speak of SaO2 but their keys lie in this section: kvAutomaticSaO2AnalysisDurationMin
    // gives "DesaturationDurationMin=1".
    Section("AutomaticRespiratoryAnalysis", {kvAutomaticSaO2AnalysisDurationMin, kvAutomaticSaO2AnalysisThreshold,
                                             kvAutomaticSaO2AnalysisValidMax, kvAutomaticSaO2AnalysisValidMin});
    End();
    Section("AutomaticLMAnalysis", {kvAutomaticLMAnalysisThreshold, kvAutomaticLMAnalysisLMIntervalHistogramFilename});
    End();
    Section("AutomaticPulseRateAnalysis", {kvAutomaticPulseRateAnalysisValidMax, kvAutomaticPulseRateAnalysisValidMin});
    End();
    // The section's other key, OpenFile, has a null default and therefore gets no line.
    Section("LastBrowsePath", {kvLastBrowsePathOpenTemplate});
    End();
    return L;
  }();
  return Lines;
}

}  // namespace quorvel
