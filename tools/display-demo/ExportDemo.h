// The time-window export dialog over a recording whose samples start 0.4 s after its header's second: the period
// the file will hold, to the tenth of a second. With a blocked export folder (a file stands where the settings put
// it, in settings the demo makes in its folder) the dialog says so under the file name.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

namespace quorvel::demo {

// Writes the recording into Folder and returns the window with the screen (the dialog is its child window).
std::unique_ptr<QWidget> MakeExportDemo(const std::string& Folder, bool BlockedFolder);

}  // namespace quorvel::demo
