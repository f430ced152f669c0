// The batch upgrade of one settings file.
#include "tools/config-migrator/BatchUpgrade.h"

#include <filesystem>

#include "tools/config-migrator/ProgramINIUpgradeV0toV2.h"

namespace quorvel::configmigrator {

std::unique_ptr<TCustomQVProgramINIUpgrade> MakeUpgrade(TUpgradeKind Kind) {
  if (Kind == TUpgradeKind::Program) return std::make_unique<TQVProgramINIUpgradeV0toV2>();
  auto User = std::make_unique<TQVUserINIUpgradeV0toV2>();
  User->StopOnBadAutoPage = true;
  return User;
}

TBatchOutcome RunBatchUpgrade(const TMigratorCommandLine& CommandLine, const TWriteHook& Hook) {
  TBatchOutcome Outcome;
  std::error_code Ec;
  if (!std::filesystem::is_regular_file(CommandLine.FileName, Ec)) {
    Outcome.Message = MsgFileDoesNotExist;
    Outcome.Error = CommandLine.FileName + ": " + MsgFileDoesNotExist;
    return Outcome;
  }
  try {
    const auto Upgrade = MakeUpgrade(CommandLine.Kind);
    Upgrade->Upgrade(CommandLine.FileName);
    if (!Upgrade->IsChanged()) return Outcome;
    std::string Error;
    if (CommandLine.OutputFileName.empty()) {
      if (!CopyToBackup(CommandLine.FileName, CommandLine.FileName + ".bak", Error, Hook) ||
          !SaveLinesReplacing(CommandLine.FileName, Upgrade->NewLines(), Error, Hook)) {
        Outcome.Error = Error;
        return Outcome;
      }
    } else if (!SaveLinesReplacing(CommandLine.OutputFileName, Upgrade->NewLines(), Error, Hook)) {
      Outcome.Error = Error;
      return Outcome;
    }
    Outcome.Message = MsgFileUpgraded;
    Outcome.Upgraded = true;
  } catch (const std::exception& E) {
    Outcome.Error = CommandLine.FileName + ": " + E.what();
  } catch (...) {
    Outcome.Error = CommandLine.FileName + ": the upgrade failed";
  }
  return Outcome;
}

}  // namespace quorvel::configmigrator
