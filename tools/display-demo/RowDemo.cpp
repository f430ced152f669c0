// Two time windows of signal rows over a generated recording.
#include "tools/display-demo/RowDemo.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>

#include "edf-builder/EdfBuilder.h"
#include "viewer/display/signals/CustomSampleSignal.h"
#include "viewer/display/signals/QVBufferedAnnotationSignal.h"

namespace quorvel::demo {

namespace tb = quorvel::testsupport;

namespace {

// A short recording is generated first, with its stages kept both as a sampled signal and as
// annotations, and the window then shows it through two sets of label column, page and row list
// that share one index. AddRow ties a calibration in the column to a row in the list and to panel
// signals in the page. The page asks for data through DrawPage, which applies the calibrations,
// reads the list's combination signals and draws the samples, then the converted hypnograms, then
// the annotations. The row lists find their panels again through WindowOfRowList and the two
// RowList functions.
constexpr TColor Navy = 0x00800000;
constexpr TColor DarkGreen = 0x00206020;
constexpr TColor Maroon = 0x00000080;
constexpr TColor Purple = 0x00800080;
constexpr TColor Orange = 0x000080FF;
constexpr TColor Teal = 0x00808000;
constexpr int32_t LabelWidth = 190;

// The stage of each 30-s epoch: W, 1, 2, 3, 4, 3, 2, R, R, W, 1, 2, 2, 3, 2, R, ...
int StageOfEpoch(int Epoch) {
  // The table has 20 entries and the recording 20 epochs of 30 s, so it runs through once in 600
  // s. The epoch must not be negative.
  static const int Cycle[] = {0, 1, 2, 3, 4, 3, 2, 5, 5, 0, 1, 2, 2, 3, 2, 5, 6, 2, 1, 0};
  return Cycle[Epoch % 20];
}

const char* StageText(int Stage) {
  // The position of a text is its stage code, 0 to 6, so the order has to match the codes in
  // StageOfEpoch.
  static const char* Texts[] = {"Sleep stage W", "Sleep stage 1", "Sleep stage 2", "Sleep stage 3",
                                "Sleep stage 4", "Sleep stage R", "Movement time"};
  return Texts[Stage];
}

}  // namespace

// The order in which the signals are added is part of the contract with the window: its rows
// address them by index, the EEG as 0, the delta power as 1, the hypnogram as 2 and the
// annotations as 3. A signal inserted in between would shift those definitions.
void WriteRowDemoRecording(const std::string& Path) {
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 3, 14, 23, 0, 0).RecordDuration(1).Records(600);
  // The three sines add up to at most 45 + 18 + 8 = 71, which stays inside the row's range of 120
  // as well as the physical range of 200.
  B.AddSignal(tb::EdfSignal("EEG C3-A2").Dimension("uV").Physical(-200, 200).SamplesPerRecord(100).Values([](double T) {
    return 45 * std::sin(2 * M_PI * 1.2 * T) + 18 * std::sin(2 * M_PI * 9.7 * T) * (0.6 + 0.4 * std::sin(T / 7)) +
           8 * std::sin(2 * M_PI * 23 * T + 1);
  }));
  // The cubed term runs from 0 to 1, so the values lie between 30 and 6030. They never reach zero,
  // which a logarithmic row could not show.
  B.AddSignal(tb::EdfSignal("Delta power").Dimension("uV2").Physical(0, 20000).SamplesPerRecord(1).Values([](double T) {
    return 30 + 6000 * std::pow(0.5 + 0.5 * std::sin(T / 40), 3);
  }));
  // Physical and digital ranges are equal, so each stage code is stored as itself.
  B.AddSignal(tb::EdfSignal("Hypnogram").Physical(0, 9).Digital(0, 9).SamplesPerRecord(1).Values([](double T) {
    // The hypnogram signal codes stages as wake 0 ... REM 5, movement 6.
    return StageOfEpoch(static_cast<int>(T / 30));
  }));
  B.AddAnnotationSignal();
  for (int Epoch = 0; Epoch < 20; ++Epoch) B.Annotate(Epoch * 30.0, StageText(StageOfEpoch(Epoch)), 30);
  // Some events overlap and two even share their onset: the desaturations at 128 s last 15 and 14
  // s. Rows that draw them have to cope with several annotations at one moment.
  const struct {
    double Onset, Duration;
    const char* Text;
  } Events[] = {
      {12, 6, "Arousal"},        {14, 4, "Arousal"},         {62, 18, "Obstructive apnea"}, {75, 24, "Desaturation"},
      {95, 3, "Limb movement"},  {120, 11, "Hypopnea"},      {128, 15, "Desaturation"},     {128, 14, "Desaturation"},
      {160, 9, "Arousal"},       {200, 32, "Central apnea"}, {210, 40, "Desaturation"},     {260, 2, "Limb movement"},
      {262, 2, "Limb movement"}, {300, 20, "Hypopnea"},      {318, 12, "Desaturation"},     {350, 5, "Arousal@@EEG"},
      {352, 7, "Arousal"},       {355, 4, "Arousal"},        {400, 26, "Mixed apnea"},      {410, 30, "Desaturation"},
      {470, 8, "Arousal"},       {520, 16, "Hypopnea"},      {530, 21, "Desaturation"},     {575, 3, "Sp\xC3\xA4t"},
  };
  for (const auto& E : Events) B.Annotate(E.Onset, E.Text, E.Duration);
  B.WriteTo(Path);
}

