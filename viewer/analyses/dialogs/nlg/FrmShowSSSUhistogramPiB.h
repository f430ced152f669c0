// The window of the piB detection: the SS - SU histogram, its smoothed form, the template match scaled to
// them and a bar at the detected piB code, with the analysis parameters beside it.
#pragma once

#include <QDialog>

#include <string>

#include "viewer/analyses/core/nlg/NeuroLoopGainAnalysis.h"

class QChart;
class QChartView;
class QGroupBox;
class QLabel;
class QPrinter;
class QPushButton;
class QWidget;

namespace quorvel {

// GUI thread only. Keeps a copy of the info it shows.
class TFrmShowSSSUhistogramPiB : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmShowSSSUhistogramPiB(QWidget* Parent = nullptr);

  void ShowInfo(const THistogramInfo& Info);
  const THistogramInfo& Info() const { return FInfo; }
  // The chart's left axis range and title (what ShowInfo set).
  double AxisMinimum() const { return FAxisMinimum; }
  double AxisMaximum() const { return FAxisMaximum; }
  QChart* Chart() const { return FChart; }

  void BtnOkClick() { close(); }
  void BtnPrintClick() { PrintToDefaultPrinter(); }
  // Paints the window onto Printer's page, scaled to fit.
  void Print(QPrinter& Printer);
  void PrintToDefaultPrinter();
  // The window's image as a bitmap (BMP), written as the whole new content of FileName; false with Error
  // (naming the file and why) when it cannot be written, the file then as it was.
  bool SaveImage(const std::string& FileName, std::string& Error);

  QWidget* PnlBottom;
  QWidget* PnlClient;
  QWidget* PnlTop;
  QChartView* ChartPiB;
  QPushButton* BtnPrint;
  QPushButton* BtnOk;
  QGroupBox* GBAnalysisParameters;
  QLabel* LblFilename;
  QLabel* LblSignalLabel;
  QLabel* LblF0;
  QLabel* LblB0;
  QLabel* LblFc;
  QLabel* LblSmootherRate;
  QLabel* LblUndersampling;
  QLabel* LblFileNameVal;
  QLabel* LblSignalLableVal;
  QLabel* LblF0Val;
  QLabel* LblB0Val;
  QLabel* LblFcVal;
  QLabel* LblSmootherRateVal;
  QLabel* LblUndersamplingVal;
  QLabel* LblHz1;
  QLabel* LblHz2;
  QLabel* LblHz3;

 private:
  THistogramInfo FInfo;
  QChart* FChart = nullptr;
  double FAxisMinimum = 0;
  double FAxisMaximum = 0;
};

}  // namespace quorvel
