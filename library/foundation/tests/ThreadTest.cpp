/*
 * Checks waiting for a handle while queued calls are dispatched, and threads that report their end
 * through such a call. The fixture installs a pump driven by hand, so a queued call runs only when
 * a test or a wait dispatches it in the test's own thread. Thread ends therefore show up twice:
 * first as a signalled handle, later as a queued OnTerminate call.
 */
#include "foundation/ManualMessagePump.h"
#include "foundation/SimpleThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace quorvel;
using namespace std::chrono_literals;

namespace {

using TClock = std::chrono::steady_clock;

// Installed refers to Pump and must be declared after it: members are destroyed in reverse order,
// so the pump outlives its installation.
class Waits : public ::testing::Test {
 protected:
  TManualMessagePump Pump;
  TScopedMessagePump Installed{Pump};
};

}  // namespace

TEST_F(Waits, ThreadRunsItsCallbackAndReportsItsEndInTheWaitingThread) {
  const auto GuiThread = std::this_thread::get_id();
  std::thread::id WorkerThread, NotifiedThread;
  int32_t Seen = 0;
  bool KnowsItself = false;
  // Created suspended, so that OnTerminate and the handle are in place before the callback can
  // run.
  TSimpleThread* Thread = TSimpleThread::Create(true, 42, [&](TSimpleThread& Self, int32_t Param) {
    WorkerThread = std::this_thread::get_id();
    Seen = Param;
    KnowsItself = TThread::CurrentThread() == &Self;
  });
  bool Notified = false;
  Thread->OnTerminate = [&](TObject*) {
    NotifiedThread = std::this_thread::get_id();
    Notified = true;
  };
  // The handle is fetched before the start because the thread object frees itself; Thread must not
  // be used once it may have ended.
  TWaitHandle Done = Thread->Handle();
  Thread->Start();
  EXPECT_EQ(WaitForHandleProcessingMessages(Done, 5000), WaitObject0);
  // The end report is a queued call: the wait may return before it ran.
  while (!Notified) {
    // Nobody can set this fresh handle, so only an arriving message ends the wait successfully.
    ASSERT_EQ(Pump.WaitForHandleOrMessage(TWaitHandle::Create(), 5000), TPumpWaitResult::MessagesArrived);
    Pump.ProcessMessages();
  }
  EXPECT_EQ(Seen, 42);
  EXPECT_TRUE(KnowsItself);
  EXPECT_EQ(TThread::CurrentThread(), nullptr);
  EXPECT_NE(WorkerThread, GuiThread);
  EXPECT_EQ(NotifiedThread, GuiThread);
  // The thread freed itself after its notification (the leak checker sees it if not).
}

TEST_F(Waits, TerminatedCallbackStopsEarly) {
  TSimpleThread* Thread = TSimpleThread::Create(false, 0, [](TSimpleThread& Self, int32_t) {
    while (!Self.Terminated()) std::this_thread::sleep_for(1ms);
  });
  TWaitHandle Done = Thread->Handle();
  // The callback loops until it is told to terminate, so this timeout is certain and the Thread
  // pointer is still valid for the next line.
  EXPECT_EQ(WaitForHandleProcessingMessages(Done, 50), WaitTimeout);
  Thread->Terminate();
  EXPECT_EQ(WaitForHandleProcessingMessages(Done, 5000), WaitObject0);
  while (Pump.PendingCount() > 0 || !Done.IsSet()) Pump.ProcessMessages();
  Pump.ProcessMessages();
}

namespace {

class TCountingThread : public TThread {
 public:
  // The wait belongs in this destructor, not only in a base class: Execute is overridden here and
  // writes Runs, and both are gone once this destructor has finished.
  ~TCountingThread() override {
    Terminate();
    WaitFor();
  }
  int Runs = 0;

 protected:
  void Execute() override { ++Runs; }
};

}  // namespace

TEST_F(Waits, OwnedThreadDeletedBeforeItsEndReportRuns) {
  bool Notified = false;
  {
    TCountingThread Thread;
    Thread.OnTerminate = [&](TObject*) { Notified = true; };
    Thread.Start();
    // Runs is a plain int, so it may be read only after this wait. The destructor then waits a
    // second time on a thread that has already ended.
    Thread.WaitFor();
    EXPECT_EQ(Thread.Runs, 1);
  }
  // The queued report of the deleted thread does nothing.
  Pump.ProcessMessages();
  EXPECT_FALSE(Notified);
}

TEST_F(Waits, SignalledHandleReturnsAtOnceWithoutDispatching) {
  TWaitHandle H = TWaitHandle::Create(true);
  bool Ran = false;
  // A call is already queued, yet the signalled handle takes precedence and the call stays pending
  // until the pump is run explicitly.
  Pump.PostQueuedCall([&] { Ran = true; });
  EXPECT_EQ(WaitForHandleProcessingMessages(H, 1000), WaitObject0);
  EXPECT_FALSE(Ran);
  EXPECT_EQ(Pump.PendingCount(), 1u);
  Pump.ProcessMessages();
  EXPECT_TRUE(Ran);
}

TEST_F(Waits, InvalidHandleFails) { EXPECT_EQ(WaitForHandleProcessingMessages(TWaitHandle(), 10), 3); }

TEST_F(Waits, TimeoutStartsAgainAfterEveryBurstOfMessages) {
  TWaitHandle H = TWaitHandle::Create();
  // Written by the queued calls, which run in the waiting thread, so it needs no lock although
  // another thread posts them.
  TClock::time_point LastDispatch{};
  std::thread Poster([&] {
    for (int I = 0; I < 3; ++I) {
      std::this_thread::sleep_for(50ms);
      Pump.PostQueuedCall([&] { LastDispatch = TClock::now(); });
    }
  });
  // Messages come far more often than the timeout, also on a loaded machine.
  EXPECT_EQ(WaitForHandleProcessingMessages(H, 1000), WaitTimeout);
  const auto Returned = TClock::now();
  Poster.join();
  EXPECT_EQ(Pump.DispatchedCount(), 3);
  EXPECT_GE(Returned - LastDispatch, 999ms);
}

TEST_F(Waits, HandleSetByAnotherThreadEndsTheWait) {
  TWaitHandle H = TWaitHandle::Create();
  std::thread Setter([&] {
    std::this_thread::sleep_for(20ms);
    H.Set();
  });
  // A timeout of -1 sets no limit, so only the other thread's Set ends this wait.
  EXPECT_EQ(WaitForHandleProcessingMessages(H, -1), WaitObject0);
  Setter.join();
}

TEST_F(Waits, ThrottledPumpDispatchesFirstThenOncePerInterval) {
  TMessagePumpThrottle Throttle(50);
  int Runs = 0;
  const auto Post = [&] { Pump.PostQueuedCall([&Runs] { ++Runs; }); };
  Post();
  Throttle.ProcessMessages();
  EXPECT_EQ(Runs, 1);
  // A burst of calls right after a dispatch leaves the queue alone.
  Post();
  for (int I = 0; I < 100; ++I) Throttle.ProcessMessages();
  EXPECT_EQ(Runs, 1);
  // Longer than the interval of 50 ms, so the next call may dispatch the one still waiting.
  std::this_thread::sleep_for(60ms);
  Throttle.ProcessMessages();
  EXPECT_EQ(Runs, 2);
}
