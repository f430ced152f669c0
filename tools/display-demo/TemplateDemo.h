// The display demo's layout templates and undo drop-down: a screen laid out over the demo
// night, saved as a template and applied to a second, shorter night of another seed; and the
// undo drop-down of a screen after five steps and two undos.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

namespace quorvel::demo {

// The screen over the night at Second after the template of a screen over First was applied
// (both written when missing).
std::unique_ptr<QWidget> MakeTemplateDemo(const std::string& First, const std::string& Second);
// The screen over the night at Path after five steps and two undos, its undo drop-down open.
std::unique_ptr<QWidget> MakeUndoDropDownDemo(const std::string& Path);

}  // namespace quorvel::demo
