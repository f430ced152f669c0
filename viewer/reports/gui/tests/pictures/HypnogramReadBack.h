// Reading a drawn hypnogram strip back from its pixels, for the tests of the strip and of the report's pictures:
// where the strip's level lines and drawing area lie, which level each column shows, and whether each epoch of a
// scoring lies at the columns of its own time on its own level. The reading needs no text metrics: the geometry is
// found from the caption column's line, the level lines' ticks before it and the end of the lines' grey.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::reportstest {

// A picture's pixel as 0xRRGGBB.
using TPixelReader = std::function<uint32_t(int32_t X, int32_t Y)>;

inline constexpr uint32_t kHypnogramLineGrey = 0xC0C0C0;
inline constexpr uint32_t kHypnogramStageInk = 0x000000;
inline constexpr uint32_t kHypnogramREMInk = 0xFF0000;
inline constexpr uint32_t kPictureWhite = 0xFFFFFF;

// The line (label index) of a stage letter: "W", "R", "1" .. "4", "M"; "?" lies on the line of "Unknown"; an
// unscored epoch (a blank) on none, -1. REM is drawn red, every other stage black.
inline int32_t LabelOfStage(char Stage) {
  if (Stage == '?') return 0;
  const size_t At = std::string("WR1234M").find(Stage);
  return At == std::string::npos ? -1 : static_cast<int32_t>(At) + 1;
}
inline uint32_t InkOfStage(char Stage) { return Stage == 'R' ? kHypnogramREMInk : kHypnogramStageInk; }

// Where a hypnogram strip lies in a picture: the first and last column of its drawing area and the row of each
// level line, label 0 ("Unknown") first.
struct THypnogramGeometry {
  int32_t XStart = 0;
  int32_t XEnd = 0;
  std::vector<int32_t> LineY;
  bool operator==(const THypnogramGeometry&) const = default;
};

// The geometry of the hypnogram strip at the top of a Width x Height picture with Lines level lines: the caption
// column's line is the first column black from the top through nine tenths of the height at least (every strip draws
// it to its bottom, but a line leaves out its end pixel and a picture scaled to its view loses a few more), the level
// lines are the first Lines rows whose ticks run up to it (the two columns before it black), the drawing area starts
// after it and ends where the first level line's grey ends. False when the picture holds no such strip.
inline bool FindHypnogramGeometry(const TPixelReader& Pixel, int32_t Width, int32_t Height, int32_t Lines,
                                  THypnogramGeometry& Geometry) {
  int32_t Caption = -1;
  for (int32_t X = 2; X < Width && Caption < 0; ++X) {
    int32_t Y = 0;
    while (Y < Height && Pixel(X, Y) == 0) ++Y;
    if (Y >= Height - Height / 10) Caption = X;
  }
  if (Caption < 0) return false;
  Geometry.LineY.clear();
  for (int32_t Y = 0; Y < Height && static_cast<int32_t>(Geometry.LineY.size()) < Lines; ++Y)
    if (Pixel(Caption - 1, Y) == 0 && Pixel(Caption - 2, Y) == 0) Geometry.LineY.push_back(Y);
  if (static_cast<int32_t>(Geometry.LineY.size()) < Lines) return false;
  Geometry.XStart = Caption + 1;
  Geometry.XEnd = Width - 1;
  while (Geometry.XEnd > Caption && Pixel(Geometry.XEnd, Geometry.LineY[0]) == kPictureWhite) --Geometry.XEnd;
  return Geometry.XEnd > Geometry.XStart;
}

// The level a column shows: the one level line whose pixel there is not the lines' grey, and that pixel's colour.
// Label is -1 when every line is grey there, -2 when more than one is not.
struct TDrawnLevel {
  int32_t Label = -1;
  uint32_t Ink = 0;
};
inline TDrawnLevel DrawnLevelAt(const TPixelReader& Pixel, const THypnogramGeometry& Geometry, int32_t X) {
  TDrawnLevel Drawn;
  for (size_t Label = 0; Label < Geometry.LineY.size(); ++Label) {
    const uint32_t P = Pixel(X, Geometry.LineY[Label]);
    if (P == kHypnogramLineGrey) continue;
    Drawn.Label = Drawn.Label == -1 ? static_cast<int32_t>(Label) : -2;
    Drawn.Ink = P;
  }
  return Drawn;
}

