// ConfigMigrator upgrades the viewer's settings files to the current format: in batch with
// "<settings file> -user|-program [<output file>]", else in its interactive window. It
// always ends with exit code 0, which installers rely on; a batch failure is told in one
// line on standard error.
#include <QApplication>

#include <iostream>
#include <string>
#include <vector>

#include "foundation/Prompter.h"
#include "platform/qt/QtPrompter.h"
#include "tools/config-migrator/ConfigMigratorStart.h"

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << "usage: ConfigMigrator [<settings file> -user|-program [<output file>]]\n"
                 "Upgrades a settings file in batch (in place after a .bak copy, or into the output file);\n"
                 "without them the interactive window opens.\n";
    return 0;
  }
  QApplication Application(argc, argv);
  quorvel::TQtPrompter QtPrompter;
  quorvel::TScopedPrompter ScopedPrompter(QtPrompter);
  const auto Windows = quorvel::configmigrator::StartConfigMigrator(std::vector<std::string>(argv + 1, argv + argc));
  QApplication::exec();
  return 0;
}
