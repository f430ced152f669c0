// The calls in a C++ source that can create, truncate, append to, rename, copy, link or remove a file: the C and
// POSIX library (open with write flags, fopen for writing, rename, unlink, link, truncate, mkdir, ...), the C++
// library (std::ofstream and std::fstream, std::filesystem's copy, rename, remove and create functions), Qt (a
// QIODevice opened for writing, QSaveFile, QTemporaryFile, QImage and QPixmap saves, QPdfWriter, QImageWriter, a
// QPrinter and its output file, QDir's folder changes, QFile's static removal, rename, copy and link) and our own
// (the writing module's entries, a file stream opened for writing, the disk calls). The guard over the writers
// (ChosenNameTest.cpp) reads every source of the program with it and judges each call it finds.
#pragma once

#include <string>
#include <vector>

namespace quorvel::writingcalls {

struct TWritingCall {
  // The way the file is written: the function, member or type named ("WriteWholeFile", "save", "ofstream").
  std::string Way;
  // The call as written, comments left out and spaces folded ("Image.save(QString::fromStdString(Name))"); a
  // declaration with its variable ("TOutputFile Out(Target, Options)"), a mode constant with its statement.
  std::string Text;
  // The line it starts on (1 for the first).
  int Line = 0;
  // An entry of the writing module given ChosenNameOptions(...) among its arguments: the module checks the name.
  bool Chosen = false;
};

// Every writing call of Source, in the order of the text. Words in comments and texts do not count, nor do
// declarations of these functions, references and pointers to these types, or forms that only read (a QFile
// opened ReadOnly, open with O_RDONLY, fopen with "r", std::remove over a range, QPainter::save()).
std::vector<TWritingCall> FindWritingCalls(const std::string& Source);

}  // namespace quorvel::writingcalls
