// ConfigMigrator's command line: "<settings file> -user|-program [<output file>]" runs the
// batch upgrade; any other command line opens the interactive window. Switches take "-" or
// "/" in front and any case.
#pragma once

#include <string>
#include <vector>

namespace quorvel::configmigrator {

enum class TUpgradeKind { User, Program };

struct TMigratorCommandLine {
  bool Batch = false;
  std::string FileName;
  TUpgradeKind Kind = TUpgradeKind::User;
  // Empty: the file is upgraded in place, after a ".bak" copy.
  std::string OutputFileName;
  // An output file was named: an empty name then is refused (an unset variable of a script), never taken for the
  // upgrade in place.
  bool OutputNamed = false;
};

// Whether Parameter is the switch Name ("user" or "program") with "-" or "/" in front.
bool IsMigratorSwitch(const std::string& Parameter, const std::string& Name);

// Batch when there are two or three parameters, the first is the file (not a switch) and
// a user or program switch follows; program wins when both are given. The one further
// parameter that is no switch names the output file. The file need not exist: the batch
// run itself reports a missing file.
TMigratorCommandLine ParseMigratorCommandLine(const std::vector<std::string>& Parameters);

// Whether the environment names a display for the windows (DISPLAY, WAYLAND_DISPLAY or a
// platform of QT_QPA_PLATFORM). Without one the batch upgrade runs without its window.
bool DisplayAvailable();

}  // namespace quorvel::configmigrator