TRowDemoWindow::TRowDemoWindow(const std::string& Path, QWidget* Parent) : QWidget(Parent) {
  setObjectName("RowDemo");
  if (FFiles.Add(Path, false, true, false) != 0) throw std::runtime_error("cannot open " + Path);
  for (int32_t W = 0; W < 2; ++W) {
    FLabels.push_back(new TQVEDFSignalCalibrationPanel(this));
    FLabels.back()->setObjectName(QString("Labels%1").arg(W + 1));
    FLabels.back()->SetDefaultPrecision(4);
    FPages.push_back(new TQVEDFFilePanel(this));
    FPages.back()->setObjectName(QString("Page%1").arg(W + 1));
    FPages.back()->SetFirstStartTime(FFiles.GetStartTime());
    FPages.back()->SetLastEndTime(FFiles.GetEndTime());
    FPages.back()->SetTickMarks("N");
    // The list is given this window as its host and asks it for the panels, so FLabels and FPages
    // must outlive it.
    FLists.push_back(std::make_unique<TEDFCalibrationLinksList>(this));
    FLists.back()->SetFilesList(&FFiles);
    // W is captured by value because the loop variable is gone by the time the page draws.
    FPages.back()->DrawFileData = [this, W](TQVCustomFilePanel*, const IHPDateTime& Start, const IHPDateTime& End,
                                            bool Reload, bool, bool,
                                            bool& Handled) { DrawPage(W, Start, End, Reload, Handled); };
  }
  // Sampled rows.
  AddRow(0, "EEG C3-A2", 110, {"0:(+0)"}, {Navy})->GetCalibration()->SetRange(120, -120);
  // This is the same signal as in the row above with the two ends of the range exchanged, which
  // turns the curve over.
  AddRow(0, "EEG C3-A2 inverted", 110, {"0:(+0)"}, {DarkGreen})->GetCalibration()->SetRange(-120, 120);
  TEDFCalibrationToSignalsLink* Power = AddRow(0, "Delta power (log)", 110, {"0:(+1)"}, {Maroon});
  Power->GetCalibration()->SetLogScale(true);
  // Both limits must be positive on a log scale. From 10 to 10000 the row spans three decades, and
  // the values of 30 to 6030 fit inside.
  Power->GetCalibration()->SetRange(10000, 10);
  // Switching a row to a hypnogram gives its sources new panel signals.
  for (const auto& [Label, Text, Colour] :
       {std::tuple<std::string, std::string, TColor>{"Hypnogram signal", "0:(+2)", clBlack},
        {"Stage annotations", "0:(+3)|Sleep stage|Movement", Purple}}) {
    TEDFCalibrationToSignalsLink* Row = AddRow(0, Label, 110, {Text}, {Colour});
    Row->SetShowAsHypnogram(true);
    // The colour passed to AddRow went to the panel signal that has just been replaced, so it is
    // set again on the new one.
    Row->GetSource(0)->GetPanelSignal()->SetColor(Colour);
  }
  // Annotation rows.
  const std::string Events = "0:(+3)|!(Sleep stage|Movement)";
  TEDFCalibrationToSignalsLink* Band = AddRow(1, "Events (band)", 120, {Events}, {Orange});
  Band->GetCalibration()->SetAnnotationOrientation(0);
  Band->GetCalibration()->SetAnnotationHeightPercentage(16);
  // The three sources share one row and one calibration; each has its own filter and its own
  // colour.
  TEDFCalibrationToSignalsLink* Bars =
      AddRow(1, "Events (bars)", 120, {"0:(+3)|Arousal", "0:(+3)|apnea|Hypopnea", "0:(+3)|Desaturation|Limb"},
             {Orange, Teal, Maroon});
  Bars->GetCalibration()->SetAnnotationOrientation(1);
  Bars->GetCalibration()->SetAnnotationHeightPercentage(22);
  TEDFCalibrationToSignalsLink* Vertical =
      AddRow(1, "Durations (vertical)", 140, {"0:(+3)|Desaturation", "0:(+3)|apnea|Hypopnea"}, {Maroon, Teal});
  Vertical->GetCalibration()->SetAnnotationOrientation(2);
  Vertical->GetCalibration()->SetDuration(60);
  // The pages are set last, when all rows and their panel signals exist, so the first read finds
  // every source.
  for (int32_t W = 0; W < 2; ++W)
    FPages[static_cast<size_t>(W)]->SetPage(FFiles.GetStartTime(), FFiles.GetEndTime(), false);
}

