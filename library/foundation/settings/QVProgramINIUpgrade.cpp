// The upgrade base and the user-file upgrade from format 0 to 2.
#include "foundation/settings/QVProgramINIUpgrade.h"

#include <algorithm>

#include "foundation/Exceptions.h"
#include "foundation/FileStream.h"
#include "foundation/Format.h"
#include "foundation/NumberFormat.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/settings/KeyValueStorage.h"

namespace quorvel {

namespace {

// The text of an INI file as its lines (a byte-order mark is not part of the first), each
// followed by CR LF: JoinTextLines of those lines, made without them. A text that is so
// already is taken as it is.
std::string NormalizedText(std::string Text) {
  static constexpr std::string_view Bom = "\xEF\xBB\xBF";
  const bool HasBom = Text.size() >= Bom.size() && Text[0] == Bom[0] && Text[1] == Bom[1] && Text[2] == Bom[2];
  bool Normal = !HasBom && (Text.empty() || Text.back() == '\n');
  for (size_t I = 0; Normal && I < Text.size(); ++I) {
    if (Text[I] == '\n') Normal = I > 0 && Text[I - 1] == '\r';
    if (Text[I] == '\r') Normal = I + 1 < Text.size() && Text[I + 1] == '\n';
  }
  if (Normal) return Text;
  const std::string_view From = std::string_view(Text).substr(HasBom ? Bom.size() : 0);
  std::string Result;
  Result.reserve(From.size() + From.size() / 16 + IniLineBreak.size());
  for (size_t I = 0; I < From.size(); ++I) {
    const char C = From[I];
    if (C == '\r' || C == '\n') {
      Result.append(IniLineBreak);
      if (C == '\r' && I + 1 < From.size() && From[I + 1] == '\n') ++I;
    } else {
      Result.push_back(C);
    }
  }
  if (!From.empty() && From.back() != '\r' && From.back() != '\n') Result.append(IniLineBreak);
  return Result;
}

}  // namespace

// TCustomQVProgramINIUpgrade

void TCustomQVProgramINIUpgrade::Upgrade(const std::string& FileName) {
  FFileName = FileName;
  FOldText.clear();
  FNewText.clear();
  if (PathExists(FileName)) Execute();
}

void TCustomQVProgramINIUpgrade::UpgradeText(const std::string& Text) {
  FFileName.clear();
  FOldText.clear();
  FNewText.clear();
  Run(Text);
}

void TCustomQVProgramINIUpgrade::Execute() { Run(ReadSettingsFileText(FFileName)); }

void TCustomQVProgramINIUpgrade::Run(std::string Text) {
  struct TRelease {
    TCustomQVProgramINIUpgrade& U;
    ~TRelease() {
      U.FOldIni.reset();
      U.FNewIni.reset();
    }
  } Release{*this};
  // The lines of the normalized text are those of the text as read, so the index reads it.
  FOldText = NormalizedText(std::move(Text));
  FOldIni.emplace(FOldText);
  FNewIni = TIniDocument();
  if (!NeedsUpgrade()) {
    FNewText = FOldText;
    return;
  }
  WriteKey(kvFileVersion, std::to_string(FTargetVersion));
  UpgradeSections();
  FOldIni.reset();
  std::string New = FNewIni->Text();
  FNewIni.reset();
  if (FAppendOldAsComments) {
    size_t Lines = 0;
    for (const char C : FOldText) Lines += C == '\n' ? 1 : 0;
    New.reserve(New.size() + FOldText.size() + 2 * Lines);
    for (size_t Start = 0; Start < FOldText.size();) {
      const size_t End = FOldText.find(IniLineBreak, Start);
      New.append("; ").append(FOldText, Start, End - Start).append(IniLineBreak);
      Start = End + IniLineBreak.size();
    }
  }
  FNewText = std::move(New);
}

bool TCustomQVProgramINIUpgrade::NeedsUpgrade() const {
  std::string Section, Name;
  TCustomKeyIdConverter::SplitKey(FKeyConverter.IdToKey(kvFileVersion), Section, true, Name);
  return StrToIntDef(ReadOld(Section, Name, ""), -1) < FTargetVersion;
}

void TCustomQVProgramINIUpgrade::WriteKey(TQuorvelKeyValueId Id, const std::string& Value) {
  std::string Section, Name;
  TCustomKeyIdConverter::SplitKey(FKeyConverter.IdToKey(Id), Section, true, Name);
  NewIni().WriteString(Section, Name, Value);
}

void TCustomQVProgramINIUpgrade::WriteKeyBool(TQuorvelKeyValueId Id, bool Value) {
  WriteKey(Id, Value ? "True" : "False");
}

bool TCustomQVProgramINIUpgrade::IsChanged() const { return !FOldText.empty() && FNewText != FOldText; }

const TIniTextIndex& TCustomQVProgramINIUpgrade::OldIni() const {
  if (!FOldIni) throw EProgram("The old settings are read only during an upgrade");
  return *FOldIni;
}

TIniDocument& TCustomQVProgramINIUpgrade::NewIni() {
  if (!FNewIni) throw EProgram("The new settings are written only during an upgrade");
  return *FNewIni;
}

std::string TCustomQVProgramINIUpgrade::ReadOld(const std::string& Section, const std::string& Name,
                                                const std::string& Default) const {
  std::string Value;
  return OldIni().ReadString(Section, Name, Value) ? Value : Default;
}

// TQVUserINIUpgradeV0toV2

void TQVUserINIUpgradeV0toV2::UpgradeSections() {
  for (const std::string& Section : OldIni().SectionNames()) {
    const std::vector<std::string> Keys = OldIni().KeyNames(Section);
    const auto Is = [&Section](const char* Name) { return SameTextAscii(Section, Name); };
    if (Is("LastBrowsePath")) {
      UpgradeLastBrowsePath(Section, Keys);
    } else if (Is("MRUItems")) {
      CopyMRUList(Section, Keys, kvMRUApplyTemplate, "Templates");
      CopyMRUList(Section, Keys, kvMRUOpenFile, "OpenFileOrTemplate");
      CopyMRUList(Section, Keys, kvMRUOpenTemplate, "OpenFileOrTemplate");
    } else if (Is("DlgMainForm") || Is("DlgShowSelectionPercentage") || Is("DlgRKScoring") ||
               Is("DlgAddUserAnnotation")) {
      CopySection(Section, Keys);
    } else if (Is("SleepScoring")) {
      UpgradeSleepScoring(Section, Keys);
    } else if (Is("TimeWindow")) {
      UpgradeTimeWindow(Section, Keys);
    } else if (Is("AutomaticRespiratoryAnalysis")) {
      CopyMRUList(Section, Keys, kvMRUAutomaticRespiratoryAnalysisSignalRespFlow, "RespFlow");
      CopyMRUList(Section, Keys, kvMRUAutomaticRespiratoryAnalysisSignalChestEffort, "RespChestEffort");
      CopyMRUList(Section, Keys, kvMRUAutomaticRespiratoryAnalysisSignalAbdomenEffort, "RespAbdomenEffort");
      CopyMRUList(Section, Keys, kvMRUAutomaticRespiratoryAnalysisSignalOxygenSaturation, "OxygenSaturation");
    } else if (Is("AutomaticLMAnalysis")) {
      CopyMRUList(Section, Keys, kvMRUAutomaticLMAnalysisSignalEMGRAT, "EMGRAT");
      CopyMRUList(Section, Keys, kvMRUAutomaticLMAnalysisSignalEMGLAT, "EMGLAT");
    } else if (Is("AutomaticBodyPositionAnalysis")) {
      CopyMRUList(Section, Keys, kvMRUAutomaticPositionAnalysisSignal, "BodyPos");
    }
  }
}

void TQVUserINIUpgradeV0toV2::UpgradeLastBrowsePath(const std::string& Section, const std::vector<std::string>& Keys) {
  for (const std::string& Key : Keys) {
    if (SameTextAscii(Key, "OpenFilesDialog")) WriteKey(kvLastBrowsePathOpenFile, ReadOld(Section, Key));
  }
}

void TQVUserINIUpgradeV0toV2::CopySection(const std::string& Section, const std::vector<std::string>& Keys) {
  for (const std::string& Key : Keys) NewIni().WriteString(Section, Key, ReadOld(Section, Key));
}

void TQVUserINIUpgradeV0toV2::UpgradeSleepScoring(const std::string& Section, const std::vector<std::string>& Keys) {
  for (const std::string& Key : Keys) {
    if (SameTextAscii(Key, "AutoPage")) {
      const std::string Old = ReadOld(Section, Key);
      bool Value = false;
      if (TryStrToBool(Old, Value)) {
        WriteKeyBool(kvSleepAnalysisAutopage, Value);
      } else if (StopOnBadAutoPage) {
        WriteKeyBool(kvSleepAnalysisAutopage, StrToBool(Old));  // raises the conversion error
      } else {
        // One bad flag must not keep the viewer from starting: the key is dropped, so the
        // built-in default applies.
        ApplicationLog().LogMessage(
            Format("Settings upgrade of \"%s\": %s/%s = \"%s\" is not a Boolean value and is dropped",
                   {FileName(), Section, Key, Old}),
            lcException);
      }
    } else if (SameTextAscii(Key, "DefaultReportTemplate")) {
      WriteKey(kvSleepAnalysisDefaultReportTemplate, ReadOld(Section, Key));
    }
  }
}

void TQVUserINIUpgradeV0toV2::UpgradeTimeWindow(const std::string& Section, const std::vector<std::string>& Keys) {
  struct TMove {
    const char* OldName;
    TQuorvelKeyValueId Id;
  };
  static constexpr TMove Moves[] = {
      {"SidePanelWidthLeft", kvTimeWindowSidePanelWidthLeft},
      {"SidePanelWidthRight", kvTimeWindowSidePanelWidthRight},
      {"AnnotationTransparency", kvAnnotationTransparency},
      {"TimeTickFormat", kvTimeWindowTimetickFormat},
      {"MouseMoveDrawOptions", kvTimeWindowMouseMoveDrawOptions},
      {"ShowRangeInSignalPane", kvSignalPaneShowRange},
  };
  for (const std::string& Key : Keys) {
    for (const TMove& M : Moves) {
      if (SameTextAscii(Key, M.OldName)) WriteKey(M.Id, ReadOld(Section, Key));
    }
  }
}

void TQVUserINIUpgradeV0toV2::CopyMRUList(const std::string& Section, const std::vector<std::string>&,
                                          TQuorvelKeyValueId Id, const std::string& Prefix) {
  std::string NewSection, NewName;
  TCustomKeyIdConverter::SplitKey(KeyConverter().IdToKey(Id), NewSection, true, NewName);
  // A count far beyond any list length would only fill the file with empty entries.
  const int32_t Count = std::min(StrToIntDef(ReadOld(Section, Prefix + "_Count"), 0), MaxMRUItems);
  NewIni().WriteString(NewSection, NewName + "_Count", std::to_string(Count));
  for (int32_t I = 0; I < Count; ++I) {
    NewIni().WriteString(NewSection, NewName + "_Item" + std::to_string(I),
                         ReadOld(Section, Prefix + "_Item" + std::to_string(I)));
  }
}

}  // namespace quorvel
