// Collecting a row's annotations into items and handing them to the layout.

#include "viewer/display/rows/RowAnnotations.h"

#include <memory>
#include <vector>

#include "foundation/HPDateTime.h"
#include "recording/annotations/EDFplusAnnotationList.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/helpers/rows/RowGeometry.h"
#include "viewer/display/panels/QVCustomFilePanel.h"
#include "viewer/display/rows/AnnotationItemSink.h"
#include "viewer/display/rows/SignalRows.h"

namespace quorvel {

namespace {

// The absolute time of an annotation's onset plus Seconds.
IHPDateTime AnnotationTime(const TEDFPlusAnnotation& A, long double Seconds) {
  // An annotation that belongs to no list has no start time to count from. The result is then
  // null, so callers test the onset before using it. An onset of 30 with Seconds of 5 gives the
  // list's start plus 35 seconds.
  const IHPDateTime& Start = A.List() != nullptr ? A.List()->StartDateTime() : nullptr;
  return Start ? CopyHPDateTimePlusSeconds(Start, A.Onset() + Seconds) : nullptr;
}

// The annotation panel signal of an annotation source; null when the source draws none.
TCustomBufferedAnnotationSignal* AnnotationPanelSignalOf(const TEDFSourceDataToScreenSignalLink& Source) {
  if (!Source.IsAnnotationSource()) return nullptr;
  // The cast also gives null for an annotation source whose panel signal draws samples, as one
  // shown as a hypnogram does.
  return dynamic_cast<TCustomBufferedAnnotationSignal*>(Source.GetPanelSignal());
}

void CollectSourceAnnotations(TEDFCalibrationToSignalsLink& Row, TEDFSourceDataToScreenSignalLink& Source,
                              uint8_t Orientation) {
  TQVCustomFilePanel* Page = Row.GetFilePanel();
  TEDFAnnotationCombiSignalSelected* Annotations = Source.GetAnnotationCombiSignal();
  TCustomBufferedAnnotationSignal* Signal = AnnotationPanelSignalOf(Source);
  if (Page == nullptr || Annotations == nullptr || Signal == nullptr) return;
  const int32_t N = Annotations->CollectedCount();
  if (N <= 0) return;
  // The row owns the sink because the buffered items keep a plain pointer to it after this
  // function returns. The sink has its own allocation, so the pointer stays valid when the vector
  // grows for a later source.
  Row.AnnotationSinks.push_back(std::make_unique<TAnnotationItemSink>(*Signal));
  IAnnotationItemSink* Sink = Row.AnnotationSinks.back().get();
  const IHPDateTime PageStart = Page->GetStartTime();
  const IHPDateTime PageEnd = Page->GetEndTime();
  if (Orientation == AnnotationVertical && (!PageStart || !PageEnd)) return;
  Row.BufferedAnnotations.reserve(Row.BufferedAnnotations.size() + static_cast<size_t>(N));
  int32_t I = 0;
  while (I < Annotations->CollectedCount()) {
    const TEDFPlusAnnotation& A = *Annotations->Collected(I);
    const IHPDateTime Onset = AnnotationTime(A, 0);
    if (!Onset) {
      ++I;
      continue;
    }
    TBufAnnotation Item;
    Item.Signal = Sink;
    Item.Source = &Source;
    Item.PanelSignalIndex = Source.PanelSignalIndex;
    Item.AnnotationIndex = I;
    Item.Color = Signal->Color();
    Item.Orientation = Orientation;
    Item.OrderKey = A.OrderKey();
    Item.Annotation = &A;
    Item.Text = &A.Text();
    Item.Selected = Annotations->IsSelected(I);
    // A band item is kept wherever its onset lies. The page limits are tested for vertical bars
    // alone.
    if (Orientation == AnnotationBand) {
      Item.X = Page->TimeToPixel(Onset, true);
      Item.LastX = Page->TimeToPixel(AnnotationTime(A, A.Duration()), false);
      Row.BufferedAnnotations.push_back(Item);
      ++I;
      continue;
    }
    // The page is half open: on a page of 0 to 30 seconds an onset at 0 belongs to it and one at
    // 30 does not.
    if (Onset->Compare(PageStart, opCmpGE) && Onset->Compare(PageEnd, opCmpLT)) {
      Item.X = Page->TimeToPixel(Onset, true);
      Item.Duration = A.Duration();
      Item.Vertical = true;
      // A negative column keeps the item out of the buffer, yet the annotation stays collected.
      if (Item.X >= 0) Row.BufferedAnnotations.push_back(Item);
      ++I;
    } else {
      // Off the page: neither drawn nor found by a click.
      Annotations->DeleteCollected(I);
    }
  }
}

}  // namespace

void CollectRowAnnotations(TEDFCalibrationToSignalsLink& Row) {
  // The items go before the sinks they point to, so that no item is left with a dead pointer.
  Row.BufferedAnnotations.clear();
  Row.AnnotationSinks.clear();
  const TQVEDFCalibration* Calibration = Row.GetCalibration();
  if (Calibration == nullptr) return;
  const uint8_t Orientation = Calibration->Orientation();
  // With one bar per source the buffer stays empty, and DrawBufferedAnnotations then returns at
  // once.
  if (Orientation != AnnotationBand && Orientation != AnnotationVertical) return;
  for (int32_t I = 0; I < Row.GetSourceCount(); ++I) {
    TEDFSourceDataToScreenSignalLink& Source = *Row.GetSource(I);
    if (AnnotationPanelSignalOf(Source) != nullptr) CollectSourceAnnotations(Row, Source, Orientation);
  }
  SortBufferedAnnotations(Row.BufferedAnnotations);
}

void DrawBufferedAnnotations(TEDFCalibrationToSignalsLink& Row) {
  if (Row.BufferedAnnotations.empty()) return;
  // Collecting gives the items of a row one common orientation, so the first item speaks for the
  // rest.
  if (Row.BufferedAnnotations.front().Orientation == AnnotationVertical) {
    DrawVerticalAnnotations(Row.BufferedAnnotations);
    return;
  }
  const TQVEDFCalibration* Calibration = Row.GetCalibration();
  TQVCustomFilePanel* Page = Row.GetFilePanel();
  if (Calibration == nullptr || Page == nullptr) return;
  TRect Area;
  Page->GetSignalAreaRect(Area);
  DrawBandAnnotations(Row.BufferedAnnotations, Calibration->GetAnnotationTop(), Calibration->GetAnnotationBottom(),
                      Area.Top, Area.Bottom);
}

void DrawSourceBars(TEDFCalibrationToSignalsLink& Row, TEDFSourceDataToScreenSignalLink& Source) {
  TQVCustomFilePanel* Page = Row.GetFilePanel();
  TEDFAnnotationCombiSignalSelected* Annotations = Source.GetAnnotationCombiSignal();
  TCustomBufferedAnnotationSignal* Signal = AnnotationPanelSignalOf(Source);
  if (Page == nullptr || Annotations == nullptr || Signal == nullptr) return;
  const IHPDateTime PageEnd = Page->GetEndTime();
  // There is one entry for each collected annotation, also for those off the page, so an index
  // into Bars is also the index into the collection.
  std::vector<TBarAnnotation> Bars(static_cast<size_t>(Annotations->CollectedCount()));
  for (int32_t I = 0; I < Annotations->CollectedCount(); ++I) {
    const TEDFPlusAnnotation& A = *Annotations->Collected(I);
    TBarAnnotation& Bar = Bars[static_cast<size_t>(I)];
    Bar.Annotation = &A;
    Bar.Text = &A.Text();
    Bar.Selected = Annotations->IsSelected(I);
    const IHPDateTime Onset = AnnotationTime(A, 0);
    // An onset before the page still counts, since its bar may reach into the page. Without a page
    // end, an annotation with a known onset counts as on the page.
    Bar.OnPage = Onset && !(PageEnd && Onset->Compare(PageEnd, opCmpGT));
    if (!Bar.OnPage) continue;
    Bar.X0 = Page->TimeToPixel(Onset, true);
    // Without a duration both edges fall on the onset's column.
    Bar.X1 = A.Duration() > 0 ? Page->TimeToPixel(AnnotationTime(A, A.Duration()), false) : Bar.X0;
  }
  TAnnotationItemSink Sink(*Signal);
  quorvel::DrawSourceBars(Bars, Sink);
}

void DrawRowAnnotations(TEDFCalibrationToSignalsLink& Row, bool Flush) {
  TQVCustomFilePanel* Page = Row.GetFilePanel();
  const TQVEDFCalibration* Calibration = Row.GetCalibration();
  if (Page == nullptr || Calibration == nullptr) return;
  TRect Area;
  Page->GetSignalAreaRect(Area);
  Page->PushClipRect(Area.Left, Area.Top, Area.Right, Area.Bottom);
  try {
    // The bars are laid out anew from what the sources collected: the ones drawn before go,
    // or every repaint of the page would add them again.
    for (int32_t I = 0; I < Row.GetSourceCount(); ++I)
      if (TCustomBufferedAnnotationSignal* Signal = AnnotationPanelSignalOf(*Row.GetSource(I))) Signal->Reset();
    // This runs for the bar orientation too, because it empties the buffer: items left from an
    // earlier orientation would otherwise be drawn again below.
    CollectRowAnnotations(Row);
    if (Calibration->Orientation() == AnnotationBars)
      for (int32_t I = 0; I < Row.GetSourceCount(); ++I) {
        TEDFSourceDataToScreenSignalLink& Source = *Row.GetSource(I);
        if (Source.GetPanelSignalKind() == PanelSignalAnnotations) DrawSourceBars(Row, Source);
      }
    DrawBufferedAnnotations(Row);
  } catch (...) {
    Page->PopClipRect();
    throw;
  }
  Page->PopClipRect();
  if (Flush) Page->Flush();
}

}  // namespace quorvel