// Checks a hypnogram drawn over the window [From, To] (seconds) against a scoring of Epoch seconds from Phase whose
// epoch K holds the stage letter StageOf(K) (as TAnnotationFile::AddStages writes them, a blank unscored). The
// window is spread evenly over the drawing area; each epoch the window reaches into is read in the columns wholly
// inside its share of the window, kept Margin columns clear of its edges (where the stroke turns to the next level),
// and must show its stage's level there in its stage's ink. Nothing may be drawn outside the drawing area: from the
// top to the last line's REM bar the right margin stays white and no REM red lies left of the area. Returns the
// first fault in words, empty when there is none; Read counts the epochs wide enough to be read.
inline std::string CheckDrawnEpochs(const TPixelReader& Pixel, int32_t Width, const THypnogramGeometry& Geometry,
                                    long double From, long double To, long double Phase, long double Epoch,
                                    const std::function<char(int64_t)>& StageOf, int64_t& Read, int32_t Margin = 1) {
  Read = 0;
  if (!(To > From) || !(Epoch > 0) || Geometry.LineY.empty()) return "no window or no epoch to read";
  const long double Columns = static_cast<long double>(Geometry.XEnd) - Geometry.XStart;
  const auto Column = [&](long double T) { return Geometry.XStart + (T - From) / (To - From) * Columns; };
  const auto First = static_cast<int64_t>(std::floor((From - Phase) / Epoch));
  const auto Last = static_cast<int64_t>(std::ceil((To - Phase) / Epoch)) - 1;
  for (int64_t K = First; K <= Last; ++K) {
    const long double Start = Phase + Epoch * static_cast<long double>(K);
    const char Stage = StageOf(K);
    const auto Left = static_cast<int32_t>(std::ceil(Column(std::max(Start, From)))) + Margin;
    const auto Right = static_cast<int32_t>(std::floor(Column(std::min(Start + Epoch, To)))) - Margin;
    if (Left > Right) continue;
    ++Read;
    for (int32_t X = Left; X <= Right; ++X) {
      const TDrawnLevel Drawn = DrawnLevelAt(Pixel, Geometry, X);
      if (Drawn.Label != LabelOfStage(Stage) || Drawn.Ink != InkOfStage(Stage)) {
        char Ink[16];
        std::snprintf(Ink, sizeof Ink, "%06X", static_cast<unsigned>(Drawn.Ink));
        return "epoch " + std::to_string(K) + " ('" + std::string(1, Stage) + "', label " +
               std::to_string(LabelOfStage(Stage)) + ") at column " + std::to_string(X) + " shows " +
               (Drawn.Label == -1   ? std::string("no level")
                : Drawn.Label == -2 ? std::string("several levels")
                                    : "label " + std::to_string(Drawn.Label) + " in " + Ink);
      }
    }
  }
  const int32_t Bottom = Geometry.LineY.back() + 2;
  for (int32_t Y = 0; Y <= Bottom; ++Y) {
    for (int32_t X = 0; X < Geometry.XStart; ++X)
      if (Pixel(X, Y) == kHypnogramREMInk)
        return "REM drawn left of the drawing area at " + std::to_string(X) + "," + std::to_string(Y);
    for (int32_t X = Geometry.XEnd + 1; X < Width; ++X)
      if (Pixel(X, Y) != kPictureWhite)
        return "drawn in the right margin at " + std::to_string(X) + "," + std::to_string(Y);
  }
  return {};
}

// One row of an events strip: the ink of its bars and its events (onset and duration in seconds).
struct TEventRow {
  std::string Name;
  uint32_t Ink = 0;
  std::vector<std::pair<long double, long double>> Events;
};

