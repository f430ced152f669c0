// The manual pump's queue and wait.
#include "foundation/ManualMessagePump.h"

#include <chrono>

namespace quorvel {

// Keeps posted calls in a locked queue, runs them in the thread that calls ProcessMessages, and
// lets that thread sleep until a handle is set or a call arrives. Posting and the handle's waker
// both signal the queue's condition variable, which is what ends the wait.
TManualMessagePump::TManualMessagePump() : FQueue(std::make_shared<TQueue>()) {}

TManualMessagePump::~TManualMessagePump() = default;

void TManualMessagePump::ProcessMessages() {
  for (;;) {
    std::function<void()> Call;
    {
      std::lock_guard<std::mutex> Guard(FQueue->Lock);
      if (FQueue->Calls.empty()) return;
      Call = std::move(FQueue->Calls.front());
      FQueue->Calls.pop_front();
      ++FQueue->Dispatched;
    }
    // Runs without the lock, so a call may itself post further calls or enter ProcessMessages
    // again.
    if (Call) Call();
  }
}

void TManualMessagePump::PostQueuedCall(std::function<void()> Call) {
  {
    std::lock_guard<std::mutex> Guard(FQueue->Lock);
    FQueue->Calls.push_back(std::move(Call));
  }
  FQueue->Cond.notify_all();
}

TPumpWaitResult TManualMessagePump::WaitForHandleOrMessage(const TWaitHandle& Handle, int32_t TimeoutMs) {
  if (!Handle.Valid()) return TPumpWaitResult::Failed;
  if (Handle.IsSet()) return TPumpWaitResult::Signalled;
  // The waker holds the queue, not the pump, so a late Set cannot reach a freed pump.
  std::weak_ptr<TQueue> Weak = FQueue;
  uint64_t Waker = Handle.AddWaker([Weak] {
    if (auto Q = Weak.lock()) {
      // Taking the lock first keeps the notification from falling between the waiter's test of
      // Ready and its sleep, where it would be lost.
      std::lock_guard<std::mutex> Guard(Q->Lock);
      Q->Cond.notify_all();
    }
  });
  TPumpWaitResult Result;
  {
    std::unique_lock<std::mutex> Guard(FQueue->Lock);
    // Tests the handle again because it may have been set after the check above but before the
    // waker was registered.
    auto Ready = [&] { return Handle.IsSet() || !FQueue->Calls.empty(); };
    if (TimeoutMs < 0) {
      FQueue->Cond.wait(Guard, Ready);
    } else {
      FQueue->Cond.wait_for(Guard, std::chrono::milliseconds(TimeoutMs), Ready);
    }
    if (Handle.IsSet()) {
      Result = TPumpWaitResult::Signalled;
    } else if (!FQueue->Calls.empty()) {
      Result = TPumpWaitResult::MessagesArrived;
    } else {
      Result = TPumpWaitResult::TimedOut;
    }
  }
  Handle.RemoveWaker(Waker);
  return Result;
}

size_t TManualMessagePump::PendingCount() const {
  std::lock_guard<std::mutex> Guard(FQueue->Lock);
  return FQueue->Calls.size();
}

int64_t TManualMessagePump::DispatchedCount() const {
  std::lock_guard<std::mutex> Guard(FQueue->Lock);
  return FQueue->Dispatched;
}

}  // namespace quorvel
