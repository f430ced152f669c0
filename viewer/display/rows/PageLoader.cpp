// Reading a window's page and drawing it: the read period, the loader that reads every
// source that needs it block by block through the window's combination array and hands the
// samples to the buffered panel signals, and the value labels of the rows that show values.
//
// The loader pumps the message queue, so anything may happen between two blocks: a pump
// may delete rows or sources (their indices shift), close files or even delete this list.
// After every pump it therefore checks that the list still exists (a token that expires
// with it), that its structure and its page are as they were, and otherwise stops at once
// without touching a source again. Structural commands of the container wait for the load
// anyway (RunWhenIdle); the check keeps a command that does not wait from freeing what the
// loader still holds.
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "foundation/Exceptions.h"
#include "foundation/Locale.h"
#include "foundation/gui/graphics/mtRestore.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "foundation/PhysicalDimensions.h"
#include "foundation/Prompter.h"
#include "foundation/UndoRedo.h"
#include "recording/edf/EDFFile.h"
#include "recording/signals/EDFCombiSignal.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/helpers/rows/Extreme.h"
#include "viewer/display/panels/QVCustomFilePanel.h"
#include "viewer/display/rows/LoadPump.h"
#include "viewer/display/rows/SignalRows.h"
#include "viewer/display/signals/CustomSampleSignal.h"

namespace quorvel {

// ---- Pump and clock ----

namespace {

TLoadPump& InstalledPump() {
  static TLoadPump Pump;
  return Pump;
}

TLoadClock& InstalledClock() {
  static TLoadClock Clock;
  return Clock;
}

}  // namespace

void SetLoadPump(TLoadPump Pump) { InstalledPump() = std::move(Pump); }
void SetLoadClock(TLoadClock Clock) { InstalledClock() = std::move(Clock); }

void LoadProcessMessages() {
  if (InstalledPump()) {
    InstalledPump()();
    return;
  }
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}

uint32_t LoadTickCount() {
  if (InstalledClock()) return InstalledClock()();
  const auto Now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Now).count());
}

TScopedLoadHooks::TScopedLoadHooks(TLoadPump Pump, TLoadClock Clock)
    : FPump(std::move(InstalledPump())), FClock(std::move(InstalledClock())) {
  InstalledPump() = std::move(Pump);
  InstalledClock() = std::move(Clock);
}

TScopedLoadHooks::~TScopedLoadHooks() {
  InstalledPump() = std::move(FPump);
  InstalledClock() = std::move(FClock);
}

namespace {

// A row's band on the page, when the row clips to it.
bool RowClip(const TEDFCalibrationToSignalsLink& Row, TRect& Band) {
  const TQVEDFCalibration* Calibration = Row.GetCalibration();
  if (Calibration == nullptr || !Calibration->ClipToPane()) return false;
  Band = Calibration->RowRect();
  return Band.Bottom >= Band.Top;
}

// Pushes the row's band for a scope when the row clips to the pane.
class TRowClipScope {
 public:
  TRowClipScope(TQVCustomFilePanel& Page, const TEDFCalibrationToSignalsLink& Row) : FPage(Page) {
    TRect Area, Band;
    Page.GetSignalAreaRect(Area);
    if (RowClip(Row, Band)) {
      FPage.PushClipRect(Area.Left, Band.Top, Area.Right, Band.Bottom);
      FPushed = true;
    }
  }
  ~TRowClipScope() {
    if (FPushed) FPage.PopClipRect();
  }
  TRowClipScope(const TRowClipScope&) = delete;
  TRowClipScope& operator=(const TRowClipScope&) = delete;

