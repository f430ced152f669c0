// Waitable handles, the installed pump and the message-dispatching wait.
#include "foundation/MessagePump.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "foundation/ManualMessagePump.h"

namespace quorvel {

// Implements manual-reset wait handles and the process-wide choice of message pump. Copies of a
// handle share this state; Set marks it signalled, wakes the threads blocked in WaitFor, then runs
// the registered wakers so that a pump waiting on its own queue notices too. The free functions go
// to the installed pump, or to a manual pump built on first use. WaitForHandleProcessingMessages
// joins both halves by alternating between waiting and dispatching until the handle is set, the
// time runs out or the wait fails.
struct TWaitHandle::TState {
  std::mutex Lock;
  std::condition_variable Cond;
  bool Signalled = false;
  uint64_t NextWaker = 1;
  std::map<uint64_t, std::function<void()>> Wakers;
};

TWaitHandle TWaitHandle::Create(bool InitiallySet) {
  TWaitHandle H;
  H.FState = std::make_shared<TState>();
  H.FState->Signalled = InitiallySet;
  return H;
}

void TWaitHandle::Set() const {
  if (!FState) return;
  std::vector<std::function<void()>> Wakers;
  {
    std::lock_guard<std::mutex> Guard(FState->Lock);
    FState->Signalled = true;
    // Copied so that the wakers can run after the lock is released. A waker takes its pump's lock,
    // and a waiting pump calls IsSet under that same lock, so running them here could deadlock.
    for (const auto& [Id, Waker] : FState->Wakers) Wakers.push_back(Waker);
  }
  FState->Cond.notify_all();
  for (const auto& Waker : Wakers) Waker();
}

void TWaitHandle::Reset() const {
  if (!FState) return;
  std::lock_guard<std::mutex> Guard(FState->Lock);
  FState->Signalled = false;
}

bool TWaitHandle::IsSet() const {
  if (!FState) return false;
  std::lock_guard<std::mutex> Guard(FState->Lock);
  return FState->Signalled;
}

bool TWaitHandle::WaitFor(int32_t TimeoutMs) const {
  if (!FState) return false;
  std::unique_lock<std::mutex> Guard(FState->Lock);
  if (TimeoutMs < 0) {
    FState->Cond.wait(Guard, [this] { return FState->Signalled; });
    return true;
  }
  // Returns the flag as it is at the end, so a timeout of 0 just polls.
  return FState->Cond.wait_for(Guard, std::chrono::milliseconds(TimeoutMs), [this] { return FState->Signalled; });
}

uint64_t TWaitHandle::AddWaker(std::function<void()> Waker) const {
  // Real ids start at 1, so 0 never names a registered waker.
  if (!FState) return 0;
  std::lock_guard<std::mutex> Guard(FState->Lock);
  uint64_t Id = FState->NextWaker++;
  FState->Wakers.emplace(Id, std::move(Waker));
  return Id;
}

void TWaitHandle::RemoveWaker(uint64_t Id) const {
  if (!FState) return;
  std::lock_guard<std::mutex> Guard(FState->Lock);
  // A Set that has already copied the wakers can still run this one afterwards, so a waker must
  // not rely on objects freed after its removal.
  FState->Wakers.erase(Id);
}

namespace {

std::atomic<IMessagePump*> InstalledPump{nullptr};

IMessagePump& DefaultPump() {
  static TManualMessagePump Pump;
  return Pump;
}

}  // namespace

void SetMessagePump(IMessagePump* Pump) { InstalledPump.store(Pump); }

IMessagePump& MessagePump() {
  IMessagePump* Pump = InstalledPump.load();
  return Pump != nullptr ? *Pump : DefaultPump();
}

void ProcessMessages() { MessagePump().ProcessMessages(); }

TMessagePumpThrottle::TMessagePumpThrottle(int32_t IntervalMs) : FInterval(std::chrono::milliseconds(IntervalMs)) {}

void TMessagePumpThrottle::ProcessMessages() {
  const auto Now = std::chrono::steady_clock::now();
  // FStarted lets the first call through, as FLast holds no real time yet.
  if (FStarted && Now - FLast < FInterval) return;
  FStarted = true;
  // Stored before dispatching, so a nested call from a dispatched message is throttled as well.
  FLast = Now;
  MessagePump().ProcessMessages();
}

void PostQueuedCall(std::function<void()> Call) { MessagePump().PostQueuedCall(std::move(Call)); }

uint8_t WaitForHandleProcessingMessages(const TWaitHandle& Handle, int32_t TimeoutMs) {
  if (!Handle.Valid()) return WaitFailedOrAbandoned;
  // Fetched once, so the loop stays with this pump even if a dispatched call installs another.
  IMessagePump& Pump = MessagePump();
  for (;;) {
    switch (Pump.WaitForHandleOrMessage(Handle, TimeoutMs)) {
      case TPumpWaitResult::Signalled: return WaitObject0;
      case TPumpWaitResult::TimedOut: return WaitTimeout;
      case TPumpWaitResult::MessagesArrived: Pump.ProcessMessages(); break;
      case TPumpWaitResult::Failed: return WaitFailedOrAbandoned;
    }
  }
}

}  // namespace quorvel
