// The annotation-filter windows for a look at them: the filter builder with two rules or in
// advanced mode, the annotation bars dialog with three piled bars, and the annotations window
// over the recordings given on the command line, filtered so that some lines are grey, with
// the two hours from nine hours after the start as the active window.
#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace quorvel::demo {

std::unique_ptr<QWidget> MakeFilterBuilderDemo(bool Advanced);
// The builder with an OR after an AND: OK greyed, its reason beside it.
std::unique_ptr<QWidget> MakeFilterOrderDemo();
std::unique_ptr<QWidget> MakeAnnotationBarsDemo();
// Opens the files (EDF/EDF+) and shows the window over them; none when no file opens.
std::unique_ptr<QWidget> MakeAnnotationsWindowDemo(const std::vector<std::string>& Files);

}  // namespace quorvel::demo