 private:
  TQVCustomFilePanel& FPage;
  bool FPushed = false;
};

// What the block loop needs of a source that is read, looked up once (and again after every
// pump) instead of for every block: its typed combination and panel signal and its row's
// band.
struct TLoadEntry {
  TEDFSourceDataToScreenSignalLink* Source = nullptr;
  TEDFSamplesCombiSignal* Samples = nullptr;
  TCustomSampleSignal* Trace = nullptr;
  TCustomBufferedSampleSignal* Buffered = nullptr;
  bool Clip = false;
  TRect Band{};
};

void PlanLoad(const std::vector<TEDFSourceDataToScreenSignalLink*>& Sources, std::vector<TLoadEntry>& Plan) {
  Plan.clear();
  for (TEDFSourceDataToScreenSignalLink* S : Sources) {
    if (!S->NeedsReload()) continue;
    TLoadEntry E;
    E.Source = S;
    E.Samples = dynamic_cast<TEDFSamplesCombiSignal*>(S->GetCombiSignal());
    TCustomPanelSignal* Signal = S->GetPanelSignal();
    E.Trace = dynamic_cast<TCustomSampleSignal*>(Signal);
    E.Buffered = dynamic_cast<TCustomBufferedSampleSignal*>(Signal);
    if (S->Row() != nullptr) E.Clip = RowClip(*S->Row(), E.Band);
    Plan.push_back(E);
  }
}

// Pushes a planned row band for a scope.
class TBandClipScope {
 public:
  TBandClipScope(TQVCustomFilePanel& Page, const TRect& Area, const TLoadEntry& Entry) : FPage(Page) {
    if (!Entry.Clip) return;
    FPage.PushClipRect(Area.Left, Entry.Band.Top, Area.Right, Entry.Band.Bottom);
    FPushed = true;
  }
  ~TBandClipScope() {
    if (FPushed) FPage.PopClipRect();
  }
  TBandClipScope(const TBandClipScope&) = delete;
  TBandClipScope& operator=(const TBandClipScope&) = delete;

 private:
  TQVCustomFilePanel& FPage;
  bool FPushed = false;
};

// The busy bracket and the clip stack of a load, put back also when it is left by an
// exception.
class TLoadScope {
 public:
  explicit TLoadScope(TQVCustomFilePanel& Page) : FPage(Page) {
    FPage.BeginBusy();
    TRect Area;
    FPage.GetSignalAreaRect(Area);
    FPage.PushClipRect(Area.Left, Area.Top, Area.Right, Area.Bottom);
  }
  ~TLoadScope() {
    FPage.ResetClipRect();
    FPage.EndBusy();
  }
  TLoadScope(const TLoadScope&) = delete;
  TLoadScope& operator=(const TLoadScope&) = delete;

 private:
  TQVCustomFilePanel& FPage;
};

// The engine of a buffered sample signal prepared for a stroke of Count samples from Start
// to End on the page, keeping what it drew before (an EDF+D page draws one stroke per
// range, its gaps stay empty).
void PrepareStroke(TQVCustomFilePanel& Page, TCustomBufferedSampleSignal& Trace, const IHPDateTime& Start,
                   const IHPDateTime& End, int64_t Count) {
  if (!Start || !End || Count <= 0) return;
  const int32_t X1 = Page.TimeToPixel(Start, true);
  int32_t X2 = X1;
  if (!Start->Compare(End, opCmpEQ)) X2 = std::max(X1, Page.TimeToPixel(End, false));
  Trace.BeginDraw(X1, X2, static_cast<int32_t>(std::min<int64_t>(Count, std::numeric_limits<int32_t>::max())), true,
                  false);
}

// The sampled combination's values as a trace may take them: NaN and infinities never
// reach a pixel conversion (they break the trace instead of drawing a line to the edge).
void SanitizedSamples(const TDynDoubleArray& Samples, int64_t Count, TDynDoubleArray& Out) {
  const size_t N = std::min(Samples.size(), static_cast<size_t>(std::max<int64_t>(0, Count)));
  Out.assign(Samples.begin(), Samples.begin() + static_cast<std::ptrdiff_t>(N));
  double Last = 0;
  bool HaveLast = false;
  for (double& V : Out) {
    if (std::isfinite(V)) {
      Last = V;
      HaveLast = true;
    } else {
      V = HaveLast ? Last : 0;
    }
  }
}

bool AllFinite(const TDynDoubleArray& Samples, int64_t Count) {
  const size_t N = std::min(Samples.size(), static_cast<size_t>(std::max<int64_t>(0, Count)));
  return std::all_of(Samples.begin(), Samples.begin() + static_cast<std::ptrdiff_t>(N),
                     [](double V) { return std::isfinite(V); });
}

}  // namespace

