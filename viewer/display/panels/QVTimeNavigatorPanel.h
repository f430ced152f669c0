// The time navigator: the overview bar above all time windows. Its axis spans the limits
// (the first start and last end of the open recordings); it shows both as labels, the
// patient identification in the middle, the coverage of video files as a band, and the
// active window's period as a shaded box that can be dragged within the limits.
#pragma once

#include <string>

#include "viewer/display/panels/QVCustomTimingPanel.h"

namespace quorvel {

class TQVTimeNavigatorPanel : public TQVCustomTimingPanel {
  Q_OBJECT

 public:
  explicit TQVTimeNavigatorPanel(QWidget* Parent = nullptr);

  virtual void SetPatientText(const std::string& Text);
  const std::string& PatientText() const { return FPatientText; }

  // HAlign 1: X is the right end, 2 the centre; VAlign 1: Y is the middle, 2 the bottom;
  // the box is then kept on the panel.
  void DrawTextBox(int32_t X, int32_t Y, const std::string& Text, int32_t HAlign, int32_t VAlign) override;
  // The period cannot leave the limits.
  void ConstrainDragPoint(int32_t& X, int32_t& Y) override;
  // Moving the period: a white box where it would go, with its start time.
  void DragMove(int32_t X, int32_t Y) override;
  std::string GetAreaHint(TPanelArea Area) override;
  void SetAreaCursor(TPanelArea Area) override;
  // The edge bands, then the labels, the patient text and the period widened by 3 pixels,
  // the last match winning.
  TPanelArea GetAreaAt(int32_t X, int32_t Y) override;
  // The span of the limits; 1 second without them.
  long double GetDuration() override;
  void Repaint() override;

  // Where the last repaint put the period, the labels and the patient text (inclusive;
  // (0, 0, -1, -1) when not drawn).
  const TRect& PeriodRect() const { return FPeriodRect; }
  const TRect& FirstStartLabelRect() const { return FFirstStartLabelRect; }
  const TRect& LastEndLabelRect() const { return FLastEndLabelRect; }
  const TRect& PatientTextRect() const { return FPatientTextRect; }

 private:
  // Draws the bar into the buffer and flushes it; the fraction digits of the labels.
  void PaintBar(int32_t Digits);

  TRect FPeriodRect{0, 0, -1, -1};
  std::string FPatientText;
  TRect FLastEndLabelRect{0, 0, -1, -1};
  TRect FFirstStartLabelRect{0, 0, -1, -1};
  TRect FPatientTextRect{0, 0, -1, -1};
  // The box of the last DrawTextBox.
  TRect FLastTextBox{0, 0, -1, -1};
};

}  // namespace quorvel
