// Making and showing ConfigMigrator's windows.
#include "tools/config-migrator/ConfigMigratorStart.h"

namespace quorvel::configmigrator {

// Parses the arguments, makes both windows and shows one; the returned struct owns the two, so the
// caller must hold it while the event loop runs.
TMigratorWindows StartConfigMigrator(const std::vector<std::string>& Parameters) {
  const TMigratorCommandLine CommandLine = ParseMigratorCommandLine(Parameters);
  TMigratorWindows Windows;
  Windows.FrmMain = std::make_unique<TFrmMain>();
  Windows.FrmMainBatch = std::make_unique<TFrmMainBatch>(CommandLine);
  if (CommandLine.Batch)
    Windows.FrmMainBatch->show();
  else
    Windows.FrmMain->show();
  return Windows;
}

}  // namespace quorvel::configmigrator
