// quorvel-demo-data: writes the synthetic demo night (an eight-hour EDF+ sleep recording with its scoring) to
// the path given as argument, and beside it demo-night.xml, a screen layout of the night for the viewer, and
// prints the recording's path.
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "tools/demo-data/DemoLayout.h"
#include "tools/demo-data/DemoRecording.h"

int main(int argc, char** argv) {
  const char* Usage = "usage: quorvel-demo-data <output.edf>\n";
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << Usage;
    return 0;
  }
  // A name that starts with "-" is an option this program does not know, never a file to write.
  if (argc != 2 || argv[1][0] == '-') {
    std::cerr << Usage;
    return 2;
  }
  try {
    auto Night = std::make_shared<const quorvel::demodata::DemoNight>();
    quorvel::demodata::MakeDemoRecording(Night).WriteTo(argv[1]);
    const std::filesystem::path Edf = std::filesystem::absolute(argv[1]);
    const std::filesystem::path Layout = Edf.parent_path() / "demo-night.xml";
    std::ofstream Out(Layout, std::ios::binary | std::ios::trunc);
    Out << quorvel::demodata::DemoLayoutText(Edf.string(), std::floor(Night->Seconds()));
    Out.close();
    if (!Out) throw std::runtime_error("cannot write " + Layout.string());
  } catch (const std::exception& E) {
    std::cerr << "quorvel-demo-data: " << E.what() << "\n";
    return 1;
  }
  std::cout << argv[1] << "\n";
  return 0;
}
