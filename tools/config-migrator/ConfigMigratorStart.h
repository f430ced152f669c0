// The start of ConfigMigrator: both windows are made, and the command line decides which
// one is shown (the batch window, in batch mode, is then the program's only window).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/config-migrator/FrmMain.h"
#include "tools/config-migrator/FrmMainBatch.h"

namespace quorvel::configmigrator {

struct TMigratorWindows {
  std::unique_ptr<TFrmMain> FrmMain;
  std::unique_ptr<TFrmMainBatch> FrmMainBatch;
};

// Parameters are the program's arguments without its name. GUI thread only; the caller
// runs the event loop, which ends when the shown window closes.
TMigratorWindows StartConfigMigrator(const std::vector<std::string>& Parameters);

}  // namespace quorvel::configmigrator
