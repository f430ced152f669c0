// The settings keys of the viewer: the numeric key ids, their "Section/Name" texts and
// built-in defaults, the converter between ids and key texts, and the set of ids that
// records which settings changed. Code outside the settings names settings by id; key
// texts appear only where a family of keys is formed (numbered keys, MRU lists, window
// placements, per-device keys). ConfigMigrator shares this table.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/Root.h"

namespace quorvel {

// The numbers live only inside a running process; no file holds them. The gaps
// (45, 48 to 50, 72) name no key.
enum TQuorvelKeyValueId : int32_t {
  kvAdminPasswordMD5 = 0,
  kvAnalysisAutoSaveInterval = 1,
  kvAnnotationFontName = 2,
  kvAnnotationFontSize = 3,
  kvAnnotationTransparency = 4,
  kvAskSetupManualAnalysis = 5,
  kvAutomaticLMAnalysisThreshold = 6,
  kvAutomaticLMAnalysisLMIntervalHistogramFilename = 7,
  kvAutomaticPositionAnalysisDevices = 8,
  kvAutomaticPulseRateAnalysisValidMin = 9,
  kvAutomaticPulseRateAnalysisValidMax = 10,
  kvAutomaticSaO2AnalysisDurationMin = 11,
  kvAutomaticSaO2AnalysisValidMin = 12,
  kvAutomaticSaO2AnalysisValidMax = 13,
  kvAutomaticSaO2AnalysisThreshold = 14,
  kvDefaultAnnotationBarColor = 15,
  kvDefaultAnnotationTextColor = 16,
  kvDefaultCalibrations = 17,
  kvDefaultMarkerSizes = 18,
  kvDirAutomaticAnalysis = 19,
  kvDirConsensusHypnogram = 20,
  kvDirEDFExport = 21,
  kvDirLabTemplate = 22,
  kvDirManualAnalysis = 23,
  kvDirNeuroLoopGainAnalysisResult = 24,
  kvDirOverview = 25,
  kvDirReportTemplate = 26,
  kvDirKrel = 27,
  kvDirThresholdAnalysisResult = 28,
  kvDirTonicEMGAnalysisResult = 29,
  kvDirUserLayout = 30,
  kvDirUserTemplate = 31,
  kvDirVideoFiles = 32,
  kvDirVideoInfoFiles = 33,
  kvDlgAddUserAnnotation = 34,
  kvDlgMainForm = 35,
  kvDlgShowSelectionPercentage = 36,
  kvDlgSleepStaging = 37,
  kvDontShowAgainAppliedDCunAttenuator = 38,
  kvHistoryNrApplyTemplate = 39,
  kvHistoryNrOpenFile = 40,
  kvHistoryNrOpenTemplate = 41,
  kvHypnogramJumpOnUnscored = 42,
  kvHypnogramJumpOnMovementTime = 43,
  kvFileVersion = 44,
  kvLastBrowsePathOpenFile = 46,
  kvLastBrowsePathOpenTemplate = 47,
  kvManualAnalysisUsers = 51,
  kvMaxNrUserLayoutFilesToKeep = 52,
  kvMRUAutomaticLMAnalysisSignalEMGLAT = 53,
  kvMRUAutomaticLMAnalysisSignalEMGRAT = 54,
  kvMRUAutomaticPositionAnalysisSignal = 55,
  kvMRUAutomaticPulseRateAnalysisSignal = 56,
  kvMRUAutomaticRespiratoryAnalysisSignalRespFlow = 57,
  kvMRUAutomaticRespiratoryAnalysisSignalChestEffort = 58,
  kvMRUAutomaticRespiratoryAnalysisSignalAbdomenEffort = 59,
  kvMRUAutomaticRespiratoryAnalysisSignalOxygenSaturation = 60,
  kvMRUAutomaticTonicEMGAnalysisSignal = 61,
  kvMRUApplyTemplate = 62,
  kvMRUOpenFile = 63,
  kvMRUOpenTemplate = 64,
  kvMRUDlgThresholdAnalysis = 65,
  kvSequentialFileSearchEnabled = 66,
  kvSequentialFileSearchMinCharacters = 67,
  kvSequentialFileSearchMaxSeparation = 68,
  kvSequentialFileSearchSubdirectories = 69,
  kvShowHintAnnotation = 70,
  kvShowHintSignal = 71,
  kvSignalPaneShowRange = 73,
  kvSleepAnalysisAutopage = 74,
  kvSleepAnalysisDefaultReportTemplate = 75,
  kvSleepAnalysisEpochDuration = 76,
  kvSleepAnalysisMode = 77,
  kvSleepAnalysisTimeWindowSidePanelWidthLeft = 78,
  kvSleepAnalysisTimeWindowSidePanelWidthRight = 79,
  kvTimeWindowMouseMoveDrawOptions = 80,
  kvTimeWindowSidePanelWidthLeft = 81,
  kvTimeWindowSidePanelWidthRight = 82,
  kvTimeWindowTimetickFormat = 83,
  kvUserIniFilename = 84,
  kvVideoFileSearchEnabled = 85,
  kvVideoFileSearchMinCharacters = 86,
};

// One more than the highest id.
inline constexpr int32_t QuorvelKeyValueIdCount = 87;

// Whether Id is one of the enumeration's ids (not a gap, not out of range).
bool IsQuorvelKeyValueId(int32_t Id);
// The enumerator's name ("kvDirUserLayout"); empty for a number that names no id.
std::string QuorvelKeyValueIdName(int32_t Id);

// A set of key ids (the settings' record of changed keys).
class TQuorvelKeyValueIds {
 public:
  void Include(TQuorvelKeyValueId Id) { FBits.set(static_cast<size_t>(Id)); }
  void Exclude(TQuorvelKeyValueId Id) { FBits.reset(static_cast<size_t>(Id)); }
  bool Contains(TQuorvelKeyValueId Id) const { return FBits.test(static_cast<size_t>(Id)); }
  bool Empty() const { return FBits.none(); }
  void Clear() { FBits.reset(); }
  // The ids in the set, ascending.
  std::vector<TQuorvelKeyValueId> Ids() const;
  friend bool operator==(const TQuorvelKeyValueIds&, const TQuorvelKeyValueIds&) = default;

