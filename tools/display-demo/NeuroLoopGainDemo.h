// The neuro loop gain dialog over a recording's EEG signals, and the piB histogram window of a run on its first
// EEG signal: a look at both windows without the shell.
#pragma once

#include <QObject>

#include <memory>
#include <string>

namespace quorvel::demo {

// The dialog with the recording's EEG signals offered as screen rows, the first one chosen; with Histogram the
// analysis runs first (into a temporary folder) and its histogram window is shown beside the dialog. The
// returned object keeps the recording, the settings of a temporary folder and the windows alive.
std::unique_ptr<QObject> ShowNeuroLoopGainDemo(const std::string& Recording, bool Histogram);

}  // namespace quorvel::demo
