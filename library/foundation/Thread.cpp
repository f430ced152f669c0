// The worker's life: run, report the end through the pump, free itself if asked.
#include "foundation/Thread.h"

namespace quorvel {

namespace {

thread_local TThread* Current = nullptr;

}  // namespace

TThread::TThread() = default;

TThread* TThread::CurrentThread() { return Current; }

TThread::~TThread() {
  *FAlive = false;
  Terminate();
  if (FThread.joinable()) {
    if (FThread.get_id() == std::this_thread::get_id()) {
      FThread.detach();
    } else {
      FThread.join();
    }
  }
}

void TThread::Start() {
  if (FStarted.exchange(true)) return;
  FThread = std::thread([this] { Run(); });
}

void TThread::Run() {
  Current = this;
  try {
    Execute();
  } catch (...) {
    FFatalException = std::current_exception();
  }
  Current = nullptr;
  FFinished = true;
  // After the post the GUI thread may delete this object at any moment: only locals
  // are used from here on.
  TWaitHandle Done = FHandle;
  if (OnTerminate || FreeOnTerminate) {
    PostQueuedCall([this, Alive = FAlive] {
      if (!*Alive) return;
      if (OnTerminate) OnTerminate(this);
      if (FreeOnTerminate) delete this;
    });
  }
  Done.Set();
}

}  // namespace quorvel
