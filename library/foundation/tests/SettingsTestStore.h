// A layered settings store for tests: the program's key converter, with layers made
// from lines or loaded from files in a temporary folder.
#pragma once

#include <memory>

#include "foundation/settings/QuorvelKeyValueId.h"
#include "foundation/settings/SettingsStorage.h"

namespace quorvel::testsupport {

class TTestSettingsStore : public TCustomSettingsINIStorage {
 public:
  TTestSettingsStore() { SetKeyConverter(std::make_unique<TQuorvelSettingsKeyIdConverter>()); }
};

}  // namespace quorvel::testsupport
