// The upgrade of the viewer's program INI file from the old format (no Main/FileVersion,
// or a smaller one) to format version 2: old sections and keys are moved to their new
// names through the settings key table, scorer sections become scorer lines, and the old
// text follows as comment lines. Qt-free; only ConfigMigrator upgrades program files.
#pragma once

#include <string>
#include <vector>

#include "foundation/settings/QVProgramINIUpgrade.h"

namespace quorvel {

class TQVProgramINIUpgradeV0toV2 : public TCustomQVProgramINIUpgrade {
 public:
  TQVProgramINIUpgradeV0toV2();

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
  struct TKeyMove {
    const char* OldName;
    TQuorvelKeyValueId Id;
  };
  // Every key of Keys that one of Moves names (case ignored) is written, value unchanged,
  // under that move's key id; the others are dropped.
  void MoveKeys(const std::string& Section, const std::vector<std::string>& Keys, const std::vector<TKeyMove>& Moves);
};

}  // namespace quorvel
