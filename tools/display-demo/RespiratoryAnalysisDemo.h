// The respiratory analysis dialog over a recording (the demo night by default), with its breathing and SpO2
// signals offered as screen signals under the dialog's default labels.
#pragma once

#include <QObject>

#include <memory>
#include <string>

namespace quorvel::demo {

// Shows the dialog; the returned object keeps the recording, the settings of a temporary folder and the dialog
// alive.
std::unique_ptr<QObject> ShowRespiratoryAnalysisDemo(const std::string& Recording);

}  // namespace quorvel::demo
