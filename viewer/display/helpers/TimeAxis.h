// The horizontal time axis of the timing panels: times to pixel columns and back, what one
// pixel resolves, and the formats and fraction digits with which times are shown. Pixel
// columns run from 0 to R, the last column of the drawing area; times are high-precision
// date-times, differences taken in seconds.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/HPDateTime.h"

namespace quorvel {

// The column of Time on the axis AxisStart .. AxisEnd drawn over the columns 0 .. R:
// R x (Time - AxisStart) / (AxisEnd - AxisStart) rounded half away from zero, held within
// -2147483647 .. 2147483647; with AtStart false a column above 0 is taken one less (Time
// is the end of a column). -1 when a time is missing or AxisStart >= AxisEnd.
int32_t TimeToPixelIn(const IHPDateTime& Time, bool AtStart, const IHPDateTime& AxisStart, const IHPDateTime& AxisEnd,
                      int32_t R);

// The time at which column X begins (AtStart) or ends: AxisStart + X / R x (AxisEnd -
// AxisStart), X taken one more for the end. Empty when an end is missing or both are equal;
// AxisStart when R <= 0 (a panel of one column or none has no scale).
IHPDateTime PixelToTimeIn(int32_t X, bool AtStart, const IHPDateTime& AxisStart, const IHPDateTime& AxisEnd, int32_t R);

// The decimals of a second that a pixel of SecondsPerPixel resolves: |min(0, floor(log10
// S))|, at most 12 (picoseconds); 0 when S is not above 0.
int32_t PixelResolutionDecimals(long double SecondsPerPixel);

// Time rounded to what a pixel of SecondsPerPixel resolves: above a year of seconds to the
// 1st of January of its year, above 30 days to the 1st of its month, above a day to its
// date, above an hour to its hour, above a minute to its minute, otherwise its time of day
// to Decimals decimals of a second. A copy, or an empty handle for an empty Time; a
// SecondsPerPixel that is not above 0 gives the time unchanged.
IHPDateTime RoundToResolution(const IHPDateTime& Time, long double SecondsPerPixel, int32_t Decimals);

// SecondsFormat when Start and End fall in the same whole second of one date, TimeFormat
// when they fall on one date, else DateTimeFormat (also when either is missing).
std::string GetTickFormat(const IHPDateTime& Start, const IHPDateTime& End, const std::string& DateTimeFormat,
                          const std::string& TimeFormat, const std::string& SecondsFormat);

// The fraction digits with which both ends of a span are shown in Format: the seconds of
// both, written with the longest run of three to five "s" in Format and up to nine digits;
// -1 when they come out equally long (each shows what it needs), when a time is missing or
// Format has no such run; else the digits after the decimal point of the longer one.
int32_t CommonFractionDigits(const IHPDateTime& Start, const IHPDateTime& End, const std::string& Format);

}  // namespace quorvel
