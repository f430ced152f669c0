// The video window's controls, the layout of the video with zoom and pan, the sound button and
// the volume bar, and the focus hand-back.
#include "viewer/display/video/FrmQuorvelVideoPlayerBase.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "foundation/ExceptionGuard.h"
#include "foundation/Format.h"
#include "foundation/NumericHelpers.h"
#include "platform/os/ScreenSaverMonitor.h"

namespace quorvel {

namespace {

// Five position updates a second while a video plays.
constexpr int32_t PlayingIntervalMs = 200;
constexpr int32_t DelayedPeriodIntervalMs = 300;
constexpr int32_t AutoHideIntervalMs = 20;

// Owner becomes the Qt parent, which deletes the button, and also supplies the style for the icon,
// so it must not be null.
QToolButton* MakeToolButton(QWidget* Owner, const char* Name, QStyle::StandardPixmap Icon, const char* Tip) {
  auto* Button = new QToolButton(Owner);
  Button->setObjectName(Name);
  Button->setIcon(Owner->style()->standardIcon(Icon));
  Button->setToolTip(Tip);
  Button->setAutoRaise(true);
  return Button;
}

}  // namespace

// From 1000 up the integer division expects whole multiples: 2000 gives "2 x". Slower speeds are
// shown as a fraction, so 500 gives "1/2 x".
std::string SpeedChoiceText(int32_t PerMille) {
  if (PerMille >= 1000) return Format("%d x", {PerMille / 1000});
  int64_t Numerator = 0, Denominator = 1;
  RationalApproximation(Numerator, Denominator, 10, static_cast<long double>(PerMille) / 1000);
  return Format("%d/%d x", {Numerator, Denominator});
}

// The order matters: BuildControls needs the device for its display, the boxes are filled before
// ConnectControls attaches the handlers, and SBSoundVolumeClick then brings the icon and the
// slider in line with the sound button. Without a given device the window creates its own.
TfrmQuorvelVideoPlayerBase::TfrmQuorvelVideoPlayerBase(QWidget* Parent, std::unique_ptr<IMediaDevice> Device)
    : QWidget(Parent, Qt::Window | Qt::WindowStaysOnTopHint),
      TOnDestroyListener(this),
      FDevice(Device ? std::move(Device) : CreateMediaDevice()) {
  setObjectName("frmQuorvelVideoPlayer");
  // Showing the window leaves the keyboard focus where it was.
  setAttribute(Qt::WA_ShowWithoutActivating);
  resize(480, 400);
  BuildControls();
  // The natural heights are kept as the full heights up to which AutoHideTick grows the two bars.
  FBottomHeight = PnlBottom->sizeHint().height();
  FMenuBarHeight = MainMenuBar->sizeHint().height();
  for (int32_t Percent : ZoomPercents) CBZoom->addItem(QString::fromStdString(Format("%d %%", {Percent})));
  CBZoom->setCurrentIndex(0);
  for (int32_t PerMille : SpeedsPerMille) CBPlaySpeed->addItem(QString::fromStdString(SpeedChoiceText(PerMille)));
  CBPlaySpeed->setCurrentIndex(3);
  // The device calls back through this pointer, so the destructor must clear OnNotify. GuardCall
  // stands between the handler and the device that calls it.
  FDevice->OnNotify = [this](TMediaNotifyResult Result) {
    GuardCall("TfrmQuorvelVideoPlayerBase", "MediaPlayerControlNotify", [&] { MediaNotified(Result); });
  };
  ConnectControls();
  SBSoundVolumeClick();
}

TfrmQuorvelVideoPlayerBase::~TfrmQuorvelVideoPlayerBase() {
  // The derived parts are already gone here, so a late notification must not reach MediaNotified
  // any more. The callback is cleared before anything else.
  FDevice->OnNotify = nullptr;
  ReleaseOnDestroy();
}

void TfrmQuorvelVideoPlayerBase::BuildControls() {
  MainMenuBar = new QMenuBar(this);
  MainMenuBar->setObjectName("MainMenuBar");
  MenuItem_File = MainMenuBar->addMenu("&File");
  MenuItem_File->setObjectName("MenuItem_File");
  MenuItem_Close = MenuItem_File->addAction("&Close");
  MenuItem_Close->setObjectName("MenuItem_Close");
  MenuItem_View = MainMenuBar->addMenu("&View");
  MenuItem_View->setObjectName("MenuItem_View");
  MenuItem_OpenVideoFileinformation = MenuItem_View->addAction("Video file information...");
  MenuItem_OpenVideoFileinformation->setObjectName("MenuItem_OpenVideoFileinformation");
  MenuItem_Options = MainMenuBar->addMenu("&Options");
  MenuItem_Options->setObjectName("MenuItem_Options");
  MenuItem_Automaticallycontinuewithnextfile = MenuItem_Options->addAction("Automatically continue with next file");
  MenuItem_Automaticallycontinuewithnextfile->setObjectName("MenuItem_Automaticallycontinuewithnextfile");
  MenuItem_LinkedToActiveFilePanel = MenuItem_Options->addAction("Linked to active file panel");
  MenuItem_LinkedToActiveFilePanel->setObjectName("MenuItem_LinkedToActiveFilePanel");
  MenuItem_KeepAspectRatio = MenuItem_Options->addAction("Keep aspect ratio");
  MenuItem_KeepAspectRatio->setObjectName("MenuItem_KeepAspectRatio");
  for (QAction* Item :
       {MenuItem_Automaticallycontinuewithnextfile, MenuItem_LinkedToActiveFilePanel, MenuItem_KeepAspectRatio}) {
    Item->setCheckable(true);
    Item->setChecked(true);
  }

  // The video area places PnlVideo itself (Relayout); the frame display fills PnlVideo.
  PnlClient = new QWidget(this);
  PnlClient->setObjectName("PnlClient");
  PnlClient->setMinimumSize(160, 90);
  // Without this the panel would not paint the palette's black, which shows wherever the picture
  // leaves the area uncovered. PnlVideo inherits the light text colour for its message.
  PnlClient->setAutoFillBackground(true);
  QPalette Dark = PnlClient->palette();
  Dark.setColor(QPalette::Window, Qt::black);
  Dark.setColor(QPalette::WindowText, Qt::lightGray);
  PnlClient->setPalette(Dark);
  PnlVideo = new QLabel(PnlClient);
  PnlVideo->setObjectName("PnlVideo");
  PnlVideo->setAlignment(Qt::AlignCenter);
  PnlVideo->setWordWrap(true);
  auto* VideoLayout = new QVBoxLayout(PnlVideo);
  VideoLayout->setContentsMargins(0, 0, 0, 0);
  // A device may supply no display, so FDisplay can be null and later uses test for it.
  FDisplay = FDevice->CreateDisplay(PnlVideo);
  if (FDisplay) {
    VideoLayout->addWidget(FDisplay);
    // While the display is hidden the label's own text can be read; SetCurrentIndex shows the
    // display once a video is open.
    FDisplay->hide();
    // The display covers PnlVideo and receives the mouse first, so both need the filter for
    // panning to work.
    FDisplay->installEventFilter(this);
  }
  PnlVideo->installEventFilter(this);
  PnlClient->installEventFilter(this);

  PnlBottom = new QWidget(this);
  PnlBottom->setObjectName("PnlBottom");
  SBVideo = new QScrollBar(Qt::Horizontal, PnlBottom);
  SBVideo->setObjectName("SBVideo");
  // An empty range leaves nothing to scroll until an opened video sets its duration in
  // milliseconds.
  SBVideo->setRange(0, 0);
  PnlControl = new QWidget(PnlBottom);
  PnlControl->setObjectName("PnlControl");
  MediaPlayerControl = new QWidget(PnlControl);
  MediaPlayerControl->setObjectName("MediaPlayerControl");
  auto* Strip = new QHBoxLayout(MediaPlayerControl);
  Strip->setContentsMargins(0, 0, 0, 0);
  Strip->setSpacing(0);
  const auto AddMediaButton = [&](TMediaButton Kind, const char* Name, QStyle::StandardPixmap Icon, const char* Tip) {
    QToolButton* Button = MakeToolButton(MediaPlayerControl, Name, Icon, Tip);
    // The table is indexed by the button kind. Kinds without a button here are why the loops over
    // the table test for null.
    FMediaButtons[static_cast<size_t>(Kind)] = Button;
    Strip->addWidget(Button);
  };
  AddMediaButton(TMediaButton::Play, "BtnPlay", QStyle::SP_MediaPlay, "Play");
  AddMediaButton(TMediaButton::Pause, "BtnPause", QStyle::SP_MediaPause, "Pause");
  AddMediaButton(TMediaButton::Stop, "BtnStop", QStyle::SP_MediaStop, "Stop");
  SBPrevFile = MakeToolButton(PnlControl, "SBPrevFile", QStyle::SP_MediaSkipBackward, "Previous video");
  SBNextFile = MakeToolButton(PnlControl, "SBNextFile", QStyle::SP_MediaSkipForward, "Next video");
  SBSoundVolume = MakeToolButton(PnlControl, "SBSoundVolume", QStyle::SP_MediaVolume, "Sound off");
  SBSoundVolume->setCheckable(true);
  TBVolume = new QSlider(Qt::Horizontal, PnlControl);
  TBVolume->setObjectName("TBVolume");
  // The slider uses the scale of SetMediaPlayerVolume and GetMediaPlayerVolume directly; its value
  // is passed on without conversion.
  TBVolume->setRange(0, 1000);
  TBVolume->setPageStep(100);
  TBVolume->setMaximumWidth(90);
  ImgZoom = new QLabel(PnlControl);
  ImgZoom->setObjectName("ImgZoom");
  ImgZoom->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(16, 16));
  CBZoom = new QComboBox(PnlControl);
  CBZoom->setObjectName("CBZoom");
  ImgPlaySpeed = new QLabel(PnlControl);
  ImgPlaySpeed->setObjectName("ImgPlaySpeed");
  ImgPlaySpeed->setPixmap(style()->standardIcon(QStyle::SP_MediaSeekForward).pixmap(16, 16));
  CBPlaySpeed = new QComboBox(PnlControl);
  CBPlaySpeed->setObjectName("CBPlaySpeed");

