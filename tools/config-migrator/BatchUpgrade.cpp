// The batch upgrade of one settings file.
#include "tools/config-migrator/BatchUpgrade.h"

#include <filesystem>
#include <new>
#include <ostream>
#include <string>

#include "foundation/FileOperations.h"

#include "tools/config-migrator/ProgramINIUpgradeV0toV2.h"

namespace quorvel::configmigrator {

std::unique_ptr<TCustomQVProgramINIUpgrade> MakeUpgrade(TUpgradeKind Kind) {
  if (Kind == TUpgradeKind::Program) return std::make_unique<TQVProgramINIUpgradeV0toV2>();
  auto User = std::make_unique<TQVUserINIUpgradeV0toV2>();
  User->StopOnBadAutoPage = true;
  User->RefuseProgramFile = true;
  return User;
}

namespace {

// What stands at a name that is no regular file, for the message that says so.
std::string KindOf(std::filesystem::file_type Type) {
  switch (Type) {
    case std::filesystem::file_type::directory: return "a folder";
    case std::filesystem::file_type::fifo: return "a pipe";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character: return "a device";
    case std::filesystem::file_type::socket: return "a socket";
    default: return "a special file";
  }
}

}  // namespace

TBatchOutcome RunBatchUpgrade(const TMigratorCommandLine& CommandLine, const TWriteHook& Hook) {
  TBatchOutcome Outcome;
  // An empty output name (a script's unset variable) names no file: refused, not read as the upgrade in place.
  if (CommandLine.OutputNamed && CommandLine.OutputFileName.empty()) {
    Outcome.Message = MsgOutputNameEmpty;
    Outcome.Error = CommandLine.FileName + ": " + MsgOutputNameEmpty;
    return Outcome;
  }
  std::error_code Ec;
  // Looked at, never opened: a pipe at the name would hold the program.
  const std::filesystem::file_status Status = std::filesystem::status(CommandLine.FileName, Ec);
  if (!std::filesystem::exists(Status)) {
    Outcome.Message = MsgFileDoesNotExist;
    Outcome.Error = CommandLine.FileName + ": " + MsgFileDoesNotExist;
    return Outcome;
  }
  if (!std::filesystem::is_regular_file(Status)) {
    const std::string Kind = KindOf(Status.type());
    Outcome.Message = std::string(MsgFileNotRegular) + Kind + ".";
    Outcome.Error = CommandLine.FileName + ": " + Outcome.Message;
    return Outcome;
  }
  try {
    const auto Upgrade = MakeUpgrade(CommandLine.Kind);
    Upgrade->Upgrade(CommandLine.FileName);
    if (!Upgrade->IsChanged()) {
      Outcome.Message = MsgFileCurrent;
      return Outcome;
    }
    // An output that is the settings file itself (by its name, a symbolic link or a hard
    // link: the same device and inode) is the upgrade in place: the file is kept as ".bak"
    // first and then the settings file, by its own name, gets the new text. Written under
    // the output's name, a hard link would take the upgrade beside the file and leave the
    // settings file as it was.
    const bool InPlace =
        CommandLine.OutputFileName.empty() || IsSameFile(CommandLine.OutputFileName, CommandLine.FileName);
    const std::string& Target = InPlace ? CommandLine.FileName : CommandLine.OutputFileName;
    std::string Error;
    // An output of another name is one the user chose: not the log, not a settings file in use, not an
    // open file (SaveTextReplacing checks it).
    const TProtectedFiles Inputs{{CommandLine.FileName, "the file upgraded"}};
    if ((InPlace && !CopyToBackup(CommandLine.FileName, CommandLine.FileName + ".bak", Error, Hook)) ||
        !SaveTextReplacing(Target, Upgrade->NewText(), Error, Hook, InPlace ? nullptr : &Inputs)) {
      Outcome.Error = Error;
      return Outcome;
    }
    Outcome.Message = MsgFileUpgraded;
    Outcome.Upgraded = true;
  } catch (...) {
    Outcome.Error = UpgradeFailureText(CommandLine.FileName, std::current_exception());
  }
  return Outcome;
}

void WriteOutcomeLine(const TMigratorCommandLine& CommandLine, const TBatchOutcome& Outcome, std::ostream& Out,
                      std::ostream& Err) {
  if (!Outcome.Error.empty()) {
    Err << "ConfigMigrator: " << Outcome.Error << std::endl;
  } else if (!Outcome.Message.empty()) {
    Out << "ConfigMigrator: " << CommandLine.FileName << ": " << Outcome.Message << std::endl;
  }
}

std::string UpgradeFailureText(const std::string& FileName, const std::exception_ptr& Failure) {
  std::string Cause = "the upgrade failed";
  try {
    std::rethrow_exception(Failure);
  } catch (const std::bad_alloc&) {
    // Everything the upgrade held is freed by now.
    std::error_code Ec;
    const auto Size = std::filesystem::file_size(FileName, Ec);
    Cause =
        "there is not enough memory to upgrade " + (Ec ? std::string("it") : "its " + std::to_string(Size) + " bytes");
  } catch (const std::exception& E) {
    Cause = E.what();
  } catch (...) {
  }
  return "Cannot upgrade file \"" + FileName + "\": " + Cause;
}

}  // namespace quorvel::configmigrator
