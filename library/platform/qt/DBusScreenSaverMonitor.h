// The screen-saver monitor of a Linux desktop: it asks the desktop's screen-saver service on
// the session bus whether the screen saver runs (org.freedesktop.ScreenSaver, or GNOME's own
// interface) and tells when it starts. Installed as the foundation's monitor by the program;
// without such a service the screen saver counts as not running.
//
// GUI thread only.
#pragma once

#include <QDBusConnection>
#include <QObject>

#include "platform/os/ScreenSaverMonitor.h"

namespace quorvel {

class TDBusScreenSaverMonitor final : public QObject, public os::IScreenSaverMonitor {
  Q_OBJECT

 public:
  // Watches the services on Bus.
  explicit TDBusScreenSaverMonitor(const QDBusConnection& Bus, QObject* Parent = nullptr);
  // The desktop's session bus when the session names one (its address in the environment, or
  // the bus socket of the user's runtime folder); else a connection that is not connected, so
  // that no bus daemon is started on the program's behalf.
  static QDBusConnection DesktopBus();
  // What a service answers, within a short time; else the state its last signal gave.
  bool IsScreenSaverRunning() override;
  // The longest wait for a service's answer, in milliseconds.
  static constexpr int ReplyTimeoutMs = 500;

 signals:
  // The screen saver has become active.
  void Started();

 private slots:
  void ActiveChanged(bool Active);

 private:
  QDBusConnection FBus;
  bool FActive = false;
};

}  // namespace quorvel
