// Qt's event loop behind the message-pump seam.
#include "platform/qt/QtMessagePump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace quorvel {

void TQtMessagePump::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TQtMessagePump::PostQueuedCall(std::function<void()> Call) {
  QCoreApplication* App = QCoreApplication::instance();
  if (App == nullptr || !Call) return;
  QMetaObject::invokeMethod(App, std::move(Call), Qt::QueuedConnection);
}

TPumpWaitResult TQtMessagePump::WaitForHandleOrMessage(const TWaitHandle& Handle, int32_t TimeoutMs) {
  if (!Handle.Valid()) return TPumpWaitResult::Failed;
  if (Handle.IsSet()) return TPumpWaitResult::Signalled;
  QAbstractEventDispatcher* Dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
  if (Dispatcher == nullptr) {
    // No event loop in this thread: nothing to dispatch, wait for the handle alone.
    return Handle.WaitFor(TimeoutMs) ? TPumpWaitResult::Signalled : TPumpWaitResult::TimedOut;
  }
  const uint64_t Waker = Handle.AddWaker([Dispatcher] { Dispatcher->wakeUp(); });
  bool Expired = false;
  QTimer Timer;
  Timer.setSingleShot(true);
  Timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&Timer, &QTimer::timeout, [&Expired] { Expired = true; });
  if (TimeoutMs >= 0) Timer.start(TimeoutMs);
  TPumpWaitResult Result = TPumpWaitResult::TimedOut;
  for (;;) {
    if (Handle.IsSet()) {
      Result = TPumpWaitResult::Signalled;
      break;
    }
    if (Expired) {
      Result = TPumpWaitResult::TimedOut;
      break;
    }
    // Sleeps until an event arrives or the waker interrupts; events that arrive are
    // dispatched here already.
    const bool Processed = Dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    if (Processed && !Handle.IsSet() && !Expired) {
      Result = TPumpWaitResult::MessagesArrived;
      break;
    }
  }
  Handle.RemoveWaker(Waker);
  return Result;
}

}  // namespace quorvel
