// Picture arithmetic: plain functions over doubles and integers.
#include "viewer/reports/gui/pictures/PictureGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace quorvel {

int32_t PictureRound(double Value) {
  if (std::isnan(Value)) return 0;
  const double Rounded = std::round(Value);
  if (Rounded <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (Rounded >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(Rounded);
}

int32_t TimeAxisStep(double SpanSeconds, int32_t Labels) {
  static constexpr std::array<int32_t, 15> kSteps = {1,    5,    10,   30,    60,    300,   600,  900,
                                                     1800, 3600, 7200, 10800, 21600, 43200, 86400};
  const double Wanted = SpanSeconds / std::max(1, Labels);
  for (size_t I = 1; I < kSteps.size(); ++I) {
    if (kSteps[I] < Wanted) continue;
    // Labels is the count that fits with a label's width between neighbours, so a step of at least half of
    // Wanted still keeps them apart. Where the table jumps fivefold (1 to 5 s, 60 to 300 s) the step before
    // can be finer than that and the labels would run into each other: then the step itself.
    return 2.0 * kSteps[I - 1] >= Wanted ? kSteps[I - 1] : kSteps[I];
  }
  return kSteps.back();
}

double TimeAxisFirstTick(double SecondsOfDay, int32_t Step) {
  const double StepSeconds = std::max(1, Step);
  return std::ceil(SecondsOfDay / StepSeconds) * StepSeconds - SecondsOfDay;
}

int32_t ScaleTextInset(int32_t RowHeight, int32_t TextHeight) {
  const int64_t Spare = (static_cast<int64_t>(RowHeight) - 3 * static_cast<int64_t>(TextHeight)) / 2;
  return static_cast<int32_t>(std::clamp<int64_t>(Spare, 0, std::max(0, TextHeight / 4)));
}

bool EventBarColumns(double Onset, double Duration, double S, double E, int32_t XStart, int32_t XEnd, int32_t& First,
                     int32_t& Last) {
  if (!(E > S)) return false;
  const double Width = static_cast<double>(XEnd) - XStart;
  const int32_t X1 = PictureRound((Onset - S) / (E - S) * Width);
  const int32_t X2 = PictureRound((Onset + Duration - S) / (E - S) * Width);
  if (X2 < 0) return false;
  const auto Limit = [XStart, XEnd](int64_t X) {
    return static_cast<int32_t>(std::clamp<int64_t>(X, XStart, std::max(XStart, XEnd)));
  };
  First = Limit(static_cast<int64_t>(XStart) + X1);
  Last = Limit(static_cast<int64_t>(XStart) + X2);
  return First <= Last;
}

int32_t WindowColumn(double T, double S, double E, int32_t XStart, int32_t XEnd) {
  if (!(E > S)) return XStart;
  return PictureRound(XStart + (T - S) / (E - S) * (static_cast<double>(XEnd) - XStart));
}

int32_t CPAPPressureOfCode(int32_t Code) {
  if (Code == 10200) return -1;
  if (Code >= 10204 && Code <= 10216) return Code - 10200;
  return 0;
}

int32_t CPAPPressureY(double P, int32_t BarHeight, int32_t TextHeight) {
  const double ZeroY = static_cast<double>(BarHeight) - TextHeight;
  return PictureRound(ZeroY - P * (ZeroY / 20.0));
}

double HypnogramValueOfStage(TSleepStage Stage, bool AASM) {
  if (Stage == TSleepStage::None) return kHypnogramUnscored;
  if (AASM && Stage == TSleepStage::Stage4) return 3;
  // An AASM hypnogram has no line of movement time: such an epoch is none of its stages and lies on "Unknown".
  if (AASM && Stage == TSleepStage::Movement) return 9;
  if (Stage >= TSleepStage::Wake && Stage <= TSleepStage::Movement) return static_cast<double>(Stage);
  return 9;
}

TStageStroke StageStroke(const TSleepStageEpochs& Epochs, long double S, long double E, int32_t XStart, int32_t XEnd) {
  TStageStroke Stroke;
  if (!(E > S) || XEnd < XStart) return Stroke;
  Stroke.X1 = XStart;
  Stroke.X2 = XEnd;
  if (Epochs.Epoch <= 0) {
    Stroke.Count = 1;
    return Stroke;
  }
  Stroke.First = Epochs.EpochIndexAt(S);
  // The last epoch that starts before the end (an end on its grid line closes the epoch before), at least one.
  const int64_t Last = std::max(Stroke.First, Epochs.LastEpochBefore(E));
  Stroke.Count = Last - Stroke.First + 1;
  const long double Scale = (static_cast<long double>(XEnd) - XStart) / (E - S);
  const auto Column = [&](long double T) { return static_cast<long double>(XStart) + (T - S) * Scale; };
  if (Stroke.Count >= 3) {
    // An epoch lies wholly inside the window, so neither end is more than the drawing area's width outside it.
    Stroke.X1 = PictureRound(static_cast<double>(Column(Epochs.EpochStart(Stroke.First))));
    Stroke.X2 = PictureRound(static_cast<double>(Column(Epochs.EpochStart(Last + 1))));
  } else if (Stroke.Count == 2) {
    // Only the grid line between the two lies in the window; an epoch far longer than the window would put the
    // outer ends beyond any coordinate, so the stroke spreads the two evenly around that line instead.
    const long double Line = Column(Epochs.EpochStart(Stroke.First + 1));
    const long double Reach = std::max(Line - XStart, XEnd - Line) + 1;
    Stroke.X1 = PictureRound(static_cast<double>(Line - Reach));
    Stroke.X2 = PictureRound(static_cast<double>(Line + Reach));
  }
  return Stroke;
}

std::vector<int32_t> StripHeights(int32_t& ContainerHeight, const std::vector<int32_t>& OwnHeights) {
  int64_t Total = 0;
  for (const int32_t H : OwnHeights) Total += std::max(0, H);
  if (OwnHeights.empty()) return {};
  if (ContainerHeight < Total || Total == 0) {
    ContainerHeight = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(Total, ContainerHeight), INT32_MAX));
    if (Total > 0) return OwnHeights;
  }
  std::vector<int32_t> Heights;
  int32_t Used = 0;
  for (size_t I = 0; I + 1 < OwnHeights.size(); ++I) {
    const int32_t H = Total == 0 ? 0
                                 : PictureRound(static_cast<double>(ContainerHeight) / static_cast<double>(Total) *
                                                std::max(0, OwnHeights[I]));
    Heights.push_back(H);
    Used += H;
  }
  Heights.push_back(std::max(0, ContainerHeight - Used));
  return Heights;
}

}  // namespace quorvel