  auto* Controls = new QHBoxLayout(PnlControl);
  Controls->setContentsMargins(2, 0, 2, 0);
  Controls->addWidget(MediaPlayerControl);
  Controls->addWidget(SBPrevFile);
  Controls->addWidget(SBNextFile);
  Controls->addStretch(1);
  Controls->addWidget(SBSoundVolume);
  Controls->addWidget(TBVolume);
  Controls->addSpacing(8);
  Controls->addWidget(ImgZoom);
  Controls->addWidget(CBZoom);
  Controls->addSpacing(8);
  Controls->addWidget(ImgPlaySpeed);
  Controls->addWidget(CBPlaySpeed);
  auto* Bottom = new QVBoxLayout(PnlBottom);
  Bottom->setContentsMargins(0, 2, 0, 2);
  Bottom->setSpacing(2);
  Bottom->addWidget(SBVideo);
  Bottom->addWidget(PnlControl);

  auto* Main = new QVBoxLayout(this);
  Main->setContentsMargins(0, 0, 0, 0);
  Main->setSpacing(0);
  Main->setMenuBar(MainMenuBar);
  // The stretch gives extra height to the video area, while the bottom panel keeps its own.
  Main->addWidget(PnlClient, 1);
  Main->addWidget(PnlBottom);

  // The timers are set up but not started here. They repeat, so a tick that should happen once has
  // to stop its own timer.
  TimerPlaying = new QTimer(this);
  TimerPlaying->setObjectName("TimerPlaying");
  TimerPlaying->setInterval(PlayingIntervalMs);
  TimerDelayedSetActivePeriod = new QTimer(this);
  TimerDelayedSetActivePeriod->setObjectName("TimerDelayedSetActivePeriod");
  TimerDelayedSetActivePeriod->setInterval(DelayedPeriodIntervalMs);
  TimerAutoHide = new QTimer(this);
  TimerAutoHide->setObjectName("TimerAutoHide");
  TimerAutoHide->setInterval(AutoHideIntervalMs);
}

