// The calls in a C++ source that can create, truncate, append to, rename, copy, link or remove a file: the C and
// POSIX library (open with write flags, fopen for writing, rename, unlink, link, truncate, mkdir, ...), the C++
// library (std::ofstream and std::fstream, also made by make_unique or under an alias, std::filesystem's copy,
// rename, remove and create functions), Qt (a QIODevice opened for writing, QSaveFile, QTemporaryFile, QImage and
// QPixmap saves, QPdfWriter, QImageWriter, a QPrinter and its output file, a file name given to a generator such as
// QSvgGenerator, QDir's folder changes, QFile's removal, rename, copy, link and resize), another program run (system,
// popen, the exec and posix_spawn families, QProcess), and our own (the writing module's entries, the shared removal
// of a name, a file stream opened for writing, the disk calls). The guard over the writers (ChosenNameTest.cpp)
// reads every source of the program with it and judges each call it finds.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorvel::writingcalls {

// What sources say about names that a call in another source may use: the aliases they declare ("using TLog =
// std::ofstream;", "typedef QFile TFile;": the alias and the type it names), and the objects they declare of Qt's
// file, picture and generator classes (a variable, member or parameter, also by pointer or reference: its name and
// its class or the alias of it).
struct TKnownNames {
  std::map<std::string, std::string, std::less<>> Aliases;
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> Objects;
};

// The names that Sources declare, all of them together.
TKnownNames LearnNames(const std::vector<std::string>& Sources);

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

// Every writing call of Source, in the order of the text, with the names Source declares itself and those of Known
// (LearnNames of the other sources). Words in comments and texts do not count, nor do declarations of these
// functions, references and pointers to these types, or forms that only read (a QFile opened ReadOnly, open with
// O_RDONLY, fopen with "r", std::remove over a range, QPainter::save(), a name given to a QFile or a QImageReader).
std::vector<TWritingCall> FindWritingCalls(const std::string& Source, const TKnownNames& Known = {});

}  // namespace quorvel::writingcalls
