// The hypnogram strip: one row per level with its label, the stages of the annotation list drawn epoch by epoch
// through the bitmap engine, and dashed markers at annotations starting with "!". The epochs are the scoring's own
// (their length and phase as ReadSleepStageEpochs reads them, as the report's figures count them), each drawn at
// the columns of its own time on the strip's time scale, the one the event rows and the time axis share; epochs
// the strip's period cuts are drawn cut at its edges. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "viewer/reports/gui/pictures/EDFplusAnalysisBitmapReport.h"

namespace quorvel {

class TEDFplusHypnogramBitmapReport : public TEDFplusAnnotationsBitmapReport {
 public:
  // The most epochs a strip draws (about 347 days of 30 s, 8 MB of stage values). The period comes from the
  // annotations of a file, so a stray annotation far from the night could ask for billions; beyond this the
  // strip shows its levels without stages.
  static constexpr int64_t kMaxEpochs = 1000000;

  TEDFplusHypnogramBitmapReport();
  // 0: the R&K stages (seven levels), 1: the AASM stages (five levels, stages 1 to 3 labelled N1 to N3).
  virtual void SetScoringMode(uint8_t Mode);
  uint8_t ScoringMode() const { return FScoringMode; }
  bool Draw() override;
  int32_t GetCaptionWidth() override;
  int32_t GetHeight() override;

  std::array<std::string, 8> LevelLabels = {"Unknown", "W", "R", "1", "2", "3", "4", "M"};

 private:
  int32_t DrawnLevels() const { return FScoringMode == 0 ? 7 : 5; }
  void DrawMarkers();
  // The stages, level 0 at row Offset and RowHeight pixels a level.
  void DrawStages(int32_t Offset, double RowHeight);

  uint8_t FScoringMode = 0;
};

}  // namespace quorvel