// ---- TCustomEDFCalibrationLinksList: read period ----

void TCustomEDFCalibrationLinksList::ResetPanelSignals() {
  TQVCustomFilePanel* Page = GetFilePanel();
  if (Page == nullptr) return;
  for (int32_t I = 0; I < Page->Signals().Count(); ++I) Page->Signals().Items(I)->Reset();
}

void TCustomEDFCalibrationLinksList::SetReadPeriod(const IHPDateTime& Start, const IHPDateTime& End,
                                                   bool ResetPanelSignals) {
  if (ResetPanelSignals) this->ResetPanelSignals();
  FCombiSignals.SetTimeWindow(Start, End);
  for (const auto& Row : FRows)
    for (const auto& S : Row->FSources) S->SetConverterTimeWindow(Start, End);
}

// ---- The loader ----

bool TCustomEDFCalibrationLinksList::LoadData() {
  FLastLoadFlushes = 0;
  FLastLoadPumps = 0;
  if (FRows.empty()) return false;
  TQVCustomFilePanel* Page = GetFilePanel();
  if (Page == nullptr) return false;
  TRect Area;
  Page->GetSignalAreaRect(Area);

  // 1. The time at which the filters keep their states: the data start of the next page.
  IHPDateTime Capture;
  if (Page->SidePanelsEnabled() && (Page->LeftPanelPixels() >= 1 || Page->RightPanelPixels() >= 1) &&
      Page->PageStart() && Page->PageEnd()) {
    const long double D = Page->PageEnd()->SecondsSince(Page->PageStart());
    const int64_t W = int64_t{Area.Right} - Area.Left + 1 - Page->LeftPanelPixels() - Page->RightPanelPixels();
    if (W > 0 && std::isfinite(static_cast<double>(D)))
      Capture = CopyHPDateTimePlusSeconds(Page->PageEnd(), -D * Page->LeftPanelPixels() / static_cast<long double>(W));
  }
  for (int32_t I = 0; I < FCombiSignals.Count(); ++I)
    if (auto* Samples = dynamic_cast<TEDFSamplesCombiSignal*>(&FCombiSignals.Signals(I)))
      Samples->SetFilterSettleStart(Capture);

  const std::weak_ptr<int> Alive = FAlive;
  const uint64_t Version = FStructureVersion;
  const int32_t Window = GetWindowIndex();
  // Whether the list, its rows and its page are still those the load began with. A page that
  // changed its width meanwhile (the window laid out while the load pumped) has new columns:
  // what this load would still draw lands on the old ones, so it stops and the page reads
  // again for its new width.
  const int32_t Width = Area.Right - Area.Left;
  auto Unchanged = [&] {
    if (Alive.expired() || FStructureVersion != Version || GetWindowIndex() != Window || GetFilePanel() != Page)
      return false;
    TRect Now;
    Page->GetSignalAreaRect(Now);
    return Now.Right - Now.Left == Width;
  };

  bool Done = false;
  std::vector<TEDFSourceDataToScreenSignalLink*> Sources;
  {
    const TLoadScope Scope(*Page);

    // 2.-3. Only the sources that need it read; the others redraw from their buffers.
    // Annotation combinations always take the window: the annotation rows are laid out
    // anew on every pass.
    for (const auto& Row : FRows)
      for (const auto& S : Row->FSources) {
        Sources.push_back(S.get());
        TCustomEDFCombiSignal* Combination = S->GetCombiSignal();
        if (Combination != nullptr) Combination->SetEnabled(S->NeedsReload() || S->IsAnnotationSource());
        if (S->NeedsReload()) {
          if (TCustomPanelSignal* Signal = S->GetPanelSignal()) Signal->Reset();
          S->OnLoadStart.Fire();
        } else if (TCustomPanelSignal* Signal = S->GetPanelSignal(); Signal != nullptr && Signal->Buffered()) {
          const TRowClipScope Clip(*Page, *Row);
          Signal->Redraw();
        }
      }

    // 4.-5. Block by block.
    uint32_t T0 = LoadTickCount();
    uint32_t LastPump = T0;
    FCombiSignals.ApplyTimeWindow();
    bool First = true;
    bool Abort = false;
    TDynDoubleArray Values;
    std::vector<TLoadEntry> Plan;
    PlanLoad(Sources, Plan);
    try {
      while (!Done && !Abort) {
        if (!FCombiSignals.ReadNext()) {
          Done = true;
          break;
        }
        // A read range that begins in this step (after the window was applied, and after
        // every gap of an EDF+D file) brings its first samples with it.
        for (const TLoadEntry& E : Plan) {
          if (E.Source->Converter() != nullptr) continue;
          TEDFSamplesCombiSignal* Combination = E.Samples;
          TCustomBufferedSampleSignal* Trace = E.Buffered;
          if (Combination == nullptr || !Combination->Changed()) continue;
          Combination->ClearChanged();
          // The read range that begins now (the whole page, or up to the next gap): its
          // first sample on the column of its time, its last on the column of its time, so
          // that every sample lands in the column its time falls in.
          const int64_t Count = Combination->WindowSampleCount();
          const long double Frequency = Combination->SampleFrequency();
          if (Trace != nullptr && Combination->WindowStart() && Count > 0 && Frequency > 0) {
            const int32_t X1 = Page->TimeToPixel(Combination->WindowStart(), true);
            const IHPDateTime Last =
                CopyHPDateTimePlusSeconds(Combination->WindowStart(), static_cast<long double>(Count - 1) / Frequency);
            const int32_t X2 = std::max(X1, Page->TimeToPixel(Last, true));
            Trace->BeginDraw(X1, X2,
                             static_cast<int32_t>(std::min<int64_t>(Count, std::numeric_limits<int32_t>::max())), true,
                             false);
          }
        }
        for (const TLoadEntry& E : Plan) {
          TEDFSourceDataToScreenSignalLink* S = E.Source;
          if (S->Converter() == nullptr) continue;
          TCustomBufferedSampleSignal* Trace = E.Buffered;
          if (!S->ProcessConverter() || Trace == nullptr) continue;
          S->GetSamples(Values);
          if (Values.empty()) continue;
          PrepareStroke(*Page, *Trace, S->GetStartTime(), S->GetEndTime(), static_cast<int64_t>(Values.size()));
          const TBandClipScope Clip(*Page, Area, E);
          Trace->DrawSamples(Values, 0, static_cast<int32_t>(Values.size()) - 1);
        }
        if (First) {
          DrawAllAnnotations(false);
          First = false;
        }
        for (const TLoadEntry& E : Plan) {
          TEDFSourceDataToScreenSignalLink* S = E.Source;
          // Sample panel signals only (kind 1).
          if (S->Converter() != nullptr || E.Trace == nullptr) continue;
          TEDFSamplesCombiSignal* Combination = E.Samples;
          if (Combination == nullptr || Combination->SampleCount() <= 0) continue;
          const int64_t N = std::min<int64_t>(Combination->SampleCount(), std::numeric_limits<int32_t>::max());
          if (S->OnSamples.Count() > 0) {
            S->GetSamples(Values);
            S->OnSamples.FireWith(Values);
            // A listener that changed the rows ends the load as a pump would.
            if (!Unchanged()) return false;
          }
          TCustomSampleSignal* Trace = E.Trace;
          const TBandClipScope Clip(*Page, Area, E);
          if (AllFinite(Combination->Samples(), N)) {
            Trace->DrawSamples(Combination->Samples(), 0, static_cast<int32_t>(N - 1));
          } else {
            SanitizedSamples(Combination->Samples(), N, Values);
            Trace->DrawSamples(Values, 0, static_cast<int32_t>(N - 1));
          }
        }
        const uint32_t Now = LoadTickCount();
        if (Now - T0 > LoadFlushIntervalMs) {
          Page->Flush();
          ++FLastLoadFlushes;
          T0 = LoadTickCount();
          Abort = Page->GetAbortRequested();
        }
        if (Now - LastPump >= PumpIntervalMs) {
          LastPump = Now;
          ++FLastLoadPumps;
          LoadProcessMessages();
          // Whatever ran in the pump may have changed the rows or freed this list: stop
          // without touching a source again. A row may have moved or changed its band.
          if (!Unchanged()) return false;
          PlanLoad(Sources, Plan);
        }
      }
    } catch (const TEDFSignalCombiFilterException& Error) {
      std::string Label;
      if (TEDFSourceDataToScreenSignalLink* S = FindSource(Error.Signal()))
        if (const TQVEDFCalibration* Calibration = S->GetCalibration()) Label = Calibration->Label();
      MessageDlg("Unstable fiter detected\r\n\r\nSignal " + Label + "\r\n" + Error.what() + "\r\n" + "\r\n" +
                     "Please review settings",
                 TMsgDlgType::mtError, mbOK, "Unstable filter");
      return false;
    } catch (const Exception& Error) {
      // An unreadable record or a file cut short after opening: the page keeps what was
      // drawn, the sources keep their reload, and the message shows once for this period,
      // these rows and files.
      // A record a file cannot deliver names that file alone; any other fault names the files of the rows.
      // A file that another program changed says so once for all pages and rows: it delivers nothing more
      // until it is opened again.
      std::string Files;
      std::string Reason = Error.what();
      if (const auto* Changed = dynamic_cast<const EDataFileChanged*>(&Error);
          Changed != nullptr && !Changed->FirstNotice()) {
        return false;
      }
      if (const auto* Unreadable = dynamic_cast<const EDataFileRecordUnreadable*>(&Error)) {
        Files = Unreadable->FileName();
        Reason = Unreadable->Reason();
      } else {
        std::vector<std::string> Names;
        GetFileNames(Names);
        for (const std::string& Name : Names) Files += (Files.empty() ? "" : ", ") + Name;
      }
      const std::string Key = (Page->DataStart() ? Page->DataStart()->ToString() : std::string()) + "|" +
                              (Page->DataEnd() ? Page->DataEnd()->ToString() : std::string()) + "|" +
                              std::to_string(FStructureVersion) + "|" + Files + "|" + Reason;
      if (Key != FReadErrorKey) {
        FReadErrorKey = Key;
        MessageDlg("Error reading " + Files + "\r\n\r\n" + Reason, TMsgDlgType::mtError, mbOK, "Read error");
      }
      return false;
    }

    // 6. Rows that scale themselves to their data. The fitted ranges follow the data, they
    // are no edit of the user's: the history records no step for them.
    if (AnyAutoScale()) {
      TCustomUndoRedoList* History = FOwner != nullptr ? FOwner->RowListUndoList() : nullptr;
      if (History != nullptr) History->Lock();
      try {
        ScaleAllToFit();
      } catch (...) {
        if (History != nullptr) History->Unlock();
        throw;
      }
      if (History != nullptr) History->Unlock();
      ApplyAllCalibrations();
      Page->Repaint();
    }
    // 7.-8.
    if (Done) {
      for (TEDFSourceDataToScreenSignalLink* S : Sources) S->SetNeedsReload(false);
      FReadErrorKey.clear();
    }
    for (TEDFSourceDataToScreenSignalLink* S : Sources) S->OnLoadEnd.Fire();
    // 9. Everything once more from the buffers, then the value labels.
    for (const auto& Row : FRows) {
      const TRowClipScope Clip(*Page, *Row);
      for (const auto& S : Row->FSources)
        if (TCustomPanelSignal* Signal = S->GetPanelSignal(); Signal != nullptr && Signal->Buffered()) Signal->Redraw();
    }
    DrawValueLabels();
  }
  return Done;
}

