// The upgrade base and the user-file upgrade from format 0 to 2.
#include "foundation/settings/QVProgramINIUpgrade.h"

#include <algorithm>
#include <iterator>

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
  // The mark must go before the old text is reused: Run puts "; " before the first old line, which
  // would leave the mark in the middle of the new file.
  static constexpr std::string_view Bom = "\xEF\xBB\xBF";
  const bool HasBom = Text.size() >= Bom.size() && Text[0] == Bom[0] && Text[1] == Bom[1] && Text[2] == Bom[2];
  // The text is returned unchanged only if it has no mark, ends in a line feed and pairs every CR
  // with an LF. The first stray break ends the scan. An empty text counts as normal and stays
  // empty.
  bool Normal = !HasBom && (Text.empty() || Text.back() == '\n');
  for (size_t I = 0; Normal && I < Text.size(); ++I) {
    if (Text[I] == '\n') Normal = I > 0 && Text[I - 1] == '\r';
    if (Text[I] == '\r') Normal = I + 1 < Text.size() && Text[I + 1] == '\n';
  }
  if (Normal) return Text;
  const std::string_view From = std::string_view(Text).substr(HasBom ? Bom.size() : 0);
  std::string Result;
  // A text with bare LF breaks grows by one byte a line, so a sixteenth more is enough room when
  // lines average 16 bytes or longer; shorter lines only cost a reallocation.
  Result.reserve(From.size() + From.size() / 16 + IniLineBreak.size());
  for (size_t I = 0; I < From.size(); ++I) {
    const char C = From[I];
    if (C == '\r' || C == '\n') {
      Result.append(IniLineBreak);
      // The LF of a CR LF pair is stepped over, otherwise the pair would give two breaks and so an
      // extra empty line. "a\nb\r\nc" becomes "a\r\nb\r\nc\r\n", the last break coming from the
      // check after the loop.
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
  // Both texts are emptied first, so a missing file leaves nothing of an earlier upgrade behind
  // and IsChanged answers false.
  FFileName = FileName;
  FOldText.clear();
  FNewText.clear();
  if (PathExists(FileName)) Execute();
}

// Upgrades settings that come from no file. The empty file name also shows in the log message
// about a dropped flag.
void TCustomQVProgramINIUpgrade::UpgradeText(const std::string& Text) {
  FFileName.clear();
  FOldText.clear();
  FNewText.clear();
  Run(Text);
}

// An unreadable file raises EFOpenError here, before Run starts, so both texts are still empty
// then.
void TCustomQVProgramINIUpgrade::Execute() { Run(ReadSettingsFileText(FFileName)); }

// Normalizes and indexes the old text, lets CheckOldFile refuse it, then either keeps it or builds
// a new document through UpgradeSections. The result is left in FNewText; nothing is written to
// disk here.
void TCustomQVProgramINIUpgrade::Run(std::string Text) {
  // Drops the index and the new document on every way out, including an exception from
  // CheckOldFile or UpgradeSections. Afterwards OldIni and NewIni raise EProgram again, and no
  // index is left pointing into a text that a later run replaces.
  struct TRelease {
    TCustomQVProgramINIUpgrade& U;
    ~TRelease() {
      U.FOldIni.reset();
      U.FNewIni.reset();
    }
  } Release{*this};
  // The lines of the normalized text are those of the text as read, so the index reads it.
  FOldText = NormalizedText(std::move(Text));
  // The index holds places in FOldText, not copies, so FOldText must not change while FOldIni
  // exists.
  FOldIni.emplace(FOldText);
  // Comes before the version test, so a refused file raises even when its format number is already
  // current.
  CheckOldFile();
  FNewIni = TIniDocument();
  if (!NeedsUpgrade()) {
    // Equal texts make IsChanged false. Both are the normalized form, so a file that differs only
    // in its line breaks or byte-order mark does not count as changed.
    FNewText = FOldText;
    return;
  }
  // Written first, so the section with the format number opens the new document.
  WriteKey(kvFileVersion, std::to_string(FTargetVersion));
  UpgradeSections();
  // The index is no longer needed, since the comment block below reads FOldText itself. Releasing
  // it here, and the new document once its text is made, keeps them from adding to the memory the
  // joined text takes.
  FOldIni.reset();
  std::string New = FNewIni->Text();
  FNewIni.reset();
  if (FAppendOldAsComments) {
    size_t Lines = 0;
    // Each old line gains the two characters "; ", so with the line count the reserved size is
    // exact.
    for (const char C : FOldText) Lines += C == '\n' ? 1 : 0;
    New.reserve(New.size() + FOldText.size() + 2 * Lines);
    for (size_t Start = 0; Start < FOldText.size();) {
      // A break is always found, because NormalizedText ends every line with one; without that,
      // End would be npos and Start would wrap around. "[A]\r\nx=1\r\n" is appended as "; [A]\r\n;
      // x=1\r\n", which a later read skips as comments.
      const size_t End = FOldText.find(IniLineBreak, Start);
      New.append("; ").append(FOldText, Start, End - Start).append(IniLineBreak);
      Start = End + IniLineBreak.size();
    }
  }
  FNewText = std::move(New);
}

bool TCustomQVProgramINIUpgrade::NeedsUpgrade() const {
  int32_t Version = -1;
  // A missing number or one that is not an integer counts as an old format. Version is compared
  // only after it was read, so its initial -1 never decides.
  return !ReadFormatNumber(Version) || Version < FTargetVersion;
}

bool TCustomQVProgramINIUpgrade::ReadFormatNumber(int32_t& Version) const {
  std::string Section, Name;
  TCustomKeyIdConverter::SplitKey(FKeyConverter.IdToKey(kvFileVersion), Section, true, Name);
  std::string Value;
  return OldIni().ReadString(Section, Name, Value) && TryStrToInt(Value, Version);
}

void TCustomQVProgramINIUpgrade::WriteKey(TQuorvelKeyValueId Id, const std::string& Value) {
  std::string Section, Name;
  TCustomKeyIdConverter::SplitKey(FKeyConverter.IdToKey(Id), Section, true, Name);
  NewIni().WriteString(Section, Name, Value);
}

void TCustomQVProgramINIUpgrade::WriteKeyBool(TQuorvelKeyValueId Id, bool Value) {
  WriteKey(Id, Value ? "True" : "False");
}

// An empty old text is never reported as changed, although Run may have made a new text holding
// the format number.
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
  // Default stands in only for a missing key; a key with an empty value gives the empty text.
  return OldIni().ReadString(Section, Name, Value) ? Value : Default;
}

