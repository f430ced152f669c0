// Cursor ids to Qt cursors, the registered cursors and the screen cursor.
#include "foundation/gui/graphics/Cursors.h"

#include <QGuiApplication>
#include <QWidget>
#include <map>

namespace quorvel {

namespace {

// Turns cursor ids into Qt cursors and keeps one application-wide override in step with the screen
// cursor id. ToQCursor is the shared lookup for widgets and for the override: fixed ids go through
// its switch, positive ids through the registered map. A cursor must be registered before it is
// looked up, because widgets and the override receive the QCursor found at that moment and do not
// follow a later registration.
std::map<TCursor, QCursor>& Registered() {
  static std::map<TCursor, QCursor> Cursors;
  return Cursors;
}

TCursor CurrentScreenCursor = crDefault;
// Whether the screen cursor pushed Qt's override cursor (it pushes at most one).
bool OverridePushed = false;

}  // namespace

void RegisterCursor(TCursor Id, const QCursor& Cursor) {
  // Zero and negative ids are ignored without an error, so the standard cursors cannot be
  // replaced.
  if (Id > 0) Registered()[Id] = Cursor;
}

QCursor ToQCursor(TCursor Id) {
  switch (Id) {
    case crNone: return QCursor(Qt::BlankCursor);
    case crCross: return QCursor(Qt::CrossCursor);
    case crIBeam: return QCursor(Qt::IBeamCursor);
    case crSizeNESW: return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS: return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE: return QCursor(Qt::SizeHorCursor);
    case crUpArrow: return QCursor(Qt::UpArrowCursor);
    case crHourGlass:
    case crSQLWait: return QCursor(Qt::WaitCursor);
    case crDrag: return QCursor(Qt::DragMoveCursor);
    case crMultiDrag: return QCursor(Qt::DragCopyCursor);
    case crNoDrop:
    case crNo: return QCursor(Qt::ForbiddenCursor);
    case crHSplit: return QCursor(Qt::SplitHCursor);
    case crVSplit: return QCursor(Qt::SplitVCursor);
    case crAppStart: return QCursor(Qt::BusyCursor);
    case crHelp: return QCursor(Qt::WhatsThisCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    case crSizeAll: return QCursor(Qt::SizeAllCursor);
    default: break;
  }
  // Negative ids without a case, such as crArrow or the gap at -5, skip the map and end at the
  // arrow.
  if (Id > 0) {
    const auto It = Registered().find(Id);
    if (It != Registered().end()) return It->second;
  }
  return QCursor(Qt::ArrowCursor);
}

void SetWidgetCursor(QWidget* Widget, TCursor Id) {
  if (Widget == nullptr) return;
  if (Id == crDefault) {
    Widget->unsetCursor();
  } else {
    Widget->setCursor(ToQCursor(Id));
  }
}

TCursor ScreenCursor() { return CurrentScreenCursor; }

void SetScreenCursor(TCursor Id) {
  CurrentScreenCursor = Id;
  // Qt's override calls need a GUI application. Clearing the flag here keeps a later call from
  // popping a cursor that a new application never received.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
    OverridePushed = false;
    return;
  }
  if (Id == crDefault) {
    if (OverridePushed) QGuiApplication::restoreOverrideCursor();
    OverridePushed = false;
  } else if (OverridePushed) {
    // Replaces the top of Qt's override stack instead of pushing again, so one restore is enough:
    // crHourGlass pushes, crSQLWait changes, crDefault pops.
    QGuiApplication::changeOverrideCursor(ToQCursor(Id));
  } else {
    QGuiApplication::setOverrideCursor(ToQCursor(Id));
    OverridePushed = true;
  }
}

}  // namespace quorvel
