// How a signal row lays out the annotations of its annotation sources, free of windows:
//   orientation 0: all sources share one band; annotations that would overlap go into
//     lanes above and below the band's centre (lane 0 centred, 1 above, 2 below, ...);
//   orientation 1: every source has its own bar; overlapping annotations of a source form
//     a group drawn as brackets;
//   orientation 2: every annotation is a vertical bar at its onset whose height shows its
//     duration.
// The display's row gathers the items (columns from the file panel's time axis) and hands
// them to the annotation panel signals through IAnnotationItemSink; texts are measured
// through the sink, so tests fix the metrics.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Colors.h"

namespace quorvel {

// Bar styles handed to the panel signal: alone, a bracket with its end line (its text
// would run into the next annotation, or the member of a group that reaches furthest), a
// bracket without its end line (another member of a group).
inline constexpr uint8_t BarStyleAlone = 0;
inline constexpr uint8_t BarStyleBracket = 3;
inline constexpr uint8_t BarStyleGroupMember = 4;
// The colour of vertical bars of different sources that stand on one another.
inline constexpr TColor StackedVerticalColor = 0x00808080;

// The annotation panel signal of a source as the layout sees it.
class IAnnotationItemSink {
 public:
  virtual ~IAnnotationItemSink() = default;
  virtual double Offset() const = 0;
  virtual double Scale() const = 0;
  virtual TColor Color() const = 0;
  virtual bool ShowText() const = 0;
  // The width of Text (UTF-8) in the signal's font, in pixels.
  virtual int32_t TextWidth(const std::string& Text) = 0;
  // A band item of orientation 0: columns X .. LastX, Top and Bottom in pixels above the
  // signal's offset.
  virtual void AddBandItem(int32_t X, int32_t Top, int32_t Bottom, int32_t LastX, const void* Annotation,
                           const std::string& Text, bool Selected) = 0;
  // A bar item of orientation 1.
  virtual void AddBarItem(int32_t X0, int32_t X1, bool Selected, uint8_t Style, const void* Annotation,
                          const std::string& Text) = 0;
  // A vertical item of orientation 2; Text is already cut where Truncated says so.
  virtual void AddVerticalItem(int32_t X, bool Vertical, bool Truncated, const void* Annotation,
                               const std::string& Text, TColor Colour, long double Duration, bool Selected) = 0;
};

// One entry of a row's buffered annotations (orientations 0 and 2).
struct TBufAnnotation {
  IAnnotationItemSink* Signal = nullptr;  // the source's annotation panel signal
  const void* Source = nullptr;           // the source it comes from
  int32_t PanelSignalIndex = -1;
  int32_t AnnotationIndex = -1;  // in the source's collected annotations
  TColor Color = 0;              // of the source's annotation panel signal
  uint8_t Orientation = 0;
  int32_t X = 0;             // the onset's column
  int32_t LastX = 0;         // orientation 0: the end column
  long double Duration = 0;  // orientation 2: seconds
  bool Vertical = false;     // orientation 2
  int32_t OrderKey = 0;      // the annotation's order key among equal onsets
  const void* Annotation = nullptr;
  const std::string* Text = nullptr;  // the stored text (bytes), owned by the annotation
  bool Selected = false;
};
using TBufAnnotationArray = std::vector<TBufAnnotation>;

// A stored annotation text for the screen: UTF-8 as it is, else read as Windows-1252.
std::string AnnotationDisplayText(const std::string& Stored);
// The part of a display text that is drawn: the text before "@@".
std::string DrawnAnnotationText(const std::string& DisplayText);

// The items in the order a selection sort gives them (each position takes the first best
// of the rest, which it exchanges with): orientation 0 (read from the first item) by
// column, then order key (non-negative keys ascending, negative ones after them);
// orientation 2 vertical items first, then by column, then longest duration. Ties keep the
// position order of that sort, which decides lanes and colours. O(n log n).
void SortBufferedAnnotations(TBufAnnotationArray& Items);

// The lanes of one band (orientation 0) during one layout.
class TBandLanes {
 public:
  // LaneHeight: the band signal's scale, rounded.
  explicit TBandLanes(int32_t LaneHeight) : FLaneHeight(LaneHeight) {}

  // Distances above the base row of lane L's top and bottom.
  int64_t LaneTop(int32_t L) const;
  int64_t LaneBottom(int32_t L) const;
  // The shift that brings lane 0 into the row RowTop .. RowBottom around Base (0 when lane
  // 0 is taller than the row).
  void ComputeShift(double Base, int32_t RowTop, int32_t RowBottom);
  // -1 when lane L reaches the upper limit or beyond, +1 the lower one, else 0.
  int32_t Fit(int32_t L, double Base, int32_t Upper, int32_t Lower) const;
  // The first free lane (from lane 0) at column X that fits between the limits; -1 when
  // lanes have stuck out above and below without one fitting. Lanes that do not exist yet
  // are made. With a lane height of 0 the lanes never move apart: the search then gives up
  // after as many lanes as the limits span in pixels, plus two.
  int32_t FindLane(int32_t X, double Base, int32_t Upper, int32_t Lower);
  // Lane L is taken up to column Column (exclusive).
  void Occupy(int32_t L, int64_t Column);

  int32_t LaneHeight() const { return FLaneHeight; }
  int32_t Shift() const { return FShift; }
  int32_t LaneCount() const { return static_cast<int32_t>(FOccupation.size()); }
  int32_t Occupation(int32_t L) const { return FOccupation.at(static_cast<size_t>(L)); }

 private:
  int32_t FLaneHeight;
  int32_t FShift = 0;
  // Per lane, the first column at which it is free again (0 for a new lane).
  std::vector<int32_t> FOccupation;
};

// Orientation 0: every item into the first lane that fits its row (RowTop .. RowBottom),
// else the whole signal area (AreaTop .. AreaBottom), else it is not drawn. Items must be
// sorted.
void DrawBandAnnotations(const TBufAnnotationArray& Items, int32_t RowTop, int32_t RowBottom, int32_t AreaTop,
                         int32_t AreaBottom);
// Orientation 2: every item as a vertical bar; its text is cut before the next bar, bars
// of different sources at one column with nearly equal heights are grey. Items must be
// sorted.
void DrawVerticalAnnotations(const TBufAnnotationArray& Items);

// One collected annotation of an orientation-1 source.
struct TBarAnnotation {
  bool OnPage = true;  // its onset is not after the page end (else it gets no columns)
  int32_t X0 = 0;
  int32_t X1 = 0;
  const void* Annotation = nullptr;
  const std::string* Text = nullptr;
  bool Selected = false;
};
// Orientation 1: the annotations of one source, in their collected order, as bars:
// annotations that overlap or touch within one column form a group of brackets (style 3
// for the member that reaches furthest, 4 for the others); a single one has style 0, or 3
// when its text would run into the next one.
void DrawSourceBars(const std::vector<TBarAnnotation>& Bars, IAnnotationItemSink& Signal);

}  // namespace quorvel
