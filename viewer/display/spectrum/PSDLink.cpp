// Feeding a row's periodogram from the loader and drawing it on the row's chart.
#include "viewer/display/spectrum/PSDLink.h"

#include <QChart>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

#include <algorithm>

#include "foundation/Locale.h"
#include "recording/signals/EDFCombiSignal.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/rows/SignalRows.h"

namespace quorvel {

// Accumulates a row's samples into an averaged periodogram while the row loads and draws the
// result as one line series when the load ends. SetRow subscribes to the row's sampled sources,
// whose events then drive the work: LoadStart resets, Samples adds values and sets FDirty, LoadEnd
// calls Update. Update turns the periodogram into chart values and clears FDirty, so a second call
// without new samples does nothing. Changing the analysis type or the weighting alters only the
// title at once; the curve follows at the next Update that finds new samples.
TPSDTitleLabel::TPSDTitleLabel(QWidget* Parent) : QWidget(Parent) {
  setObjectName("TitleLabel");
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void TPSDTitleLabel::SetText(const QString& Text) {
  FText = Text;
  updateGeometry();
  update();
}

QSize TPSDTitleLabel::sizeHint() const { return {fontMetrics().height() + 4, 20}; }

void TPSDTitleLabel::paintEvent(QPaintEvent* /*Event*/) {
  QPainter Painter(this);
  // The origin moves to the bottom left corner before the turn, so that the text runs upwards
  // inside the widget. Width and height change places in the rectangle: a label 20 wide and 200
  // high draws into 200 x 20.
  Painter.translate(0, height());
  Painter.rotate(-90);
  Painter.drawText(QRect(0, 0, height(), width()), Qt::AlignCenter, FText);
}

TPSDLink::TPSDLink() : TOnDestroyListener(this) {
  // Makes the periodogram, so it must precede SetRemoveDC, which dereferences it.
  SetWindowSize(256);
  SetRemoveDC(true);
}

TPSDLink::~TPSDLink() {
  ReleaseOnDestroy();
  Unsubscribe();
}

void TPSDLink::Unsubscribe() {
  for (TEDFSourceDataToScreenSignalLink* Source : FSources) {
    Source->OnLoadStart.Remove(this, &TPSDLink::LoadStart);
    Source->OnSamples.Remove(this, &TPSDLink::Samples);
    Source->OnLoadEnd.Remove(this, &TPSDLink::LoadEnd);
  }
  FSources.clear();
}

void TPSDLink::SetRow(TEDFCalibrationToSignalsLink* Row) {
  // Dropping the old subscriptions first keeps a second call with the same row from adding its
  // samples twice.
  Unsubscribe();
  FRow = Row;
  FSampleFrequency = -1;
  if (Row == nullptr) return;
  for (int32_t I = 0; I < Row->GetSourceCount(); ++I) {
    TEDFSourceDataToScreenSignalLink* Source = Row->GetSource(I);
    if (Source->IsAnnotationSource() || Source->GetCombiSignal() == nullptr) continue;
    // A negative value means no rate was taken yet, so later sources leave the first one's rate in
    // place.
    if (FSampleFrequency < 0)
      FSampleFrequency = static_cast<double>(Source->GetSamplesCombiSignal()->SampleFrequency());
    Source->OnLoadStart.Add(this, &TPSDLink::LoadStart);
    Source->OnSamples.Add(this, &TPSDLink::Samples);
    Source->OnLoadEnd.Add(this, &TPSDLink::LoadEnd);
    FSources.push_back(Source);
  }
  UpdateTitle();
}

void TPSDLink::SetChart(QChart* Chart, QLineSeries* Series, TPSDTitleLabel* TitleLabel) {
  FChart = Chart;
  FSeries = Series;
  FTitleLabel = TitleLabel;
  UpdateTitle();
}

void TPSDLink::SetWindowSize(int32_t N) {
  // Built in a local before any member changes: if the constructor throws for N, the old
  // periodogram and size stay.
  auto PSD = std::make_unique<TAveragedPSD>(N);
  FWindowSize = N;
  FPSD = std::move(PSD);
  FPSD->SetRemoveMean(FRemoveDC);
}

void TPSDLink::SetAnalysisType(TAnalysisType Type) {
  FAnalysisType = Type;
  UpdateTitle();
}

void TPSDLink::SetProportionality(int32_t N) {
  FProportionality = N;
  UpdateTitle();
}

void TPSDLink::SetTitleExponent(int32_t E) {
  FTitleExponent = E;
  UpdateTitle();
}

void TPSDLink::SetRemoveDC(bool Value) {
  FRemoveDC = Value;
  FPSD->SetRemoveMean(Value);
}

std::string TPSDLink::RowLabel() const {
  std::string Label;
  if (FRow != nullptr && FRow->GetCalibration() != nullptr) FRow->GetCalibration()->GetLabel(Label);
  return Label;
}

std::string TPSDLink::RowDimension() const {
  const TEDFSourceDataToScreenSignalLink* Source = FRow != nullptr ? FRow->GetFirstSamplesSource() : nullptr;
  return Source != nullptr ? Source->GetDimension() : std::string();
}

std::string TPSDLink::BuildTitle() const {
  return BuildPSDTitle(RowLabel(), RowDimension(), FTitleExponent, FAnalysisType, FProportionality);
}

void TPSDLink::UpdateTitle() {
  if (FTitleLabel != nullptr) FTitleLabel->SetText(QString::fromStdString(BuildTitle()));
}

void TPSDLink::LoadStart(TObject* /*Sender*/) {
  FPSD->Reset();
  if (FSeries != nullptr) FSeries->clear();
  FDirty = false;
}

void TPSDLink::Samples(TObject* /*Sender*/, const TDynDoubleArray& Values) {
  // An empty block is not new data: a load without samples leaves FDirty false, and the chart
  // stays as LoadStart cleared it.
  if (Values.empty()) return;
  FPSD->AddSamples(Values);
  FDirty = true;
}

void TPSDLink::LoadEnd(TObject* /*Sender*/) { Update(); }

void TPSDLink::Update() {
  if (!FDirty) return;
  FDirty = false;
  // Kept even when no chart is set, so that Spectrum() has the raw values.
  FSpectrum = FPSD->GetPSD(true);
  const TPSDChartValues Values = ComputePSDChart(FSpectrum, FSampleFrequency, FAnalysisType, FProportionality);
  SetTitleExponent(Values.TitleExponent);
  if (FSeries != nullptr) {
    QList<QPointF> Points;
    Points.reserve(static_cast<qsizetype>(Values.Values.size()));
    double Top = 0;
    for (size_t K = 0; K < Values.Values.size(); ++K) {
      Points.append({Values.Frequencies[K], Values.Values[K]});
      Top = std::max(Top, Values.Values[K]);
    }
    FSeries->replace(Points);
    if (FChart != nullptr) {
      // Leaves 5 percent above the highest value: a top of 40 gives 0 to 42. An all-zero spectrum
      // gets 0 to 1, since a range of no height could not be shown.
      for (QAbstractAxis* Axis : FChart->axes(Qt::Vertical))
        if (auto* Value = qobject_cast<QValueAxis*>(Axis)) Value->setRange(0, Top > 0 ? Top * 1.05 : 1.0);
    }
  }
  if (FChart != nullptr)
    FChart->setTitle(FShowTotalPower
                         ? QString::fromStdString(FormatTotalPower(Values.Total, UserDefaultFormatSettings()))
                         : QString());
}

}  // namespace quorvel