void TfrmQuorvelVideoPlayerBase::ConnectControls() {
  // Gives the handlers one form: the body is wrapped in Guarded under the given name, and this as
  // the context ends the connection with the window.
  const auto Connect = [this](auto* Source, auto Signal, const char* Name, auto Body) {
    connect(Source, Signal, this, Guarded("TfrmQuorvelVideoPlayer", Name, std::move(Body)));
  };
  // The activated signal comes from a choice by the user, not from setCurrentIndex, so
  // UpdateSpeedChoice can change the box without coming back here.
  Connect(CBPlaySpeed, &QComboBox::activated, "CBPlaySpeedChange", [this] { ApplySpeedChoice(); });
  Connect(CBZoom, &QComboBox::activated, "CBZoomChange", [this] {
    const int32_t I = CBZoom->currentIndex();
    // The entries are percentages and FZoom is a factor: 150 becomes 1.5.
    if (I >= 0) SetZoom(ZoomPercents[static_cast<size_t>(I)] / 100.0);
  });
  for (size_t I = 0; I < FMediaButtons.size(); ++I) {
    if (FMediaButtons[I] == nullptr) continue;
    const auto Kind = static_cast<TMediaButton>(I);
    Connect(FMediaButtons[I], &QToolButton::clicked, "MediaPlayerControlClick",
            [this, Kind] { ClickMediaButton(Kind); });
  }
  Connect(SBNextFile, &QToolButton::clicked, "SBNextFileClick", [this] { NextVideo(); });
  Connect(SBPrevFile, &QToolButton::clicked, "SBPrevFileClick", [this] { PreviousVideo(); });
  // This signal also fires when code moves the bar. Such code has to block the bar's signals or
  // set FTimerDriven, or the move is handled as a seek.
  Connect(SBVideo, &QScrollBar::valueChanged, "SBVideoChange", [this] { PositionBarChanged(); });
  Connect(SBSoundVolume, &QToolButton::clicked, "SBSoundVolumeClick", [this] { SBSoundVolumeClick(); });
  Connect(TBVolume, &QSlider::valueChanged, "TBVolumeChange", [this] { TBVolumeChange(); });
  // Qt has already flipped the check mark when triggered arrives. The handler flips the flag
  // instead and the setter writes the mark from it, so the flag decides. Calling setChecked does
  // not emit triggered, so there is no loop.
  Connect(MenuItem_Automaticallycontinuewithnextfile, &QAction::triggered,
          "MenuItem_AutomaticallycontinuewithnextfileClick", [this] { SetAutoContinue(!FAutoContinue); });
  Connect(MenuItem_LinkedToActiveFilePanel, &QAction::triggered, "MenuItem_LinkedToActiveFilePanelClick",
          [this] { SetLinkedToActiveFilePanel(!FLinkedToActiveFilePanel); });
  Connect(MenuItem_KeepAspectRatio, &QAction::triggered, "MenuItem_KeepAspectRatioClick", [this] {
    SetKeepAspectRatio(!FKeepAspectRatio);
    Relayout();
  });
  Connect(MenuItem_OpenVideoFileinformation, &QAction::triggered, "MenuItem_OpenVideoFileinformationClick",
          [this] { ShowVideoFileInformation(); });
  Connect(MenuItem_Close, &QAction::triggered, "MenuItem_CloseClick", [this] { close(); });
  Connect(TimerPlaying, &QTimer::timeout, "TimerPlayingTimer", [this] { PlayingTick(); });
  Connect(TimerDelayedSetActivePeriod, &QTimer::timeout, "TimerDelayedSetActivePeriodTimer",
          [this] { DelayedPeriodTick(); });
  Connect(TimerAutoHide, &QTimer::timeout, "TimerAutoHideTimer", [this] { AutoHideTick(); });
}

