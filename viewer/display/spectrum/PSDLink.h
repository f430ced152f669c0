// One row of the frequency analysis window: the averaged periodogram fed by the screen loader's
// events of the row's sampled sources, and the chart and turned title that show it. The spectrum
// restarts at every load of the row, accumulates during it and is drawn at its end.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DynamicArray.h"
#include "foundation/MultiCastEvent.h"
#include "foundation/Root.h"
#include "viewer/display/helpers/spectrum/AveragedPSD.h"
#include "viewer/display/helpers/spectrum/PSDChart.h"

QT_BEGIN_NAMESPACE
class QChart;
class QLineSeries;
QT_END_NAMESPACE

namespace quorvel {

class TEDFCalibrationToSignalsLink;

// The chart's title turned by 90 degrees, reading upwards, centred.
class TPSDTitleLabel : public QWidget {
 public:
  explicit TPSDTitleLabel(QWidget* Parent = nullptr);
  void SetText(const QString& Text);
  QString Text() const { return FText; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  QString FText;
};

// Owned by the window; the row is not owned. Its subscriptions end with it. GUI thread only.
class TPSDLink : public TObject, public TOnDestroyListener {
 public:
  TPSDLink();
  ~TPSDLink() override;
  TPSDLink(const TPSDLink&) = delete;
  TPSDLink& operator=(const TPSDLink&) = delete;

  // Binds the row: its first sampled source gives the sample frequency (-1 without), every
  // sampled source feeds the periodogram.
  void SetRow(TEDFCalibrationToSignalsLink* Row);
  // The chart and title that show the spectrum (owned by the panel that holds them).
  void SetChart(QChart* Chart, QLineSeries* Series, TPSDTitleLabel* TitleLabel);
  // A new periodogram of size N (a power of two).
  void SetWindowSize(int32_t N);
  void SetAnalysisType(TAnalysisType Type);
  void SetProportionality(int32_t N);
  void SetTitleExponent(int32_t E);
  void SetRemoveDC(bool Value);
  void SetShowTotalPower(bool Value) { FShowTotalPower = Value; }
  std::string BuildTitle() const;
  // Draws the spectrum when samples arrived since the last update.
  void Update();

  // ---- Loader events ----
  void LoadStart(TObject* Sender);
  void Samples(TObject* Sender, const TDynDoubleArray& Values);
  void LoadEnd(TObject* Sender);

  TEDFCalibrationToSignalsLink* Row() const { return FRow; }
  QWidget* Panel = nullptr;
  TAnalysisType AnalysisType() const { return FAnalysisType; }
  int32_t WindowSize() const { return FWindowSize; }
  int32_t Proportionality() const { return FProportionality; }
  int32_t TitleExponent() const { return FTitleExponent; }
  bool RemoveDC() const { return FRemoveDC; }
  bool ShowTotalPower() const { return FShowTotalPower; }
  bool Dirty() const { return FDirty; }
  double SampleFrequency() const { return FSampleFrequency; }
  // The raw spectrum of the last update (power per bin).
  const std::vector<double>& Spectrum() const { return FSpectrum; }
  TAveragedPSD& PSD() { return *FPSD; }
  QChart* Chart() const { return FChart; }
  QLineSeries* Series() const { return FSeries; }
  TPSDTitleLabel* TitleLabel() const { return FTitleLabel; }
  std::string RowLabel() const;
  std::string RowDimension() const;

 private:
  void Unsubscribe();
  void UpdateTitle();

  TAnalysisType FAnalysisType = TAnalysisType::PSD;
  TEDFCalibrationToSignalsLink* FRow = nullptr;
  QChart* FChart = nullptr;
  QLineSeries* FSeries = nullptr;
  int32_t FTitleExponent = 0;
  TPSDTitleLabel* FTitleLabel = nullptr;
  std::unique_ptr<TAveragedPSD> FPSD;
  int32_t FWindowSize = 256;
  int32_t FProportionality = 1;
  bool FDirty = false;
  std::vector<double> FSpectrum;
  bool FRemoveDC = true;
  double FSampleFrequency = -1;
  bool FShowTotalPower = false;
  // The sources subscribed to, so that a new row or the end unsubscribes them.
  std::vector<class TEDFSourceDataToScreenSignalLink*> FSources;
};

}  // namespace quorvel
