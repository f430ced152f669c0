// The upgrade of the viewer's program INI file from the old format (no Main/FileVersion,
// or a smaller one) to format version 2: old sections and keys are moved to their new
// names through the settings key table, scorer sections become scorer lines, and the old
// text follows as comment lines. The viewer writes its program file without a format
// version, so a file without one that holds keys of the current format and none of the
// old is current too and is left as it is (a file whose format version is below 2 is
// upgraded whatever its keys). Qt-free; only ConfigMigrator upgrades program
// files.
#pragma once

#include <string>
#include <vector>

#include "foundation/settings/QVProgramINIUpgrade.h"

namespace quorvel {

class TQVProgramINIUpgradeV0toV2 : public TCustomQVProgramINIUpgrade {
 public:
  TQVProgramINIUpgradeV0toV2();

  // Below format version 2, unless the file has no format number and holds a key that the
  // viewer reads where it stands (scorer accounts, the set-up flag, a folder) and no section
  // or key that the upgrade would move: such a file is what the viewer itself writes. Keys that both
  // formats keep in one place (SystemInfo/AdminId, say) count for neither.
  bool NeedsUpgrade() const override;

 protected:
  void UpgradeSections() override;

  // One handler per old section, each given the old section's name and its key names in
  // file order.
  virtual void UpgradeAutomaticBodyPositionAnalysis(const std::string& Section, const std::vector<std::string>& Keys);
  virtual void UpgradeAutomaticLMAnalysis(const std::string& Section, const std::vector<std::string>& Keys);
  virtual void UpgradeAutomaticPulseRateAnalysis(const std::string& Section, const std::vector<std::string>& Keys);
  virtual void UpgradeAutomaticRespiratoryAnalysis(const std::string& Section, const std::vector<std::string>& Keys);
  virtual void UpgradeAutomaticThresholdAnalysis(const std::string& Section, const std::vector<std::string>& Keys);
  virtual void UpgradeCalibration(const std::string& Section, const std::vector<std::string>& Keys);
  virtual void UpgradeDefaultDirectories(const std::string& Section, const std::vector<std::string>& Keys);
  virtual void UpgradeHypnograms(const std::string& Section, const std::vector<std::string>& Keys);
  virtual void UpgradeMain(const std::string& Section, const std::vector<std::string>& Keys);
  // A section whose name starts with "Scorers": one scorer line "User<suffix>".
  virtual void UpgradeScorers(const std::string& Section, const std::vector<std::string>& Keys);
  virtual void UpgradeScoring(const std::string& Section, const std::vector<std::string>& Keys);
  // AutoPage that is neither a number nor True/False raises EConvertError.
  virtual void UpgradeScoringRK(const std::string& Section, const std::vector<std::string>& Keys);
  virtual void UpgradeSystemInfo(const std::string& Section, const std::vector<std::string>& Keys);

 private:
  using THandler = void (TQVProgramINIUpgradeV0toV2::*)(const std::string&, const std::vector<std::string>&);
  // The handler of an old section (case ignored): one of the twelve by name, UpgradeScorers
  // for a name starting with "Scorers"; null for a section the upgrade drops.
  static THandler HandlerOf(const std::string& Section);
  // Every key of Keys that the table of moved keys names for Section (case ignored) is
  // written, value unchanged, under its new key id; the others are dropped.
  void MoveKeys(const std::string& Section, const std::vector<std::string>& Keys);
};

}  // namespace quorvel
