// Where the designer shows a report page: its bands stacked as labelled strips, each object at its place in its
// band, and the page drawn as primitives of a prepared page (bands as strips with their name, memos with their
// text as written, expressions included), so that the one report renderer draws the design too.
#pragma once

#include <cstdint>
#include <vector>

#include "report/engine/PreparedReport.h"
#include "report/model/ReportObjects.h"

namespace quorvel {

// The height of the strip that names a band above its body, and the gap below each band, in pixels.
inline constexpr double DesignBandCaptionHeight = 16;
inline constexpr double DesignBandGap = 4;

// A band on the design page: its caption strip and its body (the band's own area, where its objects sit).
struct TDesignBandPlace {
  TReportBand* Band = nullptr;
  TReportRect Caption;
  TReportRect Body;
};

// The places of one page's bands, in band order. Rectangles are in page pixels.
class TReportDesignLayout {
 public:
  void Build(TReportPage& Page);

  const std::vector<TDesignBandPlace>& Bands() const { return FBands; }
  // The design page's size: the page, grown when its bands need more height.
  double Width() const { return FWidth; }
  double Height() const { return FHeight; }

  // The band whose caption or body holds the point; nullptr when none.
  TReportBand* BandAt(double X, double Y) const;
  // The topmost object under the point (the last one drawn); nullptr when none.
  TReportObject* ObjectAt(double X, double Y) const;
  // The place of Object on the page (empty when it is not on the page); its band, when Band is given.
  TReportRect PlaceOf(const TReportObject* Object, TReportBand** Band = nullptr) const;
  const TDesignBandPlace* PlaceOfBand(const TReportBand* Band) const;

  // The page with its bands and objects as primitives; the design shows expressions as written.
  TPreparedPage Draw() const;

 private:
  std::vector<TDesignBandPlace> FBands;
  double FLeft = 0;
  double FWidth = 0;
  double FHeight = 0;
};

// Value rounded to the nearest multiple of Grid (Value itself when Grid is not positive).
double SnapToGrid(double Value, double Grid);

}  // namespace quorvel
