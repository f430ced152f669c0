// The whole sleep report of the scored demo night (report variant with its overview recording, the shipped
// template, lights off to lights on) against its yardstick, both timed in one run and reported as medians with
// their ratio (ours / yardstick): ours runs the modules, fills the pictures, prepares the pages and exports the
// PDF; the yardstick replays the same prepared pages (same images, same settings: 300 dpi, A4, lossless images)
// with plain QPainter calls into a QPdfWriter. Target: within 1.5x. Both sides are timed by the wall clock and
// by the processor time they use (cpu_ratio; on a shared, loaded machine the wall clock also counts the time
// other programs held the cores). The counters also give each phase's median share of our processor time
// (modules, pictures, the rest of the preparation, PDF), and pdf_vs_plain: our PDF step alone against the
// replay, both of the same prepared pages, and the median page faults of a run of each side. Ours makes its
// pictures anew every run (tens of megabytes at four times their views); with the allocator's default policy a
// run often gets fresh pages from the kernel for them, which on a virtual machine cost tens of microseconds
// each. QUORVEL_BENCH_KEEP_FREED_MEMORY=1 runs with freed memory kept, for the figure without those faults.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>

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
// The page faults this thread has taken so far that the kernel served without reading a file: mostly the first
// touch of memory fresh from the kernel, which is costly on a virtual machine.
double ThreadMinorFaults() {
  rusage Usage{};
  getrusage(RUSAGE_THREAD, &Usage);
  return static_cast<double>(Usage.ru_minflt);
}

// The processor seconds this thread has used so far: the phases run on this thread only.
double ThreadCpuSeconds() {
  timespec Now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
  return static_cast<double>(Now.tv_sec) + static_cast<double>(Now.tv_nsec) * 1e-9;
}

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
  // QUORVEL_BENCH_KEEP_FREED_MEMORY=1: the allocator keeps freed memory instead of giving it back to the kernel
  // (blocks up to 32 MiB from the heap, the heap trimmed only beyond 256 MiB free), so that the pictures of a
  // run reuse the pages of the run before: the figure our side gives without fresh page faults.
  if (const char* Keep = std::getenv("QUORVEL_BENCH_KEEP_FREED_MEMORY"); Keep != nullptr && *Keep == '1') {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
  }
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
  // The pictures' share: the processor time spent in the filler during preparation.
  double PictureSeconds = 0;
  Report.OnFillPicture = [&](TReportPicture& View) {
    const double Start = ThreadCpuSeconds();
    Generator.FillPicture(View);
    PictureSeconds += ThreadCpuSeconds() - Start;
  };
  const std::string Ours = bench::BenchFolder() / "ours.pdf";
  const std::string Plain = bench::BenchFolder() / "plain.pdf";
  TReportPdfExportFilter Filter(Ours);
  Report.SetExportFilter(&Filter);
  std::vector<double> ModuleShares, PictureShares, PrepareShares, PdfShares, OursFaults, PlainFaults;
  const auto RunOurs = [&] {
    PictureSeconds = 0;
    const double Faults = ThreadMinorFaults();
    const double Start = ThreadCpuSeconds();
    Report.XMLReportGenerator()->Run(Night->LightsOff(), Night->LightsOn());
    Report.SetAvailableVariables();
    const double Modules = ThreadCpuSeconds();
    Report.DoPrepareReport(true);
    const double Prepared = ThreadCpuSeconds();
    Report.DoExport();
    const double End = ThreadCpuSeconds();
    const double Total = End - Start;
    ModuleShares.push_back((Modules - Start) / Total);
    PictureShares.push_back(PictureSeconds / Total);
    PrepareShares.push_back((Prepared - Modules - PictureSeconds) / Total);
    PdfShares.push_back((End - Prepared) / Total);
    OursFaults.push_back(ThreadMinorFaults() - Faults);
  };
  RunOurs();
  const TPreparedReport Reference = Report.PreparedReport();
  const auto RunPlain = [&] {
    const double Faults = ThreadMinorFaults();
    DrawPlain(Reference, Plain);
    PlainFaults.push_back(ThreadMinorFaults() - Faults);
  };
  // Two untimed rounds first: the first runs grow the heap to its working size, and each page the kernel hands
  // out is a page fault. The timed runs still count theirs (ours_faults): by default the allocator gives the
  // freed pictures of the run before back to the kernel whenever they lie at the top of the heap.
  for (int Round = 0; Round < 2; ++Round) {
    RunOurs();
    RunPlain();
  }
  for (auto* Values : {&ModuleShares, &PictureShares, &PrepareShares, &PdfShares, &OursFaults, &PlainFaults})
    Values->clear();
  const bench::TSideMedians M = bench::MedianSeconds(State, RunOurs, RunPlain);
  // Our PDF step alone against the replay, by processor time, both of the same prepared pages.
  std::vector<double> PdfStep, Replay;
  for (int Run = 0; Run < 3; ++Run) {
    double Start = ThreadCpuSeconds();
    std::string ExportError;
    ExportReportToPdf(Reference, Ours, ExportError);
    PdfStep.push_back(ThreadCpuSeconds() - Start);
    Start = ThreadCpuSeconds();
    DrawPlain(Reference, Plain);
    Replay.push_back(ThreadCpuSeconds() - Start);
  }
  State.counters["pages"] = Reference.PageCount();
  State.counters["ours_s"] = M.Ours;
  State.counters["plain_s"] = M.Yardstick;
  State.counters["ratio"] = M.Ours / M.Yardstick;
  State.counters["ours_cpu_s"] = M.OursCpu;
  State.counters["plain_cpu_s"] = M.YardstickCpu;
  State.counters["cpu_ratio"] = M.OursCpu / M.YardstickCpu;
  State.counters["ours_faults"] = bench::Median(OursFaults);
  State.counters["plain_faults"] = bench::Median(PlainFaults);
  State.counters["pdf_vs_plain"] = bench::Median(PdfStep) / bench::Median(Replay);
  State.counters["modules_share"] = bench::Median(ModuleShares);
  State.counters["pictures_share"] = bench::Median(PictureShares);
  State.counters["prepare_share"] = bench::Median(PrepareShares);
  State.counters["pdf_share"] = bench::Median(PdfShares);
}
BENCHMARK(BM_SleepReportAgainstPlainQPainter)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quorvel::bench::RunBenchmarksWithApplication<QApplication>(argc, argv); }
