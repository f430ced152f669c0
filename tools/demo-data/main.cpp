// quorvel-demo-data: writes the synthetic demo night (an eight-hour EDF+ sleep recording with its scoring) to
// the path given as argument and prints that path.
#include "tools/demo-data/DemoRecording.h"

#include <exception>
#include <iostream>
#include <memory>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: quorvel-demo-data <output.edf>\n";
    return 2;
  }
  try {
    auto Night = std::make_shared<const quorvel::demodata::DemoNight>();
    quorvel::demodata::MakeDemoRecording(Night).WriteTo(argv[1]);
  } catch (const std::exception& E) {
    std::cerr << "quorvel-demo-data: " << E.what() << "\n";
    return 1;
  }
  std::cout << argv[1] << "\n";
  return 0;
}
