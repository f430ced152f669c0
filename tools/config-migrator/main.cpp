// ConfigMigrator upgrades the viewer's settings files to the current format: in batch with
// "<settings file> -user|-program [<output file>]", else in its interactive window. It
// always ends with exit code 0, which installers rely on; a batch failure is told in one
// line on standard error.
#include <QApplication>

#include <string>
#include <vector>

#include "foundation/Prompter.h"
#include "platform/qt/QtPrompter.h"
#include "tools/config-migrator/ConfigMigratorStart.h"

int main(int argc, char** argv) {
  QApplication Application(argc, argv);
  quorvel::TQtPrompter QtPrompter;
  quorvel::TScopedPrompter ScopedPrompter(QtPrompter);
  const auto Windows = quorvel::configmigrator::StartConfigMigrator(std::vector<std::string>(argv + 1, argv + argc));
  QApplication::exec();
  return 0;
}
