// The sleep-staging pad: a small tool window of its parent (above it; a modal dialog comes
// above it) with one button per sleep stage and the
// automatic-paging check box. It changes no annotation itself: a button hands the stage's
// definition to OnUseAnnotation, the check box an item with action 11 (paging on) or 10
// (off). The automatic-paging state comes from the settings and is written back when the
// pad is freed.
#pragma once

#include <QRect>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "viewer/display/panels/PanelInput.h"
#include "viewer/shell/scoring/UserAnnotationList.h"

class QAbstractButton;
class QCheckBox;
class QToolButton;

namespace quorvel {

// Action ids of the items the pad's check box sends.
inline constexpr int32_t cAutoPageOff = 10;
inline constexpr int32_t cAutoPageOn = 11;

// The captions of the eight buttons, in button order: R&K shows them all in two rows of
// four; AASM hides the fourth and fifth ("4" and "M") and shows two rows of three.
inline constexpr std::array<const char*, 8> StagingButtonCaptions{"1", "2", "3", "4", "M", "W", "R", "?"};

// The action of a caption: its place in "W1234RM?" (W 0 ... M 6), 7 for any other.
int32_t StagingActionOfCaption(const std::string& Caption);

// The bounds of the eight buttons in a client area of the given size below the check box's
// panel (PanelHeight high); null rectangles for hidden buttons. Raises EProgram "Function
// not implemented (yet)" for a method other than 0 (R&K) and 1 (AASM).
std::array<QRect, 8> StagingButtonBounds(uint8_t ScoringMethod, int ClientWidth, int ClientHeight, int PanelHeight);

// GUI thread only. The pad owns its definitions and the last temporary item it made.
class TFrmSleepStaging : public QWidget {
  Q_OBJECT

 public:
  using TUseAnnotationEvent = std::function<void(QObject* Sender, TUserAnnotationListItem* Item)>;
  using TKeySink = std::function<void(uint16_t& Key, TShiftState Shift, bool FromPalette)>;

  explicit TFrmSleepStaging(QWidget* Parent = nullptr);
  ~TFrmSleepStaging() override;
  TFrmSleepStaging(const TFrmSleepStaging&) = delete;
  TFrmSleepStaging& operator=(const TFrmSleepStaging&) = delete;

  // Stores the handler and sends the automatic-paging state at once.
  void SetOnUseAnnotation(TUseAnnotationEvent Handler);
  // 0 R&K, 1 AASM; the buttons are laid out again when it changes.
  void SetScoringMethod(uint8_t Method);
  uint8_t ScoringMethod() const { return FScoringMethod; }
  TUserAnnotationList& Items() { return FItems; }

  // Keys pressed and released on the focused pad.
  TKeySink KeyDownSink;
  TKeySink KeyUpSink;

  // ---- Handlers ----

  void FormResize();
  void SpeedButtonClick(QAbstractButton* Button);
  void CBAutoPageClick();

  // ---- Controls ----

  QWidget* PnlButtons;
  QCheckBox* CBAutoPage;
  std::array<QToolButton*, 8> SpeedButtons{};

 protected:
  void showEvent(QShowEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  void Use(TUserAnnotationListItem* Item);
  TUserAnnotationListItem* NewTemporary(int32_t ActionId);

  TUserAnnotationList FItems;
  uint8_t FScoringMethod = 255;
  TUseAnnotationEvent FOnUseAnnotation;
  std::unique_ptr<TUserAnnotationListItem> FTemporary;
  bool FPlaced = false;
};

}  // namespace quorvel
