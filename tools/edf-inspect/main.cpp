// edf-inspect: prints the headers, signals and annotations of recordings (as text or
// JSON), the samples of one signal as CSV, or a timed sum of every sample.
#include <iostream>
#include <string>
#include <vector>

#include "tools/edf-inspect/EdfInspect.h"

int main(int argc, char** argv) {
  const std::vector<std::string> Arguments(argv + 1, argv + argc);
  quorvel::inspect::TInspectOptions Options;
  std::string Error;
  if (!quorvel::inspect::ParseArguments(Arguments, Options, Error)) {
    std::cerr << "edf-inspect: " << Error << "\n" << quorvel::inspect::Usage();
    return 2;
  }
  if (Options.Help) {
    std::cout << quorvel::inspect::Usage();
    return 0;
  }
  return quorvel::inspect::RunInspect(Options, std::cout, std::cerr);
}
