// Gives a test its own application log: the site INI and the log folder point into a
// temporary folder, and every line the global log writes is also kept in Lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"
#include "foundation/log/ApplicINI.h"
#include "foundation/log/ApplicationLog.h"

namespace quorvel::testsupport {

class TLogCapture {
 public:
  TLogCapture() {
    FEnv.Set("QUORVEL_SITE_INI", FTmp / "Applic.INI");
    FEnv.Set("XDG_STATE_HOME", FTmp / "state");
    InitializeApplicINI();
    FreeApplicationLog();
    ApplicationLog().Client().AddDestination(std::make_unique<TSink>(Lines));
  }
  ~TLogCapture() {
    FreeApplicationLog();
    FEnv.Unset("QUORVEL_SITE_INI");
    InitializeApplicINI();
  }
  TLogCapture(const TLogCapture&) = delete;
  TLogCapture& operator=(const TLogCapture&) = delete;

  // Whether a written line contains Text.
  bool Contains(const std::string& Text) const {
    for (const std::string& Line : Lines) {
      if (Line.find(Text) != std::string::npos) return true;
    }
    return false;
  }

  std::vector<std::string> Lines;

 private:
  class TSink : public TLogDestination {
   public:
    explicit TSink(std::vector<std::string>& Lines) : FLines(Lines) {}
    void WriteLine(const std::string& Line) override { FLines.push_back(Line); }

   private:
    std::vector<std::string>& FLines;
  };
  TTempFolder FTmp;
  TScopedEnvironment FEnv;
};

}  // namespace quorvel::testsupport
