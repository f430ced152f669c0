// The piB histogram window over Qt Charts.
#include "viewer/analyses/dialogs/nlg/FrmShowSSSUhistogramPiB.h"

#include <QBuffer>
#include <QByteArray>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <string_view>

#include "foundation/ExceptionGuard.h"
#include "foundation/FileWriter.h"
#include "foundation/Format.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"

namespace quorvel {

namespace {

// Shows one piB detection as parameter labels above a chart, and puts the window's image on paper
// or in a BMP file. The constructor builds an empty window; ShowInfo copies the detection, fills
// the labels and rebuilds the series and axes, so it has to run before the window is printed or
// saved. Print and SaveImage both work from a grab of the whole window, labels and buttons
// included. Numbers are written with English format settings, whatever the user's locale.
QString NlgNumberText(double Value) {
  return QString::fromStdString(FloatToStrF(Value, TFloatFormat::ffGeneral, 15, 0, EnglishFormatSettings()));
}

}  // namespace

TFrmShowSSSUhistogramPiB::TFrmShowSSSUhistogramPiB(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmShowSSSUhistogramPiB");
  setWindowTitle("SS-SU histogram and detected piB");
  auto* Main = new QVBoxLayout(this);
  PnlTop = new QWidget(this);
  PnlTop->setObjectName("PnlTop");
  PnlClient = new QWidget(this);
  PnlClient->setObjectName("PnlClient");
  PnlBottom = new QWidget(this);
  PnlBottom->setObjectName("PnlBottom");
  Main->addWidget(PnlTop);
  Main->addWidget(PnlClient, 1);
  Main->addWidget(PnlBottom);

  GBAnalysisParameters = new QGroupBox("Analysis parameters", PnlTop);
  GBAnalysisParameters->setObjectName("GBAnalysisParameters");
  auto* Top = new QHBoxLayout(PnlTop);
  Top->addWidget(GBAnalysisParameters);
  auto* Grid = new QGridLayout(GBAnalysisParameters);
  auto MakeLabel = [this](const char* Name, const QString& Text) {
    auto* L = new QLabel(Text, GBAnalysisParameters);
    L->setObjectName(Name);
    return L;
  };
  LblFilename = MakeLabel("LblFilename", "File name:");
  LblSignalLabel = MakeLabel("LblSignalLabel", "Signal:");
  LblF0 = MakeLabel("LblF0", "F0:");
  LblB0 = MakeLabel("LblB0", "B0:");
  LblFc = MakeLabel("LblFc", "Fc:");
  LblSmootherRate = MakeLabel("LblSmootherRate", "Smoother rate:");
  LblUndersampling = MakeLabel("LblUndersampling", "Under-sampling:");
  LblFileNameVal = MakeLabel("LblFileNameVal", "");
  LblSignalLableVal = MakeLabel("LblSignalLableVal", "");
  LblF0Val = MakeLabel("LblF0Val", "");
  LblB0Val = MakeLabel("LblB0Val", "");
  LblFcVal = MakeLabel("LblFcVal", "");
  LblSmootherRateVal = MakeLabel("LblSmootherRateVal", "");
  LblUndersamplingVal = MakeLabel("LblUndersamplingVal", "");
  LblHz1 = MakeLabel("LblHz1", "Hz");
  LblHz2 = MakeLabel("LblHz2", "Hz");
  LblHz3 = MakeLabel("LblHz3", "Hz");
  Grid->addWidget(LblFilename, 0, 0);
  Grid->addWidget(LblFileNameVal, 0, 1, 1, 5);
  Grid->addWidget(LblSignalLabel, 1, 0);
  Grid->addWidget(LblSignalLableVal, 1, 1, 1, 5);
  Grid->addWidget(LblF0, 2, 0);
  Grid->addWidget(LblF0Val, 2, 1);
  Grid->addWidget(LblHz1, 2, 2);
  Grid->addWidget(LblB0, 2, 3);
  Grid->addWidget(LblB0Val, 2, 4);
  Grid->addWidget(LblHz2, 2, 5);
  Grid->addWidget(LblFc, 3, 0);
  Grid->addWidget(LblFcVal, 3, 1);
  Grid->addWidget(LblHz3, 3, 2);
  Grid->addWidget(LblSmootherRate, 3, 3);
  Grid->addWidget(LblSmootherRateVal, 3, 4);
  Grid->addWidget(LblUndersampling, 4, 0);
  Grid->addWidget(LblUndersamplingVal, 4, 1);

  // Made without a parent because the chart view on the next line takes ownership of the chart;
  // FChart is only a shortcut to it and must not be deleted here.
  FChart = new QChart();
  ChartPiB = new QChartView(FChart, PnlClient);
  ChartPiB->setObjectName("ChartPiB");
  ChartPiB->setRenderHint(QPainter::Antialiasing);
  ChartPiB->setMinimumSize(640, 360);
  auto* Client = new QVBoxLayout(PnlClient);
  Client->setContentsMargins(0, 0, 0, 0);
  Client->addWidget(ChartPiB);

  BtnPrint = new QPushButton("&Print", PnlBottom);
  BtnPrint->setObjectName("BtnPrint");
  BtnOk = new QPushButton("&OK", PnlBottom);
  BtnOk->setObjectName("BtnOk");
  // The two buttons sit 10 pixels either side of the middle of the panel.
  auto* Bottom = new QHBoxLayout(PnlBottom);
  Bottom->addStretch(1);
  Bottom->addWidget(BtnPrint);
  Bottom->addSpacing(20);
  Bottom->addWidget(BtnOk);
  Bottom->addStretch(1);
  connect(BtnOk, &QPushButton::clicked, this,
          Guarded("TFrmShowSSSUhistogramPiB", "BtnOkClick", [this] { BtnOkClick(); }));
  connect(BtnPrint, &QPushButton::clicked, this,
          Guarded("TFrmShowSSSUhistogramPiB", "BtnPrintClick", [this] { BtnPrintClick(); }));
}

// Can be called again for another detection: the old series and axes go first. The copy into FInfo
// has to come before the lines are drawn, since the AddLine callbacks read FInfo and not Info.
void TFrmShowSSSUhistogramPiB::ShowInfo(const THistogramInfo& Info) {
  FInfo = Info;
  LblFileNameVal->setText(QString::fromStdString(Info.FileName));
  LblSignalLableVal->setText(QString::fromStdString(Info.SignalLabel));
  LblF0Val->setText(NlgNumberText(Info.F0));
  LblB0Val->setText(NlgNumberText(Info.B0));
  LblFcVal->setText(NlgNumberText(Info.Fc));
  LblSmootherRateVal->setText(NlgNumberText(Info.SmootherRate));
  LblUndersamplingVal->setText(QString::number(Info.IIRunderSampler));

  FChart->removeAllSeries();
  // removeAxis hands ownership of the axis back to the caller, hence the delete; without it each
  // new ShowInfo would leak two axes. The loop runs over a list returned by value, so removing
  // axes does not disturb it.
  for (QAbstractAxis* Axis : FChart->axes()) {
    FChart->removeAxis(Axis);
    delete Axis;
  }
  FChart->setTitle(QString::fromStdString(Format("SS-SU histogram and detected (LOG)piB(=%d)", {Info.PiBIndex})));
  // The axis range comes from the histogram and its smoothed form: the minimum searched from the largest double,
  // the maximum from the smallest positive one.
  double Min = std::numeric_limits<double>::max(), Max = std::numeric_limits<double>::min();
  for (const int32_t V : Info.Histogram) {
    Min = std::min(Min, static_cast<double>(V));
    Max = std::max(Max, static_cast<double>(V));
  }
  for (const double V : Info.Smoothed) {
    Min = std::min(Min, V);
    Max = std::max(Max, V);
  }
  // The match has its own scale, so it is stretched until its peak reaches the highest histogram
  // or smoothed value. With Max 200 and a match peak of 0.5, Scale is 400 and a match value of
  // 0.25 is drawn at 100.
  double MatchMax = std::numeric_limits<double>::min();
  for (const double V : Info.Match) MatchMax = std::max(MatchMax, V);
  const double Scale = Max / MatchMax;
  // A margin of 5% of the span is left below and above the curves: values from 0 to 200 give an
  // axis from -10 to 210.
  FAxisMinimum = Min - 0.05 * (Max - Min);
  FAxisMaximum = Max + 0.05 * (Max - Min);

  // Draws one curve of Count points. ValueAt gives the height of element I, and FirstIndex shifts
  // it to its piB code: with FirstIndex -100, element 3 lies at x = -97. The points are collected
  // first and handed over in one replace, so the series does not signal a change for each point.
  // The chart owns the series once it is added.
  auto AddLine = [this](const char* Name, const QColor& Colour, auto ValueAt, size_t Count) {
    auto* Series = new QLineSeries();
    Series->setName(Name);
    Series->setColor(Colour);
    Series->setPointLabelsVisible(false);
    QList<QPointF> Points;
    Points.reserve(static_cast<qsizetype>(Count));
    for (size_t I = 0; I < Count; ++I) Points.append(QPointF(static_cast<double>(I) + FInfo.FirstIndex, ValueAt(I)));
    Series->replace(Points);
    FChart->addSeries(Series);
    return Series;
  };
  AddLine(
      "SS-SU histogram", QColor(255, 0, 0), [this](size_t I) { return static_cast<double>(FInfo.Histogram[I]); },
      FInfo.Histogram.size());
  AddLine(
      "SS-SU smoothed", QColor(0, 255, 255), [this](size_t I) { return FInfo.Smoothed[I]; }, FInfo.Smoothed.size());
  AddLine(
      "SS-SU match", QColor(0, 0, 255), [this, Scale](size_t I) { return FInfo.Match[I] * Scale; }, FInfo.Match.size());
  // The detected piB: a narrow white bar up to the top of the axis, drawn as a filled area of one bin.
  auto* Bar = new QLineSeries();
  Bar->setName("detected piB");
  QPen Pen(QColor(255, 255, 255));
  Pen.setWidth(3);
  Bar->setPen(Pen);
  // Two points with the same x make a vertical line over the full axis height. PiBIndex is used
  // without adding FirstIndex, because it is already a code on the x axis, the same number the
  // title shows.
  Bar->append(Info.PiBIndex, FAxisMinimum);
  Bar->append(Info.PiBIndex, FAxisMaximum);
  FChart->addSeries(Bar);

  auto* X = new QValueAxis();
  // The axis covers the histogram's codes: 300 bins from -100 give -100 to 200. The lower limit of
  // 1 keeps the axis from having zero width when the histogram is empty.
  X->setRange(static_cast<double>(Info.FirstIndex),
              static_cast<double>(Info.FirstIndex) + static_cast<double>(std::max<size_t>(1, Info.Histogram.size())));
  auto* Y = new QValueAxis();
  Y->setRange(FAxisMinimum, FAxisMaximum);
  FChart->addAxis(X, Qt::AlignBottom);
  FChart->addAxis(Y, Qt::AlignLeft);
  // A series can only be attached to axes the chart already holds, so this loop follows both
  // addAxis calls and comes after the bar has been added.
  for (QAbstractSeries* Series : FChart->series()) {
    Series->attachAxis(X);
    Series->attachAxis(Y);
  }
  // The white piB bar stands out against this grey; on a white background it could not be seen.
  FChart->setBackgroundBrush(QColor(192, 192, 192));
}

void TFrmShowSSSUhistogramPiB::Print(QPrinter& Printer) {
  QPainter Painter(&Printer);
  // The grab has screen resolution and is enlarged to the page with its proportions kept, starting
  // at the top left corner. An image of 600 x 450 on a page of 4800 x 6800 pixels becomes 4800 x
  // 3600. The page is finished when Painter goes out of scope.
  const QPixmap Image = grab();
  const QRect Page = Painter.viewport();
  const QSize Size = Image.size().scaled(Page.size(), Qt::KeepAspectRatio);
  Painter.drawPixmap(QRect(Page.topLeft(), Size), Image);
}

void TFrmShowSSSUhistogramPiB::PrintToDefaultPrinter() {
  QPrinter Printer(QPrinter::HighResolution);
  Print(Printer);
}

bool TFrmShowSSSUhistogramPiB::SaveImage(const std::string& FileName, std::string& Error) {
  // Encoded in memory and written as the whole new file, so that a failed write leaves the old image whole.
  QByteArray Bytes;
  // The buffer writes straight into Bytes, so Bytes must be declared first and outlive it.
  QBuffer Buffer(&Bytes);
  if (!Buffer.open(QIODevice::WriteOnly) || !grab().save(&Buffer, "BMP")) {
    Error = Format("Cannot write file \"%s\": the image could not be made", {FileName});
    return false;
  }
  // The size is passed along because BMP data contains zero bytes, at which a plain C string would
  // end.
  return WriteWholeFile(FileName, std::string_view(Bytes.constData(), static_cast<size_t>(Bytes.size())), Error,
                        ChosenNameOptions());
}

}  // namespace quorvel
