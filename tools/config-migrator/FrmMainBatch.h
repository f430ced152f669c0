// ConfigMigrator's batch window: a small fixed window with one line of text that runs the
// batch upgrade at its first idle moment and closes itself when done.
#pragma once

#include <QWidget>

#include "tools/config-migrator/MigratorCommandLine.h"

class QLabel;

namespace quorvel::configmigrator {

// GUI thread only. Made for one run; closing it ends the program when it is the main window.
class TFrmMainBatch : public QWidget {
  Q_OBJECT

 public:
  explicit TFrmMainBatch(TMigratorCommandLine CommandLine, QWidget* Parent = nullptr);

  // How long the "upgraded" message stays before the window closes (2500 ms).
  void SetClosePause(int Milliseconds) { FClosePause = Milliseconds; }
  // The batch step: upgrades, shows the outcome, writes its one line (a failure on standard
  // error) and closes the window (after the pause when a file was written).
  void RunBatchStep();

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  QLabel* LblMessage;
  TMigratorCommandLine FCommandLine;
  int FClosePause = 2500;
  bool FStarted = false;
};

inline constexpr char FrmMainBatchCaption[] = "Configuration upgrade tool";

}  // namespace quorvel::configmigrator
