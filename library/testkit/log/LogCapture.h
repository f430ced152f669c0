// Gives a test its own application log: the site INI and the log folder point into a
// temporary folder, and every line the global log writes is also kept in Lines. The
// previous environment and log settings come back when it goes.
#pragma once

#include <string>
#include <vector>

#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"

namespace quorvel::testsupport {

class TLogCapture {
 public:
  TLogCapture();
  ~TLogCapture();
  TLogCapture(const TLogCapture&) = delete;
  TLogCapture& operator=(const TLogCapture&) = delete;

  // Whether a written line contains Text.
  bool Contains(const std::string& Text) const;

  std::vector<std::string> Lines;

 private:
  TTempFolder FTmp;
  TScopedEnvironment FEnv;
};

}  // namespace quorvel::testsupport
