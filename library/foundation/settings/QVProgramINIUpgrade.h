// Upgrading settings files to the current format. An upgrade object reads an old file,
// builds a new INI document key by key through the key table, and gives the new text
// followed by the old text as "; " comment lines. TCustomQVProgramINIUpgrade is the
// base that ConfigMigrator's program-file upgrade shares; TQVUserINIUpgradeV0toV2
// upgrades the user INI file, which the viewer does at every start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/Root.h"
#include "foundation/settings/IniDocument.h"
#include "foundation/settings/QuorvelKeyValueId.h"

namespace quorvel {

// An upgrade refused before anything was upgraded: the file is not of the kind it upgrades.
QUORVEL_DECLARE_EXCEPTION(ESettingsUpgrade, Exception);

class TCustomQVProgramINIUpgrade : public TObject {
 public:
  TCustomQVProgramINIUpgrade() = default;
  ~TCustomQVProgramINIUpgrade() override = default;
  TCustomQVProgramINIUpgrade(const TCustomQVProgramINIUpgrade&) = delete;
  TCustomQVProgramINIUpgrade& operator=(const TCustomQVProgramINIUpgrade&) = delete;

  // Clears both line lists and, when the file exists, runs Execute on it. A file that
  // exists but cannot be read raises EFOpenError; exceptions of the upgrade go to the
  // caller after the documents are released.
  void Upgrade(const std::string& FileName);
  // The same for a text held in memory (no file name).
  void UpgradeText(const std::string& Text);

  // Reads the old file; when NeedsUpgrade: "Main/FileVersion" = TargetVersion first,
  // then UpgradeSections, NewLines := the new document's text, followed by every old
  // line as "; <line>" when AppendOldAsComments. Otherwise NewLines := the old lines.
  // The old file is read through an index into its text, and both texts are kept whole
  // rather than as lists of lines: an upgrade takes a small multiple of the file's size.
  virtual void Execute();
  // The old file's "Main/FileVersion" (-1 when missing or not an integer; "0x" reads
  // hexadecimal) is below TargetVersion.
  virtual bool NeedsUpgrade() const;

  // Writes Value into the new document under the section and name of Id.
  void WriteKey(TQuorvelKeyValueId Id, const std::string& Value);
  // WriteKey with "True" or "False".
  void WriteKeyBool(TQuorvelKeyValueId Id, bool Value);
  // OldLines holds a line and the text of NewLines differs from that of OldLines.
  bool IsChanged() const;

  const std::string& FileName() const { return FFileName; }
  // The lines of the old file (a byte-order mark is not part of the first) and of the new
  // text, each time made from the texts below.
  std::vector<std::string> NewLines() const { return SplitTextLines(FNewText); }
  std::vector<std::string> OldLines() const { return SplitTextLines(FOldText); }
  // The same lines, each followed by CR LF.
  const std::string& NewText() const { return FNewText; }
  const std::string& OldText() const { return FOldText; }
  int32_t TargetVersion() const { return FTargetVersion; }
  bool AppendOldAsComments() const { return FAppendOldAsComments; }
  void SetAppendOldAsComments(bool Value) { FAppendOldAsComments = Value; }
  const TQuorvelSettingsKeyIdConverter& KeyConverter() const { return FKeyConverter; }

 protected:
  // Fills the new document from the old one; each upgrade defines it.
  virtual void UpgradeSections() = 0;

  // The documents, which exist only while Execute runs (EProgram otherwise).
  const TIniTextIndex& OldIni() const;
  TIniDocument& NewIni();
  // A value of the old file; Default when the key is missing.
  std::string ReadOld(const std::string& Section, const std::string& Name, const std::string& Default = "") const;
  // The old file's "Main/FileVersion" as NeedsUpgrade reads it; false when the file carries
  // no format number (the key is missing or its value is no integer).
  bool ReadFormatNumber(int32_t& Version) const;
  // Called with the old file read, before NeedsUpgrade: raises ESettingsUpgrade when this
  // upgrade must not touch the file at all. Nothing here.
  virtual void CheckOldFile() const {}

  int32_t FTargetVersion = 0;

 private:
  void Run(std::string Text);

  std::string FFileName;
  bool FAppendOldAsComments = true;
  std::optional<TIniTextIndex> FOldIni;
  TQuorvelSettingsKeyIdConverter FKeyConverter;
  std::string FNewText;
  std::string FOldText;
  std::optional<TIniDocument> FNewIni;
};

// The first key of a settings file that only a program settings file holds, as "Section/Name"
// spelt as in the file; empty when there is none. Those are the keys the viewer reads from the
// program file alone: the scorer accounts, the administrator's password digest, the name of
// the user settings file and the answer to the set-up question, and the scorer sections and
// user file name of the older program file.
std::string ProgramSettingsKeyIn(const TIniTextIndex& Ini);

// Upgrades a user INI file of format 0 or 1 to format 2: the sections of the old file
// that the new format knows are carried over (renamed where their keys moved), every
// other section is dropped.
class TQVUserINIUpgradeV0toV2 : public TCustomQVProgramINIUpgrade {
 public:
  TQVUserINIUpgradeV0toV2() { FTargetVersion = 2; }

  // Below format version 2. A file without a format number is judged by its keys: one that
  // holds a setting of the current format where the viewer reads it and nothing the upgrade
  // would move (the older MRU sections, the old sleep-scoring section, the old browse-path
  // key) is current, so that its settings are never dropped as an older file's unknown
  // sections would be. Keys that both formats keep in one place (window placements, the
  // time-window keys) count for neither.
  bool NeedsUpgrade() const override;

  // An MRU list's count beyond this many entries is cut to it.
  static constexpr int32_t MaxMRUItems = 1000;

  // The migration tool stops at a non-Boolean AutoPage and tells the user; the viewer's
  // own upgrade goes on without the key (false, the default).
  bool StopOnBadAutoPage = false;
  // The migration tool refuses a program settings file (ProgramSettingsKeyIn), whose every
  // setting the user upgrade would turn into comments: ESettingsUpgrade says which key shows
  // it, and nothing is upgraded.
  bool RefuseProgramFile = false;

 protected:
  void CheckOldFile() const override;
  void UpgradeSections() override;
  // "OpenFilesDialog" goes to "LastBrowsePath/OpenFile"; other keys are dropped.
  virtual void UpgradeLastBrowsePath(const std::string& Section, const std::vector<std::string>& Keys);
  // Every key with its value into the section of the same name.
  virtual void CopySection(const std::string& Section, const std::vector<std::string>& Keys);
  // "AutoPage" as a Boolean to "SleepAnalysis/Autopage" (a value that is not a Boolean
  // is logged and dropped, or with StopOnBadAutoPage raises EConvertError),
  // "DefaultReportTemplate" unchanged; others are dropped.
  virtual void UpgradeSleepScoring(const std::string& Section, const std::vector<std::string>& Keys);
  // The six time-window keys to their new places; others are dropped.
  virtual void UpgradeTimeWindow(const std::string& Section, const std::vector<std::string>& Keys);
  // Prefix_Count and Prefix_ItemN of the old section become the count and items of the
  // MRU list of Id (Name_Count, Name_ItemN in its section).
  virtual void CopyMRUList(const std::string& Section, const std::vector<std::string>& Keys, TQuorvelKeyValueId Id,
                           const std::string& Prefix);
};

}  // namespace quorvel
