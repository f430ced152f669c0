// The module hooks, the version-string names and the operating-system version query.
#include "foundation/Root.h"

#include "foundation/Exceptions.h"
#include "platform/os/PlatformOS.h"

namespace quorvel {

void NotifyUnitInitialized(const std::string& /*UnitName*/) {}

void NotifyUnitFinalized(const std::string& /*UnitName*/) {}

void TUnitStartCounter::Start(const std::function<void()>& StartUp) {
  // The counter runs downwards: the first start takes it from 0 to -1 and runs StartUp, a second
  // one only to -2.
  if (FCounter-- == 0) {
    NotifyUnitInitialized(FUnitName);
    if (StartUp) StartUp();
  }
}

void TUnitStartCounter::Stop(const std::function<void()>& CleanUp) {
  // After two starts, the first stop goes from -2 to -1 silently; the second finds -1, returns to
  // 0 and cleans up.
  if (FCounter++ == -1) {
    NotifyUnitFinalized(FUnitName);
    if (CleanUp) CleanUp();
  }
}

const std::array<const char*, VersionStringCount> VersionStringNames = {
    "CompanyName",      "FileDescription", "FileVersion",    "InternalName", "LegalCopyright", "LegalTradeMarks",
    "OriginalFilename", "ProductName",     "ProductVersion", "Comments",     "Author"};

int32_t GetOSVersion() {
  // Only whether the query succeeded matters; its content is not used.
  if (!os::QueryOSRelease().has_value()) {
    throw Exception("Unable to get OS Version Info");
  }
  return 0;
}

}  // namespace quorvel
