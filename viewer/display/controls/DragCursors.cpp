// Loading the drag cursors from the compiled-in resources.
#include "viewer/display/controls/DragCursors.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>

#include "viewer/display/controls/QVUnicodeHintWindow.h"

namespace quorvel {

namespace {

// The cursor of an XPM picture whose values line carries the hot spot
// ("width height colours chars x y").
QCursor XpmCursor(const QString& Path) {
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly)) return QCursor(Qt::ArrowCursor);
  const QByteArray Data = File.readAll();
  const QImage Picture = QImage::fromData(Data, "XPM");
  if (Picture.isNull()) return QCursor(Qt::ArrowCursor);
  const QRegularExpression Values(R"re("\s*\d+\s+\d+\s+\d+\s+\d+\s+(\d+)\s+(\d+)\s*")re");
  const QRegularExpressionMatch Match = Values.match(QString::fromLatin1(Data));
  const int X = Match.hasMatch() ? Match.captured(1).toInt() : 0;
  const int Y = Match.hasMatch() ? Match.captured(2).toInt() : 0;
  return QCursor(QPixmap::fromImage(Picture), X, Y);
}

}  // namespace

void InstallDragCursors() {
  RegisterCursor(crDragAdd, XpmCursor(":/cursors/DRAGADD.xpm"));
  RegisterCursor(crDragTime, XpmCursor(":/cursors/DRAGTIME.xpm"));
  RegisterCursor(crDragTimeLeft, XpmCursor(":/cursors/DRAGTIMELEFT.xpm"));
}

void InitializeDisplayHelpers() {
  InstallUnicodeHintWindow();
  InstallDragCursors();
}

}  // namespace quorvel
