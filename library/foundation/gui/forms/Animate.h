// A small animation that shows that work is going on: the stand-in for the system's
// standard animations (searching, copying, deleting) and the program's hourglass. Each
// kind shows its picture with a circling marker while it plays.
#pragma once

#include <QWidget>
#include <cstdint>

class QTimer;

namespace quorvel {

enum class TCommonAVI {
  aviNone,
  aviFindFolder,
  aviFindFile,
  aviFindComputer,
  aviCopyFiles,
  aviCopyFile,
  aviRecycleFile,
  aviEmptyRecycle,
  aviDeleteFile,
  // The program's own hourglass animation.
  aviHourGlass,
};

class TAnimate : public QWidget {
  Q_OBJECT

 public:
  explicit TAnimate(QWidget* Parent = nullptr);

  // aviNone stops and hides the animation; any other kind shows and plays it.
  void SetCommonAVI(TCommonAVI Kind);
  TCommonAVI CommonAVI() const { return FKind; }
  bool Active() const;
  int32_t Frame() const { return FFrame; }

  QSize sizeHint() const override { return {64, 64}; }

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  TCommonAVI FKind = TCommonAVI::aviNone;
  int32_t FFrame = 0;
  QTimer* FTimer;
};

}  // namespace quorvel
