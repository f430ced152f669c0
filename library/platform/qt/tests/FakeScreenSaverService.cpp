/*
 * Stores the state and sends ActiveChanged on every SetActive call, even without a change.
 */
#include "FakeScreenSaverService.h"

namespace quorvel::test {

bool TFakeScreenSaverService::GetActive() { return Active; }

void TFakeScreenSaverService::SetActive(bool Value) {
  Active = Value;
  emit ActiveChanged(Value);
}

}  // namespace quorvel::test