QToolButton* TfrmQuorvelVideoPlayerBase::MediaButton(TMediaButton Button) const {
  return FMediaButtons[static_cast<size_t>(Button)];
}

// The set is the complete state, not a change: buttons missing from it are disabled, and an empty
// set disables the whole strip.
void TfrmQuorvelVideoPlayerBase::EnableMediaButtons(const std::set<TMediaButton>& Buttons) {
  for (size_t I = 0; I < FMediaButtons.size(); ++I) {
    if (FMediaButtons[I] != nullptr) FMediaButtons[I]->setEnabled(Buttons.count(static_cast<TMediaButton>(I)) > 0);
  }
}

bool TfrmQuorvelVideoPlayerBase::IsMediaButtonEnabled(TMediaButton Button) const {
  const QToolButton* B = MediaButton(Button);
  return B != nullptr && B->isEnabled();
}

// Surrounds the device command with two hooks: MediaButtonClicked prepares the timer, buttons and
// notification, and MediaButtonDone does what needs the command to have been given. If the device
// throws, the second hook is skipped.
void TfrmQuorvelVideoPlayerBase::ClickMediaButton(TMediaButton Button) {
  MediaButtonClicked(Button);
  switch (Button) {
    case TMediaButton::Play: FDevice->Play(); break;
    case TMediaButton::Pause: FDevice->Pause(); break;
    case TMediaButton::Stop: FDevice->Stop(); break;
    default: break;
  }
  MediaButtonDone(Button);
}

