// A message pump with a plain queue of calls: the default pump of tests and console
// programs. Any thread posts calls; the thread that calls ProcessMessages runs them.
// Tests of every target use it to play the GUI thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "foundation/MessagePump.h"

namespace quorvel {

class TManualMessagePump final : public IMessagePump {
 public:
  TManualMessagePump();
  ~TManualMessagePump() override;
  TManualMessagePump(const TManualMessagePump&) = delete;
  TManualMessagePump& operator=(const TManualMessagePump&) = delete;

  // Runs queued calls in order until the queue is empty (calls queued meanwhile too).
  void ProcessMessages() override;
  void PostQueuedCall(std::function<void()> Call) override;
  TPumpWaitResult WaitForHandleOrMessage(const TWaitHandle& Handle, int32_t TimeoutMs) override;

  size_t PendingCount() const;
  // Number of calls run so far.
  int64_t DispatchedCount() const;

 private:
  struct TQueue {
    mutable std::mutex Lock;
    std::condition_variable Cond;
    std::deque<std::function<void()>> Calls;
    int64_t Dispatched = 0;
  };
  std::shared_ptr<TQueue> FQueue;
};

// Installs a pump for the length of a scope and restores the default afterwards.
class TScopedMessagePump {
 public:
  explicit TScopedMessagePump(IMessagePump& Pump) { SetMessagePump(&Pump); }
  ~TScopedMessagePump() { SetMessagePump(nullptr); }
  TScopedMessagePump(const TScopedMessagePump&) = delete;
  TScopedMessagePump& operator=(const TScopedMessagePump&) = delete;
};

}  // namespace quorvel
