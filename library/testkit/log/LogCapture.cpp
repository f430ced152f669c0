/*
 * Points the INI and log settings at a temporary folder, starts a new application log with a sink
 * that appends to Lines, and undoes both at the end.
 */
#include "testkit/log/LogCapture.h"

#include <memory>

#include "foundation/log/ApplicINI.h"
#include "foundation/log/ApplicationLog.h"

namespace quorvel::testsupport {

namespace {

class TSink : public TLogDestination {
 public:
  explicit TSink(std::vector<std::string>& Lines) : FLines(Lines) {}
  void WriteLine(const std::string& Line) override { FLines.push_back(Line); }

 private:
  std::vector<std::string>& FLines;
};

}  // namespace

TLogCapture::TLogCapture() {
  FEnv.Set("QUORVEL_SITE_INI", FTmp / "Applic.INI");
  FEnv.Set("XDG_STATE_HOME", FTmp / "state");
  InitializeApplicINI();
  // Drops any earlier log, so that the next call sets up a new one under the new environment.
  FreeApplicationLog();
  ApplicationLog().Client().AddDestination(std::make_unique<TSink>(Lines));
}

TLogCapture::~TLogCapture() {
  // Goes first, while Lines still exists, because the sink refers to it.
  FreeApplicationLog();
  FEnv.Restore();
  InitializeApplicINI();
}

bool TLogCapture::Contains(const std::string& Text) const {
  for (const std::string& Line : Lines) {
    if (Line.find(Text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace quorvel::testsupport
