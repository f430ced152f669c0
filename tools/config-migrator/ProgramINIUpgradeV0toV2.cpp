// The old program INI's sections and keys and where each goes in format version 2.
#include "tools/config-migrator/ProgramINIUpgradeV0toV2.h"

#include "foundation/NumberFormat.h"
#include "foundation/settings/IniDocument.h"

namespace quorvel {

TQVProgramINIUpgradeV0toV2::TQVProgramINIUpgradeV0toV2() { FTargetVersion = 2; }

void TQVProgramINIUpgradeV0toV2::UpgradeSections() {
  using THandler = void (TQVProgramINIUpgradeV0toV2::*)(const std::string&, const std::vector<std::string>&);
  struct TRoute {
    const char* Section;
    THandler Handler;
  };
  static const TRoute Routes[] = {
      {"Main", &TQVProgramINIUpgradeV0toV2::UpgradeMain},
      {"DefaultDirectories", &TQVProgramINIUpgradeV0toV2::UpgradeDefaultDirectories},
      {"SystemInfo", &TQVProgramINIUpgradeV0toV2::UpgradeSystemInfo},
      {"AutomaticBodyPositionAnalysis", &TQVProgramINIUpgradeV0toV2::UpgradeAutomaticBodyPositionAnalysis},
      {"Scoring", &TQVProgramINIUpgradeV0toV2::UpgradeScoring},
      {"Scoring_RK", &TQVProgramINIUpgradeV0toV2::UpgradeScoringRK},
      {"Calibration", &TQVProgramINIUpgradeV0toV2::UpgradeCalibration},
      {"Hypnograms", &TQVProgramINIUpgradeV0toV2::UpgradeHypnograms},
      {"AutomaticRespiratoryAnalysis", &TQVProgramINIUpgradeV0toV2::UpgradeAutomaticRespiratoryAnalysis},
      {"AutomaticLMAnalysis", &TQVProgramINIUpgradeV0toV2::UpgradeAutomaticLMAnalysis},
      {"AutomaticThresholdAnalysis", &TQVProgramINIUpgradeV0toV2::UpgradeAutomaticThresholdAnalysis},
      {"AutomaticPulseRateAnalysis", &TQVProgramINIUpgradeV0toV2::UpgradeAutomaticPulseRateAnalysis},
  };
  for (const std::string& Section : OldIni().SectionNames()) {
    THandler Handler = nullptr;
    for (const TRoute& Route : Routes)
      if (SameTextAscii(Section, Route.Section)) Handler = Route.Handler;
    if (!Handler && StartsTextAscii("Scorers", Section)) Handler = &TQVProgramINIUpgradeV0toV2::UpgradeScorers;
    // Any other section is dropped; it survives only in the comment lines.
    if (Handler) (this->*Handler)(Section, OldIni().KeyNames(Section));
  }
}

void TQVProgramINIUpgradeV0toV2::MoveKeys(const std::string& Section, const std::vector<std::string>& Keys,
                                          const std::vector<TKeyMove>& Moves) {
  for (const std::string& Key : Keys)
    for (const TKeyMove& Move : Moves)
      if (SameTextAscii(Key, Move.OldName)) {
        WriteKey(Move.Id, ReadOld(Section, Key));
        break;
      }
}

void TQVProgramINIUpgradeV0toV2::UpgradeMain(const std::string& Section, const std::vector<std::string>& Keys) {
  MoveKeys(Section, Keys, {{"LocalINIFileName", kvUserIniFilename}});
}

void TQVProgramINIUpgradeV0toV2::UpgradeDefaultDirectories(const std::string& Section,
                                                           const std::vector<std::string>& Keys) {
  MoveKeys(Section, Keys,
           {{"OverviewDirectory", kvDirOverview},
            {"LayoutDirectory", kvDirUserLayout},
            {"KrelLayoutDirectory", kvDirKrel},
            {"LabTemplateDirectory", kvDirLabTemplate},
            {"UserTemplateDirectory", kvDirUserTemplate},
            {"ExportDirectory", kvDirEDFExport},
            {"ConsensusHypnogramDirectory", kvDirConsensusHypnogram},
            {"ReportTemplateDirectory", kvDirReportTemplate}});
}

void TQVProgramINIUpgradeV0toV2::UpgradeSystemInfo(const std::string& Section, const std::vector<std::string>& Keys) {
  MoveKeys(Section, Keys,
           {{"AdminId", kvAdminPasswordMD5}, {"MaxNrUserLayoutFilesToKeep", kvMaxNrUserLayoutFilesToKeep}});
}

void TQVProgramINIUpgradeV0toV2::UpgradeAutomaticBodyPositionAnalysis(const std::string& Section,
                                                                      const std::vector<std::string>& Keys) {
  // The device list and one key per device: kept whole, under the section's new name.
  for (const std::string& Key : Keys) NewIni().WriteString("AutomaticPositionAnalysis", Key, ReadOld(Section, Key));
}

void TQVProgramINIUpgradeV0toV2::UpgradeScoring(const std::string& Section, const std::vector<std::string>& Keys) {
  MoveKeys(Section, Keys,
           {{"ManualAnalysisDir", kvDirManualAnalysis}, {"AutomaticAnalysisDir", kvDirAutomaticAnalysis}});
}

void TQVProgramINIUpgradeV0toV2::UpgradeScoringRK(const std::string& Section, const std::vector<std::string>& Keys) {
  for (const std::string& Key : Keys) {
    if (SameTextAscii(Key, "AutoPage"))
      WriteKeyBool(kvSleepAnalysisAutopage, StrToBool(ReadOld(Section, Key)));
    else
      MoveKeys(Section, {Key}, {{"TimeGrid", kvSleepAnalysisEpochDuration}, {"ScoringMode", kvSleepAnalysisMode}});
  }
}

void TQVProgramINIUpgradeV0toV2::UpgradeCalibration(const std::string& Section, const std::vector<std::string>& Keys) {
  MoveKeys(Section, Keys, {{"DefaultCalibrationValues", kvDefaultCalibrations}});
}

void TQVProgramINIUpgradeV0toV2::UpgradeHypnograms(const std::string& Section, const std::vector<std::string>& Keys) {
  MoveKeys(Section, Keys,
           {{"JumpOnMovement", kvHypnogramJumpOnMovementTime}, {"JumpOnUnscored", kvHypnogramJumpOnUnscored}});
}

void TQVProgramINIUpgradeV0toV2::UpgradeAutomaticRespiratoryAnalysis(const std::string& Section,
                                                                     const std::vector<std::string>& Keys) {
  MoveKeys(Section, Keys,
           {{"SaO2SignalRangeMin", kvAutomaticSaO2AnalysisValidMin},
            {"SaO2SignalRangeMax", kvAutomaticSaO2AnalysisValidMax},
            {"SaO2DesaturationThreshold", kvAutomaticSaO2AnalysisThreshold},
            {"SaO2DesaturationMinDuration", kvAutomaticSaO2AnalysisDurationMin}});
}

void TQVProgramINIUpgradeV0toV2::UpgradeAutomaticLMAnalysis(const std::string& Section,
                                                            const std::vector<std::string>& Keys) {
  MoveKeys(Section, Keys, {{"DetectionThreshold", kvAutomaticLMAnalysisThreshold}});
}

void TQVProgramINIUpgradeV0toV2::UpgradeAutomaticThresholdAnalysis(const std::string& Section,
                                                                   const std::vector<std::string>& Keys) {
  MoveKeys(Section, Keys, {{"THResultsDir", kvDirThresholdAnalysisResult}});
}

void TQVProgramINIUpgradeV0toV2::UpgradeAutomaticPulseRateAnalysis(const std::string& Section,
                                                                   const std::vector<std::string>& Keys) {
  MoveKeys(Section, Keys,
           {{"SignalRangeMin", kvAutomaticPulseRateAnalysisValidMin},
            {"SignalRangeMax", kvAutomaticPulseRateAnalysisValidMax}});
}

void TQVProgramINIUpgradeV0toV2::UpgradeScorers(const std::string& Section, const std::vector<std::string>&) {
  // "Scorers3" gives the suffix "3", "Scorers" none.
  const std::string Suffix = Section.substr(7);
  const std::string Line = "\"" + ReadOld(Section, "Name") + "\"," + ReadOld(Section, "Password") + ",\"" +
                           ReadOld(Section, "FileExt") + "\",\"" + ReadOld(Section, "FullName") + "\"," +
                           ReadOld(Section, "ChkSum");
  const std::string Family = KeyConverter().IdToKey(kvManualAnalysisUsers);
  const size_t Slash = Family.rfind('/');
  NewIni().WriteString(Family.substr(0, Slash), Family.substr(Slash + 1) + Suffix, Line);
}

}  // namespace quorvel
