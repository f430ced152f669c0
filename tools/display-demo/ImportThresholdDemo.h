// The threshold dialog over a screen of a recording (the demo night by default), and the annotation import
// dialog over the same recording's annotations: a look at both without the shell.
#pragma once

#include <QObject>

#include <memory>
#include <string>

namespace quorvel::demo {

// A screen of one time window with the recording's first eight signals as rows, and beside it the threshold
// dialog for that window with the first EEG and the chin EMG chosen. The returned object keeps the recording,
// the settings of a temporary folder, the screen and the dialog alive.
std::unique_ptr<QObject> ShowThresholdDemo(const std::string& Recording);
// The annotation import dialog with the recording as the only source: its annotations listed, the sleep
// stage W ones unchecked by a deselect rule.
std::unique_ptr<QObject> ShowAnnotationImportDemo(const std::string& Recording);

}  // namespace quorvel::demo
