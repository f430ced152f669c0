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

#include "tools/demo-data/DemoLayout.h"
#include "tools/demo-data/DemoRecording.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: quorvel-demo-data <output.edf>\n";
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
