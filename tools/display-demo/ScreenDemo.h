// The display demo's EDF screen over the demo night: three time windows read and drawn by
// the screen's own loader. The first shows 30 s of EEG, EOG and ECG with the value labels of
// the ECG and the arousals as a band; the second 5 minutes of breathing and SpO2 (with value
// labels) and the respiratory events as bars; the third the whole night as a hypnogram of
// the scored sleep stages and the body position.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

namespace quorvel::demo {

// Writes the demo night to Path unless a file is there already.
void WriteScreenDemoRecording(const std::string& Path);
// A window holding the screen over the recording at Path; Show names what the pointer does
// a second later ("hint", "measure", "menu-duration", "menu-row"; empty: nothing).
std::unique_ptr<QWidget> MakeScreenDemo(const std::string& Path, const std::string& Show = std::string());

}  // namespace quorvel::demo