// ---- Value labels ----

namespace {

// The extremes of one drawn trace (one pass of value labelling).
struct TDrawMinMaxValues {
  const TSamplesRedrawBuffer* Buffer = nullptr;
  int32_t MinSeparation = 1;
  int32_t SearchWindow = 25;
  int32_t AcceptDistance = 125;
  std::vector<TExtreme> Extremes;

  bool Valid(int32_t I) const { return (*Buffer)[I].Used; }
  double Max(int32_t I) const { return (*Buffer)[I].Single ? (*Buffer)[I].Value : (*Buffer)[I].Max; }
  double Min(int32_t I) const { return (*Buffer)[I].Value; }
  double Mid(int32_t I) const { return (Max(I) + Min(I)) / 2; }

  void Find() {
    const int32_t Count = Buffer->Count();
    // The first kind sought: the side the trace leaves its start to.
    bool SeekMaximum = true;
    int32_t Start = -1;
    double B = 0;
    for (int32_t I = 0; I < Count; ++I)
      if (Valid(I) && std::isfinite(Mid(I))) {
        Start = I;
        B = Mid(I);
        break;
      }
    if (Start >= 0) {
      int32_t Negative = 0, Positive = 0;
      for (int32_t I = Start; I < Count; ++I) {
        if (!Valid(I)) continue;
        const double D = Mid(I) - B;
        if (D < 0) ++Negative;
        if (D > 0) ++Positive;
        if (I - Start > SearchWindow && (Negative > 5 || Positive > 5)) {
          SeekMaximum = Positive >= Negative;
          break;
        }
      }
    }
    int32_t From = 0;
    while (true) {
      int32_t I = From;
      while (I < Count && !Valid(I)) ++I;
      if (I >= Count) break;
      int32_t Candidate = -1;
      double CandidateValue = 0;
      bool Kept = false;
      for (; I < Count; ++I) {
        if (!Valid(I)) continue;
        const double V = SeekMaximum ? Max(I) : Min(I);
        if (!std::isfinite(V)) continue;
        if (Candidate < 0 || (SeekMaximum ? V > CandidateValue : V < CandidateValue)) {
          Candidate = I;
          CandidateValue = V;
        } else if (I - From >= AcceptDistance) {
          Extremes.push_back({SeekMaximum, Candidate});
          From = Candidate + MinSeparation;
          Kept = true;
          break;
        }
      }
      if (!Kept) {
        if (Candidate >= 0 && Candidate - From >= MinSeparation) {
          Extremes.push_back({SeekMaximum, Candidate});
          From = Candidate + MinSeparation;
        } else {
          break;
        }
      }
      SeekMaximum = !SeekMaximum;
    }
  }
};

}  // namespace

