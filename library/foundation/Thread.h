// The thread class of the program: a worker that runs Execute once, can be asked to
// stop (Terminate; Execute polls Terminated), tells its end through a waitable handle,
// and reports its end to the GUI thread as a queued call (OnTerminate). A thread that
// frees itself is deleted in that queued call, after OnTerminate has run. A subclass
// with members that Execute uses stops the worker (Terminate, WaitFor) in its own
// destructor, before those members go.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "foundation/MessagePump.h"
#include "foundation/Root.h"

namespace quorvel {

class TThread : public TObject {
 public:
  // The thread does not run before Start; a subclass that is created running calls
  // Start at the end of its own constructor (Execute is virtual).
  TThread();
  // Asks the worker to stop and waits for it (a thread that frees itself is already done).
  ~TThread() override;
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts the worker; only the first call counts.
  void Start();
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }
  // The thread object whose Execute runs on the calling thread; nullptr on any other thread. Code that a
  // worker calls deep down (a stream read, say) can ask it whether the worker has been told to stop.
  static TThread* CurrentThread();
  bool Finished() const { return FFinished; }
  // Set when Execute has returned.
  const TWaitHandle& Handle() const { return FHandle; }
  // Blocks until Execute has returned (without dispatching messages).
  void WaitFor() const { FHandle.WaitFor(-1); }
  // What Execute raised, if anything.
  std::exception_ptr FatalException() const { return FFatalException; }

  // Set before Start: the object deletes itself (in the GUI thread) after its end has
  // been reported. Such a thread must be created with new.
  bool FreeOnTerminate = false;
  // Runs in the GUI thread, through the message pump, after Execute has returned.
  std::function<void(TObject* Sender)> OnTerminate;

 protected:
  virtual void Execute() = 0;

 private:
  void Run();

  std::thread FThread;
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  TWaitHandle FHandle = TWaitHandle::Create();
  std::exception_ptr FFatalException;
  // Cleared by the destructor: an end report still queued for a thread that its owner
  // has already deleted does nothing.
  std::shared_ptr<std::atomic<bool>> FAlive = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace quorvel