// Returns the first key, in document order, that marks a program settings file, or an empty text
// when there is none. CheckOldFile names that key in its refusal.
std::string ProgramSettingsKeyIn(const TIniTextIndex& Ini) {
  const TQuorvelSettingsKeyIdConverter Converter;
  // The scorer accounts are "ManualAnalysisUsers/User" followed by a number.
  const std::string Accounts = Converter.IdToKey(kvManualAnalysisUsers);
  const std::string ProgramKeys[] = {Converter.IdToKey(kvAdminPasswordMD5), Converter.IdToKey(kvUserIniFilename),
                                     Converter.IdToKey(kvAskSetupManualAnalysis), "Main/LocalINIFileName"};
  for (const std::string& Section : Ini.SectionNames()) {
    // A "Scorers" section without keys is passed over, as there is no key to name. With keys, its
    // first one is reported: "Scorers3" holding "Name" first gives "Scorers3/Name".
    const std::vector<std::string> Names = Ini.KeyNames(Section);
    // A scorer section of the older program file, such as "Scorers3".
    if (StartsTextAscii("Scorers", Section) && !Names.empty()) return Section + "/" + Names.front();
    for (const std::string& Name : Names) {
      std::string Key = Section;
      Key.append("/").append(Name);
      // The accounts are matched by their beginning, since a number follows; the other program
      // keys must match as a whole.
      if (StartsTextAscii(Accounts, Key) ||
          std::any_of(std::begin(ProgramKeys), std::end(ProgramKeys),
                      [&Key](const std::string& Program) { return SameTextAscii(Program, Key); })) {
        return Key;
      }
    }
  }
  return {};
}

// TQVUserINIUpgradeV0toV2

namespace {

// The sections of the older user file whose settings the upgrade moves elsewhere.
bool IsMovedUserSection(const std::string& Section) {
  return SameTextAscii(Section, "MRUItems") || SameTextAscii(Section, "SleepScoring") ||
         SameTextAscii(Section, "AutomaticBodyPositionAnalysis");
}

// The keys of the older user file that the upgrade moves from a section the current format
// has too: the open-file folder, and the signal lists of two analyses.
bool IsMovedUserKey(const std::string& Section, const std::string& Name) {
  if (SameTextAscii(Section, "LastBrowsePath")) return SameTextAscii(Name, "OpenFilesDialog");
  // The trailing "_" ties the match to the names CopyMRUList reads, such as "RespFlow_Count" and
  // "RespFlow_Item0"; a key named just "RespFlow" is not taken for a moved one.
  static constexpr const char* RespiratoryLists[] = {"RespFlow_", "RespChestEffort_", "RespAbdomenEffort_",
                                                     "OxygenSaturation_"};
  static constexpr const char* LMLists[] = {"EMGRAT_", "EMGLAT_"};
  // Prefixes is taken by reference to keep its array type, so std::begin and std::end work for
  // both lists despite their different lengths.
  const auto StartsWithOneOf = [&Name](const auto& Prefixes) {
    return std::any_of(std::begin(Prefixes), std::end(Prefixes),
                       [&Name](const char* Prefix) { return StartsTextAscii(Prefix, Name); });
  };
  if (SameTextAscii(Section, "AutomaticRespiratoryAnalysis")) return StartsWithOneOf(RespiratoryLists);
  if (SameTextAscii(Section, "AutomaticLMAnalysis")) return StartsWithOneOf(LMLists);
  return false;
}

}  // namespace

