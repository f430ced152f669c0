// quorvel-help-keys: writes the user guide's keyboard page (the build runs it): the page given
// with its key tables filled in from the main menu's shortcuts, the screen's keys and the keys
// of sleep scoring.
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "viewer/shell/help/KeyTable.h"

int main(int argc, char** argv) {
  constexpr const char* Usage = "usage: quorvel-help-keys <page template> <output page>\n";
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << Usage;
    return 0;
  }
  if (argc != 3) {
    std::cerr << Usage;
    return 2;
  }
  try {
    std::ifstream In(argv[1], std::ios::binary);
    if (!In) throw std::runtime_error(std::string("cannot read ") + argv[1]);
    std::ostringstream Page;
    Page << In.rdbuf();
    const std::string Text =
        quorvel::FillKeyTablePage(Page.str(), quorvel::KeyTableRows(), quorvel::ScoringKeyTableRows());
    // Written beside the target first, so that a failed run leaves no half page behind.
    const std::string Partial = std::string(argv[2]) + ".part";
    std::ofstream Out(Partial, std::ios::binary | std::ios::trunc);
    Out << Text;
    Out.close();
    if (!Out) throw std::runtime_error("cannot write " + Partial);
    if (std::rename(Partial.c_str(), argv[2]) != 0) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& E) {
    std::cerr << "quorvel-help-keys: " << E.what() << "\n";
    return 1;
  }
  return 0;
}
