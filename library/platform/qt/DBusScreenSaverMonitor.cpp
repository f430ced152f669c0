// The desktop's screen saver through the session bus.
#include "platform/qt/DBusScreenSaverMonitor.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>

namespace quorvel {

namespace {

struct TScreenSaverService {
  const char* Service;
  const char* Path;
  const char* Interface;
};

// The freedesktop interface (most desktops, also under its short path) and GNOME's.
constexpr TScreenSaverService Services[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
};

}  // namespace

TDBusScreenSaverMonitor::TDBusScreenSaverMonitor(const QDBusConnection& Bus, QObject* Parent)
    : QObject(Parent), FBus(Bus) {
  // Without a bus there are no signals to watch, and IsScreenSaverRunning then answers false.
  if (!FBus.isConnected()) return;
  for (const TScreenSaverService& S : Services)
    FBus.connect(S.Service, S.Path, S.Interface, "ActiveChanged", this, SLOT(ActiveChanged(bool)));
}

QDBusConnection TDBusScreenSaverMonitor::DesktopBus() {
  const QByteArray Address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  const QByteArray Runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!Address.isEmpty() || (!Runtime.isEmpty() && QFileInfo::exists(QString::fromLocal8Bit(Runtime) + "/bus")))
    return QDBusConnection::sessionBus();
  // No connection was opened under this name, so Qt gives back one that is not connected, and
  // isConnected() stops the other methods early.
  return QDBusConnection(QStringLiteral("quorvel-no-session-bus"));
}

bool TDBusScreenSaverMonitor::IsScreenSaverRunning() {
  if (!FBus.isConnected()) return false;
  for (const TScreenSaverService& S : Services) {
    const QDBusMessage Call = QDBusMessage::createMethodCall(S.Service, S.Path, S.Interface, "GetActive");
    // The call blocks the calling thread, for up to 500 ms per entry; three entries that stay
    // silent cost about 1.5 seconds.
    const QDBusReply<bool> Reply = FBus.call(Call, QDBus::Block, ReplyTimeoutMs);
    // The first valid reply settles the matter, even when it is false. An error, such as a service
    // that is not there, leads on to the next entry.
    if (Reply.isValid()) {
      FActive = Reply.value();
      return FActive;
    }
  }
  // No service replied, so the last known state stands, whether it came from a signal or an
  // earlier reply; at the start it is false.
  return FActive;
}

void TDBusScreenSaverMonitor::ActiveChanged(bool Active) {
  // The same start may be signalled under more than one entry, as the first two share a service
  // name. Comparing with the former state lets a repeated "true" pass without a second Started.
  const bool Was = FActive;
  FActive = Active;
  if (Active && !Was) emit Started();
}

}  // namespace quorvel
