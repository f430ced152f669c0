// The overview strip: rows of sampled signals with their scales.
#include "viewer/reports/gui/pictures/SampledSignalsBitmapReport.h"

#include <QRect>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <exception>

#include "foundation/Locale.h"
#include "foundation/MessagePump.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "recording/signals/CombinationDefinition.h"
#include "recording/signals/EDFCombiSignalArray.h"
#include "viewer/reports/gui/pictures/BMPSampledSignalDrawEngine.h"
#include "viewer/reports/gui/pictures/PictureGeometry.h"

namespace quorvel {

// Turns sampled signals into the rows of one picture strip. AddSignal gathers the rows;
// GetCaptionWidth and Draw both drop unusable ones, and ReadDataRanges finds the scales taken from
// the data and counts the samples. Draw then maps values to pixels, writes the caption texts and
// lets one engine per row trace the samples. The files list and the period must be set before the
// width is asked for, because measuring already drops rows and may read data. An item's
// SignalIndex belongs to the array last given to AddDefinitions.
void TSampledSignalsBitmapReportItem::SetScale(const std::string& ADimension, double AMaximum, double AMinimum) {
  SetDimension(ADimension);
  Maximum = AMaximum;
  Minimum = AMinimum;
  ScaleGiven = true;
  AutoRange = false;
}

// With the dimension "uV", 1234.56 becomes "1235 uV"; without a dimension the text ends in the
// blank.
std::string TSampledSignalsBitmapReportItem::ScaleText(double Value) const {
  if (!ShowScaleLabels || !(ScaleGiven || AutoRange)) return {};
  return FloatToStr(RoundToSignificant(Value, 4, rsAwayFromZero), EnglishFormatSettings()) + " " + Dimension;
}

std::string TSampledSignalsBitmapReportItem::UpperScaleText() const { return ScaleText(Maximum); }

std::string TSampledSignalsBitmapReportItem::LowerScaleText() const { return ScaleText(Minimum); }

// The index holds until rows are dropped, which moves later rows forward; references to an item
// survive further additions because the vector holds pointers.
int32_t TSampledSignalsBitmapReport::AddSignal(const std::string& Label, const std::string& Definition, TColor Colour,
                                               const std::string& Filter) {
  auto Item = std::make_unique<TSampledSignalsBitmapReportItem>();
  Item->Label = Label;
  Item->Definition = Definition;
  Item->Colour = Colour;
  Item->Filter = Filter;
  FItems.push_back(std::move(Item));
  return static_cast<int32_t>(FItems.size()) - 1;
}

void TSampledSignalsBitmapReport::DropRowsWithoutSamples() {
  // Dropped rows are gone for good, and without a files list that means all of them.
  std::erase_if(FItems, [this](const auto& Item) {
    return FFilesList == nullptr || CombinationSignalKind(Item->Definition, FFilesList) != CombiKindSamples;
  });
}

void TSampledSignalsBitmapReport::AddDefinitions(TEDFCombiSamplesSignalArray& Array) {
  Array.SetFilesList(FFilesList);
  for (const auto& Item : FItems) {
    // A negative index marks a definition the array did not take; reading and drawing skip such a
    // row.
    Item->SignalIndex = Array.AddDefinition(Item->Definition);
    if (Item->SignalIndex >= 0) Array.SamplesSignal(Item->SignalIndex).SetFilterText(Item->Filter);
  }
}

bool TSampledSignalsBitmapReport::ReadDataRanges(std::vector<int64_t>& SampleCounts) {
  TEDFCombiSamplesSignalArray Array;
  AddDefinitions(Array);
  SampleCounts.assign(FItems.size(), 0);
  TMessagePumpThrottle Pump;
  try {
    for (const auto& Item : FItems) {
      // Inverted start values: the first finite sample replaces both, and a minimum above the
      // maximum later means nothing was found.
      Item->DataMinimum = DBL_MAX;
      Item->DataMaximum = -DBL_MAX;
    }
    Array.SetTimeWindow(FStartDateTime, FEndDateTime);
    while (Array.ReadNext()) {
      for (size_t I = 0; I < FItems.size(); ++I) {
        TSampledSignalsBitmapReportItem& Item = *FItems[I];
        if (Item.SignalIndex < 0) continue;
        const TEDFSamplesCombiSignal& Signal = Array.SamplesSignal(Item.SignalIndex);
        const int64_t Count = std::min<int64_t>(Signal.SampleCount(), static_cast<int64_t>(Signal.Samples().size()));
        for (int64_t K = 0; K < Count; ++K) {
          const double V = Signal.Samples()[static_cast<size_t>(K)];
          // NaN and infinities would spoil the range; they still count below, because the drawing
          // pass hands the engine whole blocks.
          if (!std::isfinite(V)) continue;
          Item.DataMinimum = std::min(Item.DataMinimum, V);
          Item.DataMaximum = std::max(Item.DataMaximum, V);
        }
        SampleCounts[I] += Count;
      }
      Pump.ProcessMessages();
    }
  } catch (const std::exception&) {
    return false;
  }
  for (const auto& Item : FItems) {
    if (!Item->AutoRange) continue;
    // A period without data keeps an empty range rather than the start values of the search.
    const bool Found = Item->DataMinimum <= Item->DataMaximum;
    Item->Minimum = Found ? Item->DataMinimum : 0.0;
    Item->Maximum = Found ? Item->DataMaximum : 0.0;
  }
  return true;
}

int32_t TSampledSignalsBitmapReport::GetCaptionWidth() {
  // The container measures the caption column before any strip draws: rows that are dropped when drawing are
  // left out here too, and auto-ranged rows read their range first, so that the column is as wide as the scale
  // texts it will hold (a failed read leaves the widths of the old range; drawing then reports the failure).
  DropRowsWithoutSamples();
  // One auto-ranged row with visible labels is enough to read the whole period; given scales need
  // no data for their texts.
  if (std::any_of(FItems.begin(), FItems.end(),
                  [](const auto& Item) { return Item->AutoRange && Item->ShowScaleLabels; })) {
    std::vector<int64_t> SampleCounts;
    ReadDataRanges(SampleCounts);
  }
  int32_t Widest = 0;
  for (const auto& Item : FItems) {
    for (const std::string& Text : {Item->Label, Item->UpperScaleText(), Item->LowerScaleText()})
      Widest = std::max(Widest, PictureTextExtent(LabelFont, Text).cx);
  }
  return TEDFplusAnalysisBitmapReport::GetCaptionWidth() + Widest + LabelMargin;
}

int32_t TSampledSignalsBitmapReport::GetHeight() {
  // Four text lines per row: 3 rows of 20-pixel lines ask for 240 pixels, unless the base height
  // is larger. The product is 64-bit and capped before it is narrowed.
  const int64_t Rows = static_cast<int64_t>(LineHeight(LabelFont)) * static_cast<int64_t>(FItems.size()) * 4;
  return std::max<int32_t>(TEDFplusAnalysisBitmapReport::GetHeight(),
                           static_cast<int32_t>(std::min<int64_t>(Rows, INT32_MAX)));
}

bool TSampledSignalsBitmapReport::Draw() {
  DropRowsWithoutSamples();
  TEDFplusAnalysisBitmapReport::Draw();
  // An empty strip counts as drawn, and leaving here also keeps a row count of zero out of the
  // divisions below.
  if (FItems.empty() || FBitmap.IsNull()) return true;
  const auto Items = static_cast<int32_t>(FItems.size());

  // Scales: every block of the period read once for the data's range, counting the samples of each row.
  std::vector<int64_t> SampleCounts;
  if (!ReadDataRanges(SampleCounts)) return false;
  const int32_t A = FBitmap.Height() / Items;
  for (int32_t I = 0; I < Items; ++I) {
    TSampledSignalsBitmapReportItem& Item = *FItems[static_cast<size_t>(I)];
    const int32_t C = I * A;
    // A row with neither kind of scale keeps the PixelsPerUnit and YOffset it has, by default 1
    // and 0.
    if (!Item.AutoRange && !Item.ScaleGiven) continue;
    if (Item.Log) {
      // A row 90 pixels high from 1 to 1000 gets 30 pixels per decade; both limits must be
      // positive for the logarithm.
      const double Span = std::log10(Item.Maximum) - std::log10(Item.Minimum);
      Item.PixelsPerUnit = Span != 0.0 ? A / Span : 1.0;
      Item.YOffset = PictureRound(std::log10(Item.Maximum) * Item.PixelsPerUnit + C);
    } else {
      const double Span = Item.Maximum - Item.Minimum;
      Item.PixelsPerUnit = Span != 0.0 ? A / Span : 1.0;
      // Row top plus the maximum's distance from zero: with 100 to 60 on 80 pixels the scale is 2
      // and YOffset is C + 200, so 100 falls on C and 60 on C + 80.
      Item.YOffset = PictureRound(C + Item.Maximum * Item.PixelsPerUnit);
    }
  }

  // Rows: the caption column's texts and decade rulers, and a bitmap of each row's size.
  const double H = static_cast<double>(FBitmap.Height()) / Items;
  const int32_t TextHeight = LineHeight(LabelFont);
  std::vector<raster::TRasterBuffer> Own(FItems.size());
  for (int32_t I = 0; I < Items; ++I) {
    TSampledSignalsBitmapReportItem& Item = *FItems[static_cast<size_t>(I)];
    // Edges are rounded from the fractional height, so neighbours share an edge and no pixel is
    // left over: 100 pixels in 3 rows give 0, 33, 67 and 100.
    Item.Rect = TRect{CaptionWidth + 1, PictureRound(I * H), FBitmap.Width() - 1, PictureRound((I + 1) * H)};
    Own[static_cast<size_t>(I)].Allocate(Item.Rect.Right - Item.Rect.Left + 1, Item.Rect.Bottom - Item.Rect.Top);
    if (Item.Log) {
      bool Grey = true;
      int32_t Top = Item.Rect.Top;
      // Bands of half the remaining height, in turn grey and white: 64 pixels give 32, 16, 8 and
      // 4, and the last 4 get no band.
      for (int32_t Remaining = Item.Rect.Bottom - Top; Remaining > 4; Remaining = Item.Rect.Bottom - Top) {
        const int32_t Half = Remaining / 2;
        const int32_t Left = CaptionTextHeight;
        const int32_t Right = CaptionTextHeight + 16;
        FBitmap.SetColor(Grey ? 0x808080 : 0xFFFFFF);
        FBitmap.FillRect(Left, Right, Top, Top + Half - 1);
        Line(0x808080, Left, Top, Right, Top);
        Line(0x808080, Right, Top, Right, Top + Half - 1);
        Line(0x808080, Right, Top + Half - 1, Left, Top + Half - 1);
        Line(0x808080, Left, Top + Half - 1, Left, Top);
        Top += Half;
        Grey = !Grey;
      }
    }
    const auto RightAligned = [&](const std::string& Text, int32_t Y) {
      // Ends LabelMargin before the caption column's edge, the room GetCaptionWidth added.
      DrawPictureText(FBitmap, LabelFont, CaptionWidth - PictureTextExtent(LabelFont, Text).cx - LabelMargin, Y, Text);
    };
    const int32_t Inset = ScaleTextInset(Item.Rect.Bottom - Item.Rect.Top, TextHeight);
    RightAligned(Item.UpperScaleText(), Item.Rect.Top + Inset);
    RightAligned(Item.Label, (Item.Rect.Top + Item.Rect.Bottom - TextHeight) / 2);
    RightAligned(Item.LowerScaleText(), Item.Rect.Bottom - TextHeight - Inset);
  }

  // Traces: every block read again, each row's samples drawn into its own bitmap.
  TEDFCombiSamplesSignalArray Array;
  AddDefinitions(Array);
  TMessagePumpThrottle Pump;
  std::vector<std::unique_ptr<TBMPSampledSignalDrawEngine>> Engines(FItems.size());
  for (size_t I = 0; I < FItems.size(); ++I) {
    TSampledSignalsBitmapReportItem& Item = *FItems[I];
    if (Item.SignalIndex < 0 || Own[I].IsNull()) continue;
    Own[I].SetColor(PictureRgb(BackgroundColour));
    Own[I].FillAll();
    auto Engine = std::make_unique<TBMPSampledSignalDrawEngine>(Own[I]);
    Engine->Clamp = Item.Limit;
    Engine->Log = Item.Log;
    // From strip to row coordinates: a YOffset of 280 in a row starting at 80 becomes 200.
    Engine->Offset = static_cast<double>(Item.YOffset) - Item.Rect.Top;
    Engine->Scale = Item.PixelsPerUnit;
    Engine->PenColour = PictureRgb(Item.Colour);
    // The engine learns the trace's width and the first pass's sample total before the first block
    // arrives, which is why the data are read twice.
    Engine->Prepare(0, FBitmap.Width() - RightMargin - CaptionWidth, true,
                    static_cast<int32_t>(std::min<int64_t>(SampleCounts[I], INT32_MAX)));
    Engines[I] = std::move(Engine);
  }
  try {
    Array.SetTimeWindow(FStartDateTime, FEndDateTime);
    while (Array.ReadNext()) {
      for (size_t I = 0; I < FItems.size(); ++I) {
        if (Engines[I] == nullptr) continue;
        const TEDFSamplesCombiSignal& Signal = Array.SamplesSignal(FItems[I]->SignalIndex);
        const int64_t Count = std::min<int64_t>(Signal.SampleCount(), static_cast<int64_t>(Signal.Samples().size()));
        // The last argument is an index, so an empty block would ask for -1.
        if (Count > 0)
          Engines[I]->DrawSamples(Signal.Samples(), 0, static_cast<int32_t>(std::min<int64_t>(Count, INT32_MAX)) - 1);
      }
      Pump.ProcessMessages();
    }
  } catch (const std::exception&) {
    // Captions and rulers are already on the strip at this point, but no trace is.
    return false;
  }
  for (size_t I = 0; I < FItems.size(); ++I) {
    if (Engines[I] == nullptr) continue;
    FBitmap.CopyFrom(Own[I], QRect(0, 0, Own[I].Width(), Own[I].Height()), FItems[I]->Rect.Left, FItems[I]->Rect.Top);
  }
  return true;
}

}  // namespace quorvel
