// The limb-movement dialog over a recording (the demo night by default), with its legs offered as screen
// signals, and the signal chooser that its buttons open: a look at the analysis dialogs without the shell.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

namespace quorvel::demo {

// Shows the dialog (and, with Chooser, the chooser beside it); the returned object keeps the recording, the
// settings of a temporary folder and both windows alive.
std::unique_ptr<QObject> ShowAnalysisDemo(const std::string& Recording, bool Chooser);
// The tonic EMG dialog over Recording, its chin EMG chosen.
std::unique_ptr<QObject> ShowTonicEMGDemo(const std::string& Recording);

}  // namespace quorvel::demo