TRowDemoWindow::~TRowDemoWindow() {
  // The panels outlive this object's members (Qt deletes its children afterwards).
  for (TQVEDFFilePanel* Page : FPages) Page->DrawFileData = nullptr;
  // The lists are released here, while the file list and the panels they refer to still exist.
  FLists.clear();
}

// The list is found by its address. For an unknown list the result is -1, which the two functions
// below turn into a null pointer.
int32_t TRowDemoWindow::WindowOfRowList(const TCustomEDFCalibrationLinksList* List) const {
  for (size_t I = 0; I < FLists.size(); ++I)
    if (FLists[I].get() == List) return static_cast<int32_t>(I);
  return -1;
}

TQVCustomSignalCalibrationPanel* TRowDemoWindow::RowListCalibrationPanel(int32_t Window) const {
  return Window >= 0 && Window < static_cast<int32_t>(FLabels.size()) ? FLabels[static_cast<size_t>(Window)] : nullptr;
}

TQVCustomFilePanel* TRowDemoWindow::RowListFilePanel(int32_t Window) const {
  return Window >= 0 && Window < static_cast<int32_t>(FPages.size()) ? FPages[static_cast<size_t>(Window)] : nullptr;
}

// Each text is a signal definition, optionally followed by a bar and an annotation filter. One
// call adds exactly one calibration to the column and one row to the list, which keeps the two in
// step by index. The returned row is what the constructor uses to adjust the calibration
// afterwards.
TEDFCalibrationToSignalsLink* TRowDemoWindow::AddRow(int32_t Window, const std::string& Label, int32_t Height,
                                                     const std::vector<std::string>& Texts,
                                                     const std::vector<TColor>& Colours) {
  TQVEDFSignalCalibrationPanel& Column = *FLabels[static_cast<size_t>(Window)];
  TQVEDFCalibration& Calibration = *Column.GetCalibration(Column.AddCalibration());
  Calibration.SetHeight(Height);
  Calibration.SetLabel(Label);
  TCustomEDFCalibrationLinksList& List = *FLists[static_cast<size_t>(Window)];
  TEDFCalibrationToSignalsLink* Row = List.AddRow();
  const int32_t RowIndex = List.GetCount() - 1;
  TQVEDFFilePanel& Page = *FPages[static_cast<size_t>(Window)];
  for (size_t I = 0; I < Texts.size(); ++I) {
    // Only the first bar separates: "0:(+3)|apnea|Hypopnea" becomes the definition "0:(+3)" and
    // the filter "apnea|Hypopnea". Without a bar, find gives npos and substr returns the whole
    // text.
    const size_t Bar = Texts[I].find('|');
    TEDFSourceDataToScreenSignalLink* Source = List.AddSourceForDefinition(RowIndex, Texts[I].substr(0, Bar));
    // A definition that yields no source is passed over; the row itself remains, with whatever
    // other sources it has.
    if (Source == nullptr) continue;
    std::unique_ptr<TCustomPanelSignal> Signal;
    if (Source->IsAnnotationSource()) {
      Source->GetCombiSignal()->SetFilterText(Bar == std::string::npos ? std::string() : Texts[I].substr(Bar + 1));
      auto Annotations = std::make_unique<TQVBufferedAnnotationSignal>(&Page);
      Annotations->SetOpacity(200);
      Signal = std::move(Annotations);
      // The calibration belongs to the whole row, so a single annotation source is enough to hide
      // its range.
      Calibration.SetShowRange(false);
    } else {
      Calibration.SetIsPhysical(Source->IsPhysical());
      Calibration.SetUnit(Source->GetDimension());
      Signal = std::make_unique<TCustomBufferedSampleSignal>(&Page);
    }
    // When there are fewer colours than texts the last colour is repeated. Colours must not be
    // empty, since its size less one would wrap around.
    Signal->SetColor(Colours[std::min(I, Colours.size() - 1)]);
    // The page takes ownership of the signal and the source remembers only its index, so signals
    // must not be removed from or reordered in the page.
    Source->PanelSignalIndex = Page.Signals().Add(std::move(Signal));
  }
  // The rows are laid out before the calibration is applied, the same order that DrawPage uses on
  // a reload.
  Column.LayoutRows();
  Row->ApplyCalibration();
  return Row;
}

