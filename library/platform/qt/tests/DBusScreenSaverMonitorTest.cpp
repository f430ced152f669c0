// The screen-saver monitor against a screen-saver service of its own on a private session bus.
#include "platform/qt/DBusScreenSaverMonitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include "FakeScreenSaverService.h"

#include <memory>

namespace quorvel {
namespace {

// The service lives in a thread of its own, so that the monitor's blocking call is answered.
using TFakeScreenSaver = test::TFakeScreenSaverService;

class DBusScreenSaverMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    Daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(Daemon.waitForStarted(5000));
    QElapsedTimer Clock;
    Clock.start();
    while (!Daemon.canReadLine() && Clock.elapsed() < 10000) Daemon.waitForReadyRead(100);
    Address = QString::fromUtf8(Daemon.readLine()).trimmed();
    ASSERT_FALSE(Address.isEmpty());
  }
  void TearDown() override {
    if (Service != nullptr) {
      // Deleted in its own thread, and done before the thread is told to end: a deleteLater posted
      // there could still wait in the queue when the thread's loop ends, and the service would leak.
      if (Thread.isRunning()) {
        QMetaObject::invokeMethod(
            Service, [Doomed = Service] { delete Doomed; }, Qt::BlockingQueuedConnection);
      } else {
        delete Service;
      }
      Service = nullptr;
      Thread.quit();
      Thread.wait();
    }
    QDBusConnection::disconnectFromBus("monitor");
    QDBusConnection::disconnectFromBus("service");
    Daemon.terminate();
    Daemon.waitForFinished(5000);
  }
  QDBusConnection Bus(const char* Name) const { return QDBusConnection::connectToBus(Address, Name); }
  void StartService() {
    QDBusConnection Side = Bus("service");
    ASSERT_TRUE(Side.isConnected());
    Service = new TFakeScreenSaver;
    // Registered first: the bus gives it a helper child, which moves with it.
    ASSERT_TRUE(Side.registerObject("/org/freedesktop/ScreenSaver", Service,
                                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(Side.registerService("org.freedesktop.ScreenSaver"));
    Service->moveToThread(&Thread);
    Thread.start();
  }
  // Runs the event loop until Done or TimeoutMs have passed.
  template <class F>
  static bool WaitFor(F Done, int TimeoutMs = 5000) {
    QElapsedTimer Clock;
    Clock.start();
    while (!Done() && Clock.elapsed() < TimeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return Done();
  }

  QProcess Daemon;
  QString Address;
  QThread Thread;
  TFakeScreenSaver* Service = nullptr;
};

TEST_F(DBusScreenSaverMonitorTest, WithoutAServiceTheScreenSaverDoesNotRun) {
  TDBusScreenSaverMonitor Monitor(Bus("monitor"));
  EXPECT_FALSE(Monitor.IsScreenSaverRunning());
  TDBusScreenSaverMonitor Offline{QDBusConnection("not connected")};
  EXPECT_FALSE(Offline.IsScreenSaverRunning());
}

TEST_F(DBusScreenSaverMonitorTest, AsksTheServiceAndTellsOnceWhenItStarts) {
  StartService();
  TDBusScreenSaverMonitor Monitor(Bus("monitor"));
  int Starts = 0;
  QObject::connect(&Monitor, &TDBusScreenSaverMonitor::Started, [&Starts] { ++Starts; });
  EXPECT_FALSE(Monitor.IsScreenSaverRunning());
  QMetaObject::invokeMethod(Service, "SetActive", Q_ARG(bool, true));
  EXPECT_TRUE(WaitFor([&] { return Starts == 1; }));
  EXPECT_TRUE(Monitor.IsScreenSaverRunning());
  // Still active: no second start.
  QMetaObject::invokeMethod(Service, "SetActive", Q_ARG(bool, true));
  WaitFor([] { return false; }, 300);
  EXPECT_EQ(Starts, 1);
  Service->Active = false;
  EXPECT_FALSE(Monitor.IsScreenSaverRunning());
}

// A service thread that starts its event loop only after the test has ended (a loaded machine): the service is
// still deleted, in its thread, and nothing is left for the leak check at exit.
TEST_F(DBusScreenSaverMonitorTest, TheServiceGoesAlsoWhenItsThreadStartsLate) {
  QObject::connect(
      &Thread, &QThread::started, &Thread, [] { QThread::msleep(200); }, Qt::DirectConnection);
  StartService();
}

}  // namespace
}  // namespace quorvel
