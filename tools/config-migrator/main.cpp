// ConfigMigrator upgrades the viewer's settings files to the current format: in batch with
// "<settings file> -user|-program [<output file>]", else in its interactive window. It
// always ends with exit code 0, which installers rely on, and a batch run tells its outcome
// in one line (a failure on standard error). Without a display the batch run needs no
// window and runs as a console program; the interactive window then cannot open, which is
// said in one line as well.
#include <QApplication>

#include <csignal>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "foundation/Prompter.h"
#include "platform/qt/QtPrompter.h"
#include "tools/config-migrator/BatchUpgrade.h"
#include "tools/config-migrator/ConfigMigratorStart.h"

namespace {

constexpr const char* Usage =
    "usage: ConfigMigrator [<settings file> -user|-program [<output file>]]\n"
    "Upgrades a settings file in batch (in place after a .bak copy, or into the output file);\n"
    "without them the interactive window opens.\n";

// The command line without Qt: the batch upgrade with its one line, or the line saying the
// window cannot open.
void RunWithoutDisplay(const std::vector<std::string>& Parameters) {
  using namespace quorvel::configmigrator;
  try {
    const TMigratorCommandLine CommandLine = ParseMigratorCommandLine(Parameters);
    if (CommandLine.Batch) {
      WriteOutcomeLine(CommandLine, RunBatchUpgrade(CommandLine), std::cout, std::cerr);
    } else {
      std::cerr << "ConfigMigrator: cannot open the window: there is no display (DISPLAY is not set)" << std::endl;
    }
  } catch (const std::exception& E) {
    std::cerr << "ConfigMigrator: " << E.what() << std::endl;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file size limit fails with "File too large" and is said, instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << Usage;
    return 0;
  }
  if (!quorvel::configmigrator::DisplayAvailable()) {
    RunWithoutDisplay(std::vector<std::string>(argv + 1, argv + argc));
    return 0;
  }
  // Qt takes its own options (-platform, say) out of the arguments.
  QApplication Application(argc, argv);
  quorvel::TQtPrompter QtPrompter;
  quorvel::TScopedPrompter ScopedPrompter(QtPrompter);
  const auto Windows = quorvel::configmigrator::StartConfigMigrator(std::vector<std::string>(argv + 1, argv + argc));
  QApplication::exec();
  return 0;
}
