// The consensus hypnogram of two scorers on the EDF screen: an evening scored once as EDF+
// stage annotations and once as a sampled hypnogram signal, both drawn as hypnograms, their
// consensus written as EDF and shown below them as the row "Consensus", with the export
// dialog beside the screen. A look at the export without the shell.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

namespace quorvel::demo {

// Writes the two scorers' recordings into Folder, runs the consensus into it and returns
// the window with the screen (the dialog is its child window). Raises when the export fails. With BlockedFolder
// the dialog proposes its name in a consensus folder that cannot be made (settings of the demo's own).
std::unique_ptr<QWidget> MakeConsensusDemo(const std::string& Folder, bool BlockedFolder = false);

}  // namespace quorvel::demo
