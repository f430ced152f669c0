// The exports' message pump: Qt's event loop without user input unless a pump is installed.
#include "viewer/display/export/ExportPump.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <utility>

namespace quorvel {

namespace {

TExportPump& InstalledExportPump() {
  static TExportPump Pump;
  return Pump;
}

}  // namespace

void SetExportPump(TExportPump Pump) { InstalledExportPump() = std::move(Pump); }

void ExportProcessMessages() {
  if (InstalledExportPump()) {
    InstalledExportPump()();
    return;
  }
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TScopedExportPump::TScopedExportPump(TExportPump Pump) : FPrevious(std::move(InstalledExportPump())) {
  InstalledExportPump() = std::move(Pump);
}

TScopedExportPump::~TScopedExportPump() { InstalledExportPump() = std::move(FPrevious); }

}  // namespace quorvel