void TfrmQuorvelVideoPlayerBase::SetAutoContinue(bool Value) {
  FAutoContinue = Value;
  MenuItem_Automaticallycontinuewithnextfile->setChecked(Value);
}

void TfrmQuorvelVideoPlayerBase::SetLinkedToActiveFilePanel(bool Value) {
  FLinkedToActiveFilePanel = Value;
  MenuItem_LinkedToActiveFilePanel->setChecked(Value);
}

void TfrmQuorvelVideoPlayerBase::SetKeepAspectRatio(bool Value) {
  FKeepAspectRatio = Value;
  MenuItem_KeepAspectRatio->setChecked(Value);
}

// ---- Layout, zoom and pan ----

QSize TfrmQuorvelVideoPlayerBase::DisplayedSize() const {
  // The base rule stretches the picture to the client area times the zoom, without regard to the
  // video's shape: 480 x 300 at 1.5 gives 720 x 450.
  const QSize Client = PnlClient->contentsRect().size();
  return {static_cast<int>(std::trunc(Client.width() * FZoom)), static_cast<int>(std::trunc(Client.height() * FZoom))};
}

// The pan values divide the space between area and picture. With an area 480 wide and a picture
// 720 wide the difference is -240: pan 0.5 gives Left -120 (centred), 1 gives 0 (left edge in
// view) and 0 gives -240 (right edge in view). A picture 400 wide at 0.5 sits at 40.
void TfrmQuorvelVideoPlayerBase::Relayout() {
  const QSize Client = PnlClient->contentsRect().size();
  const QSize Size = DisplayedSize();
  const auto Left = static_cast<int>(RoundAwayFromZero((Client.width() - Size.width()) * (1 - FPanX)));
  const auto Top = static_cast<int>(RoundAwayFromZero((Client.height() - Size.height()) * (1 - FPanY)));
  PnlVideo->setGeometry(Left, Top, Size.width(), Size.height());
}

void TfrmQuorvelVideoPlayerBase::SetZoom(double Z) {
  FZoom = Z;
  // Back at normal size the picture is centred again; other zoom changes keep the pan.
  if (Z == 1) FPanX = FPanY = 0.5;
  Relayout();
}

// Goes by the zoom box and not by FZoom, so a zoom set through SetZoom alone does not enable
// dragging.
bool TfrmQuorvelVideoPlayerBase::IsZoomed() const {
  const int32_t I = CBZoom->currentIndex();
  return I >= 0 && ZoomPercents[static_cast<size_t>(I)] != 100;
}

void TfrmQuorvelVideoPlayerBase::StartPanDrag(const QPoint& ScreenPoint) {
  if (!IsZoomed() || FDragging) return;
  FDragging = true;
  // The pointer and the pan are recorded at the press, and PanTo works from these start values, so
  // rounding does not add up over the moves of a drag.
  FDragStart = ScreenPoint;
  FDragPanX = FPanX;
  FDragPanY = FPanY;
}

void TfrmQuorvelVideoPlayerBase::PanDragTo(const QPoint& PanelPoint, bool Release) {
  if (!FDragging) return;
  // A move that arrives while a pan is being laid out is dropped.
  if (!FPanGuard) {
    FPanGuard = true;
    GuardCall("TfrmQuorvelVideoPlayer", "PnlVideoMouseMove", [&] { PanTo(PanelPoint.x(), PanelPoint.y()); });
    FPanGuard = false;
  }
  // A release ends the drag even when its move was dropped by the guard.
  if (Release) FDragging = false;
}

