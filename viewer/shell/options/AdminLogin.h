// The administrator login of the options dialog: the login dialog over the digest stored in
// the all-users settings (SystemInfo/AdminId through the defaults and program layers), the
// site's fallback digest when none is stored, and a new password written to the program
// layer at once.
#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace quorvel {

class TQuorvelSettingsINIStorage;

// True when the administrator logged in. A new password's digest goes into the program layer
// of Settings (its file written at once; a write that fails is told) and of WorkingCopy when
// one is given, so that a later merge of the copy keeps it. Exec runs the login dialog.
bool LoginAdministrator(TQuorvelSettingsINIStorage& Settings, TQuorvelSettingsINIStorage* WorkingCopy,
                        const std::function<int(QDialog& Dialog)>& Exec, QWidget* Parent);

}  // namespace quorvel