// Checks the bars of an events strip drawn over the window [From, To] (seconds) from XStart to XEnd, in the rows
// below y Top of a picture Height high. The bars of one row share their top, so every top of an ink's bars is one
// row: each row's events must be drawn as one such top's bars, every event clearly inside the window at the columns
// of its time (within a column of the rounding) and no bar where none of the row's events lies. The rows' places
// need no text metrics. Returns the first fault in words, empty when there is none.
inline std::string CheckDrawnEventRows(const TPixelReader& Pixel, int32_t Height, int32_t Top, int32_t XStart,
                                       int32_t XEnd, long double From, long double To,
                                       const std::vector<TEventRow>& Rows) {
  if (!(To > From) || XEnd <= XStart) return "no window to read";
  const long double Scale = (static_cast<long double>(XEnd) - XStart) / (To - From);
  const auto Column = [&](long double T) { return XStart + (T - From) * Scale; };
  const auto Clip = [&](long double X) { return static_cast<int32_t>(std::clamp<long double>(X, XStart, XEnd)); };
  // Every ink's bars by their top row: the columns they are drawn in.
  std::map<uint32_t, std::map<int32_t, std::set<int32_t>>> Drawn;
  for (const TEventRow& Row : Rows) Drawn[Row.Ink];
  for (int32_t X = XStart; X <= XEnd; ++X) {
    uint32_t Above = kPictureWhite;
    for (int32_t Y = Top; Y < Height; ++Y) {
      const uint32_t P = Pixel(X, Y);
      if (P != Above)
        if (const auto Ink = Drawn.find(P); Ink != Drawn.end()) Ink->second[Y].insert(X);
      Above = P;
    }
  }
  std::map<uint32_t, std::set<int32_t>> Explained;
  for (const TEventRow& Row : Rows) {
    // Where the row may be drawn, and the events that must be.
    std::set<int32_t> Allowed;
    std::vector<std::pair<int32_t, int32_t>> Required;
    for (const auto& [Onset, Duration] : Row.Events) {
      if (Onset > To + 1 || Onset + Duration < From - 1) continue;
      const long double X1 = Column(Onset);
      const long double X2 = Column(Onset + Duration);
      for (int32_t X = Clip(std::floor(X1) - 1); X <= Clip(std::ceil(X2) + 1); ++X) Allowed.insert(X);
      if (Onset < To - 1 && Onset + Duration > From + 1)
        Required.emplace_back(Clip(std::floor(X1)), Clip(std::ceil(X2)));
    }
    const auto& Tops = Drawn[Row.Ink];
    int32_t Found = -1;
    for (const auto& [Y, Columns] : Tops) {
      bool Fits = std::includes(Allowed.begin(), Allowed.end(), Columns.begin(), Columns.end());
      for (const auto& [A, B] : Required) {
        // A bar at least a column wide somewhere at its time, and every column well inside it.
        bool Any = false;
        for (int32_t X = std::max(XStart, A - 1); X <= std::min(XEnd, B + 1) && !Any; ++X) Any = Columns.count(X) > 0;
        for (int32_t X = A + 2; X <= B - 2 && Any; ++X) Any = Columns.count(X) > 0;
        Fits = Fits && Any;
      }
      // A row whose events only touch the window's edges may be drawn or not.
      if (Fits && !Required.empty()) Found = Y;
      if (Fits && Required.empty() && !Allowed.empty()) Explained[Row.Ink].insert(Y);
    }
    if (!Required.empty() && Found < 0) return "the events of row \"" + Row.Name + "\" are not drawn at their columns";
    if (Found >= 0) Explained[Row.Ink].insert(Found);
  }
  for (const auto& [Ink, Tops] : Drawn)
    for (const auto& [Y, Columns] : Tops)
      if (Explained[Ink].count(Y) == 0) {
        char Text[16];
        std::snprintf(Text, sizeof Text, "%06X", static_cast<unsigned>(Ink));
        return "bars in " + std::string(Text) + " from y " + std::to_string(Y) + " (column " +
               std::to_string(*Columns.begin()) + ") that no event of their row explains";
      }
  return {};
}

}  // namespace quorvel::reportstest
