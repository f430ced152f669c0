// A panel with a horizontal time axis. It knows the limits (the first start and last end of
// the open recordings, set by the container) and a marked period; it maps times to pixel
// columns and back, rounds times to what a pixel resolves, formats them, draws the coverage
// of video files and lets the user drag the marked period (area 6). The time navigator and
// the signal page of a time window are timing panels.
//
// Every time it stores is a copy (CopyHPDateTime); it never keeps a caller's object.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/DateTimeStringConvertor.h"
#include "foundation/HPDateTime.h"
#include "foundation/Locale.h"
#include "viewer/display/panels/QVCustomPanel.h"

namespace quorvel {

class TQVCustomTimingPanel : public TQVCustomPanel {
  Q_OBJECT

 public:
  using TPeriodEvent =
      std::function<void(TQVCustomTimingPanel* Sender, const IHPDateTime& Start, const IHPDateTime& End)>;

  explicit TQVCustomTimingPanel(QWidget* Parent = nullptr);
  ~TQVCustomTimingPanel() override;

  // ---- Operations the subclasses refine, in the design's order ----

  // The column of Time on the panel's axis (FirstStartTime .. LastEndTime); -1 without one.
  virtual int32_t TimeToPixel(const IHPDateTime& Time, bool AtStart = true);
  // The column of Time on the axis AxisStart .. AxisEnd over the columns 0 .. R (client
  // width - 1), rounded half away from zero, held within +-2147483647; an end time
  // (AtStart false) above column 0 gives the column left of it. -1 without an axis.
  virtual int32_t TimeToPixelIn(const IHPDateTime& Time, bool AtStart, const IHPDateTime& AxisStart,
                                const IHPDateTime& AxisEnd);
  virtual int32_t DateTimeToPixel(bool AtStart, TDateTime DateTime);
  // The text box placed by position codes per axis (0 the coordinate, 1 zero, 2 the middle,
  // 3 the right or bottom of the drawing area).
  virtual void DrawTextBoxAt(int32_t X, int32_t Y, const std::string& Text, int32_t HPos, int32_t VPos);
  virtual void DrawTimeTextBox(int32_t X, int32_t Y, const IHPDateTime& Time, int32_t HAlign, int32_t VAlign);
  virtual void DrawTimeTextBoxAt(int32_t X, int32_t Y, const IHPDateTime& Time, int32_t HPos, int32_t VPos);
  // The time at column X, rounded and formatted, in a text box at (X, Y).
  virtual void DrawTimeAtPixel(int32_t X, int32_t Y, int32_t VPos);
  // The video ranges inside Rect: a band of -BandHeight pixels at its bottom for a negative
  // BandHeight, else from its top down to row BandHeight.
  virtual void DrawVideoRanges(const TRect& Rect, int32_t BandHeight);
  // Seconds: what the axis spans for the pixel resolution; here the marked period (NaN
  // without one).
  virtual long double GetDuration();
  virtual std::string GetTickFormat(const IHPDateTime& Start, const IHPDateTime& End);
  virtual void SetPeriodEnd(const IHPDateTime& Time);
  virtual void SetPeriodStart(const IHPDateTime& Time);
  virtual void SetLastEndTime(const IHPDateTime& Time);
  virtual void SetFirstStartTime(const IHPDateTime& Time);
  virtual void SetDateTimeFormat(const std::string& Format);
  // The time at which column X begins (AtStart) or ends; empty without an axis.
  virtual IHPDateTime PixelToTime(int32_t X, bool AtStart);
  virtual IHPDateTime PixelToTimeIn(int32_t X, bool AtStart, const IHPDateTime& AxisStart, const IHPDateTime& AxisEnd);
  // The decimals a pixel resolves and Time rounded to them (GetDuration / client width
  // seconds a pixel); without a width or a duration 0 decimals and Time unchanged.
  virtual void GetTimeResolution(const IHPDateTime& Time, int32_t& Decimals, IHPDateTime& Rounded);
  virtual void FormatTime(const IHPDateTime& Time, int32_t Decimals, std::string& Text);
  virtual void FormatTimeIn(const IHPDateTime& Time, int32_t Decimals, std::string& Text, const IHPDateTime& Start,
                            const IHPDateTime& End);
  // Marks Start .. End (End missing: Start plus the old length); shows the panel when the
  // period touches the limits. No repaint.
  virtual void SetPeriod(const IHPDateTime& Start, const IHPDateTime& End);

  std::string GetAreaHint(TPanelArea Area) override;
  // Also the marked period, when both of its ends are set.
  bool IsAreaDraggable(TPanelArea Area) override;
  void ConstrainDragPoint(int32_t& X, int32_t& Y) override;
  void DoDragStart(int32_t X, int32_t Y) override;
  void DoDragMove(int32_t X, int32_t Y) override;
  void DoDragEnd(int32_t X, int32_t Y) override;

  // The marked period's own length in seconds (NaN without one).
  long double GetPeriodDuration() const;

  const IHPDateTime& PeriodStart() const { return FPeriodStart; }
  const IHPDateTime& PeriodEnd() const { return FPeriodEnd; }
  const IHPDateTime& FirstStartTime() const { return FFirstStartTime; }
  const IHPDateTime& LastEndTime() const { return FLastEndTime; }
  const std::string& DateTimeFormat() const { return FDateTimeFormat; }
  const std::string& TimeFormat() const { return FTimeFormat; }
  void SetTimeFormat(const std::string& Format) { FTimeFormat = Format; }
  const std::string& SecondsFormat() const { return FSecondsFormat; }
  void SetSecondsFormat(const std::string& Format) { FSecondsFormat = Format; }
  TLCID LocaleId() const { return FLocaleId; }
  void SetLocaleId(TLCID Id) { FLocaleId = Id; }
  // Filled directly by the container (inside a freeze).
  TDateTimeRangeList& VideoRanges() { return FVideoRanges; }

  // Fired on every step of a period drag with the period the drag would set.
  TPeriodEvent OnPeriodDrag;
  // Fired when a drag has set a new period.
  TPeriodEvent OnPeriodChanged;

 protected:
  // Stores copies of the period's ends; no repaint.
  void StorePeriod(const IHPDateTime& Start, const IHPDateTime& End);
  // The start of a period dragged to X: the time at the period's left edge, rounded to
  // the pixel resolution, not before the first start.
  IHPDateTime DraggedPeriodStart(int32_t X);
  // The text of Time with Format, the panel's locale and Decimals fraction digits, upper-cased.
  std::string UpperTimeText(const IHPDateTime& Time, const std::string& Format, int32_t Decimals) const;

 private:
  TDateTimeRangeList FVideoRanges;
  IHPDateTime FPeriodEnd;
  IHPDateTime FPeriodStart;
  IHPDateTime FLastEndTime;
  IHPDateTime FFirstStartTime;
  std::string FDateTimeFormat = "dd-MMM-yyyy hh:nn:ssss";
  TLCID FLocaleId = EnglishLCID;
  std::string FTimeFormat = "hh:nn:ssss";
  std::string FSecondsFormat = "sss";
};

// X (seconds) rounded to the decimals one pixel of Panel resolves (GetDuration / client
// width); Decimals receives them. A panel without width or duration gives 0 decimals and X
// unchanged.
long double RoundToPixelResolution(TQVCustomTimingPanel& Panel, int32_t& Decimals, long double X);

}  // namespace quorvel
