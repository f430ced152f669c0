/*
 * Tests the program's message functions with a TQtMessagePump installed for the length of each
 * test. Posted calls, thread notifications and timer events are handled in the test's own thread,
 * inside ProcessMessages or WaitForHandleProcessingMessages. TearDown takes the pump out before
 * the fixture destroys it.
 */
#include "platform/qt/QtMessagePump.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "foundation/SimpleThread.h"
#include "testkit/TestApplication.h"

QUORVEL_TEST_APPLICATION(QCoreApplication, "quorvel_qt_test")

using namespace quorvel;
using namespace std::chrono_literals;

namespace {

class QtPump : public ::testing::Test {
 protected:
  void SetUp() override { SetMessagePump(&Pump); }
  void TearDown() override { SetMessagePump(nullptr); }
  TQtMessagePump Pump;
};

using TClock = std::chrono::steady_clock;

}  // namespace

TEST_F(QtPump, CallsPostedByAWorkerRunInTheGuiThread) {
  const auto Gui = std::this_thread::get_id();
  std::thread::id Ran;
  std::thread Worker([&] { PostQueuedCall([&] { Ran = std::this_thread::get_id(); }); });
  Worker.join();
  // The worker has ended, yet Ran still holds the default id: the call waits for ProcessMessages.
  EXPECT_NE(Ran, Gui);
  ProcessMessages();
  EXPECT_EQ(Ran, Gui);
}

TEST_F(QtPump, WaitsAnswerForInvalidSetAndSlowHandles) {
  EXPECT_EQ(WaitForHandleProcessingMessages(TWaitHandle(), 10), WaitFailedOrAbandoned);
  EXPECT_EQ(WaitForHandleProcessingMessages(TWaitHandle::Create(true), 10), WaitObject0);
  EXPECT_EQ(WaitForHandleProcessingMessages(TWaitHandle::Create(), 30), WaitTimeout);

  bool Notified = false;
  TSimpleThread* Thread =
      TSimpleThread::Create(true, 0, [](TSimpleThread&, int32_t) { std::this_thread::sleep_for(20ms); });
  Thread->OnTerminate = [&](TObject*) { Notified = true; };
  TWaitHandle Done = Thread->Handle();
  Thread->Start();
  EXPECT_EQ(WaitForHandleProcessingMessages(Done, 5000), WaitObject0);
  // The handle may be signalled before OnTerminate has run, so further rounds give it time.
  for (int I = 0; I < 100 && !Notified; ++I) ProcessMessages();
  EXPECT_TRUE(Notified);
}

TEST_F(QtPump, TimerEventsKeepTheWaitAlive) {
  int Ticks = 0;
  TClock::time_point LastTick{};
  QTimer Timer;
  Timer.setInterval(50);
  QObject::connect(&Timer, &QTimer::timeout, [&] {
    LastTick = TClock::now();
    if (++Ticks == 3) Timer.stop();
  });
  Timer.start();
  // Ticks come far more often than the timeout, also on a loaded machine.
  EXPECT_EQ(WaitForHandleProcessingMessages(TWaitHandle::Create(), 1000), WaitTimeout);
  EXPECT_EQ(Ticks, 3);
  // The timeout counts from the last tick, not from the call: ticks near 50, 100 and 150 ms end
  // the wait near 1150 ms.
  EXPECT_GE(TClock::now() - LastTick, 999ms);
}
