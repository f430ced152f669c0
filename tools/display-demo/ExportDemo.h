// The time-window export dialog over a recording whose samples start 0.4 s after its header's second: the period
// the file will hold, to the tenth of a second. With a blocked export folder (a file stands where the settings put
// it, in settings the demo makes in its folder) the dialog says so under the file name.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

#include "foundation/settings/QuorvelKeyValueId.h"

namespace quorvel::demo {

// Settings of the demo's own in Folder (the process's settings folders pointed there), whose folder Key lies under
// a file: a folder that cannot be made. Free them with FreeSettings.
void UseSettingsWithBlockedFolder(const std::string& Folder, TQuorvelKeyValueId Key, const std::string& Name);

// Writes the recording into Folder and returns the window with the screen (the dialog is its child window).
std::unique_ptr<QWidget> MakeExportDemo(const std::string& Folder, bool BlockedFolder);

}  // namespace quorvel::demo
