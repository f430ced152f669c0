// Parsing ConfigMigrator's parameters.
#include "tools/config-migrator/MigratorCommandLine.h"

#include <strings.h>

#include <cstdlib>

namespace quorvel::configmigrator {

// Recognises a batch run in two or three parameters: the settings file, then a kind switch and at
// most one output name in either order.
bool IsMigratorSwitch(const std::string& Parameter, const std::string& Name) {
  return Parameter.size() == Name.size() + 1 && (Parameter[0] == '-' || Parameter[0] == '/') &&
         ::strcasecmp(Parameter.c_str() + 1, Name.c_str()) == 0;
}

TMigratorCommandLine ParseMigratorCommandLine(const std::vector<std::string>& Parameters) {
  TMigratorCommandLine Line;
  if (Parameters.size() < 2 || Parameters.size() > 3) return Line;
  const auto IsKindSwitch = [](const std::string& P) {
    return IsMigratorSwitch(P, "user") || IsMigratorSwitch(P, "program");
  };
  // The first place is for the settings file, so a switch there means no batch run.
  if (IsKindSwitch(Parameters[0])) return Line;
  bool User = false, Program = false;
  for (size_t I = 1; I < Parameters.size(); ++I) {
    if (IsMigratorSwitch(Parameters[I], "user"))
      User = true;
    else if (IsMigratorSwitch(Parameters[I], "program"))
      Program = true;
    else {
      Line.OutputFileName = Parameters[I];
      Line.OutputNamed = true;
    }
  }
  // Returns a fresh object, as Line may already hold an output name.
  if (!User && !Program) return TMigratorCommandLine{};
  Line.Batch = true;
  Line.FileName = Parameters[0];
  // With both switches given, the program kind wins.
  Line.Kind = Program ? TUpgradeKind::Program : TUpgradeKind::User;
  return Line;
}

bool DisplayAvailable() {
  for (const char* Name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* Value = std::getenv(Name);
    // A variable set to an empty value counts as not set.
    if (Value != nullptr && *Value != '\0') return true;
  }
  return false;
}

}  // namespace quorvel::configmigrator