 private:
  std::bitset<QuorvelKeyValueIdCount> FBits;
};

// The converter's exception ("Key not found").
QUORVEL_DECLARE_EXCEPTION(ESettingsKeyConverter, Exception);

// Turns key ids into "Section/Name" texts and back.
class TCustomKeyIdConverter : public TObject {
 public:
  // The id whose key text Key is or starts with; raises ESettingsKeyConverter.
  virtual int32_t KeyToId(const std::string& Key) const = 0;
  // The key text of Id; empty for an unknown id.
  virtual std::string IdToKey(int32_t Id) const = 0;

  // The separator of section and name: "/".
  static char Separator() { return '/'; }
  // Name := the text after the last "/", trimmed; Section := the text before it, with
  // the "/" appended when AsSection is false (ready for a sub-key). True when both
  // parts are non-empty; a key without "/" gives an empty section and false.
  static bool SplitKey(const std::string& Key, std::string& Section, bool AsSection, std::string& Name);
};

class TQuorvelSettingsKeyIdConverter : public TCustomKeyIdConverter {
 public:
  // The first id, in ascending order, whose key text is a prefix of Key compared
  // without regard to case; so a numbered key ("ManualAnalysisUsers/User3",
  // "MRUOpenFile/Filename_Item2") gives its family's id. Raises ESettingsKeyConverter
  // "Key not found".
  int32_t KeyToId(const std::string& Key) const override;
  std::string IdToKey(int32_t Id) const override;
};

// The key text of Id (as the converter gives it).
std::string QuorvelKeyText(TQuorvelKeyValueId Id);

// The built-in defaults (settings layer 1) as INI lines: the sections and keys of the
// table with their default values, each section followed by an empty line.
const std::vector<std::string>& QuorvelDefaultSettingsLines();

}  // namespace quorvel
