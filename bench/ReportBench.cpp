// The whole sleep report of the scored demo night (report variant with its overview recording, the shipped
// template, lights off to lights on) against its yardstick, both timed in one run and reported as medians with
// their ratio (ours / yardstick): ours runs the modules, fills the pictures, prepares the pages and exports the
// PDF; the yardstick replays the same prepared pages (same images, same settings: 300 dpi, A4, lossless images)
// with plain QPainter calls into a QPdfWriter. Target: within 1.5x. The counters also give each phase's share
// of ours (modules, pictures, the rest of the preparation, PDF).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <chrono>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "foundation/gui/graphics/ColorConversion.h"
#include "foundation/gui/graphics/Graphics.h"
#include "platform/report/ReportOutput.h"
#include "platform/report/ReportQtMeasurer.h"
#include "platform/report/ReportRenderer.h"
#include "recording/files/EDFFilesList.h"
#include "report/template/ReportTemplate.h"
#include "tools/demo-data/DemoReport.h"
#include "viewer/reports/gui/generator/QuorvelReportGenerator.h"

namespace {

using namespace quorvel;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point Start) { return std::chrono::duration<double>(Clock::now() - Start).count(); }

// The yardstick: every prepared primitive drawn with plain QPainter calls into the same kind of PDF writer.
void DrawPlain(const TPreparedReport& Prepared, const std::string& FileName) {
  QPdfWriter Writer(QString::fromStdString(FileName));
  Writer.setResolution(ReportPdfDotsPerInch);
  Writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  Writer.setPageSize(QPageSize(QPageSize::A4));
  QPainter Painter(&Writer);
  Painter.setRenderHint(QPainter::LosslessImageRendering, true);
  Painter.scale(ReportPdfDotsPerInch / 96.0, ReportPdfDotsPerInch / 96.0);
  for (size_t Page = 0; Page < Prepared.Pages().size(); ++Page) {
    if (Page > 0) Writer.newPage();
    for (const auto& Item : Prepared.Pages()[Page].Items) {
      const QRectF Rect(Item.Rect.Left, Item.Rect.Top, Item.Rect.Width, Item.Rect.Height);
      const QColor Colour = QColor::fromRgb(ToQRgb(Item.Color));
      Painter.setPen(QPen(Colour, Item.LineWidth));
      switch (Item.Kind) {
        case TPreparedKind::pkText:
          Painter.setFont(ToQFont(ReportFontToFont(Item.Font)));
          Painter.drawText(QPointF(Item.Rect.Left, Item.Baseline), QString::fromStdString(Item.Text));
          break;
        case TPreparedKind::pkLine: Painter.drawLine(Rect.topLeft(), Rect.bottomRight()); break;
        case TPreparedKind::pkFrame: Painter.drawRect(Rect); break;
        case TPreparedKind::pkFill: Painter.fillRect(Rect, Colour); break;
        case TPreparedKind::pkImage:
          if (const auto* Image = dynamic_cast<const TQtReportImage*>(Item.Image.get()))
            Painter.drawImage(Rect, Image->Image());
          break;
        case TPreparedKind::pkPolyline:
          for (size_t I = 1; I < Item.Points.size(); ++I)
            Painter.drawLine(QPointF(Item.Points[I - 1].X, Item.Points[I - 1].Y),
                             QPointF(Item.Points[I].X, Item.Points[I].Y));
          break;
      }
    }
  }
}

void BM_SleepReportAgainstPlainQPainter(benchmark::State& State) {
  auto Night = std::make_shared<const demodata::DemoNight>();
  const std::string Recording = bench::BenchFolder() / "report-night.edf";
  const std::string Overview = bench::BenchFolder().MakeFolder("overview");
  demodata::MakeDemoReportRecording(Night).WriteTo(Recording);
  demodata::MakeDemoOverviewRecording(Night).WriteTo(Overview + "/report-night_overview.edf");
  TEDFFilesList Files;
  if (Files.Add(Recording, false, true, false) != 0) {
    State.SkipWithError("the demo night does not open");
    return;
  }
  TQuorvelReportGenerator Generator;
  Generator.SetFilesList(&Files);
  Generator.SetEDFFile(Files.Files(0));
  Generator.SetOverviewFolder(Overview);
  TQuorvelAnalysisReport& Report = Generator.Report();
  std::string Error;
  if (!LoadReportTemplateFromFile(
          Report.Report(), std::string(QUORVEL_SOURCE_DIR) + "/viewer/resources/ReportTemplates/QuorvelSleepReport.fr3",
          Error)) {
    State.SkipWithError(Error.c_str());
    return;
  }
  // The pictures' share: the time spent in the filler during preparation.
  double PictureSeconds = 0;
  Report.OnFillPicture = [&](TReportPicture& View) {
    const Clock::time_point Start = Clock::now();
    Generator.FillPicture(View);
    PictureSeconds += Since(Start);
  };
  const std::string Ours = bench::BenchFolder() / "ours.pdf";
  const std::string Plain = bench::BenchFolder() / "plain.pdf";
  TReportPdfExportFilter Filter(Ours);
  Report.SetExportFilter(&Filter);
  double Modules = 0;
  double Prepare = 0;
  double Pdf = 0;
  const auto RunOurs = [&] {
    PictureSeconds = 0;
    Clock::time_point Start = Clock::now();
    Report.XMLReportGenerator()->Run(Night->LightsOff(), Night->LightsOn());
    Report.SetAvailableVariables();
    Modules = Since(Start);
    Start = Clock::now();
    Report.DoPrepareReport(true);
    Prepare = Since(Start);
    Start = Clock::now();
    Report.DoExport();
    Pdf = Since(Start);
  };
  RunOurs();
  const TPreparedReport Reference = Report.PreparedReport();
  const bench::TSideMedians M = bench::MedianSeconds(State, RunOurs, [&] { DrawPlain(Reference, Plain); });
  const double Total = Modules + Prepare + Pdf;
  State.counters["pages"] = Reference.PageCount();
  State.counters["ours_s"] = M.Ours;
  State.counters["plain_s"] = M.Yardstick;
  State.counters["ratio"] = M.Ours / M.Yardstick;
  // The shares of the last run of ours.
  State.counters["modules_share"] = Modules / Total;
  State.counters["pictures_share"] = PictureSeconds / Total;
  State.counters["prepare_share"] = (Prepare - PictureSeconds) / Total;
  State.counters["pdf_share"] = Pdf / Total;
}
BENCHMARK(BM_SleepReportAgainstPlainQPainter)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quorvel::bench::RunBenchmarksWithApplication<QApplication>(argc, argv); }
