// Whether the process is a console process (a program without windows), beside the message pump: long loops
// then dispatch no messages, and errors that a window would show go to the standard output. Set once by the
// mains of such programs.
#pragma once

namespace quorvel {

void SetConsoleProcess(bool Value);
bool IsConsoleProcess();

}  // namespace quorvel