void TfrmQuorvelVideoPlayerBase::PanTo(int32_t X, int32_t Y) {
  // The point is relative to PnlVideo, which itself moves during the drag, so it is turned into a
  // screen position to compare with the start.
  const QPoint P = PnlVideo->mapToGlobal(QPoint(X, Y));
  const QSize Client = PnlClient->contentsRect().size();
  const QSize Size = DisplayedSize();
  const int32_t DX = Client.width() - Size.width();
  const int32_t DY = Client.height() - Size.height();
  // With no difference in size there is nothing to pan, and the division below would fail.
  if (DX != 0) {
    const auto L0 = static_cast<double>(RoundAwayFromZero(DX * (1 - FDragPanX)));
    // Turns the dragged distance back into a pan value, the reverse of Relayout. With DX -240 and
    // start pan 0.5, L0 is -120; a drag of 60 to the right gives 1 - (60 - 120) / -240 = 0.75, so
    // Left becomes -60. The clamp stops the picture at its edges.
    FPanX = std::clamp(1 - (P.x() + L0 - FDragStart.x()) / DX, 0.0, 1.0);
  }
  if (DY != 0) {
    const auto T0 = static_cast<double>(RoundAwayFromZero(DY * (1 - FDragPanY)));
    FPanY = std::clamp(1 - (P.y() + T0 - FDragStart.y()) / DY, 0.0, 1.0);
  }
  Relayout();
}

// ---- Volume ----

void TfrmQuorvelVideoPlayerBase::SBSoundVolumeClick() {
  // On a click Qt has toggled the button before this runs, so isChecked() is the new state.
  if (SBSoundVolume->isChecked()) {
    // The volume has to be read before the device is set to 0, or there would be nothing to
    // restore.
    FSavedVolume = GetMediaPlayerVolume(*FDevice);
    // The sound button silences the device while it is down.
    SetMediaPlayerVolume(*FDevice, 0);
    SBSoundVolume->setIcon(style()->standardIcon(QStyle::SP_MediaVolumeMuted));
  } else {
    // A saved volume of 0 is not written, so the device keeps the volume it has.
    if (FSavedVolume > 0) SetMediaPlayerVolume(*FDevice, FSavedVolume);
    SBSoundVolume->setIcon(style()->standardIcon(QStyle::SP_MediaVolume));
  }
  // Moving the slider writes to the device, which would end the silence, so it is disabled while
  // the button is down.
  TBVolume->setEnabled(!SBSoundVolume->isChecked());
}

void TfrmQuorvelVideoPlayerBase::TBVolumeChange() { SetMediaPlayerVolume(*FDevice, TBVolume->value()); }

// ---- Focus, frame and control strip ----

bool TfrmQuorvelVideoPlayerBase::IsCursorInClient() const {
  // A running screen saver counts as the cursor being outside. The test below covers the whole
  // window with its menu and controls, not just the video area.
  if (os::IsScreenSaverRunning()) return false;
  const QPoint P = mapFromGlobal(QCursor::pos());
  return P.x() >= 0 && P.y() >= 0 && P.x() <= width() && P.y() <= height();
}

void TfrmQuorvelVideoPlayerBase::MouseLeft() {
  if (os::IsScreenSaverRunning() || IsCursorInClient()) return;
  // An open drop-down list also takes the cursor out of the window, and activating another window
  // would disturb the choice. Without being the active window there is no focus to hand back.
  if (CBZoom->view()->isVisible() || CBPlaySpeed->view()->isVisible() || !isActiveWindow()) return;
  // A window without a parent has no main window to activate, so the focus stays.
  QWidget* Main = parentWidget() ? parentWidget()->window() : nullptr;
  if (Main != nullptr) Main->activateWindow();
}

void TfrmQuorvelVideoPlayerBase::RefreshFrame() {
  Relayout();
  // A stopped or paused device draws no new frames by itself, so seeking to its own position makes
  // it show the frame again after a move or resize. While playing, the next frame does that.
  if (!FFileName.empty() && (FDevice->Mode() == TMediaMode::Stopped || FDevice->Mode() == TMediaMode::Paused)) {
    FDevice->SetPosition(FDevice->Position());
  }
}

