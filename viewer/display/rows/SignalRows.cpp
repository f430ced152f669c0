// Sources, rows and row lists of the EDF screen.

#include "viewer/display/rows/SignalRows.h"

#include <algorithm>
#include <limits>

#include "foundation/ExceptionGuard.h"
#include "foundation/FileNamePatterns.h"
#include "foundation/MessagePump.h"
#include "foundation/NumericHelpers.h"
#include "foundation/Prompter.h"
#include "foundation/UndoRedo.h"
#include "recording/edf/EDFFile.h"
#include "recording/signals/CombinationDefinition.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/calibration/QVEDFSignalCalibrationPanel.h"
#include "viewer/display/helpers/rows/RowGeometry.h"
#include "viewer/display/helpers/signals/EDFSignalCombiConverter.h"
#include "viewer/display/panels/QVCustomFilePanel.h"
#include "viewer/display/rows/AnnotationItemSink.h"
#include "viewer/display/rows/RowAnnotations.h"
#include "viewer/display/signals/CustomSampleSignal.h"
#include "viewer/display/signals/QVBufferedAnnotationSignal.h"

namespace quorvel {

namespace {

// Holds a list's update bracket for a scope.
class TListUpdate {
 public:
  // A null list is allowed and makes the scope do nothing. Scopes may nest: EndUpdate reports the
  // change when the outermost one closes.
  explicit TListUpdate(TCustomEDFCalibrationLinksList* List) : FList(List) {
    if (FList != nullptr) FList->BeginUpdate();
  }
  ~TListUpdate() {
    if (FList != nullptr) FList->EndUpdate();
  }
  // A copy would call EndUpdate a second time for one BeginUpdate and close somebody else's
  // bracket.
  TListUpdate(const TListUpdate&) = delete;
  TListUpdate& operator=(const TListUpdate&) = delete;

 private:
  TCustomEDFCalibrationLinksList* FList;
};

// One undo step for a scope (nothing without a history).
class TUndoStepScope {
 public:
  TUndoStepScope(TCustomUndoRedoList* List, const std::string& Text) : FList(List) {
    if (FList != nullptr) FList->AddStateAndLock(Text, false, 0);
  }
  // The destructor gives the lock back also when the scope is left by an exception.
  ~TUndoStepScope() {
    if (FList != nullptr) FList->Unlock();
  }
  TUndoStepScope(const TUndoStepScope&) = delete;
  TUndoStepScope& operator=(const TUndoStepScope&) = delete;

 private:
  TCustomUndoRedoList* FList;
};

// A draw panel frozen for a scope.
class TFreeze {
 public:
  explicit TFreeze(TCustomVBDrawPanel* Panel) : FPanel(Panel) {
    if (FPanel != nullptr) FPanel->BeginUpdate();
  }
  ~TFreeze() {
    if (FPanel != nullptr) FPanel->EndUpdate();
  }
  TFreeze(const TFreeze&) = delete;
  TFreeze& operator=(const TFreeze&) = delete;

