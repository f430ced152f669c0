// The GUI thread's message queue as the core sees it: an injected pump that dispatches
// pending messages, runs calls queued by other threads, and waits for a handle or a
// message. The GUI layer installs the Qt pump; tests and console programs use the
// manual pump (the default), which only runs what was queued. Waitable handles and the
// wait that keeps the windows alive while the GUI thread waits for a thread live here.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace quorvel {

// A waitable event with manual reset: set by one thread, waited for by others. A
// default-constructed handle is invalid (waits on it fail).
class TWaitHandle {
 public:
  TWaitHandle() = default;
  static TWaitHandle Create(bool InitiallySet = false);

  bool Valid() const { return FState != nullptr; }
  void Set() const;
  void Reset() const;
  bool IsSet() const;
  // Blocks until the handle is set or TimeoutMs passes (negative: no limit); true when set.
  bool WaitFor(int32_t TimeoutMs) const;

  // Wakers run in the thread that sets the handle, right after it is set; a pump uses
  // them to stop waiting for messages. The id removes the waker again.
  uint64_t AddWaker(std::function<void()> Waker) const;
  void RemoveWaker(uint64_t Id) const;

 private:
  struct TState;
  std::shared_ptr<TState> FState;
};

enum class TPumpWaitResult { Signalled, TimedOut, MessagesArrived, Failed };

class IMessagePump {
 public:
  virtual ~IMessagePump() = default;
  // Dispatches every pending message of the GUI thread (call it from that thread).
  virtual void ProcessMessages() = 0;
  // Queues Call to run in the GUI thread when it next dispatches; any thread may post.
  virtual void PostQueuedCall(std::function<void()> Call) = 0;
  // Waits until Handle is set (Signalled, checked first), messages are pending for the
  // GUI thread (MessagesArrived; they are dispatched by ProcessMessages, or may already
  // have been), or TimeoutMs passes (TimedOut; negative: no limit). Failed for an
  // invalid handle.
  virtual TPumpWaitResult WaitForHandleOrMessage(const TWaitHandle& Handle, int32_t TimeoutMs) = 0;
};

// Installs the pump of the process (null restores the default manual pump). The pump
// must outlive its installation.
void SetMessagePump(IMessagePump* Pump);
IMessagePump& MessagePump();

// Shorthands for the installed pump.
void ProcessMessages();
void PostQueuedCall(std::function<void()> Call);

// Dispatches the GUI thread's messages from a long loop at most once every IntervalMs
// (counted from the start of one dispatch to the next): often enough for the windows and a
// Cancel button to answer at once, rarely enough that a loop over thousands of small steps
// does not spend its time asking the queue. The first call dispatches.
class TMessagePumpThrottle {
 public:
  explicit TMessagePumpThrottle(int32_t IntervalMs = 10);
  void ProcessMessages();

 private:
  std::chrono::steady_clock::duration FInterval;
  std::chrono::steady_clock::time_point FLast;
  bool FStarted = false;
};

// Waits for Handle while dispatching the GUI thread's messages: 0 the handle was set,
// 4 the wait timed out, 3 anything else (invalid handle, failed wait). The timeout
// starts again after every burst of messages; callers that need a bounded total wait
// call it in short steps.
inline constexpr uint8_t WaitObject0 = 0;
inline constexpr uint8_t WaitFailedOrAbandoned = 3;
inline constexpr uint8_t WaitTimeout = 4;
uint8_t WaitForHandleProcessingMessages(const TWaitHandle& Handle, int32_t TimeoutMs);

}  // namespace quorvel
