// How a signal row lays out the annotations of its annotation sources on the window's
// signal page and hands them to their annotation panel signals: the row's calibration
// decides the orientation (0 one band with lanes, 1 one bar per source, 2 vertical bars of
// the durations); the columns come from the page's time axis.
#pragma once

namespace quorvel {

class TEDFCalibrationToSignalsLink;
class TEDFSourceDataToScreenSignalLink;

// Lays out and draws the row's annotations inside the signal area; with Flush the page is
// flushed afterwards.
void DrawRowAnnotations(TEDFCalibrationToSignalsLink& Row, bool Flush);

// The steps, for DrawRowAnnotations.
// The row's items of orientations 0 and 2, sorted. In orientation 2, annotations whose
// onset lies outside the page leave their source's collected annotations.
void CollectRowAnnotations(TEDFCalibrationToSignalsLink& Row);
void DrawBufferedAnnotations(TEDFCalibrationToSignalsLink& Row);
void DrawSourceBars(TEDFCalibrationToSignalsLink& Row, TEDFSourceDataToScreenSignalLink& Source);

}  // namespace quorvel