void TfrmQuorvelVideoPlayerBase::AutoHideTick() {
  // Each tick adds 3 pixels to the bottom panel and 2 to the menu bar, and min() prevents
  // overshooting: a full height of 60 is reached from 52 by 55, 58, 60. The timer stops when both
  // are at full height.
  const int32_t Bottom = std::min(FBottomHeight, PnlBottom->height() + 3);
  const int32_t Menu = std::min(FMenuBarHeight, MainMenuBar->height() + 2);
  PnlBottom->setFixedHeight(Bottom);
  MainMenuBar->setFixedHeight(Menu);
  if (Bottom >= FBottomHeight && Menu >= FMenuBarHeight) TimerAutoHide->stop();
  Relayout();
}

// ---- Events ----

bool TfrmQuorvelVideoPlayerBase::eventFilter(QObject* Watched, QEvent* Event) {
  // The video area can change size without the window doing so, for example while the bars grow,
  // so its own resize is watched.
  if (Watched == PnlClient && Event->type() == QEvent::Resize) {
    GuardCall("TfrmQuorvelVideoPlayer", "PnlClientResize", [this] { Relayout(); });
  } else if (Watched == PnlVideo || Watched == FDisplay) {
    const auto* Mouse = dynamic_cast<QMouseEvent*>(Event);
    if (Mouse != nullptr) {
      // The event may come from the display or from the panel. Going through the global position
      // gives panel coordinates in both cases, which PanTo expects.
      const QPoint PanelPoint = PnlVideo->mapFromGlobal(Mouse->globalPosition().toPoint());
      if (Event->type() == QEvent::MouseButtonPress && Mouse->button() == Qt::LeftButton) {
        StartPanDrag(Mouse->globalPosition().toPoint());
      } else if (Event->type() == QEvent::MouseMove) {
        PanDragTo(PanelPoint, false);
      } else if (Event->type() == QEvent::MouseButtonRelease) {
        PanDragTo(PanelPoint, true);
      }
    }
  }
  // Mouse events are observed and passed on, so the watched widgets still handle them.
  return QWidget::eventFilter(Watched, Event);
}

void TfrmQuorvelVideoPlayerBase::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  // The frame is refreshed after Qt's own handling of the resize.
  GuardCall("TfrmQuorvelVideoPlayer", "FormResize", [this] { RefreshFrame(); });
}

void TfrmQuorvelVideoPlayerBase::moveEvent(QMoveEvent* Event) {
  QWidget::moveEvent(Event);
  GuardCall("TfrmQuorvelVideoPlayer", "WMMove", [this] { RefreshFrame(); });
}

void TfrmQuorvelVideoPlayerBase::leaveEvent(QEvent* Event) {
  QWidget::leaveEvent(Event);
  GuardCall("TfrmQuorvelVideoPlayer", "MouseLeave", [this] { MouseLeft(); });
}

void TfrmQuorvelVideoPlayerBase::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  // A spontaneous hide comes from the window system, as when the window is minimised; playback
  // then goes on and OnHide is not raised.
  if (Event->spontaneous()) return;
  GuardCall("TfrmQuorvelVideoPlayer", "FormHide", [this] {
    BeforeHide();
    if (OnHide) OnHide();
  });
}

void TfrmQuorvelVideoPlayerBase::closeEvent(QCloseEvent* Event) {
  // Without a handler the window closes. An accepted close hides the window, and hideEvent then
  // stops playback through BeforeHide.
  bool CanClose = true;
  GuardCall("TfrmQuorvelVideoPlayer", "FormCloseQuery", [&] {
    if (OnCloseQuery) OnCloseQuery(CanClose);
  });
  if (CanClose) {
    Event->accept();
  } else {
    Event->ignore();
  }
}

void TfrmQuorvelVideoPlayerBase::keyPressEvent(QKeyEvent* Event) {
  // A handler replaces Qt's default treatment of the key instead of adding to it; keyReleaseEvent
  // follows the same rule.
  if (OnKeyDown) {
    GuardCall("TfrmQuorvelVideoPlayer", "FormKeyDown", [&] { OnKeyDown(Event); });
  } else {
    QWidget::keyPressEvent(Event);
  }
}

void TfrmQuorvelVideoPlayerBase::keyReleaseEvent(QKeyEvent* Event) {
  if (OnKeyUp) {
    GuardCall("TfrmQuorvelVideoPlayer", "FormKeyUp", [&] { OnKeyUp(Event); });
  } else {
    QWidget::keyReleaseEvent(Event);
  }
}

}  // namespace quorvel
