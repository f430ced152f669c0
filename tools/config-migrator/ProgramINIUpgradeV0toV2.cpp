// The old program INI's sections and keys and where each goes in format version 2.
#include "tools/config-migrator/ProgramINIUpgradeV0toV2.h"

#include <string_view>

#include "foundation/NumberFormat.h"
#include "foundation/settings/IniDocument.h"
#include "foundation/settings/QuorvelKeyValueId.h"

namespace quorvel {

namespace {

// The old keys of the shared table that keep their value and move to a new key.
struct TKeyMove {
  // Section and OldName are matched without regard to ASCII case, so a file that spells them
  // differently still finds its row.
  const char* Section;
  const char* OldName;
  // The id stands for the new section and key together; the key converter turns it into the
  // "Section/Key" text.
  TQuorvelKeyValueId Id;
};

// NeedsUpgrade and MoveKeys both read this table, so a new row also changes which files count as
// old. A key that keeps its place, such as SystemInfo/AdminId, still needs its row, because
// MoveKeys drops what is not listed. Keep each Section and OldName pair unique: MoveKeys takes the
// first match, NeedsUpgrade the last.
constexpr TKeyMove KeyMoves[] = {
    {"Main", "LocalINIFileName", kvUserIniFilename},
    {"DefaultDirectories", "OverviewDirectory", kvDirOverview},
    {"DefaultDirectories", "LayoutDirectory", kvDirUserLayout},
    {"DefaultDirectories", "KrelLayoutDirectory", kvDirKrel},
    {"DefaultDirectories", "LabTemplateDirectory", kvDirLabTemplate},
    {"DefaultDirectories", "UserTemplateDirectory", kvDirUserTemplate},
    {"DefaultDirectories", "ExportDirectory", kvDirEDFExport},
    {"DefaultDirectories", "ConsensusHypnogramDirectory", kvDirConsensusHypnogram},
    {"DefaultDirectories", "ReportTemplateDirectory", kvDirReportTemplate},
    {"SystemInfo", "AdminId", kvAdminPasswordMD5},
    {"SystemInfo", "MaxNrUserLayoutFilesToKeep", kvMaxNrUserLayoutFilesToKeep},
    {"Scoring", "ManualAnalysisDir", kvDirManualAnalysis},
    {"Scoring", "AutomaticAnalysisDir", kvDirAutomaticAnalysis},
    {"Scoring_RK", "TimeGrid", kvSleepAnalysisEpochDuration},
    {"Scoring_RK", "ScoringMode", kvSleepAnalysisMode},
    {"Calibration", "DefaultCalibrationValues", kvDefaultCalibrations},
    {"Hypnograms", "JumpOnMovement", kvHypnogramJumpOnMovementTime},
    {"Hypnograms", "JumpOnUnscored", kvHypnogramJumpOnUnscored},
    {"AutomaticRespiratoryAnalysis", "SaO2SignalRangeMin", kvAutomaticSaO2AnalysisValidMin},
    {"AutomaticRespiratoryAnalysis", "SaO2SignalRangeMax", kvAutomaticSaO2AnalysisValidMax},
    {"AutomaticRespiratoryAnalysis", "SaO2DesaturationThreshold", kvAutomaticSaO2AnalysisThreshold},
    {"AutomaticRespiratoryAnalysis", "SaO2DesaturationMinDuration", kvAutomaticSaO2AnalysisDurationMin},
    {"AutomaticLMAnalysis", "DetectionThreshold", kvAutomaticLMAnalysisThreshold},
    {"AutomaticThresholdAnalysis", "THResultsDir", kvDirThresholdAnalysisResult},
    {"AutomaticPulseRateAnalysis", "SignalRangeMin", kvAutomaticPulseRateAnalysisValidMin},
    {"AutomaticPulseRateAnalysis", "SignalRangeMax", kvAutomaticPulseRateAnalysisValidMax},
};

// The section holds a key of the current key table.
bool IsCurrentSection(const TQuorvelSettingsKeyIdConverter& Converter, const std::string& Section) {
  // Walks the ids from 0 up to the count, so it relies on each number in that range being an id
  // the converter knows.
  for (int32_t Id = 0; Id < QuorvelKeyValueIdCount; ++Id) {
    const std::string Key = Converter.IdToKey(Id);
    // The last slash parts section from key name, so a section name may itself hold slashes; a key
    // without a slash belongs to no section and is passed over.
    const size_t Slash = Key.rfind('/');
    if (Slash != std::string::npos && SameTextAscii(std::string_view(Key).substr(0, Slash), Section)) return true;
  }
  return false;
}

}  // namespace

// The target version is a field inherited from the base class, which a constructor's initializer
// list cannot name, so it is set in the body.
TQVProgramINIUpgradeV0toV2::TQVProgramINIUpgradeV0toV2() { FTargetVersion = 2; }

// One sign of the old format ends the scan with true, while a current key is only noted, since an
// old section or key may still follow. A file that mixes both is therefore upgraded.
bool TQVProgramINIUpgradeV0toV2::NeedsUpgrade() const {
  if (!TCustomQVProgramINIUpgrade::NeedsUpgrade()) return false;
  // A file that says which format it has is upgraded from it; only a file without a format
  // number is judged by its keys.
  int32_t FormatNumber = 0;
  // Only whether a number could be read counts here; its value is not used.
  if (ReadFormatNumber(FormatNumber)) return true;
  const std::string Version = KeyConverter().IdToKey(kvFileVersion);
  bool HasCurrentKey = false;
  for (const std::string& Section : OldIni().SectionNames()) {
    // A section that only the old format has (a scorer section among them) is moved whole.
    if (HandlerOf(Section) != nullptr && !IsCurrentSection(KeyConverter(), Section)) return true;
    for (const std::string& Name : OldIni().KeyNames(Section)) {
      // Builds the "Section/Key" form that the converter uses, so the old position can be compared
      // with the new one and looked up directly.
      std::string Key = Section;
      Key.append("/").append(Name);
      const TKeyMove* Move = nullptr;
      for (const TKeyMove& M : KeyMoves)
        if (SameTextAscii(M.Section, Section) && SameTextAscii(M.OldName, Name)) Move = &M;
      // For SystemInfo/AdminId the row's id gives back the same key, so the scan goes on without
      // setting HasCurrentKey; for a key whose new place differs the file is old.
      if (Move != nullptr) {
        // An old key that moves; one that stays where it is says nothing of the format.
        if (!SameTextAscii(KeyConverter().IdToKey(Move->Id), Key)) return true;
        continue;
      }
      // The version key is itself in the key table, so without this line its mere presence would
      // count as a current key.
      if (SameTextAscii(Key, Version)) continue;
      try {
        // The lookup serves only as a test: the returned id is dropped, and the exception means
        // that the table has no such key.
        KeyConverter().KeyToId(Key);
        HasCurrentKey = true;
      } catch (const ESettingsKeyConverter&) {
        // A key the viewer does not read.
      }
    }
  }
  // With no sign either way the file is upgraded. An empty file, for instance, runs through no
  // section and gives true here.
  return !HasCurrentKey;
}

// Sections are handled in the order in which the old document lists them. The handlers are virtual
// and called through member pointers, so an override in a derived class is the one that runs.
void TQVProgramINIUpgradeV0toV2::UpgradeSections() {
  for (const std::string& Section : OldIni().SectionNames()) {
    // Any other section is dropped; it survives only in the comment lines.
    if (const THandler Handler = HandlerOf(Section)) (this->*Handler)(Section, OldIni().KeyNames(Section));
  }
}

// Exact names are tried before the "Scorers" prefix. "Scoring" and "Scoring_RK" have rows of their
// own and do not start with that prefix, while "Scorers3" matches no row and falls through to it.
TQVProgramINIUpgradeV0toV2::THandler TQVProgramINIUpgradeV0toV2::HandlerOf(const std::string& Section) {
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
  for (const TRoute& Route : Routes)
    if (SameTextAscii(Section, Route.Section)) return Route.Handler;
  if (StartsTextAscii("Scorers", Section)) return &TQVProgramINIUpgradeV0toV2::UpgradeScorers;
  // Null has two readers: UpgradeSections skips the section, and NeedsUpgrade does not take the
  // section's name as a sign of the old format.
  return nullptr;
}

// Keys without a row are passed over silently. From a SystemInfo section with AdminId and
// HistoryNrOpenFile only AdminId is written, and the other is left to the comment lines.
void TQVProgramINIUpgradeV0toV2::MoveKeys(const std::string& Section, const std::vector<std::string>& Keys) {
  for (const std::string& Key : Keys)
    for (const TKeyMove& Move : KeyMoves)
      if (SameTextAscii(Section, Move.Section) && SameTextAscii(Key, Move.OldName)) {
        // The value is read under the file's own spelling of section and key, but written under
        // the id, so the new file gets the table's spelling.
        WriteKey(Move.Id, ReadOld(Section, Key));
        break;
      }
}

// LocalINIFileName is the one Main key with a row, so an old FileVersion is not carried over from
// here.
void TQVProgramINIUpgradeV0toV2::UpgradeMain(const std::string& Section, const std::vector<std::string>& Keys) {
  MoveKeys(Section, Keys);
}

void TQVProgramINIUpgradeV0toV2::UpgradeDefaultDirectories(const std::string& Section,
                                                           const std::vector<std::string>& Keys) {
  MoveKeys(Section, Keys);
}

void TQVProgramINIUpgradeV0toV2::UpgradeSystemInfo(const std::string& Section, const std::vector<std::string>& Keys) {
  MoveKeys(Section, Keys);
}

void TQVProgramINIUpgradeV0toV2::UpgradeAutomaticBodyPositionAnalysis(const std::string& Section,
                                                                      const std::vector<std::string>& Keys) {
  // The device list and one key per device: kept whole, under the section's new name.
  for (const std::string& Key : Keys) NewIni().WriteString("AutomaticPositionAnalysis", Key, ReadOld(Section, Key));
}

void TQVProgramINIUpgradeV0toV2::UpgradeScoring(const std::string& Section, const std::vector<std::string>& Keys) {
  MoveKeys(Section, Keys);
}

// Keys go one at a time because AutoPage has no row in the table: its value changes form, "0"
// becoming a Boolean false, where MoveKeys would copy the text. A value that StrToBool rejects
// raises out of the whole upgrade.
void TQVProgramINIUpgradeV0toV2::UpgradeScoringRK(const std::string& Section, const std::vector<std::string>& Keys) {
  for (const std::string& Key : Keys) {
    if (SameTextAscii(Key, "AutoPage"))
      WriteKeyBool(kvSleepAnalysisAutopage, StrToBool(ReadOld(Section, Key)));
    else
      MoveKeys(Section, {Key});
  }
}

void TQVProgramINIUpgradeV0toV2::UpgradeCalibration(const std::string& Section, const std::vector<std::string>& Keys) {
  MoveKeys(Section, Keys);
}

void TQVProgramINIUpgradeV0toV2::UpgradeHypnograms(const std::string& Section, const std::vector<std::string>& Keys) {
  MoveKeys(Section, Keys);
}

void TQVProgramINIUpgradeV0toV2::UpgradeAutomaticRespiratoryAnalysis(const std::string& Section,
                                                                     const std::vector<std::string>& Keys) {
  MoveKeys(Section, Keys);
}

void TQVProgramINIUpgradeV0toV2::UpgradeAutomaticLMAnalysis(const std::string& Section,
                                                            const std::vector<std::string>& Keys) {
  MoveKeys(Section, Keys);
}

void TQVProgramINIUpgradeV0toV2::UpgradeAutomaticThresholdAnalysis(const std::string& Section,
                                                                   const std::vector<std::string>& Keys) {
  MoveKeys(Section, Keys);
}

void TQVProgramINIUpgradeV0toV2::UpgradeAutomaticPulseRateAnalysis(const std::string& Section,
                                                                   const std::vector<std::string>& Keys) {
  MoveKeys(Section, Keys);
}

// The key list is ignored, since the scorer line has a fixed set of fields that are read by name.
void TQVProgramINIUpgradeV0toV2::UpgradeScorers(const std::string& Section, const std::vector<std::string>&) {
  // "Scorers3" gives the suffix "3", "Scorers" none.
  const std::string Suffix = Section.substr(7);
  // Field order and quoting are fixed: Name=A, Password=p, FileExt=x, FullName=B and ChkSum=9 give
  // "A",p,"x","B",9. Password and ChkSum are copied as read, without quotes.
  const std::string Line = "\"" + ReadOld(Section, "Name") + "\"," + ReadOld(Section, "Password") + ",\"" +
                           ReadOld(Section, "FileExt") + "\",\"" + ReadOld(Section, "FullName") + "\"," +
                           ReadOld(Section, "ChkSum");
  // The id names a family of keys, one per scorer, told apart by the suffix.
  const std::string Family = KeyConverter().IdToKey(kvManualAnalysisUsers);
  const size_t Slash = Family.rfind('/');
  // With a family key of ManualAnalysisUsers/User, section "Scorers3" is written as key User3 in
  // ManualAnalysisUsers, and plain "Scorers" as User.
  NewIni().WriteString(Family.substr(0, Slash), Family.substr(Slash + 1) + Suffix, Line);
}

}  // namespace quorvel