 private:
  TCustomVBDrawPanel* FPanel;
};

// Null passes through, but an object of another type throws. Callers that may meet either kind of
// signal use a plain dynamic_cast or ask for the kind first.
template <class T, class S>
T* TypedOrNull(S* Object) {
  if (Object == nullptr) return nullptr;
  T* Result = dynamic_cast<T*>(Object);
  if (Result == nullptr) throw EInvalidCast("Invalid class typecast");
  return Result;
}

}  // namespace

// ---- TEDFSourceDataToScreenSignalLink ----

TEDFSourceDataToScreenSignalLink::TEDFSourceDataToScreenSignalLink(TEDFCalibrationToSignalsLink* Row)
    : OnSamples(this), OnLoadEnd(this), OnLoadStart(this), FRow(Row) {}

TEDFSourceDataToScreenSignalLink::~TEDFSourceDataToScreenSignalLink() = default;

// A source reaches its list, calibration and panels through its row, so a source without a row
// answers null for them and, further on, has no combination signal or panel signal.
TCustomEDFCalibrationLinksList* TEDFSourceDataToScreenSignalLink::List() const {
  return FRow != nullptr ? FRow->List() : nullptr;
}

TCustomDrawPanel* TEDFSourceDataToScreenSignalLink::SignalPage() const { return GetFilePanel(); }

// The source keeps an index into the list's combination signals, not a pointer. DeleteSignalsOf
// has to keep that index right; a negative or too large one reads as no signal.
TCustomEDFCombiSignal* TEDFSourceDataToScreenSignalLink::GetCombiSignal() const {
  const TCustomEDFCalibrationLinksList* L = List();
  if (L == nullptr || CombiIndex < 0 || CombiIndex >= L->CombiSignals().Count()) return nullptr;
  return &L->CombiSignals().Signals(CombiIndex);
}

// This throws for a source that holds an annotation signal, while a source without any signal
// gives null.
TEDFSamplesCombiSignal* TEDFSourceDataToScreenSignalLink::GetSamplesCombiSignal() const {
  return TypedOrNull<TEDFSamplesCombiSignal>(GetCombiSignal());
}

TEDFAnnotationCombiSignalSelected* TEDFSourceDataToScreenSignalLink::GetAnnotationCombiSignal() const {
  return TypedOrNull<TEDFAnnotationCombiSignalSelected>(GetCombiSignal());
}

bool TEDFSourceDataToScreenSignalLink::IsAnnotationSource() const {
  const TCustomEDFCombiSignal* Signal = GetCombiSignal();
  return Signal != nullptr && Signal->Kind() == CombiKindAnnotationSignal;
}

// As with the combination signal, an index is looked up afresh on each call, so a pointer taken
// earlier must not be used after the page's signals change.
TCustomPanelSignal* TEDFSourceDataToScreenSignalLink::GetPanelSignal() const {
  TCustomDrawPanel* Page = SignalPage();
  if (Page == nullptr || PanelSignalIndex < 0 || PanelSignalIndex >= Page->Signals().Count()) return nullptr;
  return Page->Signals().Items(PanelSignalIndex);
}

TQVBufferedAnnotationSignal* TEDFSourceDataToScreenSignalLink::GetAnnotationPanelSignal() const {
  return TypedOrNull<TQVBufferedAnnotationSignal>(GetPanelSignal());
}

TCustomBufferedSampleSignal* TEDFSourceDataToScreenSignalLink::GetSampleSignal() const {
  return TypedOrNull<TCustomBufferedSampleSignal>(GetPanelSignal());
}

// The kind follows what is drawn, not what is read: an annotation source shown as a hypnogram
// counts as samples here, although IsAnnotationSource is still true. Without a panel signal both
// casts give null and the kind is none.
int32_t TEDFSourceDataToScreenSignalLink::GetPanelSignalKind() const {
  const TCustomPanelSignal* Signal = GetPanelSignal();
  if (dynamic_cast<const TCustomSampleSignal*>(Signal) != nullptr) return PanelSignalSamples;
  if (dynamic_cast<const TCustomAnnotationSignal*>(Signal) != nullptr) return PanelSignalAnnotations;
  return PanelSignalNone;
}

TQVEDFCalibration* TEDFSourceDataToScreenSignalLink::GetCalibration() const {
  return FRow != nullptr ? FRow->GetCalibration() : nullptr;
}

int32_t TEDFSourceDataToScreenSignalLink::GetSignalRowIndex() const { return FRow != nullptr ? FRow->GetIndex() : -1; }

TQVCustomSignalCalibrationPanel* TEDFSourceDataToScreenSignalLink::GetCalibrationPanel() const {
  return FRow != nullptr ? FRow->GetCalibrationPanel() : nullptr;
}

TQVCustomFilePanel* TEDFSourceDataToScreenSignalLink::GetFilePanel() const {
  return FRow != nullptr ? FRow->GetFilePanel() : nullptr;
}

// When there is a converter its output alone decides, and the calibration of the signal underneath
// is not asked.
bool TEDFSourceDataToScreenSignalLink::IsPhysical() const {
  if (FConverter) {
    const auto* Samples = dynamic_cast<const TCustomToSamplesConverter*>(FConverter.get());
    return Samples != nullptr && Samples->OutputKind() == ConverterOutputSamples && Samples->HasPhysicalRange();
  }
  if (const auto* Samples = dynamic_cast<const TEDFSamplesCombiSignal*>(GetCombiSignal()))
    return Samples->GetCalibrated();
  return false;
}

// A converter that does not deliver samples has no dimension to offer, so the question goes on to
// the combination signal.
std::string TEDFSourceDataToScreenSignalLink::GetDimension() const {
  if (FConverter) {
    const auto* Samples = dynamic_cast<const TCustomToSamplesConverter*>(FConverter.get());
    if (Samples != nullptr && Samples->OutputKind() == ConverterOutputSamples) return Samples->Dimension();
  }
  if (const auto* Samples = dynamic_cast<const TEDFSamplesCombiSignal*>(GetCombiSignal()))
    return Samples->GetPhysicalDimension();
  return std::string();
}

// The signal's own time is handed out as a copy. An annotation source without a converter has no
// start time and gives null.
IHPDateTime TEDFSourceDataToScreenSignalLink::GetStartTime() const {
  if (FConverter) return FConverter->GetStartTime();
  if (const auto* Samples = dynamic_cast<const TEDFSamplesCombiSignal*>(GetCombiSignal()))
    return CopyHPDateTime(Samples->GetStartTime());
  return nullptr;
}

IHPDateTime TEDFSourceDataToScreenSignalLink::GetEndTime() const {
  if (FConverter) return FConverter->GetEndTime();
  if (const auto* Samples = dynamic_cast<const TEDFSamplesCombiSignal*>(GetCombiSignal()))
    return CopyHPDateTime(Samples->GetEndTime());
  return nullptr;
}

// Values is emptied first, so a source without samples leaves it empty. With a converter present
// the raw samples are not used as a substitute, even if the converter delivers something other
// than samples.
void TEDFSourceDataToScreenSignalLink::GetSamples(TDynDoubleArray& Values) const {
  Values.clear();
  if (FConverter) {
    if (const auto* Samples = dynamic_cast<const TCustomToSamplesConverter*>(FConverter.get());
        Samples != nullptr && Samples->OutputKind() == ConverterOutputSamples)
      Samples->GetSamples(Values);
    return;
  }
  if (const auto* Samples = dynamic_cast<const TEDFSamplesCombiSignal*>(GetCombiSignal())) {
    // The buffer and the sample count may differ, and the smaller one wins: 1000 buffered values
    // with a count of 800 copy 800. A negative count is taken as 0, since the cast to size_t would
    // turn it into a huge number.
    const size_t Count =
        std::min(Samples->Samples().size(), static_cast<size_t>(std::max<int64_t>(0, Samples->SampleCount())));
    Values.assign(Samples->Samples().begin(), Samples->Samples().begin() + static_cast<std::ptrdiff_t>(Count));
  }
}

// The result is -1 for a converter that does not deliver samples and 0 for a source without a
// signal. Annotations are counted by what has been collected.
int64_t TEDFSourceDataToScreenSignalLink::GetSampleCount() const {
  if (FConverter) {
    const auto* Samples = dynamic_cast<const TCustomToSamplesConverter*>(FConverter.get());
    return Samples != nullptr && Samples->OutputKind() == ConverterOutputSamples ? Samples->SampleCount64() : -1;
  }
  const TCustomEDFCombiSignal* Signal = GetCombiSignal();
  if (const auto* Annotations = dynamic_cast<const TEDFAnnotationCombiSignal*>(Signal))
    return Annotations->CollectedCount();
  return Signal != nullptr ? Signal->SampleCount() : 0;
}

// The return value says whether Min and Max were set; Drawn says whether they were measured from
// drawn data or taken from the definition. On a false return Min and Max are untouched.
bool TEDFSourceDataToScreenSignalLink::DataRange(double& Min, double& Max, bool& Drawn) const {
  Drawn = false;
  const auto* Signal = dynamic_cast<const TCustomBufferedSampleSignal*>(GetPanelSignal());
  // Annotation sources are refused even when a converter turns them into samples, so a hypnogram
  // made from annotations does not take part in fitting the scale.
  if (Signal == nullptr || !Signal->Buffered() || IsAnnotationSource()) return false;
  if (Signal->IsEmpty()) {
    const auto* Samples = dynamic_cast<const TEDFSamplesCombiSignal*>(GetCombiSignal());
    if (Samples != nullptr && Samples->GetCalibrated()) {
      Max = Samples->GetPhysicalMaximum();
      Min = Samples->GetPhysicalMinimum();
    } else {
      // Without data or a calibrated definition, the range is the largest one symmetric about zero
      // in 32-bit integers.
      Max = 2147483647;
      Min = -2147483647;
    }
  } else {
    Max = Signal->MaxDrawnValue();
    Min = Signal->MinDrawnValue();
    Drawn = true;
  }
  const TQVEDFCalibration* Calibration = GetCalibration();
  // This applies to measured and defined ranges alike, so neither reaches the caller without it.
  WidenFlatRange(Calibration != nullptr && Calibration->LogScale(), Min, Max);
  return true;
}

// A false result does not mean that Min and Max are unchanged: with nothing drawn yet they may
// hold the range of the definition.
bool TEDFSourceDataToScreenSignalLink::GetDataRange(double& Min, double& Max) const {
  bool Drawn = false;
  DataRange(Min, Max, Drawn);
  return Drawn;
}

// The physical range decides, not the name or the content: a sample signal of 0 to 9 qualifies,
// one of 0 to 100 does not.
bool TEDFSourceDataToScreenSignalLink::IsHypnogramLike() const {
  if (IsAnnotationSource()) return false;
  const auto* Samples = dynamic_cast<const TEDFSamplesCombiSignal*>(GetCombiSignal());
  return Samples != nullptr && CompareDoubleEps(Samples->GetPhysicalMaximum(), 9, 0) == 0 &&
         CompareDoubleEps(Samples->GetPhysicalMinimum(), 0, 0) == 0;
}

// A row shown as a hypnogram refuses automatic scaling, so passing true may leave the flag false.
// The row's mode must therefore be set before this is called.
void TEDFSourceDataToScreenSignalLink::SetAutoScale(bool Value) {
  FAutoScale = Value && !(FRow != nullptr && FRow->GetShowAsHypnogram());
}

// Raising the flag also empties a buffered panel signal, so that old data is not drawn beside the
// new. Clearing the flag leaves the signal alone, because by then it may hold the fresh data.
void TEDFSourceDataToScreenSignalLink::SetNeedsReload(bool Value) {
  FNeedsReload = Value;
  if (!Value) return;
  TCustomPanelSignal* Signal = GetPanelSignal();
  if (Signal != nullptr && Signal->Buffered()) Signal->Reset();
}

void TEDFSourceDataToScreenSignalLink::SetConverter(std::unique_ptr<TCustomEDFCombiSignalConverter> Converter) {
  // Setting null where there is no converter ends here and leaves the failure state and the notes
  // as they are.
  if (Converter.get() == FConverter.get()) return;
  FConverter = std::move(Converter);
  // A new converter starts without the failure mark and the notes of the one before. The text of
  // the last reported failure stays until a window has converted without failure.
  FConversionFailed = false;
  FSaidNotes.clear();
  // The converter is tied to the combination signal as it is now, so CombiIndex has to be valid
  // before a converter is set.
  if (FConverter) FConverter->SetSource(GetCombiSignal());
}

void TEDFSourceDataToScreenSignalLink::SetConverterTimeWindow(const IHPDateTime& Start, const IHPDateTime& End) {
  if (!FConverter) return;
  // The last window converted without failure: a failure of this one is new.
  if (!FConversionFailed) FReportedConversionFailure.clear();
  // A new window gets a new attempt, even when the last one failed.
  FConversionFailed = false;
  try {
    FConverter->SetTimeWindow(Start, End);
    SayConverterNotes();
  } catch (...) {
    ConversionFailure(std::current_exception());
  }
}

// After a failure the converter is not run again until a new time window or a new converter clears
// the mark. Without this a converter that cannot succeed would fail anew on each call.
bool TEDFSourceDataToScreenSignalLink::ProcessConverter() {
  if (!FConverter || FConversionFailed) return false;
  try {
    const bool Result = FConverter->Process(nullptr);
    SayConverterNotes();
    return Result;
  } catch (...) {
    ConversionFailure(std::current_exception());
    return false;
  }
}

void TEDFSourceDataToScreenSignalLink::SayConverterNotes() {
  // Only the sleep stage converter has notes; for another converter, or none, the cast gives null.
  const auto* Stages = dynamic_cast<const TSleepStageAnnotationToSampleConverter*>(FConverter.get());
  if (Stages == nullptr) return;
  for (const TSleepStageAnnotationToSampleConverter::TStageNote& Note : Stages->StageNotes()) {
    // Once for each file: scoring over the overlaps changes their count, not the news.
    if (std::find(FSaidNotes.begin(), FSaidNotes.end(), Note.FileName) != FSaidNotes.end()) continue;
    FSaidNotes.push_back(Note.FileName);
    // Shown from the message queue: the conversion runs inside a page's paint.
    PostQueuedCall([Text = Note.Text] {
      // The queued call owns a copy of the text and does not capture the source, since the note or
      // the source may be gone by the time it runs.
      GuardCall("TEDFSourceDataToScreenSignalLink", "StageNote",
                [&Text] { MessageDlg(Text, TMsgDlgType::mtInformation, mbOK); });
    });
  }
}

void TEDFSourceDataToScreenSignalLink::ConversionFailure(const std::exception_ptr& Error) {
  // The mark is set first, so it holds even if one of the next calls throws.
  FConversionFailed = true;
  // Whatever the converter made before it failed is not delivered.
  FConverter->Invalidate();
  HandleRepeatedException("TEDFSourceDataToScreenSignalLink", "Convert", Error, FReportedConversionFailure);
}

// The source takes the index the page gives the new signal. Without a page the signal is destroyed
// on return and PanelSignalIndex keeps its value. A signal held before is not removed here.
void TEDFSourceDataToScreenSignalLink::AppendPanelSignal(std::unique_ptr<TCustomPanelSignal> Signal) {
  TCustomDrawPanel* Page = SignalPage();
  if (Page == nullptr) return;
  Signal->SetPanel(Page);
  PanelSignalIndex = Page->Signals().Add(std::move(Signal));
}

// Annotation signals alone are prepared, and the work is left to the owner of the list; a list
// without an owner leaves the signal as it is.
void TEDFSourceDataToScreenSignalLink::PrepareNewPanelSignal(TCustomPanelSignal& Signal) const {
  auto* Annotations = dynamic_cast<TCustomAnnotationSignal*>(&Signal);
  const TCustomEDFCalibrationLinksList* L = List();
  if (Annotations != nullptr && L != nullptr && L->Owner() != nullptr)
    L->Owner()->PrepareAnnotationSignal(*Annotations);
}

void TEDFSourceDataToScreenSignalLink::RemovePanelSignal() {
  if (PanelSignalIndex < 0) return;
  const int32_t P = PanelSignalIndex;
  // The -1 spares the combination signal: the source keeps reading the same data and loses only
  // its drawing. The call also moves down the indices of other sources that lie above P.
  if (TCustomEDFCalibrationLinksList* L = List()) L->DeleteSignalsOf(-1, P);
  PanelSignalIndex = -1;
}

// The calibration's row rectangle and values become the offset and scale of the panel signal.
// Annotation and sample signals take separate ways. If the geometry cannot be worked out, the
// signal keeps its former offset and scale.
void TEDFSourceDataToScreenSignalLink::ApplyCalibration() {
  TCustomPanelSignal* Signal = GetPanelSignal();
  TQVEDFCalibration* Calibration = GetCalibration();
  if (Signal == nullptr || Calibration == nullptr) return;
  const int32_t Top = Calibration->RowRect().Top;
  const int32_t H = Calibration->Height();
  TSignalGeometry Geometry;
  if (auto* Annotations = dynamic_cast<TCustomAnnotationSignal*>(Signal)) {
    if (H <= 0) return;
    // A percentage below 1 is taken as not chosen yet and is seeded from the height of the text in
    // its font. The size starts at -1, so a measurement that sets nothing leaves the percentage
    // alone.
    if (Calibration->HeightPercentage() < 1) {
      TSize Size{-1, -1};
      Annotations->TextExtentInFont("pP", Size);
      if (Size.cy >= 0) Calibration->SetAnnotationHeightPercentage(SeedHeightPercentage(Size.cy, H));
    }
    TAnnotationRowInput Row;
    Row.Top = Top;
    Row.Height = H;
    Row.Orientation = Calibration->Orientation();
    Row.OffsetPercentage = Calibration->OffsetPercentage();
    Row.HeightPercentage = Calibration->HeightPercentage();
    // FRow is not null here, because the calibration was found through it.
    Row.AnnotationSources = FRow->GetAnnotationSourceCount();
    Row.BarIndex = BarIndex;
    Row.MaxDuration = Calibration->Duration();
    if (!AnnotationSignalGeometry(Row, Geometry)) return;
    Signal->SetOffset(Geometry.Offset);
    Signal->SetScale(Geometry.Scale);
    // In the band orientation the source is marked for reading again, which also resets its panel
    // signal if that is buffered.
    if (Row.Orientation == AnnotationBand) SetNeedsReload(true);
    return;
  }
  auto* Samples = dynamic_cast<TCustomSampleSignal*>(Signal);
  if (Samples == nullptr) return;
  TSampleRowInput Row;
  Row.Top = Top;
  Row.Height = H;
  Row.Maximum = Calibration->Maximum();
  Row.Minimum = Calibration->Minimum();
  Row.LogScale = Calibration->LogScale();
  Row.Physical = IsPhysical();
  if (Row.Physical) {
    const TEDFSamplesCombiSignal* Combi = dynamic_cast<const TEDFSamplesCombiSignal*>(GetCombiSignal());
    std::string Dimension = Combi != nullptr ? Combi->GetPhysicalDimension() : std::string();
    // The definition's dimension comes first; GetDimension, which asks the converter first, fills
    // in when it is empty.
    if (Dimension.empty()) Dimension = GetDimension();
    Row.Factor = DimensionFactor(Dimension, Calibration->Unit());
  }
  if (!SampleSignalGeometry(Row, Geometry)) return;
  Samples->SetDrawLogFloatCode(Geometry.DrawLogFloatCode);
  // The two logarithm parameters are written only when the logarithmic drawing uses them;
  // otherwise the signal keeps its old ones.
  if (Geometry.DrawLogFloatCode) {
    Samples->SetLogFloatA(Geometry.LogFloatA);
    Samples->SetLogFloatYmin(Geometry.LogFloatYmin);
  }
  Samples->SetOffset(Geometry.Offset);
  Samples->SetScale(Geometry.Scale);
}

void TEDFSourceDataToScreenSignalLink::ScaleToFit() {
  if (!FAutoScale) return;
  // Automatic scaling is used up by one attempt. The flag goes before the checks, so an attempt
  // that finds no range is not repeated on the next call.
  FAutoScale = false;
  const TCustomPanelSignal* Signal = GetPanelSignal();
  TQVEDFCalibration* Calibration = GetCalibration();
  if (Signal == nullptr || Calibration == nullptr || !Signal->Buffered() ||
      dynamic_cast<const TCustomAnnotationSignal*>(Signal) != nullptr)
    return;
  double Min = 0, Max = 0, NewMax = 0, NewMin = 0;
  bool Drawn = false;
  if (!DataRange(Min, Max, Drawn)) return;
  const bool Physical = IsPhysical();
  // The comparison tells whether the scale stands upside down, so that the fit can respect it: a
  // maximum of -100 with a minimum of 100 passes true.
  if (!FittedCalibrationRange(Min, Max, Calibration->Maximum() < Calibration->Minimum(), Physical, NewMax, NewMin))
    return;
  // The bracket joins the new range and the new unit into one change of the calibration.
  Calibration->BeginUpdate();
  Calibration->SetRange(NewMax, NewMin);
  if (Physical) Calibration->SetUnit(GetDimension());
  Calibration->EndUpdate();
}

// The copy gets a combination signal and a panel signal of its own in this source's list and page;
// the indices of the other source are not taken over, since they count in its own list. Without a
// list the combination signal is left out.
void TEDFSourceDataToScreenSignalLink::Assign(const TPersistent& Source) {
  const auto* Other = dynamic_cast<const TEDFSourceDataToScreenSignalLink*>(&Source);
  if (Other == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  BarIndex = Other->BarIndex;
  SavedBarColor = Other->SavedBarColor;
  SavedTextColor = Other->SavedTextColor;
  SavedColorsValid = Other->SavedColorsValid;
  TCustomEDFCalibrationLinksList* L = List();
  if (const TCustomEDFCombiSignal* Combi = Other->GetCombiSignal(); Combi != nullptr && L != nullptr) {
    CombiIndex = L->CombiSignals().CreateSignal(Combi->Kind());
    TCustomEDFCombiSignal& Copy = L->CombiSignals().Signals(CombiIndex);
    // The definition and the filter settings are copied, not the loaded samples. The reload mark
    // at the end makes up for that.
    Copy.SetDefinition(Combi->Definition());
    Copy.SetFilterText(Combi->FilterText());
    Copy.SetSampleRangeMode(Combi->SampleRangeMode());
    Copy.SetApplyFilters(Combi->ApplyFilters());
  }
  if (const TCustomPanelSignal* Signal = Other->GetPanelSignal()) {
    std::unique_ptr<TCustomPanelSignal> Copy = Signal->Clone();
    // A clone carries the drawing settings of the design's list; a hypnogram keeps its mode,
    // so that the copied row draws as the original does.
    const auto* Hypnogram = dynamic_cast<const TQVMarvekHypnogramSampleSignal*>(Signal);
    if (auto* CopyHypnogram = dynamic_cast<TQVMarvekHypnogramSampleSignal*>(Copy.get()); Hypnogram && CopyHypnogram) {
      CopyHypnogram->SetHypnogramMode(Hypnogram->HypnogramMode());
      CopyHypnogram->SetJumpOnMovementTime(Hypnogram->JumpOnMovementTime());
      CopyHypnogram->SetJumpOnUnscored(Hypnogram->JumpOnUnscored());
    }
    AppendPanelSignal(std::move(Copy));
  }
  // This comes after CombiIndex is set, because SetConverter ties the clone to this source's
  // combination signal.
  SetConverter(Other->Converter() != nullptr ? Other->Converter()->Clone() : nullptr);
  // The setter is used instead of a plain copy, so a row here that shows a hypnogram turns the
  // flag down.
  SetAutoScale(Other->AutoScale());
  // The mark comes last, when the new panel signal is in place and can be reset with it.
  SetNeedsReload(true);
}

// ---- TEDFCalibrationToSignalsLink ----

TEDFCalibrationToSignalsLink::~TEDFCalibrationToSignalsLink() = default;

int32_t TEDFCalibrationToSignalsLink::AddSource() {
  // The version counts changes to the structure of the list, so code that remembers an earlier
  // version can tell that rows or sources have changed.
  if (FList != nullptr) ++FList->FStructureVersion;
  FSources.push_back(std::make_unique<TEDFSourceDataToScreenSignalLink>(this));
  return GetSourceCount() - 1;
}

// An index out of range throws instead of giving null, so callers may use the result without a
// test.
TEDFSourceDataToScreenSignalLink* TEDFCalibrationToSignalsLink::GetSource(int32_t I) const {
  if (I < 0 || I >= GetSourceCount()) throw ERangeError("Source index out of range");
  return FSources[static_cast<size_t>(I)].get();
}

// Signals are compared by address, not by definition: two signals with the same definition text
// remain different. A null Signal finds the first source that has no combination signal.
TEDFSourceDataToScreenSignalLink* TEDFCalibrationToSignalsLink::FindSource(const TCustomEDFCombiSignal* Signal) const {
  for (const auto& S : FSources)
    if (S->GetCombiSignal() == Signal) return S.get();
  return nullptr;
}

// The kind of the combination signal decides, so annotations converted to samples are passed over.
TEDFSourceDataToScreenSignalLink* TEDFCalibrationToSignalsLink::GetFirstSamplesSource() const {
  for (const auto& S : FSources) {
    const TCustomEDFCombiSignal* Signal = S->GetCombiSignal();
    if (Signal != nullptr && Signal->Kind() == CombiKindSamplesSignal) return S.get();
  }
  return nullptr;
}

// Row and calibration belong together by position alone: row 2 reads calibration 2 of the panel.
// Whoever inserts, deletes or moves rows has to do the same with the calibrations.
TQVEDFCalibration* TEDFCalibrationToSignalsLink::GetCalibration() const {
  TQVCustomSignalCalibrationPanel* Panel = GetCalibrationPanel();
  if (Panel == nullptr) return nullptr;
  return dynamic_cast<TQVEDFCalibration*>(Panel->GetCalibration(GetIndex()));
}

int32_t TEDFCalibrationToSignalsLink::GetIndex() const { return FList != nullptr ? FList->IndexOfRow(this) : -1; }

TQVCustomSignalCalibrationPanel* TEDFCalibrationToSignalsLink::GetCalibrationPanel() const {
  return FList != nullptr ? FList->GetCalibrationPanel() : nullptr;
}

TQVCustomFilePanel* TEDFCalibrationToSignalsLink::GetFilePanel() const {
  return FList != nullptr ? FList->GetFilePanel() : nullptr;
}

int32_t TEDFCalibrationToSignalsLink::GetWindowIndex() const { return FList != nullptr ? FList->GetWindowIndex() : -1; }

// This counts what is drawn as annotations, while GetAnnotationCombiSignalCount counts what is
// read as annotations. A row with one annotation source shown as a hypnogram gives 0 here and 1
// there.
int32_t TEDFCalibrationToSignalsLink::GetAnnotationSourceCount() const {
  return static_cast<int32_t>(std::count_if(FSources.begin(), FSources.end(), [](const auto& S) {
    return S->GetPanelSignalKind() == PanelSignalAnnotations;
  }));
}

int32_t TEDFCalibrationToSignalsLink::GetSamplesSourceCount() const {
  try {
    return static_cast<int32_t>(std::count_if(
        FSources.begin(), FSources.end(), [](const auto& S) { return S->GetPanelSignalKind() == PanelSignalSamples; }));
  } catch (const std::exception&) {
    // A standard exception during the count gives 0 instead of reaching the caller.
    return 0;
  }
}

int32_t TEDFCalibrationToSignalsLink::GetSamplesCombiSignalCount() const {
  return static_cast<int32_t>(std::count_if(FSources.begin(), FSources.end(), [](const auto& S) {
    const TCustomEDFCombiSignal* Signal = S->GetCombiSignal();
    return Signal != nullptr && Signal->Kind() == CombiKindSamplesSignal;
  }));
}

int32_t TEDFCalibrationToSignalsLink::GetAnnotationCombiSignalCount() const {
  return static_cast<int32_t>(
      std::count_if(FSources.begin(), FSources.end(), [](const auto& S) { return S->IsAnnotationSource(); }));
}

// A row without sources gives -1, so that adding one leads to the first bar, 0.
int32_t TEDFCalibrationToSignalsLink::GetMaxBarIndex() const {
  int32_t Result = -1;
  for (const auto& S : FSources) Result = std::max(Result, S->BarIndex);
  return Result;
}

bool TEDFCalibrationToSignalsLink::AnyAutoScale() const {
  return std::any_of(FSources.begin(), FSources.end(), [](const auto& S) { return S->AutoScale(); });
}

bool TEDFCalibrationToSignalsLink::NeedsReload() const {
  return std::any_of(FSources.begin(), FSources.end(), [](const auto& S) { return S->NeedsReload(); });
}

bool TEDFCalibrationToSignalsLink::CanShowAsHypnogram() const {
  return std::any_of(FSources.begin(), FSources.end(), [](const auto& S) { return S->IsHypnogramLike(); });
}

bool TEDFCalibrationToSignalsLink::GetShowAsHypnogram() const {
  const TQVEDFCalibration* Calibration = GetCalibration();
  return Calibration != nullptr && Calibration->ShowAsHypnogram();
}

void TEDFCalibrationToSignalsLink::SetShowAsHypnogram(bool Enable) {
  TCustomUndoRedoList* History =
      FList != nullptr && FList->Owner() != nullptr ? FList->Owner()->RowListUndoList() : nullptr;
  // The undo state is taken before the first change. This guard is declared first and so destroyed
  // last, which keeps the history locked until the others have finished.
  const TUndoStepScope Step(History, std::string(Enable ? "Enable" : "Disable") + " show as hypnogram");
  // Every source reads its data again, also when the switch fails half way.
  struct TReloadAll {
    TEDFCalibrationToSignalsLink& Row;
    ~TReloadAll() {
      for (const auto& S : Row.FSources) S->SetNeedsReload(true);
    }
  } const ReloadAll{*this};
  // Of the three guards this one is released first; after it the sources are marked for reloading,
  // and then the history is unlocked.
  const TFreeze Frozen(GetFilePanel());
  // Switched off, a row that kept its scale from before the hypnogram gets it back instead of
  // being fitted to its data.
  const TQVEDFCalibration* Kept = GetCalibration();
  // This has to be worked out before the calibration is switched below, because it asks whether
  // the hypnogram is still on.
  const bool ScaleRestored = !Enable && Kept != nullptr && Kept->ShowAsHypnogram() && Kept->KeepsRangeBeforeHypnogram();
  if (TQVEDFCalibration* Calibration = GetCalibration()) {
    // Once the hypnogram is off, the range is shown only if the row still has sample signals; for
    // annotations alone it means nothing.
    Calibration->SetShowRange(Enable || GetSamplesCombiSignalCount() > 0);
    // The calibration is switched before the sources, because their SetAutoScale asks the row
    // whether it shows a hypnogram.
    Calibration->SetShowAsHypnogram(Enable);
    if (auto* Labels = dynamic_cast<TQVEDFSignalCalibrationPanel*>(GetCalibrationPanel()))
      Labels->ForceRepaint();
    else if (TQVCustomSignalCalibrationPanel* Panel = GetCalibrationPanel())
      Panel->Repaint();
  }
  const auto* Jumps = dynamic_cast<const TEDFCalibrationLinksList*>(FList);
  for (const auto& S : FSources) {
    if (S->IsAnnotationSource()) {
      if (Enable) {
        if (const auto* Annotations = dynamic_cast<const TCustomAnnotationSignal*>(S->GetPanelSignal())) {
          // The colours are kept in the source because the annotation signal that carries them is
          // about to be replaced.
          S->SavedBarColor = Annotations->Color();
          S->SavedTextColor = Annotations->Font().Color;
        } else {
          S->SavedBarColor = 0x000000FF;
          S->SavedTextColor = 0;
        }
        S->SavedColorsValid = true;
        // A hypnogram is drawn from samples, so the annotation signal gives way to a sample
        // signal, and the converter set below supplies it with samples made from the annotations.
        // The panel signal is fetched again afterwards, since the earlier pointer may no longer be
        // valid.
        S->ReplacePanelSignal<TQVMarvekHypnogramSampleSignal>();
        if (auto* Hypnogram = dynamic_cast<TQVMarvekHypnogramSampleSignal*>(S->GetPanelSignal()))
          Hypnogram->SetHypnogramMode(true);
        S->SetConverter(std::make_unique<TSleepStageAnnotationToSampleConverter>());
      } else {
        S->ReplacePanelSignal<TQVBufferedAnnotationSignal>();
        // Without the converter the source delivers its annotations again.
        S->SetConverter(nullptr);
        auto* Annotations = dynamic_cast<TCustomAnnotationSignal*>(S->GetPanelSignal());
        if (S->SavedColorsValid && Annotations != nullptr) {
          Annotations->SetColor(S->SavedBarColor);
          Annotations->Font().Color = S->SavedTextColor;
          // The kept colours are used up: a second switch-off must not paint stale ones.
          S->SavedColorsValid = false;
        }
      }
      S->SetNeedsReload(true);
    } else {
      // A sample source gets the hypnogram signal type in both directions; switching off changes
      // the mode alone, not the type.
      S->ReplacePanelSignal<TQVMarvekHypnogramSampleSignal>();
      if (auto* Hypnogram = dynamic_cast<TQVMarvekHypnogramSampleSignal*>(S->GetPanelSignal()))
        Hypnogram->SetHypnogramMode(Enable);
    }
    // The signal is looked up once more because either branch may have replaced it. After a
    // switch-off an annotation source fails the cast and is skipped. The jump settings exist only
    // in a TEDFCalibrationLinksList; with another list the signal keeps its own.
    if (auto* Hypnogram = dynamic_cast<TQVMarvekHypnogramSampleSignal*>(S->GetPanelSignal());
        Hypnogram != nullptr && Jumps != nullptr) {
      Hypnogram->SetJumpOnMovementTime(Jumps->JumpOnMovementTime());
      Hypnogram->SetJumpOnUnscored(Jumps->JumpOnUnscored());
    }
    // While the hypnogram is on, the setter refuses true, so the scale is not fitted. Fitting is
    // left for a switch-off without a kept scale; with a kept scale, false protects it.
    S->SetAutoScale(!ScaleRestored);
  }
  // The fit comes before ApplyCalibration, which derives offset and scale from the range set here.
  ScaleToFit();
  ApplyCalibration();
}

void TEDFCalibrationToSignalsLink::SetAutoScale(bool Value) {
  for (const auto& S : FSources) S->SetAutoScale(Value);
}

void TEDFCalibrationToSignalsLink::SetNeedsReload(bool Value) {
  for (const auto& S : FSources) S->SetNeedsReload(Value);
}

void TEDFCalibrationToSignalsLink::SetSelected(bool Value) {
  for (const auto& S : FSources)
    if (TCustomPanelSignal* Signal = S->GetPanelSignal()) Signal->SetSelected(Value);
}

// The sample sources of a row share one calibration, so their ranges are gathered into one fit.
// Fitting them one after another would leave the row with the range of the last.
void TEDFCalibrationToSignalsLink::ScaleToFit() {
  TQVEDFCalibration* Calibration = GetCalibration();
  TRangeFit Fit;
  std::string Dimension;
  bool HaveDimension = false;
  for (const auto& S : FSources) {
    if (S->GetPanelSignalKind() != PanelSignalSamples) {
      // For a source that does not draw samples this uses up the flag and sets no range.
      S->ScaleToFit();
      continue;
    }
    if (!S->AutoScale()) continue;
    // The first automatically scaled source that is not an annotation source gives the unit for
    // the row; later ones do not change it, even if that unit is empty.
    if (!HaveDimension && !S->IsAnnotationSource()) {
      const TEDFSamplesCombiSignal* Combi = S->GetSamplesCombiSignal();
      Dimension = Combi != nullptr ? Combi->GetPhysicalDimension() : std::string();
      if (Dimension.empty()) Dimension = S->GetDimension();
      HaveDimension = true;
    }
    double Min = 0, Max = 0;
    bool Drawn = false;
    if (!S->DataRange(Min, Max, Drawn)) continue;
    // Measured ranges and ranges from the definition are handed over separately, so the fit can
    // tell them apart.
    if (Drawn)
      Fit.AddDrawn(Min, Max);
    else
      Fit.AddDefinition(Min, Max);
  }
  double NewMax = 0, NewMin = 0;
  if (Calibration != nullptr && Fit.Found() &&
      FittedCalibrationRange(Fit.Minimum(), Fit.Maximum(), Calibration->Maximum() < Calibration->Minimum(),
                             Calibration->IsPhysical(), NewMax, NewMin)) {
    Calibration->BeginUpdate();
    Calibration->SetRange(NewMax, NewMin);
    if (Calibration->IsPhysical()) Calibration->SetUnit(Dimension);
    Calibration->EndUpdate();
  }
  // The flags are cleared also when no range was found, so one request leads to one attempt.
  // Setting the flag again is up to the caller.
  for (const auto& S : FSources)
    if (S->GetPanelSignalKind() == PanelSignalSamples) S->SetAutoScale(false);
}

// Bar numbers and annotation flags go to the shared helper as two arrays in source order, and the
// numbers are written back by the same positions. The order of FSources must not change in
// between.
void TEDFCalibrationToSignalsLink::RenumberBars() {
  std::vector<int32_t> Bars;
  std::vector<bool> Annotation;
  for (const auto& S : FSources) {
    Bars.push_back(S->BarIndex);
    Annotation.push_back(S->GetPanelSignalKind() == PanelSignalAnnotations);
  }
  quorvel::RenumberBars(Bars, Annotation);
  for (size_t I = 0; I < FSources.size(); ++I) FSources[I]->BarIndex = Bars[I];
}

void TEDFCalibrationToSignalsLink::ApplyCalibration() {
  // The numbering comes first because the geometry of an annotation source depends on its BarIndex
  // and on the number of annotation sources in the row.
  RenumberBars();
  for (const auto& S : FSources) S->ApplyCalibration();
}

void TEDFCalibrationToSignalsLink::DeleteSource(int32_t I) {
  // A wrong index throws here, before anything has been changed.
  TEDFSourceDataToScreenSignalLink* Source = GetSource(I);
  if (FList != nullptr) ++FList->FStructureVersion;
  if (FList != nullptr) FList->DeleteSignalsOf(Source->CombiIndex, Source->PanelSignalIndex);
  // Buffered items point to their source and carry panel signal indices, which the deletion has
  // made stale. They go before the source itself is destroyed, and the next drawing collects them
  // anew.
  BufferedAnnotations.clear();
  FSources.erase(FSources.begin() + I);
  RenumberBars();
}

// ---- TCustomEDFCalibrationLinksList ----

TCustomEDFCalibrationLinksList::TCustomEDFCalibrationLinksList(TRowListOwner* Owner) : FOwner(Owner) {}

TCustomEDFCalibrationLinksList::~TCustomEDFCalibrationLinksList() = default;

void TCustomEDFCalibrationLinksList::EndUpdate() {
  // A surplus EndUpdate is ignored, so the count cannot become negative and upset a later bracket.
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount == 0) Changed();
}

TEDFCalibrationToSignalsLink* TCustomEDFCalibrationLinksList::AddRow() {
  const TListUpdate Update(this);
  // Rows are held by pointer, so the address returned stays valid when the vector grows. The
  // calibration for the new row is not made here.
  FRows.push_back(std::make_unique<TEDFCalibrationToSignalsLink>(this));
  return FRows.back().get();
}

// The list takes over a finished row, which may come from elsewhere, so the back pointers of the
// row and its sources are set anew. No update bracket is opened: a caller that wants the change
// reported has to hold one.
void TCustomEDFCalibrationLinksList::AddRowObject(std::unique_ptr<TEDFCalibrationToSignalsLink> Row) {
  ++FStructureVersion;
  Row->SetList(this);
  for (const auto& S : Row->FSources) S->SetRow(Row.get());
  FRows.push_back(std::move(Row));
}

// Deletes a combination signal, a panel signal or both, and closes the gap in the indices of the
// whole list. A negative index skips that kind. The source that owned the deleted signal keeps its
// old index, so the caller has to reset it or remove the source.
void TCustomEDFCalibrationLinksList::DeleteSignalsOf(int32_t CombiIndex, int32_t PanelSignalIndex) {
  const TListUpdate Update(this);
  for (const auto& Row : FRows)
    for (const auto& S : Row->FSources) {
      // If combination signal 2 goes, index 5 becomes 4 and 3 becomes 2, while 1 and the deleted 2
      // stay as they are.
      if (CombiIndex >= 0 && S->CombiIndex > CombiIndex) --S->CombiIndex;
      if (PanelSignalIndex >= 0 && S->PanelSignalIndex > PanelSignalIndex) --S->PanelSignalIndex;
    }
  if (CombiIndex >= 0 && CombiIndex < FCombiSignals.Count()) FCombiSignals.Delete(CombiIndex);
  TQVCustomFilePanel* Page = GetFilePanel();
  if (Page != nullptr && PanelSignalIndex >= 0 && PanelSignalIndex < Page->Signals().Count())
    Page->Signals().Delete(PanelSignalIndex);
}

void TCustomEDFCalibrationLinksList::DeleteRow(int32_t I) {
  TEDFCalibrationToSignalsLink* Row = GetItem(I);
  {
    const TListUpdate Update(this);
    for (const auto& S : Row->FSources) {
      // The indices are read at the moment of each deletion, because the one before may have
      // lowered them. With combination signals 4 and 5, deleting 4 turns 5 into 4, and the second
      // call deletes 4 again.
      DeleteSignalsOf(S->CombiIndex, S->PanelSignalIndex);
      // Set to -1, the finished source is passed over when the next deletions move indices down.
      S->CombiIndex = -1;
      S->PanelSignalIndex = -1;
    }
    FRows.erase(FRows.begin() + I);
  }
  if (TQVCustomSignalCalibrationPanel* Labels = GetCalibrationPanel()) {
    // The label column has to lose the same position, or the rows below would read their
    // neighbour's calibration. The column may be shorter than the row list, hence the test.
    if (I < Labels->GetCalibrationCount()) Labels->DeleteCalibration(I);
    Labels->LayoutRows();
  }
}

void TCustomEDFCalibrationLinksList::DeleteRowObject(const TEDFCalibrationToSignalsLink* Row) {
  // A row that is not in the list gives -1 and is ignored.
  const int32_t I = IndexOfRow(Row);
  if (I >= 0) DeleteRow(I);
}

// Moves the row alone; the calibrations are paired by position and are not touched here, so the
// caller has to move them too.
void TCustomEDFCalibrationLinksList::MoveRow(int32_t From, int32_t To) {
  if (From < 0 || From >= GetCount() || To < 0 || To >= GetCount()) throw ERangeError("Row index out of range");
  if (From == To) return;
  ++FStructureVersion;
  std::unique_ptr<TEDFCalibrationToSignalsLink> Row = std::move(FRows[static_cast<size_t>(From)]);
  // The row is taken out before it is put back, so To is its final position. Moving 0 to 2 in A B
  // C D gives B C A D, and moving 3 to 1 gives A D B C.
  FRows.erase(FRows.begin() + From);
  FRows.insert(FRows.begin() + To, std::move(Row));
}

TEDFCalibrationToSignalsLink* TCustomEDFCalibrationLinksList::GetItem(int32_t I) const {
  if (I < 0 || I >= GetCount()) throw ERangeError("Row index out of range");
  return FRows[static_cast<size_t>(I)].get();
}

int32_t TCustomEDFCalibrationLinksList::IndexOfRow(const TEDFCalibrationToSignalsLink* Row) const {
  for (size_t I = 0; I < FRows.size(); ++I)
    if (FRows[I].get() == Row) return static_cast<int32_t>(I);
  return -1;
}

TEDFSourceDataToScreenSignalLink* TCustomEDFCalibrationLinksList::FindSource(
    const TCustomEDFCombiSignal* Signal) const {
  for (const auto& Row : FRows)
    if (TEDFSourceDataToScreenSignalLink* S = Row->FindSource(Signal)) return S;
  return nullptr;
}

TEDFCalibrationToSignalsLink* TCustomEDFCalibrationLinksList::FindRow(const TQVEDFCalibration* Calibration) const {
  // Row I's calibration is the label column's calibration I (as GetCalibration finds it,
  // without looking up each row's index again, which made every search quadratic).
  TQVCustomSignalCalibrationPanel* Panel = GetCalibrationPanel();
  for (size_t I = 0; I < FRows.size(); ++I) {
    const TQVEDFCalibration* Own =
        Panel != nullptr ? dynamic_cast<TQVEDFCalibration*>(Panel->GetCalibration(static_cast<int32_t>(I))) : nullptr;
    if (Own == Calibration) return FRows[I].get();
  }
  return nullptr;
}

// Starts a walk over the sources of the list. The position is kept in the list itself, so two
// walks at once, or one started inside another, disturb each other. The source cursor starts at -1
// because GetNextSource advances it first.
TEDFSourceDataToScreenSignalLink* TCustomEDFCalibrationLinksList::GetFirstSource() {
  FRowCursor = 0;
  FSourceCursor = -1;
  return GetNextSource();
}

TEDFSourceDataToScreenSignalLink* TCustomEDFCalibrationLinksList::GetNextSource() {
  constexpr int32_t Finished = std::numeric_limits<int32_t>::max();
  // The largest integer marks a finished walk: further calls give null until GetFirstSource starts
  // over, even if rows are added meanwhile.
  if (FRowCursor == Finished) return nullptr;
  if (FRowCursor < 0) {
    FRowCursor = 0;
    FSourceCursor = -1;
  }
  ++FSourceCursor;
  // Rows without sources are stepped over. With rows of 2, 0 and 1 sources the walk gives row 0
  // source 0, row 0 source 1, row 2 source 0 and then null.
  while (FRowCursor < GetCount()) {
    const TEDFCalibrationToSignalsLink& Row = *FRows[static_cast<size_t>(FRowCursor)];
    if (FSourceCursor < Row.GetSourceCount()) return Row.GetSource(FSourceCursor);
    ++FRowCursor;
    FSourceCursor = 0;
  }
  FRowCursor = Finished;
  return nullptr;
}

int32_t TCustomEDFCalibrationLinksList::GetWindowIndex() const {
  return FOwner != nullptr ? FOwner->WindowOfRowList(this) : -1;
}

TQVCustomSignalCalibrationPanel* TCustomEDFCalibrationLinksList::GetCalibrationPanel() const {
  const int32_t Window = GetWindowIndex();
  // FOwner is not null when the window is 0 or more, since GetWindowIndex gives -1 without an
  // owner.
  return Window >= 0 ? FOwner->RowListCalibrationPanel(Window) : nullptr;
}

TQVCustomFilePanel* TCustomEDFCalibrationLinksList::GetFilePanel() const {
  const int32_t Window = GetWindowIndex();
  return Window >= 0 ? FOwner->RowListFilePanel(Window) : nullptr;
}

bool TCustomEDFCalibrationLinksList::AnyAutoScale() const {
  return std::any_of(FRows.begin(), FRows.end(), [](const auto& Row) { return Row->AnyAutoScale(); });
}

bool TCustomEDFCalibrationLinksList::NeedsReload() const {
  return std::any_of(FRows.begin(), FRows.end(), [](const auto& Row) { return Row->NeedsReload(); });
}

int32_t TCustomEDFCalibrationLinksList::GetSamplesCombiSignalCount() const {
  int32_t Sum = 0;
  for (const auto& Row : FRows) Sum += Row->GetSamplesCombiSignalCount();
  return Sum;
}

void TCustomEDFCalibrationLinksList::ScaleAllToFit() {
  for (const auto& Row : FRows) Row->ScaleToFit();
}

void TCustomEDFCalibrationLinksList::ApplyAllCalibrations() {
  for (const auto& Row : FRows) Row->ApplyCalibration();
}

void TCustomEDFCalibrationLinksList::SetAutoScale(bool Value) {
  for (const auto& Row : FRows) Row->SetAutoScale(Value);
}

void TCustomEDFCalibrationLinksList::SetNeedsReload(bool Value) {
  for (const auto& Row : FRows) Row->SetNeedsReload(Value);
}

void TCustomEDFCalibrationLinksList::SelectRow(int32_t I) {
  // An index that matches no row, such as -1, clears the selection of the whole list.
  for (int32_t R = 0; R < GetCount(); ++R) FRows[static_cast<size_t>(R)]->SetSelected(R == I);
}

void TCustomEDFCalibrationLinksList::GetFileNames(std::vector<std::string>& Names) const {
  Names.clear();
  for (const auto& Row : FRows)
    for (const auto& S : Row->FSources) {
      const TCustomEDFCombiSignal* Signal = S->GetCombiSignal();
      if (Signal == nullptr) continue;
      // A combination may draw on several files, so its terms are gone through one by one; terms
      // without a file add no name.
      for (int32_t I = 0; I < Signal->SourceCount(); ++I)
        if (const TCustomEDFCombinationSignalSource* Term = Signal->GetSource(I); Term && Term->SourceFile())
          Names.push_back(Term->SourceFile()->FileName());
    }
  // Sorting comes first because std::unique removes only equal neighbours. The names B, A, B
  // become A, B, B and then A, B.
  std::sort(Names.begin(), Names.end());
  Names.erase(std::unique(Names.begin(), Names.end()), Names.end());
}

std::string TCustomEDFCalibrationLinksList::GetCaption() const {
  std::vector<std::string> Names;
  GetFileNames(Names);
  return CommonFileNamePatternOfList(Names, 2, false);
}

void TCustomEDFCalibrationLinksList::SetFilesList(TCustomEDFFilesList* List) {
  // Setting the same list again leaves the structure version alone, so nothing that depends on it
  // is renewed.
  if (List == FFilesList) return;
  ++FStructureVersion;
  FFilesList = List;
  FCombiSignals.SetFilesList(List);
}

// Adds the data side of a new source; its panel signal is not made here. A null result means that
// the text is not usable with the current files, and the row is then unchanged.
TEDFSourceDataToScreenSignalLink* TCustomEDFCalibrationLinksList::AddSourceForDefinition(int32_t RowIndex,
                                                                                         const std::string& Text) {
  // A row index out of range throws here, before a signal has been added.
  TEDFCalibrationToSignalsLink* Row = GetItem(RowIndex);
  if (FFilesList == nullptr || CombinationSignalKind(Text, FFilesList) == CombiKindNone) return nullptr;
  const int32_t Combi = FCombiSignals.AddDefinition(Text);
  if (Combi < 0) return nullptr;
  TEDFSourceDataToScreenSignalLink* Source = Row->GetSource(Row->AddSource());
  // The index is set before the calls below, because IsAnnotationSource finds the signal through
  // it.
  Source->CombiIndex = Combi;
  Source->SetNeedsReload(true);
  // The new bar goes behind the others: with bars 0 and 1 taken it gets 2.
  if (Source->IsAnnotationSource()) Source->BarIndex = Row->GetMaxBarIndex() + 1;
  if (TQVEDFCalibration* Calibration = Row->GetCalibration()) Calibration->SetShowRange(true);
  // The caption is built from the file names of the sources, so it is renewed once the new source
  // is in the list.
  if (TQVCustomFilePanel* Page = GetFilePanel()) Page->SetCaption(GetCaption());
  return Source;
}

void TCustomEDFCalibrationLinksList::DrawAllAnnotations(bool Flush) {
  TQVCustomFilePanel* Page = GetFilePanel();
  if (Page == nullptr) return;
  TRect Area;
  Page->GetSignalAreaRect(Area);
  Page->PushClipRect(Area.Left, Area.Top, Area.Right, Area.Bottom);
  try {
    // DrawRowAnnotations pushes and pops a clip of its own inside this one. With Flush the page is
    // flushed after each row that is drawn, not once at the end.
    for (const auto& Row : FRows) DrawRowAnnotations(*Row, Flush);
  } catch (...) {
    Page->PopClipRect();
    throw;
  }
  Page->PopClipRect();
}

// ---- TEDFCalibrationLinksList ----

void TEDFCalibrationLinksList::SetJumpOnMovementTime(bool Value) {
  // The value is stored as well as passed on, because SetShowAsHypnogram reads it for hypnogram
  // signals made later.
  FJumpOnMovementTime = Value;
  for (int32_t R = 0; R < GetCount(); ++R)
    for (int32_t I = 0; I < GetItem(R)->GetSourceCount(); ++I)
      if (auto* Hypnogram = dynamic_cast<TQVMarvekHypnogramSampleSignal*>(GetSource(R, I)->GetPanelSignal()))
        Hypnogram->SetJumpOnMovementTime(Value);
}

void TEDFCalibrationLinksList::SetJumpOnUnscored(bool Value) {
  // As with movement time, the stored value serves later signals and the loop brings the present
  // ones into line; sources drawn otherwise fail the cast and are skipped.
  FJumpOnUnscored = Value;
  for (int32_t R = 0; R < GetCount(); ++R)
    for (int32_t I = 0; I < GetItem(R)->GetSourceCount(); ++I)
      if (auto* Hypnogram = dynamic_cast<TQVMarvekHypnogramSampleSignal*>(GetSource(R, I)->GetPanelSignal()))
        Hypnogram->SetJumpOnUnscored(Value);
}

}  // namespace quorvel