// Without a readable format number the content decides: any moved section or key means the old
// format, wherever it stands. Failing that, one key the converter knows means the file is current
// and stays as it is. A file with neither, even an empty one, is upgraded.
bool TQVUserINIUpgradeV0toV2::NeedsUpgrade() const {
  if (!TCustomQVProgramINIUpgrade::NeedsUpgrade()) return false;
  // A file that says which format it has is upgraded from it.
  int32_t Version = 0;
  if (ReadFormatNumber(Version)) return true;
  const std::string VersionKey = KeyConverter().IdToKey(kvFileVersion);
  bool HasCurrentKey = false;
  for (const std::string& Section : OldIni().SectionNames()) {
    if (IsMovedUserSection(Section)) return true;
    for (const std::string& Name : OldIni().KeyNames(Section)) {
      if (IsMovedUserKey(Section, Name)) return true;
      std::string Key = Section;
      Key.append("/").append(Name);
      // The format key itself proves nothing: a file holding only an unreadable number must still
      // be upgraded. After one current key no more are converted, but the loop goes on, since a
      // moved key may still follow.
      if (HasCurrentKey || SameTextAscii(Key, VersionKey)) continue;
      try {
        KeyConverter().KeyToId(Key);
        HasCurrentKey = true;
      } catch (const ESettingsKeyConverter&) {
        // A key the viewer does not read says nothing of the format.
      }
    }
  }
  return !HasCurrentKey;
}

void TQVUserINIUpgradeV0toV2::CheckOldFile() const {
  if (!RefuseProgramFile) return;
  const std::string Key = ProgramSettingsKeyIn(OldIni());
  if (!Key.empty()) {
    throw ESettingsUpgrade("it is a program settings file (it holds " + Key + "), not a user settings file");
  }
}

void TQVUserINIUpgradeV0toV2::UpgradeSections() {
  // Only the sections named below reach the new document; any other survives just in the commented
  // copy of the old text, if that is appended.
  for (const std::string& Section : OldIni().SectionNames()) {
    const std::vector<std::string> Keys = OldIni().KeyNames(Section);
    const auto Is = [&Section](const char* Name) { return SameTextAscii(Section, Name); };
    if (Is("LastBrowsePath")) {
      UpgradeLastBrowsePath(Section, Keys);
    } else if (Is("MRUItems")) {
      CopyMRUList(Section, Keys, kvMRUApplyTemplate, "Templates");
      // The single old list of files and templates fills both new lists, so each starts with the
      // same entries.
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
  // Keys holds each name once and ReadOld gives its first value, so duplicates collapse: "Left=1"
  // followed by "Left=2" is copied as "Left=1".
  for (const std::string& Key : Keys) NewIni().WriteString(Section, Key, ReadOld(Section, Key));
}

void TQVUserINIUpgradeV0toV2::UpgradeSleepScoring(const std::string& Section, const std::vector<std::string>& Keys) {
  for (const std::string& Key : Keys) {
    if (SameTextAscii(Key, "AutoPage")) {
      const std::string Old = ReadOld(Section, Key);
      bool Value = false;
      if (TryStrToBool(Old, Value)) {
        // Rewritten as "True" or "False", whichever accepted spelling the old file used.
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
      // The old names in the table all differ, so a key is moved at most once; a key not listed is
      // left out.
      if (SameTextAscii(Key, M.OldName)) WriteKey(M.Id, ReadOld(Section, Key));
    }
  }
}

// Copies a list by its count, not by the keys present, so the key list goes unused. With Prefix
// "BodyPos" and "BodyPos_Count=2", "BodyPos_Item0" and "BodyPos_Item1" are copied under the new
// name; items at or beyond the count are left behind.
void TQVUserINIUpgradeV0toV2::CopyMRUList(const std::string& Section, const std::vector<std::string>&,
                                          TQuorvelKeyValueId Id, const std::string& Prefix) {
  std::string NewSection, NewName;
  TCustomKeyIdConverter::SplitKey(KeyConverter().IdToKey(Id), NewSection, true, NewName);
  // A count far beyond any list length would only fill the file with empty entries.
  const int32_t Count = std::min(StrToIntDef(ReadOld(Section, Prefix + "_Count"), 0), MaxMRUItems);
  // Written even when the old section lacks this list, so the new list then exists with a count of
  // 0 and no items.
  NewIni().WriteString(NewSection, NewName + "_Count", std::to_string(Count));
  for (int32_t I = 0; I < Count; ++I) {
    NewIni().WriteString(NewSection, NewName + "_Item" + std::to_string(I),
                         ReadOld(Section, Prefix + "_Item" + std::to_string(I)));
  }
}

}  // namespace quorvel
