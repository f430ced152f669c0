// The batch step of ConfigMigrator and the choice of upgrade, without windows: the batch
// window runs this step at its first idle moment and shows its message.
#pragma once

#include <exception>
#include <iosfwd>
#include <memory>
#include <string>

#include "foundation/settings/SettingsFiles.h"
#include "tools/config-migrator/MigratorCommandLine.h"
#include "foundation/settings/QVProgramINIUpgrade.h"

namespace quorvel::configmigrator {

inline constexpr char MsgCheckingVersion[] = "Checking configuration file version";
inline constexpr char MsgFileDoesNotExist[] = "Configuration file does not exist.";
// Followed by what stands at the name instead ("a pipe", "a folder", "a device") and a full stop.
inline constexpr char MsgFileNotRegular[] = "Configuration file is not a regular file: it is ";
inline constexpr char MsgFileUpgraded[] = "Configuration file has been upgraded.";
inline constexpr char MsgFileCurrent[] = "Configuration file is already up to date.";
inline constexpr char MsgOutputNameEmpty[] = "Output file name is empty: nothing has been written.";

// A new upgrade object of the kind: the program-file or the user-file upgrade (which stops at
// an AutoPage that is no Boolean and refuses a program settings file).
std::unique_ptr<TCustomQVProgramINIUpgrade> MakeUpgrade(TUpgradeKind Kind);

struct TBatchOutcome {
  // The label's new text; empty leaves it as it is.
  std::string Message;
  // A file was written: the window shows the message a while before it closes.
  bool Upgraded = false;
  // Why the step failed, for one line on standard error; empty when it did not.
  std::string Error;
};

// Upgrades CommandLine.FileName: with no output file in place after a ".bak" copy (synced
// before the file is replaced), else into the output file; an output file that is the
// settings file itself (the same file by any name, a hard link included) is the upgrade in
// place, written under the settings file's own name, with its ".bak". Nothing is written
// when the file is already current (MsgFileCurrent), when the output file named is an empty
// name (MsgOutputNameEmpty), nor when the user upgrade meets a program settings file (Error
// says so). Never throws: an exception of the upgrade becomes
// Error.
TBatchOutcome RunBatchUpgrade(const TMigratorCommandLine& CommandLine, const TWriteHook& Hook = {});

// The one line that tells the outcome: "ConfigMigrator: " and the error on Err, else
// "ConfigMigrator: <file>: " and the message on Out.
void WriteOutcomeLine(const TMigratorCommandLine& CommandLine, const TBatchOutcome& Outcome, std::ostream& Out,
                      std::ostream& Err);

// Why the upgrade of FileName failed, in one sentence that names the file: "Cannot upgrade
// file "<name>": " and the cause, the message of the exception Failure, or in words when
// the memory ran out.
std::string UpgradeFailureText(const std::string& FileName, const std::exception_ptr& Failure);

}  // namespace quorvel::configmigrator
