// A screen layout of the demo night for the viewer: a 30-s window of the sleep signals with
// the scored events, and a window of the whole night with the hypnogram, SpO2 and position.
#pragma once

#include <string>

namespace quorvel::demodata {

// The layout text for the demo recording at EdfPath (an absolute path) lasting Seconds.
std::string DemoLayoutText(const std::string& EdfPath, double Seconds);

}  // namespace quorvel::demodata
