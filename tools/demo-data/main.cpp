// quorvel-demo-data: writes the synthetic demo night (an eight-hour EDF+ sleep recording with its scoring) to
// the path given as argument, and beside it demo-night.xml, a screen layout of the night for the viewer, and
// prints the recording's path. With --report it writes the report variant of the night (CPAP titration, split
// points, a saturation histogram) and its overview recording, overview/<name>_overview.edf beside it.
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
#include "tools/demo-data/DemoReport.h"

int main(int argc, char** argv) {
  const char* Usage = "usage: quorvel-demo-data [--report] <output.edf>\n";
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << Usage;
    return 0;
  }
  const bool Report = argc == 3 && std::string(argv[1]) == "--report";
  const char* Output = argv[argc - 1];
  // A name that starts with "-" is an option this program does not know, never a file to write.
  if ((argc != 2 && !Report) || Output[0] == '-') {
    std::cerr << Usage;
    return 2;
  }
  try {
    auto Night = std::make_shared<const quorvel::demodata::DemoNight>();
    const std::filesystem::path Edf = std::filesystem::absolute(Output);
    if (Report) {
      quorvel::demodata::MakeDemoReportRecording(Night).WriteTo(Edf.string());
      const std::filesystem::path Overview = Edf.parent_path() / "overview";
      std::filesystem::create_directories(Overview);
      quorvel::demodata::MakeDemoOverviewRecording(Night).WriteTo(
          (Overview / (Edf.stem().string() + "_overview" + Edf.extension().string())).string());
    } else {
      quorvel::demodata::MakeDemoRecording(Night).WriteTo(Edf.string());
    }
    const std::filesystem::path Layout = Edf.parent_path() / "demo-night.xml";
    std::ofstream Out(Layout, std::ios::binary | std::ios::trunc);
    Out << quorvel::demodata::DemoLayoutText(Edf.string(), std::floor(Night->Seconds()));
    Out.close();
    if (!Out) throw std::runtime_error("cannot write " + Layout.string());
  } catch (const std::exception& E) {
    std::cerr << "quorvel-demo-data: " << E.what() << "\n";
    return 1;
  }
  std::cout << Output << "\n";
  return 0;
}
