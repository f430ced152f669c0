// The display demo's screen with its dialogs: the dialog container over recordings given on
// the command line, in a plain window, with one of its dialogs opened once shown.
#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace quorvel::demo {

// Variant "" opens the add-signal dialog with every signal of the first file selected;
// "added" shows the screen after all of them were added; "compose" the dialog composing the
// first signal three times minus the second; "info" the information mode; "properties" the
// time-window properties dialog. Null when no file opens.
std::unique_ptr<QWidget> MakeAddSignalDemo(const std::vector<std::string>& Files, const std::string& Variant);

}  // namespace quorvel::demo