std::vector<TExtreme> FindValueExtremes(const TSamplesRedrawBuffer& Buffer, int32_t MinSeparation) {
  TDrawMinMaxValues Pass;
  Pass.Buffer = &Buffer;
  Pass.MinSeparation = std::max(MinSeparation, 1);
  Pass.SearchWindow = std::max(Pass.MinSeparation, 25);
  Pass.AcceptDistance = 5 * Pass.SearchWindow;
  Pass.Find();
  return std::move(Pass.Extremes);
}

int32_t ValueLabelDecimals(int32_t RowHeight) {
  if (RowHeight < 1 || RowHeight > 10000) return 5;
  return static_cast<int32_t>(std::trunc(std::log10(static_cast<double>(RowHeight))));
}

std::string ValueLabelText(double Value, double Factor, int32_t Decimals) {
  const long double V = static_cast<long double>(Value) * Factor;
  if (!std::isfinite(static_cast<double>(V))) return std::string();
  return FormatFloatG(RoundToDecimals(V, Decimals), EnglishFormatSettings());
}

void TCustomEDFCalibrationLinksList::DrawValueLabels() {
  TQVCustomFilePanel* Page = GetFilePanel();
  if (Page == nullptr) return;
  TRect Area;
  Page->GetSignalAreaRect(Area);
  TFont Font;
  Font.Name = "Arial";
  Font.SetSize(8);
  Font.Color = clBlack;
  const TmtPenRestore SavedPen(Page->GetPen());
  const TmtBrushRestore SavedBrush(Page->GetBrush());
  Page->GetPen().Color = clBlack;
  Page->GetPen().Style = TPenStyle::psSolid;
  Page->GetBrush().Color = clBlack;
  Page->GetBrush().Style = TBrushStyle::bsSolid;
  TSize Xy{};
  {
    const TmtFontRestore SavedFont(Page->GetFont());
    Page->GetFont() = Font;
    Page->TextExtent("Xy", Xy);
  }
  for (const auto& Row : FRows) {
    const TQVEDFCalibration* Calibration = Row->GetCalibration();
    if (Calibration == nullptr || !Calibration->ShowValues() || Row->GetShowAsHypnogram()) continue;
    const int32_t Decimals = ValueLabelDecimals(Calibration->Height());
    const TRowClipScope Clip(*Page, *Row);
    for (const auto& S : Row->FSources) {
      if (S->IsAnnotationSource() || !S->IsPhysical()) continue;
      auto* Trace = dynamic_cast<TCustomBufferedSampleSignal*>(S->GetPanelSignal());
      if (Trace == nullptr) continue;
      const double RowFactor = PrefixFactor(DimensionPrefix(Calibration->Unit()));
      const double Factor = RowFactor != 0 ? PrefixFactor(DimensionPrefix(S->GetDimension())) / RowFactor : 1;
      const TSamplesRedrawBuffer& Buffer = Trace->Engine().RedrawBuffer();
      for (const TExtreme& E : FindValueExtremes(Buffer, static_cast<int32_t>(std::ceil(1.5 * Xy.cx)))) {
        const TSamplesRedrawData& Column = Buffer[E.SampleIndex];
        const double V = E.IsMaximum ? (Column.Single ? Column.Value : Column.Max) : Column.Value;
        const double YValue = Trace->Offset() - V * Trace->Scale();
        if (!std::isfinite(YValue) || std::fabs(YValue) > 1e9) continue;
        const int32_t X = Column.X;
        const auto Y = static_cast<int32_t>(RoundAwayFromZero(YValue));
        Page->Circle(X, Y, 2);
        const std::string Text = ValueLabelText(V, Factor, Decimals);
        TSize Size{};
        {
          const TmtFontRestore SavedFont(Page->GetFont());
          Page->GetFont() = Font;
          Page->TextExtent(Text, Size);
        }
        // The panels draw no turned text: the label stands level, above a maximum and
        // below a minimum, on the other side when it would leave the signal area.
        const bool Above = E.IsMaximum ? Y - Size.cy - 3 >= Area.Top : !(Y + Size.cy + 3 < Area.Bottom);
        if (Above)
          Page->TextOutEx(&Font, X, Y - 3, Text, haCenter, vaBottom);
        else
          Page->TextOutEx(&Font, X, Y + 3, Text, haCenter, vaTop);
      }
    }
  }
}

}  // namespace quorvel
