// LinePatcher <file> <search text> <replacement>: replaces the search text in every line
// of the file, in place. It always ends with exit code 0, which installers rely on; a
// failure is told in one line on standard error.
#include <csignal>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "tools/line-patcher/LinePatcher.h"

int main(int argc, char** argv) {
  // A write past the file size limit fails with "File too large" and is said, instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << quorvel::linepatcher::LinePatcherUsage << "\n";
    return 0;
  }
  std::string Error;
  try {
    Error = quorvel::linepatcher::RunLinePatcher(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    Error = "not enough memory";
  } catch (const std::exception& E) {
    Error = E.what();
  }
  if (!Error.empty()) std::cerr << "LinePatcher: " << Error << "\n";
  return 0;
}
