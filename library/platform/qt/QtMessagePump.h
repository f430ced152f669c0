// The message pump of the GUI program: dispatches Qt's event queue, posts queued calls
// to the GUI thread through the application object, and waits for a handle while
// letting the event dispatcher sleep until an event arrives or the handle is set.
#pragma once

#include "foundation/MessagePump.h"

namespace quorvel {

// Use from the GUI thread (the thread of the QCoreApplication), except PostQueuedCall,
// which any thread may call. Without an application object posted calls are dropped.
class TQtMessagePump final : public IMessagePump {
 public:
  void ProcessMessages() override;
  void PostQueuedCall(std::function<void()> Call) override;
  TPumpWaitResult WaitForHandleOrMessage(const TWaitHandle& Handle, int32_t TimeoutMs) override;
};

}  // namespace quorvel
