// The video window's first layer: its controls (menu, video area, media strip, position bar,
// previous and next, sound, zoom and speed choices, the three timers), the layout of the video
// in its area with zoom and pan, the volume and the hand-back of the focus to the main window.
// What the media strip, the timers and the position bar do is left to the layers above.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <set>

#include "foundation/MultiCastEvent.h"
#include "foundation/Root.h"
#include "viewer/display/video/MediaDevice.h"

namespace quorvel {

// Zoom choices in percent and speed choices in per mille of normal speed.
inline constexpr std::array<int32_t, 5> ZoomPercents{100, 125, 150, 200, 400};
inline constexpr std::array<int32_t, 7> SpeedsPerMille{125, 250, 500, 1000, 2000, 4000, 8000};

// The text of a speed choice: "2 x" at normal speed and above, "1/8 x" below.
std::string SpeedChoiceText(int32_t PerMille);

// A top-level window that stays above the others; it owns its media device. GUI thread only.
class TfrmQuorvelVideoPlayerBase : public QWidget, public TObject, public TOnDestroyListener {
  Q_OBJECT

 public:
  // Device null: the one CreateMediaDevice gives.
  explicit TfrmQuorvelVideoPlayerBase(QWidget* Parent = nullptr, std::unique_ptr<IMediaDevice> Device = nullptr);
  ~TfrmQuorvelVideoPlayerBase() override;

  QMenuBar* MainMenuBar = nullptr;
  QMenu* MenuItem_File = nullptr;
  QAction* MenuItem_Close = nullptr;
  QMenu* MenuItem_View = nullptr;
  QAction* MenuItem_OpenVideoFileinformation = nullptr;
  QMenu* MenuItem_Options = nullptr;
  QAction* MenuItem_Automaticallycontinuewithnextfile = nullptr;
  QAction* MenuItem_LinkedToActiveFilePanel = nullptr;
  QAction* MenuItem_KeepAspectRatio = nullptr;
  QWidget* PnlClient = nullptr;
  QLabel* PnlVideo = nullptr;
  QWidget* PnlBottom = nullptr;
  QWidget* PnlControl = nullptr;
  // The media strip: one button per TMediaButton that the window shows.
  QWidget* MediaPlayerControl = nullptr;
  QScrollBar* SBVideo = nullptr;
  QToolButton* SBPrevFile = nullptr;
  QToolButton* SBNextFile = nullptr;
  QToolButton* SBSoundVolume = nullptr;
  QSlider* TBVolume = nullptr;
  QLabel* ImgZoom = nullptr;
  QComboBox* CBZoom = nullptr;
  QLabel* ImgPlaySpeed = nullptr;
  QComboBox* CBPlaySpeed = nullptr;
  QTimer* TimerPlaying = nullptr;
  QTimer* TimerDelayedSetActivePeriod = nullptr;
  QTimer* TimerAutoHide = nullptr;

  IMediaDevice& Device() const { return *FDevice; }
  // The button of the media strip; null for a button the strip does not show.
  QToolButton* MediaButton(TMediaButton Button) const;
  // Exactly these buttons enabled.
  void EnableMediaButtons(const std::set<TMediaButton>& Buttons);
  bool IsMediaButtonEnabled(TMediaButton Button) const;
  // Presses a button of the strip as the user does: MediaButtonClicked, the device's own
  // action, MediaButtonDone.
  void ClickMediaButton(TMediaButton Button);

  bool AutoContinue() const { return FAutoContinue; }
  bool LinkedToActiveFilePanel() const { return FLinkedToActiveFilePanel; }
  bool KeepAspectRatio() const { return FKeepAspectRatio; }
  void SetAutoContinue(bool Value);
  void SetLinkedToActiveFilePanel(bool Value);
  void SetKeepAspectRatio(bool Value);
  double Zoom() const { return FZoom; }
  double PanX() const { return FPanX; }
  double PanY() const { return FPanY; }
  void SetZoom(double Z);
  // A zoom other than 100 % is chosen.
  bool IsZoomed() const;
  int32_t SavedVolume() const { return FSavedVolume; }
  // The name of the file the device has open; empty when none.
  const std::string& FileName() const { return FFileName; }

  // The displayed size of the video in the client area (the client rule here).
  virtual QSize DisplayedSize() const;
  virtual void Relayout();
  // Pans to the point (X, Y) of PnlVideo during a drag.
  virtual void PanTo(int32_t X, int32_t Y);
  // A pan drag from a press at ScreenPoint (only while zoomed and not already dragging); moves
  // and the release pan to the point of PnlVideo given, the release ends it.
  void StartPanDrag(const QPoint& ScreenPoint);
  void PanDragTo(const QPoint& PanelPoint, bool Release);
  bool Dragging() const { return FDragging; }

  virtual void ApplySpeedChoice() = 0;
  virtual void MediaButtonClicked(TMediaButton Button) = 0;
  virtual void MediaNotified(TMediaNotifyResult Result) = 0;
  virtual void MediaButtonDone(TMediaButton Button) = 0;
  virtual void NextVideo() = 0;
  virtual void ShowVideoFileInformation() = 0;
  virtual void PreviousVideo() = 0;
  virtual void PositionBarChanged() = 0;
  virtual void PlayingTick() = 0;
  virtual void DelayedPeriodTick() = 0;

  // The sound button's click and the volume bar's change.
  void SBSoundVolumeClick();
  void TBVolumeChange();
  // The pointer left the window: the main window gets the focus back (not while the screen
  // saver runs, the pointer is still inside, a choice list is open or another window is
  // active).
  void MouseLeft();
  // The window moved or was resized: laid out again, a still frame drawn at its new place.
  void RefreshFrame();
  // The control strip and the menu bar grow back to their heights.
  void AutoHideTick();
  // The client point of the cursor lies in the client area (edges included); false while the
  // screen saver runs.
  bool IsCursorInClient() const;

  // Key events of the window, handed to the owner.
  std::function<void(QKeyEvent* Event)> OnKeyDown;
  std::function<void(QKeyEvent* Event)> OnKeyUp;
  // The window was hidden or closed; CloseQuery may refuse a close (CanClose false).
  std::function<void()> OnHide;
  std::function<void(bool& CanClose)> OnCloseQuery;

 protected:
  // Called before the window hides or closes (the player stops first).
  virtual void BeforeHide() {}
  void SetFileName(const std::string& Name) { FFileName = Name; }

  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void moveEvent(QMoveEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;

  // The frame display of the device inside PnlVideo.
  QWidget* FDisplay = nullptr;

 private:
  void BuildControls();
  void ConnectControls();

  std::unique_ptr<IMediaDevice> FDevice;
  std::array<QToolButton*, 9> FMediaButtons{};
  bool FAutoContinue = true;
  bool FLinkedToActiveFilePanel = true;
  bool FKeepAspectRatio = true;
  double FZoom = 1;
  double FPanX = 0.5;
  double FPanY = 0.5;
  bool FDragging = false;
  QPoint FDragStart;
  double FDragPanX = 0.5;
  double FDragPanY = 0.5;
  bool FPanGuard = false;
  int32_t FBottomHeight = 0;
  int32_t FMenuBarHeight = 0;
  int32_t FSavedVolume = 0;
  std::string FFileName;

 protected:
  bool FTimerDriven = false;
};

}  // namespace quorvel
