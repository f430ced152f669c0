// A desktop screen-saver service for the monitor's tests: GetActive answers the state, and
// setting it sends ActiveChanged, as org.freedesktop.ScreenSaver does.
#pragma once

#include <QObject>

#include <atomic>

namespace quorvel::test {

class TFakeScreenSaverService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

 public:
  std::atomic<bool> Active{false};

 public slots:
  bool GetActive();
  void SetActive(bool Value);

 signals:
  void ActiveChanged(bool Active);
};

}  // namespace quorvel::test