void TRowDemoWindow::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  Place();
}

// The second window starts below the first, whose height is the sum of its rows plus the time bar.
// Labels and page both end at Top + Height + 1, and the next pair starts at Top + Height + 8,
// which leaves 7 pixels between them.
void TRowDemoWindow::Place() {
  int32_t Top = 0;
  for (size_t W = 0; W < FPages.size(); ++W) {
    int32_t Height = 0;
    for (int32_t I = 0; I < FLabels[W]->GetCalibrationCount(); ++I) Height += FLabels[W]->GetCalibration(I)->Height();
    Height += TQVCustomSignalCalibrationPanel::TimeBarRows + 2;
    FLabels[W]->SetBounds(0, Top, LabelWidth, Height + 1);
    // The lower limit of 10 keeps the width positive when the window is narrower than the label
    // column.
    FPages[W]->SetBounds(LabelWidth, Top + 1, std::max(width() - LabelWidth, 10), Height);
    Top += Height + 8;
  }
}

void TRowDemoWindow::DrawPage(int32_t Window, const IHPDateTime& Start, const IHPDateTime& End, bool Reload,
                              bool& Handled) {
  TQVEDFFilePanel& Page = *FPages[static_cast<size_t>(Window)];
  TCustomEDFCalibrationLinksList& List = *FLists[static_cast<size_t>(Window)];
  // With a page, the call is handled whether or not it reloads, because the redraw is done here as
  // well.
  Handled = Start && End;
  if (!Handled) return;
  if (Reload) {
    ++FReads;
    FLabels[static_cast<size_t>(Window)]->LayoutRows();
    // The calibrations are applied before any sample is drawn, so that the traces are drawn with
    // the scale of the present layout.
    List.ApplyAllCalibrations();
    for (int32_t I = 0; I < Page.Signals().Count(); ++I) Page.Signals().Items(I)->Reset();
    List.CombiSignals().SetTimeWindow(Start, End);
    std::vector<TEDFSourceDataToScreenSignalLink*> Sampled;
    std::vector<TEDFSourceDataToScreenSignalLink*> Converted;
    // The converter is tested first because a stage row is an annotation source too. Annotation
    // sources without a converter enter neither list; DrawAllAnnotations draws them at the end.
    for (auto* S = List.GetFirstSource(); S != nullptr; S = List.GetNextSource()) {
      if (S->Converter() != nullptr)
        Converted.push_back(S);
      else if (!S->IsAnnotationSource())
        Sampled.push_back(S);
    }
    // The plain reading protocol: a stroke per read range, the samples of every step.
    do {
      for (TEDFSourceDataToScreenSignalLink* S : Sampled) {
        TEDFSamplesCombiSignal& Combination = *S->GetSamplesCombiSignal();
        TCustomBufferedSampleSignal& Trace = *S->GetSampleSignal();
        // A stroke begins only when the read range has changed; further blocks of the same range
        // are appended to it.
        if (Combination.Changed()) {
          Combination.ClearChanged();
          const int32_t X1 = Page.TimeToPixel(Combination.WindowStart(), true);
          const int32_t X2 = std::max(X1, Page.TimeToPixel(Combination.WindowEnd(), true));
          Trace.BeginDraw(X1, X2, static_cast<int32_t>(std::min<int64_t>(Combination.WindowSampleCount(), 2147483647)),
                          true, false);
        }
        // An empty step is skipped, as its last index would be -1.
        if (Combination.SampleCount() > 0)
          Trace.DrawSamples(Combination.Samples(), 0, static_cast<int32_t>(Combination.SampleCount() - 1));
      }
    } while (List.CombiSignals().ReadNext());
    // Hypnograms of sleep-stage annotations: one stroke over the stages' span.
    for (TEDFSourceDataToScreenSignalLink* S : Converted) {
      // The converter needs the page's window before GetSamples is asked for the stages. This
      // follows the reading loop, when the whole page has been read.
      S->Converter()->SetTimeWindow(Start, End);
      TDynDoubleArray Samples;
      S->GetSamples(Samples);
      const IHPDateTime From = S->GetStartTime(), To = S->GetEndTime();
      // A page without stages has no samples or no span, and its hypnogram row stays empty.
      if (Samples.empty() || !From || !To) continue;
      TCustomBufferedSampleSignal& Trace = *S->GetSampleSignal();
      const int32_t X1 = Page.TimeToPixel(From, true);
      Trace.BeginDraw(X1, std::max(X1, Page.TimeToPixel(To, false)), static_cast<int32_t>(Samples.size()), true, false);
      Trace.DrawSamples(Samples, 0, static_cast<int32_t>(Samples.size()) - 1);
    }
    List.DrawAllAnnotations(false);
    // The flag is cleared last, once everything for this page has been read and drawn.
    List.SetNeedsReload(false);
  } else {
    // Nothing is read on this path and FReads stays as it is; the buffered signals draw again from
    // what they hold.
    for (int32_t I = 0; I < Page.Signals().Count(); ++I)
      if (Page.Signals().Items(I)->Buffered()) Page.Signals().Items(I)->Redraw();
  }
}

}  // namespace quorvel::demo
